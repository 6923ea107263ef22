// The crack program shares the system INI with the launcher and the other
// programs: it rewrites the file in place, every line where it stood, and carries
// the stored WiFi key and the strength program's account lines as they are.
#include <gtest/gtest.h>

#include <string>

#include "framework/SysPara.h"
#include "tests/support/TempImage.h"

extern CSysPara g_SysPara;

namespace {

std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace

TEST(CrackSysPara, RewritesTheSystemIniInPlaceWithTheStoredKeyAsItIs)
{
    r8test::TempImage image;
    const std::string host = image.Host("Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini");
    // As another program left it: the strength program's account between the
    // shared keys, the WiFi key in the stored form.
    const std::string before = Utf16(
        u"[System_Parameter]=******************\n"
        u"m_nLanguage=0\n"
        u"m_nSysColor=1\n"
        u"m_nSecurityMode=3\n"
        u"m_strFtpAddress=collect.example\n"
        u"m_strPassword=R8P1-stored-as-it-is\n"
        u"m_strUserPwd=p=w\n"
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
