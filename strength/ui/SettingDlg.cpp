#include "strength/ui/SettingDlg.h"

#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "strength/data/ProjectDoc.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthStartup.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CSettingDlg, CDataSettingsDlgBase)

BEGIN_MESSAGE_MAP(CSettingDlg, CDataSettingsDlgBase)
ON_BN_CLICKED(IDC_NETWORK, OnNetwork)
END_MESSAGE_MAP()

CSettingDlg::CSettingDlg(CStrengthDlg* pMain)
    : CDataSettingsDlg(IDD, pMain, pMain ? pMain->m_pCommonPage : nullptr, g_TestPara, &SaveTestPara), m_pMain(pMain)
{
}

CSettingDlg::~CSettingDlg() = default;

void CSettingDlg::LoadBlockFile()
{
    g_TestPara.Load(kStrengthParaFile, static_cast<WORD>(g_UiState.m_nStorageSel));
}

void CSettingDlg::LayoutControls()
{
    LayoutSettingsDialog(this);
    const int w = g_UiState.m_nScreenWidth;
    const int h = g_UiState.m_nScreenHeight;
    if (CWnd* network = GetDlgItem(IDC_NETWORK)) network->MoveWindow(5, 9 * h / 10, 2 * w / 10, h / 10, TRUE);
}

void CSettingDlg::ApplyBlockToDocument(const CTestPara* pShown)
{
    g_TestPara.ApplyToDocument(&g_ProjectDoc, pShown);
}

void CSettingDlg::ShowResultsAgain()
{
    m_pMain->ComputeStrength();
    ShowResultsAsTheyStand();
}

void CSettingDlg::ShowResultsAsTheyStand()
{
    m_pMain->RefreshDisplay(2, g_UiState.m_nShownPoint);
}

void CSettingDlg::ShowWithoutResults()
{
    if (m_pMain->m_pResultPage) m_pMain->m_pResultPage->Refresh();
}

BOOL CSettingDlg::RunAdvancedSettings(CTestPara& asShown)
{
    return m_pCommonPage ? m_pCommonPage->RunAdvancedSettings(asShown) : FALSE;
}

void CSettingDlg::OnNetwork()
{
    if (!m_pMain) return;
    if (!m_pMain->HostNetShown()) {
        ShowPromptBox(LoadLangMessage(253, g_UiState.m_strLangFile), u"", 0);
        m_pMain->RunWifiDialog(FALSE);
    }
    if (m_pMain->HostNetShown()) m_pMain->RunLoginDialog();
}
