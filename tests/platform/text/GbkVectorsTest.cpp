// The whole code page against an independent converter (Python's gbk codec, run
// at build time). The one difference is on purpose: the device's code page 936
// has the euro sign at 0x80, which that codec lacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text/Codepage.h"

using platform::text::GbkToWide;
using platform::text::WideToGbk;

namespace
{

constexpr std::uint16_t kNone = 0xFFFF;

struct Vectors {
    std::vector<std::uint16_t> encode; // per code point
    std::vector<std::uint16_t> decode; // per single byte (< 0x100) or byte pair
};

const Vectors& Load()
{
    static const Vectors v = [] {
        std::ifstream in(R8_GBK_VECTORS, std::ios::binary);
        std::vector<unsigned char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Vectors out;
        if (raw.size() != 4 * 0x10000) return out;
        for (std::size_t i = 0; i < 2 * 0x10000; ++i) {
            auto value = static_cast<std::uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
            (i < 0x10000 ? out.encode : out.decode).push_back(value);
        }
        return out;
    }();
    return v;
}

std::string GbkBytes(std::uint16_t entry)
{
    if (entry < 0x100) return std::string(1, static_cast<char>(entry));
    return {static_cast<char>(entry >> 8), static_cast<char>(entry & 0xFF)};
}

bool IsTrail(unsigned b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

TEST(GbkVectors, EveryBmpCodePointEncodesAsTheReferenceOrAsQuestionMark)
{
    const Vectors& v = Load();
    ASSERT_EQ(v.encode.size(), 0x10000u) << "vector file missing: " << R8_GBK_VECTORS;
    int mapped = 0;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::u16string text(1, static_cast<char16_t>(cp));
        bool used = false;
        const std::string ours = WideToGbk(text, &used);
        if (cp == 0x20AC) {
            EXPECT_EQ(ours, "\x80");
            continue;
        }
        if (v.encode[cp] == kNone) {
            EXPECT_EQ(ours, "?") << std::hex << "U+" << static_cast<unsigned>(cp);
            EXPECT_TRUE(used) << std::hex << "U+" << static_cast<unsigned>(cp);
            continue;
        }
        ++mapped;
        ASSERT_EQ(ours, GbkBytes(v.encode[cp])) << std::hex << "U+" << static_cast<unsigned>(cp);
        EXPECT_FALSE(used);
        ASSERT_EQ(GbkToWide(ours), text) << std::hex << "U+" << static_cast<unsigned>(cp) << " does not round-trip";
    }
    // Sanity of the reference itself: GBK maps some 21 800 characters beyond ASCII.
    EXPECT_GT(mapped, 21000);
}

TEST(GbkVectors, EveryByteAndBytePairDecodesAsTheReference)
{
    const Vectors& v = Load();
    ASSERT_EQ(v.decode.size(), 0x10000u) << "vector file missing: " << R8_GBK_VECTORS;
    for (unsigned b = 0; b < 0x100; ++b) {
        const std::string one(1, static_cast<char>(b));
        std::u16string expected = b == 0x80 ? u"\u20AC" : v.decode[b] == kNone ? u"?" : std::u16string(1, v.decode[b]);
        EXPECT_EQ(GbkToWide(one), expected) << std::hex << "byte " << b;
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::uint16_t ref = v.decode[lead << 8 | trail];
            std::u16string expected;
            if (ref != kNone) {
                expected.assign(1, static_cast<char16_t>(ref));
            } else if (IsTrail(trail)) {
                expected = u"?"; // an unassigned pair is one character
            } else {
                // A lead without a valid trail never swallows the next character
                // (a quote, a line end, a letter).
                expected = u"?" + GbkToWide(std::string(1, static_cast<char>(trail)));
            }
            ASSERT_EQ(GbkToWide(pair), expected) << std::hex << "pair " << lead << " " << trail;
        }
    }
}

} // namespace
