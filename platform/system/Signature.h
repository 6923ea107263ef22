// Detached signatures of files in the device image: a program that runs code
// from removable media (the launcher's updater on a USB disk) first checks that
// the file carries the maker's signature.
//
// The signature is Ed25519 (RFC 8032) over the file's whole content, 64 bytes,
// kept in a file of its own beside it; the public key is 32 bytes. Files are
// named by CE paths and read through the file layer's rules (no way out of the
// image); a file above kMaxSignedFileBytes is refused.
#pragma once

#include <string>

#include "platform/base/Win32Types.h"
#include "platform/system/Shell.h"

namespace platform
{

inline constexpr DWORD kSignatureBytes = 64;
inline constexpr DWORD kSignaturePublicKeyBytes = 32;
inline constexpr DWORD kMaxSignedFileBytes = 256u << 20;

// TRUE only when both files can be read, the signature file holds exactly 64
// bytes, the key is 32 bytes and the signature verifies. FALSE otherwise, with
// the last error: the file error (ERROR_HANDLE_EOF for a file cut off while it
// was read), ERROR_INVALID_DATA for a signature file of another size or a key of
// another size, ERROR_FILE_TOO_LARGE for a file above kMaxSignedFileBytes,
// ERROR_INVALID_SIGNATURE for a signature that does not verify.
BOOL VerifyFileSignature(LPCTSTR fileCePath, LPCTSTR signatureCePath, const BYTE* publicKey, DWORD publicKeySize);

// A program that runs only with a valid signature. Its file is read once, by
// Verify; Start runs exactly the bytes that were checked, from a private copy in
// the image's state folder that no program of the image can reach, whatever the
// file holds by then (a removable disk may answer a second read differently).
// The copy is deleted once the program has ended; a copy left behind (by a
// starter that was killed or lost its power) is deleted by
// RemoveLeftoverCopies.
class SignedProgram
{
public:
    // As VerifyFileSignature; on TRUE the checked bytes are kept for Start.
    BOOL Verify(LPCTSTR fileCePath, LPCTSTR signatureCePath, const BYTE* publicKey, DWORD publicKeySize);
    // ShellExecuteEx of the verified file (info->lpFile names it, as the program's
    // own path), running the kept bytes. FALSE with ERROR_INVALID_SIGNATURE when
    // nothing was verified or lpFile names another file, ERROR_ACCESS_DENIED when
    // the file is not an executable, ERROR_DIRECTORY when the copies' folder is
    // not this user's own folder (a link, a file or another user's folder at its
    // name: nothing is written; a folder of its own that others could reach is
    // made private again and used), ERROR_DISK_FULL or ERROR_WRITE_FAULT when
    // the copy cannot be written, else as ShellExecuteEx.
    BOOL Start(LPSHELLEXECUTEINFO info);

    // Deletes the private copies that no process runs or holds open, left by a
    // starter that ended before its program did; a copy whose program still
    // runs is kept. Does nothing while a copy is being made.
    static void RemoveLeftoverCopies();

    // Tests: called by Start before anything else, with the verified file's CE path.
    static void SetBeforeStartHook(void (*hook)(LPCTSTR fileCePath));

private:
    std::u16string m_file;
    std::string m_bytes;
    bool m_verified = false;
};

} // namespace platform
