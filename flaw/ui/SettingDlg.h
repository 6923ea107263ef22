// CSettingDlg: the flaw program's parameter dialog (dialog 134), the
// framework's CDataSettingsDlg over g_FlawPara with the main dialog's common
// settings page inside it. Beside the shared OK: without new names, more test
// lines extend the measured component's point lists; the flaw analysis runs
// again on the measured points when the OK changed something. Advanced runs
// the flaw program's advanced settings, whose sampling fields stay open after
// a new name.
#pragma once

#include "flaw/data/FlawPara.h"
#include "flaw/ui/CommonSettingPag.h"
#include "framework/DataSettingsDlg.h"

class CFlawDlg;

class CSettingDlg : public CDataSettingsDlg<CFlawPara, CCommonSettingPag>
{
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };

    // `pMain` lends its common settings page and completes, resets and
    // refreshes its component.
    explicit CSettingDlg(CFlawDlg* pMain);
    ~CSettingDlg() override;

    // The page's enabled states set again, as its EnableControls gives them;
    // nothing while no page is attached. Nothing in the program calls it.
    void EnablePageControls();

protected:
    void LoadBlockFile() override;
    void KeepComponent() override;
    void ApplyBlockToDocument(const CFlawPara* pShown) override;
    BOOL ChangedHere() const override;
    void ShowResultsAgain() override;
    void ShowResultsAsTheyStand() override;
    // A zero calibration or a factory reset asked for there ends this dialog
    // as cancelled (the calibration's sampling kept).
    BOOL RunAdvancedSettings(CFlawPara& asShown) override;

private:
    CFlawDlg* m_pMain;
};
