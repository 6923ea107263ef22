// Small file operations of the utility module. Paths are CE paths; 8-bit text
// is GBK. Failures show nothing: they come back as "" or FALSE.
#pragma once

#include <string>

#include "platform/base/CString.h"
#include "platform/base/CStringArray.h"
#include "platform/base/Win32Types.h"

// The whole file as bytes. FALSE with the last error set when it cannot be
// opened or read; files beyond kMaxReadBytes are refused (ERROR_NOT_ENOUGH_MEMORY)
// rather than read into memory.
inline constexpr std::size_t kMaxReadBytes = 64u << 20;
BOOL ReadFileBytes(LPCTSTR path, std::string& bytes);

// TRUE when a find-first-file search finds the path and, for a non-zero mask,
// its attributes share a bit with the mask.
BOOL PathMatchesAttributes(LPCTSTR path, DWORD mask);
BOOL PathExists(LPCTSTR path);
BOOL FolderExists(LPCTSTR path);
// The storage a program starts on: the card (0) when its data folder is there
// or can be made, else the flash disk (1), as without a card nothing can be
// made under its empty mount point.
WORD ChooseStartStorage();
BOOL CanOpenFile(LPCTSTR path);

// The file as GBK text; "" when it cannot be read.
CString ReadTextFile(LPCTSTR path);
// The file as text in either form its writers use: UTF-16LE when it starts
// with a byte-order mark (which is dropped) or has a NUL byte at an odd offset
// (an odd last byte is ignored), else GBK. "" when it cannot be read.
CString ReadTextFileEitherForm(LPCTSTR path);
// The decoding of ReadTextFileEitherForm, on bytes already read.
CString DecodeTextEitherForm(const std::string& bytes);
// Replaces the whole file with the text as GBK, in one step: a failure (or a
// power cut) leaves the old file as it was. FALSE on failure.
BOOL WriteTextFile(LPCTSTR path, const CString& text);
// Appends the text as GBK, creating the file when missing. FALSE on failure.
BOOL WriteTextAtEnd(LPCTSTR path, const CString& text);

// Adds the non-empty fields of `text` between separators to `parts`; returns
// the array's new size, or 0 (array untouched) for an empty text or separator.
int SplitString(const CString& text, const CString& separator, CStringArray& parts);

// Entries (files and folders) the file finder lists in `folder`.
int CountFolderEntries(const CString& folder);
// "-1" added before the extension until no file of that name can be opened.
CString MakeUniqueFileName(const CString& path);
