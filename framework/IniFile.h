// The programs' own INI reader and writer: section lines "[name]", key lines
// "key=value" (no blanks around "=", nothing trimmed), ";" comments.
//
// ReadIniValue serves the language files, "upload.ini" and the system INI;
// WriteIniValue serves "upload.ini" only. Files are 8-bit GBK with CR LF, except
// the system INI, which is UTF-16 with LF and is picked by its exact CE path.
// Lines are read 259 characters at a time, so the rest of a longer line is read
// as a line of its own. The first matching section and in it the first matching
// key win; names compare case-sensitively.
//
// Neither routine locks: one file must not be written by two threads at once
// (the callers of WriteIniValue serialise their writes). Every call reads the
// file anew; nothing is cached.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/base/Win32Types.h"

// The system INI, the one file read as UTF-16.
inline constexpr const TCHAR* kSystemIniPath = u"\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.ini";

// Copies the value (or `defaultValue` when the file cannot be opened or the
// section or key is missing) into `buffer`, cut to size - 1 characters, and
// returns the number of characters copied.
DWORD ReadIniValue(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR buffer, DWORD size, LPCTSTR path);

// With a value: sets the key (replacing its line, or adding it as the section's
// last line, or adding the section at the end). With no value: removes the key's
// line. With no key: removes the whole section. With no section: TRUE, nothing
// done. The file is rewritten in one step (a failure leaves it unchanged) and
// is never created. FALSE when it cannot be read or replaced, or when the
// section, key or value holds a CR or LF (a line break would inject lines).
BOOL WriteIniValue(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR path);

namespace framework::ini
{

// The byte-level parts, for the tests and the fuzz target: the reader's answer
// for file content `bytes` (found = false when the default would be used), and
// the writer's new content. ApplyWrite returns false for a refused argument.
std::u16string LookUp(std::string_view bytes, bool utf16, std::u16string_view section, std::u16string_view key,
                      bool& found);
bool ApplyWrite(std::string& bytes, const TCHAR* section, const TCHAR* key, const TCHAR* value);

// LookUp's answers for one file content, found in a map: built once for a file
// that is read often (the language texts), it answers each lookup without reading
// the content again. It holds the answers for section names without "]" and keys
// without "=" (the only names the programs look up); for others Answers() is
// false and the caller asks LookUp.
class Index
{
public:
    Index() = default;
    Index(std::string_view bytes, bool utf16);
    static bool Answers(std::u16string_view section, std::u16string_view key);
    // NULL where LookUp finds nothing; only where Answers() holds.
    const std::u16string* Find(std::u16string_view section, std::u16string_view key) const;

private:
    std::map<std::u16string, std::map<std::u16string, std::u16string, std::less<>>, std::less<>> m_sections;
};

} // namespace framework::ini
