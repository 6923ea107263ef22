// CSettingDlg: the flaw program's parameter dialog (dialog 134), run modally by
// the main dialog's Para. command, on the framework's CDataSettingsDlg over
// g_FlawPara. It shows the main dialog's common settings page inside itself
// and offers OK, Cancel and Advanced. OK stores the page, completes the
// measured component under its old names when new ones were given (and starts
// an empty one), extends the measured component's point lists to more test
// lines, saves the parameter file, applies it to the document and refreshes
// the main screen.
#pragma once

#include "flaw/data/FlawPara.h"
#include "flaw/ui/CommonSettingPag.h"
#include "framework/DataSettingsDlg.h"

class CFlawDlg;

class CSettingDlg : public CDataSettingsDlg<CFlawPara, CCommonSettingPag> {
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };

    // `pMain` lends its common settings page and completes, resets and
    // refreshes its component.
    explicit CSettingDlg(CFlawDlg* pMain);
    ~CSettingDlg() override;

    BOOL OnInitDialog() override;

    void LayoutControls();

protected:
    void OnOK() override;
    // The advanced settings; a zero calibration or a factory reset asked for
    // there ends this dialog as cancelled (the calibration's sampling kept).
    void OnAdvanced();

    DECLARE_MESSAGE_MAP()

private:
    CFlawDlg* m_pMain;
};
