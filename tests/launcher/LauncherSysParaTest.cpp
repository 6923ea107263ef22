// The launcher's system INI: read by key (first line of a key counts, missing
// keys take the table's defaults) and written in place, byte for byte: the
// header first, every other line where it stood (each line of an own key with
// its value, the others unchanged, the mark and CR dropped), missing keys
// appended in table order, nothing of a longer old file left behind, mode 0600.
// The WiFi key is carried exactly as stored; a default is the installation's
// key in protected form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "framework/SysPara.h"
#include "platform/system/DataProtection.h"
#include "platform/system/Registry.h"
#include "platform/testing/harness/ImageFixtures.h"
#include "tests/support/TempImage.h"

namespace {

const char* kIni = "Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini";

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

class LauncherSysPara : public ::testing::Test {
protected:
    void SetUp() override { r8test::WriteHostFile(m_image.Host("Flash Disk/V8Uzoz/Z8Urerir/.keep"), ""); }
    std::string File() const { return r8test::ReadHostFile(m_image.Host(kIni)); }
    void Put(const std::string& bytes) { r8test::WriteHostFile(m_image.Host(kIni), bytes); }

    r8test::TempImage m_image;
};

}  // namespace

TEST_F(LauncherSysPara, MergeWriteKeepsEveryLineInPlaceByteForByte)
{
    // Written by the strength program and edited by hand: a mark, CR LF, the
    // server address between the security mode and the key, a stray line, a
    // repeated key, a value holding "=", the strength program's account.
    Put("\xFF\xFE" + Utf16(u"[System_Parameter]=******************\r\n"
                           u"m_nLanguage=0\r\n"
                           u"a line without a sign\r\n"
                           u"m_nSysColor=1x\r\n"
                           u"m_nSecurityMode=3\r\n"
                           u"m_strFtpAddress=collect.example\r\n"
                           u"m_strPassword=R8P1-stored-as-it-is\r\n"
                           u"strCertificateCode=A=1\r\n"
                           u"m_nLanguage=1\r\n"
                           u"m_strUserPwd=p=w\r\n"));
    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    ASSERT_TRUE(para.Read());
    EXPECT_EQ(para.m_nLanguage, 0);  // the first line of a key counts
    EXPECT_EQ(para.m_nSysColor, 1);
    EXPECT_EQ(para.nScreenBrightness, 100);  // missing: the table's default
    EXPECT_EQ(para.strDeviceType, u"D830");
    EXPECT_EQ(para.strCertificateCode, u"A=1");
    EXPECT_EQ(para.m_strPassword, u"R8P1-stored-as-it-is");

    para.m_nLanguage = 1;  // the language switch
    ASSERT_TRUE(para.Write());
    EXPECT_EQ(File(), Utf16(u"[System_Parameter]=******************\n"
                            u"m_nLanguage=1\n"
                            u"a line without a sign\n"
                            u"m_nSysColor=1\n"
                            u"m_nSecurityMode=3\n"
                            u"m_strFtpAddress=collect.example\n"
                            u"m_strPassword=R8P1-stored-as-it-is\n"
                            u"strCertificateCode=A=1\n"
                            u"m_nLanguage=1\n"
                            u"m_strUserPwd=p=w\n"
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
    struct stat st {};
    ASSERT_EQ(stat(m_image.Host(kIni).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LauncherSysPara, ShorterRewriteLeavesNothingBehindAndKeepsTheStrengthKeys)
{
    namespace pt = platform::testing;
    pt::SysIniOptions full;
    full.layout = pt::SysIniLayout::Full;
    full.bomAndCrLf = true;
    full.wifiPassword = u"12345678";  // an old file's clear key: carried, never rewritten
    pt::WriteSystemIni(m_image.Root(), full);
    const std::string before = File();

    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    ASSERT_TRUE(para.Read());
    ASSERT_TRUE(para.Write());
    full.bomAndCrLf = false;
    // Same keys, same places: only the mark and the CRs are gone.
    EXPECT_EQ(File(), pt::SystemIniBytes(full));
    EXPECT_LT(File().size(), before.size());
}

TEST_F(LauncherSysPara, MissingFileGetsTheDefaultsWithTheProtectedInstallationKey)
{
    SeedWifiKey(u"factory-key");
    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    ASSERT_TRUE(para.Read());
    const std::string bytes = File();
    EXPECT_EQ(bytes.find(Utf16(u"factory-key")), std::string::npos);  // never in clear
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

TEST_F(LauncherSysPara, UnreadableFileIsNotReplaced)
{
    r8test::WriteHostFile(m_image.Host(std::string(kIni) + "/inside"), "x");
    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    EXPECT_FALSE(para.Read());
    EXPECT_FALSE(para.Write());
    EXPECT_EQ(r8test::ReadHostFile(m_image.Host(std::string(kIni) + "/inside")), "x");
}
