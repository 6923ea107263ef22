/*
 * Deletes files and folders for SHFileOperation in two passes. Every name in the double-NUL list
 * is first resolved and vetted by Check, which turns away wildcards, the roots, missing entries,
 * read-only media and anything a handle holds open. Only when all names pass are they removed, one
 * at a time, with RemoveTree. A failure in the first pass deletes nothing. A failure in the second
 * stops at that name, sets fAnyOperationsAborted and leaves the names before it deleted.
 */
#include "platform/files/ShellFileOperation.h"

#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/CePath.h"
#include "platform/files/FileApi.h"
#include "platform/files/FolderTree.h"
#include "platform/files/ShareLock.h"
#include "platform/files/StorageMedia.h"

using namespace platform::files;

namespace
{

// Returns ERROR_SUCCESS or the Win32 code that forbids deleting name, and fills loc for the
// removal pass. For a folder, each non-folder item below it is looked up in the share table as key
// + "/" + its relative path, so one open file anywhere inside refuses the whole folder.
DWORD Check(const std::u16string& name, CeLocation& loc)
{
    if (name.find_first_of(u"*?") != std::u16string::npos) return ERROR_INVALID_NAME;
    if (!ResolveCePath(name, loc)) return GetLastError();
    if (loc.IsAboveRoots() || loc.IsRootFolder()) return loc.exists ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    if (!loc.exists) return ERROR_FILE_NOT_FOUND;
    if (!RootWritable(loc.root)) return ERROR_ACCESS_DENIED;
    if (IsOpenAnywhere(loc.key)) return ERROR_SHARING_VIOLATION;
    if (loc.isDirectory) {
        bool open = false;
        WalkTree(loc.host, [&](const TreeItem& item) {
            if (!item.isDirectory && IsOpenAnywhere(loc.key + "/" + item.relative)) open = true;
        });
        if (open) return ERROR_SHARING_VIOLATION;
    }
    return ERROR_SUCCESS;
}

} // namespace

int SHFileOperation(LPSHFILEOPSTRUCT operation)
{
    if (!operation || !operation->pFrom) return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    if (operation->wFunc != FO_DELETE) return ERROR_NOT_SUPPORTED;
    std::vector<std::u16string> names;
    for (LPCTSTR p = operation->pFrom; *p;) {
        std::u16string name(p);
        // Steps past the name and its NUL; the loop ends on the empty name that closes the list.
        p += name.size() + 1;
        names.push_back(std::move(name));
    }
    // Every name is checked before anything is removed.
    std::vector<CeLocation> targets(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        DWORD error = Check(names[i], targets[i]);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return static_cast<int>(error);
        }
    }
    for (const auto& t : targets) {
        // The root the entry really lies in (a link on the way may lead to another one).
        std::string root = RealImageRoot() + "/" + t.key.substr(0, t.key.find('/'));
        DWORD error = RemoveTree(root, t.entry);
        if (error != ERROR_SUCCESS) {
            operation->fAnyOperationsAborted = TRUE;
            SetLastError(error);
            return static_cast<int>(error);
        }
    }
    SetLastError(ERROR_SUCCESS);
    return 0;
}
