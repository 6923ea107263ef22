/*
 * Tests CSysPara, which keeps the system parameters in one INI file stored as UTF-16 little-endian
 * text. Each test starts from a temporary image whose parameter folder exists and whose registry
 * holds an installation WiFi key. The tests cover the full layout used by the strength program and
 * the short layout used by the launcher. They check the defaults written for a missing file, how
 * values are parsed by key, that keys unknown to one layout survive its rewrite, that secrets are
 * sealed and the file kept at mode 0600, and that bad values or unreadable paths leave the file
 * alone.
 */
#include "framework/SysPara.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "framework/IniFile.h"
#include "platform/system/DataProtection.h"
#include "platform/system/Registry.h"
#include "tests/support/TempImage.h"

namespace
{

// Relative to the image root and turned into a host path by m_image.Host; both layouts read and
// write this same file.
const char* kIniHost = "Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini";

// Encodes each code unit as two bytes, low byte first, with no byte order mark; for example u"A"
// (0x0041) becomes the bytes 0x41 0x00, the form the file is compared against.
std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Decodes as Utf16 encodes, pairing bytes low-first (an odd trailing byte is dropped by the i + 1
// bound), then splits on LF only, so a CR would stay at the end of its line.
std::vector<std::u16string> Lines(const std::string& bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    std::vector<std::u16string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find(u'\n', pos);
        lines.push_back(text.substr(pos, lf - pos));
        pos = lf + 1;
    }
    return lines;
}

// Stores the installation's default WiFi key under HKLM\Install; the size is in bytes and counts
// the terminating null, so "factory-key" gives (11 + 1) * 2 = 24.
void SeedWifiKey(const char16_t* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    std::u16string v = value;
    RegSetValueEx(key, u"DefaultWifiKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                  static_cast<DWORD>((v.size() + 1) * 2));
    RegCloseKey(key);
}

// SetUp must run before any CSysPara is built: the .keep file makes the folder exist, and the
// seeded key is what the constructor takes as the default password.
class SysParaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r8test::WriteHostFile(m_image.Host("Flash Disk/V8Uzoz/Z8Urerir/.keep"), "");
        SeedWifiKey(u"factory-key");
    }
    // Raw bytes of the INI file, so tests can look for UTF-16 strings that must not appear.
    std::string File() const { return r8test::ReadHostFile(m_image.Host(kIniHost)); }
    // Writes the file as if an older program had left it: UTF-16, no mark, in whatever line ending
    // the text carries.
    void Put(const std::u16string& text) { r8test::WriteHostFile(m_image.Host(kIniHost), Utf16(text)); }

    r8test::TempImage m_image;
};

// With no file, Read writes the 34 full-layout lines and keeps the default key in clear in memory
// only.
TEST_F(SysParaTest, MissingFile_WritesTheDefaultsProtected)
{
    CSysPara para;
    EXPECT_EQ(para.m_strPassword, u"factory-key");
    ASSERT_TRUE(para.Read());
    auto lines = Lines(File());
    ASSERT_EQ(lines.size(), 34u);
    const std::u16string expected[] = {u"[System_Parameter]=******************",
                                       u"m_nLanguage=0",
                                       u"m_nWaveLineWidth=0",
                                       u"m_nBtnPosition=0",
                                       u"m_nSysColor=0",
                                       u"m_bIsDisplayT=1",
                                       u"m_bIsDisplayV=1",
                                       u"m_bIsDisplayA=1",
                                       u"m_bIsDisplayF=0",
                                       u"m_bIsDisplayE=0",
                                       u"strProduceCompany= ",
                                       u"strDeviceType=D830",
                                       u"strDeviceSerialNum=00000001",
                                       u"strCertification=001",
                                       u"strTestMan=TestMan",
                                       u"strTestCard=TestManId",
                                       u"nCertificateDateYear=2012",
                                       u"nCertificateDateMonth=8",
                                       u"nCertificateDateDay=8",
                                       u"nCertificateCycle=1",
                                       u"nScreenBrightness=100",
                                       u"strCertificateCode=",
                                       u"m_bAutoUploadFile=1",
                                       u"m_nChannel=0",
                                       u"m_nSecurityMode=3",
                                       u"m_strFtpAddress=",
                                       u"",
                                       u"m_strSSID=",
                                       u"m_strKeyWord=",
                                       u"m_bRemember=0",
                                       u"m_nSelSystem=0",
                                       u"bUpLoadByApp=0",
                                       u"m_strUserName=",
                                       u"m_strUserPwd="};
    // Index 26 is m_strPassword, whose sealed value is checked by unsealing it rather than by
    // comparing text; expected[26] only fills the slot.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != 26) {
            EXPECT_EQ(lines[i], expected[i]) << i;
        }
    // The WiFi key never stands in clear.
    ASSERT_EQ(lines[26].rfind(u"m_strPassword=", 0), 0u);
    // 14 is the length of "m_strPassword=", so the substring is the sealed value alone.
    CString sealed(lines[26].substr(14)), clear;
    EXPECT_EQ(sealed.Find(u"factory-key"), -1);
    EXPECT_TRUE(UnprotectFromText(sealed, clear));
    EXPECT_EQ(clear, u"factory-key");
    EXPECT_EQ(para.m_strPassword, u"factory-key");
    struct stat st {
    };
    ASSERT_EQ(stat(m_image.Host(kIniHost).c_str(), &st), 0);
    // Owner read and write only, since the file carries the sealed secrets.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The short layout writes 27 lines. Reading that file in the full layout resets keys it lacks to
// their defaults, overriding the stale values set before Read, and leaves no unknown lines over.
TEST_F(SysParaTest, LauncherFileReadsRightInTheStrengthProgram)
{
    CSysPara launcher(CSysPara::ShortLayout);
    ASSERT_TRUE(launcher.ResetDefaults());
    EXPECT_EQ(Lines(File()).size(), 27u);

    CSysPara strength;
    strength.m_strFtpAddress = u"stale";
    strength.m_nSelSystem = 5;
    ASSERT_TRUE(strength.Read());
    EXPECT_EQ(strength.m_strPassword, u"factory-key");
    EXPECT_EQ(strength.strDeviceType, u"D830");
    EXPECT_EQ(strength.m_strFtpAddress, u"");
    EXPECT_EQ(strength.m_nSelSystem, 0);
    EXPECT_EQ(strength.m_listOtherLines.GetCount(), 0);
}

// The launcher knows 27 of the 34 keys, so 34 − 27 = 7 lines are kept aside and written after its
// own ones, starting at index 27.
TEST_F(SysParaTest, LauncherRewriteKeepsTheStrengthKeys)
{
    CSysPara strength;
    ASSERT_TRUE(strength.Read());
    strength.m_strFtpAddress = u"collect.example";
    strength.m_nChannel = 9000;
    // A value may hold '=': only the first one separates key from value.
    strength.m_strUserPwd = u"p=w";
    strength.m_nSelSystem = 1;
    ASSERT_TRUE(strength.Write());

    CSysPara launcher(CSysPara::ShortLayout);
    ASSERT_TRUE(launcher.Read());
    EXPECT_EQ(launcher.m_listOtherLines.GetCount(), 7);
    launcher.nScreenBrightness = 40;
    ASSERT_TRUE(launcher.Write());
    auto lines = Lines(File());
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[27], u"m_strFtpAddress=collect.example"); // other keys come after the own ones

    CSysPara again;
    ASSERT_TRUE(again.Read());
    EXPECT_EQ(again.m_strFtpAddress, u"collect.example");
    EXPECT_EQ(again.m_nChannel, 9000);
    EXPECT_EQ(again.m_strUserPwd, u"p=w");
    EXPECT_EQ(again.m_nSelSystem, 1);
    EXPECT_EQ(again.nScreenBrightness, 40);
}

// Integers take their leading digits ("8080a" → 8080, "abc" → 0), a BOM and CR are ignored, the
// first of duplicate keys wins, and lines without a usable key are skipped.
TEST_F(SysParaTest, ReadsValuesByKey)
{
    struct Case {
        const char16_t* file;
        int channel;
        const char16_t* ssid;
    };
    const Case cases[] = {
        {u"[System_Parameter]=***\nm_nChannel=8080a\nm_strSSID=a=b\n", 8080, u"a=b"},
        {u"\uFEFFm_strSSID=x\r\nm_nChannel=abc\r\n", 0, u"x"},
        {u"m_nChannel=1\nm_nChannel=2\nm_strSSID=first\nm_strSSID=second\n", 1, u"first"},
        {u"no equals sign\n=\nm_nChannel=-5", -5, u""},
        {u"", 0, u""},
    };
    for (const auto& c : cases) {
        CSysPara para;
        para.LoadText(c.file);
        EXPECT_EQ(para.m_nChannel, c.channel) << CString(c.file).ToAnsi();
        EXPECT_EQ(para.m_strSSID, c.ssid) << CString(c.file).ToAnsi();
    }
    // m_nChannel is a known key, so it is applied and not kept; the unknown "other=1" heads the
    // kept lines in file order.
    CSysPara para;
    para.LoadText(u"other=1\nm_nChannel=3\n=x\n");
    ASSERT_EQ(para.m_listOtherLines.GetCount(), 2);
    EXPECT_EQ(para.m_listOtherLines.GetHead(), u"other=1");
}

// Secrets read from an old file stay in clear in memory; Write seals both, so neither clear string
// appears in the UTF-16 bytes, and a fresh Read unseals them.
TEST_F(SysParaTest, ClearTextPasswordOfAnOldFileIsProtectedAtTheNextWrite)
{
    Put(u"[System_Parameter]=***\nm_strPassword=12345678\nm_strUserPwd=secret\n");
    CSysPara para;
    ASSERT_TRUE(para.Read());
    EXPECT_EQ(para.m_strPassword, u"12345678");
    EXPECT_EQ(para.m_strUserPwd, u"secret");
    ASSERT_TRUE(para.Write());
    std::string bytes = File();
    EXPECT_EQ(bytes.find(Utf16(u"12345678")), std::string::npos);
    EXPECT_EQ(bytes.find(Utf16(u"secret")), std::string::npos);
    CSysPara again;
    ASSERT_TRUE(again.Read());
    EXPECT_EQ(again.m_strPassword, u"12345678");
    EXPECT_EQ(again.m_strUserPwd, u"secret");
}

// Read alone rewrites a file holding a clear secret: the secret is sealed, other values such as
// the SSID stay, and the mode drops from 0644 to 0600.
TEST_F(SysParaTest, ClearSecretOfAnOldFileIsProtectedAtStartUp)
{
    Put(u"[System_Parameter]=***\nm_strPassword=12345678\nm_strSSID=net\n");
    ::chmod(m_image.Host(kIniHost).c_str(), 0644);
    CSysPara para;
    ASSERT_TRUE(para.Read());
    EXPECT_EQ(para.m_strPassword, u"12345678");
    EXPECT_EQ(File().find(Utf16(u"12345678")), std::string::npos);
    EXPECT_NE(File().find(Utf16(u"m_strSSID=net\n")), std::string::npos);
    struct stat st {
    };
    ASSERT_EQ(stat(m_image.Host(kIniHost).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CSysPara again;
    ASSERT_TRUE(again.Read());
    EXPECT_EQ(again.m_strPassword, u"12345678");
}

// In place the WiFi key is held as stored; a file without one reads as the
// installation's key, protected, whatever the reader read before.
TEST_F(SysParaTest, InPlaceTheWifiKeyIsTheFilesOrTheInstallationsDefault)
{
    const CString stored = ProtectToText(u"site-key");
    ASSERT_FALSE(stored.IsEmpty());
    for (CSysPara::Layout layout : {CSysPara::FullLayout, CSysPara::ShortLayout}) {
        CSysPara para(layout, CSysPara::InPlace);
        // True only when the field holds sealed text that unseals to the seeded installation key.
        const auto defaultKey = [&para] {
            CString clear;
            return IsProtectedText(para.m_strPassword) && UnprotectFromText(para.m_strPassword, clear) &&
                   clear == u"factory-key";
        };
        para.LoadText(u"[System_Parameter]=***\nm_strPassword=" + stored + u"\nm_nChannel=2\n");
        EXPECT_EQ(para.m_strPassword, stored);
        para.LoadText(u"[System_Parameter]=***\nm_nChannel=2\nother=1\n");
        EXPECT_TRUE(defaultKey());
        para.LoadText(u"m_strPassword=\n");
        EXPECT_EQ(para.m_strPassword, u""); // an empty key is the file's, not the default
        para.LoadText(u"");
        EXPECT_TRUE(defaultKey());
        ASSERT_TRUE(para.ResetDefaults());
        EXPECT_TRUE(defaultKey());
    }
}

// Sealing with the current device key and then replacing the key file makes the stored values
// impossible to unseal; Read still succeeds and yields empty secrets.
TEST_F(SysParaTest, SealedSecretThatDoesNotUnprotectReadsAsEmpty)
{
    // Sealed before the device key was replaced.
    CString foreign = ProtectToText(u"old key");
    ASSERT_FALSE(foreign.IsEmpty());
    const std::string key = m_image.Host(".platform/device.key");
    r8test::WriteHostFile(key, std::string(32, 'k'));
    ::chmod(key.c_str(), 0600);
    Put(u"[System_Parameter]=***\nm_strPassword=" + foreign.Str() + u"\nm_strUserPwd=" + foreign.Str() + u"\n");
    CSysPara para;
    ASSERT_TRUE(para.Read());
    EXPECT_EQ(para.m_strPassword, u"");
    EXPECT_EQ(para.m_strUserPwd, u"");
}

// A value with a line break would add lines; an added "m_strPassword=" in clear
// would win over the protected one at the next read.
TEST_F(SysParaTest, WriteRefusesValuesThatBreakTheLine)
{
    // For each of LF, CR and NUL, Write refuses a value in any field and leaves the file byte for
    // byte as before; once the values are clean again, Write succeeds.
    CSysPara para;
    ASSERT_TRUE(para.Read());
    const std::string before = File();
    const std::u16string breaks[] = {u"\n", u"\r", std::u16string(1, u'\0')};
    for (const auto& b : breaks) {
        para.strTestMan = CString(u"Tester" + b + u"m_strPassword=clear");
        EXPECT_FALSE(para.Write());
        para.strTestMan = u"Tester";
        para.m_strSSID = CString(u"air" + b + u"m_strUserPwd=clear");
        EXPECT_FALSE(para.Write());
        para.m_strSSID = u"";
        EXPECT_EQ(File(), before);
    }
    ASSERT_TRUE(para.Write());
}

// A folder at the file's path makes Read fail without changing the fields or touching what lies
// inside the folder.
TEST_F(SysParaTest, UnreadableFileIsNeitherResetNorRewritten)
{
    // A folder where the file should be: the file exists but cannot be read.
    r8test::WriteHostFile(m_image.Host(std::string(kIniHost) + "/inside"), "x");
    CSysPara para;
    para.strTestMan = u"kept";
    EXPECT_FALSE(para.Read());
    EXPECT_EQ(para.strTestMan, u"kept");
    EXPECT_EQ(r8test::ReadHostFile(m_image.Host(std::string(kIniHost) + "/inside")), "x");
}

// Without the fixture the folder is missing, so ResetDefaults and Read both fail and nothing is
// expected at the file's path.
TEST(SysParaNoFolder, WriteFailsWithoutTheFolderAndCreatesNothing)
{
    r8test::TempImage image;
    CSysPara para;
    EXPECT_FALSE(para.ResetDefaults());
    EXPECT_FALSE(para.Read());
    EXPECT_EQ(r8test::ReadHostFile(image.Host(kIniHost)), "");
}

// The height of m_fontNet1 follows the bench screen height (400 and 480 → 29, 600 → 36, 768 → 46),
// m_fontNet3 stays 25, and m_rcScreen takes the bench height.
TEST_F(SysParaTest, FirstFontFollowsTheScreenHeight)
{
    const struct {
        const char* height;
        LONG font;
    } cases[] = {{"400", 29}, {"480", 29}, {"600", 36}, {"768", 46}};
    for (const auto& c : cases) {
        m_image.SetBench("screen", "height", c.height);
        CSysPara para;
        ASSERT_TRUE(para.Read());
        LOGFONT lf{};
        para.m_fontNet1.GetLogFont(&lf);
        EXPECT_EQ(lf.lfHeight, c.font) << c.height;
        para.m_fontNet3.GetLogFont(&lf);
        EXPECT_EQ(lf.lfHeight, 25);
        EXPECT_EQ(para.m_rcScreen.Height(), std::stoi(c.height));
    }
}

} // namespace
