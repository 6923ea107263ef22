#include "crack/ui/SettingDlg.h"

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "framework/FieldInput.h"
#include "framework/UiState.h"

IMPLEMENT_DYNAMIC(CSettingDlg, CDataSettingsDlgBase)

CSettingDlg::CSettingDlg(CCrackDlg* pMain)
    : CDataSettingsDlg(IDD, pMain, pMain ? pMain->m_pCommonPage : nullptr, g_CrackPara, &SaveCrackPara), m_pMain(pMain)
{
}

CSettingDlg::~CSettingDlg() = default;

void CSettingDlg::RefillProjectList()
{
    if (m_pCommonPage) m_pCommonPage->FillProjectList();
}

void CSettingDlg::ShowPage()
{
    if (m_pCommonPage) m_pCommonPage->ShowWindow(SW_SHOW);
}

void CSettingDlg::EnablePageControls()
{
    if (m_pCommonPage) m_pCommonPage->EnableControls();
}

void CSettingDlg::LoadBlockFile()
{
    g_CrackPara.Load(kCrackParaFile);
}

void CSettingDlg::LayoutControls()
{
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SetFont(&g_UiState.m_fonts[1], TRUE);
    LayoutSettingsDialog(this);
}

void CSettingDlg::KeepComponent()
{
    // Settings given before anything is measured start an empty display.
    if (g_UiState.m_bDataTaken != 1) m_pMain->ResetDisplay();
}

void CSettingDlg::ApplyBlockToDocument(const CCrackPara* pShown)
{
    CFrameLockHold lock;
    g_CrackPara.ApplyToDocument(&g_CrackDoc, pShown);
}

BOOL CSettingDlg::HasResults() const
{
    return g_CrackDoc.HasCurrentRecord() && g_CrackDoc.CurrentSampling().m_nPointCount > 0;
}

void CSettingDlg::ShowResultsAgain()
{
    m_pMain->ComputeDepths();
    ShowResultsAsTheyStand();
}

void CSettingDlg::ShowResultsAsTheyStand()
{
    m_pMain->RefreshDisplay(2, g_UiState.m_nShownPoint);
}

BOOL CSettingDlg::RunAdvancedSettings(CCrackPara& asShown)
{
    if (!m_pCommonPage) return FALSE;
    CAdvancedSetting advanced;
    const BOOL confirmed = advanced.DoModal() == IDOK;
    asShown = advanced.m_asShown;
    return confirmed;
}
