// Language files and texts: every visible text of a testing program comes from
// "lang_Ch.ini" or "lang_Eng.ini" in its folder, written at start-up from the
// program's own resources (type "USER_DATA", 130 Chinese, 131 English) and only
// read afterwards. Messages are "MSG_<n>" in section "MSG_CE"; dialog texts are
// "IDD<dialog>_Title" and "IDD<dialog>_<control>" in section "String_CE".
// Inside a message or control text "#换行符#" stands for a line break.
//
// Any thread may call the lookups. A file is read once and kept; it is read again
// when it is replaced, rewritten, resized or removed. What this program changes
// through its files is seen at the next lookup; what another program or the host
// writes, within a tenth of a second (platform/files/FileVersion.h).
#pragma once

#include <string>

#include "framework/IniFile.h"

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CWnd;

inline constexpr UINT IDR_LANG_CHINESE = 130;
inline constexpr UINT IDR_LANG_ENGLISH = 131;
inline constexpr const TCHAR* kLangFileChinese = u"lang_Ch.ini";
inline constexpr const TCHAR* kLangFileEnglish = u"lang_Eng.ini";
// The line-break sequence of the language files.
inline constexpr const TCHAR* kLangLineBreak = u"#换行符#";

// Writes resource `id` of type "USER_DATA" of the program's module to `path`,
// byte for byte, replacing the file in one step. FALSE when the resource is
// missing or the file cannot be written.
BOOL ExtractResourceFile(UINT id, LPCTSTR path);

// "MSG_<number>" of section "MSG_CE", line breaks replaced; "" when the
// section or the key is missing, the value is empty or the path is empty.
// Values are not trimmed: a one-space text stays one space. A language file
// that cannot be read as a file, of any kind (missing, a folder, a pipe, not
// readable now), gives the same lookup in the program's own table of its
// language instead.
CString LoadLangMessage(int number, LPCTSTR langFile);
// "IDD<dialog>_Title" as it stands (the line-break sequence is kept in titles).
CString LoadLangTitle(int dialogId, LPCTSTR langFile);
// "IDD<dialog>_<control>" with line breaks replaced.
CString LoadLangControlText(int dialogId, int controlId, LPCTSTR langFile);

// A language file's content looked up as the three functions above look up a
// file that holds it: one index for every lookup (the fuzz target reads the
// content this way without writing a file for each input).
class CLangTextTable
{
public:
    explicit CLangTextTable(std::string bytes);
    CString Message(int number) const;
    CString Title(int dialogId) const;
    CString ControlText(int dialogId, int controlId) const;

private:
    std::string m_bytes;
    framework::ini::Index m_index;
};

// The same message from the program's built-in table (resource 131 for a file
// named "lang_Eng.ini", 130 otherwise), line breaks replaced.
CString LoadBuiltInLangMessage(int number, LPCTSTR langFile);

// Every "#换行符#" becomes "\n".
CString ReplaceLangLineBreaks(const CString& text);

// Sets the dialog's title from "IDD<dialog>_Title" and each child's text from
// "IDD<dialog>_<control id>" where the file has a non-empty value; the others
// keep their template texts. Reads the file once per child and once for the title.
void ApplyLangToDialog(CWnd* dialog, int dialogId, LPCTSTR langFile);

// Start-up: writes each language file of `programFolder` (ending in "\") that
// is not a regular file, the Chinese one first. With `restoreEmptyMsg253` (the strength
// program) a file whose MSG_253 reads empty is written anew as well; any other
// existing file is kept as the operator may have edited it. Failures are not
// reported: start-up goes on with whatever files there are, and a file it
// could not write is looked up in the program's own table.
void WriteLanguageFiles(const CString& programFolder, BOOL restoreEmptyMsg253);
