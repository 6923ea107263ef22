// The crack program shares the system INI with the launcher and the other
// programs: it rewrites the file in place, every line where it stood, and carries
// the stored WiFi key and the strength program's account lines as they are,
// except that a key an older version left in clear is stored protected.
#include <gtest/gtest.h>

#include <string>

#include "framework/SysPara.h"
#include "platform/system/DataProtection.h"
#include "tests/support/TempImage.h"

extern CSysPara g_SysPara;

namespace
{

std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

} // namespace

TEST(CrackSysPara, RewritesTheSystemIniInPlaceWithTheStoredKeyAsItIs)
{
    r8test::TempImage image;
    const std::string host = image.Host("Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini");
    // As another program left it: the strength program's account between the
    // shared keys, the WiFi key in the stored form.
    const std::u16string key = ProtectToText(u"wifi-key").Str();
    const std::u16string pwd = ProtectToText(u"p=w").Str();
    ASSERT_FALSE(key.empty());
    const std::string before =
        Utf16(u"[System_Parameter]=******************\n"
              u"m_nLanguage=0\n"
              u"m_nSysColor=1\n"
              u"m_nSecurityMode=3\n"
              u"m_strFtpAddress=collect.example\n"
              u"m_strPassword=" +
              key +
              u"\n"
              u"m_strUserPwd=" +
              pwd +
              u"\n"
              u"m_nWaveLineWidth=0\nm_nBtnPosition=0\nm_bIsDisplayT=1\nm_bIsDisplayV=1\nm_bIsDisplayA=1\n"
              u"m_bIsDisplayF=0\nm_bIsDisplayE=0\nstrProduceCompany= \nstrDeviceType=D830\n"
              u"strDeviceSerialNum=00000001\nstrCertification=001\nstrTestMan=TestMan\nstrTestCard=TestManId\n"
              u"nCertificateDateYear=2012\nnCertificateDateMonth=8\nnCertificateDateDay=8\nnCertificateCycle=1\n"
              u"nScreenBrightness=100\nm_bAutoUploadFile=1\nm_nChannel=0\nm_strSSID=\nstrCertificateCode=A=1\n");
    r8test::WriteHostFile(host, before);
    ASSERT_TRUE(g_SysPara.Read());
    ASSERT_TRUE(g_SysPara.Write());
    EXPECT_EQ(r8test::ReadHostFile(host), before);
}

TEST(CrackSysPara, AWiFiKeyLeftInClearIsStoredProtectedAtItsFirstRead)
{
    r8test::TempImage image;
    const std::string host = image.Host("Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini");
    r8test::WriteHostFile(host, Utf16(u"[System_Parameter]=******************\n"
                                      u"m_nLanguage=0\n"
                                      u"m_strPassword=legacy-key\n"
                                      u"m_strUserPwd=account-pw\n"));
    ASSERT_TRUE(g_SysPara.Read());
    const std::string after = r8test::ReadHostFile(host);
    EXPECT_EQ(after.find(Utf16(u"legacy-key")), std::string::npos);
    EXPECT_EQ(after.find(Utf16(u"account-pw")), std::string::npos);
    CString clear;
    ASSERT_TRUE(UnprotectFromText(g_SysPara.m_strPassword, clear));
    EXPECT_EQ(clear, u"legacy-key");
    EXPECT_NE(after.find(Utf16(u"\nm_strPassword=" + g_SysPara.m_strPassword.Str() + u"\n")), std::string::npos);
    // Written again, the protected key goes out as it is.
    ASSERT_TRUE(g_SysPara.Write());
    EXPECT_EQ(r8test::ReadHostFile(host), after);
}
