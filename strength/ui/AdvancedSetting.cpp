#include "strength/ui/AdvancedSetting.h"

#include <cmath>
#include <cstdlib>

#include "acquisition/SamplingBlock.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/SamplingFields.h"
#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"
#include "strength/data/TestPara.h"
#include "strength/ui/ChoiceTables.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/CountSettingPag.h"
#include "strength/ui/StrengthDlg.h"

extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CAdvancedSetting, CSamplingSettingsDlg)

BEGIN_MESSAGE_MAP(CAdvancedSetting, CSamplingSettingsDlg)
ON_BN_CLICKED(IDOK, OnConfirm)
ON_BN_CLICKED(IDC_SHOW_SAMPLING, OnShowSampling)
ON_BN_CLICKED(IDC_SHOW_CALC, OnShowCalc)
END_MESSAGE_MAP()

namespace
{

// The controls shown under Sampling.
constexpr int kSamplingGroup[] = {1042, 1043, 1044, 1045, 1046, 1050, 1051, 1054, 1004, 1169, 1170, 1171, 1172, 1037};

const CString (&WaveJudges())[kWaveJudgeRows]
{
    return ByLanguage(g_UiState.m_nLanguage, g_strWaveJudgeCh, g_strWaveJudgeEn);
}

} // namespace

CAdvancedSetting::CAdvancedSetting(CWnd* pParent) : CSamplingSettingsDlg(pParent), m_pCountPage(new CCountSettingPag) {}

CAdvancedSetting::~CAdvancedSetting()
{
    if (m_pCountPage->GetSafeHwnd()) m_pCountPage->DestroyWindow();
    delete m_pCountPage;
    m_pCountPage = nullptr;
}

SamplingFields CAdvancedSetting::BlockSampling() const
{
    return SamplingFieldsOf(g_TestPara);
}

void CAdvancedSetting::StoreBlockSampling(const SamplingFields& fields)
{
    StoreSamplingFields(g_TestPara, fields);
}

void CAdvancedSetting::DoDataExchange(CDataExchange* pDX)
{
    CSamplingSettingsDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INTERVAL, m_editInterval);
    DDX_Control(pDX, IDC_LENGTH, m_editLength);
    DDX_Control(pDX, IDC_VOLTAGE, m_editVoltage);
    DDX_Control(pDX, IDC_CHANNEL, m_editChannel);
    DDX_Control(pDX, IDC_WAVE_JUDGE, m_editWaveJudge);
}

BOOL CAdvancedSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    OpenOn(g_UiState.m_rcScreen, FALSE);

    ShowTestPara();

    m_pCountPage->m_bKeepEditable = m_bKeepEditable;
    if (m_pCountPage->Create(CCountSettingPag::IDD, this)) m_pCountPage->ShowWindow(SW_SHOW);
    OnShowSampling();
    m_asShown = g_TestPara;
    StoreSamplingFields(m_asShown, SamplingOfFields());
    if (m_pCountPage->GetSafeHwnd()) m_pCountPage->StoreFields(m_asShown);
    m_asShown.m_nWaveJudge = 0;

    // An English dialog offers the sampling group only; OK still stores the page.
    if (g_SysPara.m_nLanguage == 1 || IsEnglishEdition())
        for (int id : {int(IDC_SHOW_SAMPLING), int(IDC_SHOW_CALC)})
            if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);

    SetDlgItemText(IDC_VERSION, kVersion);
    for (int id : {int(IDC_WAVE_JUDGE_LABEL), int(IDC_WAVE_JUDGE)})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
    return TRUE;
}

CString CAdvancedSetting::FormatInterval(float interval)
{
    return ::FormatInterval(interval);
}

float CAdvancedSetting::LimitValue(float x, float low, float high)
{
    return low < x && x < high ? x : low;
}

void CAdvancedSetting::ShowTestPara()
{
    ShowSampling();
    m_editWaveJudge.SetWindowText(TableRow(WaveJudges(), g_TestPara.m_nWaveJudge));
    UpdateData(FALSE);
}

void CAdvancedSetting::OnConfirm()
{
    if (!UpdateData(TRUE)) return;
    m_pCountPage->StoreCalcPara();
    StoreSampling();
    g_TestPara.m_nWaveJudge = 0;
    CDialog::OnOK();
}

void CAdvancedSetting::OnZeroConfirmed()
{
    const CString judge = FieldText(m_editWaveJudge);
    g_TestPara.m_nWaveJudge = judge == g_strWaveJudgeCh[0] || judge == g_strWaveJudgeEn[0] ? 0 : 1;
}

void CAdvancedSetting::ShowSamplingGroup(bool show)
{
    for (int id : kSamplingGroup)
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CAdvancedSetting::OnShowSampling()
{
    ShowSamplingGroup(true);
    m_pCountPage->ShowWindow(SW_HIDE);
}

void CAdvancedSetting::OnShowCalc()
{
    ShowSamplingGroup(false);
    for (int id : {int(IDC_WAVE_JUDGE_LABEL), int(IDC_WAVE_JUDGE)})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);

    // The velocity factor applies to the surface method only; for the others
    // it is 1, which OK then stores.
    CString method;
    auto* main = static_cast<CStrengthDlg*>(theApp.m_pMainWnd);
    if (main && main->m_pCommonPage && main->m_pCommonPage->m_editMethod.GetSafeHwnd())
        main->m_pCommonPage->m_editMethod.GetWindowText(method);
    CWnd* factor = m_pCountPage->GetDlgItem(CCountSettingPag::IDC_VELOCITY_FACTOR);
    if (factor) {
        const bool surface = method == g_strMethodsCh[1] || method == g_strMethodsEn[1];
        // The factor the page shows by itself is no change of the user's for
        // the component in hand; OK stores it into the block all the same.
        if (!surface) {
            factor->SetWindowText(u"1");
            m_pCountPage->NoteTouched(CCountSettingPag::IDC_VELOCITY_FACTOR);
            m_asShown.m_fVelocityFactor = 1.0f;
        }
        factor->EnableWindow(surface);
    }
    m_pCountPage->ShowWindow(SW_SHOW);
}

BOOL CAdvancedSetting::PreTranslateMessage(MSG* pMsg)
{
    struct Choice {
        int id;
        const CString* table;
        int rows;
        int columns;
    };
    if (TapSampling(pMsg)) return TRUE;
    const Choice choices[] = {
        {IDC_WAVE_JUDGE, WaveJudges(), kWaveJudgeRows, 2},
    };
    for (const Choice& c : choices) {
        if (!IsTapOn(pMsg, this, c.id)) continue;
        int chosen = 0;
        if (PickFromTable(GetDlgItem(c.id), c.table, c.rows, c.columns, kPickBelowLeft, chosen)) UpdateData(FALSE);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
