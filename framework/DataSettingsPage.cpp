#include "framework/DataSettingsPage.h"

#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CDataSettingsPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDataSettingsPage, CPropertyPage)
ON_BN_CLICKED(IDC_NEW_PROJECT, OnNewProject)
ON_BN_CLICKED(IDC_NEW_COMPONENT, OnNewComponent)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDataSettingsPage::CDataSettingsPage(UINT nIDTemplate, LPCTSTR extension, std::size_t projectBytes,
                                     std::size_t componentBytes)
    : CPropertyPage(nIDTemplate), m_szExtension(extension), m_nProjectBytes(projectBytes),
      m_nComponentBytes(componentBytes)
{
}

void CDataSettingsPage::ExchangeNames(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_PROJECT, m_cbProject);
    DDX_Text(pDX, IDC_COMPONENT, m_strComponent);
    DDX_Control(pDX, IDC_NEW_PROJECT, m_btnNewProject);
    DDX_Control(pDX, IDC_NEW_COMPONENT, m_btnNewComponent);
}

BOOL CDataSettingsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ApplyLangToDialog(this, m_nIDTemplate, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcSettingsPage);
    FillProjectList();
    EnableControls();
    return TRUE;
}

CString CDataSettingsPage::GetProjectText() const
{
    CString text;
    if (m_cbProject.m_hWnd) m_cbProject.GetWindowText(text);
    return text;
}

BOOL CDataSettingsPage::ComponentExists(const CString& component, BOOL bShow)
{
    CString folder;
    if (!JoinDataPath(DataRoot(), GetProjectText(), folder)) return FALSE;
    return ComponentFileExists(folder, component, m_szExtension, bShow);
}

void CDataSettingsPage::FillProjectBox(const CString& project)
{
    ::FillProjectBox(DataRoot(), &m_cbProject, project, m_nProjectBytes);
}

BOOL CDataSettingsPage::NamesStorable(const CString& component, const CString& project)
{
    return StorableNameOrWhy(component, m_nComponentBytes, false) && StorableNameOrWhy(project, m_nProjectBytes, true);
}

void CDataSettingsPage::KeepProjectListed(const CString& project)
{
    if (m_cbProject.FindStringExact(-1, project) < 0) m_cbProject.SetCurSel(m_cbProject.AddString(project));
}

BOOL CDataSettingsPage::CheckTypedNames(CString& project)
{
    if (!UpdateData(TRUE)) return FALSE;
    if (m_strComponent.IsEmpty()) {
        ShowSettingsMessage(112);
        return FALSE;
    }
    project = GetProjectText();
    if (!NamesStorable(m_strComponent, project)) return FALSE;
    // A component measured under its names keeps its own file.
    if (StoresUnderAnotherName(project) && ComponentExists(m_strComponent, TRUE)) return FALSE;
    KeepProjectListed(project);
    return TRUE;
}

BOOL CDataSettingsPage::StoresUnderAnotherName(const CString& project) const
{
    if (g_UiState.m_bDataTaken != 1 || HasNewName()) return TRUE;
    // CE names ignore letter case: such a name is the measured file itself.
    return project.CompareNoCase(m_strMeasuredProject) != 0 || m_strComponent.CompareNoCase(m_strMeasuredComponent) != 0;
}

void CDataSettingsPage::OnNewProject()
{
    if (AskNewProject(&m_cbProject, DataRoot(), m_nProjectBytes) && m_pNewName) *m_pNewName = 1;
    EnableControls();
}

void CDataSettingsPage::OnNewComponent()
{
    const BOOL named = AskNewComponent(GetDlgItem(IDC_COMPONENT), m_strComponent, m_nComponentBytes,
                                       [this](const CString& name) { return ComponentExists(name, TRUE); });
    if (!named) return;
    if (m_pNewName) *m_pNewName = 1;
    EnableControls();
}

HBRUSH CDataSettingsPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
