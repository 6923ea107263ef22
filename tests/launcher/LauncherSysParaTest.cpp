// The launcher's system INI: read by key (first line of a key counts, missing
// keys take the table's defaults) and written in place, byte for byte: the
// header first, every other line where it stood (each line of an own key with
// its value, the others unchanged, the mark and CR dropped), missing keys
// appended in table order, nothing of a longer old file left behind, mode 0600.
// The WiFi key is carried exactly as stored; one an older version left in clear
// (and the strength program's password line as well) is stored protected at
// once; a default is the installation's key in protected form. SetDefaults
// touches only memory and keeps the language and the certificate code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iterator>
#include <string>

#include "framework/SysPara.h"
#include "platform/system/DataProtection.h"
#include "platform/system/Registry.h"
#include "platform/testing/harness/ImageFixtures.h"
#include "tests/support/TempImage.h"

namespace
{

const char* kIni = "Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini";

// The value of key `key` in the file's bytes ("" when it has no such line).
std::u16string StoredValue(const std::string& bytes, const std::u16string& key)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    const std::u16string marker = u"\n" + key + u"=";
    const std::size_t at = text.find(marker);
    if (at == std::u16string::npos) return {};
    const std::size_t from = at + marker.size();
    return text.substr(from, text.find(u'\n', from) - from);
}

std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

void SeedWifiKey(const char16_t* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    std::u16string v = value;
    RegSetValueEx(key, u"DefaultWifiKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                  static_cast<DWORD>((v.size() + 1) * 2));
    RegCloseKey(key);
}

class LauncherSysPara : public ::testing::Test
{
protected:
    void SetUp() override { r8test::WriteHostFile(m_image.Host("Flash Disk/V8Uzoz/Z8Urerir/.keep"), ""); }
    std::string File() const { return r8test::ReadHostFile(m_image.Host(kIni)); }
    void Put(const std::string& bytes) { r8test::WriteHostFile(m_image.Host(kIni), bytes); }

    r8test::TempImage m_image;
};

} // namespace

TEST_F(LauncherSysPara, MergeWriteKeepsEveryLineInPlaceByteForByte)
{
    // Written by the strength program and edited by hand: a mark, CR LF, the
    // server address between the security mode and the key, a stray line, a
    // repeated key, a value holding "=", the strength program's account; both
    // secrets in their protected form.
    const std::u16string key = ProtectToText(u"wifi=key").Str();
    const std::u16string pwd = ProtectToText(u"p=w").Str();
    ASSERT_FALSE(key.empty());
    ASSERT_FALSE(pwd.empty());
    Put("\xFF\xFE" + Utf16(u"[System_Parameter]=******************\r\n"
                           u"m_nLanguage=0\r\n"
                           u"a line without a sign\r\n"
                           u"m_nSysColor=1x\r\n"
                           u"m_nSecurityMode=3\r\n"
                           u"m_strFtpAddress=collect.example\r\n"
                           u"m_strPassword=" +
                           key +
                           u"\r\n"
                           u"strCertificateCode=A=1\r\n"
                           u"m_nLanguage=1\r\n"
                           u"m_strUserPwd=" +
                           pwd + u"\r\n"));
    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    ASSERT_TRUE(para.Read());
    EXPECT_EQ(para.m_nLanguage, 0); // the first line of a key counts
    EXPECT_EQ(para.m_nSysColor, 1);
    EXPECT_EQ(para.nScreenBrightness, 100); // missing: the table's default
    EXPECT_EQ(para.strDeviceType, u"D830");
    EXPECT_EQ(para.strCertificateCode, u"A=1");
    EXPECT_EQ(para.m_strPassword, CString(key.c_str()));

    para.m_nLanguage = 1; // the language switch
    ASSERT_TRUE(para.Write());
    EXPECT_EQ(File(), Utf16(u"[System_Parameter]=******************\n"
                            u"m_nLanguage=1\n"
                            u"a line without a sign\n"
                            u"m_nSysColor=1\n"
                            u"m_nSecurityMode=3\n"
                            u"m_strFtpAddress=collect.example\n"
                            u"m_strPassword=" +
                            key +
                            u"\n"
                            u"strCertificateCode=A=1\n"
                            u"m_nLanguage=1\n"
                            u"m_strUserPwd=" +
                            pwd +
                            u"\n"
                            u"m_nWaveLineWidth=0\n"
                            u"m_nBtnPosition=0\n"
                            u"m_bIsDisplayT=1\n"
                            u"m_bIsDisplayV=1\n"
                            u"m_bIsDisplayA=1\n"
                            u"m_bIsDisplayF=0\n"
                            u"m_bIsDisplayE=0\n"
                            u"strProduceCompany= \n"
                            u"strDeviceType=D830\n"
                            u"strDeviceSerialNum=00000001\n"
                            u"strCertification=001\n"
                            u"strTestMan=TestMan\n"
                            u"strTestCard=TestManId\n"
                            u"nCertificateDateYear=2012\n"
                            u"nCertificateDateMonth=8\n"
                            u"nCertificateDateDay=8\n"
                            u"nCertificateCycle=1\n"
                            u"nScreenBrightness=100\n"
                            u"m_bAutoUploadFile=1\n"
                            u"m_nChannel=0\n"
                            u"m_strSSID=\n"));
    struct stat st {
    };
    ASSERT_EQ(stat(m_image.Host(kIni).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LauncherSysPara, ShorterRewriteLeavesNothingBehindAndKeepsTheStrengthKeys)
{
    namespace pt = platform::testing;
    pt::SysIniOptions full;
    full.layout = pt::SysIniLayout::Full;
    full.bomAndCrLf = true;
    full.wifiPassword = u"12345678"; // an old file's clear key
    pt::WriteSystemIni(m_image.Root(), full);
    const std::string before = File();

    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    ASSERT_TRUE(para.Read());
    ASSERT_TRUE(para.Write());
    // Same keys, same places: only the mark and the CRs are gone, and the key
    // is now stored protected.
    const std::u16string stored = StoredValue(File(), u"m_strPassword");
    CString clear;
    ASSERT_TRUE(UnprotectFromText(CString(stored.c_str()), clear));
    EXPECT_EQ(clear, u"12345678");
    full.wifiPassword = stored;
    const std::size_t editedSize = pt::SystemIniBytes(full).size();
    full.bomAndCrLf = false;
    EXPECT_EQ(File(), pt::SystemIniBytes(full));
    EXPECT_LT(File().size(), editedSize);
    EXPECT_NE(File(), before);
}

TEST_F(LauncherSysPara, ASecretLeftInClearIsStoredProtectedByTheReadAndStaysSo)
{
    namespace pt = platform::testing;
    // An older version's file, written by the strength program (its account
    // line too) or by a short-layout program: each secret held in clear.
    const struct {
        const char* what;
        pt::SysIniLayout layout;
        std::u16string wifi;
        std::u16string user;
    } cases[] = {
        {"the WiFi key", pt::SysIniLayout::Short, u"legacy=key1", u""},
        {"the WiFi key and the account", pt::SysIniLayout::Full, u"legacy=key1", u"account-pw"},
        {"the account alone", pt::SysIniLayout::Full, u"", u"account-pw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pt::SysIniOptions options;
        options.layout = c.layout;
        options.wifiPassword = c.wifi;
        options.userPassword = c.user;
        pt::WriteSystemIni(m_image.Root(), options);

        CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
        ASSERT_TRUE(para.Read());
        // Stored protected at once, every other line as it was.
        const std::string afterRead = File();
        for (const std::u16string& secret : {c.wifi, c.user})
            if (!secret.empty()) {
                EXPECT_EQ(afterRead.find(Utf16(secret)), std::string::npos);
            }
        const struct {
            const char16_t* key;
            const std::u16string& clear;
        } secrets[] = {{u"m_strPassword", c.wifi}, {u"m_strUserPwd", c.user}};
        for (const auto& secret : secrets) {
            const std::u16string stored = StoredValue(afterRead, secret.key);
            CString clear;
            if (secret.clear.empty()) {
                EXPECT_EQ(stored, u"");
                continue;
            }
            ASSERT_TRUE(UnprotectFromText(CString(stored.c_str()), clear));
            EXPECT_EQ(clear, CString(secret.clear.c_str()));
        }
        if (!c.wifi.empty()) {
            EXPECT_EQ(para.m_strPassword, CString(StoredValue(afterRead, u"m_strPassword").c_str()));
        }
        options.wifiPassword = StoredValue(afterRead, u"m_strPassword");
        options.userPassword = StoredValue(afterRead, u"m_strUserPwd");
        EXPECT_EQ(afterRead, pt::SystemIniBytes(options));

        // The next write (the language switch) carries the protected forms as they are.
        para.m_nLanguage = 1;
        ASSERT_TRUE(para.Write());
        EXPECT_EQ(StoredValue(File(), u"m_strPassword"), StoredValue(afterRead, u"m_strPassword"));
        EXPECT_EQ(StoredValue(File(), u"m_strUserPwd"), StoredValue(afterRead, u"m_strUserPwd"));
        EXPECT_EQ(StoredValue(File(), u"m_nLanguage"), u"1");
    }
}

TEST_F(LauncherSysPara, MissingFileGetsTheDefaultsWithTheProtectedInstallationKey)
{
    SeedWifiKey(u"factory-key");
    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    ASSERT_TRUE(para.Read());
    const std::string bytes = File();
    EXPECT_EQ(bytes.find(Utf16(u"factory-key")), std::string::npos); // never in clear
    const std::string marker = Utf16(u"m_strPassword=");
    const std::size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = bytes.find(Utf16(u"\n"), at);
    std::u16string sealed;
    for (std::size_t i = at + marker.size(); i + 1 < end + 1 && i < end; i += 2)
        sealed += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
    CString clear;
    ASSERT_TRUE(UnprotectFromText(CString(sealed), clear));
    EXPECT_EQ(clear, u"factory-key");
    // In memory too the launcher holds the stored form only.
    EXPECT_EQ(para.m_strPassword, CString(sealed));
}

// The launcher's record with every field away from its default: SetDefaults
// brings each back to the table's default but the language and the certificate
// code, and writes nothing, whether the file is there or not.
TEST_F(LauncherSysPara, SetDefaultsKeepsLanguageAndCertificateCodeAndWritesNothing)
{
    const std::u16string file = u"[System_Parameter]=******************\nm_nLanguage=1\nstrTestMan=Someone\nother=7\n";
    SeedWifiKey(u"factory-key");
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "a file" : "no file");
        if (present) Put(Utf16(file));
        CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
        para.m_nLanguage = 1;
        para.m_nWaveLineWidth = 3;
        para.m_nBtnPosition = 2;
        para.m_nSysColor = 1;
        para.m_bIsDisplayT = para.m_bIsDisplayV = para.m_bIsDisplayA = 0;
        para.m_bIsDisplayF = para.m_bIsDisplayE = 1;
        para.strProduceCompany = u"Maker";
        para.strDeviceType = u"D999";
        para.strDeviceSerialNum = u"12345678";
        para.strCertification = u"777";
        para.strTestMan = u"Someone";
        para.strTestCard = u"Card-1";
        para.nCertificateDateYear = 2031;
        para.nCertificateDateMonth = 12;
        para.nCertificateDateDay = 31;
        para.nCertificateCycle = 4;
        para.nScreenBrightness = 37;
        para.strCertificateCode = u"JZ-2031-0001=A";
        para.m_bAutoUploadFile = 0;
        para.m_nChannel = 65535;
        para.m_nSecurityMode = 1;
        para.m_strPassword = u"typed-key";
        para.m_strSSID = u"site-net";

        para.SetDefaults();

        EXPECT_EQ(para.m_nLanguage, 1);
        EXPECT_EQ(para.strCertificateCode, u"JZ-2031-0001=A");
        const int numbers[] = {
            para.m_nWaveLineWidth,     para.m_nBtnPosition,        para.m_nSysColor,         para.m_bIsDisplayT,
            para.m_bIsDisplayV,        para.m_bIsDisplayA,         para.m_bIsDisplayF,       para.m_bIsDisplayE,
            para.nCertificateDateYear, para.nCertificateDateMonth, para.nCertificateDateDay, para.nCertificateCycle,
            para.nScreenBrightness,    para.m_bAutoUploadFile,     para.m_nChannel,          para.m_nSecurityMode};
        const int defaults[] = {0, 0, 0, 1, 1, 1, 0, 0, 2012, 8, 8, 1, 100, 1, 0, 3};
        for (std::size_t i = 0; i < std::size(defaults); ++i)
            EXPECT_EQ(numbers[i], defaults[i]) << "number " << i;
        EXPECT_EQ(para.strProduceCompany, u" ");
        EXPECT_EQ(para.strDeviceType, u"D830");
        EXPECT_EQ(para.strDeviceSerialNum, u"00000001");
        EXPECT_EQ(para.strCertification, u"001");
        EXPECT_EQ(para.strTestMan, u"TestMan");
        EXPECT_EQ(para.strTestCard, u"TestManId");
        EXPECT_EQ(para.m_strSSID, u"");
        // The installation's key, held protected as this record holds its key.
        CString clear;
        EXPECT_TRUE(UnprotectFromText(para.m_strPassword, clear));
        EXPECT_EQ(clear, u"factory-key");

        struct stat st {
        };
        if (present)
            EXPECT_EQ(File(), Utf16(file));
        else
            EXPECT_NE(stat(m_image.Host(kIni).c_str(), &st), 0) << "no file made";
    }
}

TEST_F(LauncherSysPara, UnreadableFileIsNotReplaced)
{
    r8test::WriteHostFile(m_image.Host(std::string(kIni) + "/inside"), "x");
    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    EXPECT_FALSE(para.Read());
    EXPECT_FALSE(para.Write());
    EXPECT_EQ(r8test::ReadHostFile(m_image.Host(std::string(kIni) + "/inside")), "x");
}
