// The input pad's checks and reformatting by input kind, in both languages, with
// the texts the operator reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keyboard/InputCheck.h"
#include "platform/text/Codepage.h"

// gtest uses this to print a CString in failure messages as quoted UTF-8.
static void PrintTo(const CString& text, std::ostream* out)
{
    *out << '"' << platform::text::WideToUtf8(text.Str()) << '"';
}

namespace
{

// Zero-fills the whole block, so every field the test does not set, the range included, starts at
// 0.
KeyboardParam Block(int kind, int limit, int language)
{
    KeyboardParam p;
    std::memset(&p, 0, sizeof(p));
    p.nInputKind = kind;
    p.nLimit = limit;
    p.nLanguage = language;
    return p;
}

// A signed-decimal block with a float range; the limit is the number of decimal places allowed, as
// the warnings below show.
KeyboardParam Decimal(int limit, float low, float high, int language = 0)
{
    KeyboardParam p = Block(INPUT_SIGNED_DECIMAL, limit, language);
    p.SetRange(CValueRange(low, high));
    return p;
}

// An integer block of the caller's kind with an int range; its limit stays 0.
KeyboardParam Integer(int kind, int low, int high, int language = 0)
{
    KeyboardParam p = Block(kind, 0, language);
    p.SetRange(CValueRange(low, high));
    return p;
}

// shown is the text after CheckPadInput, which may rewrite it. warning is the message it leaves,
// empty when it passes or says nothing.
struct Case {
    const char* name;
    KeyboardParam param;
    const char16_t* text;
    bool passes;
    const char16_t* shown;   // the text afterwards
    const char16_t* warning; // message and detail
};

} // namespace

TEST(InputCheck, KindsLanguagesAndTexts)
{
    // A 1 followed by 400 zeros, beyond any double, so the text reads as no finite value.
    const std::u16string beyondDouble = std::u16string(u"1").append(400, u'0');
    // Chinese characters count two bytes against the limit, so 10 holds five. A decimal check
    // rounds the text to the allowed places even when it refuses: "100.004" with 2 places becomes
    // "100.00" and is refused for its decimals. A decimals warning takes the place of the range
    // warning, as 12.25 shows.
    const Case cases[] = {
        {"ten bytes: five Chinese characters pass", Block(0, 10, 0), u"五个中文字", true, u"五个中文字", u""},
        {"six Chinese characters are twelve bytes", Block(0, 10, 0), u"六个中文字符", false, u"六个中文字符",
         u"输入字符串过长(长度应不超过10个英文，或者5个中文)"},
        {"too long, English", Block(0, 4, 1), u"abcde", false, u"abcde",
         u"The Input String is too long(it should be shorter than 4 charactors)"},
        {"leading blank", Block(0, 10, 0), u" ab", false, u" ab", u"首字符不能为空格"},
        {"leading blank, English", Block(0, 10, 1), u" ab", false, u" ab", u"The firse charactor can not be a space"},
        {"empty text", Block(0, 10, 0), u"", false, u"", u"输入不可为空"},
        {"empty number, English", Decimal(2, 0, 100, 1), u"", false, u"", u"The Input can't be empty"},
        {"too many decimals: rewritten, decimals text", Decimal(2, 0.0f, 100.0f), u"100.004", false, u"100.00",
         u"小数位超过许可范围(小数位不应超过2)"},
        {"the rewritten value passes", Decimal(2, 0.0f, 100.0f), u"100.00", true, u"100.00", u""},
        {"out of range: range directly after the text", Decimal(1, 0.0f, 10.0f), u"12", false, u"12.0",
         u"输入结果超过许可范围0.0-10.0"},
        {"out of range, English", Decimal(2, -1.5f, 1.5f, 1), u"-2", false, u"-2.00",
         u"The Input Number is out of range-1.50-1.50"},
        {"decimals text replaces the range text", Decimal(1, 0.0f, 10.0f), u"12.25", false, u"12.2",
         u"小数位超过许可范围(小数位不应超过1)"},
        {"the float comparison: 100.0000001 rounds to 100", Decimal(3, 0.0f, 100.0f), u"100.0000001", false, u"100.000",
         u"小数位超过许可范围(小数位不应超过3)"},
        {"a lone point reads 0: within -10..100 it passes as 0", Decimal(1, -10.0f, 100.0f), u".", true, u"0.0", u""},
        {"a lone minus reads 0: below 1..5000 it is out of range, shown as 0", Decimal(1, 1.0f, 5000.0f), u"-", false,
         u"0.0", u"输入结果超过许可范围1.0-5000.0"},
        {"fewer decimals pass and are filled", Decimal(2, 0.0f, 10.0f), u"3.1", true, u"3.10", u""},
        {"no finite value is out of range and keeps its text", Decimal(2, -1000.0f, 1000.0f), beyondDouble.c_str(),
         false, beyondDouble.c_str(), u"输入结果超过许可范围-1000.00-1000.00"},
        {"integer out of range", Integer(3, -5, 5), u"-6", false, u"-6", u"输入结果超过许可范围(-5-5)"},
        {"leading zeros go", Integer(3, -5, 5), u"005", true, u"5", u""},
        {"integer, English", Integer(4, 0, 9, 1), u"10", false, u"10", u"The Input Number is out of range(0-9)"},
        {"64-bit value beyond the int range", Integer(4, 0, 2147483647), u"2147483648", false, u"2147483648",
         u"输入结果超过许可范围(0-2147483647)"},
        {"more digits than 64 bits hold: out of range, text kept", Integer(4, 0, 100), u"99999999999999999999", false,
         u"99999999999999999999", u"输入结果超过许可范围(0-100)"},
        {"the most negative 64-bit value still reads", Integer(3, -5, 5), u"-9223372036854775808", false,
         u"-9223372036854775808", u"输入结果超过许可范围(-5-5)"},
        {"unknown kind never passes and says nothing", Block(7, 0, 0), u"12", false, u"12", u""},
        {"unknown language: empty texts", Block(0, 10, 2), u"", false, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString text = c.text;
        // Each row starts with a "stale" warning, so a row expecting empty text proves the
        // function clears it.
        CString warning = u"stale";
        // Compared as bool because CheckPadInput returns a BOOL.
        EXPECT_EQ(CheckPadInput(c.param, text, warning) != FALSE, c.passes);
        EXPECT_EQ(text, CString(c.shown));
        EXPECT_EQ(warning, CString(c.warning));
    }
}

// Only a whole number passes a number kind, as that kind's keypad types it: the
// pad's edit also takes a PC keyboard's typing. One range for every kind, so
// that what is refused is refused for its form, never for its value; 0 lies
// in it, so the point or sign alone, which reads 0, passes as 0.
TEST(InputCheck, NumberKindsTakeOnlyWhatTheirKeypadTypes)
{
    // The order of the kinds matches the columns of each row's shown texts.
    const int kinds[] = {INPUT_SIGNED_DECIMAL, INPUT_UNSIGNED_DECIMAL, INPUT_SIGNED_INTEGER, INPUT_UNSIGNED_INTEGER};
    // The decimal kinds get a float range and the integer kinds an int range, both -10 to 100,
    // with one decimal place, so 5 becomes "5.0" for the decimal kinds.
    const auto param = [](int kind, int language) {
        KeyboardParam p = Block(kind, 1, language);
        if (kind == INPUT_SIGNED_DECIMAL || kind == INPUT_UNSIGNED_DECIMAL)
            p.SetRange(CValueRange(-10.0f, 100.0f));
        else
            p.SetRange(CValueRange(-10, 100));
        return p;
    };
    constexpr const char16_t* kRefused = nullptr; // out of range, the text as typed
    const struct {
        const char16_t* text;
        const char16_t* shown[4]; // by kind, in the order above
    } rows[] = {
        {u"5", {u"5.0", u"5.0", u"5", u"5"}},
        {u"007", {u"7.0", u"7.0", u"7", u"7"}},
        {u"-5", {u"-5.0", kRefused, u"-5", kRefused}}, // the minus key: signed kinds only
        {u"5.", {u"5.0", u"5.0", kRefused, kRefused}}, // the point key: decimal kinds only
        {u".5", {u"0.5", u"0.5", kRefused, kRefused}},
        {u"-.5", {u"-0.5", kRefused, kRefused, kRefused}},
        {u"5.0", {u"5.0", u"5.0", kRefused, kRefused}},
        {u"ab1c", {kRefused, kRefused, kRefused, kRefused}},
        {u"1a", {kRefused, kRefused, kRefused, kRefused}},
        {u"a1", {kRefused, kRefused, kRefused, kRefused}},
        // The point or the sign alone reads 0, held against the range as 0.
        {u".", {u"0.0", u"0.0", kRefused, kRefused}},
        {u"-", {u"0.0", kRefused, u"0", kRefused}},
        {u"-.", {u"0.0", kRefused, kRefused, kRefused}},
        // A zero keeps no sign.
        {u"-0", {u"0.0", kRefused, u"0", kRefused}},
        {u".0", {u"0.0", u"0.0", kRefused, kRefused}},
        {u"-0.0", {u"0.0", kRefused, kRefused, kRefused}},
        {u"1,5", {kRefused, kRefused, kRefused, kRefused}},
        {u"1e5", {kRefused, kRefused, kRefused, kRefused}},
        {u"1E1", {kRefused, kRefused, kRefused, kRefused}},
        {u"+5", {kRefused, kRefused, kRefused, kRefused}},
        {u" 5", {kRefused, kRefused, kRefused, kRefused}},
        {u"5 ", {kRefused, kRefused, kRefused, kRefused}},
        {u"1 2", {kRefused, kRefused, kRefused, kRefused}},
        {u"\t5", {kRefused, kRefused, kRefused, kRefused}},
        {u"\uFF15", {kRefused, kRefused, kRefused, kRefused}}, // full-width 5
        {u"\u0665", {kRefused, kRefused, kRefused, kRefused}}, // Arabic-Indic 5
        {u"1.2.3", {kRefused, kRefused, kRefused, kRefused}},
        {u"3-5", {kRefused, kRefused, kRefused, kRefused}},
        {u"5-", {kRefused, kRefused, kRefused, kRefused}},
        {u"--5", {kRefused, kRefused, kRefused, kRefused}},
        {u"0x10", {kRefused, kRefused, kRefused, kRefused}},
        {u"inf", {kRefused, kRefused, kRefused, kRefused}},
        {u"nan", {kRefused, kRefused, kRefused, kRefused}},
    };
    for (const auto& row : rows) {
        for (int k = 0; k < 4; ++k) {
            // The row number comes from the element's offset in the rows array.
            SCOPED_TRACE(testing::Message() << "kind " << kinds[k] << ", text #" << (&row - rows));
            CString text = row.text;
            CString warning = u"stale";
            const BOOL passed = CheckPadInput(param(kinds[k], 0), text, warning);
            // A passing row must rewrite to its shown text and clear the warning. A refused row
            // keeps its text and gets the range warning, which prints the bounds with one decimal
            // place for the decimal kinds and in brackets for the integer kinds.
            if (row.shown[k]) {
                EXPECT_TRUE(passed);
                EXPECT_EQ(text, CString(row.shown[k]));
                EXPECT_EQ(warning, CString());
            } else {
                EXPECT_FALSE(passed);
                EXPECT_EQ(text, CString(row.text)) << "no value to write back";
                EXPECT_EQ(warning,
                          CString(k < 2 ? u"输入结果超过许可范围-10.0-100.0" : u"输入结果超过许可范围(-10-100)"));
            }
        }
    }
    // Empty is its own refusal in every kind; the English range follows its text.
    for (int kind : kinds) {
        // Both start empty: empty text is refused and a warning is set, although none was there
        // before.
        CString text, warning;
        EXPECT_FALSE(CheckPadInput(param(kind, 1), text, warning));
        EXPECT_EQ(warning, CString(u"The Input can't be empty"));
        text = u"ab1c";
        EXPECT_FALSE(CheckPadInput(param(kind, 1), text, warning));
        // The comparison takes every kind numbered up to INPUT_UNSIGNED_DECIMAL as a decimal kind
        // and the rest as integer kinds.
        EXPECT_EQ(warning, CString(kind <= INPUT_UNSIGNED_DECIMAL ? u"The Input Number is out of range-10.0-100.0"
                                                                  : u"The Input Number is out of range(-10-100)"));
    }
}
