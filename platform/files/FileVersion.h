// One version of a file, for the system's caches of files it reads whole (the
// language texts): what the file is (its identity in the image), how long it is
// and when it was last written. A cache compares the version it read with the
// one now before it answers; a writer that replaces the file (a new identity),
// rewrites it (a new time) or resizes it is seen at the next lookup, also from
// another process. Costs one status call: where a path was found is kept (per
// image) and looked up again only when it no longer answers.
#pragma once

#include <cstdint>

#include "platform/base/Win32Types.h"

namespace platform::files {

struct FileVersion {
    bool exists = false;
    unsigned long image = 0;  // which device image the process looked at
    std::uint64_t device = 0;
    std::uint64_t identity = 0;
    std::uint64_t size = 0;
    std::int64_t writeTimeNs = 0;

    bool operator==(const FileVersion&) const = default;
};

// The version of the file at a CE path; `exists` false when there is none (or the
// path is refused).
FileVersion GetFileVersion(LPCTSTR cePath);

}  // namespace platform::files
