#include "network/Md5.h"

#include <bit>
#include <cstring>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/files/File.h"

namespace
{

constexpr DWORD kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

inline DWORD RotateLeft(DWORD x, int n)
{
    return (x << n) | (x >> (32 - n));
}

} // namespace

CMd5::CMd5()
{
    Init();
}

void CMd5::Init()
{
    m_count[0] = m_count[1] = 0;
    std::memcpy(m_state, kInitialState, sizeof m_state);
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void CMd5::Update(const void* data, std::size_t count)
{
    const BYTE* input = static_cast<const BYTE*>(data);
    std::size_t held = (m_count[0] >> 3) & 0x3F;

    // The bit count is 64 bits wide and wraps, as RFC 1321 has it.
    const std::uint64_t bits =
        ((static_cast<std::uint64_t>(m_count[1]) << 32) | m_count[0]) + (static_cast<std::uint64_t>(count) << 3);
    m_count[0] = static_cast<DWORD>(bits);
    m_count[1] = static_cast<DWORD>(bits >> 32);

    std::size_t i = 0;
    const std::size_t room = 64 - held;
    if (count >= room) {
        std::memcpy(m_buffer + held, input, room);
        Transform(m_buffer);
        for (i = room; i + 63 < count; i += 64)
            Transform(input + i);
        held = 0;
    }
    if (count > i) std::memcpy(m_buffer + held, input + i, count - i);
}

CString CMd5::Final()
{
    BYTE length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<BYTE>(m_count[0] >> (8 * i));
        length[4 + i] = static_cast<BYTE>(m_count[1] >> (8 * i));
    }
    const std::size_t held = (m_count[0] >> 3) & 0x3F;
    const std::size_t padding = held < 56 ? 56 - held : 120 - held;
    static const BYTE kPadding[64] = {0x80};
    Update(kPadding, padding);
    Update(length, 8);

    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(32);
    for (DWORD word : m_state) {
        for (int i = 0; i < 4; ++i) {
            const BYTE b = static_cast<BYTE>(word >> (8 * i));
            text.push_back(kHex[b >> 4]);
            text.push_back(kHex[b & 0x0F]);
        }
    }
    return CString(std::move(text));
}

// The four rounds written out step by step: with constant shifts and indexes the
// compiler keeps the sixteen words and the state in registers. F is in the form
// with one operation less than RFC 1321's; G's two halves have no bit in common,
// so they are added, the one without b first, while b is still being made; H
// takes b last. All give RFC 1321's values.
#define R8_MD5_STEP(f, a, b, c, d, x, k, s)                                                                            \
    do {                                                                                                               \
        (a) += f((b), (c), (d)) + (x) + (k);                                                                           \
        (a) = RotateLeft((a), (s)) + (b);                                                                              \
    } while (0)
#define R8_MD5_STEP_G(a, b, c, d, x, k, s)                                                                             \
    do {                                                                                                               \
        (a) += ((c) & ~(d)) + (x) + (k);                                                                               \
        (a) += (b) & (d);                                                                                              \
        (a) = RotateLeft((a), (s)) + (b);                                                                              \
    } while (0)
#define R8_MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define R8_MD5_H(b, c, d) ((b) ^ ((c) ^ (d)))
#define R8_MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))

void CMd5::Transform(const BYTE block[64])
{
    DWORD x[16];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(x, block, sizeof x);
    } else {
        for (int i = 0; i < 16; ++i) {
            x[i] = static_cast<DWORD>(block[4 * i]) | (static_cast<DWORD>(block[4 * i + 1]) << 8) |
                   (static_cast<DWORD>(block[4 * i + 2]) << 16) | (static_cast<DWORD>(block[4 * i + 3]) << 24);
        }
    }
    DWORD a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    R8_MD5_STEP(R8_MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
    R8_MD5_STEP(R8_MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
    R8_MD5_STEP(R8_MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
    R8_MD5_STEP(R8_MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
    R8_MD5_STEP(R8_MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
    R8_MD5_STEP(R8_MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
    R8_MD5_STEP(R8_MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
    R8_MD5_STEP(R8_MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
    R8_MD5_STEP(R8_MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
    R8_MD5_STEP(R8_MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
    R8_MD5_STEP(R8_MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
    R8_MD5_STEP(R8_MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
    R8_MD5_STEP(R8_MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
    R8_MD5_STEP(R8_MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
    R8_MD5_STEP(R8_MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
    R8_MD5_STEP(R8_MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

    R8_MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562u, 5);
    R8_MD5_STEP_G(d, a, b, c, x[6], 0xc040b340u, 9);
    R8_MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51u, 14);
    R8_MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aau, 20);
    R8_MD5_STEP_G(a, b, c, d, x[5], 0xd62f105du, 5);
    R8_MD5_STEP_G(d, a, b, c, x[10], 0x02441453u, 9);
    R8_MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681u, 14);
    R8_MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    R8_MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6u, 5);
    R8_MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6u, 9);
    R8_MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87u, 14);
    R8_MD5_STEP_G(b, c, d, a, x[8], 0x455a14edu, 20);
    R8_MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905u, 5);
    R8_MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8u, 9);
    R8_MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9u, 14);
    R8_MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8au, 20);

    R8_MD5_STEP(R8_MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
    R8_MD5_STEP(R8_MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
    R8_MD5_STEP(R8_MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
    R8_MD5_STEP(R8_MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
    R8_MD5_STEP(R8_MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
    R8_MD5_STEP(R8_MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
    R8_MD5_STEP(R8_MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
    R8_MD5_STEP(R8_MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
    R8_MD5_STEP(R8_MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
    R8_MD5_STEP(R8_MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
    R8_MD5_STEP(R8_MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
    R8_MD5_STEP(R8_MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
    R8_MD5_STEP(R8_MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
    R8_MD5_STEP(R8_MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
    R8_MD5_STEP(R8_MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
    R8_MD5_STEP(R8_MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

    R8_MD5_STEP(R8_MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
    R8_MD5_STEP(R8_MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
    R8_MD5_STEP(R8_MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
    R8_MD5_STEP(R8_MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
    R8_MD5_STEP(R8_MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
    R8_MD5_STEP(R8_MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
    R8_MD5_STEP(R8_MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
    R8_MD5_STEP(R8_MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
    R8_MD5_STEP(R8_MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
    R8_MD5_STEP(R8_MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    R8_MD5_STEP(R8_MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
    R8_MD5_STEP(R8_MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
    R8_MD5_STEP(R8_MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
    R8_MD5_STEP(R8_MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
    R8_MD5_STEP(R8_MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    R8_MD5_STEP(R8_MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

#undef R8_MD5_STEP
#undef R8_MD5_F
#undef R8_MD5_STEP_G
#undef R8_MD5_H
#undef R8_MD5_I

CString Md5OfFile(LPCTSTR path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return CString();
    CMd5 md5;
    // Pieces of 64 KiB: small and fixed still, and few enough calls through the
    // file layer that the digest, not the reading, sets the pace.
    std::vector<BYTE> block(64 * 1024);
    try {
        for (;;) {
            const UINT n = file.Read(block.data(), static_cast<UINT>(block.size()));
            if (n == 0) break;
            md5.Update(block.data(), n);
        }
    } catch (CException* e) {
        // A half-read file has no key; the upload worker must not end on it.
        e->Delete();
        file.Abort();
        return CString();
    }
    file.Abort();
    return md5.Final();
}

CString Md5OfText(const CStringA& text)
{
    CMd5 md5;
    md5.Update(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    return md5.Final();
}
