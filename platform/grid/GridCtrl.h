// CGridCtrl: the grid control of the result tables. A window of class
// "GridCtrl" (CS_DBLCLKS) that paints its cells through CDC in WM_PAINT and takes
// stylus taps and keys as window messages.
//
// Layout: fixed rows on top and fixed columns on the left stay in place; the
// other cells scroll. Scroll positions are pixels of the non-fixed area and live
// in the window's scroll information, so a program's SetScrollPos(SB_VERT) moves
// the first visible row at the next paint. The first visible row is the first
// whose top is at or below the position, so at the largest position the last
// row shows whole. Bars appear when the cells do not fit.
//
// Notifications (WM_NOTIFY with NM_GRIDVIEW to the parent), in this order:
//   press on a non-fixed cell that is not the focus cell:
//       the focus cell moves there, GVN_SELCHANGING, the cell (list mode: its row)
//       becomes the selection, GVN_SELCHANGED;
//   press on the focus cell or on a fixed cell: nothing;
//   release after any press on a cell: NM_CLICK for the pressed cell; then, when
//       the press was on the focus cell, that cell is editable and the release
//       lies in it: GVN_BEGINLABELEDIT, and a non-zero result (*pResult = 1)
//       refuses the in-place editor;
//   double tap: the second press acts as a press, then NM_DBLCLK.
//   Arrow and page keys move the focus cell as a press does (SELCHANGING, SELCHANGED):
//       Page Down/Up by the rows that show whole, Home/End to the first/last
//       non-fixed column of the row (with Ctrl: the first/last non-fixed cell).
//   drag with the stylus down (selection enabled): the selection becomes the cells
//       from the pressed cell to the one under the stylus (list mode: whole rows),
//       with GVN_SELCHANGING before and GVN_SELCHANGED after each change; the focus
//       cell stays the pressed one and the release opens no editor.
//   release on a title of a fixed row with header sorting on: the non-fixed rows
//       are sorted by that column (again on the same column: the other way), then
//       NM_CLICK.
// A handler may rebuild the grid (SetRowCount, DeleteAllItems, texts) or destroy
// it: the grid holds no cell across a notification, and a later step of the
// sequence is skipped when the grid is gone or its cell no longer exists.
//
// A derived class extends the message map (the framework adds WM_CONTEXTMENU,
// WM_DRAWITEM and WM_MEASUREITEM for owner-drawn menu items) and may replace
// OnEraseBkgnd; GetDefaultCell gives the four default cells to colour.
//
// Threading: UI thread only. The grid keeps WM_USER + 0x7F00 for itself (its
// editor posts it when an edit ends).
#pragma once

#include <memory>
#include <vector>

#include "platform/grid/CellID.h"
#include "platform/grid/GridCell.h"
#include "platform/grid/GridDefaultCell.h"
#include "platform/ui/Wnd.h"

class CImageList;
class CGridInPlaceEdit;

// Compares two cells for sorting: lParam1 and lParam2 are CGridCellBase*,
// lParamSort the program's value. Negative, zero or positive as strcmp.
using PFNLVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

class CGridCtrl : public CWnd
{
    DECLARE_DYNCREATE(CGridCtrl)
public:
    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    ~CGridCtrl() override;

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    // ---- Structure: growing or shrinking keeps the other cells as they are ----
    BOOL SetRowCount(int nRows);
    BOOL SetColumnCount(int nCols);
    int GetRowCount() const { return static_cast<int>(m_rowHeights.size()); }
    int GetColumnCount() const { return static_cast<int>(m_colWidths.size()); }
    BOOL SetFixedRowCount(int nFixedRows);
    BOOL SetFixedColumnCount(int nFixedCols);
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    // No rows, columns, fixed rows or columns; focus, selection and scrolling reset.
    BOOL DeleteAllItems();
    // The class of cells made from now on; it must derive from CGridCellBase and
    // be creatable (DECLARE_DYNCREATE). NULL: CGridCell.
    BOOL SetDefaultCellType(CRuntimeClass* pRuntimeClass);

    // ---- Cells ----
    BOOL IsValid(int nRow, int nCol) const;
    BOOL IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    CGridCellBase* GetCell(int nRow, int nCol) const;
    BOOL SetItemText(int nRow, int nCol, LPCTSTR str);
    CString GetItemText(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    UINT GetItemFormat(int nRow, int nCol) const;
    BOOL SetItemBkColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemBkColour(int nRow, int nCol) const;
    BOOL SetItemFgColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemFgColour(int nRow, int nCol) const;
    BOOL SetItemFont(int nRow, int nCol, const LOGFONT* lf);
    const LOGFONT* GetItemFont(int nRow, int nCol) const;
    // The focus, selection and fixed bits stay the grid's: they follow the focus
    // cell, the selection and the fixed counts whatever `state` says.
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL IsCellFixed(int nRow, int nCol) const;
    BOOL IsCellEditable(int nRow, int nCol) const;
    BOOL IsCellSelected(int nRow, int nCol) const;

    // ---- Defaults and looks ----
    CGridDefaultCell* GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const;
    void SetTextColor(COLORREF clr) { m_cellDefault.SetTextClr(clr); }
    COLORREF GetTextColor() const { return m_cellDefault.GetTextClr(); }
    void SetTextBkColor(COLORREF clr) { m_cellDefault.SetBackClr(clr); }
    COLORREF GetTextBkColor() const { return m_cellDefault.GetBackClr(); }
    void SetFixedTextColor(COLORREF clr);
    void SetFixedBkColor(COLORREF clr);
    // Colour of the window outside the cells; taking effect at the next erase.
    void SetGridBkColor(COLORREF clr) { m_crGridBkColour = clr; }
    COLORREF GetGridBkColor() const { return m_crGridBkColour; }
    void SetGridLineColor(COLORREF clr) { m_crGridLineColour = clr; }
    COLORREF GetGridLineColor() const { return m_crGridLineColour; }
    void SetGridLines(int nWhichLines = GVL_BOTH) { m_nGridLines = nWhichLines; }
    int GetGridLines() const { return m_nGridLines; }
    void SetFrameFocusCell(BOOL bFrame) { m_bFrameFocus = bFrame; }
    BOOL GetFrameFocusCell() const { return m_bFrameFocus; }
    void SetTrackFocusCell(BOOL bTrack) { m_bTrackFocusCell = bTrack; }
    BOOL GetTrackFocusCell() const { return m_bTrackFocusCell; }
    // Cells carry no images in this system: no list is ever set.
    CImageList* GetImageList() const { return nullptr; }
    // The column whose title shows the sort arrow (-1: none). Setting it sorts nothing.
    void SetSortColumn(int nCol) { m_nSortColumn = nCol; }
    int GetSortColumn() const { return m_nSortColumn; }
    void SetSortAscending(BOOL bAscending) { m_bAscending = bAscending; }
    BOOL GetSortAscending() const { return m_bAscending; }

    // ---- Sorting: the non-fixed rows move whole (cells, states, heights); equal
    // rows keep their order; the focus and selection move with their cells. ----
    // Sorts with the compare function (NULL: the one set, else by text).
    BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data = 0);
    BOOL SortItems(int nCol, BOOL bAscending, LPARAM data = 0) { return SortItems(nullptr, nCol, bAscending, data); }
    BOOL SortTextItems(int nCol, BOOL bAscending, LPARAM data = 0)
    {
        return SortItems(pfnCellTextCompare, nCol, bAscending, data);
    }
    void SetCompareFunction(PFNLVCOMPARE pfnCompare) { m_pfnCompare = pfnCompare; }
    // Texts compared as the C library's wide compare does (code-point order).
    static int pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
    // Texts compared as integers (a text that is no number counts as 0).
    static int pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
    // A tap on a title of a fixed row sorts by its column (off by default).
    void SetHeaderSort(BOOL bSortOnClick = TRUE) { m_bSortOnClick = bSortOnClick; }
    BOOL GetHeaderSort() const { return m_bSortOnClick; }

    // ---- Selection by dragging (on by default) ----
    void EnableSelection(BOOL bEnable = TRUE) { m_bEnableSelection = bEnable; }
    BOOL IsSelectable() const { return m_bEnableSelection; }
    // The selected cells' rectangle, (-1, -1, -1, -1) when nothing is selected.
    BOOL GetSelectedRange(int& minRow, int& minCol, int& maxRow, int& maxCol) const;
    int GetSelectedCount() const;
    void SetEditable(BOOL bEditable = TRUE) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }
    // A tap selects the whole non-fixed part of the tapped cell's row.
    void SetListMode(BOOL bEnableListMode = TRUE) { m_bListMode = bEnableListMode; }
    BOOL GetListMode() const { return m_bListMode; }

    // ---- Sizes ----
    BOOL SetRowHeight(int nRow, int height);
    int GetRowHeight(int nRow) const;
    BOOL SetColumnWidth(int nCol, int width);
    int GetColumnWidth(int nCol) const;
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    // Rows as high and columns as wide as their largest cell (GetCellExtent).
    void AutoSize();
    void AutoSizeColumns();
    void AutoSizeRows();
    BOOL AutoSizeColumn(int nCol);
    BOOL AutoSizeRow(int nRow);

    // ---- View ----
    // Scrolls the least that shows the whole cell (or its top-left part when it is
    // larger than the window).
    void EnsureVisible(int nRow, int nCol);
    void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.row, cell.col); }
    // TRUE when any part of the cell lies in the client area.
    BOOL IsCellVisible(int nRow, int nCol) const;
    BOOL IsCellVisible(const CCellID& cell) const { return IsCellVisible(cell.row, cell.col); }
    CCellID GetTopleftNonFixedCell() const;
    // The cell's rectangle in client coordinates, right and bottom being its last
    // pixels (the grid line); FALSE for an invalid cell or one scrolled out above
    // or to the left.
    BOOL GetCellRect(int nRow, int nCol, LPRECT pRect) const;
    BOOL GetCellRect(const CCellID& cell, LPRECT pRect) const { return GetCellRect(cell.row, cell.col, pRect); }
    CCellID GetCellFromPt(CPoint point) const;
    // Moves the focus cell without notifications; (-1, -1) removes it.
    CCellID SetFocusCell(int nRow, int nCol);
    CCellID SetFocusCell(CCellID cell) { return SetFocusCell(cell.row, cell.col); }
    CCellID GetFocusCell() const { return m_idCurrentCell; }
    void Refresh();
    BOOL RedrawCell(int nRow, int nCol, CDC* pDC = nullptr);

    // ---- In-place editing ----
    BOOL IsEditing() const;
    // Ends an open editor, keeping (or dropping) what was typed.
    void EndEditing(BOOL bKeepText = TRUE);

    // ---- Message handlers (a derived map may route to them) ----
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    UINT OnGetDlgCode();
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnEnable(BOOL bEnable);
    void OnDestroy();
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);

protected:
    // Paints every visible cell, then the grid lines of the non-fixed cells.
    virtual void OnDraw(CDC* pDC);
    // Makes a cell of the class given to SetDefaultCellType.
    virtual CGridCellBase* CreateCell(int nRow, int nCol);
    // Asks the parent with GVN_BEGINLABELEDIT and opens the editor unless refused.
    virtual void OnEditCell(int nRow, int nCol);
    // Sends WM_NOTIFY with an NM_GRIDVIEW to the parent; its result.
    LRESULT SendMessageToParent(int nRow, int nCol, UINT nMessage) const;

    DECLARE_MESSAGE_MAP()

private:
    friend class CGridInPlaceEdit;
    using Row = std::vector<std::unique_ptr<CGridCellBase>>;
    static constexpr UINT kEditEndedMessage = WM_USER + 0x7F00;

    void SetCellKindBits(int nRow, int nCol);
    void UpdateFixedBits();
    void ResetScrollBars();
    int ScrollPos(int nBar) const;
    int FirstScrolled(int nBar) const;
    int NonFixedExtent(int nBar) const;
    int Offset(int nBar, int index) const;
    // Where each row (column) starts counted from the first one, fixed ones
    // included: entry i is the sum of the sizes before i, the last the sum of all.
    // Brought up to date here from the first size changed since the last look.
    const std::vector<int>& Edges(int nBar) const;
    // A size from `index` on changed (or the rows or columns went): the running
    // sums from there are made again at the next look.
    void SizesChanged(int nBar, int index);
    void Scroll(int nBar, UINT nSBCode);
    void ScrollTo(int nBar, int pos);
    void ClearSelection();
    void SelectCell(int nRow, int nCol);
    void SelectRange(CCellID from, CCellID to);
    void MoveFocusBy(int dRow, int dCol);
    void MoveFocusTo(int nRow, int nCol);
    // Non-fixed rows that show whole in the client area from the first scrolled one (at least 1).
    int RowsPerPage() const;
    // GVN_SELCHANGING, the selection, GVN_SELCHANGED; false when the grid is gone.
    bool NotifySelection(int nRow, int nCol);
    // Ends an open editor without notifications (the grid's structure changes).
    void CloseEditor();
    // The editor ended: its text goes into the cell, GVN_ENDLABELEDIT, then it is
    // destroyed. Posted by the editor, so it never runs inside the editor's handlers.
    LRESULT OnEditEnded(WPARAM wParam, LPARAM lParam);
    void CancelPress();
    LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);

    std::vector<Row> m_rows;
    std::vector<int> m_rowHeights;
    std::vector<int> m_colWidths;
    // The running sums of m_rowHeights and m_colWidths (Edges), whole up to the
    // entry counted beside them: a cell's place is found without adding up every
    // size before it, so filling or scrolling a long grid stays linear.
    mutable std::vector<int> m_rowEdges{0};
    mutable std::vector<int> m_colEdges{0};
    mutable int m_rowEdgesValid = 0;
    mutable int m_colEdgesValid = 0;
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    CRuntimeClass* m_pRtcDefault = nullptr;

    CGridDefaultCell m_cellDefault;
    CGridDefaultCell m_cellFixedRowDef;
    CGridDefaultCell m_cellFixedColDef;
    CGridDefaultCell m_cellFixedRowColDef;
    CFont* m_pWindowFont = nullptr;

    COLORREF m_crGridBkColour;
    COLORREF m_crGridLineColour;
    int m_nGridLines = GVL_BOTH;
    BOOL m_bFrameFocus = TRUE;
    BOOL m_bTrackFocusCell = TRUE;
    int m_nSortColumn = -1;
    BOOL m_bAscending = TRUE;
    BOOL m_bEditable = TRUE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSortOnClick = FALSE;
    BOOL m_bEnableSelection = TRUE;
    PFNLVCOMPARE m_pfnCompare = nullptr;

    CCellID m_idCurrentCell;
    // The press being tracked: its cell and whether its release may open the editor.
    CCellID m_idPressCell;
    CRect m_rcPress;
    bool m_bPressed = false;
    bool m_bPrepareEdit = false;
    // The press has been dragged onto another cell: a selection, no tap.
    bool m_bDragging = false;
    CCellID m_idDragCell;

    std::unique_ptr<CGridInPlaceEdit> m_pEditor;
    // Expires with the grid: after a notification, a local copy of it tells
    // whether the handler deleted the grid, without touching the grid.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
