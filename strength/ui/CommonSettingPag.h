// CCommonSettingPag: the page of the strength program's general settings
// (dialog 135): project box and component name with their New buttons, test
// areas, points per area, test method with its drawing, the distances and the
// corner legs, surface, angle and design grade. It loads its fields from
// g_TestPara, checks and stores them back, and tells the main dialog's Save
// command whether a component file exists.
//
// Lifecycle: one page for the whole run. The main dialog constructs it and
// creates its window as a hidden child of itself when it opens; the settings
// dialog borrows it while it is open (SetParent, with its new-name flag) and
// gives it back hidden. UI thread only. The project box, the component name,
// their New buttons and the look are the framework's CDataSettingsPage.
//
// Names typed, taken from the storage or from the user parameters pass the name
// check and must fit their fields (99 / 19 GBK bytes): a typed name that does
// not is refused with the page's own message, a folder that does not is not
// listed, a remembered one is ignored. Nothing is ever cut.
#pragma once

#include <initializer_list>

#include "framework/DataSettingsPage.h"
#include "platform/base/CString.h"
#include "platform/gdi/Bitmap.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Static.h"

class CTestPara;

class CCommonSettingPag : public CDataSettingsPage
{
    DECLARE_DYNAMIC(CCommonSettingPag)
public:
    enum { IDD = 135 };
    enum {
        // The shared fields again in this list, so that tables of the page's
        // controls hold one type.
        IDC_PROJECT = CDataSettingsPage::IDC_PROJECT,
        IDC_COMPONENT = CDataSettingsPage::IDC_COMPONENT,
        IDC_ADVANCED = 1024,
        IDC_METHOD_PICTURE = 1030,
        IDC_AREA_COUNT = 1125,
        IDC_DISTANCE = 1126,
        IDC_POINT_COUNT = 1127,
        IDC_METHOD = 1128,
        IDC_L1 = 1129,
        IDC_L2 = 1130,
        IDC_SURFACE = 1131,
        IDC_ANGLE = 1132,
        IDC_GRADE = 1133,
        IDC_DEFAULT_RM = 1134,
        IDC_DISTANCE2 = 1135,
    };

    CCommonSettingPag();
    ~CCommonSettingPag() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The project box filled with the project folders of the current storage,
    // the block's project selected (appended when no folder has its name), and
    // every field loaded from g_TestPara.
    void FillProjectList() override;
    // The project box alone filled and showing g_TestPara's project (after File
    // and after a reset changed it while the page was hidden).
    void ShowProject();
    // Locks the project box, areas, points, distance and method while data is
    // taken and no new name was given.
    void EnableControls() override;
    // FALSE (after its message) when the component name is empty, not storable
    // or names an existing file; else the page goes into g_TestPara.
    BOOL ValidateAndStore() override;
    // The page's fields as they stand into `into`, the names left out: at OK
    // into g_TestPara, and as the settings dialog opens into the block as the
    // page shows it.
    void StoreFields(CTestPara& into) const;
    // The settings dialog's Advanced: the advanced settings, then the page
    // follows a change of the rule there unless a zero calibration or a
    // factory reset was asked for (that ends the settings dialog). TRUE when
    // the advanced settings were confirmed; `asShown` takes the block as
    // their fields showed it before anything was typed.
    BOOL RunAdvancedSettings(CTestPara& asShown);
    void ShowCornerFields(BOOL bShow);
    // The fields the rule fixes or offers: the highway rule's six points and
    // surface method, the second distance, the corner legs.
    void ApplyRuleLimits();

    SHORT m_nAreaCount = 10;
    SHORT m_nPointCount = 10;
    float m_fDistance = 200.0f;
    float m_fDistance2 = 450.0f;
    CStatic m_picMethod;
    CBitmap m_bmpMethod[5];
    float m_fL1 = 50.0f;
    float m_fL2 = 50.0f;
    float m_fDefaultRm = 0.0f;
    CEdit m_editMethod;

    // The method a component's block names: its own when it is one of the
    // three; a value the page does not know (55, what a new component carried
    // before it kept its method) is the corner method when the distance is
    // the corner distance of the legs, else the opposed one.
    static int KnownMethod(const CTestPara& para);

protected:
    // Distances, legs, areas and the default Rm on the pad (new legs give
    // the corner distance); points, method, surface, angle and grade from
    // their tables (the highway rule fixes points and method).
    BOOL TapField(const MSG* pMsg) override;
    // The pads of the number fields, which also read what keys typed there.
    std::vector<TypedField> NumberPads() const;

private:
    // The method row the method field shows.
    int ShownMethod() const;
    void ShowMethodPicture(int method);
    void SetCornerDistance();
    void ShowControls(std::initializer_list<int> ids, BOOL bShow);
    void EnableFields(std::initializer_list<int> ids, BOOL bEnable);
};
