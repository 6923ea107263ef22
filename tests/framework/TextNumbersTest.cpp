/*
 * Checks the text-number helpers against tables of inputs and expected results. It covers integer
 * and float parsing that stops at the first character it cannot use, GBK conversion bounded by the
 * caller's buffer, integer and float formatting, number and range checks, and hex conversion. Each
 * table row runs through its function, and a failing row prints its input converted to ANSI.
 */
#include "framework/TextNumbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace
{

TEST(TextNumbers, TextToInt_ReadsLikeTheCLibrary)
{
    struct Case {
        const char16_t* text;
        int value;
    };
    // Leading blanks are skipped and reading stops at the first non-digit, so "8080a" gives 8080
    // while "- 3" gives 0. Full-width digits do not count as digits, and magnitudes beyond int
    // clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {u"5", 5},
        {u"  -12x", -12},
        {u"+7", 7},
        {u"", 0},
        {u"abc", 0},
        {u"8080a", 8080},
        {u"\t3", 3},
        {u"- 3", 0},
        {u"１２", 0},
        {u"99999999999", INT_MAX},
        {u"-99999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToInt(c.text), c.value) << CString(c.text).ToAnsi();
}

TEST(TextNumbers, TextToFloat_ReadsLikeTheCLibrary)
{
    struct Case {
        const char16_t* text;
        float value;
    };
    // Only a period acts as a decimal point, so "4,5" stops at the comma and reads 4. An
    // underflowing exponent gives 0, and an overflowing one gives infinity (checked after the
    // loop).
    const Case cases[] = {
        {u"3.25", 3.25f}, {u" -0.5kg", -0.5f}, {u".5", 0.5f},     {u"1e3", 1000.0f}, {u"x1", 0.0f},
        {u"+2", 2.0f},    {u"--2", 0.0f},      {u"1e-999", 0.0f}, {u"4,5", 4.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToFloat(c.text), c.value) << CString(c.text).ToAnsi();
    EXPECT_TRUE(std::isinf(TextToFloat(u"1e999")));
}

TEST(TextNumbers, StringToGbk_IsBoundedByTheBuffer)
{
    char buffer[8];
    // The 0x55 fill shows which bytes the conversion touched. With a size of 6, five text bytes
    // and the NUL fill bytes 0 to 5, and byte 6 keeps the fill.
    std::memset(buffer, 0x55, sizeof buffer);
    // 20 bytes of text into 6: five bytes kept, never half a character, then NUL.
    EXPECT_EQ(StringToGbk(u"a测试测试测试测试测试", buffer, 6), 5);
    EXPECT_EQ(std::string(buffer), CString(u"a测试").ToAnsi());
    EXPECT_EQ(buffer[6], 0x55);
    // A size of zero writes nothing and returns 0, so the 'a' left by the previous call is still
    // in place.
    EXPECT_EQ(StringToGbk(u"x", buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(StringToGbk(u"ok", buffer, 8), 2);
    EXPECT_STREQ(buffer, "ok");
    // A character that GBK cannot encode becomes a single '?', so the result is one byte long.
    EXPECT_EQ(StringToGbk(u"\U0001F600", buffer, 8), 1);
    EXPECT_STREQ(buffer, "?");
}

TEST(TextNumbers, FormatAndChecks)
{
    EXPECT_EQ(IntToText(-42), u"-42");
    EXPECT_EQ(FormatFloat(2.5f, 2), u"2.50");
    EXPECT_EQ(FormatFloat(2.5f, 0), u"2");
    EXPECT_TRUE(IsNumberText(u"-12.5"));
    EXPECT_FALSE(IsNumberText(u"1.2.3"));
    EXPECT_FALSE(IsNumberText(u"1-2"));
    // In mode 0 the text's length is held against the second argument. In modes 1 and 2 its value
    // must lie between the third and second arguments: 2.5 fits 2 to 3, 3.5 does not, and 7 fits 7
    // to 7.
    EXPECT_TRUE(IsTextInRange(u"abc", 3, 1, 0));
    EXPECT_FALSE(IsTextInRange(u"abcd", 3, 1, 0));
    EXPECT_TRUE(IsTextInRange(u"2.5", 3, 2, 1));
    EXPECT_FALSE(IsTextInRange(u"3.5", 3, 2, 1));
    EXPECT_TRUE(IsTextInRange(u"7", 7, 7, 2));
    // Mode 1 recodes the first and last characters: 1 becomes A, 8 becomes H and b becomes B,
    // while 9 stays as it is. Mode 0 returns the text unchanged, and empty text stays empty.
    EXPECT_EQ(FirstLastCharCode(u"1xyz8", 1), u"AH");
    EXPECT_EQ(FirstLastCharCode(u"9ab", 1), u"9B");
    EXPECT_EQ(FirstLastCharCode(u"1b", 0), u"1b");
    EXPECT_EQ(FirstLastCharCode(u"", 1), u"");
}

TEST(TextNumbers, HexHelpers)
{
    EXPECT_EQ(ByteToHexText(0x0A), u"0A");
    // Case is ignored, and a non-hex character counts as 0 in whichever half it stands, so
    // ('x','3') gives 0x03 and ('3','x') gives 0x30.
    EXPECT_EQ(HexPairToByte(u'f', u'F'), 0xFF);
    EXPECT_EQ(HexPairToByte(u'x', u'3'), 0x03);
    EXPECT_EQ(HexPairToByte(u'3', u'x'), 0x30);
    CString text = u"a-b:9z";
    KeepHexDigits(text);
    EXPECT_EQ(text, u"ab9");
    // Separators are skipped and digits are read in pairs, so the trailing lone '1' makes no byte.
    EXPECT_EQ(HexTextToBytes(u"0a:ff 1"), (std::vector<BYTE>{0x0A, 0xFF}));
    struct Case {
        const char* text;
        int value;
    };
    // Without a window system the refusal's message box answers at once.
    const Case cases[] = {{"1A", 26}, {"ff", 255}, {"", 0},          {"1g", -1},      {"Z0", -1},
                          {"1-2", 0}, {"12 ", 0},  {"FFFFFFFF", -1}, {"100000000", 0}};
    // Characters outside the hex digits ("1g", "Z0") and "FFFFFFFF" give -1. A dash, a trailing
    // space or a ninth digit give 0.
    for (const auto& c : cases)
        EXPECT_EQ(HexTextToInt(c.text), c.value) << c.text;
}

} // namespace
