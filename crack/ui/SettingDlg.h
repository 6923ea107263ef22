// CSettingDlg: the crack program's parameter dialog (dialog 134), the
// framework's CDataSettingsDlg over g_CrackPara with the main dialog's
// component page inside it. Beside the shared OK: with no data taken the
// display starts empty; the depths are computed again only for a crack that
// holds points. Advanced runs the crack program's sampling settings.
#pragma once

#include "crack/data/CrackPara.h"
#include "crack/ui/AdvancedSetting.h"
#include "crack/ui/CommonSettingPag.h"
#include "framework/DataSettingsDlg.h"

class CCrackDlg;

class CSettingDlg : public CDataSettingsDlg<CCrackPara, CCommonSettingPag>
{
    DECLARE_DYNAMIC(CSettingDlg)
public:
    enum { IDD = 134 };

    // `pMain` lends its component page and completes, resets and refreshes
    // its component.
    explicit CSettingDlg(CCrackDlg* pMain);
    ~CSettingDlg() override;

    // The page's names, start and step shown again from the block, as its
    // FillProjectList gives them; nothing while no page is attached.
    void RefillProjectList();
    // The attached page shown.
    void ShowPage();
    // The page's enabled states set again, as its EnableControls gives them;
    // nothing while no page is attached. Nothing in the program calls it.
    void EnablePageControls();

protected:
    void LoadBlockFile() override;
    // The template's controls take the second font before they are placed.
    void LayoutControls() override;
    void KeepComponent() override;
    void ApplyBlockToDocument(const CCrackPara* pShown) override;
    BOOL HasResults() const override;
    void ShowResultsAgain() override;
    void ShowResultsAsTheyStand() override;
    // A confirmed zero calibration or factory reset ends this dialog as
    // cancelled.
    BOOL RunAdvancedSettings(CCrackPara& asShown) override;

private:
    CCrackDlg* m_pMain;
};
