// CGridCellBase: what the grid asks of a cell, and the one cell-drawing
// operation shared by every cell class (CGridCell, CGridDefaultCell and a
// program's own). The grid calls Draw once per visible cell when it paints.
//
// A program changes how cells look by deriving from CGridCell and giving the
// grid its class with CGridCtrl::SetDefaultCellType before the cells are made:
// overriding DrawCellText changes only the text step, overriding Draw replaces
// all of it.
//
// Lifecycle: cells belong to their grid, which makes them with the class given
// to SetDefaultCellType and deletes them with their row or column. A cell
// pointer is valid until the next change of the grid's structure
// (SetRowCount, SetColumnCount, DeleteAllItems).
#pragma once

#include "platform/base/Geometry.h"
#include "platform/base/Object.h"
#include "platform/gdi/DC.h"
#include "platform/grid/GridDefs.h"

class CGridCtrl;
class CGridDefaultCell;

class CGridCellBase : public CObject
{
    DECLARE_DYNAMIC(CGridCellBase)
public:
    ~CGridCellBase() override = default;

    // ---- Attributes, kept by the derived classes ----
    virtual void SetText(LPCTSTR szText) = 0;
    virtual LPCTSTR GetText() const = 0;
    virtual void SetState(DWORD nState) = 0;
    virtual DWORD GetState() const = 0;
    virtual void SetFormat(DWORD nFormat) = 0;
    virtual DWORD GetFormat() const = 0;
    // CLR_DEFAULT: the default cell's colour.
    virtual void SetTextClr(COLORREF clr) = 0;
    virtual COLORREF GetTextClr() const = 0;
    virtual void SetBackClr(COLORREF clr) = 0;
    virtual COLORREF GetBackClr() const = 0;
    // NULL: the default cell's font.
    virtual void SetFont(const LOGFONT* plf) = 0;
    virtual const LOGFONT* GetFont() const = 0;
    virtual CFont* GetFontObject() const = 0;
    virtual UINT GetMargin() const = 0;
    virtual void SetGrid(CGridCtrl* pGrid) = 0;
    virtual CGridCtrl* GetGrid() const = 0;

    BOOL IsFixed() const { return (GetState() & GVIS_FIXED) != 0; }
    BOOL IsFixedRow() const { return (GetState() & GVIS_FIXEDROW) != 0; }
    BOOL IsFixedCol() const { return (GetState() & GVIS_FIXEDCOL) != 0; }
    BOOL IsFocused() const { return (GetState() & GVIS_FOCUSED) != 0; }
    BOOL IsSelected() const { return (GetState() & GVIS_SELECTED) != 0; }
    BOOL IsReadOnly() const { return (GetState() & GVIS_READONLY) != 0; }

    // The grid's default cell for this cell's kind (fixed row, fixed column, both
    // or neither); NULL without a grid.
    virtual CGridDefaultCell* GetDefaultCell() const;

    // Paints the cell into `rect` (right and bottom are the cell's last pixels,
    // where the grid lines go). FALSE, drawing nothing, without a grid or DC or
    // for an empty rectangle. The DC's state is the same afterwards.
    virtual BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE);
    // The text's rectangle inside what Draw has left of the cell rectangle.
    virtual BOOL GetTextRect(LPRECT pRect);
    // Size of a text in the cell's font, lines broken only where the text breaks them.
    virtual CSize GetTextExtent(LPCTSTR szText, CDC* pDC = nullptr);
    // Size the cell needs for its text: text, margins, border and grid line.
    virtual CSize GetCellExtent(CDC* pDC);

protected:
    CGridCellBase() = default;
    // The text step of Draw: `nFormat` is the cell's format with DT_NOPREFIX, so
    // an ampersand shows as itself. The DC holds the cell's font and text colour.
    virtual void DrawCellText(CDC* pDC, CRect rcText, UINT nFormat);

private:
    void DrawSortArrow(CDC* pDC, int nCol, CRect& rect);
};
