// The launcher's small registry operations: one 32-bit value read or written
// under an existing key, the WiFi adapter's address, and the installation's
// public key for updates.
#pragma once

#include <array>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"
#include "platform/system/Registry.h"

inline constexpr DWORD kRegReadFailed = static_cast<DWORD>(-10);

// The value, or -10 when the key cannot be opened or the value cannot be read.
DWORD GetRegDword(HKEY root, LPCTSTR subKey, LPCTSTR valueName);
// Writes a REG_DWORD under a key that must exist (nothing is created).
void SetRegDword(HKEY root, LPCTSTR subKey, LPCTSTR valueName, DWORD value);
// "IpAddress" of HKLM "Comm\RT28701\Parms\TcpIp": the first string, at most 19
// characters; "" when the key or the value is missing.
CString ReadIpAddress();

// The installation's key for the updater's signature: HKLM "Install"
// "UpdatePublicKey", 64 hexadecimal digits (seeded by the image tool). FALSE
// with ERROR_INVALID_DATA when it is missing or not of that form, with
// ERROR_ACCESS_DENIED (nothing read) when others could change the registry that
// holds it.
BOOL ReadUpdatePublicKey(std::array<BYTE, 32>& key);
