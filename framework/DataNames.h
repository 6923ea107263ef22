// Names that become path components, data paths and fixed-width GBK fields.
//
// Every name that ends up in a path (project, component, curve file, crack name,
// names read from data files and parameter files, typed names) goes through
// these before it is used, and every fixed-width text field of a record is read
// and written through the bounded pair below. The rules themselves live in the
// platform's path layer and code-page layer; these are the program-side entry
// points so that no caller builds a data path by concatenation. Each caller
// decides its own fallback when a name is refused.
#pragma once

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

// TRUE when `name` is usable as exactly one path component of a data path: not
// empty, not "." or "..", none of \ / : * ? " < > | or control characters, and
// no blank or dot at either end.
BOOL IsValidDataName(const CString& name);
// The same check for a name held in a fixed-width GBK field (read up to the
// field's width, converted to UTF-16 first).
BOOL IsValidDataName(const char* field, std::size_t width);

// `folder` + "\" + `name` when `name` passes IsValidDataName and `folder` lies
// under a root of the device; FALSE otherwise (with the last error set, `path`
// unchanged). The result can never leave `folder`.
BOOL JoinDataPath(const CString& folder, const CString& name, CString& path);

// `folder` + "\" + `name` + `extension`, where `name` must pass
// IsValidDataName on its own ("..", or a name that only becomes harmless with
// the extension appended, never passes as "...QSW"). FALSE otherwise.
BOOL JoinDataFilePath(const CString& folder, const CString& name, LPCTSTR extension, CString& path);

// Why a name cannot be stored as a project or component, in the order checked.
enum class NameFault {
    None,
    Empty,
    Character,  // \ / : * ? " < > | =, a control character, or a leading [ or ;
    Ends,       // a blank or a dot at either end ("." and ".." too)
    Unstorable, // a character GBK cannot hold (an emoji)
    TooLong,    // more than fieldBytes - 1 GBK bytes
    Reserved,   // a device name of the systems that read the card (CON, COM1, ...)
};
NameFault CheckStorableName(const CString& name, std::size_t fieldBytes);

// TRUE when CheckStorableName finds no fault: the name passes IsValidDataName,
// GBK holds it exactly, it fits a field of `fieldBytes` with its terminator (at
// most fieldBytes - 1 bytes) and it is no reserved device name.
BOOL IsStorableName(const CString& name, std::size_t fieldBytes);

// The upload staging folder: a copy of every saved data file goes there, and
// the main dialogs empty it when they open.
inline constexpr const TCHAR* kUploadStagingFolder = u"\\Flash Disk\\Upload\\WL_ADATA";

// The drive of a data root by the parameter blocks' storage flag:
// "\Storage Card\" for 0, "\Flash Disk\" for any other value.
CString GetStorageDrive(int nStorage);
// The drive followed by "R8Data\".
CString GetStorageDataRoot(int nStorage);

// Writes `text` into a fixed-width field as GBK: at most `width` bytes, never
// half a double-byte character, NUL-padded when shorter (a full field has no
// NUL). Returns the number of text bytes stored.
std::size_t CopyToGbkField(char* field, std::size_t width, const CString& text);
// Reads a fixed-width GBK field: up to its first NUL or its whole width.
CString ReadGbkField(const char* field, std::size_t width);

// A program's data folder on the chosen drive: data root + `programFolder` +
// "" ("R8Crack" gives "\Storage Card\R8Data\R8Crack\").
CString GetProgramDataFolder(int nStorage, LPCTSTR programFolder);
// That folder + project, the name joined on its own; FALSE when it is refused.
BOOL MakeProgramProjectFolder(int nStorage, LPCTSTR programFolder, const CString& project, CString& folder);
// That folder + project + "" + component + extension, each name joined on its
// own; FALSE when a name is refused.
BOOL MakeProgramDataFilePath(int nStorage, LPCTSTR programFolder, const CString& project, const CString& component,
                             LPCTSTR extension, CString& path);
