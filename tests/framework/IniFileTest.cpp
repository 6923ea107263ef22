/*
 * Tests the INI reader and writer at three levels: LookUp on raw file bytes in 8-bit and UTF-16
 * text, ApplyWrite editing a byte string in place, and ReadIniValue/WriteIniValue on files inside
 * a temporary image. The table-driven tests stream each row's name into its failure message, so a
 * failing row names itself. Chinese 8-bit text is built through IniGbk and UTF-16 bytes through
 * Utf16, so inputs and expected bytes are in the encodings the code under test reads and writes.
 * The file tests depend on TempImage mapping device paths to host files.
 */
#include "framework/IniFile.h"

#include <gtest/gtest.h>

#include "platform/base/CString.h"
#include "tests/support/TempImage.h"

namespace
{

using framework::ini::ApplyWrite;
using framework::ini::LookUp;

// Converts a UTF-16 literal with CString::ToAnsi, so the Chinese cases feed LookUp and compare
// ApplyWrite against 8-bit bytes rather than UTF-16.
std::string IniGbk(const char16_t* text)
{
    return CString(text).ToAnsi();
}

struct ReadCase {
    const char* name;
    std::string file;
    const char16_t* section;
    const char16_t* key;
    bool found;
    const char16_t* value;
};

TEST(IniFile, LookUp_FollowsTheLineRules)
{
    // 300 x's after "k=" run past the cut: the first 259 characters are "k=" plus 257 x's (2 + 257
    // = 259), so the value is 257 x's.
    const std::string longLine = "k=" + std::string(300, 'x') + "\r\n";
    const ReadCase cases[] = {
        {"plain", "[S]\r\nk=v\r\n", u"S", u"k", true, u"v"},
        {"section case differs", "[s]\r\nk=v\r\n", u"S", u"k", false, u""},
        {"key case differs", "[S]\r\nK=v\r\n", u"S", u"k", false, u""},
        {"space before =", "[S]\r\nk =v\r\n", u"S", u"k", false, u""},
        {"space after = kept", "[S]\r\nk= v \r\n", u"S", u"k", true, u" v "},
        {"key before the section", "k=0\r\n[S]\r\nk=v\r\n", u"S", u"k", true, u"v"},
        {"key only before", "k=0\r\n[S]\r\nj=v\r\n", u"S", u"k", false, u""},
        {"second same-named section not searched", "[S]\r\na=1\r\n[S]\r\nk=v\r\n", u"S", u"k", false, u""},
        {"text behind the bracket", "[S] ; x\r\nk=v\r\n", u"S", u"k", true, u"v"},
        {"empty value", "[S]\r\nk=\r\n", u"S", u"k", true, u""},
        {"duplicate key: first wins", "[S]\r\nk=1\r\nk=2\r\n", u"S", u"k", true, u"1"},
        {"comment line skipped", "[S]\r\n;k=c\r\nk=v\r\n", u"S", u"k", true, u"v"},
        {"other line inside section", "[S]\r\nnoise\r\nk=v\r\n", u"S", u"k", true, u"v"},
        {"[ ends the section", "[S]\r\n[T\r\nk=v\r\n", u"S", u"k", false, u""},
        {"no final line end", "[S]\r\nk=v", u"S", u"k", true, u"v"},
        {"LF only", "[S]\nk=v\n", u"S", u"k", true, u"v"},
        {"value with =", "[S]\r\nk=a=b\r\n", u"S", u"k", true, u"a=b"},
        {"GBK text", IniGbk(u"[MSG_CE]\r\nMSG_1=测试#换行符#\r\n"), u"MSG_CE", u"MSG_1", true, u"测试#换行符#"},
        {"long line cut at 259", "[S]\r\n" + longLine, u"S", u"k", true, nullptr},
        {"long line tail read as a line", "[S]\r\nk=" + std::string(257, 'x') + "j=tail\r\n", u"S", u"j", true,
         u"tail"},
    };
    for (const auto& c : cases) {
        // Starts as true so that a miss has to clear it for the "false" rows to pass.
        bool found = true;
        // The false argument selects 8-bit text; the UTF-16 test passes true.
        std::u16string value = LookUp(c.file, false, c.section, c.key, found);
        EXPECT_EQ(found, c.found) << c.name;
        // A null expected value expands to the 257 x's left after the cut at 259 characters.
        std::u16string expected = c.value ? std::u16string(c.value) : std::u16string(257, u'x');
        EXPECT_EQ(value, expected) << c.name;
    }
}

std::string Utf16(const char16_t* text)
{
    std::string bytes;
    for (; *text; ++text) {
        bytes += static_cast<char>(*text & 0xFF);
        bytes += static_cast<char>(*text >> 8);
    }
    return bytes;
}

TEST(IniFile, LookUp_ReadsUtf16WithAndWithoutMark)
{
    bool found = false;
    // With the mark the value is still found, so the mark is not taken as part of the "[S]" line.
    EXPECT_EQ(LookUp(Utf16(u"\uFEFF[S]\nk=v\n"), true, u"S", u"k", found), u"v");
    EXPECT_TRUE(found);
    // Without a mark the text is still read as UTF-16, because the flag says so.
    EXPECT_EQ(LookUp(Utf16(u"[S]\nk=值\n"), true, u"S", u"k", found), u"值");
    EXPECT_TRUE(found);
    // Binary mode: a CR before the LF stays in the value.
    EXPECT_EQ(LookUp(Utf16(u"[S]\nk=v\r\n"), true, u"S", u"k", found), u"v\r");
}

// One edit: a null value removes the key, a null key removes the whole section, and a null section
// leaves the bytes as they were.
struct WriteCase {
    const char* name;
    std::string before;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    std::string after;
};

TEST(IniFile, ApplyWrite_GivesTheDevicesBytes)
{
    // The expected bytes pin the blank lines the writer adds at the end of a file: an empty file
    // gets two CRLFs before "[result]", a key appended to the last section gets a CRLF before it,
    // and removing a missing key at the end still adds one CRLF.
    const WriteCase cases[] = {
        {"first key in an empty file", "", u"result", u"a.QSW", u"x", "\r\n\r\n[result]\r\na.QSW=x\r\n"},
        {"second key in the last section", "\r\n\r\n[result]\r\na=1\r\n", u"result", u"b", u"2",
         "\r\n\r\n[result]\r\na=1\r\n\r\nb=2\r\n"},
        {"key added before the next section", "[A]\r\na=1\r\n[B]\r\nb=2\r\n", u"A", u"c", u"3",
         "[A]\r\na=1\r\nc=3\r\n[B]\r\nb=2\r\n"},
        {"longer value moves the rest", "[A]\r\na=1\r\nz=9\r\n", u"A", u"a", u"12345", "[A]\r\na=12345\r\nz=9\r\n"},
        {"empty value shortens the file", "[A]\r\na=12345\r\nz=9\r\n", u"A", u"a", u"", "[A]\r\na=\r\nz=9\r\n"},
        {"remove a key", "[A]\r\na=1\r\nz=9\r\n", u"A", u"a", nullptr, "[A]\r\nz=9\r\n"},
        {"remove a missing key mid-file", "[A]\r\na=1\r\n[B]\r\n", u"A", u"q", nullptr, "[A]\r\na=1\r\n[B]\r\n"},
        {"remove a missing key at the end", "[A]\r\na=1\r\n", u"A", u"q", nullptr, "[A]\r\na=1\r\n\r\n"},
        {"remove a section", "[A]\r\na=1\r\n[B]\r\nb=2\r\n", u"A", nullptr, nullptr, "[B]\r\nb=2\r\n"},
        {"remove the last section", "[A]\r\na=1\r\n[B]\r\nb=2\r\n", u"B", nullptr, nullptr, "[A]\r\na=1\r\n"},
        {"no section: nothing", "[A]\r\n", nullptr, u"a", u"1", "[A]\r\n"},
        {"GBK value", "", u"result", u"测.QSW", u"2024-01-01 00:00:00##成功",
         IniGbk(u"\r\n\r\n[result]\r\n测.QSW=2024-01-01 00:00:00##成功\r\n")},
        {"file without final line end", "[A]\r\na=1", u"A", u"b", u"2", "[A]\r\na=1\r\nb=2\r\n"},
    };
    for (const auto& c : cases) {
        std::string bytes = c.before;
        // Every row returns true, including those that change nothing.
        EXPECT_TRUE(ApplyWrite(bytes, c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(bytes, c.after) << c.name;
    }
}

TEST(IniFile, ApplyWrite_RefusesLineBreaks)
{
    // A line break in the section, the key or the value; "x\r\n[evil]" shows a value that would
    // otherwise start a new section line.
    const char16_t* bad[][3] = {
        {u"re\nsult", u"k", u"v"}, {u"result", u"a.QSW\r\nb.QSW", u"v"}, {u"result", u"k", u"x\r\n[evil]"}};
    for (auto& b : bad) {
        std::string bytes = "[result]\r\n";
        EXPECT_FALSE(ApplyWrite(bytes, b[0], b[1], b[2]));
        // A refused write leaves the bytes exactly as they were.
        EXPECT_EQ(bytes, "[result]\r\n");
    }
}

TEST(IniFile, ReadAndWriteThroughFiles)
{
    r8test::TempImage image;
    const TCHAR* path = u"\\Flash Disk\\upload.ini";
    TCHAR buffer[1000];
    // Missing file: the default, and the writer creates nothing.
    EXPECT_EQ(ReadIniValue(u"result", u"a", u"dflt", buffer, 1000, path), 4u);
    EXPECT_EQ(std::u16string(buffer), u"dflt");
    EXPECT_FALSE(WriteIniValue(u"result", u"a", u"1", path));
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/upload.ini")), "");

    // With an empty file present, writes succeed and give the same bytes as ApplyWrite on an empty
    // string.
    r8test::WriteHostFile(image.Host("Flash Disk/upload.ini"), "");
    ASSERT_TRUE(WriteIniValue(u"result", u"a", u"1", path));
    ASSERT_TRUE(WriteIniValue(u"result", u"b", u"22", path));
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/upload.ini")), "\r\n\r\n[result]\r\na=1\r\n\r\nb=22\r\n");
    EXPECT_EQ(ReadIniValue(u"result", u"b", u"", buffer, 1000, path), 2u);
    EXPECT_EQ(std::u16string(buffer), u"22");
    // The result is cut to the buffer.
    EXPECT_EQ(ReadIniValue(u"result", u"b", u"", buffer, 2, path), 1u);
    EXPECT_EQ(std::u16string(buffer), u"2");
    EXPECT_FALSE(WriteIniValue(u"result", u"c\n", u"1", path));
    // A null section returns true and writes nothing, as in the "no section: nothing" ApplyWrite
    // row.
    EXPECT_TRUE(WriteIniValue(nullptr, u"c", u"1", path));
}

TEST(IniFile, SystemIniIsPickedByItsExactPath)
{
    r8test::TempImage image;
    // The file is written as UTF-16 with a mark; reading it through kSystemIniPath gives 值, a
    // count of 1.
    r8test::WriteHostFile(image.Host("Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini"), Utf16(u"\uFEFF[S]\nk=值\n"));
    TCHAR buffer[1000];
    EXPECT_EQ(ReadIniValue(u"S", u"k", u"d", buffer, 1000, kSystemIniPath), 1u);
    EXPECT_EQ(std::u16string(buffer), u"值");
    // Another spelling of the same file is read as 8-bit text.
    ReadIniValue(u"S", u"k", u"d", buffer, 1000, u"\\flash disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.ini");
    EXPECT_EQ(std::u16string(buffer), u"d");
}

} // namespace
