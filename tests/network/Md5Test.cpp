#include <gtest/gtest.h>

#include <random>
#include <string>

#include "network/Md5.h"
#include "platform/text/Codepage.h"
#include "tests/network/CollectServer.h"
#include "tests/support/TempImage.h"

namespace
{

std::string Utf8(const CString& text)
{
    return platform::text::WideToUtf8(text.Str());
}

std::string OpenSslMd5(const std::string& bytes)
{
    return r8test::Md5Hex(bytes);
}

// The test suite of RFC 1321, upper case.
const struct {
    const char* message;
    const char* digest;
} kSuite[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(Md5, TextsOfTheTestSuite)
{
    for (const auto& c : kSuite)
        EXPECT_EQ(Utf8(Md5OfText(c.message)), c.digest) << c.message;
}

TEST(Md5, FilesOfTheTestSuite)
{
    r8test::TempImage image;
    for (const auto& c : kSuite) {
        r8test::WriteHostFile(image.Host("Flash Disk/m.txt"), c.message);
        EXPECT_EQ(Utf8(Md5OfFile(u"\\Flash Disk\\m.txt")), c.digest) << c.message;
    }
}

TEST(Md5, PiecesOfAnySizeGiveTheSameDigest)
{
    std::mt19937 random(7);
    std::string data(5000, '\0');
    for (char& b : data)
        b = static_cast<char>(random());
    const std::string expected = OpenSslMd5(data);
    for (std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 1000u, 5000u}) {
        CMd5 md5;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            md5.Update(data.data() + at, std::min(piece, data.size() - at));
        }
        EXPECT_EQ(Utf8(md5.Final()), expected) << piece;
    }
}

TEST(Md5, RandomFilesMatchOpenSsl)
{
    r8test::TempImage image;
    std::mt19937 random(1321);
    for (std::size_t size : {0u,    1u,    55u,   56u,   57u,   63u,    64u,    65u,    119u,    120u,
                             1023u, 1024u, 1025u, 4096u, 4097u, 65535u, 65536u, 65537u, 100000u, 1048577u}) {
        std::string data(size, '\0');
        for (char& b : data)
            b = static_cast<char>(random());
        r8test::WriteHostFile(image.Host("Flash Disk/r.bin"), data);
        EXPECT_EQ(Utf8(Md5OfFile(u"\\Flash Disk\\r.bin")), OpenSslMd5(data)) << size;
    }
}

TEST(Md5, NoFileGivesNoKey)
{
    r8test::TempImage image;
    EXPECT_TRUE(Md5OfFile(u"\\Flash Disk\\missing.QSW").IsEmpty());
    EXPECT_TRUE(Md5OfFile(u"\\Flash Disk").IsEmpty());
    EXPECT_TRUE(Md5OfFile(u"\\Nowhere\\x").IsEmpty());
}

} // namespace
