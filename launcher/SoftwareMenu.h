// CSoftwareMenu: the launcher's earlier menu, built from a software list file
// (the launcher's resources hold two: "BIN" 145 for "\Flash Disk\", 165 for
// drive "D:\"). A list is a UTF-16 profile file: [Title], [SystemSoftware] with
// NumOfSysSW and SysIniPath, [SysSW0] (the update) and [SysSW1] (the system
// settings), [Software] with NumOfSW, and [SW0] ... with NameChs, NameEng, Path
// and Version.
//
// Build lays out one column of buttons on the parent: the programs whose Path
// exists, the system settings (when its Path exists), the update (its Path
// under "\硬盘") and a hidden language button. The number of programs is read
// with ReadListValue under the key "nNumOfSW", which no list holds: as built,
// the menu gets no program buttons. No command of the launcher reaches it.
//
// The buttons belong to this object and live until it is destroyed or built
// again. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/CString.h"
#include "platform/ui/Button.h"

class CSoftwareMenu
{
public:
    static constexpr UINT kFirstButtonId = 500;
    static constexpr int kLeft = 202, kTop = 150, kRight = 822, kBottom = 230, kStep = 80;
    // The most program entries a list may name.
    static constexpr int kMaxEntries = 32;

    struct Entry {
        CString path;
        CString nameChs;
        CString nameEng;
    };

    // The number of buttons made. Step 1 writes resource "BIN" 141 to the list's
    // system file when that file is missing.
    int Build(CWnd* pParent, LPCTSTR listPath);
    // What Build would show, without windows: the entries of the list.
    static std::vector<Entry> ReadEntries(LPCTSTR listPath, int count);

    std::vector<std::unique_ptr<CButton>> m_buttons;
    int m_nLanguage = 0;
    // The update entry's program: its Path under "\硬盘".
    CString m_updatePath;
};

// The list file's line reader: the text after the first "=" of the first line
// whose text before that "=" equals `key` (lines end in LF, CR removed, a leading
// byte-order mark skipped); "" when there is none or the file cannot be read.
CString ReadListValue(LPCTSTR key, LPCTSTR path);

namespace launcher::softlist
{
// ReadListValue and CSoftwareMenu::ReadEntries on the file's bytes (tests, fuzz target).
std::u16string ListValue(std::string_view bytes, std::u16string_view key);
std::vector<CSoftwareMenu::Entry> Entries(std::string_view bytes, int count);
} // namespace launcher::softlist
