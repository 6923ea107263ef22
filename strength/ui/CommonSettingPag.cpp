#include "strength/ui/CommonSettingPag.h"

#include <cmath>

#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/TextNumbers.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthPaths.h"

extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CCommonSettingPag, CPropertyPage)

BEGIN_MESSAGE_MAP(CCommonSettingPag, CPropertyPage)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

// The rule of the highway standard: six points per area on the surface.
constexpr WORD kHighwayRule = 11;

void ShowPrompt(int message)
{
    g_UiState.m_nPromptMode = 1;
    g_UiState.m_strPromptText = LoadLangMessage(message, g_UiState.m_strLangFile);
    CPromptDlg dlg;
    dlg.DoModal();
}

// Whole millimetres, the fraction dropped.
float WholeMillimetres(float value)
{
    return static_cast<float>(static_cast<int>(value));
}

}  // namespace

CCommonSettingPag::CCommonSettingPag() : CPropertyPage(IDD) {}

CCommonSettingPag::~CCommonSettingPag() = default;

void CCommonSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROJECT, m_cbProject);
    DDX_Text(pDX, IDC_COMPONENT, m_strComponent);
    DDX_Text(pDX, IDC_AREA_COUNT, m_nAreaCount);
    DDX_Text(pDX, IDC_DISTANCE, m_fDistance);
    DDX_Text(pDX, IDC_DISTANCE2, m_fDistance2);
    DDX_Text(pDX, IDC_POINT_COUNT, m_nPointCount);
    DDV_MinMaxShort(pDX, m_nPointCount, 1, 100);
    DDV_MinMaxShort(pDX, m_nAreaCount, 1, 100);
    DDX_Control(pDX, IDC_NEW_PROJECT, m_btnNewProject);
    DDX_Control(pDX, IDC_NEW_COMPONENT, m_btnNewComponent);
    DDX_Control(pDX, IDC_METHOD_PICTURE, m_picMethod);
    DDX_Text(pDX, IDC_DEFAULT_RM, m_fDefaultRm);
    DDX_Control(pDX, IDC_METHOD, m_editMethod);
    DDX_Text(pDX, IDC_L1, m_fL1);
    DDX_Text(pDX, IDC_L2, m_fL2);
}

BOOL CCommonSettingPag::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcSettingsPage);

    // The last opened project is taken before the box is filled, so that the box
    // shows the folder the next save goes to. A name that cannot be that folder
    // (too long for the field, not one path component) leaves the block's own.
    const CMyPara& user = theApp.m_myPara;
    if (!user.lastOpendProject.IsEmpty() && IsStorableProjectName(user.lastOpendProject))
        StringToGbk(user.lastOpendProject, g_TestPara.m_szProject, sizeof g_TestPara.m_szProject);

    FillProjectList();
    EnableControls();

    CRect picture;
    m_picMethod.GetWindowRect(&picture);
    ScreenToClient(&picture);
    m_picMethod.MoveWindow(picture.left, picture.top, 165, 120);

    SetDlgItemText(IDC_L1, u"100");
    SetDlgItemText(IDC_L2, u"100");
    m_fL1 = m_fL2 = 100.0f;
    if (!user.lasttOpendFile.IsEmpty()) {
        m_strComponent = user.lasttOpendFile;
        SetDlgItemText(IDC_COMPONENT, m_strComponent);
    }
    return TRUE;
}

void CCommonSettingPag::FillProjectList()
{
    FillSubfolderList(GetStrengthRoot(g_TestPara.m_nStorage), &m_cbProject);
    CString project = ReadGbkField(g_TestPara.m_szProject, sizeof g_TestPara.m_szProject);
    // The exact name first: the combo's prefix search alone would show "AB" for
    // the project "A", and the existence check would then look in the wrong folder.
    int index = m_cbProject.FindStringExact(-1, project);
    if (index < 0) index = m_cbProject.FindString(-1, project);
    if (index < 0) index = m_cbProject.AddString(project);
    m_cbProject.SetCurSel(index);

    m_strComponent = ReadGbkField(g_TestPara.m_szComponent, sizeof g_TestPara.m_szComponent);
    m_nPointCount = static_cast<SHORT>(g_TestPara.m_nPointsPerArea);
    m_nAreaCount = static_cast<SHORT>(g_TestPara.m_nAreaCount);
    m_fDistance = WholeMillimetres(g_TestPara.m_fDistance);
    m_fDistance2 = WholeMillimetres(g_TestPara.m_fDistance2);
    m_fL1 = g_TestPara.m_fL1;
    m_fL2 = g_TestPara.m_fL2;
    m_fDefaultRm = g_TestPara.m_fDefaultRm;

    if (g_TestPara.m_nTestMethod == 2) {
        // Squares summed in single precision, the root taken in double.
        float squares = m_fL1 * m_fL1 + m_fL2 * m_fL2;
        m_fDistance = static_cast<float>(std::sqrt(static_cast<double>(squares)));
    }
    m_fDistance = static_cast<float>(static_cast<int>(m_fDistance * 10.0f)) / 10.0f;

    const CString& lastFile = theApp.m_myPara.lasttOpendFile;
    if (!lastFile.IsEmpty()) m_strComponent = lastFile;

    // The points the highway rule fixes, and the fallback of other rules.
    if (g_TestPara.m_nRule == kHighwayRule) {
        g_TestPara.m_nPointsPerArea = 6;
        m_nPointCount = 6;
    } else if (g_TestPara.m_nPointsPerArea == 6) {
        g_TestPara.m_nPointsPerArea = 3;
        m_nPointCount = 3;
    }
    UpdateData(FALSE);
}

void CCommonSettingPag::EnableControls()
{
    // Without the settings dialog there is no new-name flag: it counts as 0.
    const BOOL unlocked = g_UiState.m_bDataTaken != 1;
    for (int id : {IDC_PROJECT, IDC_AREA_COUNT, IDC_POINT_COUNT, IDC_DISTANCE})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(unlocked);
    if (!unlocked) m_editMethod.EnableWindow(FALSE);
    const BOOL highway = g_TestPara.m_nRule == kHighwayRule;
    if (highway) {
        if (CWnd* points = GetDlgItem(IDC_POINT_COUNT)) points->EnableWindow(FALSE);
        m_editMethod.EnableWindow(FALSE);
    }
    const BOOL corner = !highway && g_TestPara.m_nTestMethod == 2;
    for (int id : {1017, 1018, int(IDC_L1), int(IDC_L2)})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(corner ? SW_SHOW : SW_HIDE);
    if (corner)
        if (CWnd* distance = GetDlgItem(IDC_DISTANCE)) distance->EnableWindow(FALSE);
    for (int id : {1033, int(IDC_DISTANCE2), 1034})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(highway ? SW_SHOW : SW_HIDE);
    SetDlgItemText(1014, highway ? u"测距1" : u"测距");
}

CString CCommonSettingPag::GetProjectText() const
{
    CString text;
    if (m_cbProject.m_hWnd) m_cbProject.GetWindowText(text);
    return text;
}

BOOL CCommonSettingPag::ComponentExists(const CString& /*project*/, const CString& component, BOOL bShow)
{
    CString path;
    if (!MakeComponentPath(g_TestPara.m_nStorage, GetProjectText(), component, path)) return FALSE;
    if (!PathExists(path)) return FALSE;
    if (bShow) ShowPrompt(111);
    return TRUE;
}

BOOL CCommonSettingPag::PreTranslateMessage(MSG* pMsg)
{
    // The component name changes only through New component.
    if (pMsg->message == WM_LBUTTONDOWN) {
        CWnd* component = GetDlgItem(IDC_COMPONENT);
        if (component && pMsg->hwnd == component->m_hWnd) return TRUE;
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}

HBRUSH CCommonSettingPag::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
