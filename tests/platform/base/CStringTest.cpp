#include <gtest/gtest.h>

#include "platform/base/CString.h"

TEST(CString, DeleteClampsNegativeIndexAndCountPastEnd)
{
    struct Case {
        const char16_t* text;
        int index, count;
        const char16_t* expected;
    } cases[] = {
        {u"abc", -1, 1, u"bc"}, // the keyboard's held Backspace passes -1
        {u"abc", 1, 10, u"a"},  {u"abc", 3, 1, u"abc"}, {u"abc", 0, 0, u"abc"}, {u"abc", 5, 1, u"abc"},
    };
    for (const auto& c : cases) {
        CString s(c.text);
        int n = s.Delete(c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
        EXPECT_EQ(n, s.GetLength());
    }
}

TEST(CString, ReverseFindAndMidOnPaths)
{
    CString path(u"\\Flash Disk\\R8Data\\");
    EXPECT_EQ(path.ReverseFind(u'\\'), path.GetLength() - 1);
    CString file(u"\\Flash Disk\\R8Data\\A.QSW");
    int slash = file.ReverseFind(u'\\');
    EXPECT_EQ(file.Mid(slash + 1), u"A.QSW");
    EXPECT_EQ(file.Left(slash), u"\\Flash Disk\\R8Data");
    EXPECT_EQ(file.Right(3), u"QSW");
    EXPECT_EQ(file.Mid(100), u"");
    EXPECT_EQ(file.Left(-1), u"");
}

TEST(CString, ReplaceLineBreakMarker)
{
    CString s(u"第一行#换行符#第二行#换行符#");
    EXPECT_EQ(s.Replace(u"#换行符#", u"\n"), 2);
    EXPECT_EQ(s, u"第一行\n第二行\n");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
}

TEST(CString, FromAnsiIsGbk)
{
    CString s("\xCE\xB4\xC3\xFC\xC3\xFB"); // 未命名
    EXPECT_EQ(s, u"未命名");
    EXPECT_EQ(s.ToAnsi(), "\xCE\xB4\xC3\xFC\xC3\xFB");
    CStringA a(s);
    EXPECT_EQ(a.GetLength(), 6);
}

TEST(CString, BufferRoundTrip)
{
    CString s;
    char16_t* p = s.GetBuffer(10);
    p[0] = u'a';
    p[1] = u'b';
    p[2] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"ab");
    EXPECT_EQ(s.GetLength(), 2);
}

TEST(CString, CaseAndTrim)
{
    CString s(u"  Abc Ä  ");
    s.Trim();
    EXPECT_EQ(s, u"Abc Ä");
    EXPECT_EQ(CString(s).MakeUpper(), u"ABC Ä");
    EXPECT_EQ(CString(s).MakeLower(), u"abc ä");
    EXPECT_EQ(CString(u"china.cve").CompareNoCase(u"China.CVE"), 0);
    EXPECT_LT(CString(u"a").CompareNoCase(u"B"), 0);
}
