#include "platform/base/LastError.h"

#include <climits>
#include <cstdlib>

#include "platform/base/DeviceImage.h"
#include "platform/base/ErrorEntry.h"
#include "platform/text/Codepage.h"

namespace
{

thread_local DWORD t_lastError = ERROR_SUCCESS;
// The entry noted for the failure under way, and the entry of the last error.
thread_local std::string t_pendingEntry;
thread_local std::string t_errorEntry;

// The path below the image root, "" when `host` is not inside it.
std::string BelowImage(const std::string& host)
{
    std::string root = platform::DeviceRoot();
    for (int pass = 0; pass < 2 && !root.empty(); ++pass) {
        if (host.size() > root.size() + 1 && host.compare(0, root.size(), root) == 0 && host[root.size()] == '/')
            return host.substr(root.size() + 1);
        char buffer[PATH_MAX];
        root = ::realpath(root.c_str(), buffer) ? std::string(buffer) : std::string();
    }
    return {};
}

} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD code)
{
    // The entry goes with the failure that follows its note, and with no other.
    if (code != ERROR_SUCCESS)
        t_errorEntry.swap(t_pendingEntry);
    else
        t_errorEntry.clear();
    t_pendingEntry.clear();
    t_lastError = code;
}

std::u16string GetLastErrorEntry()
{
    if (t_errorEntry.empty()) return {};
    const std::string below = BelowImage(t_errorEntry);
    if (below.empty()) return platform::text::Utf8ToWide(t_errorEntry);
    // The roots are folders of the image under their own names.
    static const char* const kRoots[] = {"Flash Disk", "Storage Card", "Windows", "\xE7\xA1\xAC\xE7\x9B\x98"};
    const std::string first = below.substr(0, below.find('/'));
    for (const char* root : kRoots) {
        if (first != root) continue;
        std::u16string ce = u"\\" + platform::text::Utf8ToWide(below);
        for (char16_t& c : ce)
            if (c == u'/') c = u'\\';
        return ce;
    }
    return platform::text::Utf8ToWide(below);
}

namespace platform
{

void NoteErrorEntry(const std::string& hostPath)
{
    t_pendingEntry = hostPath;
}

std::string LastErrorHostEntry()
{
    return t_errorEntry;
}

} // namespace platform
