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

extern CSysPara g_SysPara;
extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CAdvancedSetting, CDialog)

BEGIN_MESSAGE_MAP(CAdvancedSetting, CDialog)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDC_ZERO, OnZero)
ON_BN_CLICKED(IDOK, OnConfirm)
ON_BN_CLICKED(IDC_SHOW_SAMPLING, OnShowSampling)
ON_BN_CLICKED(IDC_SHOW_CALC, OnShowCalc)
ON_BN_CLICKED(IDC_RESET, OnReset)
END_MESSAGE_MAP()

namespace {

// The controls shown under Sampling.
constexpr int kSamplingGroup[] = {1042, 1043, 1044, 1045, 1046, 1050, 1051, 1054, 1004, 1169, 1170, 1171, 1172, 1037};

const CString (&WaveJudges())[kWaveJudgeRows]
{
    return ByLanguage(g_UiState.m_nLanguage, g_strWaveJudgeCh, g_strWaveJudgeEn);
}

CString TextOf(const CWnd& field)
{
    CString text;
    if (field.GetSafeHwnd()) field.GetWindowText(text);
    return text;
}


}  // namespace

CAdvancedSetting::CAdvancedSetting(CWnd* pParent) : CDialog(IDD, pParent), m_pCountPage(new CCountSettingPag) {}

CAdvancedSetting::~CAdvancedSetting()
{
    if (m_pCountPage->GetSafeHwnd()) m_pCountPage->DestroyWindow();
    delete m_pCountPage;
    m_pCountPage = nullptr;
}

void CAdvancedSetting::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INTERVAL, m_editInterval);
    DDX_Control(pDX, IDC_LENGTH, m_editLength);
    DDX_Control(pDX, IDC_VOLTAGE, m_editVoltage);
    DDX_Control(pDX, IDC_CHANNEL, m_editChannel);
    DDX_Control(pDX, IDC_WAVE_JUDGE, m_editWaveJudge);
    DDX_Text(pDX, IDC_ZERO_TIME, m_fZeroTime);
}

BOOL CAdvancedSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcScreen);

    const int w = g_UiState.m_nScreenWidth;
    const int h = g_UiState.m_nScreenHeight;
    if (CWnd* reset = GetDlgItem(IDC_RESET)) reset->MoveWindow(10, 9 * h / 10, w / 7, h / 10, TRUE);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->MoveWindow(7 * w / 25, 9 * h / 10, w / 5, h / 10, TRUE);
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->MoveWindow(13 * w / 25, 9 * h / 10, w / 5, h / 10, TRUE);

    ShowTestPara();

    m_pCountPage->m_bKeepEditable = m_bKeepEditable;
    if (m_pCountPage->Create(CCountSettingPag::IDD, this)) m_pCountPage->ShowWindow(SW_SHOW);
    OnShowSampling();

    // An English dialog offers the sampling group only; OK still stores the page.
    if (g_SysPara.m_nLanguage == 1 || IsEnglishEdition())
        for (int id : {int(IDC_SHOW_SAMPLING), int(IDC_SHOW_CALC)})
            if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);

    SetDlgItemText(IDC_VERSION, kVersion);
    for (int id : {int(IDC_WAVE_JUDGE_LABEL), int(IDC_WAVE_JUDGE)})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
    return TRUE;
}

CString CAdvancedSetting::FormatInterval(float interval) { return ::FormatInterval(interval); }

float CAdvancedSetting::LimitValue(float x, float low, float high)
{
    return low < x && x < high ? x : low;
}

void CAdvancedSetting::ShowTestPara()
{
    m_fZeroTime = ShowSamplingFields(this, SamplingFieldsOf(g_TestPara));
    m_editWaveJudge.SetWindowText(TableRow(WaveJudges(), g_TestPara.m_nWaveJudge));
    if (g_UiState.m_bDataTaken == 1) {
        if (m_bKeepEditable == 0)
            for (int id : {int(IDC_INTERVAL), int(IDC_LENGTH), int(IDC_VOLTAGE), int(IDC_CHANNEL),
                           int(IDC_ZERO_TIME)})
                if (CWnd* field = GetDlgItem(id)) field->EnableWindow(FALSE);
        if (CWnd* zero = GetDlgItem(IDC_ZERO)) zero->EnableWindow(FALSE);
        if (CWnd* reset = GetDlgItem(IDC_RESET)) reset->EnableWindow(FALSE);
    }
    UpdateData(FALSE);
}

void CAdvancedSetting::StoreSampling()
{
    StoreSamplingFields(g_TestPara, ReadSamplingFields(this, m_fZeroTime, SamplingFieldsOf(g_TestPara)));
}

void CAdvancedSetting::OnConfirm()
{
    if (!UpdateData(TRUE)) return;
    m_pCountPage->StoreCalcPara();
    StoreSampling();
    g_TestPara.m_nWaveJudge = 0;
    CDialog::OnOK();
}

void CAdvancedSetting::OnZero()
{
    if (!ConfirmZeroCalibration() || !UpdateData(TRUE)) return;
    g_UiState.m_bZeroRequested = 1;
    StoreSampling();
    const CString judge = TextOf(m_editWaveJudge);
    g_TestPara.m_nWaveJudge = judge == g_strWaveJudgeCh[0] || judge == g_strWaveJudgeEn[0] ? 0 : 1;
    EndDialog(IDCANCEL);
}

void CAdvancedSetting::OnReset()
{
    if (ConfirmFactoryReset()) EndDialog(IDCANCEL);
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
        if (!surface) factor->SetWindowText(u"1");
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
    if (TapSamplingField(pMsg, this, m_fZeroTime, SamplingFieldsOf(g_TestPara))) return TRUE;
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

HBRUSH CAdvancedSetting::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
