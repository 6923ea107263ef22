// CDataSettingsPage: what the testing programs' general settings pages share:
// the project box (1019) and the component name (1023) with their New buttons
// (1021, 1022), the look, and the new-name flag of the settings dialog that
// holds the page. Each program's page adds its own fields, fills and checks
// them against its own parameter block.
//
// Lifecycle: one page for the whole run, created hidden as a child of the main
// dialog; a settings dialog borrows it (SetParent), lends it its new-name flag
// (m_pNewName) and gives both back when it closes. UI thread only.
//
// Typed names pass the name check and must fit their fields: one that does
// not is refused with the message of its reason, never cut.
#pragma once

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/PropertyPage.h"

class CDC;

class CDataSettingsPage : public CPropertyPage {
    DECLARE_DYNAMIC(CDataSettingsPage)
public:
    enum { IDC_PROJECT = 1019, IDC_NEW_PROJECT = 1021, IDC_NEW_COMPONENT = 1022, IDC_COMPONENT = 1023 };

    // `extension` of the component files; the field widths of the project and
    // the component names with their terminators.
    CDataSettingsPage(UINT nIDTemplate, LPCTSTR extension, std::size_t projectBytes, std::size_t componentBytes);

    // Language texts, scaling into the settings-page rectangle, the fields
    // filled and enabled.
    BOOL OnInitDialog() override;

    virtual void FillProjectList() = 0;
    virtual void EnableControls() = 0;
    // The folder that holds the project folders.
    virtual CString DataRoot() const = 0;

    CString GetProjectText() const;
    // TRUE when the component's file exists in the project typed in the
    // project box; with bShow an existing file also shows MSG_111. A name that
    // cannot be a path component names no file.
    BOOL ComponentExists(const CString& component, BOOL bShow);
    // The project box filled with the data root's project folders and
    // `project` selected (appended when no folder has exactly its name).
    void FillProjectBox(const CString& project);
    // 0 (after the message naming why) when the component or the project
    // typed cannot be stored in its field; else 1.
    BOOL NamesStorable(const CString& component, const CString& project);
    // The typed project added to the box when no entry is exactly it.
    void KeepProjectListed(const CString& project);
    // The page's fields read and the names checked before they are stored:
    // an empty component (MSG_112), names that cannot be stored (the message
    // of the reason), a component whose file exists when it would start a new
    // component (no data taken, or a new name; MSG_111). FALSE after the
    // message; TRUE with the typed project listed and in `project`.
    BOOL CheckTypedNames(CString& project);

    // The holding settings dialog's new-name flag; NULL while the page sits
    // in the main dialog (there it counts as 0).
    int* m_pNewName = nullptr;
    BOOL HasNewName() const { return m_pNewName && *m_pNewName == 1; }
    // TRUE when OK would store names whose file must not exist yet: nothing
    // is measured (a new component), a new name was given, or the names in
    // the boxes are not those the measured points belong to, however they got
    // there (the last opened file fills the component box).
    BOOL StoresUnderAnotherName(const CString& project) const;

    // The names the component in hand was measured under, as the settings
    // dialog found them in the block when it opened.
    CString m_strMeasuredProject;
    CString m_strMeasuredComponent;

    CComboBox m_cbProject;
    CButton m_btnNewProject;
    CButton m_btnNewComponent;
    CString m_strComponent = u"GJ-1";

protected:
    // The shared controls' exchange, for the programs' DoDataExchange.
    void ExchangeNames(CDataExchange* pDX);
    void OnNewProject();
    void OnNewComponent();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    LPCTSTR m_szExtension;
    std::size_t m_nProjectBytes;
    std::size_t m_nComponentBytes;
};
