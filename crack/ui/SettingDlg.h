// CSettingDlg: the crack program's parameter dialog (dialog 134), run modally
// by the main dialog's Para. command, on the framework's CDataSettingsDlg over
// g_CrackPara. It shows the main dialog's component page inside itself and
// offers OK, Cancel and Advanced. OK stores the page, completes the open
// component under its old names when new ones were given, saves R8Crack.ini,
// applies the block to the document and refreshes the main screen.
#pragma once

#include "crack/data/CrackPara.h"
#include "crack/ui/AdvancedSetting.h"
#include "crack/ui/CommonSettingPag.h"
#include "framework/DataSettingsDlg.h"

class CCrackDlg;
class CSonicComponent;

class CSettingDlg : public CDataSettingsDlg<CCrackPara, CCommonSettingPag> {
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };

    // `pMain` lends its component page and completes, resets and refreshes
    // its component.
    explicit CSettingDlg(CCrackDlg* pMain);
    ~CSettingDlg() override;

    BOOL OnInitDialog() override;

    CSonicComponent* m_pCurRecord = nullptr;

protected:
    void OnOK() override;
    void OnAdvanced();

    DECLARE_MESSAGE_MAP()

private:
    CCrackDlg* m_pMain;
};
