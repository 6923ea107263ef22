// The CE path namespace over the device image.
//
// System code names files by CE paths ("\Flash Disk\V8Uzoz\lang_Ch.ini"); the
// layer maps them onto the device image (R8_DEVICE_ROOT):
// - "\" and "/" both separate, repeated separators collapse, a trailing one is
//   ignored, and a path without a leading separator is taken from the root.
// - Every component is matched against what exists with Unicode simple case
//   folding; new names keep the case they were given. When two host entries
//   differ only by case (made outside the layer) the first in byte order wins and
//   the other is not reachable.
// - The roots are "\Flash Disk", "\Windows", "\Storage Card" and "\硬盘", each
//   present only while its folder exists in the image; the card and the USB disk,
//   where bench.ini names their folders as mount points ([storage]
//   card_mount_point, usb_disk_mount_point), only while a file system is mounted
//   there. Nothing else lives at the top: ".platform/" and anything else in the
//   image root cannot be named.
// - Safe form: "." and ".." components, the characters : * ? " < > | and control
//   characters are refused with ERROR_INVALID_NAME; symbolic links are followed
//   only when their target stays inside a root of the image. No CE path resolves
//   outside the image.
//
// Host paths are for the layer only: nothing here hands one to system code.
// Thread-safe; the per-folder lookup cache is shared by all threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"
#include "platform/base/WrittenAside.h"

namespace platform::files
{

enum CeRootIndex : int {
    kImageRoot = -1,
    kFlashDisk = 0,
    kWindows = 1,
    kStorageCard = 2,
    kUsbDisk = 3,
    kRootCount = 4
};

struct CeLocation {
    std::string host;  // host path of the entry, or of where a new entry would go ("" above the roots)
    std::string entry; // the same before following a link in the last component: what removal acts on
    std::u16string ce; // "\Root\Name": existing components in their stored case, new ones as given
    std::string key;   // host path relative to the real image root: names the file for share locks
    int root = kImageRoot;
    int depth = 0; // components below the root folder; 0 names the root folder itself or "\"
    bool exists = false;
    bool isDirectory = false;
    // Set by a resolution with CeLeaf::Listed: the last component was taken from the
    // folder's listing (or an earlier resolution of the same path) as a regular
    // file without a look at the entry or its folders. The caller confirms it by
    // opening it with OpenListed, and resolves again when that fails.
    bool listedOnly = false;

    bool IsImageRoot() const { return root == kImageRoot && depth == 0; }
    bool IsRootFolder() const { return root != kImageRoot && depth == 0; }
    // True above the roots ("\name" that is no root): nothing can be created there.
    bool IsAboveRoots() const { return root == kImageRoot; }
};

// How much a resolution trusts the kept listing of the last component's folder.
enum class CeLeaf { Checked, Listed };

// Resolves a CE path. FALSE with the last error set: ERROR_INVALID_NAME for a
// refused name, ERROR_PATH_NOT_FOUND when a folder on the way (or the root) is
// missing, ERROR_ACCESS_DENIED for a link that leaves the image.
bool ResolveCePath(std::u16string_view cePath, CeLocation& out, CeLeaf leaf = CeLeaf::Checked);
// Opens the host path of a resolution with CeLeaf::Listed: -1 with errno set
// when the open fails or any component of the path is a link now (the caller
// then resolves again with CeLeaf::Checked).
int OpenListed(const CeLocation& loc, int flags);
// For listings: resolves the folder part and gives back the last component as it
// was written (it may hold * and ?). A path ending in a separator has pattern "".
bool ResolveCeFolderAndPattern(std::u16string_view cePath, CeLocation& folder, std::u16string& pattern);

// One component of a CE path: not empty, not "." or "..", no : * ? " < > | \ /,
// no control characters, well-formed UTF-16, at most 255 bytes as UTF-8.
bool IsValidCeComponent(std::u16string_view name, bool allowWildcards = false);
// A name that becomes one component of a data path (JoinCePath): a valid
// component without leading or trailing blanks (no-break spaces included) or
// dots, and usable as an upload.ini key: no "=", no line or paragraph separator,
// no leading "[" or ";".
bool IsSafeDataName(std::u16string_view name);
// Unicode simple case folding, code point by code point.
std::u16string FoldCase(std::u16string_view text);

struct FolderEntry {
    std::string hostName;
    std::u16string name;
    unsigned char type = 0; // dirent's d_type (DT_UNKNOWN when the file system does not say)
};
// The entries of a host folder that the namespace can reach (no ".", "..", layer
// temporaries, names that are not valid UTF-8 or not valid CE names, nor the
// later of two names differing only by case), in byte order.
bool ListHostFolder(const std::string& hostDir, std::vector<FolderEntry>& out);
// Follows a link inside the image: the real target, or "" when it leaves the
// image's roots or dangles.
std::string FollowLinkInside(const std::string& hostLink);

// The layer calls this after it changed a folder, so the next lookup sees it.
void ForgetFolder(const std::string& hostDir);
std::string ParentOf(const std::string& hostPath);

// Roots: CE name, host folder, attributes as the device reports them.
std::u16string_view RootName(int root);
std::string RootHostPath(int root); // "" without an image
DWORD RootAttributes(int root);
bool RootPresent(int root);
// realpath of the image root, "" when the process has no image.
std::string RealImageRoot();

// Layer temporaries (atomic replace) start with this and are never listed.
inline constexpr std::string_view kTemporaryPrefix = kHiddenAsidePrefix;

} // namespace platform::files

// Builds a data path from a folder and a name that must stay one component
// (a component name, a user's project name): FALSE with ERROR_INVALID_NAME when
// the name is not a safe data name, ERROR_PATH_NOT_FOUND when the folder is not
// under a root. The result uses "\" separators and keeps the given case.
BOOL JoinCePath(const CString& folder, const CString& name, CString& result);
