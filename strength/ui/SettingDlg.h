// CSettingDlg: the parameter dialog of the strength program (dialog 134), run
// modally by the main dialog's Para. command, on the framework's
// CDataSettingsDlg over g_TestPara. It shows the main dialog's common settings
// page inside itself and offers OK, Cancel, Advanced and Network. OK stores
// the page, completes the measured component under its old names when new
// ones were given (a failed save keeps the dialog open), saves the parameter
// file, applies it to the document and refreshes the main screen.
#pragma once

#include "framework/DataSettingsDlg.h"
#include "strength/data/TestPara.h"
#include "strength/ui/CommonSettingPag.h"

class CStrengthDlg;

class CSettingDlg : public CDataSettingsDlg<CTestPara, CCommonSettingPag> {
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };
    enum { IDC_NETWORK = 1023 };

    // `pMain` lends its common settings page and completes, resets and
    // refreshes its component.
    explicit CSettingDlg(CStrengthDlg* pMain);
    ~CSettingDlg() override;

    BOOL OnInitDialog() override;

    void LayoutControls();

protected:
    void OnOK() override;
    void OnAdvanced();
    void OnNetwork();

    DECLARE_MESSAGE_MAP()

private:
    CStrengthDlg* m_pMain;
};
