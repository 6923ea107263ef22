/*
 * Shows a modal prompt. OnInitDialog copies the caller's text, captions and title into the
 * controls and hides the buttons the mode does not use. The button handlers end the dialog, and
 * OnCtlColor paints every control using the two white brushes made in the constructor.
 */
#include "launcher/PromptDlg.h"

#include "framework/DialogHelpers.h"
#include "platform/gdi/DC.h"

namespace launcher
{

namespace
{
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kBlack = 0x00000000;
} // namespace

IMPLEMENT_DYNAMIC(CPromptDlg, CDialog)

BEGIN_MESSAGE_MAP(CPromptDlg, CDialog)
ON_BN_CLICKED(CPromptDlg::IDC_NO, OnNo)
ON_BN_CLICKED(CPromptDlg::IDC_YES, OnYes)
ON_BN_CLICKED(IDOK, OnYes)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPromptDlg::CPromptDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_brWhite.CreateSolidBrush(kWhite);
    m_brButton.CreateSolidBrush(kWhite);
}

void CPromptDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CPromptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PROMPT_TEXT, m_strText);
    SetDlgItemText(IDC_NO, m_strNoCaption);
    SetDlgItemText(IDC_YES, m_strYesCaption);
    SetDlgItemText(IDOK, m_strOkCaption);
    SetWindowText(m_strTitle);
    // Any nonzero mode leaves only OK visible; mode 0 leaves Yes and No.
    if (m_nMode != 0) {
        GetDlgItem(IDC_YES)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_NO)->ShowWindow(SW_HIDE);
    } else {
        GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
    }
    CenterWindow();
    return TRUE;
}

void CPromptDlg::OnYes()
{
    // Shared with IDOK by the message map, so Enter and the single OK button also end with IDOK.
    CDialog::OnOK();
}

void CPromptDlg::OnNo()
{
    CDialog::OnCancel();
}

HBRUSH CPromptDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // Black on white in every scheme: the scheme's white text would vanish here.
    return CtlColorWithButtonBrush(pDC, pWnd, nCtlColor, m_brWhite, m_brButton, kBlack, kWhite);
}

} // namespace launcher
