// The shared-file fixtures: layout, encoding and line ends as the programs read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/harness/ImageFixtures.h"
#include "tests/support/TempImage.h"

namespace pt = platform::testing;

namespace
{

// Decodes UTF-16LE bytes (even length assumed) to count lines and find keys.
std::u16string Decode(const std::string& bytes)
{
    // Pairs the bytes low byte first; a trailing odd byte is dropped, because the loop needs i + 1
    // inside the string.
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

size_t Count(const std::u16string& text, const std::u16string& what)
{
    size_t n = 0;
    // The search resumes after each match, so occurrences are counted without overlap.
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace

TEST(ImageFixtures, SystemIniLayouts)
{
    struct Case {
        pt::SysIniLayout layout;
        bool bomAndCrLf;
        size_t lines;
    } cases[] = {
        {pt::SysIniLayout::Full, false, 34},
        {pt::SysIniLayout::Short, false, 27},
        {pt::SysIniLayout::Full, true, 34},
    };
    for (const Case& c : cases) {
        // A fresh image for each case, so a file from one case cannot satisfy the next.
        r8test::TempImage image;
        pt::SysIniOptions options;
        options.layout = c.layout;
        options.bomAndCrLf = c.bomAndCrLf;
        std::string path = pt::WriteSystemIni(image.Root(), options);
        EXPECT_EQ(path, image.Host("Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini"));
        std::u16string text = Decode(r8test::ReadHostFile(path));
        // Every line ends in a line feed, so counting the feeds counts the lines.
        EXPECT_EQ(Count(text, u"\n"), c.lines);
        // With CRLF each feed has a carriage return before it, so 34 lines give 34 pairs; LF files
        // give none.
        EXPECT_EQ(Count(text, u"\r\n"), c.bomAndCrLf ? c.lines : 0u);
        // rfind at position 0 tests for a prefix; when present, the decoded byte order mark is the
        // first character.
        EXPECT_EQ(text.rfind(c.bomAndCrLf ? u"\uFEFF[System_Parameter]=" : u"[System_Parameter]=", 0), 0u);
        EXPECT_EQ(Count(text, u"\nm_strUserPwd="), c.layout == pt::SysIniLayout::Full ? 1u : 0u);
        // Short layout: the SSID follows the WiFi key directly, as in the full one.
        EXPECT_EQ(Count(text, u"\nm_strPassword=" + std::u16string(c.bomAndCrLf ? u"\r" : u"") + u"\nm_strSSID="), 1u);
    }
}

TEST(ImageFixtures, ClearTextPasswordStoredAsGiven)
{
    pt::SysIniOptions options;
    options.wifiPassword = u"qfw90817263";
    std::u16string text = Decode(pt::SystemIniBytes(options));
    // The feed right after the key matches only LF line ends, which these default options give,
    // and shows the password is stored unaltered.
    EXPECT_EQ(Count(text, u"\nm_strPassword=qfw90817263\n"), 1u);
}

TEST(ImageFixtures, BatteryPartitionAndVersion)
{
    r8test::TempImage image;
    EXPECT_EQ(r8test::ReadHostFile(pt::WriteBatteryPartition(image.Root(), 6)), "440,450,465,480,500,520");
    EXPECT_EQ(r8test::ReadHostFile(pt::WriteBatteryPartition(image.Root(), 5)), "440,450,465,480,500");
    std::string english = r8test::ReadHostFile(pt::WriteVersionIni(image.Root(), true));
    // EXPECT_GE alone would also pass on npos, so the next line rules out absence; together they
    // require EN present but not at offset 0.
    EXPECT_GE(english.find("EN"), 1u);
    EXPECT_NE(english.find("EN"), std::string::npos);
    EXPECT_EQ(r8test::ReadHostFile(pt::WriteVersionIni(image.Root(), false)).find("EN"), std::string::npos);
}

TEST(ImageFixtures, CurveFilesInExactCase)
{
    r8test::TempImage image;
    const char* const kCurveDir = "Flash Disk/V8Uzoz/R8X00Strength/cve/";
    // The curve files must be written before the exact-case names below are looked up; each must
    // then exceed 110 bytes.
    ASSERT_TRUE(pt::WriteCurveFiles(image.Root()));
    for (const char* name : {"China2020.cve", "JIANGSU.cve", "SiChuan.cve", "DBJ52_T043-2019.cve"})
        EXPECT_GT(std::filesystem::file_size(image.Host(std::string(kCurveDir) + name)), 110u) << name;
}
