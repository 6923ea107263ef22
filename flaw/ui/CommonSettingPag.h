// CCommonSettingPag: the flaw program's page of general settings (dialog 135):
// project box and component name with their New buttons, test lines, points
// per line and the distance. It loads its fields from g_FlawPara, checks and
// stores them back, and tells the main dialog's Save command whether a
// component file exists.
//
// Lifecycle: one page for the whole run, created hidden as a child of the main
// dialog; the settings dialog borrows it while it is open (SetParent) and gives
// it back hidden. UI thread only.
//
// The project box, the component name and their New buttons are the shared
// CDataSettingsPage's.
#pragma once

#include "framework/DataSettingsPage.h"

class CFlawPara;

class CCommonSettingPag : public CDataSettingsPage
{
    DECLARE_DYNAMIC(CCommonSettingPag)
public:
    enum { IDD = 135 };
    enum {
        IDC_ADVANCED = 1024,
        IDC_ROWS = 1125,
        IDC_DISTANCE = 1126,
        IDC_COLUMNS = 1127,
    };

    CCommonSettingPag();

    void DoDataExchange(CDataExchange* pDX) override;

    // The project box filled with the storage's project folders, the block's
    // project selected (appended when no folder has exactly its name), and the
    // fields loaded from g_FlawPara.
    void FillProjectList() override;
    // The project box and the columns locked while data is taken and no new
    // name was given; rows and distance stay editable.
    void EnableControls() override;
    // FALSE (after its message) when the component name is empty, not storable
    // or names an existing file when a new one is due; else the page goes into
    // g_FlawPara.
    BOOL ValidateAndStore() override;
    // The page's fields as they stand into `into`, the names left out: at OK
    // into the block, and as the settings dialog opens into the block as the
    // page shows it.
    void StoreFields(CFlawPara& into) const;

    SHORT m_nRows = 10;
    float m_fDistance = 200.0f;
    SHORT m_nColumns = 10;

protected:
    // Distance, lines and points per line on the pad; with points measured the
    // lines cannot drop below those already begun.
    BOOL TapField(const MSG* pMsg) override;
    // The pads of the number fields, which also read what keys typed there.
    std::vector<TypedField> NumberPads() const;
};
