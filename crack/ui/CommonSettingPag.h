// CCommonSettingPag: the crack program's page of general settings (dialog
// 135): project box and component name with their New buttons (the shared
// CDataSettingsPage), the start distance and the step of the points. It loads
// its fields from g_CrackPara and checks and stores them back on the settings
// dialog's OK.
//
// Lifecycle: one page for the whole run, created hidden as a child of the main
// dialog; the settings dialog borrows it while it is open. UI thread only.
#pragma once

#include "framework/DataSettingsPage.h"

class CCrackPara;

class CCommonSettingPag : public CDataSettingsPage
{
    DECLARE_DYNAMIC(CCommonSettingPag)
public:
    enum { IDD = 135 };
    enum { IDC_ADVANCED = 1024, IDC_START = 1125, IDC_DISTANCE = 1126, IDC_STEP = 1127 };

    CCommonSettingPag();

    void DoDataExchange(CDataExchange* pDX) override;

    // The project box filled with the storage's project folders, the block's
    // project selected, and the fields loaded from g_CrackPara.
    void FillProjectList() override;
    // The project box locked while a crack is set up and no new name was given.
    void EnableControls() override;
    // 0 (after its message) when the component name is empty, not storable,
    // or names an existing file when a new one is due; else the page goes into
    // g_CrackPara and 1 is returned.
    BOOL ValidateAndStore() override;
    // The page's fields as they stand into `into`, the names left out: at OK
    // into the block, and as the settings dialog opens into the block as the
    // page shows it.
    void StoreFields(CCrackPara& into) const;

    float m_fDistance = 200.0f;
    float m_fStep = 50.0f;
    float m_fStart = 100.0f;

protected:
    // Distance, start and step on the pad.
    BOOL TapField(const MSG* pMsg) override;
    // The pads of the number fields, which also read what keys typed there.
    std::vector<TypedField> NumberPads() const;
};
