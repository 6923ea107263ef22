// CDataSettingsPage: what the testing programs' general settings pages share:
// the project box (1019) and the component name (1023) with their New buttons
// (1021, 1022), the look, and the new-name flag of the settings dialog that
// holds the page. Each program's page adds its own fields, fills and checks
// them against its own parameter block; what the shared part knows of the
// program (its block's name fields and storage, its data root, its files'
// extension and name widths) it is handed as ProgramFacts.
//
// Lifecycle: one page for the whole run, created hidden as a child of the main
// dialog; a settings dialog borrows it (SetParent), lends it its new-name flag
// (m_pNewName) and gives both back when it closes. UI thread only.
//
// Typed names pass the name check and must fit their fields: one that does
// not is refused with the message of its reason, never cut.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "framework/FieldInput.h"
#include "keyboard/ValueRange.h"
#include "platform/base/CString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/PropertyPage.h"

class CDC;

class CDataSettingsPage : public CPropertyPage, public CTouchedFields
{
    DECLARE_DYNAMIC(CDataSettingsPage)
public:
    enum { IDC_PROJECT = 1019, IDC_NEW_PROJECT = 1021, IDC_NEW_COMPONENT = 1022, IDC_COMPONENT = 1023 };

    // What the page knows of its program: the extension of the component
    // files; the field widths (with their terminators) a typed project and
    // component name must fit; the parameter block's fields the names are
    // shown from and stored into, and its storage (0 card, 1 flash disk);
    // the folder that holds a storage's project folders.
    struct ProgramFacts {
        LPCTSTR pszExtension = u"";
        std::size_t nProjectBytes = 0;
        std::size_t nComponentBytes = 0;
        char* pszProject = nullptr;
        std::size_t nProjectSize = 0;
        char* pszComponent = nullptr;
        std::size_t nComponentSize = 0;
        const WORD* pStorage = nullptr;
        CString (*pfnDataRoot)(int nStorage) = nullptr;
    };

    // The facts of a block with the names' fields m_szProject and
    // m_szComponent and the storage m_nStorage.
    template <class Para>
    static ProgramFacts FactsOfBlock(Para& block, LPCTSTR extension, std::size_t projectBytes,
                                     std::size_t componentBytes, CString (*pfnDataRoot)(int nStorage))
    {
        return {extension,
                projectBytes,
                componentBytes,
                block.m_szProject,
                sizeof block.m_szProject,
                block.m_szComponent,
                sizeof block.m_szComponent,
                &block.m_nStorage,
                pfnDataRoot};
    }

    CDataSettingsPage(UINT nIDTemplate, const ProgramFacts& facts);

    // The page's controls, the shared names first.
    void DoDataExchange(CDataExchange* pDX) override;
    // A stylus press: none on the component name, which changes only
    // through New component; else the program's fields (TapField).
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // A field the user typed into with keys counts as touched.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Language texts, scaling into the settings-page rectangle, the fields
    // filled and enabled.
    BOOL OnInitDialog() override;

    virtual void FillProjectList() = 0;
    virtual void EnableControls() = 0;
    // The folder that holds the project folders of the block's storage.
    CString DataRoot() const;
    // The settings dialog's OK: FALSE (after its message) when the typed names
    // or fields cannot be stored; else the page goes into the program's block.
    virtual BOOL ValidateAndStore() = 0;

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
    // The project box filled for the block's project (nothing before the box
    // has its window).
    void ShowBlockProject();
    // The block's project in the box and its component in the name field's member.
    void ShowBlockNames();
    // CheckTypedNames, then the typed names into the block (the project also
    // into `pProject`). FALSE after the message, the block untouched.
    BOOL StoreTypedNames(CString* pProject = nullptr);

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
    // ---- what the program adds ----
    // A press on one of the program's fields: its pad or chooser. TRUE when
    // the press was consumed.
    virtual BOOL TapField(const MSG* pMsg) = 0;

    // A field typed on the pad (NumberPad): the page's table of them opens
    // the pads and reads the fields back (DDX_PadNumber).
    using TypedField = NumberPad;
    // A press on one of `fields`: the pad on it while it is enabled. TRUE
    // when the press was on one of them.
    BOOL TapTypedField(const MSG* pMsg, const std::vector<TypedField>& fields);

    // A number field as the last fill showed the block's value: a field the
    // user did not type into stores the block's own value, not the value of
    // its text (a fill may show it cut, and a float field shows at most six
    // digits): storing what was shown would move the measured distances of a
    // component although nobody changed them. One typed into stores what was
    // typed, also where the text is the one the fill showed.
    struct ShownNumber {
        int id;
        float* pBlock;
        float* pMember;
    };
    // After the fill has pushed the members into the fields: the block's
    // values are noted, and every field of the page counts as untouched.
    void NoteShownNumbers(std::initializer_list<ShownNumber> numbers);
    // What the page stores for the number of `member`: the block's value noted
    // with it while its field is untouched, else the member's.
    float NumberToStore(const float& member) const;

    void OnNewProject();
    void OnNewComponent();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    ProgramFacts m_facts;
    struct NotedNumber {
        ShownNumber number;
        float block;
    };
    std::vector<NotedNumber> m_shownNumbers;
};
