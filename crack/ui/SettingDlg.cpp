#include "crack/ui/SettingDlg.h"

#include "acquisition/SamplingBlock.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CommonSettingPag.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/UiState.h"

IMPLEMENT_DYNAMIC(CSettingDlg, CDialog)

BEGIN_MESSAGE_MAP(CSettingDlg, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnSelchangeTab)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDC_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CSettingDlg::CSettingDlg(CCrackDlg* pMain)
    : CDataSettingsDlg(IDD, pMain, g_CrackPara, &SaveCrackPara), m_pMain(pMain)
{
}

CSettingDlg::~CSettingDlg() = default;

BOOL CSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    OpenOnBlock([] { g_CrackPara.Load(kCrackParaFile); });
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SetFont(&g_UiState.m_fonts[1], TRUE);
    LayoutSettingsDialog(this);
    AttachPage(m_pMain ? m_pMain->m_pCommonPage : nullptr);
    return TRUE;
}

void CSettingDlg::OnOK()
{
    if (!m_pCommonPage || !m_pCommonPage->ApplyToParameters()) return;

    if (g_UiState.m_bDataTaken == 1) {
        if (m_bNewName == 1) {
            // The open component is completed under the names it was measured
            // with; the new names start the next one. A component that could
            // not be saved stays, and so does the dialog.
            if (!CompleteUnderOldNames()) return;
            m_pMain->ResetDisplay();
        }
    } else {
        m_pMain->ResetDisplay();
    }

    SaveCrackPara();
    {
        CFrameLockHold lock;
        g_CrackPara.ApplyToDocument(&g_CrackDoc);
    }
    m_pCurRecord = g_CrackDoc.HasCurrentRecord() ? &g_CrackDoc.CurrentSampling() : nullptr;
    if (g_UiState.m_bDataTaken == 1 && m_pCurRecord && m_pCurRecord->m_nPointCount > 0) {
        g_UiState.m_bModified = 1;
        m_pMain->ComputeDepths();
        m_pMain->RefreshDisplay(2, g_UiState.m_nShownPoint);
    }
    ReturnPage();
    CDialog::OnOK();
}

void CSettingDlg::OnAdvanced()
{
    if (m_pCommonPage) m_pCommonPage->OnAdvanced();
}
