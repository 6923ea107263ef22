#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/base/WideCrt.h"

TEST(WideCrt, IntegerParsingSkipsBlanksStopsAndSaturates)
{
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {
        {u"  42abc", 42},
        {u"-17", -17},
        {u"+5", 5},
        {u"abc", 0},
        {u"", 0},
        {u"\t\r\n 7", 7},
        {u" - 5", 0},
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"99999999999", INT_MAX},
        {u"-99999999999", INT_MIN},
        {u"12.9", 12},
        {u"0x10", 0},
        {u"１２", 0}, // full-width digits are not digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_wtoi(c.text), c.expected);
        EXPECT_EQ(_ttoi(c.text), c.expected);
        EXPECT_EQ(_wtol(c.text), c.expected);
    }
    EXPECT_EQ(_wtoi(nullptr), 0);
}

TEST(WideCrt, WcstolBasesAndEndPointer)
{
    const struct {
        const char16_t* text;
        int base;
        LONG expected;
        int consumed;
    } cases[] = {
        {u"0x1Fz", 16, 31, 4},   {u"0x1F", 0, 31, 4},  {u"010", 0, 8, 3},  {u"0xg", 0, 0, 1},
        {u"  -12;", 10, -12, 5}, {u"zz", 36, 1295, 2}, {u"xyz", 10, 0, 0}, {u"7", 1, 0, 0},
    };
    for (const auto& c : cases) {
        char16_t* end = nullptr;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.expected) << c.base;
        EXPECT_EQ(end - c.text, c.consumed) << c.base;
    }
    char16_t* end = nullptr;
    EXPECT_EQ(wcstoul(u"4294967295", &end, 10), 4294967295u);
    EXPECT_EQ(wcstoul(u"4294967296", &end, 10), 4294967295u);
}

TEST(WideCrt, DoubleParsingInTheCLocale)
{
    const struct {
        const char16_t* text;
        double expected;
        int consumed;
    } cases[] = {
        {u"3.14xyz", 3.14, 4},
        {u" -0.0286", -0.0286, 8},
        {u"1e5", 100000, 3},
        {u"1e", 1, 1},
        {u"2.5e-3s", 0.0025, 6},
        {u".5", 0.5, 2},
        {u".", 0, 0},
        {u"1,5", 1, 1},
        {u"inf", 0, 0},
        {u"+7.", 7, 3},
    };
    for (const auto& c : cases) {
        char16_t* end = nullptr;
        EXPECT_DOUBLE_EQ(wcstod(c.text, &end), c.expected);
        EXPECT_EQ(end - c.text, c.consumed);
        EXPECT_DOUBLE_EQ(_wtof(c.text), c.expected);
    }
    EXPECT_TRUE(std::isinf(_wtof(u"1e999")));
}

TEST(WideCrt, StringHelpers)
{
    char16_t buf[16];
    wcscpy(buf, u"abc");
    wcscat(buf, u"DEF");
    EXPECT_EQ(wcslen(buf), 6u);
    EXPECT_EQ(wcscmp(buf, u"abcDEF"), 0);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    EXPECT_GT(wcscmp(u"abc", u"ab"), 0);
    EXPECT_EQ(_wcsicmp(buf, u"ABCdef"), 0);
    EXPECT_EQ(_wcsnicmp(u"China.cve", u"CHINA.X", 6), 0);
    EXPECT_EQ(wcschr(buf, u'D') - buf, 3);
    const char16_t* path = u"\\a\\b";
    EXPECT_EQ(wcsrchr(path, u'\\') - path, 2);
    EXPECT_EQ(wcsstr(path, u"a\\") - path, 1);
    EXPECT_EQ(wcsstr(path, u"zz"), nullptr);
    char16_t field[4];
    wcsncpy(field, u"ab", 4);
    EXPECT_EQ(field[2], 0);
    EXPECT_EQ(field[3], 0);
}
