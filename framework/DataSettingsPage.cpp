/*
 * Provides the settings page shared by the testing programs: the project box and component name
 * that decide where a component's file lives, plus the bookkeeping that keeps untouched numbers at
 * the block's own digits. The names are read from and written to the block's fixed GBK fields
 * located through m_facts, and are checked for storability and for an existing file under the
 * program's data root before they are stored. A tap on the component field does nothing, so the
 * name changes only through New component; New project and New component raise the lending
 * dialog's new-name flag through m_pNewName. NoteShownNumbers records each shown number together
 * with the block's value at that moment.
 */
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

CDataSettingsPage::CDataSettingsPage(UINT nIDTemplate, const ProgramFacts& facts)
    : CPropertyPage(nIDTemplate), m_facts(facts)
{
}

CString CDataSettingsPage::DataRoot() const
{
    // The storage flag is read at each call, so the root follows the flag as it stands now.
    return m_facts.pfnDataRoot(*m_facts.pStorage);
}

void CDataSettingsPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROJECT, m_cbProject);
    // Only the component is exchanged as text; the project is read straight from the combo through
    // GetProjectText.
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

BOOL CDataSettingsPage::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_LBUTTONDOWN) {
        // The component name changes only through New component.
        if (IsTapOn(pMsg, this, IDC_COMPONENT) || TapField(pMsg)) return TRUE;
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}

BOOL CDataSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    NoteTypedChange(wParam, lParam);
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CDataSettingsPage::TapTypedField(const MSG* pMsg, const std::vector<TypedField>& fields)
{
    for (const TypedField& t : fields) {
        // Only the first field whose control was tapped counts; a tap on a disabled field is still
        // swallowed without opening the input.
        if (!IsTapOn(pMsg, this, t.id)) continue;
        CWnd* field = GetDlgItem(t.id);
        if (field && field->IsWindowEnabled()) TypeIntoField(field, t.message, t.kind, t.limit, t.range);
        return TRUE;
    }
    return FALSE;
}

CString CDataSettingsPage::GetProjectText() const
{
    CString text;
    // The text is empty while the combo has no window, as before the page is created.
    if (m_cbProject.m_hWnd) m_cbProject.GetWindowText(text);
    return text;
}

BOOL CDataSettingsPage::ComponentExists(const CString& component, BOOL bShow)
{
    CString folder;
    // A project that cannot be joined counts as having no such component, so nothing is reported
    // as existing.
    if (!JoinDataPath(DataRoot(), GetProjectText(), folder)) return FALSE;
    return ComponentFileExists(folder, component, m_facts.pszExtension, bShow);
}

void CDataSettingsPage::FillProjectBox(const CString& project)
{
    ::FillProjectBox(DataRoot(), &m_cbProject, project, m_facts.nProjectBytes);
}

BOOL CDataSettingsPage::NamesStorable(const CString& component, const CString& project)
{
    // The component is checked first, and && stops at the first refusal, so at most one name's
    // problem is met per call.
    return StorableNameOrWhy(component, m_facts.nComponentBytes, false) &&
           StorableNameOrWhy(project, m_facts.nProjectBytes, true);
}

void CDataSettingsPage::KeepProjectListed(const CString& project)
{
    // A typed project missing from the list is added and selected; FindStringExact ignores case,
    // so "Bridge" adds no second entry beside "bridge".
    if (m_cbProject.FindStringExact(-1, project) < 0) m_cbProject.SetCurSel(m_cbProject.AddString(project));
}

BOOL CDataSettingsPage::CheckTypedNames(CString& project)
{
    // Pulls m_strComponent from its control; a failed exchange stops here.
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

void CDataSettingsPage::ShowBlockProject()
{
    if (!m_cbProject.m_hWnd) return;
    // The project itself, never one that merely begins with its name: the
    // existence check and the saves would look in the wrong folder.
    FillProjectBox(ReadGbkField(m_facts.pszProject, m_facts.nProjectSize));
}

void CDataSettingsPage::ShowBlockNames()
{
    ShowBlockProject();
    // Only the member is set; its control shows the name after the page's next exchange into its
    // controls.
    m_strComponent = ReadGbkField(m_facts.pszComponent, m_facts.nComponentSize);
}

BOOL CDataSettingsPage::StoreTypedNames(CString* pProject)
{
    CString project;
    // The block's fields are written only after every check has passed, so refused names leave
    // them as they were.
    if (!CheckTypedNames(project)) return FALSE;
    if (pProject) *pProject = project;
    // Each name is written bounded to its field's width.
    CopyToGbkField(m_facts.pszProject, m_facts.nProjectSize, project);
    CopyToGbkField(m_facts.pszComponent, m_facts.nComponentSize, m_strComponent);
    return TRUE;
}

void CDataSettingsPage::NoteShownNumbers(std::initializer_list<ShownNumber> numbers)
{
    // Touches are forgotten along with the old list, so each noted number starts untouched against
    // the value the block holds now.
    ForgetTouches();
    m_shownNumbers.clear();
    for (const ShownNumber& number : numbers)
        m_shownNumbers.push_back({number, *number.pBlock});
}

float CDataSettingsPage::NumberToStore(const float& member) const
{
    for (const NotedNumber& noted : m_shownNumbers) {
        // Matched by address, so `member` must be the very field that was noted, not a copy of it.
        if (noted.number.pMember != &member) continue;
        return Touched(noted.number.id) ? member : noted.block;
    }
    // A number never noted is stored as it stands.
    return member;
}

BOOL CDataSettingsPage::StoresUnderAnotherName(const CString& project) const
{
    // With no data taken, or new names given, there is no measured file to protect, so the names
    // count as another name and the existence check applies.
    if (g_UiState.m_bDataTaken != 1 || HasNewName()) return TRUE;
    // CE names ignore letter case: such a name is the measured file itself.
    return project.CompareNoCase(m_strMeasuredProject) != 0 ||
           m_strComponent.CompareNoCase(m_strMeasuredComponent) != 0;
}

void CDataSettingsPage::OnNewProject()
{
    // The flag is raised only when a project was named and the page is lent; the controls are
    // re-enabled either way.
    if (AskNewProject(&m_cbProject, DataRoot(), m_facts.nProjectBytes) && m_pNewName) *m_pNewName = 1;
    EnableControls();
}

void CDataSettingsPage::OnNewComponent()
{
    const BOOL named = AskNewComponent(GetDlgItem(IDC_COMPONENT), m_strComponent, m_facts.nComponentBytes,
                                       [this](const CString& name) { return ComponentExists(name, TRUE); });
    // A cancelled or refused component leaves the flag and the enabled state as they were.
    if (!named) return;
    if (m_pNewName) *m_pNewName = 1;
    EnableControls();
}

HBRUSH CDataSettingsPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // As in the settings dialog, the returned brush comes from CommonCtlColor with the UI state's
    // colours.
    CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
