/*
 * Implements the CE find calls over host folders. FindFirstFile splits the pattern into a folder
 * and a last name, builds every matching record at once, and returns a handle to a FindObject that
 * owns that list. FindNextFile hands the remaining records out in order, and FindClose drops the
 * handle. Glob and MatchCeWildcard decide matches, and Describe turns a host entry into a record.
 */
#include "platform/files/FindFile.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/files/CePath.h"
#include "platform/files/CreationTime.h"
#include "platform/files/FileApi.h"

using namespace platform::files;

namespace
{

// The host name is set only for folder listings, where it breaks ties in the sort.
struct Found {
    WIN32_FIND_DATA data;
    CreationStamp created;
    std::string hostName;
};

// Snapshot of one search. m_next indexes the next record to hand out, and m_lock keeps two threads
// sharing a handle from getting the same record.
class FindObject : public platform::KernelObject
{
public:
    explicit FindObject(std::vector<Found> found) : m_found(std::move(found)) {}
    bool Next(WIN32_FIND_DATA& out)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_next >= m_found.size()) return false;
        out = m_found[m_next++].data;
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<Found> m_found;
    std::size_t m_next = 0;
};

// Wildcard match with one backtrack point: after a mismatch past a '*', the star takes one more
// name character and matching resumes. Example: "a*c" against "abc" matches a, records the star at
// name index 1, fails c against b, retries at index 2 and matches c.
bool Glob(std::u16string_view p, std::u16string_view n)
{
    std::size_t pi = 0, ni = 0, starP = std::u16string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::u16string_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest.
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

FILETIME TimeOf(const timespec& t)
{
    // Seconds and nanoseconds become nanoseconds since the Unix epoch before conversion.
    return ToFILETIME(UnixNsToFileTime(t.tv_sec * 1000000000LL + t.tv_nsec));
}

// Fills one record; false for an entry the namespace cannot reach.
bool Describe(const std::string& host, std::u16string_view name, DWORD rootAttributes, Found& out)
{
    struct stat st {
    };
    // lstat first so that a link is seen as a link. An empty FollowLinkInside result drops the
    // entry.
    if (::lstat(host.c_str(), &st) != 0) return false;
    std::string real = host;
    if (S_ISLNK(st.st_mode)) {
        real = FollowLinkInside(host);
        if (real.empty() || ::stat(real.c_str(), &st) != 0) return false;
    }
    // Only folders and regular files are listed.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return false;
    std::memset(&out.data, 0, sizeof out.data);
    DWORD attributes = rootAttributes;
    // A root folder takes its fixed attributes; otherwise a missing owner write bit adds READONLY.
    if (!attributes) {
        attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    }
    out.created = ReadCreation(real);
    out.data.dwFileAttributes = attributes;
    out.data.ftCreationTime = ToFILETIME(out.created.fileTime);
    out.data.ftLastAccessTime = TimeOf(st.st_atim);
    out.data.ftLastWriteTime = TimeOf(st.st_mtim);
    auto size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    out.data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out.data.nFileSizeLow = static_cast<DWORD>(size);
    out.data.dwOID = static_cast<DWORD>(st.st_ino);
    // Longer names are cut so the terminator always fits.
    std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(out.data.cFileName, name.data(), n * sizeof(TCHAR));
    out.data.cFileName[n] = 0;
    return true;
}

bool HasWildcard(std::u16string_view s)
{
    return s.find_first_of(u"*?") != std::u16string_view::npos;
}

} // namespace

namespace platform::files
{

bool MatchCeWildcard(std::u16string_view pattern, std::u16string_view name)
{
    std::u16string p = FoldCase(pattern), n = FoldCase(name);
    // Example: "*.*" against "README" fails the plain match for lack of a dot, then "*" with ".*"
    // removed matches.
    if (Glob(p, n)) return true;
    return p.size() >= 2 && p.compare(p.size() - 2, 2, u".*") == 0 &&
           Glob(std::u16string_view(p).substr(0, p.size() - 2), n);
}

} // namespace platform::files

HANDLE FindFirstFile(LPCTSTR pattern, LPWIN32_FIND_DATA data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<Found> found;
    std::u16string_view text(pattern);
    CeLocation folder;
    std::u16string leaf;
    if (!ResolveCeFolderAndPattern(text, folder, leaf)) return INVALID_HANDLE_VALUE;

    if (!leaf.empty() && !HasWildcard(leaf)) {
        CeLocation one;
        if (!ResolveCePath(text, one)) return INVALID_HANDLE_VALUE;
        Found f;
        std::u16string_view name(one.ce);
        // With no backslash, npos + 1 wraps to 0 and the whole path is the name.
        name.remove_prefix(name.find_last_of(u'\\') + 1);
        if (one.exists && Describe(one.entry, name, one.IsRootFolder() ? RootAttributes(one.root) : 0, f))
            found.push_back(std::move(f));
    } else if (!leaf.empty() && folder.IsImageRoot()) {
        for (int r = 0; r < kRootCount; ++r) {
            Found f;
            if (RootPresent(r) && MatchCeWildcard(leaf, RootName(r)) &&
                Describe(RootHostPath(r), RootName(r), RootAttributes(r), f))
                found.push_back(std::move(f));
        }
    } else if (!leaf.empty()) {
        std::vector<FolderEntry> entries;
        ListHostFolder(folder.host, entries);
        for (const auto& e : entries) {
            Found f;
            if (!MatchCeWildcard(leaf, e.name) || !Describe(folder.host + "/" + e.hostName, e.name, 0, f)) continue;
            f.hostName = e.hostName;
            found.push_back(std::move(f));
        }
        // Ordering by host name last fixes the order even when stamps are equal.
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            if (a.created.fileTime != b.created.fileTime) return a.created.fileTime < b.created.fileTime;
            if (a.created.order != b.created.order) return a.created.order < b.created.order;
            return a.hostName < b.hostName;
        });
    }
    // An empty last name takes no branch above and is reported as not found.
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto object = std::make_shared<FindObject>(std::move(found));
    // The first record goes to the caller here, so FindNextFile starts at the second.
    object->Next(*data);
    SetLastError(ERROR_SUCCESS);
    return platform::RegisterHandle(std::move(object));
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data)
{
    auto object = platform::LookupHandleAs<FindObject>(find);
    if (!object || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->Next(*data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    if (!platform::LookupHandleAs<FindObject>(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return platform::CloseHandleEntry(find);
}
