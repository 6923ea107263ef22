// The resource script: the text form in which a program or library authors its
// dialog templates, strings and the files it carries (bitmaps, icons, data blobs).
// One script per module, resources/<module>/resources.txt, compiled into the
// module (r8_add_resources in Resources.cmake) and parsed when the module loads.
//
// Format (UTF-8, one statement per line, '#' starts a comment line, names of
// statements and style flags are case-sensitive):
//
//   STRING <id> "text"
//   BITMAP <id> "file.bmp"                  8- or 24-bit BMP, kept byte for byte
//   ICON <id> "file.png"
//   DATA <type> <id> "file"                 custom type, e.g. DATA USER_DATA 130 "Chinese.txt"
//   DIALOG <id> <x> <y> <cx> <cy>           dialog units
//     STYLE <flags>                         e.g. DS_SETFONT | WS_POPUP | WS_CAPTION
//     EXSTYLE <flags>
//     CAPTION "text"
//     FONT <points> "face" [<weight>]
//     CONTROL <id> <class> "text" <x> <y> <cx> <cy> <flags> [<exflags>]
//     ITEMS <id> "first" "second" ...       dialog-init strings of a combo or list
//   END
//
// <flags> is a '|'-joined list of style names (WS_, DS_, BS_, ES_, SS_, CBS_,
// LBS_, PBS_, TBS_, TCS_, SBS_) and numbers (decimal or 0x hex). <class> is a
// word or a quoted name. Strings take the escapes \n \r \t \" \\. A control is
// always a child; WS_VISIBLE must be given for it to show.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/DialogTemplate.h"

namespace platform::res
{

// A file the script refers to, by type and id; `file` is relative to the script.
struct FileReference {
    CString type; // "BITMAP", "ICON" or the DATA type ("USER_DATA", "BIN", ...)
    WORD id = 0;
    std::string file;
};

struct ScriptContents {
    std::map<WORD, DialogTemplate> dialogs;
    std::map<WORD, CString> strings;
    std::vector<FileReference> files;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses a whole script. On the first error returns nothing and fills *error.
std::optional<ScriptContents> ParseResourceScript(std::string_view text, ScriptError* error);

// The value of one style name, for the loader and the tests; nothing when unknown.
std::optional<DWORD> StyleValue(std::string_view name);

} // namespace platform::res
