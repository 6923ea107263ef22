#include "flaw/ui/SettingDlg.h"

#include "flaw/data/FlawDoc.h"
#include "flaw/ui/AdvancedSetting.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/UiState.h"

IMPLEMENT_DYNAMIC(CSettingDlg, CDataSettingsDlgBase)

CSettingDlg::CSettingDlg(CFlawDlg* pMain)
    : CDataSettingsDlg(IDD, pMain, pMain ? pMain->m_pCommonPage : nullptr, g_FlawPara, &SaveFlawPara), m_pMain(pMain)
{
}

CSettingDlg::~CSettingDlg() = default;

void CSettingDlg::EnablePageControls()
{
    if (m_pCommonPage) m_pCommonPage->EnableControls();
}

void CSettingDlg::LoadBlockFile()
{
    g_FlawPara.Load(kFlawParaFile);
}

void CSettingDlg::KeepComponent()
{
    if (g_UiState.m_bDataTaken != 1 || g_FlawPara.m_nLines == m_paraBackup.m_nLines) return;
    // More lines give the component room for more points: both lists grow to
    // the new size, each new point named by its own place. Fewer lines remove
    // nothing.
    CFrameLockHold lock;
    g_FlawDoc.GrowPointLists(g_FlawPara.m_nLines * g_FlawPara.m_nPointsPerLine, g_FlawPara.m_nPointsPerLine);
}

void CSettingDlg::ApplyBlockToDocument(const CFlawPara* pShown)
{
    CFrameLockHold lock;
    g_FlawPara.ApplyToDocument(&g_FlawDoc, pShown);
}

BOOL CSettingDlg::ChangedHere() const
{
    // Other test lines than the component had grew its point lists too.
    return CDataSettingsDlg::ChangedHere() || g_FlawPara.m_nLines != m_paraBackup.m_nLines;
}

void CSettingDlg::ShowResultsAgain()
{
    m_pMain->RunFlawAnalysis();
    ShowResultsAsTheyStand();
}

void CSettingDlg::ShowResultsAsTheyStand()
{
    m_pMain->RefreshDisplay(2, g_UiState.m_nShownPoint, g_UiState.m_nShownPoint);
}

BOOL CSettingDlg::RunAdvancedSettings(CFlawPara& asShown)
{
    CAdvancedSetting advanced(m_bNewName);
    const BOOL confirmed = advanced.DoModal() == IDOK;
    asShown = advanced.m_asShown;
    return confirmed;
}
