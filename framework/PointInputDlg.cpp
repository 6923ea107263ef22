#include "framework/PointInputDlg.h"

#include <cstring>

#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "keyboard/ValueRange.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CPointInputDlg, CDialog)

namespace
{

CTestApp& App()
{
    return *static_cast<CTestApp*>(AfxGetApp());
}

// The keyboard enforces no limit of its own in place; the dialog checks.
constexpr int kKeyboardLimit = 1;
// What the distance keyboard offers.
constexpr float kMinDistance = 1.0f;
constexpr float kMaxDistance = 5000.0f;

} // namespace

CPointInputDlg::CPointInputDlg(const Facts& facts, CWnd* pParent) : CDialog(IDD, pParent), m_facts(facts)
{
    CopyInputFields();
}

CPointInputDlg::~CPointInputDlg()
{
    App().CloseKeyboard();
}

void CPointInputDlg::CopyInputFields()
{
    m_strCaption = g_UiState.m_strInputCaption;
    m_strText = g_UiState.m_strInputExtra;
    m_fDistance = g_UiState.m_fInputDistance;
    m_fTime = g_UiState.m_fInputTime;
    m_fAmplitude = g_UiState.m_fInputAmplitude;
}

void CPointInputDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CAPTION, m_strCaption);
    DDX_Text(pDX, IDC_DISTANCE, m_fDistance);
    DDX_Text(pDX, IDC_TIME, m_fTime);
    DDX_Text(pDX, IDC_AMPLITUDE, m_fAmplitude);
    DDX_Text(pDX, IDC_EXTRA, m_fExtra);
    DDX_Control(pDX, IDC_DISTANCE, m_editDistance);
    DDX_Control(pDX, IDC_TIME, m_editTime);
    DDX_Control(pDX, IDC_AMPLITUDE, m_editAmplitude);
    DDX_Control(pDX, IDC_EXTRA, m_editExtra);
    DDX_Control(pDX, IDC_TEXT, m_editText);
    DDX_Text(pDX, IDC_TEXT, m_strText);
}

BOOL CPointInputDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    m_rcKeyboard = PlaceInputDialog(*this, g_UiState.m_nScreenWidth, g_UiState.m_nScreenHeight, g_UiState.m_rcScreen);
    App().InitKeyboard(this);
    CopyInputFields();
    UpdateData(FALSE);

    if (g_UiState.m_nInputMode == kTextKind) {
        for (int id : {IDC_DISTANCE, IDC_TIME, IDC_AMPLITUDE, IDC_EXTRA, IDC_EXTRA_LABEL, IDC_DISTANCE_LABEL,
                       IDC_TIME_LABEL, IDC_AMPLITUDE_LABEL})
            if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
        OpenTextKeyboard();
        return FALSE;
    }
    // The distance stays the parameters' own until the component holds all its points.
    const int points = PointsState();
    if (points < 0) return FALSE;
    m_editDistance.EnableWindow(points > 0);
    if (g_UiState.m_nInputMode == kDistanceKind) {
        m_editText.ShowWindow(SW_HIDE);
        OpenDistanceKeyboard();
    }
    return FALSE;
}

void CPointInputDlg::Select(CEdit& edit)
{
    edit.SetFocus();
    edit.SetSel(0, -1);
}

void CPointInputDlg::OpenTextKeyboard()
{
    m_editText.ShowWindow(SW_SHOW);
    Select(m_editText);
    App().ShowSoftKeyboard(CString(), INPUT_TEXT, kKeyboardLimit, CValueRange(1.0f, 20.0f), m_rcKeyboard, FALSE);
}

void CPointInputDlg::OpenDistanceKeyboard()
{
    Select(m_editDistance);
    // The in-place keyboard types into the focused edit, so it starts from no text.
    App().ShowSoftKeyboard(CString(), INPUT_UNSIGNED_DECIMAL, 1, CValueRange(kMinDistance, kMaxDistance), m_rcKeyboard,
                           FALSE);
}

BOOL CPointInputDlg::ValueChanged(float given, float offered)
{
    // The same bits are the same value, also where they are no number.
    return given != offered && std::memcmp(&given, &offered, sizeof given) != 0;
}

void CPointInputDlg::CheckValuesChanged()
{
    if (ValueChanged(m_fTime, g_UiState.m_fInputTime))
        g_UiState.m_nInputChanged = 2;
    else if (ValueChanged(m_fDistance, g_UiState.m_fInputDistance) ||
             ValueChanged(m_fAmplitude, g_UiState.m_fInputAmplitude) || ValueChanged(m_fExtra, 0.0f))
        g_UiState.m_nInputChanged = 1;
}

void CPointInputDlg::OnOK()
{
    if (g_UiState.m_nInputMode == kTextKind) {
        CString text;
        m_editText.GetWindowText(text);
        if (text.GetLength() >= 1 && text.GetLength() <= m_facts.nMaxTextLength) {
            g_UiState.m_strInputExtra = text;
            CDialog::OnOK();
            return;
        }
        App().HideKeyboard();
        g_UiState.m_strPromptText = LoadLangMessage(43, g_UiState.m_strLangFile);
        g_UiState.m_nPromptMode = 1;
        CPromptDlg prompt;
        prompt.DoModal();
        OpenTextKeyboard();
        return;
    }
    if (m_facts.bDistanceInRange) {
        // Read as every number field reads a typed text: one that is no number
        // as a whole ("1e1", "1,5", "12abc") is refused with the distance's
        // own message, not passed by its leading number.
        CString text;
        m_editDistance.GetWindowText(text);
        double typed = 0;
        const bool number = platform::ui::ReadTypedNumber(text, false, true, &typed);
        const float distance = static_cast<float>(typed);
        if (!number || distance < kMinDistance || distance > kMaxDistance) {
            App().HideKeyboard();
            ShowSettingsMessage(45);
            OpenDistanceKeyboard();
            return;
        }
    }
    // Where the program takes the distance as typed, a text that is no number
    // is refused by the data exchange's own message, which must not open
    // beneath the keyboard; the keyboard then returns to the distance and the
    // dialog stays open.
    App().HideKeyboard();
    if (!UpdateData(TRUE)) {
        OpenDistanceKeyboard();
        return;
    }
    CheckValuesChanged();
    g_UiState.m_fInputDistance = m_fDistance;
    g_UiState.m_fInputTime = m_fTime;
    g_UiState.m_fInputAmplitude = m_fAmplitude;
    CDialog::OnOK();
}

BOOL CPointInputDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_LBUTTONDOWN) {
        if (pMsg->hwnd == m_editDistance.GetSafeHwnd()) {
            App().HideKeyboard();
            OpenDistanceKeyboard();
        } else if (pMsg->hwnd == m_editTime.GetSafeHwnd()) {
            App().HideKeyboard();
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
