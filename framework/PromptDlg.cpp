#include "framework/PromptDlg.h"

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CPromptDlg, CDialog)

BEGIN_MESSAGE_MAP(CPromptDlg, CDialog)
ON_BN_CLICKED(IDOK, OnFirstButton)
ON_BN_CLICKED(IDCANCEL, OnSecondButton)
ON_BN_CLICKED(CPromptDlg::IDC_THIRD_BUTTON, OnThirdButton)
ON_WM_CTLCOLOR()
ON_WM_TIMER()
END_MESSAGE_MAP()

CPromptDlg::CPromptDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CPromptDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PROMPT_TEXT, m_strText);
    DDX_Check(pDX, IDC_NO_MORE_PROMPT, m_bNoMorePrompt);
    DDX_Control(pDX, IDOK, m_btnFirst);
    DDX_Control(pDX, IDCANCEL, m_btnSecond);
}

BOOL CPromptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    ArrangeButtons();
    return TRUE;
}

void CPromptDlg::ArrangeButtons()
{
    const LPCTSTR langFile = g_UiState.m_strLangFile;
    const int mode = g_UiState.m_nPromptMode;
    if (mode == 0 || mode == 3) {
        m_btnFirst.ShowWindow(SW_SHOW);
        m_btnSecond.ShowWindow(SW_SHOW);
        if (mode == 3) {
            m_btnFirst.SetWindowText(LoadLangMessage(34, langFile));
            m_btnSecond.SetWindowText(LoadLangMessage(35, langFile));
        }
    } else if (mode == 1 || mode == 2) {
        m_btnFirst.ShowWindow(SW_SHOW);
        m_btnSecond.ShowWindow(SW_HIDE);
        CRect client;
        GetClientRect(&client);
        CRect button;
        m_btnFirst.GetClientRect(&button);
        const int free = client.Width() - button.Width();
        CRect placed;
        if (mode == 1) {
            placed.left = client.left + free / 2;
            placed.right = client.right - free / 2;
        } else {
            if (m_bShowNoMorePrompt == 1) GetDlgItem(IDC_NO_MORE_PROMPT)->ShowWindow(SW_SHOW);
            placed.left = client.left + free * 8 / 9;
            placed.right = client.right - free / 9;
        }
        placed.top = client.bottom - button.Height() - 10;
        placed.bottom = client.bottom - 10;
        m_btnFirst.MoveWindow(&placed, TRUE);
        m_btnFirst.SetWindowText(LoadLangMessage(34, langFile));
    }
    m_strText = g_UiState.m_strPromptText;
    UpdateData(FALSE);
}

void CPromptDlg::OnFirstButton()
{
    UpdateData(TRUE);
    m_nResult = 1;
    CDialog::OnOK();
}

void CPromptDlg::OnSecondButton()
{
    m_nResult = 2;
    CDialog::OnCancel();
}

void CPromptDlg::OnThirdButton()
{
    m_nResult = 3;
    CDialog::OnCancel();
}

HBRUSH CPromptDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}

void CPromptDlg::OnTimer(UINT_PTR nIDEvent)
{
    m_strText.Format(u"%d%s", static_cast<int>(m_nCountDown), static_cast<LPCTSTR>(g_UiState.m_strPromptText));
    UpdateData(FALSE);
    --m_nCountDown;
    CDialog::OnTimer(nIDEvent);
}
