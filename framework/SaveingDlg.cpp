/*
 * The saving notice: texts loaded for dialog 146 from g_UiState's language file, controls coloured
 * from g_UiState, and ShowNow showing and painting it in one step.
 */
#include "framework/SaveingDlg.h"

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/UiState.h"

IMPLEMENT_DYNAMIC(CSaveingDlg, CDialog)

BEGIN_MESSAGE_MAP(CSaveingDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSaveingDlg::CSaveingDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CSaveingDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CSaveingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    return TRUE;
}

void CSaveingDlg::OnCancel()
{
    CDialog::OnCancel();
}

void CSaveingDlg::ShowNow()
{
    ShowWindow(SW_SHOW);
    // RDW_UPDATENOW paints before returning, and RDW_ALLCHILDREN reaches the text control too, so
    // nothing waits for the message loop.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
}

HBRUSH CSaveingDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
