#include "strength/ui/CountSettingPag.h"

#include <cstdlib>

#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/SettingLimits.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"
#include "strength/data/RebCurve.h"
#include "strength/data/TestPara.h"
#include "strength/ui/ChoiceTables.h"

extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CCountSettingPag, CPropertyPage)

BEGIN_MESSAGE_MAP(CCountSettingPag, CPropertyPage)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace
{

constexpr int kCountHighwayRule = 11;
constexpr int kGuizhouRule = 12;
constexpr int kShandongRule = 7;
// The sand types' names are long: wider picker buttons.
constexpr int kSandButtonWidth = 120;

const CString (&Regions())[kRegionRows]
{
    return ByLanguage(g_UiState.m_nLanguage, g_strRegionsCh, g_strRegionsEn);
}
const CString (&Aggregates())[kAggregateRows]
{
    return ByLanguage(g_UiState.m_nLanguage, g_strAggregateCh, g_strAggregateEn);
}
const CString (&Cements())[kCementRows]
{
    return ByLanguage(g_UiState.m_nLanguage, g_strCementCh, g_strCementEn);
}

void ShowControl(CWnd* page, int id, bool show)
{
    if (CWnd* control = page->GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Control `id` placed over control `onto`.
void MoveOnto(CWnd* page, int id, int onto)
{
    CWnd* control = page->GetDlgItem(id);
    CWnd* target = page->GetDlgItem(onto);
    if (!control || !target) return;
    CRect rect;
    target->GetWindowRect(&rect);
    page->ScreenToClient(&rect);
    control->MoveWindow(&rect, TRUE);
}

} // namespace

CCountSettingPag::CCountSettingPag() : CPropertyPage(IDD) {}

CCountSettingPag::~CCountSettingPag() = default;

void CCountSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CEMENT, m_editCement);
    // The coefficients are shown only: the members hold the table's row with
    // all its digits. The factor is read back only once typed or set by the
    // screen; otherwise the member keeps the block's digits.
    if (!pDX->m_bSaveAndValidate) {
        DDX_Text(pDX, IDC_COEF_A, m_fCoefA);
        DDX_Text(pDX, IDC_COEF_B, m_fCoefB);
        DDX_Text(pDX, IDC_COEF_C, m_fCoefC);
        DDX_Text(pDX, IDC_COEF_D, m_fCoefD);
    }
    DDX_TouchedFloat(pDX, IDC_VELOCITY_FACTOR, m_fVelocityFactor, Touched(IDC_VELOCITY_FACTOR),
                     settinglimits::DecimalRange(settinglimits::kStrengthVelocityFactor));
    DDX_Check(pDX, IDC_OUTLIER, m_bOutlierOnly);
    DDX_Control(pDX, IDC_RULE, m_editRule);
    DDX_Control(pDX, IDC_AGGREGATE, m_editAggregate);
    DDX_Control(pDX, IDC_CONFIDENCE, m_editConfidence);
    DDX_Control(pDX, IDC_VELOCITY_FACTOR, m_editVelocityFactor);
    DDX_Control(pDX, IDC_SAND, m_editSand);
}

BOOL CCountSettingPag::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    const int w = g_UiState.m_nScreenWidth;
    const int h = g_UiState.m_nScreenHeight;
    ScaleDialogControls(this, &g_UiState.m_fonts[1], CRect(5, 40, w - 5, h - 60));
    MoveOnto(this, IDC_CEMENT_LABEL, IDC_AGGREGATE_LABEL);
    MoveOnto(this, IDC_CEMENT, IDC_AGGREGATE);
    MoveOnto(this, IDC_SAND, IDC_AGGREGATE);
    ShowCalcPara();
    m_editRule.EnableWindow(g_UiState.m_bDataTaken != 1 || m_bKeepEditable == 1);
    return TRUE;
}

void CCountSettingPag::ShowCalcPara()
{
    m_nRule = g_TestPara.m_nRule < kRegionRows ? g_TestPara.m_nRule : 0;
    m_editRule.SetWindowText(Regions()[m_nRule]);
    m_editAggregate.SetWindowText(TableRow(Aggregates(), g_TestPara.m_nAggregate));
    m_editSand.SetWindowText(TableRow(g_strSandCh, g_TestPara.m_nAggregate));
    m_editCement.SetWindowText(TableRow(Cements(), g_TestPara.m_nCementType));
    ForgetTouches();
    CString confidence;
    confidence.Format(u"%.2f", static_cast<double>(g_TestPara.m_fConfidence));
    m_editConfidence.SetWindowText(confidence);
    m_fShownConfidence = g_TestPara.m_fConfidence;
    m_fCoefA = g_TestPara.m_fCoefA;
    m_fCoefB = g_TestPara.m_fCoefB;
    m_fCoefC = g_TestPara.m_fCoefC;
    m_fCoefD = g_TestPara.m_fCoefD;
    m_fVelocityFactor = g_TestPara.m_fVelocityFactor;
    m_bOutlierOnly = g_TestPara.m_nOutlierFlag != 0;
    ApplyRule();
}

int CCountSettingPag::ShownType() const
{
    if (m_nRule == kCountHighwayRule) return FindTextIndex(FieldText(m_editCement), Cements(), kCementRows);
    if (m_nRule == kGuizhouRule) return FindTextIndex(FieldText(m_editSand), g_strSandCh, kSandRows);
    return FindTextIndex(FieldText(m_editAggregate), Aggregates(), kAggregateRows);
}

void CCountSettingPag::ApplyRule()
{
    const int r = m_nRule;
    const float* coefficients = CurveCoefficientsOf(r, ShownType());
    m_fCoefA = coefficients[0];
    m_fCoefB = coefficients[1];
    m_fCoefC = coefficients[2];
    m_fCoefD = coefficients[3];

    const bool shandong = r == kShandongRule;
    if (shandong) {
        SetDlgItemText(IDC_OUTLIER, LoadLangMessage(201, g_UiState.m_strLangFile));
        SetDlgItemText(IDC_CONFIDENCE_LABEL, LoadLangMessage(202, g_UiState.m_strLangFile));
    }
    for (int id : {int(IDC_CONFIDENCE), int(IDC_OUTLIER), int(IDC_CONFIDENCE_LABEL)})
        ShowControl(this, id, shandong);

    // Only these rules have two different coefficient rows by aggregate.
    m_editAggregate.EnableWindow(r == 3 || r == 4 || r == 6 || r == kCountHighwayRule || r == kGuizhouRule);

    const bool highway = r == kCountHighwayRule;
    const bool guizhou = r == kGuizhouRule;
    ShowControl(this, IDC_AGGREGATE_LABEL, !highway);
    ShowControl(this, IDC_AGGREGATE, !highway && !guizhou);
    ShowControl(this, IDC_CEMENT_LABEL, highway);
    ShowControl(this, IDC_CEMENT, highway);
    ShowControl(this, IDC_SAND, guizhou);
    // The exchange shows the member's factor again, whatever the field held.
    ForgetTouched(IDC_VELOCITY_FACTOR);
    UpdateData(FALSE);
}

void CCountSettingPag::StoreCalcPara()
{
    UpdateData(TRUE);
    StoreFields(g_TestPara);
}

void CCountSettingPag::StoreFields(CTestPara& into) const
{
    into.m_nRule = static_cast<WORD>(m_nRule);
    into.m_nAggregate = static_cast<WORD>(FindTextIndex(FieldText(m_editAggregate), Aggregates(), kAggregateRows));
    if (m_nRule == kCountHighwayRule)
        into.m_nCementType = static_cast<WORD>(FindTextIndex(FieldText(m_editCement), Cements(), kCementRows));
    if (m_nRule == kGuizhouRule)
        into.m_nAggregate = static_cast<WORD>(FindTextIndex(FieldText(m_editSand), g_strSandCh, kSandRows));
    const CStringA confidence(FieldText(m_editConfidence));
    into.m_fConfidence =
        Touched(IDC_CONFIDENCE) ? static_cast<float>(std::atof(confidence.GetString())) : m_fShownConfidence;
    into.m_fCoefA = m_fCoefA;
    into.m_fCoefB = m_fCoefB;
    into.m_fCoefC = m_fCoefC;
    into.m_fCoefD = m_fCoefD;
    into.m_fVelocityFactor = m_fVelocityFactor;
    into.m_nOutlierFlag = m_bOutlierOnly ? 1 : 0;
    CopyToGbkField(into.m_szCurveFile, sizeof into.m_szCurveFile, CRebCurve::CurveFileOfRule(m_nRule));
}

BOOL CCountSettingPag::OnCommand(WPARAM wParam, LPARAM lParam)
{
    NoteTypedChange(wParam, lParam);
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CCountSettingPag::PreTranslateMessage(MSG* pMsg)
{
    struct Choice {
        int id;
        const CString* table;
        int rows;
        int columns;
        int buttonWidth;
    };
    const Choice choices[] = {
        {IDC_RULE, Regions(), kRegionRows, 4, 0},
        {IDC_AGGREGATE, Aggregates(), kAggregateRows, 2, 0},
        {IDC_SAND, g_strSandCh, kSandRows, 2, kSandButtonWidth},
        {IDC_CEMENT, Cements(), kCementRows, 2, 0},
        {IDC_CONFIDENCE, g_strConfidences, kConfidenceRows, 2, 0},
    };
    for (const Choice& c : choices) {
        if (!IsTapOn(pMsg, this, c.id)) continue;
        int chosen = 0;
        if (PickFromTable(GetDlgItem(c.id), c.table, c.rows, c.columns, kPickBelowLeft, chosen, c.buttonWidth)) {
            if (c.id == IDC_RULE) m_nRule = chosen;
            ApplyRule();
        }
        return TRUE;
    }
    if (IsTapOn(pMsg, this, IDC_VELOCITY_FACTOR)) {
        TypeIntoField(GetDlgItem(IDC_VELOCITY_FACTOR), 122, 2, 1,
                      settinglimits::DecimalRange(settinglimits::kStrengthVelocityFactor));
        return TRUE;
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}

HBRUSH CCountSettingPag::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
