// The launcher's readers and writers of profile-style text files of its earlier
// generation: UTF-16 little-endian, "[section]" lines, "key=value" lines ending
// in CR LF, ";" comment lines. Reading is untranslated: only LF ends a line, so
// a value keeps its CR unless the reader removes it; a line that starts with a
// byte-order mark is read without it. Lines are read 259 characters at a time,
// section and key names compare case-sensitively over their length, the first
// match wins (as ReadIniValue).
//
// Outside files: a file beyond kMaxProfileBytes is not read (the default is
// answered, a write fails), every value is cut to its buffer, list counts are
// bounded, and a line break in a name or value is refused by the writers (it
// would add lines of its own). Writers replace the file in one step and never
// create it. No command of the launcher reaches these; UI thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/CString.h"
#include "platform/base/CStringArray.h"
#include "platform/base/Win32Types.h"

class CWnd;

inline constexpr std::size_t kMaxProfileBytes = 1u << 20;
// The text readers' buffer.
inline constexpr int kProfileTextChars = 1000;
// The most entries a list read returns.
inline constexpr int kMaxProfileList = 256;

// Untranslated read: the value into `buffer` (cut to size - 1), or `defaultValue`
// when the file, the section or the key is missing; returns the length copied.
DWORD ReadProfileValue(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR buffer, DWORD size, LPCTSTR path);
// The value as text: at most 1000 characters, "\n" (backslash, n) becomes a line
// feed, CR removed. "" when missing.
CString ReadProfileText(LPCTSTR section, LPCTSTR key, LPCTSTR path);
// The text value cut before its last backslash (unchanged without one).
CString ReadProfileFolder(LPCTSTR section, LPCTSTR key, LPCTSTR path);
// For i = 0 .. count - 1 the value of `key` in section prefix + i, CR removed,
// into `values` (emptied first; at most kMaxProfileList entries). Returns the
// number of entries.
int ReadProfileList(LPCTSTR sectionPrefix, int count, LPCTSTR key, CStringArray& values, LPCTSTR path);
// Sets (value), deletes (no value) a key, or deletes a whole section (no key).
BOOL WriteProfileValue(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR path);
// Replaces the section by "[section]" and one line per string of the
// double-zero-terminated list (at most kProfileTextChars characters in all
// strings), keeping what follows the section; a missing section is appended.
BOOL WriteProfileSection(LPCTSTR section, LPCTSTR strings, LPCTSTR path);
// The dialog's title from "IDD<id>_Title" and each child's text from
// "IDD<id>_<control id>" of section "String" (untranslated reader) or, with
// `ce`, "String_CE" (text reader, "#换行符#" becomes a line break). Keys the
// file lacks leave their texts as they are.
void ApplyDialogTexts(CWnd* dialog, UINT dialogId, LPCTSTR path, BOOL ce);
// The program file's folder, without the trailing backslash.
CString GetModuleFolder();

namespace launcher::profile
{

// The byte-level parts, for the tests and the fuzz target.
std::u16string LookUp(std::string_view bytes, std::u16string_view section, std::u16string_view key, bool& found);
// `text` is the file's UTF-16 content; false for a refused argument.
bool ApplyWrite(std::u16string& text, const char16_t* section, const char16_t* key, const char16_t* value);
bool ApplySection(std::u16string& text, const char16_t* section, const std::u16string& lines);
std::u16string Utf16Units(std::string_view bytes);
std::string Utf16Bytes(std::u16string_view text);

} // namespace launcher::profile
