// Facts of the device: the operating-system version from the registry, the
// edition from the version file, and a memory report.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

// The version file; only its first line is read.
inline constexpr const TCHAR* kEditionFilePath = u"\\Flash Disk\\V8Uzoz\\ver.ini";

// HKLM "init" "OSVersion" ("Ver6.00-..."), at most 17 characters; "" when the
// key or the value cannot be read.
CString GetOSVersionText();
// Every "Ver" removed, split at the first "-": the number before it, the text
// after it in `rest`. Without "-": 0, and the whole text in `rest`.
float GetOSVersionNumber(CString& rest);
// The same, from a given version text.
float ParseOSVersion(const CString& versionText, CString& rest);

// The first line of the version file (8-bit text); "" when it cannot be read.
CString ReadEditionText();
// TRUE when the first "EN" of the edition text lies after its first character.
BOOL IsEnglishEdition();
BOOL IsEnglishEditionText(const CString& edition);

// "cnt=..., dwTotalPhys=...M, dwAvailPhys=...M,lost = ...M---<time>\r\n"; the
// counter and the previous figure are kept across calls (UI thread only).
CString GetMemoryReport();
