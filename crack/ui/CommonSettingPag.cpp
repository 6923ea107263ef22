#include "crack/ui/CommonSettingPag.h"

#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/AdvancedSetting.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/SettingDlg.h"
#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CCommonSettingPag, CPropertyPage)

BEGIN_MESSAGE_MAP(CCommonSettingPag, CPropertyPage)
ON_BN_CLICKED(IDC_NEW_PROJECT, OnNewProject)
ON_BN_CLICKED(IDC_NEW_COMPONENT, OnNewComponent)
ON_BN_CLICKED(IDC_ADVANCED, OnAdvanced)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

constexpr std::size_t kProjectBytes = sizeof CCrackPara().m_szProject;
// The component field of a sampling record holds 20 bytes.
constexpr std::size_t kComponentBytes = 20;

}  // namespace

CCommonSettingPag::CCommonSettingPag() : CPropertyPage(IDD) {}

void CCommonSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DISTANCE, m_fDistance);
    DDX_Control(pDX, IDC_NEW_PROJECT, m_btnNewProject);
    DDX_Control(pDX, IDC_NEW_COMPONENT, m_btnNewComponent);
    DDX_Text(pDX, IDC_STEP, m_fStep);
    DDX_Text(pDX, IDC_START, m_fStart);
    DDX_Control(pDX, IDC_PROJECT, m_cbProject);
    DDX_Text(pDX, IDC_COMPONENT, m_strComponent);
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
    FillProjectBox(GetCrackRoot(g_CrackPara.m_nStorage), &m_cbProject,
                   ReadGbkField(g_CrackPara.m_szProject, sizeof g_CrackPara.m_szProject), kProjectBytes);
    m_strComponent = ReadGbkField(g_CrackPara.m_szComponent, sizeof g_CrackPara.m_szComponent);
    m_fStart = g_CrackPara.m_fStart;
    m_fStep = g_CrackPara.m_fStep;
    UpdateData(FALSE);
}

CSettingDlg* CCommonSettingPag::Host() const
{
    CWnd* holder = GetParent();
    return holder && holder->IsKindOf(RUNTIME_CLASS(CSettingDlg)) ? static_cast<CSettingDlg*>(holder) : nullptr;
}

BOOL CCommonSettingPag::HasNewName() const
{
    const CSettingDlg* host = Host();
    return host && host->m_bNewName == 1;
}

void CCommonSettingPag::EnableControls()
{
    if (g_UiState.m_bDataTaken == 1 && !HasNewName()) {
        if (CWnd* project = GetDlgItem(IDC_PROJECT)) project->EnableWindow(FALSE);
        return;
    }
    for (int id : {IDC_PROJECT, IDC_STEP, IDC_START, IDC_DISTANCE})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(TRUE);
}

CString CCommonSettingPag::GetProjectText() const
{
    CString text;
    if (m_cbProject.m_hWnd) m_cbProject.GetWindowText(text);
    return text;
}

BOOL CCommonSettingPag::ComponentExists(const CString& component, BOOL bShow)
{
    CString folder;
    if (!JoinDataPath(GetCrackRoot(g_CrackPara.m_nStorage), GetProjectText(), folder)) return FALSE;
    return ComponentFileExists(folder, component, kCrackFileExtension, bShow);
}

void CCommonSettingPag::OnNewProject()
{
    if (AskNewProject(&m_cbProject, GetCrackRoot(g_CrackPara.m_nStorage), kProjectBytes))
        if (CSettingDlg* host = Host()) host->m_bNewName = 1;
    EnableControls();
}

void CCommonSettingPag::OnNewComponent()
{
    const BOOL named = AskNewComponent(GetDlgItem(IDC_COMPONENT), m_strComponent, kComponentBytes,
                                       [this](const CString& name) { return ComponentExists(name, TRUE); });
    if (!named) return;
    if (CSettingDlg* host = Host()) host->m_bNewName = 1;
    EnableControls();
}

BOOL CCommonSettingPag::ApplyToParameters()
{
    if (!UpdateData(TRUE)) return FALSE;
    if (m_strComponent.IsEmpty()) {
        ShowSettingsMessage(112);
        return FALSE;
    }
    // Unsafe or too long for its field: refused, never cut.
    if (!IsStorableName(m_strComponent, kComponentBytes)) {
        ShowSettingsMessage(111);
        return FALSE;
    }
    const CString project = GetProjectText();
    if (!IsStorableName(project, kProjectBytes)) {
        ShowSettingsMessage(110);
        return FALSE;
    }
    // A crack set up under its names keeps its own file.
    if (g_UiState.m_bDataTaken != 1 || HasNewName())
        if (ComponentExists(m_strComponent, TRUE)) return FALSE;
    if (m_cbProject.FindStringExact(-1, project) < 0) m_cbProject.SetCurSel(m_cbProject.AddString(project));

    CopyToGbkField(g_CrackPara.m_szProject, sizeof g_CrackPara.m_szProject, project);
    CopyToGbkField(g_CrackPara.m_szComponent, sizeof g_CrackPara.m_szComponent, m_strComponent);
    g_CrackPara.m_fStart = m_fStart;
    g_CrackPara.m_fStep = m_fStep;
    return TRUE;
}

void CCommonSettingPag::OnAdvanced()
{
    CAdvancedSetting advanced;
    advanced.DoModal();
    CSettingDlg* host = Host();
    if (!host) return;
    if (g_UiState.m_bZeroRequested) {
        // Only the sampling values survive the Cancel that follows, and are saved.
        CCrackPara& saved = host->m_paraSaved;
        saved.m_fInterval = g_CrackPara.m_fInterval;
        saved.m_nSampleLength = g_CrackPara.m_nSampleLength;
        saved.m_nVoltage = g_CrackPara.m_nVoltage;
        saved.m_nChannel = g_CrackPara.m_nChannel;
        saved.m_fZeroTimeCh1 = g_CrackPara.m_fZeroTimeCh1;
        saved.m_fZeroTimeCh2 = g_CrackPara.m_fZeroTimeCh2;
        saved.m_fZeroTime = g_CrackPara.m_fZeroTime;
        host->OnCancel();
        return;
    }
    if (g_UiState.m_bResetRequested) host->OnCancel();
}

BOOL CCommonSettingPag::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_LBUTTONDOWN) return CPropertyPage::PreTranslateMessage(pMsg);
    // The component name changes only through New component.
    if (IsTapOn(pMsg, this, IDC_COMPONENT)) return TRUE;
    const struct {
        int id;
        int message;
        CValueRange range;
    } typed[] = {
        {IDC_DISTANCE, 106, CValueRange(1.0, 5000.0)},
        {IDC_START, 103, CValueRange(0.0, 200.0)},
        {IDC_STEP, 104, CValueRange(0.0, 100.0)},
    };
    for (const auto& t : typed) {
        if (!IsTapOn(pMsg, this, t.id)) continue;
        CWnd* field = GetDlgItem(t.id);
        if (field && field->IsWindowEnabled()) TypeIntoField(field, t.message, 2, 1, t.range);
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
