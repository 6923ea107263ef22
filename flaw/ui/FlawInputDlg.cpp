#include "flaw/ui/FlawInputDlg.h"

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/TextNumbers.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CFlawInputDlg, CDialog)

namespace {

constexpr SHORT kDistanceKind = 0;
constexpr SHORT kTextKind = 5;
constexpr float kMinDistance = 1.0f;
constexpr float kMaxDistance = 5000.0f;
constexpr int kMaxTextLength = 20;

}  // namespace

CFlawInputDlg::CFlawInputDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_strCaption = g_UiState.m_strInputCaption;
    m_strText = g_UiState.m_strInputExtra;
    m_fDistance = g_UiState.m_fInputDistance;
    m_fTime = g_UiState.m_fInputTime;
    m_fAmplitude = g_UiState.m_fInputAmplitude;
}

CFlawInputDlg::~CFlawInputDlg() { theApp.CloseKeyboard(); }

void CFlawInputDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CAPTION, m_strCaption);
    DDX_Text(pDX, IDC_DISTANCE, m_fDistance);
    DDX_Text(pDX, IDC_TIME, m_fTime);
    DDX_Text(pDX, IDC_AMPLITUDE, m_fAmplitude);
    DDX_Text(pDX, IDC_EXTRA, m_fExtra);
    DDX_Control(pDX, IDC_DISTANCE, m_editDistance);
    DDX_Control(pDX, IDC_TIME, m_editTime);
    DDX_Control(pDX, IDC_TEXT, m_editText);
    DDX_Text(pDX, IDC_TEXT, m_strText);
}

BOOL CFlawInputDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    const int W = g_UiState.m_nScreenWidth;
    const int H = g_UiState.m_nScreenHeight;
    if (W <= 800) {
        m_rcKeyboard.SetRect(0, W / 4, W, H);
        MoveWindow(&g_UiState.m_rcScreen, TRUE);
    } else {
        GetWindowRect(&m_rcKeyboard);
        const int w = m_rcKeyboard.Width();
        const int h = m_rcKeyboard.Height();
        m_rcKeyboard.left += (W - w) / 2;
        m_rcKeyboard.right += (W - w) / 2;
        m_rcKeyboard.top = H * 2 / 5;
        m_rcKeyboard.bottom += (H - h) / 2;
    }
    theApp.InitKeyboard(this);
    UpdateData(FALSE);

    // The distance is the component's own until all its points are measured.
    if (const CSonicComponent* component = g_FlawDoc.CurrentSonic())
        m_editDistance.EnableWindow(component->m_nPointCount >= g_FlawPara.m_nLines * g_FlawPara.m_nPointsPerLine);

    if (g_UiState.m_nInputMode == kDistanceKind) {
        m_editText.ShowWindow(SW_HIDE);
        OpenKeyboard();
    } else if (g_UiState.m_nInputMode == kTextKind) {
        for (int id : {IDC_DISTANCE, IDC_TIME, IDC_AMPLITUDE, IDC_EXTRA, IDC_EXTRA_LABEL, IDC_DISTANCE_LABEL,
                       IDC_TIME_LABEL, IDC_AMPLITUDE_LABEL})
            if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
        m_editText.ShowWindow(SW_SHOW);
        Select(m_editText);
        theApp.ShowSoftKeyboard(CString(), 0, 1, CValueRange(1.0f, 20.0f), m_rcKeyboard, FALSE);
    }
    return FALSE;
}

void CFlawInputDlg::Select(CEdit& edit)
{
    edit.SetFocus();
    edit.SetSel(0, edit.GetWindowTextLength());
}

void CFlawInputDlg::OpenKeyboard()
{
    Select(m_editDistance);
    // The in-place keyboard types into the focused edit, so it starts from no text.
    theApp.ShowSoftKeyboard(CString(), 2, 1, CValueRange(kMinDistance, kMaxDistance), m_rcKeyboard, FALSE);
}

BOOL CFlawInputDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_LBUTTONDOWN) {
        if (pMsg->hwnd == m_editDistance.GetSafeHwnd()) {
            theApp.HideKeyboard();
            OpenKeyboard();
        } else if (pMsg->hwnd == m_editTime.GetSafeHwnd()) {
            theApp.HideKeyboard();
            Select(m_editTime);
        }
    } else if (pMsg->message == WM_KEYBOARD_DONE) {
        if (pMsg->wParam == KEYBOARD_DONE_OK) {
            OnOK();
            return TRUE;
        }
        if (pMsg->wParam == KEYBOARD_DONE_CANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CFlawInputDlg::OnOK()
{
    if (g_UiState.m_nInputMode == kTextKind) {
        CString text;
        m_editText.GetWindowText(text);
        if (text.GetLength() < 1 || text.GetLength() > kMaxTextLength) {
            ShowSettingsMessage(43);
            Select(m_editText);
            return;
        }
        g_UiState.m_strInputExtra = text;
        CDialog::OnOK();
        return;
    }
    CString text;
    m_editDistance.GetWindowText(text);
    const float distance = TextToFloat(text);
    if (distance < kMinDistance || distance > kMaxDistance) {
        theApp.HideKeyboard();
        ShowSettingsMessage(45);
        OpenKeyboard();
        return;
    }
    theApp.HideKeyboard();
    if (!UpdateData(TRUE)) {
        OpenKeyboard();
        return;
    }
    if (m_fTime != g_UiState.m_fInputTime)
        g_UiState.m_nInputChanged = 2;
    else if (m_fDistance != g_UiState.m_fInputDistance || m_fAmplitude != g_UiState.m_fInputAmplitude ||
             m_fExtra != 0.0f)
        g_UiState.m_nInputChanged = 1;
    g_UiState.m_fInputDistance = m_fDistance;
    g_UiState.m_fInputTime = m_fTime;
    g_UiState.m_fInputAmplitude = m_fAmplitude;
    CDialog::OnOK();
}
