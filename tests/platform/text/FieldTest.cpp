/*
 * Checks GbkToField, which writes a CString's ANSI bytes into a fixed-width char field, and
 * FieldToString, which reads such a field back. Each table row writes into a 128-byte buffer
 * filled with 'x'. It then checks the returned count, that the kept bytes are a prefix of the
 * whole text's ToAnsi form, that the rest of the width is NUL, and that the byte just past the
 * width is untouched. The single tests cover zero width, full fields with no NUL, reading up to
 * the first NUL, a field that ends on a lead byte, and trail bytes equal to '\' or '|'.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text/Field.h"

namespace
{

std::string Bytes(const char* p, std::size_t n)
{
    return std::string(p, n);
}

// One table row; when terminate is set, at least one NUL must fit inside width, so stored is then
// below width.
struct StoreCase {
    const char* name;
    const char16_t* text;
    std::size_t width;
    bool terminate;
    std::size_t stored; // text bytes kept; the rest of the field is NUL
};

class GbkToFieldCases : public testing::TestWithParam<StoreCase>
{
};

TEST_P(GbkToFieldCases, KeepsWholeCharactersAndPadsWithNul)
{
    const StoreCase& c = GetParam();
    char field[128];
    // The 'x' fill lets the check on field[c.width] catch any byte written past the field.
    std::memset(field, 'x', sizeof field);
    std::string gbk = CString(c.text).ToAnsi();

    EXPECT_EQ(GbkToField(field, c.width, CString(c.text), c.terminate), c.stored);
    // Comparing against a prefix of the full conversion shows a character is either kept whole or
    // dropped, never split.
    EXPECT_EQ(Bytes(field, c.stored), gbk.substr(0, c.stored));
    EXPECT_EQ(Bytes(field + c.stored, c.width - c.stored), std::string(c.width - c.stored, '\0'));
    EXPECT_EQ(field[c.width], 'x') << "wrote past the field";
    if (c.terminate) {
        EXPECT_LT(c.stored, c.width);
    }
}

// Worked row: ten double-byte characters are 20 bytes; terminated, only 19 bytes are usable, so
// the tenth character would be split and 18 bytes are kept, with bytes 18 and 19 set to NUL.
const StoreCase kStoreCases[] = {
    {"NineChineseAndALetterFitTwentyTerminated", u"一二三四五六七八九a", 20, true, 19},
    {"TenChineseIntoTwentyTerminatedKeepNine", u"一二三四五六七八九十", 20, true, 18},
    {"TenChineseFillTwentyUnterminated", u"一二三四五六七八九十", 20, false, 20},
    {"LetterThenChineseDropsTheSplitCharacter", u"a一二三四五六七八九十", 20, false, 19},
    {"CurveNameFitsTwentyTerminated", u"DBJ52_T043-2019.cve", 20, true, 19},
    {"AsciiCutAtWidthMinusOne", u"ABCDEFGHIJ", 8, true, 7},
    {"AsciiFillsUnterminatedField", u"ABCDEFGHIJ", 8, false, 8},
    {"EuroIsOneByte", u"€€€", 3, false, 3},
    {"UnmappableCountsAsOneQuestionMark", u"µ测", 3, false, 3},
    {"EmptyTextClearsTheField", u"", 12, true, 0},
    {"WidthOneTerminatedHoldsOnlyTheNul", u"测", 1, true, 0},
    {"WidthOneCannotHoldADoubleByteCharacter", u"测", 1, false, 0},
};

// The name generator makes each row a separately named test.
INSTANTIATE_TEST_SUITE_P(Field, GbkToFieldCases, testing::ValuesIn(kStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Field, ZeroWidthWritesNothing)
{
    char field[4] = {'x', 'x', 'x', 'x'};
    // Width zero returns 0 even when terminate is requested, and no byte is written at all.
    EXPECT_EQ(GbkToField(field, 0, CString(u"abc"), true), 0u);
    EXPECT_EQ(Bytes(field, 4), "xxxx");
}

TEST(Field, FullWidthFieldWithoutNulReadsBackWhole)
{
    char record[24];
    std::memset(record, 'Z', sizeof record); // the next field follows at once
    GbkToField(record, 20, CString(u"一二三四五六七八九十"), false);
    // With no NUL in the field, the read stops at width 20, so the 'Z' bytes of the next field are
    // not read.
    EXPECT_EQ(FieldToString(record, 20), CString(u"一二三四五六七八九十"));
}

TEST(Field, ReadStopsAtFirstNul)
{
    const char field[8] = {'\xB2', '\xE2', 'a', '\0', 'b', 'c', 'd', 'e'};
    // The bytes after the first NUL are ignored even though they lie within the width.
    EXPECT_EQ(FieldToString(field, 8), CString(u"测a"));
}

TEST(Field, DeviceFieldCutInsideACharacterReadsAsQuestionMark)
{
    // A field cut byte-wise by other software ends on a lead byte.
    const char field[3] = {'\xB2', '\xE2', '\xCA'};
    EXPECT_EQ(FieldToString(field, 3), CString(u"测?"));
}

TEST(Field, RoundTripsComponentNameWithSeparatorTrailBytes)
{
    // 乗 is 81 5C and 億 is 83 7C: '\' and '|' as trail bytes stay inside the field.
    char field[20];
    GbkToField(field, 20, CString(u"乗億構件-19"), true);
    EXPECT_EQ(FieldToString(field, 20), CString(u"乗億構件-19"));
}

} // namespace
