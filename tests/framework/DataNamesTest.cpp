/*
 * Table tests for the name helpers: IsValidDataName on whole strings and on fixed-width GBK
 * fields, JoinDataPath refusing any name that could leave its folder, CopyToGbkField and
 * ReadGbkField round-tripping fixed-width fields, and CheckStorableName's reserved device names.
 * The last test also ties that rule to message 118 in each program's language files, so the rule
 * and the text the operator is shown name the same devices.
 */
#include "framework/DataNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/LangText.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/TempImage.h"

namespace
{

struct NameCase {
    const char16_t* name;
    bool valid;
};

TEST(DataNames, IsValidDataName_AcceptsOneComponentOnly)
{
    // Refused are empty or dot-only names, separators, wildcards, quote, angle brackets, pipe,
    // tab, line and paragraph separators, a name with '=', and a space, dot or no-break space at
    // either end; '[' and ';' are refused only at the start, as "G[J;" shows.
    const NameCase cases[] = {
        {u"Bridge-7", true},
        {u"桥梁 A", true},
        {u"a.b", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"a\\b", false},
        {u"a/b", false},
        {u"a:b", false},
        {u"a*b", false},
        {u"a?b", false},
        {u"a\"b", false},
        {u"a<b", false},
        {u"a>b", false},
        {u"a|b", false},
        {u"a\tb", false},
        {u" a", false},
        {u"a ", false},
        {u".a", false},
        {u"a.", false},
        {u"..\\..\\x", false},
        // Names that are upload.ini keys too.
        {u"GJ-5.QSW=1", false},
        {u"[GJ", false},
        {u";GJ", false},
        {u"G[J;", true},
        {u"a\u2028b", false},
        {u"a\u2029b", false},
        {u"\u00A0a", false},
        {u"a\u00A0", false},
        {u"a\u00A0b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidDataName(CString(c.name)), c.valid ? TRUE : FALSE) << CString(c.name).ToAnsi();
}

TEST(DataNames, IsValidDataName_ChecksAFieldAfterDecodingIt)
{
    // "桥\" in GBK: the trail byte of 桥 is not a separator, the real '\' is.
    char field[8] = {};
    std::string gbk = CString(u"桥").ToAnsi();
    std::memcpy(field, gbk.data(), gbk.size());
    // The field's NUL ends the name, so only the character's bytes are checked.
    EXPECT_TRUE(IsValidDataName(field, sizeof field));
    field[gbk.size()] = '\\';
    EXPECT_FALSE(IsValidDataName(field, sizeof field));
    // A full field without NUL is read to its width only.
    char full[4] = {'a', 'b', 'c', 'd'};
    // Four bytes with no NUL are read as the four-letter name abcd.
    EXPECT_TRUE(IsValidDataName(full, sizeof full));
    EXPECT_FALSE(IsValidDataName(nullptr, 4));
}

TEST(DataNames, JoinDataPath_StaysInsideItsFolder)
{
    r8test::TempImage image;
    CString path = u"unchanged";
    // On success the name is appended to the base as given, and out is overwritten.
    ASSERT_TRUE(JoinDataPath(u"\\Flash Disk\\R8Data\\R8Strength\\", u"工程1", path));
    EXPECT_EQ(path, u"\\Flash Disk\\R8Data\\R8Strength\\工程1");
    const char16_t* refused[] = {u"..", u"..\\x", u"a/b", u"", u" x"};
    for (auto name : refused) {
        CString out = u"unchanged";
        EXPECT_FALSE(JoinDataPath(u"\\Flash Disk\\R8Data", name, out));
        // A refused name leaves the output untouched.
        EXPECT_EQ(out, u"unchanged");
    }
    CString out;
    EXPECT_FALSE(JoinDataPath(u"\\Nowhere", u"x", out));
}

TEST(DataNames, GbkField_NeverSplitsACharacterAndFillsWithoutNul)
{
    struct Case {
        const char16_t* text;
        std::size_t width;
        std::size_t stored;
    };
    // Fitting is by whole GBK characters: "a测试" in 4 bytes takes a (1 byte) and 测 (2 bytes), and 试
    // would need 2 more where 1 is left, so 3 are stored and byte 3 is NUL.
    const Case cases[] = {
        {u"abcd", 4, 4},                          // full field, no NUL
        {u"ab", 4, 2},                            // NUL-padded
        {u"a测试", 4, 3},                         // the second character does not fit whole
        {u"测试", 4, 4},  {u"\U0001F600x", 4, 2}, // not in GBK: '?' and then x
    };
    for (const auto& c : cases) {
        char field[8];
        // The 0x55 fill shows which bytes were written; the byte at the width must keep it.
        std::memset(field, 0x55, sizeof field);
        EXPECT_EQ(CopyToGbkField(field, c.width, c.text), c.stored);
        for (std::size_t i = c.stored; i < c.width; ++i)
            EXPECT_EQ(field[i], 0);
        EXPECT_EQ(field[c.width], 0x55); // nothing past the width
        CString back = ReadGbkField(field, c.width);
        EXPECT_EQ(back.ToAnsi(), std::string(field, c.stored));
    }
}

} // namespace

// The names the reserved-name rule refuses are the ones the message that tells
// the operator so names, in each program's files of both languages; the names
// beside the rule pass.
TEST(DataNames, EachReservedNameIsOneTheMessageNames)
{
    // Matching ignores case and anything after a dot, and COM or LPT with one digit maps to the
    // message's range form, COM0~9 or LPT0~9.
    const struct {
        const char16_t* name;
        const char16_t* named;
    } refused[] = {
        {u"CON", u"CON"},       {u"prn", u"PRN"},       {u"Aux.x", u"AUX"},       {u"nul", u"NUL"},
        {u"clock$", u"CLOCK$"}, {u"CONIN$", u"CONIN$"}, {u"conout$", u"CONOUT$"}, {u"COM0", u"COM0~9"},
        {u"com9", u"COM0~9"},   {u"LPT0", u"LPT0~9"},   {u"lpt5.txt", u"LPT0~9"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(CheckStorableName(CString(r.name), 20), NameFault::Reserved) << CString(r.name).ToAnsi();
    // Near misses pass: two digits, no digit, extra letters, or a longer name.
    for (const char16_t* name : {u"COM10", u"COM", u"LPT", u"CONX", u"AUX1", u"con-1", u"NULL"})
        EXPECT_EQ(CheckStorableName(CString(name), 20), NameFault::None) << CString(name).ToAnsi();
    for (const char* program : {"R8X00Strength", "R8X00Flaw", "R8X00Crack"}) {
        for (const char* file : {"lang_Ch.ini", "lang_Eng.ini"}) {
            SCOPED_TRACE(std::string(program) + "/" + file);
            const std::string path = SourceDir() + "/resources/" + program + "/" + file;
            const CString message = CLangTextTable(r8test::ReadHostFile(path)).Message(118);
            ASSERT_FALSE(message.IsEmpty()) << path;
            for (const auto& r : refused)
                EXPECT_NE(message.Find(r.named), -1) << CString(r.named).ToAnsi();
        }
    }
}
