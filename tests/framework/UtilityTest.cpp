/*
 * Tests the framework utilities: GBK date fields and date stepping, Chinese date conversions, path
 * splitting, the program folder read from the environment, string splitting, reading and writing
 * text files, unique file names and folder counts. It also covers the CFileFinder search and
 * attribute questions, and OS version and edition detection. File tests run inside a TempImage,
 * whose host files stand for device paths such as \Flash Disk, so WriteHostFile prepares what the
 * code under test later finds.
 */
#include "framework/Utility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/FileFinder.h"
#include "platform/base/SystemTime.h"
#include "platform/text/Codepage.h"
#include "tests/support/TempImage.h"

namespace
{

// Encodes a UTF-16 literal as GBK bytes, the form IsValidDateText reads and WriteTextFile leaves
// on disk.
std::string Gbk(const char16_t* text)
{
    return platform::text::WideToGbk(text);
}

// The width is how many bytes may be read. The check needs twelve, through the two day digits, so
// width 11 fails on a full date and the closing 日 is never required. Years 1999 and 2100 are
// refused while 2021 to 2099 pass, and impossible days, including February 29 outside a leap year,
// fail.
TEST(DateText, IsValidDateText_ChecksTheFieldOnly)
{
    struct Case {
        std::string field;
        std::size_t width;
        bool valid;
    };
    const Case cases[] = {
        {Gbk(u"2021年03月15日"), 20, true}, // after 2020 too
        {Gbk(u"2099年12月31日"), 20, true},  {Gbk(u"2100年01月01日"), 20, false},
        {Gbk(u"1999年12月31日"), 20, false}, {Gbk(u"2024年02月29日"), 20, true},
        {Gbk(u"2023年02月29日"), 20, false}, {Gbk(u"2023年04月31日"), 20, false},
        {Gbk(u"2023年13月01日"), 20, false}, {Gbk(u"2023年01月00日"), 20, false},
        {Gbk(u"2023年01月1"), 20, false},    // 11 bytes of text
        {Gbk(u"2023年01月15日"), 11, false}, // field cut before the day
        {Gbk(u"2023年01月15日"), 12, true},  // a full field without NUL
    };
    for (const auto& c : cases) {
        char field[24];
        // Zero-filling first means a shorter field is followed by NULs rather than bytes left from
        // the previous row.
        std::memset(field, 0, sizeof field);
        std::memcpy(field, c.field.data(), std::min(c.field.size(), sizeof field));
        EXPECT_EQ(IsValidDateText(field, c.width), c.valid ? TRUE : FALSE) << c.field << " " << c.width;
    }
    char full[12];
    // Exactly twelve bytes with no terminator: DateTextToDigits must stop at the given size and
    // still produce all eight digits.
    std::memcpy(full, Gbk(u"2023年01月15日").data(), 12);
    EXPECT_EQ(DateTextToDigits(full, sizeof full), u"20230115");
}

// Mode 1 steps back one day and mode 2 one month, with the day clamped to that month's last day:
// 03-31 becomes 02-28 and 07-31 becomes 06-30. Stepping back from January 1 crosses into the
// previous year.
TEST(DateText, AdjustDateText_StepsBack)
{
    struct Case {
        const char16_t* before;
        int mode;
        const char16_t* after;
    };
    const Case cases[] = {
        {u"2024年03月01日", 1, u"2024年02月28日"}, // February always 28 here, leap year too
        {u"2023年03月01日", 1, u"2023年02月28日"}, {u"2023年01月01日", 1, u"2022年12月31日"},
        {u"2023年05月01日", 1, u"2023年04月30日"}, {u"2023年05月20日", 1, u"2023年05月19日"},
        {u"2023年03月31日", 2, u"2023年02月28日"}, {u"2023年07月31日", 2, u"2023年06月30日"},
        {u"2023年01月15日", 2, u"2022年12月15日"},
    };
    for (const auto& c : cases) {
        CString text = c.before;
        AdjustDateText(text, c.mode);
        EXPECT_EQ(text, c.after) << CString(c.before).ToAnsi();
    }
    // Today is formatted the same way the code formats it, so the comparison holds on any test
    // day.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString today;
    today.Format(u"%04d年%02d月%02d日", now.wYear, now.wMonth, now.wDay);
    CString text = u"junk";
    AdjustDateText(text, 0);
    EXPECT_EQ(text, today);
    text = u"1800年05月20日"; // year out of range: today's year
    AdjustDateText(text, 1);
    // Only the year is replaced; month and day still step back from 05-20 to 05-19.
    CString expected;
    expected.Format(u"%04d年05月19日", now.wYear);
    EXPECT_EQ(text, expected);
}

TEST(DateText, ChineseDates)
{
    // Months and days are zero-padded and a missing day becomes 00. The second argument of
    // DateTextToChinese selects separated input (0) or eight plain digits (1).
    EXPECT_EQ(ChineseDateToText(u"2023年7月5日", u'-'), u"2023-07-05");
    EXPECT_EQ(ChineseDateToText(u"2023年7月", u'/'), u"2023/07/00");
    EXPECT_EQ(DateTextToChinese(u"2023.7.5", 0), u"2023年07月05日");
    EXPECT_EQ(DateTextToChinese(u"20230705", 1), u"2023年07月05日");
    COleDateTime date;
    ChineseDateToOleDate(u"2023年7月5日", date);
    EXPECT_EQ(date.GetYear(), 2023);
    EXPECT_EQ(date.GetDay(), 5);
}

// Parts are cut at the last backslash and then at the last dot of the name. A dot in a folder
// ("\a.b\file") therefore gives no extension, and "c.d.QSW" keeps c.d as its title.
TEST(PathText, CutsAtTheLastSeparator)
{
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* title;
        const char16_t* extension;
    };
    const Case cases[] = {
        {u"\\a\\b\\c.d.QSW", u"\\a\\b", u"c.d.QSW", u"c.d", u"QSW"},
        {u"\\a\\file", u"\\a", u"file", u"file", u""},
        {u"name.txt", u"", u"name.txt", u"name", u"txt"},
        {u"\\a.b\\file", u"\\a.b", u"file", u"file", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFolderOfPath(c.path), c.folder);
        EXPECT_EQ(GetFileNameOfPath(c.path), c.name);
        EXPECT_EQ(GetFileTitleOfPath(c.path), c.title);
        EXPECT_EQ(GetExtension(c.path), c.extension);
    }
    EXPECT_EQ(RemoveExtension(u"\\a\\c.QSW"), u"\\a\\c");
    EXPECT_EQ(ReplaceExtension(u"c.old", u"new"), u"c.new");
    // With no extension to replace, the name comes back unchanged.
    EXPECT_EQ(ReplaceExtension(u"c", u"new"), u"c");
    // A \Storage Card path gives the card as its data root, while the \Flash Disk path gives empty
    // text.
    EXPECT_EQ(GetDataRootOfPath(u"\\Storage Card\\R8Data\\R8Strength\\p"), u"\\Storage Card");
    EXPECT_EQ(GetDataRootOfPath(u"\\Flash Disk\\x"), u"");
    // The default folder is the strength program's; kCrackCurveFolder switches to the crack
    // program's cve folder.
    EXPECT_EQ(GetCurveFilePattern(), u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\cve\\*.cve");
    EXPECT_EQ(GetCurveFilePattern(kCrackCurveFolder), u"\\Flash Disk\\V8Uzoz\\R8Crack\\cve\\*.cve");
}

TEST(PathText, GetAppDirIsTheProgramsFolder)
{
    ::setenv("R8_CE_PATH", "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe", 1);
    // GetAppDir keeps the executable path from R8_CE_PATH up to and including its last backslash;
    // without the variable it is empty.
    EXPECT_EQ(GetAppDir(), u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\");
    ::unsetenv("R8_CE_PATH");
    EXPECT_EQ(GetAppDir(), u"");
}

TEST(FileHelpers, SplitString_KeepsOnlyNonEmptyFields)
{
    // The value already in the array shows that SplitString appends rather than clears. Empty
    // fields between commas are dropped, and the call returns 3, the array's new size.
    CStringArray parts;
    parts.Add(u"held");
    EXPECT_EQ(SplitString(u",a,,b,", u",", parts), 3);
    ASSERT_EQ(parts.GetSize(), 3);
    EXPECT_EQ(parts[1], u"a");
    EXPECT_EQ(parts[2], u"b");
    // Empty text or an empty separator returns 0 and adds nothing, so the size stays 3.
    EXPECT_EQ(SplitString(u"", u",", parts), 0);
    EXPECT_EQ(SplitString(u"x", u"", parts), 0);
    EXPECT_EQ(parts.GetSize(), 3);
    CStringArray two;
    // The separator is the whole "##", so the comma stays inside the first field.
    EXPECT_EQ(SplitString(u"520,500##480", u"##", two), 2);
}

TEST(FileHelpers, TextFilesAndNames)
{
    r8test::TempImage image;
    const TCHAR* path = u"\\Flash Disk\\BatteryPartion.ini";
    // Reading a file that does not exist gives empty text.
    EXPECT_EQ(ReadTextFile(path), u"");
    ASSERT_TRUE(WriteTextFile(path, u"430,450,470,490,510,530"));
    ASSERT_TRUE(WriteTextFile(path, u"测试")); // shorter: nothing of the old text remains
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/BatteryPartion.ini")), Gbk(u"测试"));
    EXPECT_EQ(ReadTextFile(path), u"测试");
    // Writing fails when the folder does not exist; no folder is created on the way.
    EXPECT_FALSE(WriteTextFile(u"\\Flash Disk\\missing\\x.ini", u"x"));
    // WriteTextAtEnd appends to the existing content instead of replacing it.
    ASSERT_TRUE(WriteTextAtEnd(path, u"+1"));
    EXPECT_EQ(ReadTextFile(path), u"测试+1");

    EXPECT_TRUE(PathExists(path));
    EXPECT_FALSE(FolderExists(path));
    EXPECT_TRUE(FolderExists(u"\\Flash Disk"));
    EXPECT_TRUE(CanOpenFile(path));
    EXPECT_FALSE(CanOpenFile(u"\\Flash Disk\\none"));

    // With a.QSW and a-1.QSW both present, the result is a-1-1.QSW; a name that is not taken comes
    // back unchanged.
    r8test::WriteHostFile(image.Host("Flash Disk/d/a.QSW"), "");
    r8test::WriteHostFile(image.Host("Flash Disk/d/a-1.QSW"), "");
    EXPECT_EQ(MakeUniqueFileName(u"\\Flash Disk\\d\\a.QSW"), u"\\Flash Disk\\d\\a-1-1.QSW");
    EXPECT_EQ(MakeUniqueFileName(u"\\Flash Disk\\d\\b.QSW"), u"\\Flash Disk\\d\\b.QSW");
    r8test::WriteHostFile(image.Host("Flash Disk/d/sub/x"), "");
    // The subfolder counts as one entry next to the two files, and a trailing backslash on the
    // folder makes no difference.
    EXPECT_EQ(CountFolderEntries(u"\\Flash Disk\\d"), 3);
    EXPECT_EQ(CountFolderEntries(u"\\Flash Disk\\d\\"), 3);
}

// FindFile only starts the search, and nothing is current until FindNextFile. FindNextFile returns
// FALSE on the call that delivers the last match, so the loop records that match before stopping
// and collects exactly the two .QSW files.
TEST(FileFinder, RootsAndQuestions)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/p/c1.QSW"), "12345");
    r8test::WriteHostFile(image.Host("Flash Disk/p/c2.QSW"), "");
    r8test::WriteHostFile(image.Host("Flash Disk/p/other.txt"), "");

    CFileFinder finder;
    ASSERT_TRUE(finder.FindFile(u"\\Flash Disk\\p\\*.QSW"));
    EXPECT_EQ(finder.GetFileName(), u""); // nothing current before the first FindNextFile
    std::vector<CString> names;
    BOOL more = TRUE;
    while (more) {
        more = finder.FindNextFile();
        names.push_back(finder.GetFileName());
        EXPECT_EQ(finder.GetRoot(), u"\\Flash Disk\\p");
        EXPECT_EQ(finder.GetFilePath(), u"\\Flash Disk\\p\\" + finder.GetFileName());
        EXPECT_FALSE(finder.IsDirectory());
    }
    ASSERT_EQ(names.size(), 2u);
    finder.Close();
    // After Close nothing is current, so the length reads 0.
    EXPECT_EQ(finder.GetLength(), 0u);

    // A pattern naming one file gives one match: the first FindNextFile already returns FALSE
    // while making that file current, with its 5-byte length.
    ASSERT_TRUE(finder.FindFile(u"\\Flash Disk\\p\\c1.QSW"));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetLength(), 5u);
    FILETIME ft{};
    EXPECT_TRUE(finder.GetLastWriteTime(&ft));
    // A null FILETIME pointer makes GetLastWriteTime return FALSE instead of writing.
    EXPECT_FALSE(finder.GetLastWriteTime(static_cast<FILETIME*>(nullptr)));

    EXPECT_FALSE(finder.FindFile(u"\\Flash Disk\\p\\*.none"));
    EXPECT_EQ(finder.GetFileName(), u"");
    EXPECT_FALSE(finder.FindNextFile());

    // Searching for a folder by name yields the folder itself as the entry, with its parent, here
    // the top-level backslash, as root.
    ASSERT_TRUE(finder.FindFile(u"\\Flash Disk"));
    finder.FindNextFile();
    EXPECT_EQ(finder.GetRoot(), u"\\");
    EXPECT_TRUE(finder.IsDirectory());
    EXPECT_FALSE(finder.IsDots());
    EXPECT_FALSE(finder.IsArchived());
    // A failed search leaves nothing current, so the attribute question that follows answers
    // FALSE.
    EXPECT_FALSE(finder.FindFile(u"nowhere*"));
    EXPECT_FALSE(finder.IsArchived()); // nothing current
}

// The archive and compressed questions answer TRUE only for an entry whose
// attributes are exactly that one: a writable file is archive alone, a
// read-only one archive and read-only; this file system compresses nothing.
TEST(FileFinder, ArchivedAndCompressedAskForTheExactAttributes)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/q/plain.QSW"), "1");
    r8test::WriteHostFile(image.Host("Flash Disk/q/kept.QSW"), "2");
    // Leaving only read permissions on kept.QSW makes the finder report it read-only.
    std::filesystem::permissions(image.Host("Flash Disk/q/kept.QSW"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const struct {
        const char* name;
        const char16_t* path;
        BOOL readOnly;
        BOOL directory;
        BOOL archived;
    } cases[] = {
        {"writable file", u"\\Flash Disk\\q\\plain.QSW", FALSE, FALSE, TRUE},
        {"read-only file", u"\\Flash Disk\\q\\kept.QSW", TRUE, FALSE, FALSE},
        {"folder", u"\\Flash Disk\\q", FALSE, TRUE, FALSE},
    };
    // A fresh finder for each row; each path names one entry, made current by FindNextFile.
    for (const auto& c : cases) {
        CFileFinder finder;
        ASSERT_TRUE(finder.FindFile(c.path)) << c.name;
        finder.FindNextFile();
        EXPECT_EQ(finder.IsReadOnly(), c.readOnly) << c.name;
        EXPECT_EQ(finder.IsDirectory(), c.directory) << c.name;
        EXPECT_EQ(finder.IsArchived(), c.archived) << c.name;
        EXPECT_FALSE(finder.IsCompressed()) << c.name;
    }
}

// ParseOSVersion skips every leading "Ver", reads the number before the first dash and returns the
// text after that dash. Without a dash the number is 0 and the rest is everything after "Ver".
TEST(SystemFacts, VersionAndEdition)
{
    r8test::TempImage image;
    struct Case {
        const char16_t* text;
        float number;
        const char16_t* rest;
    };
    const Case cases[] = {
        {u"Ver6.00-20150101", 6.0f, u"20150101"},
        {u"Ver5.00", 0.0f, u"5.00"},
        {u"VerVer7.5-a-b", 7.5f, u"a-b"},
    };
    for (const auto& c : cases) {
        CString rest;
        EXPECT_EQ(ParseOSVersion(c.text, rest), c.number);
        EXPECT_EQ(rest, c.rest);
    }
    // The bench value is what GetOSVersionText returns; the value "missing" gives empty text and
    // version 0.
    image.SetBench("system", "os_version", "Ver6.00-build");
    CString rest;
    EXPECT_EQ(GetOSVersionText(), u"Ver6.00-build");
    EXPECT_EQ(GetOSVersionNumber(rest), 6.0f);
    image.SetBench("system", "os_version", "missing");
    EXPECT_EQ(GetOSVersionText(), u"");
    EXPECT_EQ(GetOSVersionNumber(rest), 0.0f);

    // With no ver.ini the edition is not English.
    EXPECT_FALSE(IsEnglishEdition()); // no version file
    struct Edition {
        const char* text;
        bool english;
    };
    // EN after the first character of the first line counts ("V1-EN", "xEN"). A first line that
    // begins with EN does not, even with a later EN, and EN on the second line does not.
    const Edition editions[] = {{"V1-EN\r\nmore", true}, {"EN-V1 EN", false}, {"V1\r\nEN", false}, {"xEN", true}};
    for (const auto& e : editions) {
        r8test::WriteHostFile(image.Host("Flash Disk/V8Uzoz/ver.ini"), e.text);
        EXPECT_EQ(IsEnglishEdition(), e.english ? TRUE : FALSE) << e.text;
    }
    // The memory report is only checked for a "cnt=" field.
    EXPECT_NE(GetMemoryReport().Find(u"cnt="), -1);
}

} // namespace
