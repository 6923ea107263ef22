#include "crack/ui/CommonSettingPag.h"

#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/AdvancedSetting.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/SettingDlg.h"
#include "framework/DataNames.h"
#include "framework/FieldInput.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CCommonSettingPag, CDataSettingsPage)

BEGIN_MESSAGE_MAP(CCommonSettingPag, CDataSettingsPage)
ON_BN_CLICKED(IDC_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

// The component field of a sampling record holds 20 bytes.
CCommonSettingPag::CCommonSettingPag() : CDataSettingsPage(IDD, kCrackFileExtension, sizeof g_CrackPara.m_szProject, 20)
{
}

void CCommonSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CDataSettingsPage::DoDataExchange(pDX);
    ExchangeNames(pDX);
    DDX_Text(pDX, IDC_DISTANCE, m_fDistance);
    DDX_Text(pDX, IDC_STEP, m_fStep);
    DDX_Text(pDX, IDC_START, m_fStart);
}

CString CCommonSettingPag::DataRoot() const { return GetCrackRoot(g_CrackPara.m_nStorage); }

void CCommonSettingPag::FillProjectList()
{
    FillProjectBox(ReadGbkField(g_CrackPara.m_szProject, sizeof g_CrackPara.m_szProject));
    m_strComponent = ReadGbkField(g_CrackPara.m_szComponent, sizeof g_CrackPara.m_szComponent);
    m_fStart = g_CrackPara.m_fStart;
    m_fStep = g_CrackPara.m_fStep;
    UpdateData(FALSE);
}

void CCommonSettingPag::EnableControls()
{
    if (g_UiState.m_bDataTaken == 1 && !HasNewName()) {
        if (CWnd* project = GetDlgItem(IDC_PROJECT)) project->EnableWindow(FALSE);
        return;
    }
    for (int id : {int(IDC_PROJECT), int(IDC_STEP), int(IDC_START), int(IDC_DISTANCE)})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(TRUE);
}

BOOL CCommonSettingPag::ApplyToParameters()
{
    CString project;
    if (!CheckTypedNames(project)) return FALSE;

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
    CWnd* holder = GetParent();
    if (!holder || !holder->IsKindOf(RUNTIME_CLASS(CSettingDlg))) return;
    auto* host = static_cast<CSettingDlg*>(holder);
    host->EndAfterAdvanced();
}

BOOL CCommonSettingPag::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_LBUTTONDOWN) return CDataSettingsPage::PreTranslateMessage(pMsg);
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
    return CDataSettingsPage::PreTranslateMessage(pMsg);
}
