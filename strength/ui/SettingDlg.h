// CSettingDlg: the parameter dialog of the strength program (dialog 134), run
// modally by the main dialog's Para. command. It shows the main dialog's
// common settings page inside itself and offers OK, Cancel, Advanced and
// Network. It works on g_TestPara directly and keeps the copy taken when it
// opened: Cancel puts it back; OK stores the page, completes the measured
// component under its old names when new ones were given, saves the parameter
// file, applies it to the document and refreshes the main screen.
//
// Lifecycle: on the stack of CStrengthDlg::OnParam for one modal run, without
// a parent window. The page is borrowed from OnInitDialog until OnOK (after a
// successful validation) or OnCancel, and is then again a hidden child of the
// main dialog. The whole block is assigned under the sampling block lock, as
// the acquisition thread reads its sampling fields. UI thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TabCtrl.h"
#include "strength/data/TestPara.h"

class CCommonSettingPag;
class CDC;
class CStrengthDlg;

class CSettingDlg : public CDialog {
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };
    enum { IDC_TAB = 1001, IDC_NETWORK = 1023, IDC_ADVANCED = 1024 };

    // `pMain` lends its common settings page and completes, resets and
    // refreshes its component.
    explicit CSettingDlg(CStrengthDlg* pMain);
    ~CSettingDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void LayoutControls();
    void AttachCommonPage();

    int m_bNewName = 0;
    CTestPara m_paraBackup;
    CTabCtrl m_tabCtrl;
    CButton m_btnOK;
    CButton m_btnCancel;
    CCommonSettingPag* m_pCommonPage = nullptr;
    CButton m_btnAdvanced;

protected:
    void OnOK() override;
    void OnAdvanced();
    void OnNetwork();
    void OnSelchangeTab(NMHDR* pNMHDR, LRESULT* pResult);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    // The page back to the main dialog, hidden.
    void ReturnCommonPage();
    CStrengthDlg* m_pMain;
};
