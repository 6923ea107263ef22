// CSettingDlg: the strength program's parameter dialog (dialog 134), the
// framework's CDataSettingsDlg over g_TestPara with the main dialog's common
// settings page inside it, and a Network button (the WLAN dialog when the
// host network is not up, then the login). Beside the shared OK: the block is
// read from its file on the storage chosen; with data taken the strength is
// computed again only when the dialog changed the block; with no data taken
// the result page is refreshed. Advanced runs the strength program's advanced settings through
// the page, which follows a change of the rule.
#pragma once

#include "framework/DataSettingsDlg.h"
#include "strength/data/TestPara.h"
#include "strength/ui/CommonSettingPag.h"

class CStrengthDlg;

class CSettingDlg : public CDataSettingsDlg<CTestPara, CCommonSettingPag>
{
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };
    enum { IDC_NETWORK = 1023 };

    // `pMain` lends its common settings page and completes, resets and
    // refreshes its component.
    explicit CSettingDlg(CStrengthDlg* pMain);
    ~CSettingDlg() override;

protected:
    void LoadBlockFile() override;
    // The shared layout, and Network at the left of the bottom row.
    void LayoutControls() override;
    void ApplyBlockToDocument(const CTestPara* pShown) override;
    void ShowResultsAgain() override;
    void ShowResultsAsTheyStand() override;
    void ShowWithoutResults() override;
    BOOL RunAdvancedSettings(CTestPara& asShown) override;
    void OnNetwork();

    DECLARE_MESSAGE_MAP()

private:
    CStrengthDlg* m_pMain;
};
