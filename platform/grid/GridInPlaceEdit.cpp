#include "platform/grid/GridInPlaceEdit.h"

#include "platform/grid/GridCtrl.h"
#include "platform/ui/WindowApi.h"

IMPLEMENT_DYNAMIC(CGridInPlaceEdit, CEdit)

BEGIN_MESSAGE_MAP(CGridInPlaceEdit, CEdit)
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CGridInPlaceEdit::CGridInPlaceEdit(CGridCtrl* pGrid, int nRow, int nCol) : m_pGrid(pGrid), m_nRow(nRow), m_nCol(nCol) {}

BOOL CGridInPlaceEdit::Create(const RECT& rect, CFont* pFont, LPCTSTR szText)
{
    if (!CEdit::Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, m_pGrid, 0)) return FALSE;
    if (pFont) SetFont(pFont, FALSE);
    SetWindowText(szText);
    SetFocus();
    SetSel(0, -1);
    return TRUE;
}

void CGridInPlaceEdit::EndEdit(BOOL bKeepText)
{
    if (m_bEnded) return;
    m_bEnded = true;
    m_bKeep = bKeepText;
    GetWindowText(m_strResult);
    if (::GetFocus() == m_hWnd) m_pGrid->SetFocus();
    ShowWindow(SW_HIDE);
    m_pGrid->PostMessage(CGridCtrl::kEditEndedMessage);
}

void CGridInPlaceEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
        EndEdit(nChar == VK_RETURN);
        return;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CGridInPlaceEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    EndEdit(TRUE);
}

UINT CGridInPlaceEdit::OnGetDlgCode()
{
    // Enter and Esc end the edit instead of pressing the dialog's buttons.
    return DLGC_WANTALLKEYS;
}
