#include "framework/InputDlg.h"

#include <algorithm>

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNCREATE(CInputDlg, CDialog)

BEGIN_MESSAGE_MAP(CInputDlg, CDialog)
ON_BN_CLICKED(IDOK, OnConfirm)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace
{

// The keyboard's parameters of one field: range, input kind and most decimals.
struct FieldKeyboard {
    float fMin;
    float fMax;
    int nInputKind;
    int nDecimals;
};

constexpr FieldKeyboard kFieldKeyboard[] = {
    {1.0f, 5000.0f, INPUT_UNSIGNED_DECIMAL, 1}, // distance
    {1.0f, 5000.0f, INPUT_UNSIGNED_DECIMAL, 1}, // second distance
    {10.0f, 80.0f, INPUT_UNSIGNED_DECIMAL, 1},  // mean rebound
    {-1.0f, 10.0f, INPUT_SIGNED_DECIMAL, 1},    // carbonation
};

// The highway rule has a second distance; rules 0 and 12 take no carbonation.
constexpr int kRuleHighway = 11;
constexpr int kRuleNoCarbonation = 12;

CTestApp& App()
{
    return *static_cast<CTestApp*>(AfxGetApp());
}

// The value a field's edit holds, read as every number field reads a typed
// text (the pad and the final data exchange too) and narrowed to single
// precision; false when the text is no number, which the field then refuses
// with its own message like a value outside its range. (The device read the
// leading number, so "1e1" and " 50" passed and "12abc" passed as 12.)
bool EditValue(const CEdit& edit, int inputKind, float& value)
{
    CString text;
    edit.GetWindowText(text);
    double typed = 0;
    if (!platform::ui::ReadTypedNumber(text, inputKind == INPUT_SIGNED_DECIMAL, true, &typed)) return false;
    value = static_cast<float>(typed);
    return true;
}

} // namespace

CInputDlg::CInputDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    CopyInputFields();
}

CInputDlg::~CInputDlg()
{
    App().CloseKeyboard();
}

void CInputDlg::CopyInputFields()
{
    m_strCaption = g_UiState.m_strInputCaption;
    m_strExtra = g_UiState.m_strInputExtra;
    m_fDistance = g_UiState.m_fInputDistance;
    m_fDistance2 = g_UiState.m_fInputDistance2;
    m_fTime = g_UiState.m_fInputTime;
    m_fRebound = g_UiState.m_fInputRebound;
    m_fCarbonation = g_UiState.m_fInputCarbonation;
}

void CInputDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CAPTION, m_strCaption);
    DDX_Text(pDX, IDC_DISTANCE, m_fDistance);
    DDX_Text(pDX, IDC_DISTANCE2, m_fDistance2);
    DDX_Text(pDX, IDC_TIME, m_fTime);
    DDX_Text(pDX, IDC_REBOUND, m_fRebound);
    DDX_Text(pDX, IDC_CARBONATION, m_fCarbonation);
    DDX_Control(pDX, IDC_DISTANCE, m_editDistance);
    DDX_Control(pDX, IDC_DISTANCE2, m_editDistance2);
    DDX_Control(pDX, IDC_TIME, m_editTime);
    DDX_Control(pDX, IDC_REBOUND, m_editRebound);
    DDX_Control(pDX, IDC_CARBONATION, m_editCarbonation);
    DDX_Text(pDX, IDC_EXTRA, m_strExtra);
    DDX_Control(pDX, IDC_EXTRA, m_editExtra);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CInputDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);

    m_rcKeyboard = PlaceInputDialog(*this, g_UiState.m_nScreenWidth, g_UiState.m_nScreenHeight, g_UiState.m_rcScreen);

    App().InitKeyboard(this);

    CopyInputFields();
    UpdateData(FALSE);

    if (!m_context.bComponent) return FALSE;

    const BOOL enableDistances = m_context.nPointCount >= m_context.nAreaPoints;
    m_editDistance.EnableWindow(enableDistances);
    m_editDistance2.EnableWindow(enableDistances);

    // The keyboard opens before the rule decides what is shown: in mode 4 under
    // rules 0 and 12 it stays on the carbonation edit that is then hidden.
    switch (g_UiState.m_nInputMode) {
    case 0:
        m_editExtra.ShowWindow(SW_HIDE);
        OpenKeyboard(FIELD_DISTANCE);
        break;
    case 3:
        m_editExtra.ShowWindow(SW_HIDE);
        OpenKeyboard(FIELD_REBOUND);
        break;
    case 4:
        m_editExtra.ShowWindow(SW_HIDE);
        OpenKeyboard(FIELD_CARBONATION);
        break;
    default:
        break;
    }

    // Fixed texts in both languages: the language file has no key for them.
    const int rule = m_context.nRule;
    const bool highway = rule == kRuleHighway;
    const bool carbonation = rule != 0 && rule != kRuleNoCarbonation;
    const int showSecond = highway ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDC_DISTANCE2_LABEL)->ShowWindow(showSecond);
    m_editDistance2.ShowWindow(showSecond);
    SetDlgItemText(IDC_DISTANCE_LABEL, highway ? u"测距1(mm)" : u"测距(mm)");
    const int showCarbonation = carbonation ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDC_CARBONATION_LABEL)->ShowWindow(showCarbonation);
    m_editCarbonation.ShowWindow(showCarbonation);
    return FALSE;
}

CEdit& CInputDlg::FieldEdit(Field field)
{
    switch (field) {
    case FIELD_DISTANCE2:
        return m_editDistance2;
    case FIELD_REBOUND:
        return m_editRebound;
    case FIELD_CARBONATION:
        return m_editCarbonation;
    case FIELD_DISTANCE:
    default:
        return m_editDistance;
    }
}

void CInputDlg::OpenKeyboard(Field field, bool refusedCarbonation)
{
    CEdit& edit = FieldEdit(field);
    edit.SetFocus();
    edit.SetSel(0, edit.GetWindowTextLength());
    const FieldKeyboard& k = kFieldKeyboard[field];
    const float fMin = field == FIELD_CARBONATION && refusedCarbonation ? 0.0f : k.fMin;
    // The in-place keyboard types into the focused edit, so it starts from no text.
    App().ShowSoftKeyboard(CString(), k.nInputKind, k.nDecimals, CValueRange(fMin, k.fMax), m_rcKeyboard, FALSE);
}

BOOL CInputDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_LBUTTONDOWN) {
        const Field fields[] = {FIELD_DISTANCE, FIELD_DISTANCE2, FIELD_REBOUND, FIELD_CARBONATION};
        for (Field field : fields) {
            if (pMsg->hwnd == FieldEdit(field).GetSafeHwnd()) {
                App().HideKeyboard();
                OpenKeyboard(field);
                break; // the press itself goes on to the edit
            }
        }
    } else if (pMsg->message == WM_KEYBOARD_DONE) {
        if (pMsg->wParam == KEYBOARD_DONE_OK) {
            OnConfirm();
            return TRUE;
        }
        if (pMsg->wParam == KEYBOARD_DONE_CANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CInputDlg::OnConfirm()
{
    if (g_UiState.m_nInputMode == 5) return;
    if (!ValidateInput()) return;
    // The checks read the typed fields as the data exchange does, so it refuses
    // nothing they passed; should it refuse a field all the same, its message
    // must not open beneath the keyboard: the keyboard then returns to the
    // field the exchange focused, and the dialog stays open.
    App().HideKeyboard();
    if (!UpdateData(TRUE)) {
        const Field fields[] = {FIELD_DISTANCE, FIELD_DISTANCE2, FIELD_REBOUND, FIELD_CARBONATION};
        const CWnd* focus = CWnd::GetFocus();
        Field refused = FIELD_DISTANCE;
        for (Field field : fields) {
            if (focus && focus->GetSafeHwnd() == FieldEdit(field).GetSafeHwnd()) refused = field;
        }
        OpenKeyboard(refused);
        return;
    }
    CheckValuesChanged();
    g_UiState.m_fInputDistance = m_fDistance;
    g_UiState.m_fInputDistance2 = m_fDistance2;
    g_UiState.m_fInputTime = m_fTime;
    g_UiState.m_fInputRebound = m_fRebound;
    g_UiState.m_fInputCarbonation = m_fCarbonation;
    g_UiState.m_strInputExtra = m_strExtra;
    CDialog::OnOK();
}

int CInputDlg::ValidateInput()
{
    const auto read = [this](Field field, float& value) {
        return EditValue(FieldEdit(field), kFieldKeyboard[field].nInputKind, value);
    };
    float distance = 0.0f;
    if (!read(FIELD_DISTANCE, distance) || distance < 1.0f || distance > 5000.0f) {
        Refuse(45, FIELD_DISTANCE);
        return 0;
    }
    float rebound = 0.0f;
    if (!read(FIELD_REBOUND, rebound) || rebound > 80.0f || rebound < 10.0f) {
        Refuse(43, FIELD_REBOUND);
        return 0;
    }
    // The lower bound is compared in double precision: a typed -0.001 reads as
    // a float just below -0.001 and is refused, -0.0005 passes. An empty text
    // is no number.
    float carbonation = 0.0f;
    if (!read(FIELD_CARBONATION, carbonation) || carbonation > 10.0f || static_cast<double>(carbonation) < -0.001) {
        Refuse(44, FIELD_CARBONATION);
        return 0;
    }
    if (m_editDistance2.IsWindowVisible()) {
        float distance2 = 0.0f;
        if (!read(FIELD_DISTANCE2, distance2) || distance2 < 1.0f || distance2 > 5000.0f) {
            Refuse(45, FIELD_DISTANCE2);
            return 0;
        }
    }
    return 1;
}

void CInputDlg::Refuse(int message, Field field)
{
    g_UiState.m_nPromptMode = 1;
    g_UiState.m_strPromptText = LoadLangMessage(message, g_UiState.m_strLangFile);
    App().HideKeyboard();
    CPromptDlg prompt;
    prompt.DoModal();
    OpenKeyboard(field, field == FIELD_CARBONATION);
}

void CInputDlg::CheckValuesChanged()
{
    if (m_fTime != g_UiState.m_fInputTime) {
        g_UiState.m_nInputChanged = 2;
    } else if (m_fDistance != g_UiState.m_fInputDistance || m_fDistance2 != g_UiState.m_fInputDistance2 ||
               m_fRebound != g_UiState.m_fInputRebound || m_fCarbonation != g_UiState.m_fInputCarbonation) {
        g_UiState.m_nInputChanged = 1;
    }
}

HBRUSH CInputDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
