/*
 * Runs the advanced settings dialog over g_FlawPara. The base class handles the sampling group
 * through BlockSampling and StoreBlockSampling; this class adds the four referenced critical
 * values and their Set box. OnInitDialog shows the block, then keeps in m_asShown the block as its
 * fields parsed it, as the reference for what the operator changed. Taps on the value fields open
 * the numeric pad, with the loaded partner values as bounds. OK stores the sampling group first,
 * then the Set box and the values, into g_FlawPara.
 */
#include "flaw/ui/AdvancedSetting.h"

#include <cstdlib>

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "framework/FieldInput.h"
#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CAdvancedSetting, CSamplingSettingsDlg)

BEGIN_MESSAGE_MAP(CAdvancedSetting, CSamplingSettingsDlg)
ON_BN_CLICKED(IDOK, OnConfirm)
ON_BN_CLICKED(IDC_USE_REFERENCED, OnUseReferenced)
END_MESSAGE_MAP()

namespace
{

// Only the velocity and amplitude ranges are needed: the frequency fields are shown as --- and
// disabled.
constexpr float kMinVelocity = CFlawPara::kMinRefVelocity;
constexpr float kMaxVelocity = CFlawPara::kMaxRefVelocity;
constexpr float kMinAmplitude = CFlawPara::kMinRefAmplitude;
constexpr float kMaxAmplitude = CFlawPara::kMaxRefAmplitude;

float NumberOf(const CString& text)
{
    // atof gives 0 for text that does not start with a number, such as "---".
    return static_cast<float>(std::atof(CStringA(text).GetString()));
}

} // namespace

CAdvancedSetting::CAdvancedSetting(int bKeepEditable, CWnd* pParent) : CSamplingSettingsDlg(pParent)
{
    m_bKeepEditable = bKeepEditable;
}

SamplingFields CAdvancedSetting::BlockSampling() const
{
    return SamplingFieldsOf(g_FlawPara);
}

void CAdvancedSetting::StoreBlockSampling(const SamplingFields& fields)
{
    StoreSamplingFields(g_FlawPara, fields);
}

void CAdvancedSetting::DoDataExchange(CDataExchange* pDX)
{
    CSamplingSettingsDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_VC1, m_strRefVc1);
    DDX_Text(pDX, IDC_VC2, m_strRefVc2);
    DDX_Text(pDX, IDC_AC1, m_strRefAc1);
    DDX_Text(pDX, IDC_AC2, m_strRefAc2);
    DDX_Control(pDX, IDC_USE_REFERENCED, m_btnUseReferenced);
}

BOOL CAdvancedSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    OpenOn(g_UiState.m_rcKeyboard, TRUE);

    // The group frames the critical values from the Set box to the code line.
    CWnd* group = GetDlgItem(IDC_GROUP);
    CWnd* box = GetDlgItem(IDC_USE_REFERENCED);
    CWnd* code = GetDlgItem(IDC_CODE);
    if (group && box && code) {
        CRect frame, top, bottom;
        group->GetWindowRect(&frame);
        box->GetWindowRect(&top);
        code->GetWindowRect(&bottom);
        // The frame's top is set 25 pixels above the Set box and its bottom 2 pixels below the
        // code line. These are screen coordinates, converted to client coordinates for MoveWindow.
        frame.top = top.top - 25;
        frame.bottom = bottom.bottom + 2;
        ScreenToClient(&frame);
        group->MoveWindow(&frame);
    }

    ShowFlawPara();
    // m_asShown starts as a copy of the block, then takes the sampling group and critical values
    // as the fields now hold them. It therefore equals what OK would store if nothing were
    // changed.
    m_asShown = g_FlawPara;
    StoreSamplingFields(m_asShown, SamplingOfFields());
    StoreReferenced(m_asShown);
    // With language 1 or an English edition, the code line shows a different standard.
    if (g_SysPara.m_nLanguage == 1 || IsEnglishEdition())
        SetDlgItemText(IDC_CODE, u"Technical Code:UNI EN 12504-4:2005");
    return TRUE;
}

void CAdvancedSetting::ShowFlawPara()
{
    ShowSampling();
    for (int id : {IDC_FC1, IDC_FC2}) {
        SetDlgItemText(id, u"---");
        if (CWnd* field = GetDlgItem(id)) field->EnableWindow(FALSE);
    }
    // Any positive word checks the box; OnUseReferenced then loads the values that match the box.
    m_btnUseReferenced.SetCheck(g_FlawPara.m_nUseReferenced > 0 ? BST_CHECKED : BST_UNCHECKED);
    OnUseReferenced();
    UpdateData(FALSE);
}

float CAdvancedSetting::LimitValue(float x, float low, float high)
{
    // The range is open at low. A value equal to low, below it, above high, or NaN (all
    // comparisons fail) gives low.
    return low < x && x <= high ? x : low;
}

void CAdvancedSetting::OnUseReferenced()
{
    const BOOL set = m_btnUseReferenced.GetCheck() == BST_CHECKED;
    for (int id : {IDC_VC1, IDC_VC2, IDC_AC1, IDC_AC2}) {
        if (CWnd* field = GetDlgItem(id)) field->EnableWindow(set);
        // The fields show the record's or the block's values again.
        ForgetTouched(id);
    }
    if (!set) {
        const CFlawComponent* record = g_FlawDoc.CurrentFlaw();
        // With no current record, the previous values and texts stay, and neither formatting nor
        // UpdateData runs.
        if (!record) return;
        m_fRefVc1 = record->ShownCritical(PARAM_VELOCITY, 1);
        m_fRefVc2 = record->ShownCritical(PARAM_VELOCITY, 2);
        m_fRefAc1 = record->ShownCritical(PARAM_AMPLITUDE, 1);
        m_fRefAc2 = record->ShownCritical(PARAM_AMPLITUDE, 2);
    } else {
        m_fRefVc1 = LimitValue(g_FlawPara.m_fRefVc1, kMinVelocity, kMaxVelocity);
        m_fRefVc2 = LimitValue(g_FlawPara.m_fRefVc2, kMinVelocity, kMaxVelocity);
        m_fRefAc1 = LimitValue(g_FlawPara.m_fRefAc1, kMinAmplitude, kMaxAmplitude);
        m_fRefAc2 = LimitValue(g_FlawPara.m_fRefAc2, kMinAmplitude, kMaxAmplitude);
    }
    FormatCriticalValues();
    UpdateData(FALSE);
}

void CAdvancedSetting::FormatCriticalValues()
{
    auto text = [](float value, const TCHAR* format) {
        CString t;
        // Zero or a negative value prints as --- instead of a number.
        if (value <= 0.0f)
            t = u"---";
        else
            t.Format(format, static_cast<double>(value));
        return t;
    };
    m_strRefVc1 = text(m_fRefVc1, u"%.3f");
    m_strRefVc2 = text(m_fRefVc2, u"%.3f");
    m_strRefAc1 = text(m_fRefAc1, u"%.2f");
    m_strRefAc2 = text(m_fRefAc2, u"%.2f");
}

void CAdvancedSetting::OnConfirm()
{
    // UpdateData(TRUE) first pulls the field texts into the strings. If it fails, the dialog stays
    // open and nothing is stored.
    if (!UpdateData(TRUE)) return;
    // The sampling group goes through StoreBlockSampling before the referenced values are written.
    StoreSampling();
    StoreReferenced(g_FlawPara);
    CDialog::OnOK();
}

void CAdvancedSetting::StoreReferenced(CFlawPara& into) const
{
    // With the box clear, only the switch is cleared; the block keeps its earlier referenced
    // values.
    const BOOL set = m_btnUseReferenced.GetCheck() == BST_CHECKED;
    into.m_nUseReferenced = set ? 1 : 0;
    if (set) {
        // A value nobody typed is the one the box loaded, with the block's
        // digits: the fields show three or two decimals.
        const auto value = [&](int id, const CString& text, float loaded) {
            // For example, a loaded 3.14159 shown as "3.142" stores 3.14159 while untouched, and
            // the typed text once the field was touched.
            return Touched(id) ? NumberOf(text) : loaded;
        };
        into.m_fRefVc1 = value(IDC_VC1, m_strRefVc1, m_fRefVc1);
        into.m_fRefVc2 = value(IDC_VC2, m_strRefVc2, m_fRefVc2);
        into.m_fRefAc1 = value(IDC_AC1, m_strRefAc1, m_fRefAc1);
        into.m_fRefAc2 = value(IDC_AC2, m_strRefAc2, m_fRefAc2);
    }
}

BOOL CAdvancedSetting::PreTranslateMessage(MSG* pMsg)
{
    // Only presses are handled here; every other message goes to the dialog's own handling.
    if (pMsg->message != WM_LBUTTONDOWN) return CDialog::PreTranslateMessage(pMsg);
    // Taps on the sampling group are handled by the base class first.
    if (TapSampling(pMsg)) return TRUE;
    // The partner bounds are the values loaded at the last click of the box,
    // not those typed since.
    const struct {
        int id;
        int message;
        int decimals;
        float low;
        float high;
    } typed[] = {
        {IDC_VC1, 121, 3, kMinVelocity, m_fRefVc2},
        {IDC_VC2, 121, 3, m_fRefVc1, kMaxVelocity},
        {IDC_AC1, 122, 2, kMinAmplitude, m_fRefAc2},
        {IDC_AC2, 122, 2, m_fRefAc1, kMaxAmplitude},
    };
    for (const auto& t : typed) {
        if (!IsTapOn(pMsg, this, t.id)) continue;
        CWnd* field = GetDlgItem(t.id);
        // A tap on a disabled field is swallowed without opening the pad. A value the pad accepts
        // is pulled into the strings by UpdateData(TRUE).
        if (field && field->IsWindowEnabled() &&
            TypeIntoField(field, t.message, 2, t.decimals, CValueRange(t.low, t.high)))
            UpdateData(TRUE);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
