#include "flaw/ui/CommonSettingPag.h"

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/SettingDlg.h"
#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CCommonSettingPag, CPropertyPage)

BEGIN_MESSAGE_MAP(CCommonSettingPag, CPropertyPage)
ON_BN_CLICKED(IDC_NEW_PROJECT, OnNewProject)
ON_BN_CLICKED(IDC_NEW_COMPONENT, OnNewComponent)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

constexpr int kMaxLines = 50;

}  // namespace

CCommonSettingPag::CCommonSettingPag() : CPropertyPage(IDD) {}

void CCommonSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROJECT, m_cbProject);
    DDX_Text(pDX, IDC_COMPONENT, m_strComponent);
    DDX_Text(pDX, IDC_ROWS, m_nRows);
    DDX_Text(pDX, IDC_DISTANCE, m_fDistance);
    DDX_Text(pDX, IDC_COLUMNS, m_nColumns);
    // The grid and the point numbering divide by these.
    DDV_MinMaxShort(pDX, m_nColumns, 1, kMaxLines);
    DDV_MinMaxShort(pDX, m_nRows, 1, kMaxLines);
    DDX_Control(pDX, IDC_NEW_PROJECT, m_btnNewProject);
    DDX_Control(pDX, IDC_NEW_COMPONENT, m_btnNewComponent);
}

BOOL CCommonSettingPag::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcSettingsPage);
    FillProjectList();
    EnableControls();
    return TRUE;
}

void CCommonSettingPag::FillProjectList()
{
    FillProjectBox(GetFlawRoot(g_FlawPara.m_nStorage), &m_cbProject,
                   ReadGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject), kFlawProjectFieldBytes);
    m_strComponent = ReadGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent);
    m_nColumns = static_cast<SHORT>(g_FlawPara.m_nPointsPerLine);
    m_nRows = static_cast<SHORT>(g_FlawPara.m_nLines);
    m_fDistance = g_FlawPara.m_fDistance;
    UpdateData(FALSE);
}

CSettingDlg* CCommonSettingPag::Host() const
{
    CWnd* holder = GetParent();
    return holder && holder->IsKindOf(RUNTIME_CLASS(CSettingDlg)) ? static_cast<CSettingDlg*>(holder) : nullptr;
}

BOOL CCommonSettingPag::HasNewName() const
{
    // In the main dialog there is no new-name flag: it counts as 0.
    const CSettingDlg* host = Host();
    return host && host->m_bNewName == 1;
}

void CCommonSettingPag::EnableControls()
{
    const BOOL free = g_UiState.m_bDataTaken != 1 || HasNewName();
    for (int id : {IDC_PROJECT, IDC_COLUMNS})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(free);
    for (int id : {IDC_ROWS, IDC_DISTANCE})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(TRUE);
}

CString CCommonSettingPag::GetProjectText() const
{
    CString text;
    if (m_cbProject.m_hWnd) m_cbProject.GetWindowText(text);
    return text;
}

BOOL CCommonSettingPag::ComponentExists(const CString& /*project*/, const CString& component, BOOL bShow)
{
    CString folder;
    if (!MakeFlawProjectFolder(g_FlawPara.m_nStorage, GetProjectText(), folder)) return FALSE;
    return ComponentFileExists(folder, component, kFlawFileExtension, bShow);
}

void CCommonSettingPag::OnNewProject()
{
    if (AskNewProject(&m_cbProject, GetFlawRoot(g_FlawPara.m_nStorage), kFlawProjectFieldBytes))
        if (CSettingDlg* host = Host()) host->m_bNewName = 1;
    EnableControls();
}

void CCommonSettingPag::OnNewComponent()
{
    const BOOL named = AskNewComponent(GetDlgItem(IDC_COMPONENT), m_strComponent, kFlawComponentFieldBytes,
                                       [this](const CString& name) { return ComponentExists(GetProjectText(), name, TRUE); });
    if (!named) return;
    if (CSettingDlg* host = Host()) host->m_bNewName = 1;
    EnableControls();
}

BOOL CCommonSettingPag::ValidateAndStore()
{
    if (!UpdateData(TRUE)) return FALSE;
    if (m_strComponent.IsEmpty()) {
        ShowSettingsMessage(112);
        return FALSE;
    }
    // Unsafe or too long for its field: refused, never cut.
    if (!IsStorableFlawComponent(m_strComponent)) {
        ShowSettingsMessage(111);
        return FALSE;
    }
    const CString project = GetProjectText();
    if (!IsStorableFlawProject(project)) {
        ShowSettingsMessage(110);
        return FALSE;
    }
    if (g_UiState.m_bDataTaken != 1 || HasNewName())
        if (ComponentExists(project, m_strComponent, TRUE)) return FALSE;
    if (m_cbProject.FindStringExact(-1, project) < 0) m_cbProject.SetCurSel(m_cbProject.AddString(project));

    CopyToGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject, project);
    CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent, m_strComponent);
    g_FlawPara.m_nPointsPerLine = static_cast<WORD>(m_nColumns);
    g_FlawPara.m_nLines = static_cast<WORD>(m_nRows);
    g_FlawPara.m_fDistance = m_fDistance;
    return TRUE;
}

BOOL CCommonSettingPag::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_LBUTTONDOWN) return CPropertyPage::PreTranslateMessage(pMsg);
    // The component name changes only through New component.
    if (IsTapOn(pMsg, this, IDC_COMPONENT)) return TRUE;
    // With points measured the lines cannot drop below those already begun.
    int measuredLines = 1;
    int rowsMessage = 104;
    if (g_UiState.m_bDataTaken == 1 && !HasNewName()) {
        const int k = g_FlawPara.m_nPointsPerLine > 0 ? g_FlawPara.m_nPointsPerLine : 1;
        measuredLines = (g_UiState.m_nPointCounter + k - 1) / k;
        if (measuredLines < 1) measuredLines = 1;
        rowsMessage = 103;
    }
    const struct {
        int id;
        int message;
        int kind;
        int limit;
        CValueRange range;
    } typed[] = {
        {IDC_DISTANCE, 106, 2, 1, CValueRange(1.0, 5000.0)},
        {IDC_ROWS, rowsMessage, 4, 0, CValueRange(measuredLines, kMaxLines)},
        {IDC_COLUMNS, 105, 4, 0, CValueRange(1, kMaxLines)},
    };
    for (const auto& t : typed) {
        if (!IsTapOn(pMsg, this, t.id)) continue;
        CWnd* field = GetDlgItem(t.id);
        if (field && field->IsWindowEnabled()) TypeIntoField(field, t.message, t.kind, t.limit, t.range);
        return TRUE;
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}

HBRUSH CCommonSettingPag::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
