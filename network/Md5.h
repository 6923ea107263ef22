// CMd5: the MD5 message digest (RFC 1321). Every uploaded file is named to the
// collection server by the digest of its content, written as 32 upper-case
// hexadecimal characters (the "key" of the server frames).
//
// One object per digest, one thread at a time. Md5OfFile reads the file in
// 64 KiB pieces, so any file size is hashed in a small, fixed amount of memory.
#pragma once

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CMd5
{
public:
    CMd5();
    virtual ~CMd5() = default;

    // Back to the state of a new digest.
    void Init();
    void Update(const void* data, std::size_t count);
    // Pads, finishes and returns the digest as 32 upper-case hexadecimal
    // characters. The object must be Init-ed again before it is reused.
    CString Final();

private:
    void Transform(const BYTE block[64]);

    DWORD m_count[2]; // bits hashed so far, low word first
    DWORD m_state[4];
    BYTE m_buffer[64];
};

// The key of a whole file; empty when the file cannot be opened or a read
// fails part-way (the callers take an empty key as "no key").
CString Md5OfFile(LPCTSTR path);
// The digest of the bytes of an 8-bit text.
CString Md5OfText(const CStringA& text);
