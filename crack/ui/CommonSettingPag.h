// CCommonSettingPag: the crack program's page of general settings (dialog
// 135): project box and component name with their New buttons, the start
// distance and the step of the points. It loads its fields from g_CrackPara
// and checks and stores them back on the settings dialog's OK.
//
// Lifecycle: one page for the whole run, created hidden as a child of the main
// dialog; the settings dialog borrows it while it is open (SetParent) and gives
// it back hidden. UI thread only.
//
// Typed names pass the name check and must fit their fields (99 / 19 GBK
// bytes): one that does not is refused with MSG_110 / MSG_111, never cut. The
// project in the box is the folder of exactly that name (case ignored).
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/PropertyPage.h"

class CDC;
class CSettingDlg;

class CCommonSettingPag : public CPropertyPage {
    DECLARE_DYNAMIC(CCommonSettingPag)
public:
    enum { IDD = 135 };
    enum {
        IDC_PROJECT = 1019,
        IDC_NEW_PROJECT = 1021,
        IDC_NEW_COMPONENT = 1022,
        IDC_COMPONENT = 1023,
        IDC_ADVANCED = 1024,
        IDC_START = 1125,
        IDC_DISTANCE = 1126,
        IDC_STEP = 1127,
    };

    CCommonSettingPag();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    // The project box filled with the storage's project folders, the block's
    // project selected (appended when no folder has exactly its name), and the
    // fields loaded from g_CrackPara.
    void FillProjectList();
    // The project box locked while a crack is set up and no new name was given.
    void EnableControls();
    // 0 (after its message) when the component name is empty, not storable,
    // or names an existing file when a new one is due; else the page goes into
    // g_CrackPara and 1 is returned.
    BOOL ApplyToParameters();
    // TRUE when the component's file exists in the project typed in the
    // project box; with bShow an existing file also shows MSG_111.
    BOOL ComponentExists(const CString& component, BOOL bShow);
    CString GetProjectText() const;
    // The advanced settings; a confirmed zero calibration or factory reset
    // ends the settings dialog as cancelled.
    void OnAdvanced();

    float m_fDistance = 200.0f;
    CButton m_btnNewProject;
    CButton m_btnNewComponent;
    float m_fStep = 50.0f;
    float m_fStart = 100.0f;
    CComboBox m_cbProject;
    CString m_strComponent = u"GJ-1";

protected:
    void OnNewProject();
    void OnNewComponent();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    // The settings dialog that holds the page; NULL while it sits in the main dialog.
    CSettingDlg* Host() const;
    BOOL HasNewName() const;
};
