// Byte-level helpers of the network tests: server frames written by hand from
// the frame layout (not through the program's codec), and a strict reader of
// the fields of a frame the program built.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace r8test
{

inline const std::string kDeviceAddress("\x00\x00\x00\x01\x00", 5);

inline std::string Le16(int v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string Le32(std::uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>(v >> 24)};
}

inline std::string Counted(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}

// A whole frame: 'H', L, L, 'H', 1, 1, type, address, body, sum, 'T'.
inline std::string ReplyFrame(std::uint8_t function, std::uint8_t tag, const std::string& fields,
                              std::uint8_t control = 0xD1, std::uint8_t type = 0x21)
{
    const std::string body =
        std::string{static_cast<char>(function), static_cast<char>(control), static_cast<char>(tag)} + fields;
    const int l = static_cast<int>(body.size()) + 8;
    std::string f = "H" + Le16(l) + Le16(l) + "H" + std::string{1, 1, static_cast<char>(type)} + kDeviceAddress + body;
    std::uint8_t sum = 0;
    for (std::size_t i = 6; i < f.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(f[i]));
    return f + static_cast<char>(sum) + "T";
}

inline std::vector<unsigned char> Bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// Reads the fields of a frame the program built, after function, control and tag.
class FieldReader
{
public:
    explicit FieldReader(const std::vector<unsigned char>& frame)
        : m_frame(frame), m_at(17), m_end(frame.size() >= 2 ? frame.size() - 2 : 0)
    {
    }
    unsigned U8() { return Take(1) ? m_frame[m_at - 1] : 0; }
    unsigned U16() { return Take(2) ? m_frame[m_at - 2] | (m_frame[m_at - 1] << 8) : 0; }
    std::uint32_t U32()
    {
        if (!Take(4)) return 0;
        return m_frame[m_at - 4] | (m_frame[m_at - 3] << 8) | (m_frame[m_at - 2] << 16) |
               (static_cast<std::uint32_t>(m_frame[m_at - 1]) << 24);
    }
    double F64()
    {
        double v = 0;
        if (Take(8)) std::memcpy(&v, &m_frame[m_at - 8], 8);
        return v;
    }
    std::string Text(std::size_t n)
    {
        if (!Take(n)) return {};
        return std::string(m_frame.begin() + static_cast<long>(m_at - n), m_frame.begin() + static_cast<long>(m_at));
    }
    std::string Counted() { return Text(U8()); }
    bool AtEnd() const { return m_ok && m_at == m_end; }
    bool Ok() const { return m_ok; }

private:
    bool Take(std::size_t n)
    {
        if (!m_ok || m_end - m_at < n) {
            m_ok = false;
            return false;
        }
        m_at += n;
        return true;
    }
    const std::vector<unsigned char>& m_frame;
    std::size_t m_at;
    std::size_t m_end;
    bool m_ok = true;
};

} // namespace r8test
