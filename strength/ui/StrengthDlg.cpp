#include "strength/ui/StrengthDlg.h"

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

BEGIN_MESSAGE_MAP(CStrengthDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CStrengthDlg::CStrengthDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CStrengthDlg::~CStrengthDlg() = default;

void CStrengthDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PARAM, m_btnParam);
    DDX_Control(pDX, IDC_SAMPLE, m_btnSample);
    DDX_Control(pDX, IDC_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_RETEST, m_btnRetest);
    DDX_Control(pDX, IDC_FILE, m_btnFile);
    DDX_Control(pDX, IDC_EXIT, m_btnExit);
    DDX_Control(pDX, IDC_SPARE, m_btnSpare);
}

BOOL CStrengthDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    g_UiState.ComputeLayout();
    MoveWindow(&g_UiState.m_rcScreen);
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SetFont(&g_UiState.m_fonts[0], TRUE);
    m_waveInfo.m_hOwnerWnd = m_hWnd;
    LayoutButtonRow();
    return FALSE;
}

void CStrengthDlg::LayoutButtonRow()
{
    const int w = g_UiState.m_nScreenWidth / 6;
    const int h = g_UiState.m_nScreenHeight / 10;
    const int y = g_UiState.m_nScreenHeight * 9 / 10;
    // The spare button sits one pixel left of the re-test button, beneath it,
    // with its caption.
    CString retest;
    m_btnRetest.GetWindowText(retest);
    m_btnSpare.SetWindowText(retest);
    const struct {
        CButton* button;
        int x;
    } row[] = {
        {&m_btnParam, 0},          {&m_btnSample, w + 1},    {&m_btnSave, 2 * w + 2}, {&m_btnSpare, 3 * w + 3},
        {&m_btnRetest, 3 * w + 4}, {&m_btnFile, 4 * w + 5}, {&m_btnExit, 5 * w + 6},
    };
    for (const auto& b : row) b.button->MoveWindow(b.x, y, w, h);
    m_btnRetest.EnableWindow(FALSE);
    GotoDlgCtrl(&m_btnSample);
}

HBRUSH CStrengthDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
