#include "flaw/ui/SettingDlg.h"

#include "acquisition/SamplingBlock.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/ui/AdvancedSetting.h"
#include "flaw/ui/CommonSettingPag.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBoxApi.h"

IMPLEMENT_DYNAMIC(CSettingDlg, CDialog)

BEGIN_MESSAGE_MAP(CSettingDlg, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnSelchangeTab)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDC_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CSettingDlg::CSettingDlg(CFlawDlg* pMain)
    : CDataSettingsDlg(IDD, pMain, g_FlawPara, &SaveFlawPara), m_pMain(pMain)
{
}

CSettingDlg::~CSettingDlg() = default;

BOOL CSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    OpenOnBlock([] { g_FlawPara.Load(kFlawParaFile); });
    LayoutControls();
    AttachPage(m_pMain ? m_pMain->m_pCommonPage : nullptr);
    return TRUE;
}

void CSettingDlg::LayoutControls()
{
    LayoutSettingsDialog(this);
}

void CSettingDlg::OnOK()
{
    if (!m_pCommonPage || !m_pCommonPage->ValidateAndStore()) return;

    if (g_UiState.m_bDataTaken == 1) {
        if (m_bNewName == 1) {
            // The measured component is completed and saved under the names it
            // was measured with; the new names start the next one. A component
            // that could not be saved stays, and so does the dialog.
            if (!CompleteUnderOldNames()) return;
            m_pMain->ResetDisplay();
        } else if (g_FlawPara.m_nLines != m_paraBackup.m_nLines) {
            // More lines give the component room for more points: both lists
            // grow to the new size, each new point named by its own place.
            // Fewer lines remove nothing.
            CFrameLockHold lock;
            g_FlawDoc.GrowPointLists(g_FlawPara.m_nLines * g_FlawPara.m_nPointsPerLine, g_FlawPara.m_nPointsPerLine);
        }
    }

    SaveFlawPara();
    {
        CFrameLockHold lock;
        g_FlawPara.ApplyToDocument(&g_FlawDoc);
    }
    if (g_UiState.m_bDataTaken == 1) {
        g_UiState.m_bModified = 1;
        m_pMain->RunFlawAnalysis();
        m_pMain->RefreshDisplay(2, g_UiState.m_nShownPoint, g_UiState.m_nShownPoint);
    }
    ReturnPage();
    CDialog::OnOK();
}

void CSettingDlg::OnAdvanced()
{
    CAdvancedSetting advanced(m_bNewName);
    advanced.DoModal();
    EndAfterAdvanced();
}
