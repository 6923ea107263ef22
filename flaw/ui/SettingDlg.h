// CSettingDlg: the flaw program's parameter dialog (dialog 134), run modally by
// the main dialog's Para. command. It shows the main dialog's common settings
// page inside itself and offers OK, Cancel and Advanced. It works on
// g_FlawPara directly and keeps the copy taken when it opened: Cancel puts it
// back; OK stores the page, completes the measured component under its old
// names when new ones were given (and starts an empty one), extends the
// measured component's point lists to more test lines, saves the parameter
// file, applies it to the document and refreshes the main screen.
//
// Lifecycle: on the stack of CFlawDlg::OnParam for one modal run, without a
// parent window. The page is borrowed from OnInitDialog until OnOK (after a
// successful validation) or OnCancel. The whole block is assigned under the
// sampling block lock, as the acquisition thread reads its sampling fields.
// UI thread only.
#pragma once

#include "flaw/data/FlawPara.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TabCtrl.h"

class CCommonSettingPag;
class CDC;
class CFlawDlg;

class CSettingDlg : public CDialog {
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };
    enum { IDC_TAB = 1001, IDC_ADVANCED = 1024 };

    // `pMain` lends its common settings page and completes, resets and
    // refreshes its component.
    explicit CSettingDlg(CFlawDlg* pMain);
    ~CSettingDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void LayoutControls();

    int m_bNewName = 0;
    CFlawPara m_paraBackup;
    CTabCtrl m_tabCtrl;
    CButton m_btnOK;
    CButton m_btnCancel;
    CCommonSettingPag* m_pCommonPage = nullptr;
    CButton m_btnAdvanced;

protected:
    void OnOK() override;
    // The advanced settings; a zero calibration or a factory reset asked for
    // there ends this dialog as cancelled (the calibration's sampling kept).
    void OnAdvanced();
    void OnSelchangeTab(NMHDR* pNMHDR, LRESULT* pResult);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    void ReturnCommonPage();
    CFlawDlg* m_pMain;
};
