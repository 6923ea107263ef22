/*
 * Binds the grid control to g_UiState: fixed default cells take the grid colours once when built,
 * each erase picks black or white from the grid scheme, and owner-drawn menu items are filled and
 * measured from its fonts.
 */
#include "framework/SchemeGridCtrl.h"

#include "framework/UiState.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"

IMPLEMENT_DYNCREATE(CSchemeGridCtrl, CGridCtrl)

BEGIN_MESSAGE_MAP(CSchemeGridCtrl, CGridCtrl)
ON_WM_ERASEBKGND()
ON_WM_CONTEXTMENU()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CSchemeGridCtrl::CSchemeGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : CGridCtrl(nRows, nCols, nFixedRows, nFixedCols)
{
    // The normal default cell keeps the grid's window colours; the headers take
    // the scheme in force now.
    for (BOOL fixedRow : {FALSE, TRUE}) {
        for (BOOL fixedCol : {FALSE, TRUE}) {
            CGridDefaultCell* cell = GetDefaultCell(fixedRow, fixedCol);
            // All four default cells, the normal one too, are bound to this grid before the skip
            // below.
            cell->SetGrid(this);
            if (!fixedRow && !fixedCol) continue;
            cell->SetTextClr(g_UiState.m_crGridText);
            cell->SetBackClr(g_UiState.m_crGridBack);
        }
    }
}

BOOL CSchemeGridCtrl::OnEraseBkgnd(CDC* pDC)
{
    // Only scheme 1 gives black; any other value gives white.
    SetGridBkColor(g_UiState.m_nGridScheme == 1 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    return CGridCtrl::OnEraseBkgnd(pDC);
}

void CSchemeGridCtrl::OnContextMenu(CWnd*, CPoint) {}

void CSchemeGridCtrl::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Items of owner-drawn controls go to the grid unchanged.
    if (lpDrawItemStruct->CtlType != ODT_MENU) {
        CGridCtrl::OnDrawItem(nIDCtl, lpDrawItemStruct);
        return;
    }
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect item(lpDrawItemStruct->rcItem);
    CBrush white(RGB(255, 255, 255));
    dc->FillRect(item, &white);
    // The selection colour covers the white fill just laid.
    if (lpDrawItemStruct->itemState & ODS_SELECTED) {
        CBrush selected(kMenuSelectedBack);
        dc->FillRect(item, &selected);
    }
    dc->SelectObject(&g_UiState.m_fonts[4]);
    dc->SetTextColor((lpDrawItemStruct->itemState & ODS_GRAYED) ? kMenuGrayedText : RGB(0, 0, 0));
}

void CSchemeGridCtrl::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    LOGFONT lf{};
    g_UiState.m_fonts[2].GetLogFont(&lf);
    lpMeasureItemStruct->itemHeight = static_cast<UINT>(lf.lfHeight);
    // Both come from lfHeight: a height of 24 gives items 24 high and 96 wide.
    lpMeasureItemStruct->itemWidth = static_cast<UINT>(lf.lfHeight * 4);
}
