/*
 * Checks conversions between UTF-16, GBK and UTF-8. Known text must round-trip exactly, and each
 * unconvertible code point or undecodable byte becomes a single substitute while conversion
 * carries on. It also checks the Win32 length rules: a source length of -1 counts the terminator,
 * and a buffer that is too small fails with ERROR_INSUFFICIENT_BUFFER.
 */
#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/text/Codepage.h"

using platform::text::GbkToWide;
using platform::text::Utf8ToWide;
using platform::text::WideToGbk;

TEST(Codepage, GbkByteFacts)
{
    struct Case {
        const char16_t* text;
        const char* gbk;
    } cases[] = {
        {u"#换行符#", "\x23\xBB\xBB\xD0\xD0\xB7\xFB\x23"},
        {u"未命名", "\xCE\xB4\xC3\xFC\xC3\xFB"},
        {u"μs", "\xA6\xCC\x73"},
        {u"\u20AC", "\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToGbk(c.text), c.gbk);
        EXPECT_EQ(GbkToWide(c.gbk), c.text);
    }
    // Eight ASCII digits take one byte each and the three ideographs two each: 8 + 6 = 14.
    EXPECT_EQ(WideToGbk(u"2003年01月01日").size(), 14u);
}

TEST(Codepage, UnmappableBecomesOneQuestionMarkPerCodePoint)
{
    bool used = false;
    EXPECT_EQ(WideToGbk(u"a\u00B5b", &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideToGbk(u"x\U0001F600y"), "x?y");             // surrogate pair: one '?'
    EXPECT_EQ(WideToGbk(std::u16string(u"x\xD800y")), "x?y"); // lone surrogate
    // The flag is set to true first, so the check proves the call clears it rather than merely
    // leaving it alone.
    used = true;
    EXPECT_EQ(WideToGbk(u"abc", &used), "abc");
    EXPECT_FALSE(used);
}

TEST(Codepage, UndecodableGbkBecomesQuestionMarkAndGoesOn)
{
    EXPECT_EQ(GbkToWide("ab\xCE"), u"ab?");    // lone lead byte at the end
    EXPECT_EQ(GbkToWide("\xCE\x20z"), u"? z"); // lead without a valid trail
    EXPECT_EQ(GbkToWide("\xFF\xCE\xB4"), u"?未");
}

TEST(Codepage, Utf8InvalidSequencesBecomeReplacementCharacters)
{
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xE6\xB5"), u"\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xE6\xB5\x8B"), u"测");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(Codepage, Win32LengthRules)
{
    const char16_t* text = u"测试a";
    // Length -1 includes the terminator: two characters of two bytes each, plus 'a' and the NUL,
    // give 6.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 6);
    char small[3] = {'x', 'x', 'x'};
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The failing call must not write past the two bytes it was given.
    EXPECT_EQ(small[2], 'x');
    char16_t wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xB2\xE2\xCA\xD4", -1, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide), u"测试");
}
