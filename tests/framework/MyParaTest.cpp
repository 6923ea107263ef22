// User parameters in "myPara.set": exact bytes of the file, GBK names, the
// protected password, the reader's rules for each member kind and the limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "framework/MyPara.h"
#include "platform/system/DataProtection.h"
#include "tests/support/TempImage.h"

namespace
{

// Each test gets a fresh temporary image, and R8_CE_PATH names an executable in its "Flash
// Disk\Prog" folder; every test here expects myPara.set to be read from and written to that same
// folder.
class MyParaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creates on the host the folder that FilePath points into, so the first save has a
        // directory to write into.
        std::filesystem::create_directories(image.Host("Flash Disk/Prog"));
        ::setenv("R8_CE_PATH", "\\Flash Disk\\Prog\\R8X00Strength.exe", 1);
    }
    // Unsetting the variable keeps later tests in the same process from inheriting this image's
    // path.
    void TearDown() override { ::unsetenv("R8_CE_PATH"); }

    std::string FilePath() const { return image.Host("Flash Disk/Prog/myPara.set"); }
    // Raw bytes in and out, so the tests can check exact file contents and plant hand-made files.
    std::string FileBytes() const { return r8test::ReadHostFile(FilePath()); }
    void Store(const std::string& bytes) const { r8test::WriteHostFile(FilePath(), bytes); }

    r8test::TempImage image;
};

// A save from default values: the eight keys in byte order, every value a quoted string (the
// integers too), and the whole document on one line that ends in a single newline.
const char kEmptyDocument[] =
    "{\"bUpLoadByApp\":\"0\",\"lastOpendProject\":\"\",\"lasttOpendFile\":\"\",\"m_bRemember\":\"0\","
    "\"m_nSelSystem\":\"0\",\"m_strKeyWord\":\"\",\"m_strUserName\":\"\",\"m_strUserPwd\":\"\"}\n";

TEST_F(MyParaTest, FirstSaveWritesTheEightKeysInByteOrder)
{
    CMyPara para;
    // No file exists yet, so construction finds nothing to parse.
    EXPECT_FALSE(para.m_bParsed);
    ASSERT_TRUE(para.writeToFile());
    EXPECT_EQ(FileBytes(), kEmptyDocument);
    // The file is left readable and writable by its owner only, with no group or other bits.
    EXPECT_EQ(std::filesystem::status(FilePath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(MyParaTest, GbkNamesRoundTripByteForByteAndThePasswordStaysProtected)
{
    {
        CMyPara para;
        para.m_strUserName = u"张三";
        para.m_strUserPwd = u"12345678";
        para.lastOpendProject = u"乗測试"; // 乗 ends in the byte 0x5C
        para.lasttOpendFile = u"GJ-1";
        para.m_bRemember = 1;
        // A negative value checks that the sign survives the string form.
        para.m_nSelSystem = -2;
        ASSERT_TRUE(para.writeToFile());
    }
    std::string bytes = FileBytes();
    // The name is stored as GBK bytes, two per character, not as UTF-8.
    EXPECT_NE(bytes.find("\"m_strUserName\":\"\xD5\xC5\xC8\xFD\""), std::string::npos) << bytes;
    // The trail byte that equals a backslash is written escaped as a JSON backslash pair, and
    // reading back below checks that the escape is undone before the GBK decoding.
    EXPECT_NE(bytes.find("\"lastOpendProject\":\"\x81\\\\\x9C\x79\xCA\xD4\""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"m_nSelSystem\":\"-2\""), std::string::npos);
    // The password appears neither in clear nor as an empty string, so it is stored in protected
    // form.
    EXPECT_EQ(bytes.find("12345678"), std::string::npos);
    EXPECT_EQ(bytes.find("\"m_strUserPwd\":\"\""), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);

    // Construction reads the file that was just written.
    CMyPara back;
    EXPECT_TRUE(back.m_bParsed);
    EXPECT_EQ(back.m_strUserName, CString(u"张三"));
    EXPECT_EQ(back.m_strUserPwd, CString(u"12345678"));
    EXPECT_EQ(back.lastOpendProject, CString(u"乗測试"));
    EXPECT_EQ(back.lasttOpendFile, CString(u"GJ-1"));
    EXPECT_EQ(back.m_bRemember, 1);
    EXPECT_EQ(back.m_nSelSystem, -2);
    // Writing again with the same values gives the same bytes apart from the new seal.
    ASSERT_TRUE(back.writeToFile());
    // Only the length is compared, so a seal of the same password must have the same length on
    // each save.
    EXPECT_EQ(FileBytes().size(), bytes.size());
}

TEST_F(MyParaTest, ClearPasswordOfAnOlderFileIsProtectedAtTheNextSave)
{
    // A file with a clear password still loads, and the next save replaces that value with the
    // sealed form.
    Store("{\"m_strUserPwd\":\"abc123\"}\n");
    CMyPara para;
    EXPECT_EQ(para.m_strUserPwd, CString(u"abc123"));
    ASSERT_TRUE(para.writeToFile());
    EXPECT_EQ(FileBytes().find("abc123"), std::string::npos);
    // A fresh object reads the sealed password back unchanged.
    EXPECT_EQ(CMyPara().m_strUserPwd, CString(u"abc123"));
}

TEST_F(MyParaTest, SealedPasswordThatDoesNotUnprotectReadsAsEmpty)
{
    // Sealed before the device key was replaced.
    CString foreign = ProtectToText(u"old key");
    ASSERT_FALSE(foreign.IsEmpty());
    // A new 32-byte key file under the image replaces the key that sealed `foreign`, so that seal
    // no longer opens.
    const std::string key = image.Host(".platform/device.key");
    r8test::WriteHostFile(key, std::string(32, 'k'));
    ::chmod(key.c_str(), 0600);
    Store("{\"m_strUserPwd\":\"" + foreign.ToAnsi() + "\"}\n");
    // A seal that fails to open yields an empty password instead of the sealed text, and the load
    // itself goes on.
    EXPECT_EQ(CMyPara().m_strUserPwd, CString(u""));
}

TEST_F(MyParaTest, IntegerMembersByKind)
{
    struct Case {
        const char* member; // the JSON text after "m_bRemember": or nothing
        int expected;       // the field starts at 9
    };
    // Only a JSON string sets the field, read as a leading integer: "abc" gives 0, "-3x" gives -3
    // and " 42" gives 42. A missing member or any other kind (bare number, null, array, object,
    // bool) leaves the 9.
    const Case cases[] = {
        {nullptr, 9}, {"\"1\"", 1}, {"\"abc\"", 0}, {"\"-3x\"", -3}, {"\" 42\"", 42},
        {"7", 9},     {"null", 9},  {"[1]", 9},     {"{}", 9},       {"true", 9},
    };
    for (const Case& c : cases) {
        std::string doc = c.member ? std::string("{\"m_bRemember\":") + c.member + "}" : "{}";
        CMyPara para;
        para.m_bRemember = 9;
        // The document still counts as read when a member has the wrong kind.
        EXPECT_TRUE(para.FromJsonText(CString(CStringA(doc)))) << doc;
        EXPECT_EQ(para.m_bRemember, c.expected) << doc;
    }
}

TEST_F(MyParaTest, TextMembersByKindAndLength)
{
    struct Case {
        std::string member;
        const char16_t* expected; // the field starts as "old"
    };
    const std::string v255(255, 'a'), v256(256, 'a');
    // A document without the key empties the field, unlike the integer members above. A present
    // member of another kind, or a string of 256 characters, leaves "old".
    const Case cases[] = {
        {"", u""},
        {"\"m_strKeyWord\":\"new\"", u"new"},
        {"\"m_strKeyWord\":12", u"old"},
        {"\"m_strKeyWord\":[\"x\"]", u"old"},
        {"\"m_strKeyWord\":{\"a\":\"b\"}", u"old"},
        {"\"m_strKeyWord\":null", u"old"},
        {"\"m_strKeyWord\":\"" + v256 + "\"", u"old"},
    };
    for (const Case& c : cases) {
        std::string doc = "{" + c.member + "}";
        CMyPara para;
        para.m_strKeyWord = u"old";
        para.FromJsonText(CString(CStringA(doc)));
        EXPECT_EQ(para.m_strKeyWord, CString(c.expected)) << doc;
    }
    CMyPara para;
    para.FromJsonText(CString(CStringA("{\"m_strKeyWord\":\"" + v255 + "\"}")));
    // 255 characters is the longest string that is taken.
    EXPECT_EQ(para.m_strKeyWord.GetLength(), 255);
}

TEST_F(MyParaTest, UnreadableFilesKeepTheInitialValues)
{
    // Valid JSON that the spaces push past the size limit.
    const std::string padding(5200, ' ');
    // Every case must leave m_bParsed false and the name empty, even where a valid name comes
    // before the fault.
    const std::string cases[] = {
        "",
        "not json\n",
        "[\"a\"]\n",
        "{\"m_strUserName\":\"x\"" + padding + "}\n",          // over 5,119 bytes
        "{\"m_strUserName\":\"x\"}" + std::string(10300, ' '), // first line over 10,240 characters
        std::string(1000, '[') + "\n",                         // nested past the reader's limit
        "{\"m_strUserName\":\"x\",\"a\":" + std::string(70, '[') + std::string(70, ']') + "}\n",
    };
    for (const std::string& bytes : cases) {
        Store(bytes);
        CMyPara para;
        EXPECT_FALSE(para.m_bParsed) << bytes.size();
        EXPECT_TRUE(para.m_strUserName.IsEmpty()) << bytes.size();
    }
}

TEST_F(MyParaTest, CommentsAndTheFirstLineOnly)
{
    // Only the first line is read, so a first line holding nothing but a comment gives no
    // document.
    Store("// saved\n{\"m_strUserName\":\"a\"}\n");
    EXPECT_FALSE(CMyPara().m_bParsed); // the first line is only the comment
    // A block comment inside the line is skipped, a CRLF ending is accepted, and the second
    // document is never read.
    Store("{\"m_strUserName\":\"a\" /* who */, \"m_bRemember\":\"1\"}\r\n{\"m_strUserName\":\"b\"}\n");
    CMyPara para;
    EXPECT_TRUE(para.m_bParsed);
    EXPECT_EQ(para.m_strUserName, CString(u"a"));
    EXPECT_EQ(para.m_bRemember, 1);
    // An empty object still parses, and every field keeps its starting value.
    Store("{}\n");
    CMyPara empty;
    EXPECT_TRUE(empty.m_bParsed);
    EXPECT_TRUE(empty.m_strUserName.IsEmpty());
    EXPECT_EQ(empty.m_bRemember, 0);
}

TEST_F(MyParaTest, FailedSaveKeepsTheOldFileOrLeavesNone)
{
    CMyPara para;
    // This bench setting makes the image's flash storage refuse writes.
    image.SetBench("storage", "flash_writable", "0");
    EXPECT_FALSE(para.writeToFile());
    // A failed first save leaves no partial file behind.
    EXPECT_FALSE(std::filesystem::exists(FilePath()));

    image.SetBench("storage", "flash_writable", "1");
    para.m_strUserName = u"first";
    ASSERT_TRUE(para.writeToFile());
    std::string before = FileBytes();
    image.SetBench("storage", "flash_writable", "0");
    para.m_strUserName = u"second";
    EXPECT_FALSE(para.writeToFile());
    // A failed save leaves the previous file byte for byte.
    EXPECT_EQ(FileBytes(), before);
}

} // namespace
