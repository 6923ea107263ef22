#include "network/Md5.h"

#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/files/File.h"

namespace
{

constexpr DWORD kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per-step shift amounts and sine-derived constants of the four rounds.
constexpr int kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

constexpr DWORD kSine[64] = {
    0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u, 0xfd469501u,
    0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u, 0xa679438eu, 0x49b40821u,
    0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u,
    0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu, 0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au,
    0xfffa3942u, 0x8771f681u, 0x6d9d6122u, 0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u,
    0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u,
    0xf4292244u, 0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
    0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu, 0xeb86d391u};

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

void CMd5::Transform(const BYTE block[64])
{
    DWORD x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = static_cast<DWORD>(block[4 * i]) | (static_cast<DWORD>(block[4 * i + 1]) << 8) |
               (static_cast<DWORD>(block[4 * i + 2]) << 16) | (static_cast<DWORD>(block[4 * i + 3]) << 24);
    }
    DWORD a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // One step: a = b + ((a + f(b, c, d) + x[g] + K[step]) <<< s), then the words rotate.
    auto step = [&](DWORD f, int g, int i) {
        const DWORD rotated = RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    };
    for (int i = 0; i < 16; ++i)
        step((b & c) | (~b & d), i, i);
    for (int i = 16; i < 32; ++i)
        step((d & b) | (~d & c), (5 * i + 1) & 15, i);
    for (int i = 32; i < 48; ++i)
        step(b ^ c ^ d, (3 * i + 5) & 15, i);
    for (int i = 48; i < 64; ++i)
        step(c ^ (b | ~d), (7 * i) & 15, i);
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

CString Md5OfFile(LPCTSTR path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return CString();
    CMd5 md5;
    BYTE block[1024];
    try {
        for (;;) {
            const UINT n = file.Read(block, sizeof block);
            if (n == 0) break;
            md5.Update(block, n);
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
