#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/base/CString.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempImage.h"

namespace
{

template <class... Args> std::u16string F(const char16_t* format, const Args&... args)
{
    CString s;
    s.Format(format, args...);
    return s.Str();
}

std::string Narrow(const std::u16string& s)
{
    std::string r;
    for (char16_t c : s)
        r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return r;
}

struct DoubleCase {
    const char16_t* format;
    double value;
    const char16_t* expected;
};

} // namespace

TEST(Format, DoublesAreExactDecimalWithTiesToEven)
{
    const DoubleCase cases[] = {
        {u"%.2f", 0.125, u"0.12"}, // exactly representable half: to even
        {u"%.2f", 0.375, u"0.38"},
        {u"%.2f", 2.675, u"2.67"}, // binary value lies below the half
        {u"%.0f", 2.5, u"2"},
        {u"%.0f", 3.5, u"4"},
        {u"%.1f", 0.05, u"0.1"},    // binary value lies above the half
        {u"%-03.1f", 1.25, u"1.2"}, // 0 ignored with -
        {u"%-6.1f|", 2.0, u"2.0   |"},
        {u"%06.1f", -2.5, u"-002.5"},
        {u"%+.3f", 3.14159, u"+3.142"},
        {u"% .1f", 1.0, u" 1.0"},
        {u"%#.0f", 3.0, u"3."},
        {u"%f", 1.0 / 3, u"0.333333"},
        {u"%e", 12345.678, u"1.234568e+004"},
        {u"%.2E", 1.5e10, u"1.50E+010"},
        {u"%g", 0.00001, u"1e-005"},
        {u"%g", 100000.0, u"100000"},
        {u"%g", 1000000.0, u"1e+006"},
        {u"%G", 0.000012345, u"1.2345E-005"},
        {u"%#g", 2.0, u"2.00000"},
        {u"%f", INFINITY, u"inf"},
        {u"%f", -INFINITY, u"-inf"},
        {u"%5.1f", NAN, u"  nan"},
        {u"%06.1f", INFINITY, u"   inf"},
        {u"%G", INFINITY, u"INF"},
        {u"%.1f", -0.0, u"-0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(F(c.format, c.value)), Narrow(c.expected)) << Narrow(c.format) << " " << c.value;
}

TEST(Format, StarPrecisionGeneralSixDigits)
{
    const struct {
        double value;
        const char16_t* expected;
    } cases[] = {
        {200.0, u"200"}, {123.4567, u"123.457"}, {0.0286, u"0.0286"}, {1.999, u"1.999"}, {1234567.0, u"1.23457e+006"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(F(u"%.*g", 6, c.value)), Narrow(c.expected)) << c.value;
    EXPECT_EQ(F(u"%*.*f|", 8, 2, 3.14159), u"    3.14|");
    EXPECT_EQ(F(u"%*d|", -5, 42), u"42   |");    // a negative * width left-justifies
    EXPECT_EQ(F(u"%.*f", -1, 0.5), u"0.500000"); // a negative * precision is none
}

TEST(Format, IntegersFollowTheDeviceSizes)
{
    const std::int64_t big = 9000000000LL;
    EXPECT_EQ(F(u"%I64d", big), u"9000000000");
    EXPECT_EQ(F(u"%lld", -big), u"-9000000000");
    EXPECT_EQ(F(u"%I64u", std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615");
    EXPECT_EQ(F(u"%d", 5000000000LL), u"705032704"); // %d reads 32 bits, as on the device
    EXPECT_EQ(F(u"%ld", -1), u"-1");                 // long is 32-bit there
    EXPECT_EQ(F(u"%u", -1), u"4294967295");
    EXPECT_EQ(F(u"%x", -1), u"ffffffff");
    EXPECT_EQ(F(u"%d", 4294967295u), u"-1");
    EXPECT_EQ(F(u"%hd", 65535), u"-1");
    EXPECT_EQ(F(u"%hu", 65537), u"1");
    EXPECT_EQ(F(u"%#x %#X %#o %#x", 255, 255, 8, 0), u"0xff 0XFF 010 0");
    EXPECT_EQ(F(u"%08.3d|%08d|%-8d|", 5, -5, 5), u"     005|-0000005|5       |");
    EXPECT_EQ(F(u"%+d % d %+d", 5, 5, -5), u"+5  5 -5");
    EXPECT_EQ(F(u"%.0d|%5.0d|", 0, 0), u"|     |");
    // The pointer's width: 32 bits on the device, 64 on a desktop build.
    EXPECT_EQ(F(u"%Ix", std::uintptr_t{0x12345678}), u"12345678");
    EXPECT_EQ(F(u"%Ix", UINTPTR_MAX), sizeof(void*) == 8 ? u"ffffffffffffffff" : u"ffffffff");
    EXPECT_EQ(F(u"%Ix", std::uint64_t{0x100000001}), sizeof(void*) == 8 ? u"100000001" : u"1");
    EXPECT_EQ(F(u"%04X", 0xABCu), u"0ABC");
    EXPECT_EQ(F(u"%d", u'A'), u"65");
}

TEST(Format, StringsAreWideUnlessAskedForEightBit)
{
    const char* gbk = "\xCE\xB4\xC3\xFC\xC3\xFB"; // 未命名
    CString wide(u"宽");
    EXPECT_EQ(F(u"%S", gbk), u"未命名");
    EXPECT_EQ(F(u"%hs", gbk), u"未命名");
    EXPECT_EQ(F(u"%s|%ls|%ws", wide, u"x", u"y"), u"宽|x|y");
    EXPECT_EQ(F(u"[%s]", gbk), u"[]");     // 8-bit text for a wide conversion: nothing
    EXPECT_EQ(F(u"[%S]", u"wide"), u"[]"); // and the other way round
    EXPECT_EQ(F(u"%.3S|", gbk), u"未|");   // precision in bytes, whole characters only
    EXPECT_EQ(F(u"%5s|%-5s|%.2s", u"ab", u"ab", u"abcd"), u"   ab|ab   |ab");
    EXPECT_EQ(F(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
    EXPECT_EQ(F(u"%c%c%C", u'未', 66, 'C'), u"未BC");
    CStringA ansi(u"名");
    EXPECT_EQ(F(u"%S", ansi), u"名");
}

TEST(Format, LanguageTextsCannotReadBeyondTheArguments)
{
    // A language text asks for more, or other, arguments than the caller passes.
    EXPECT_EQ(F(u"err=%d %s", 5), u"err=5 ");
    EXPECT_EQ(F(u"%s %d", 5), u" ");          // wrong kind for %s still takes the argument
    EXPECT_EQ(F(u"%f|%d", 3, 2.5), u"|");     // int for %f, double for %d: nothing
    EXPECT_EQ(F(u"%d %n %d", 1, 2), u"1  2"); // %n is refused and takes nothing
    EXPECT_EQ(F(u"%*d", 5), u"");             // the width took the only argument
    EXPECT_EQ(F(u"%d%d%d%d%d%d%d%d"), u"");
    EXPECT_EQ(F(u"%s%S%c%p%x%e"), u"");
}

TEST(Format, PercentSequences)
{
    EXPECT_EQ(F(u"100%%"), u"100%");
    EXPECT_EQ(F(u"100%"), u"100%");     // lone % at the end stays
    EXPECT_EQ(F(u"%y %d", 7), u"%y 7"); // unknown conversion copied, takes no argument
    EXPECT_EQ(F(u"%*y %d", 7), u"%*y 7");
    CString two;
    two.Format(u"%%.%df", 3);
    EXPECT_EQ(two, u"%.3f");
    EXPECT_EQ(F(two, 3.14159), u"3.142");
}

TEST(Format, HugeWidthsAreBounded)
{
    EXPECT_EQ(F(u"%999999999d", 1).size(), 4096u);
    EXPECT_LE(F(u"%.999999999f", 1.0).size(), 600u);
    // The pointer's width in digits: 8 on the device, 16 on a desktop build.
    EXPECT_EQ(F(u"%p", reinterpret_cast<void*>(0x1234)), std::u16string(sizeof(void*) * 2 - 4, u'0') + u"1234");
}

TEST(Format, NumbersIgnoreTheProcessLocale)
{
    r8test::TempImage scratch;
    r8test::CommaNumbers comma(scratch.Root());
    ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma here, and none could be made";
    EXPECT_EQ(F(u"%.1f", 1.5), u"1.5");
    EXPECT_EQ(F(u"%g|%e", 0.25, 1234.5), u"0.25|1.234500e+003");
}
