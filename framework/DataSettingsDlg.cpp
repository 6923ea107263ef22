/*
 * Holds the window side every settings dialog shares: binding its controls, its colours, and
 * lending the main dialog's settings page. LendPage makes the page a child of this dialog, points
 * its new-name flag at m_bNewName and hands it the measured names, then refills, enables and shows
 * it. TakeBackPage gives the page back to the main dialog and clears that pointer; it has to run
 * before this dialog's window goes away, as a child window is destroyed with its parent.
 */
#include "framework/DataSettingsDlg.h"

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CDataSettingsDlgBase, CDialog)

BEGIN_MESSAGE_MAP(CDataSettingsDlgBase, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnSelchangeTab)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDC_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CDataSettingsDlgBase::CDataSettingsDlgBase(UINT nIDTemplate, CTestMainDlg* pMain)
    : CDialog(nIDTemplate, nullptr), m_pMainDlg(pMain)
{
}

void CDataSettingsDlgBase::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TAB, m_tabCtrl);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_ADVANCED, m_btnAdvanced);
}

void CDataSettingsDlgBase::ApplyLookOnOpen()
{
    ApplyLangToDialog(this, m_nIDTemplate, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcScreen);
}

HBRUSH CDataSettingsDlgBase::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // CommonCtlColor's brush is what gets returned for every kind of control, built from the UI
    // state's colours and brushes.
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}

void CDataSettingsDlgBase::LendPage(CDataSettingsPage* pPage, const CString& measuredProject,
                                    const CString& measuredComponent)
{
    // The tab control is hidden whether or not a page is lent, so the page alone holds its place.
    if (CWnd* tab = GetDlgItem(IDC_TAB)) tab->ShowWindow(SW_HIDE);
    if (pPage && pPage->GetSafeHwnd()) {
        pPage->SetParent(this);
        // From here, New project and New component set this dialog's m_bNewName, which OK reads to
        // decide whether the measured component is completed under its old names.
        pPage->m_pNewName = &m_bNewName;
        pPage->m_strMeasuredProject = measuredProject;
        pPage->m_strMeasuredComponent = measuredComponent;
        pPage->FillProjectList();
        pPage->EnableControls();
        pPage->ShowWindow(SW_SHOW);
    }
    // Pushes the dialog's own members into its controls once the page is in place.
    UpdateData(FALSE);
}

void CDataSettingsDlgBase::TakeBackPage(CDataSettingsPage* pPage)
{
    // A page without a window is left where it is.
    if (!pPage || !pPage->GetSafeHwnd()) return;
    pPage->SetParent(m_pMainDlg);
    // Cleared so that later new-name clicks on the page no longer write into a dialog that has
    // ended.
    pPage->m_pNewName = nullptr;
    pPage->ShowWindow(SW_HIDE);
}
