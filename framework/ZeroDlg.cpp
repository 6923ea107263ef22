#include "framework/ZeroDlg.h"

#include "acquisition/Sample.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CZeroDlg, CDialog)

BEGIN_MESSAGE_MAP(CZeroDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CZeroDlg::CZeroDlg(CWnd* pParent) : CDialog(IDD, pParent), m_fStdTime(g_UiState.m_fZeroRodTime) {}

float CZeroDlg::ComputeZeroTime(LONG nDelay, int nOnset, float fInterval, float fStdTime)
{
    return CSample::ArrivalTime(nDelay, nOnset, fInterval) - fStdTime;
}

void CZeroDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STD_TIME, m_fStdTime);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_SKETCH, m_picSketch);
}

BOOL CZeroDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    m_bmpSketch[0].LoadBitmap(IDB_FACE_TO_FACE);
    m_bmpSketch[1].LoadBitmap(IDB_WITH_ROD);
    // The picture is bound by the exchange below; it needs the bitmap after that.
    UpdateData(FALSE);
    ShowSketch();
    return TRUE;
}

void CZeroDlg::ShowSketch()
{
    m_picSketch.SetBitmap(m_bmpSketch[m_fStdTime > 0.0f ? 1 : 0]);
}

BOOL CZeroDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_LBUTTONDOWN) return CDialog::PreTranslateMessage(pMsg);
    CWnd* tapped = CWnd::FromHandle(pMsg->hwnd);
    if (tapped) tapped->SetFocus();
    CWnd* edit = GetDlgItem(IDC_STD_TIME);
    if (!edit || pMsg->hwnd != edit->GetSafeHwnd()) return CDialog::PreTranslateMessage(pMsg);

    // The modal pad writes the accepted text into the focused edit before it returns.
    auto* app = static_cast<CTestApp*>(AfxGetApp());
    const int result = app->ShowSoftKeyboard(LoadLangMessage(124, g_UiState.m_strLangFile), kInputKind, kDecimals,
                                             CValueRange(0.0, 1000.0), g_UiState.m_rcKeyboard, TRUE);
    if (result == 1) {
        CString text;
        edit->GetWindowText(text);
        // The keyboard lets a lone "." through; the float exchange would refuse it.
        if (text == u".")
            m_fStdTime = 0.0f;
        else
            UpdateData(TRUE);
        g_UiState.m_fZeroRodTime = m_fStdTime;
        CString shown;
        shown.Format(u"%.1f", static_cast<double>(m_fStdTime));
        edit->SetWindowText(shown);
        ShowSketch();
    }
    return TRUE;
}

void CZeroDlg::OnOK()
{
    // A text the exchange cannot read keeps the dialog open behind its message.
    if (!UpdateData(TRUE)) return;
    g_UiState.m_fZeroRodTime = m_fStdTime;
    EndDialog(IDOK);
}

HBRUSH CZeroDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
