#include "strength/ui/CommonSettingPag.h"

#include <cmath>
#include <iterator>

#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/SettingLimits.h"
#include "framework/TestApp.h"
#include "framework/TextNumbers.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"
#include "strength/data/TestPara.h"
#include "strength/ui/AdvancedSetting.h"
#include "strength/ui/ChoiceTables.h"
#include "strength/ui/StrengthPaths.h"

extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CCommonSettingPag, CDataSettingsPage)

using namespace settinglimits;

namespace
{

// The rule of the highway standard: six points per area on the surface.
constexpr WORD kHighwayRule = 11;
constexpr int kCornerMethod = 2;
constexpr int kSurfaceMethod = 1;
// Labels and unit of the corner legs and of the second distance.
constexpr int kL1Label = 1017;
constexpr int kL2Label = 1018;
constexpr int kDistanceLabel = 1014;
constexpr int kDistance2Label = 1033;
constexpr int kDistance2Unit = 1034;
// The drawings of the three methods: opposed, surface, corner.
constexpr UINT kMethodBitmaps[3] = {148, 152, 151};

const CString (&Methods())[kMethodRows]
{
    return ByLanguage(g_UiState.m_nLanguage, g_strMethodsCh, g_strMethodsEn);
}
const CString (&Surfaces())[kSurfaceRows]
{
    return ByLanguage(g_UiState.m_nLanguage, g_strSurfacesCh, g_strSurfacesEn);
}

// Whole millimetres, the fraction dropped. Truncated as a float: a value no
// int can hold (the block's limits keep it out, but a block is only data)
// stays what it is instead of becoming whatever a cast makes of it.
float WholeMillimetres(float value)
{
    return std::trunc(value);
}

float CornerDistance(float l1, float l2)
{
    return CTestPara::CornerDistance(l1, l2);
}

} // namespace

CCommonSettingPag::CCommonSettingPag()
    : CDataSettingsPage(IDD, FactsOfBlock(g_TestPara, kComponentExtension, kProjectFieldBytes, kComponentFieldBytes,
                                          &GetStrengthRoot))
{
    // A drawing missing from the resources leaves its slot empty.
    for (int i = 0; i < 3; ++i)
        m_bmpMethod[i].LoadBitmap(kMethodBitmaps[i]);
}

CCommonSettingPag::~CCommonSettingPag()
{
    for (CBitmap& bitmap : m_bmpMethod)
        bitmap.DeleteObject();
}

void CCommonSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CDataSettingsPage::DoDataExchange(pDX);
    const std::vector<TypedField> pads = NumberPads();
    DDX_PadNumber(pDX, *PadOf(pads, IDC_AREA_COUNT), m_nAreaCount, Touched(IDC_AREA_COUNT));
    // The numbers are read back once touched (NumberToStore gives the block's
    // own for the others), as their pads read them; under the corner method
    // the distance is the legs' (SetCornerDistance), to a tenth, no pad's.
    if (ShownMethod() == kCornerMethod)
        DDX_TouchedFloat(pDX, IDC_DISTANCE, m_fDistance, Touched(IDC_DISTANCE), DecimalRange(kStrengthDistance));
    else
        DDX_PadNumber(pDX, *PadOf(pads, IDC_DISTANCE), m_fDistance, Touched(IDC_DISTANCE));
    DDX_PadNumber(pDX, *PadOf(pads, IDC_DISTANCE2), m_fDistance2, Touched(IDC_DISTANCE2));
    DDX_Text(pDX, IDC_POINT_COUNT, m_nPointCount);
    DDV_MinMaxShort(pDX, m_nPointCount, 1, 100);
    DDV_MinMaxShort(pDX, m_nAreaCount, 1, 100);
    DDX_Control(pDX, IDC_METHOD_PICTURE, m_picMethod);
    DDX_PadNumber(pDX, *PadOf(pads, IDC_DEFAULT_RM), m_fDefaultRm, Touched(IDC_DEFAULT_RM));
    DDX_Control(pDX, IDC_METHOD, m_editMethod);
    DDX_PadNumber(pDX, *PadOf(pads, IDC_L1), m_fL1, Touched(IDC_L1));
    DDX_PadNumber(pDX, *PadOf(pads, IDC_L2), m_fL2, Touched(IDC_L2));
}

BOOL CCommonSettingPag::OnInitDialog()
{
    // The last opened project is taken before the box is filled, so that the box
    // shows the folder the next save goes to. A name that cannot be that folder
    // (too long for the field, not one path component) leaves the block's own.
    const CMyPara& user = theApp.m_myPara;
    if (!user.lastOpendProject.IsEmpty() && IsStorableProjectName(user.lastOpendProject))
        CopyToGbkField(g_TestPara.m_szProject, sizeof g_TestPara.m_szProject, user.lastOpendProject);

    // Texts, scaling, the fields filled and enabled.
    CDataSettingsPage::OnInitDialog();

    CRect picture;
    m_picMethod.GetWindowRect(&picture);
    ScreenToClient(&picture);
    m_picMethod.MoveWindow(picture.left, picture.top, 165, 120);

    SetDlgItemText(IDC_L1, u"100");
    SetDlgItemText(IDC_L2, u"100");
    m_fL1 = m_fL2 = 100.0f;
    if (!user.lasttOpendFile.IsEmpty() && IsStorableComponentName(user.lasttOpendFile)) {
        m_strComponent = user.lasttOpendFile;
        SetDlgItemText(IDC_COMPONENT, m_strComponent);
    }
    ApplyRuleLimits();
    return TRUE;
}

void CCommonSettingPag::ShowProject()
{
    ShowBlockProject();
}

void CCommonSettingPag::FillProjectList()
{
    ShowBlockNames();
    m_nPointCount = static_cast<SHORT>(g_TestPara.m_nPointsPerArea);
    m_nAreaCount = static_cast<SHORT>(g_TestPara.m_nAreaCount);
    m_fDistance = WholeMillimetres(g_TestPara.m_fDistance);
    m_fDistance2 = WholeMillimetres(g_TestPara.m_fDistance2);
    m_fL1 = g_TestPara.m_fL1;
    m_fL2 = g_TestPara.m_fL2;
    m_fDefaultRm = g_TestPara.m_fDefaultRm;

    const int method = KnownMethod(g_TestPara);
    m_editMethod.SetWindowText(Methods()[method]);
    ShowMethodPicture(method);
    SetDlgItemText(IDC_SURFACE, TableRow(Surfaces(), g_TestPara.m_nSurface));
    SetDlgItemText(IDC_ANGLE, TableRow(g_strAngles, g_TestPara.m_nAngleIndex));
    SetDlgItemText(IDC_GRADE, TableRow(g_strGrades, g_TestPara.m_nGradeIndex));

    // Without legs the corner distance cannot be computed: the stored one shows.
    if (method == kCornerMethod)
        m_fDistance = m_fL1 > 0.0f && m_fL2 > 0.0f ? CornerDistance(m_fL1, m_fL2) : g_TestPara.m_fDistance;
    m_fDistance = std::trunc(m_fDistance * 10.0f) / 10.0f;

    const CString& lastFile = theApp.m_myPara.lasttOpendFile;
    if (!lastFile.IsEmpty() && IsStorableComponentName(lastFile)) m_strComponent = lastFile;

    ApplyRuleLimits();
    UpdateData(FALSE);
    // The fill shows distances cut to whole millimetres (a tenth for the
    // corner method), legs and the default Rm with at most six digits.
    NoteShownNumbers({
        {IDC_DISTANCE, &g_TestPara.m_fDistance, &m_fDistance},
        {IDC_DISTANCE2, &g_TestPara.m_fDistance2, &m_fDistance2},
        {IDC_L1, &g_TestPara.m_fL1, &m_fL1},
        {IDC_L2, &g_TestPara.m_fL2, &m_fL2},
        {IDC_DEFAULT_RM, &g_TestPara.m_fDefaultRm, &m_fDefaultRm},
    });
}

int CCommonSettingPag::KnownMethod(const CTestPara& para)
{
    if (para.m_nTestMethod < kMethodRows) return para.m_nTestMethod;
    return CTestPara::LegsGiveDistance(para.m_fL1, para.m_fL2, para.m_fDistance) ? kCornerMethod : 0;
}

int CCommonSettingPag::ShownMethod() const
{
    CString text;
    if (m_editMethod.GetSafeHwnd()) m_editMethod.GetWindowText(text);
    return FindTextIndex(text, Methods(), kMethodRows);
}

void CCommonSettingPag::ShowMethodPicture(int method)
{
    if (!m_picMethod.GetSafeHwnd()) return;
    const int slot = method >= 0 && method < 5 ? method : 0;
    m_picMethod.SetBitmap(static_cast<HBITMAP>(m_bmpMethod[slot].GetSafeHandle()));
}

void CCommonSettingPag::ShowControls(std::initializer_list<int> ids, BOOL bShow)
{
    for (int id : ids)
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CCommonSettingPag::EnableFields(std::initializer_list<int> ids, BOOL bEnable)
{
    for (int id : ids)
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(bEnable);
}

void CCommonSettingPag::EnableControls()
{
    if (g_UiState.m_bDataTaken == 1) {
        EnableFields({IDC_PROJECT, IDC_AREA_COUNT, IDC_POINT_COUNT, IDC_DISTANCE, IDC_METHOD}, FALSE);
    } else {
        EnableFields({IDC_PROJECT, IDC_AREA_COUNT, IDC_POINT_COUNT, IDC_DISTANCE}, TRUE);
    }
    if (HasNewName()) EnableFields({IDC_PROJECT, IDC_AREA_COUNT, IDC_POINT_COUNT, IDC_DISTANCE, IDC_METHOD}, TRUE);
    ShowCornerFields(ShownMethod() == kCornerMethod);
}

void CCommonSettingPag::ShowCornerFields(BOOL bShow)
{
    ShowControls({kL1Label, kL2Label, IDC_L1, IDC_L2}, bShow);
    // The corner method's distance is computed from the legs.
    EnableFields({IDC_DISTANCE}, !bShow);
    ApplyRuleLimits();
}

void CCommonSettingPag::ApplyRuleLimits()
{
    if (g_TestPara.m_nRule == kHighwayRule) {
        EnableFields({IDC_POINT_COUNT, IDC_METHOD}, FALSE);
        g_TestPara.m_nPointsPerArea = 6;
        g_TestPara.m_nTestMethod = kSurfaceMethod;
        // The member too, or the next exchange would write the old count back.
        m_nPointCount = 6;
        SetDlgItemText(IDC_POINT_COUNT, u"6");
        ShowMethodPicture(kSurfaceMethod);
        ShowControls({kL1Label, kL2Label, IDC_L1, IDC_L2}, FALSE);
        EnableFields({IDC_DISTANCE}, TRUE);
        SetDlgItemText(kDistanceLabel, u"测距1");
        ShowControls({kDistance2Label, IDC_DISTANCE2, kDistance2Unit}, TRUE);
        m_editMethod.SetWindowText(Methods()[kSurfaceMethod]);
        return;
    }
    if (g_UiState.m_bDataTaken != 1) EnableFields({IDC_POINT_COUNT, IDC_METHOD}, TRUE);
    if (ShownMethod() == kCornerMethod) {
        ShowControls({kL1Label, kL2Label, IDC_L1, IDC_L2}, TRUE);
        EnableFields({IDC_DISTANCE}, FALSE);
    }
    SetDlgItemText(kDistanceLabel, u"测距");
    ShowControls({kDistance2Label, IDC_DISTANCE2, kDistance2Unit}, FALSE);
}

void CCommonSettingPag::SetCornerDistance()
{
    m_fDistance = CornerDistance(m_fL1, m_fL2);
    CString text;
    text.Format(u"%0.1f", static_cast<double>(m_fDistance));
    SetDlgItemText(IDC_DISTANCE, text);
    // The distance of the legs or the method the user gave.
    NoteTouched(IDC_DISTANCE);
}

BOOL CCommonSettingPag::ValidateAndStore()
{
    CString project;
    if (!StoreTypedNames(&project)) return FALSE;

    // The names are remembered as the last opened ones.
    CMyPara& user = theApp.m_myPara;
    user.lastOpendProject = project;
    user.lasttOpendFile = m_strComponent;
    user.writeToFile();

    StoreFields(g_TestPara);
    return TRUE;
}

void CCommonSettingPag::StoreFields(CTestPara& into) const
{
    into.m_nPointsPerArea = static_cast<WORD>(m_nPointCount);
    into.m_nAreaCount = static_cast<WORD>(m_nAreaCount);
    into.m_fDistance = NumberToStore(m_fDistance);
    into.m_fDistance2 = NumberToStore(m_fDistance2);
    into.m_fL1 = NumberToStore(m_fL1);
    into.m_fL2 = NumberToStore(m_fL2);
    into.m_fDefaultRm = NumberToStore(m_fDefaultRm);

    CString text;
    m_editMethod.GetWindowText(text);
    into.m_nTestMethod = static_cast<WORD>(FindTextIndex(text, Methods(), kMethodRows));
    GetDlgItemText(IDC_SURFACE, text);
    into.m_nSurface = static_cast<WORD>(FindTextIndex(text, Surfaces(), kSurfaceRows));
    GetDlgItemText(IDC_ANGLE, text);
    into.m_nAngleIndex = static_cast<WORD>(FindTextIndex(text, g_strAngles, kAngleRows));
    GetDlgItemText(IDC_GRADE, text);
    into.m_nGradeIndex = static_cast<WORD>(FindTextIndex(text, g_strGrades, kGradeRows));
}

BOOL CCommonSettingPag::RunAdvancedSettings(CTestPara& asShown)
{
    const WORD rule = g_TestPara.m_nRule;
    CAdvancedSetting advanced;
    const BOOL confirmed = advanced.DoModal() == IDOK;
    asShown = advanced.m_asShown;
    // A calibration or a reset ends the settings dialog.
    if (g_UiState.m_bZeroRequested || g_UiState.m_bResetRequested) return confirmed;
    if (g_TestPara.m_nRule != rule) {
        ApplyRuleLimits();
        // Six points an area is the highway rule's count: another rule starts
        // from three. Only a change of the rule does this; six picked under
        // any rule stays six.
        CString points;
        GetDlgItemText(IDC_POINT_COUNT, points);
        if (g_TestPara.m_nRule != kHighwayRule && points == u"6") {
            m_nPointCount = 3;
            SetDlgItemText(IDC_POINT_COUNT, u"3");
        }
        if (g_TestPara.m_nRule == kHighwayRule) {
            m_fDistance = 350.0f;
            m_fDistance2 = 450.0f;
            SetDlgItemText(IDC_DISTANCE, u"350");
            SetDlgItemText(IDC_DISTANCE2, u"450");
            // The rule the user picked gives them.
            NoteTouched(IDC_DISTANCE);
            NoteTouched(IDC_DISTANCE2);
        }
    }
    return confirmed;
}

std::vector<CDataSettingsPage::TypedField> CCommonSettingPag::NumberPads() const
{
    return {
        {IDC_DISTANCE, 106, 4, 0, WholeRange(kStrengthDistance)},
        {IDC_DISTANCE2, 106, 4, 0, WholeRange(kStrengthDistance2)},
        {IDC_L1, 107, 2, 0, DecimalRange(kStrengthLeg)},
        {IDC_L2, 108, 2, 0, DecimalRange(kStrengthLeg)},
        {IDC_AREA_COUNT, 104, 4, 0, WholeRange(kStrengthAreas)},
        {IDC_DEFAULT_RM, 113, 1, 1, DecimalRange(kStrengthDefaultRm)},
    };
}

BOOL CCommonSettingPag::TapField(const MSG* pMsg)
{
    const bool highway = g_TestPara.m_nRule == kHighwayRule;

    for (const TypedField& t : NumberPads()) {
        if (!IsTapOn(pMsg, this, t.id)) continue;
        if (TypeIntoField(GetDlgItem(t.id), t.message, t.kind, t.limit, t.range) &&
            (t.id == IDC_L1 || t.id == IDC_L2) && UpdateData(TRUE))
            SetCornerDistance();
        return TRUE;
    }

    struct Choice {
        int id;
        const CString* table;
        int rows;
        int columns;
        int placement;
    };
    const Choice choices[] = {
        {IDC_POINT_COUNT, g_strPointCounts, kPointCountRows, 2, kPickBelowLeft},
        {IDC_METHOD, Methods(), kMethodRows, 2, kPickBelowLeft},
        {IDC_SURFACE, Surfaces(), kSurfaceRows, 2, kPickBelowRight},
        {IDC_ANGLE, g_strAngles, kAngleRows, 3, kPickAboveRight},
        {IDC_GRADE, g_strGrades, kGradeRows, 5, kPickAboveRight},
    };
    for (const Choice& c : choices) {
        if (!IsTapOn(pMsg, this, c.id)) continue;
        // The highway rule fixes the points and the method.
        if (highway && (c.id == IDC_POINT_COUNT || c.id == IDC_METHOD)) return TRUE;
        int chosen = 0;
        if (PickFromTable(GetDlgItem(c.id), c.table, c.rows, c.columns, c.placement, chosen) && c.id == IDC_METHOD) {
            ShowMethodPicture(chosen);
            if (chosen == kCornerMethod) SetCornerDistance();
            ShowCornerFields(chosen == kCornerMethod);
        }
        return TRUE;
    }
    return FALSE;
}
