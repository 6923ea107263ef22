// Finding an existing file of the device image by its CE path, for the calls of
// this module that reach files (loading a library, starting a program). Each
// component is matched case-insensitively against what exists, an exact match
// first; "\" and "/" both separate and repeated separators collapse. Symbolic
// links inside the image are never followed, and "." or ".." never leave a folder.
//
// With `trusted`, every folder from the image root down to the file, and the file
// itself, must be owned by this user or root and not writable by group or others:
// then nobody else can swap anything on the way between the check and the use.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/Win32Types.h"

namespace platform::imagepath
{

struct Resolved {
    DWORD error = ERROR_SUCCESS; // 2, 3, 5 or ERROR_INVALID_NAME when the file is not usable
    std::string hostPath;        // set when error is ERROR_SUCCESS
    bool untrusted = false;      // the trust check failed (error is then 5)
};

// Resolves an absolute CE path to an existing regular file of the image.
Resolved ResolveFile(std::u16string_view cePath, bool trusted);

// The CE path with "\" as the only separator, repeated separators collapsed and
// a leading "\" (as programs and GetModuleFileName report it).
std::u16string NormaliseCePath(std::u16string_view cePath);

// ASCII case folding as CE does for the names this system uses.
char16_t FoldChar(char16_t c);
std::u16string Fold(std::u16string_view text);

} // namespace platform::imagepath
