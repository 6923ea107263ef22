// One version of a file, for the system's caches of files it reads whole (the
// language texts): what the file is (its identity in the image), how long it is
// and when it was last written. A cache compares the version it read with the
// one now; a writer that replaces the file (a new identity), rewrites it (a new
// time) or resizes it gives another version, also from another process. Costs
// one status call: where a path was found is kept (per image) and looked up
// again only when it no longer answers.
//
// A cache asked thousands of times a second need not make that call each time:
// it marks the moment it compared (MarkFileChanges, taken before the comparison)
// and answers from memory while FilesAsAt(mark) holds. That is while this
// process changed no file of the image through the layer (any thread: a write,
// a size change, an entry created, replaced, renamed or removed), the device
// image is the same, and less than kFileTrustNs passed: what this process
// writes is seen at the next lookup, what another process or the host writes
// within that time.
#pragma once

#include <cstdint>

#include "platform/base/Win32Types.h"

namespace platform::files
{

struct FileVersion {
    bool exists = false;
    unsigned long image = 0; // which device image the process looked at
    std::uint64_t device = 0;
    std::uint64_t identity = 0;
    std::uint64_t size = 0;
    std::int64_t writeTimeNs = 0;

    bool operator==(const FileVersion&) const = default;
};

// The version of the file at a CE path; `exists` false when there is none (or the
// path is refused).
FileVersion GetFileVersion(LPCTSTR cePath);

inline constexpr std::int64_t kFileTrustNs = 100'000'000;

struct FileChangeMark {
    std::uint64_t changes = 0; // this process's changes counted so far
    unsigned long image = 0;
    std::int64_t atNs = 0; // monotonic
};

FileChangeMark MarkFileChanges();
bool FilesAsAt(const FileChangeMark& mark);

} // namespace platform::files
