// The CRT file family over 16-bit text: binary UTF-16 lines, text-mode GBK and
// line ends, in-place rewriting with "r+" and _chsize.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/base/LastError.h"
#include "platform/files/WideStdio.h"
#include "tests/support/TempImage.h"

namespace
{

// Writes each 16-bit unit as two bytes, low byte first, and adds no BOM of its own, so u"A"
// becomes the bytes 0x41 0x00 and the output is always twice the unit count.
std::string Utf16Le(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// fgetws with a 260-unit buffer takes at most 259 units before the terminator. The 300-unit line
// plus its LF is 301 units, so it comes back as 259 units (indices 0 to 258, ending at 'B') and
// then 42 units (259 to 299 and the LF, starting at 'C').
TEST(WideCrt, BinaryLinesSplitExactlyLikeAFixedBuffer)
{
    r8test::TempImage image;
    std::u16string longLine(300, u'x');
    longLine[0] = u'A';
    longLine[258] = u'B';
    longLine[259] = u'C';
    std::u16string text = u"\xFEFF" + std::u16string(u"k=v\r\n") + longLine + u"\n" + u"end";
    r8test::WriteHostFile(image.Host("Flash Disk/sys.ini"), Utf16Le(text));

    FILE* f = _wfopen(u"\\Flash Disk\\SYS.INI", u"rb");
    ASSERT_NE(f, nullptr);
    char16_t buf[260];
    std::vector<std::u16string> pieces;
    while (fgetws(buf, 260, f))
        pieces.emplace_back(buf);
    // The last piece, "end", has no LF, so the loop ends only when the read hits end of file.
    EXPECT_TRUE(std::feof(f));
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], u"\xFEFF"
                         u"k=v\r\n"); // BOM and CR untouched in binary mode
    EXPECT_EQ(pieces[1].size(), 259u);
    EXPECT_EQ(pieces[1].back(), u'B');
    EXPECT_EQ(pieces[2].size(), 42u); // the other 41 units and the LF
    EXPECT_EQ(pieces[2].front(), u'C');
    EXPECT_EQ(pieces[3], u"end");
    // ftell counts bytes: 1 BOM + 5 + 300 + 1 + 3 = 310 units, which is 620 bytes.
    EXPECT_EQ(std::ftell(f), static_cast<long>(text.size() * 2));
    EXPECT_EQ(std::fclose(f), 0);
}

TEST(WideCrt, InPlaceRewriteWithChsize)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/sys.ini"), Utf16Le(u"a=1\nb=2\nc=3\n"));
    FILE* f = _wfopen(u"\\Flash Disk\\sys.ini", u"r+b");
    ASSERT_NE(f, nullptr);
    char16_t buf[260];
    ASSERT_NE(fgetws(buf, 260, f), nullptr);
    long afterFirst = std::ftell(f);
    // "a=1\n" is 4 units, so the position after the first line is 8 bytes.
    EXPECT_EQ(afterFirst, 8);
    // On an update stream, C requires a seek between a read and a following write, so this seek
    // stays even though it goes to the current position.
    ASSERT_EQ(std::fseek(f, afterFirst, SEEK_SET), 0);
    ASSERT_EQ(fputws(u"b=9\n", f), 0);
    // The new line is as long as the old one, so the file would still end in "c=3\n"; _chsize cuts
    // it from 24 bytes to the 16 now written.
    EXPECT_EQ(_chsize(_fileno(f), std::ftell(f)), 0);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/sys.ini")), Utf16Le(u"a=1\nb=9\n"));
    // 12345 is not an open descriptor here, so _chsize fails with -1 and sets errno to EBADF.
    EXPECT_EQ(_chsize(12345, 0), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(WideCrt, TextModeIsGbkWithCrLf)
{
    r8test::TempImage image;
    FILE* f = _wfopen(u"\\Flash Disk\\t.txt", u"w");
    ASSERT_NE(f, nullptr);
    // In text mode, wide output is converted to GBK and each LF becomes CR LF, for wide and narrow
    // writes alike.
    ASSERT_EQ(fputws(u"μ\n", f), 0);
    ASSERT_GE(std::fputs("x\n", f), 0);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/t.txt")), "\xA6\xCC\r\nx\r\n");

    r8test::WriteHostFile(image.Host("Flash Disk/t.txt"), "\xA6\xCC\r\nab\rc\r\n\x81");
    f = _wfopen(u"\\Flash Disk\\t.txt", u"r");
    ASSERT_NE(f, nullptr);
    char16_t buf[16];
    // The wide read consumes 4 bytes: the two GBK bytes of the character, then the CR LF, which is
    // folded to one LF.
    ASSERT_NE(fgetws(buf, 16, f), nullptr);
    EXPECT_EQ(std::u16string(buf), u"μ\n");
    EXPECT_EQ(std::ftell(f), 4); // a byte offset in the file, CR included
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "ab\rc\n"); // a lone CR stays
    ASSERT_NE(fgetws(buf, 16, f), nullptr);
    // The file's last byte has no byte after it, so it is returned as '?', and the next read finds
    // end of file.
    EXPECT_EQ(std::u16string(buf), u"?"); // a lead byte at the end
    EXPECT_EQ(fgetws(buf, 16, f), nullptr);
    EXPECT_TRUE(std::feof(f));
    std::fclose(f);
}

TEST(WideCrt, AppendAndOpenFailures)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/log.txt"), "one\r\n");
    FILE* f = _wfopen(u"\\Flash Disk\\log.txt", u"a");
    ASSERT_NE(f, nullptr);
    // Append mode sends every write to the end whatever the seek did, so "two\n" follows
    // "one\r\n", and its LF is written as CR LF.
    std::fseek(f, 0, SEEK_SET);
    std::fputs("two\n", f);
    std::fclose(f);
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/log.txt")), "one\r\ntwo\r\n");

    struct {
        const char16_t* path;
        const char16_t* mode;
        int err;
    } const cases[] = {
        {u"\\Flash Disk\\none.txt", u"r", ENOENT},
        {u"\\Flash Disk\\no\\x.txt", u"w", ENOENT},
        {u"\\Flash Disk\\x.txt", u"q", EINVAL},
        {u"\\Flash Disk\\..\\x.txt", u"w", EINVAL},
    };
    // errno is cleared before each open, so a value left over from an earlier call cannot make a
    // case pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.path)));
        errno = 0;
        EXPECT_EQ(_wfopen(c.path, c.mode), nullptr);
        EXPECT_EQ(errno, c.err);
    }
}

} // namespace
