#include "strength/ui/SettingDlg.h"

#include "acquisition/SamplingBlock.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBoxApi.h"
#include "strength/data/ProjectDoc.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthStartup.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CSettingDlg, CDialog)

BEGIN_MESSAGE_MAP(CSettingDlg, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnSelchangeTab)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDC_ADVANCED, OnAdvanced)
ON_BN_CLICKED(IDC_NETWORK, OnNetwork)
END_MESSAGE_MAP()

CSettingDlg::CSettingDlg(CStrengthDlg* pMain)
    : CDataSettingsDlg(IDD, pMain, g_TestPara, &SaveTestPara), m_pMain(pMain)
{
}

CSettingDlg::~CSettingDlg() = default;

BOOL CSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    OpenOnBlock([] { g_TestPara.Load(kStrengthParaFile, static_cast<WORD>(g_UiState.m_nStorageSel)); });
    LayoutControls();
    AttachPage(m_pMain ? m_pMain->m_pCommonPage : nullptr);
    return TRUE;
}

void CSettingDlg::LayoutControls()
{
    const int w = g_UiState.m_nScreenWidth;
    const int h = g_UiState.m_nScreenHeight;
    m_tabCtrl.MoveWindow(0, 0, w, 9 * h / 10 - 3, TRUE);
    m_btnOK.MoveWindow(7 * w / 25, 9 * h / 10, w / 5, h / 10, TRUE);
    m_btnCancel.MoveWindow(13 * w / 25, 9 * h / 10, w / 5, h / 10, TRUE);
    m_btnAdvanced.MoveWindow(20 * w / 25, 9 * h / 10, 2 * w / 10, h / 10, TRUE);
    if (CWnd* network = GetDlgItem(IDC_NETWORK)) network->MoveWindow(5, 9 * h / 10, 2 * w / 10, h / 10, TRUE);
}

void CSettingDlg::OnOK()
{
    if (!m_pCommonPage || !m_pCommonPage->ValidateAndStore()) return;

    if (g_UiState.m_bDataTaken == 1 && m_bNewName == 1) {
        // The measured component is completed and saved under the names it was
        // measured with; the new names start the next one.
        // The save said why; the dialog stays open with the component kept.
        if (!CompleteUnderOldNames()) return;
        m_pMain->ResetDisplay();
    }

    SaveTestPara();
    g_TestPara.ApplyToDocument(&g_ProjectDoc);

    if (g_UiState.m_bDataTaken == 1) {
        g_UiState.m_bModified = 1;
        m_pMain->ComputeStrength();
        m_pMain->RefreshDisplay(2, g_UiState.m_nShownPoint);
    } else if (m_pMain->m_pResultPage) {
        m_pMain->m_pResultPage->Refresh();
    }

    ReturnPage();
    CDialog::OnOK();
}

void CSettingDlg::OnAdvanced()
{
    if (m_pCommonPage) m_pCommonPage->OnAdvanced();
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
