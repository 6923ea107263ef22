// What the browser shows, read from the file system: the projects of a data
// root, the data files of a project with their upload state, and where a
// program's "current file" text points. No windows here, so the tests reach
// every rule directly.
//
// All paths are UTF-16 CE paths; the GBK texts of the program are converted
// before they get here, so a GBK trail byte 0x5C is never taken for a "\".
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

namespace folderpane
{

struct FileEntry {
    CString name; // with its extension
    FILETIME written{};
    ULONGLONG size = 0;
    CString upload; // empty: not uploaded; else the state text to show
};

// The root with exactly one trailing "\".
CString WithSeparator(const CString& folder);

// Sub-folders of `root` in listing order, names starting with "." left out.
// A missing root gives none.
std::vector<CString> ListProjects(const CString& root);

// Files of `root`\`project` matching `filter` (case-insensitive wildcards), in
// listing order, with the upload state from the project's "upload.ini".
std::vector<FileEntry> ListFiles(const CString& root, const CString& project, const CString& filter,
                                 const CString& uploadedText);

// The value of `key` in section "result" of upload.ini content (GBK bytes, the
// programs' INI rules: "key=value" untrimmed, case-sensitive names, first match,
// lines taken 259 characters at a time). Empty when absent.
CString UploadValue(std::string_view iniBytes, const CString& key);
// What the list shows for a value: the text after "##" when there is one, else
// `uploadedText`; empty for an empty value.
CString UploadStateText(const CString& value, const CString& uploadedText);

// The program's preselection text resolved against the root: the project and
// file it names ("" when none). An absolute text must lie under the root.
struct Preselection {
    CString project;
    CString file;
};
Preselection ResolvePreselection(const CString& root, const CString& current);

// Whether a listed file is the one named: the whole name or the name without
// its extension, case-insensitive.
bool NamesFile(const CString& listed, const CString& wanted);

} // namespace folderpane
