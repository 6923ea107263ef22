// Protecting secrets (pass phrases, account passwords) that the programs keep in
// their INI and JSON files.
//
// A protected value is sealed with the image's device key: authenticated
// encryption (XSalsa20-Poly1305) with a random 24-byte nonce. The blob is
// "R8P1" + nonce + ciphertext + 16-byte tag; the printable form is that blob in
// Base64 (A-Z a-z 0-9 + / =, no line breaks), safe in an INI line and in JSON.
// Unprotecting fails with ERROR_INVALID_DATA for anything that is not a complete,
// authentic blob of this image, so clear text (say "12345678") is never taken for
// a protected value and the callers can fall back to reading it as clear text.
//
// The device key: 32 random bytes in ".platform/device.key", made once per image
// (written into a private temporary file and linked into place, so two programs
// starting together agree on one key), mode 0600. A key file that is not a
// regular file of this user, is readable or writable by anyone else, or is not
// 32 bytes is refused: the calls fail with ERROR_ACCESS_DENIED.
//
// Entropy, when given, must be given again to unprotect (it is bound into the
// key). The description and the flags are accepted and not kept. Results are
// allocated with LocalAlloc; the caller frees them with LocalFree. Nothing here
// ever writes a secret to a log.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};
using PDATA_BLOB = DATA_BLOB*;

struct CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
};

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
// *description, when asked for, is set to NULL (descriptions are not kept).
BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);

// The printable pair: the text is sealed as UTF-8. ProtectToText gives "" (with
// the last error set) when it cannot protect; UnprotectFromText leaves `clear`
// unchanged when it fails.
CString ProtectToText(const CString& clear);
BOOL UnprotectFromText(const CString& text, CString& clear);

// Whether a stored text carries the protection marker (whole Base64 of a blob that
// begins like a protected value), whichever key sealed it.
BOOL IsProtectedText(const CString& text);

// A secret as stored in a settings file. Protected: `clear` is its value. Clear: a
// value without the marker, from a file of an older version, taken as it stands
// (the caller stores it protected). Lost: a marked value that does not unprotect
// (the device key was replaced or refused, or the text is damaged): `clear` is ""
// and the user enters it again; the ciphertext is never taken for the secret.
enum class StoredSecret { Empty, Protected, Clear, Lost };
StoredSecret ReadStoredSecret(const CString& stored, CString& clear);
