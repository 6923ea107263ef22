// Walking and removing host folder trees without ever leaving them: every step is
// taken relative to an open folder with O_NOFOLLOW, links are removed or skipped
// but never followed, and no other file system mounted inside is entered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Win32Types.h"

namespace platform::files
{

struct TreeItem {
    std::string relative; // path below the walked folder, "/" separated
    bool isDirectory = false;
    bool isLink = false;
    std::uint64_t size = 0;
};

// Calls `visit` for every entry below `hostDir` (children before their folder is
// left, folders before their contents). FALSE when the folder cannot be opened.
bool WalkTree(const std::string& hostDir, const std::function<void(const TreeItem&)>& visit);

// Removes `hostPath` (a file, a link or a folder with everything in it). Refuses
// with ERROR_ACCESS_DENIED unless `hostPath` lies strictly inside `hostRoot`.
// Returns ERROR_SUCCESS or the Win32 code of the first failure.
DWORD RemoveTree(const std::string& hostRoot, const std::string& hostPath);

} // namespace platform::files
