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
// Names typed or taken from the storage pass the name check and must fit their
// fields (99 / 19 GBK bytes): a typed name that does not is refused with
// MSG_110 / MSG_111, a folder that does not is not listed. Nothing is cut.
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
        IDC_ROWS = 1125,
        IDC_DISTANCE = 1126,
        IDC_COLUMNS = 1127,
    };

    CCommonSettingPag();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    // The project box filled with the storage's project folders, the block's
    // project selected (appended when no folder has exactly its name), and the
    // fields loaded from g_FlawPara.
    void FillProjectList();
    // The project box and the columns locked while data is taken and no new
    // name was given; rows and distance stay editable.
    void EnableControls();
    // FALSE (after its message) when the component name is empty, not storable
    // or names an existing file when a new one is due; else the page goes into
    // g_FlawPara.
    BOOL ValidateAndStore();
    // TRUE when the component's file exists in the project typed in the project
    // box. With bShow an existing file also shows MSG_111. A name that cannot
    // be a path component names no file.
    BOOL ComponentExists(const CString& project, const CString& component, BOOL bShow);
    CString GetProjectText() const;

    SHORT m_nRows = 10;
    float m_fDistance = 200.0f;
    SHORT m_nColumns = 10;
    CComboBox m_cbProject;
    CString m_strComponent = u"GJ-1";
    CButton m_btnNewProject;
    CButton m_btnNewComponent;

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
