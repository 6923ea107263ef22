// Detached signatures of files in the device image: a program that runs code
// from removable media (the launcher's updater on a USB disk) first checks that
// the file carries the maker's signature.
//
// The signature is Ed25519 (RFC 8032) over the file's whole content, 64 bytes,
// kept in a file of its own beside it; the public key is 32 bytes. Files are
// named by CE paths and read through the file layer's rules (no way out of the
// image); a file above kMaxSignedFileBytes is refused.
#pragma once

#include "platform/base/Win32Types.h"

namespace platform {

inline constexpr DWORD kSignatureBytes = 64;
inline constexpr DWORD kSignaturePublicKeyBytes = 32;
inline constexpr DWORD kMaxSignedFileBytes = 256u << 20;

// TRUE only when both files can be read, the signature file holds exactly 64
// bytes, the key is 32 bytes and the signature verifies. FALSE otherwise, with
// the last error: the file error, ERROR_INVALID_DATA for a signature file of
// another size or a key of another size, ERROR_INVALID_SIGNATURE for a
// signature that does not verify.
BOOL VerifyFileSignature(LPCTSTR fileCePath, LPCTSTR signatureCePath, const BYTE* publicKey, DWORD publicKeySize);

}  // namespace platform
