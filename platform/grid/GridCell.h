// CGridCell: an ordinary cell holding its text, state, format, colours and an
// optional font of its own. What it does not hold itself (colours and font left
// to the default, the margin) comes from the grid's default cell of its kind.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "platform/gdi/Font.h"
#include "platform/grid/GridCellBase.h"

class CGridCell : public CGridCellBase
{
    DECLARE_DYNCREATE(CGridCell)
public:
    CGridCell();
    ~CGridCell() override;

    void SetText(LPCTSTR szText) override { m_strText = szText ? szText : u""; }
    LPCTSTR GetText() const override { return m_strText; }
    void SetState(DWORD nState) override { m_nState = nState; }
    DWORD GetState() const override { return m_nState; }
    void SetFormat(DWORD nFormat) override { m_nFormat = nFormat; }
    DWORD GetFormat() const override { return m_nFormat; }
    void SetTextClr(COLORREF clr) override { m_crFgClr = clr; }
    COLORREF GetTextClr() const override { return m_crFgClr; }
    void SetBackClr(COLORREF clr) override { m_crBkClr = clr; }
    COLORREF GetBackClr() const override { return m_crBkClr; }
    void SetFont(const LOGFONT* plf) override;
    const LOGFONT* GetFont() const override;
    CFont* GetFontObject() const override;
    UINT GetMargin() const override;
    void SetGrid(CGridCtrl* pGrid) override { m_pGrid = pGrid; }
    CGridCtrl* GetGrid() const override { return m_pGrid; }

protected:
    CString m_strText;
    DWORD m_nState = 0;
    DWORD m_nFormat = 0;
    COLORREF m_crFgClr = CLR_DEFAULT;
    COLORREF m_crBkClr = CLR_DEFAULT;
    CGridCtrl* m_pGrid = nullptr;

private:
    std::unique_ptr<LOGFONT> m_plfFont;
    // Made on first use: most cells never have a font of their own.
    mutable std::unique_ptr<CFont> m_pFont;
};
