// CSettingDlg: the crack program's parameter dialog (dialog 134), run modally
// by the main dialog's Para. command. It shows the main dialog's component
// page inside itself and offers OK, Cancel and Advanced. It works on
// g_CrackPara directly and keeps the copy taken when it opened: Cancel puts it
// back (and saves it only after a confirmed zero calibration); OK stores the
// page, completes the open component under its old names when new ones were
// given, saves R8Crack.ini, applies the block to the document and refreshes
// the main screen.
//
// Lifecycle: on the stack of CCrackDlg::OnParam for one modal run, without a
// parent window. The page is borrowed from OnInitDialog until OnOK (after a
// successful check) or OnCancel. The whole block is assigned under the
// sampling block lock, as the acquisition thread reads its sampling fields.
// UI thread only.
#pragma once

#include "crack/data/CrackPara.h"
#include "platform/ui/Dialog.h"

class CCommonSettingPag;
class CCrackDlg;
class CDC;
class CSonicComponent;

class CSettingDlg : public CDialog {
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };
    enum { IDC_TAB = 1001, IDC_ADVANCED = 1024 };

    // `pMain` lends its component page and completes, resets and refreshes
    // its component.
    explicit CSettingDlg(CCrackDlg* pMain);
    ~CSettingDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;

    void AttachPage();
    void RefillProjectList();
    void ShowPage();
    void EnablePageControls();

    int m_bNewName = 0;
    CCrackPara m_paraSaved;
    CSonicComponent* m_pCurRecord = nullptr;
    CCommonSettingPag* m_pPage = nullptr;

protected:
    void OnOK() override;
    void OnAdvanced();
    void OnSelchangeTab(NMHDR* pNMHDR, LRESULT* pResult);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    void ReturnPage();
    CCrackDlg* m_pMain;
};
