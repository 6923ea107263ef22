// The launcher's earlier-generation code that no command reaches: the profile
// readers and writers, the parameter file, the software-list menu with its two
// lists, the utilities and the main menu's two unreferenced members. Each test
// works in a fresh device image, with the program's resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/FileHelpers.h"
#include "launcher/LauncherUtils.h"
#include "launcher/MainMenuDlg.h"
#include "launcher/ParamFile.h"
#include "launcher/ProfileFile.h"
#include "launcher/SoftwareMenu.h"
#include "platform/gdi/Font.h"
#include "platform/resources/Resources.h"
#include "platform/system/StartedPrograms.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "tests/support/TempImage.h"

namespace
{

namespace fs = std::filesystem;
namespace pt = platform::testing;
using launcher::profile::Utf16Bytes;

// Every profile call below names this device path; Host("Flash Disk/p.ini") is the same file seen
// from the test's side, so Put and Content act on what the readers and writers see.
constexpr LPCTSTR kFile = u"\\Flash Disk\\p.ini";

// Each test gets its own UiSession, and Host joins a slash-separated path to that session's image
// root, so files written here never carry over from one test to the next.
struct Legacy : ::testing::Test {
    pt::UiSession ui;
    std::string Host(const std::string& relative) { return ui.Image().Root() + "/" + relative; }
    // Writes the text as little-endian UTF-16 bytes, preceded by the FF FE byte order mark unless
    // mark is false.
    void Put(const std::u16string& text, bool mark = true)
    {
        r8test::WriteHostFile(Host("Flash Disk/p.ini"), (mark ? std::string("\xFF\xFE", 2) : "") + Utf16Bytes(text));
    }
    // Reads the file back as UTF-16 units and drops a leading U+FEFF, so expectations compare only
    // the text that follows the mark.
    std::u16string Content()
    {
        std::string bytes = r8test::ReadHostFile(Host("Flash Disk/p.ini"));
        std::u16string text = launcher::profile::Utf16Units(bytes);
        if (!text.empty() && text[0] == u'\uFEFF') text.erase(0, 1);
        return text;
    }
};

// The buffer holds size + 1 characters, all filled with '#', and only the n characters that
// ReadProfileValue reports are returned; "dflt" is the answer whenever the key is not found.
std::u16string Read(LPCTSTR section, LPCTSTR key, DWORD size = 260)
{
    std::vector<TCHAR> buffer(size + 1, u'#');
    DWORD n = ReadProfileValue(section, key, u"dflt", buffer.data(), size, kFile);
    return std::u16string(buffer.data(), n);
}

// ---- Profile readers ----

TEST_F(Legacy, ReadersTakeUntranslatedLines)
{
    // Section A holds an ordinary key, a 300-character line and a commented-out k; B holds an
    // escaped line break and a file path; SW0 and SW1 feed the list reader.
    Put(u"[A]\r\nk=v1\r\nlong=" + std::u16string(300, u'x') +
        u"\r\n;k=comment\r\n[B]\r\nk=a\\nb\r\nf=\\Flash Disk\\Dir\\x.exe\r\n"
        u"[SW0]\r\nPath=p0\r\n[SW1]\r\nPath=p1\r\n");
    EXPECT_EQ(Read(u"A", u"k"), u"v1\r") << "the untranslated reader keeps the CR";
    // With a size of 2, only the first character of "v1\r" is returned.
    EXPECT_EQ(Read(u"A", u"k", 2), u"v");
    EXPECT_EQ(Read(u"A", u"none"), u"dflt");
    EXPECT_EQ(Read(u"C", u"k"), u"dflt");
    // "long=" takes 5 of the 259 characters read, which leaves 254 of the 300 x's.
    EXPECT_EQ(Read(u"A", u"long").size(), 254u) << "a line is read 259 characters at a time";
    // ReadProfileText turns the two characters backslash and n into a real line feed.
    EXPECT_EQ(ReadProfileText(u"B", u"k", kFile), CString(u"a\nb"));
    EXPECT_EQ(ReadProfileText(u"A", u"none", kFile), CString());
    // The folder reader keeps the path up to its last backslash and drops "\\x.exe" along with
    // that separator.
    EXPECT_EQ(ReadProfileFolder(u"B", u"f", kFile), CString(u"\\Flash Disk\\Dir"));
    CStringArray paths;
    // Three entries are asked for and only SW0 and SW1 exist; the third slot is still counted and
    // filled with an empty string.
    EXPECT_EQ(ReadProfileList(u"SW", 3, u"Path", paths, kFile), 3);
    EXPECT_EQ(paths[0], CString(u"p0"));
    EXPECT_EQ(paths[1], CString(u"p1"));
    EXPECT_EQ(paths[2], CString());
    // A huge count is cut to kMaxProfileList, and a negative count gives 0 and leaves the array
    // empty.
    EXPECT_EQ(ReadProfileList(u"SW", 1000000, u"Path", paths, kFile), kMaxProfileList);
    EXPECT_EQ(ReadProfileList(u"SW", -1, u"Path", paths, kFile), 0);
    EXPECT_EQ(paths.GetSize(), 0);
}

TEST_F(Legacy, ReadersOfBadFilesAnswerTheDefault)
{
    // The fresh image has no p.ini yet.
    EXPECT_EQ(Read(u"A", u"k"), u"dflt") << "no file";
    // Two bytes over kMaxProfileBytes: the file is refused as a whole rather than read in part.
    r8test::WriteHostFile(Host("Flash Disk/p.ini"), std::string(kMaxProfileBytes + 2, 'a'));
    EXPECT_EQ(Read(u"A", u"k"), u"dflt") << "too large a file";
    // 15 bytes: the 2-byte mark, 12 bytes that make six whole characters, and one byte left over;
    // the value after "k=" comes back empty.
    r8test::WriteHostFile(Host("Flash Disk/p.ini"), std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x01", 15));
    EXPECT_EQ(Read(u"A", u"k"), u"") << "an odd last byte does not make a character";
    // A null section gives the default, and ReadProfileText with a null key gives an empty string.
    EXPECT_EQ(Read(nullptr, u"k"), u"dflt");
    EXPECT_EQ(ReadProfileText(u"A", nullptr, kFile), CString());
}

TEST_F(Legacy, WriteValueCases)
{
    // base has a blank line between sections; the cases show where new keys and sections go
    // relative to it.
    const std::u16string base = u"[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\nm=3\r\n";
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        std::u16string want;
    } cases[] = {
        {u"A", u"k", u"9", u"[A]\r\nk=9\r\nj=2\r\n\r\n[B]\r\nm=3\r\n"},
        {u"A", u"n", u"5", u"[A]\r\nk=1\r\nj=2\r\nn=5\r\n\r\n[B]\r\nm=3\r\n"},
        {u"B", u"n", u"5", u"[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\nm=3\r\nn=5\r\n"},
        {u"C", u"n", u"5", base + u"\r\n[C]\r\nn=5\r\n"},
        {u"A", u"k", nullptr, u"[A]\r\nj=2\r\n\r\n[B]\r\nm=3\r\n"},
        {u"A", nullptr, nullptr, u"[B]\r\nm=3\r\n"},
        {u"B", nullptr, nullptr, u"[A]\r\nk=1\r\nj=2\r\n\r\n"},
        {u"C", u"n", nullptr, base},
    };
    // Every case starts again from base, so no case sees what an earlier one wrote.
    for (const Case& c : cases) {
        Put(base);
        EXPECT_TRUE(WriteProfileValue(c.section, c.key, c.value, kFile));
        // The message names the key, or "-" when a whole section is being removed.
        EXPECT_EQ(Content(), c.want) << (c.key ? platform::text::WideToUtf8(c.key) : "-");
    }
    // A line break would add lines of its own; a missing file is not made.
    Put(base);
    EXPECT_FALSE(WriteProfileValue(u"A", u"k", u"1\r\n[X]", kFile));
    EXPECT_FALSE(WriteProfileValue(u"A\n", u"k", u"1", kFile));
    EXPECT_EQ(Content(), base);
    // The writer only edits existing files: a missing target gives FALSE and is not made.
    EXPECT_FALSE(WriteProfileValue(u"A", u"k", u"1", u"\\Flash Disk\\none.ini"));
    EXPECT_FALSE(fs::exists(Host("Flash Disk/none.ini")));
    // A last line without its end: what is added starts a line of its own.
    Put(u"[A]\r\nk=1");
    EXPECT_TRUE(WriteProfileValue(u"A", u"n", u"2", kFile));
    EXPECT_EQ(Content(), u"[A]\r\nk=1\r\nn=2\r\n");
}

// WriteProfileSection takes the section's body as NUL-separated pairs ending in an empty string.
TEST_F(Legacy, WriteSectionReplacesKeepsWhatFollowsAndCuts)
{
    Put(u"[A]\r\nk=1\r\nj=2\r\nlong=" + std::u16string(100, u'y') + u"\r\n[B]\r\nm=3\r\n");
    // The old body is replaced whole, including the 100-character line, and [B] after it is left
    // unchanged.
    EXPECT_TRUE(WriteProfileSection(u"A", u"x=1\0y=2\0", kFile));
    EXPECT_EQ(Content(), u"[A]\r\nx=1\r\ny=2\r\n[B]\r\nm=3\r\n");
    // An absent section is added at the end of the file, and unlike WriteProfileValue's case C no
    // blank line is put before it.
    EXPECT_TRUE(WriteProfileSection(u"C", u"z=0\0", kFile));
    EXPECT_EQ(Content(), u"[A]\r\nx=1\r\ny=2\r\n[B]\r\nm=3\r\n[C]\r\nz=0\r\n");
    std::u16string many;
    // 300 copies of "key=" plus NUL make 1500 characters, more than the 1000 that fit.
    for (int i = 0; i < 300; ++i)
        many += std::u16string(u"key=") + u'\0';
    EXPECT_FALSE(WriteProfileSection(u"A", many.c_str(), kFile)) << "more than the 1000-character buffer";
    EXPECT_FALSE(WriteProfileSection(u"A", u"a\nb\0", kFile));
}

// The key IDD164_Title sets the dialog's caption and IDD164_<id> sets control <id>; the last
// argument picks [String_CE] over [String].
TEST_F(Legacy, DialogTextsFromEitherSection)
{
    Put(u"[String]\r\nIDD164_Title=标题\r\nIDD164_1=好\r\n[String_CE]\r\nIDD164_Title=Title "
        u"CE\r\nIDD164_2=a#换行符#b\r\n");
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(164, nullptr));
    ApplyDialogTexts(&dlg, 164, kFile, FALSE);
    CString text;
    dlg.GetWindowText(text);
    EXPECT_EQ(text, CString(u"标题\r")) << "the untranslated reader keeps the CR";
    dlg.GetDlgItem(1)->GetWindowText(text);
    EXPECT_EQ(text, CString(u"好\r"));
    dlg.GetDlgItem(2)->GetWindowText(text);
    // [String] has no IDD164_2, so the control keeps the text it already had.
    EXPECT_EQ(text, CString(u"Cancel")) << "a key the file lacks leaves the text";
    ApplyDialogTexts(&dlg, 164, kFile, TRUE);
    dlg.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Title CE"));
    dlg.GetDlgItem(2)->GetWindowText(text);
    // The marker between a and b is turned into CR LF.
    EXPECT_EQ(text, CString(u"a\r\nb"));
    dlg.DestroyWindow();
    // Only checked when a folder is found: the folder is returned without a trailing backslash.
    const CString folder = GetModuleFolder();
    if (!folder.IsEmpty()) {
        EXPECT_NE(folder[folder.GetLength() - 1], u'\\');
    }
}

// ---- The parameter file ----

TEST_F(Legacy, ParamFileDefaultsWriteAndReadBack)
{
    // A new CParamFile carries these defaults before anything is read.
    CParamFile p;
    EXPECT_EQ(p.m_nTransitTm, 1);
    EXPECT_EQ(p.m_nFrequancy, 0);
    EXPECT_EQ(p.m_nLineWidth, 1);
    EXPECT_STREQ(p.m_szModel, "V830A");
    EXPECT_STREQ(p.m_szAgency, "");
    EXPECT_EQ(p.m_nValue1, 80);
    EXPECT_EQ(p.m_nValue2, 100);

    p.m_nLanguage = 1;
    p.m_nSysColor = -3;
    std::strcpy(p.m_szAgency, "\xB2\xE2\xCA\xD4");     // 测试
    std::memset(p.m_szStuff, 'S', sizeof p.m_szStuff); // full to the last byte, no terminator
    ASSERT_TRUE(p.Write(kFile));
    const std::u16string content = Content();
    // The file starts with an empty line, then [Common Parameter] with its keys in this order.
    EXPECT_EQ(content.find(u"\r\n[Common Parameter]\r\nLanguage=1\r\nWorkmode=0\r\nStorage=0\r\n"), 0u);
    EXPECT_NE(content.find(u"SysColor=-3\r\n"), std::u16string::npos);
    EXPECT_NE(content.find(u"Agency=测试\r\nModel=V830A\r\n"), std::u16string::npos);
    EXPECT_NE(content.find(u"Stuff=" + std::u16string(20, u'S') + u"\r\n"), std::u16string::npos);
    // [Display Parameter] is written ahead of [System Parameter].
    EXPECT_LT(content.find(u"[Display Parameter]"), content.find(u"[System Parameter]"));

    CParamFile q;
    ASSERT_TRUE(q.Read(kFile));
    EXPECT_EQ(q.m_nLanguage, 1);
    EXPECT_EQ(q.m_nSysColor, -3);
    EXPECT_STREQ(q.m_szAgency, "\xB2\xE2\xCA\xD4");
    // Read stores only 19 of the 20 S's, so the field always ends in a terminator.
    EXPECT_EQ(std::string(q.m_szStuff), std::string(19, 'S')) << "cut to the field, terminated";
}

TEST_F(Legacy, ParamFileReadBoundsAndFailures)
{
    CParamFile p;
    // A missing file makes Read return FALSE.
    EXPECT_FALSE(p.Read(u"\\Flash Disk\\missing.ini"));
    std::u16string agency;
    for (int i = 0; i < 60; ++i)
        agency += u"值";
    // Language "7x" shows that the leading digits are taken; Agency is 60 double-byte characters,
    // 120 bytes in the code page.
    Put(u"[Common Parameter]\r\nLanguage=7x\r\n[System Parameter]\r\nAgency=" + agency + u"\r\nModel=\r\n");
    ASSERT_TRUE(p.Read(kFile));
    EXPECT_EQ(p.m_nLanguage, 7);
    // The field takes whole characters only, so 49 of them, 98 bytes, are kept.
    EXPECT_EQ(std::strlen(p.m_szAgency), 98u) << "49 double-byte characters, never half of one";
    EXPECT_STREQ(p.m_szModel, "");
    // TransitTm is not in the file and keeps its default of 1.
    EXPECT_EQ(p.m_nTransitTm, 1) << "a missing key keeps its value";
}

// ---- The software-list menu ----

std::string Resource(WORD id)
{
    // Looks for a "BIN" resource in the program's resource module and returns its raw bytes, or an
    // empty string when there is none.
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC r = FindResource(module, MAKEINTRESOURCE(id), u"BIN");
    if (!r) return {};
    return std::string(static_cast<const char*>(LockResource(LoadResource(module, r))), SizeofResource(module, r));
}

TEST_F(Legacy, ListsInTheResources)
{
    // Lists 145 and 165 are both UTF-16 with a byte order mark and both declare four programs
    // under the same Chinese caption.
    for (WORD id : {WORD{145}, WORD{165}}) {
        const std::string bytes = Resource(id);
        ASSERT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << id;
        EXPECT_EQ(launcher::softlist::ListValue(bytes, u"NumOfSW"), u"4");
        EXPECT_EQ(launcher::softlist::ListValue(bytes, u"nNumOfSW"), u"") << "the builder's key is in no list";
        EXPECT_EQ(launcher::softlist::ListValue(bytes, u"CaptionChs"), u"R8系列非金属超声检测仪");
    }
    // The two lists differ in where the system INI lives: one on the flash disk, the other on
    // drive D.
    EXPECT_EQ(launcher::softlist::ListValue(Resource(145), u"SysIniPath"),
              u"\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.ini");
    EXPECT_EQ(launcher::softlist::ListValue(Resource(165), u"SysIniPath"), u"D:\\V8Uzoz\\Z8Urerir\\Z8Urerir.ini");

    // ReadEntries reads the list from a file, so resource 145 is first copied into the image.
    r8test::WriteHostFile(Host("Flash Disk/list.ini"), Resource(145));
    const auto entries = CSoftwareMenu::ReadEntries(u"\\Flash Disk\\list.ini", 4);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].path, CString(u"\\Flash Disk\\V8Uzoz\\R8Strength\\R8Strength.exe"));
    EXPECT_EQ(entries[3].nameChs, CString(u"裂缝深度检测"));
    EXPECT_EQ(entries[3].nameEng, CString(u"Crack"));
}

TEST_F(Legacy, MenuFromTheFlashDiskList)
{
    // Only the system program's executable is present; no program named in the list is installed,
    // so the list adds no button.
    r8test::WriteHostFile(Host("Flash Disk/list.ini"), Resource(145));
    r8test::WriteHostFile(Host("Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.exe"), "x");
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"p", WS_POPUP, CRect(0, 0, 900, 700), nullptr, 0));
    CSoftwareMenu menu;
    // Build returns the number of buttons it made.
    ASSERT_EQ(menu.Build(&parent, u"\\Flash Disk\\list.ini"), 3) << "settings, update, language; no program";
    // The system INI was missing, so Build writes resource 141's bytes to it unchanged.
    EXPECT_EQ(r8test::ReadHostFile(Host("Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini")), Resource(141))
        << "the missing system file is written from resource 141";
    struct Want {
        UINT id;
        const char16_t* caption;
        bool visible;
    } want[] = {{500, u"系统设置", true}, {501, u"软件升级", true}, {502, u"English", false}};
    for (int i = 0; i < 3; ++i) {
        CButton* b = menu.m_buttons[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(static_cast<UINT>(b->GetDlgCtrlID()), want[i].id);
        CString text;
        b->GetWindowText(text);
        EXPECT_EQ(text, CString(want[i].caption));
        EXPECT_EQ((b->GetStyle() & WS_VISIBLE) != 0, want[i].visible);
        EXPECT_TRUE(b->GetStyle() & WS_TABSTOP);
        CRect r;
        b->GetWindowRect(&r);
        parent.ScreenToClient(&r);
        // Buttons are 620 by 80 and stacked 80 apart from y = 150; the third one is (202, 310,
        // 822, 390).
        EXPECT_EQ(r, CRect(202, 150 + 80 * i, 822, 230 + 80 * i));
    }
    // Build also records where the updater is expected to be.
    EXPECT_EQ(menu.m_updatePath, CString(u"\\硬盘\\Update\\Update.exe"));
    parent.DestroyWindow();
}

TEST_F(Legacy, MenuInEnglishAndFromBadLists)
{
    // Language 1 in the system INI makes the captions English, and the button shown offers
    // Chinese.
    r8test::WriteHostFile(Host("Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini"),
                          "\xFF\xFE" + Utf16Bytes(u"[System_Parameter]=******************\nm_nLanguage=1\n"));
    r8test::WriteHostFile(Host("Flash Disk/list.ini"), Resource(145));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"p", WS_POPUP, CRect(0, 0, 900, 700), nullptr, 0));
    CSoftwareMenu menu;
    // Without Z8Urerir.exe there is no settings button, so only update and language remain.
    ASSERT_EQ(menu.Build(&parent, u"\\Flash Disk\\list.ini"), 2) << "no settings program installed";
    CString text;
    menu.m_buttons[0]->GetWindowText(text);
    EXPECT_EQ(text, CString(u"Update"));
    menu.m_buttons[1]->GetWindowText(text);
    EXPECT_EQ(text, CString(u"简体中文"));

    // Junk, a list with a huge count, no list: never more than the fixed buttons.
    const std::string junk[] = {std::string("\xFF\xFE\x00\xD8[\0\n", 7),
                                "\xFF\xFE" + Utf16Bytes(u"nNumOfSW=99999999\r\n")};
    // Build runs again on the same menu each time, and for each bad list it still reports just the
    // 2 fixed buttons.
    for (const std::string& bytes : junk) {
        r8test::WriteHostFile(Host("Flash Disk/list.ini"), bytes);
        EXPECT_EQ(menu.Build(&parent, u"\\Flash Disk\\list.ini"), 2);
    }
    EXPECT_EQ(menu.Build(&parent, u"\\Flash Disk\\none.ini"), 2);
    // Without a parent window no button is made.
    EXPECT_EQ(menu.Build(nullptr, u"\\Flash Disk\\list.ini"), 0);
    parent.DestroyWindow();
}

// ---- Utilities ----

TEST(LauncherUtils, StraightLineFit)
{
    // The points lie exactly on y = 2x + 1, and for this exact fit the function returns 1.
    const float x[] = {1, 2, 3, 4};
    const float y[] = {3, 5, 7, 9};
    float slope = 0, intercept = 0;
    EXPECT_FLOAT_EQ(FitStraightLine(4, x, y, slope, intercept), 1.0f);
    EXPECT_FLOAT_EQ(slope, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 1.0f);
    // With no points it returns 0 and sets the slope to 0.
    EXPECT_EQ(FitStraightLine(0, x, y, slope, intercept), 0.0f);
    EXPECT_EQ(slope, 0.0f);
    // When all x values are equal the slope's divisor is zero and the slope comes out as NaN.
    const float same[] = {2, 2};
    FitStraightLine(2, same, y, slope, intercept);
    EXPECT_TRUE(std::isnan(slope));
}

TEST(LauncherUtils, ClampedQuotient)
{
    // The quotient is divided by c and clamped to [d, e]: 8750 / 2 gives the second row, and 8750
    // is cut to the bound 5000 in the third.
    struct Case {
        float a, b;
        int c, d, e;
        float want;
    } cases[] = {
        {1.0f, 1000.0f, 1, 0, 100000, 8750.0f}, // 1.25 x (2000 + 5000)
        {1.0f, 1000.0f, 2, 0, 100000, 4375.0f},
        {1.0f, 1000.0f, 1, 0, 5000, 5000.0f},
        {-1.0f, 100.0f, 1, 10, 100, 10.0f},
        {1.0f, 0.0f, 1, 3, 9, 9.0f}, // infinite: the upper bound
        {0.0f, 0.0f, 1, 3, 9, 3.0f}, // no number: the lower bound
        {1.0f, 1000.0f, 0, 3, 9, 9.0f},
        {1.0f, 3.0f, 7, 0, 1000000, 119940.0f}, // 1.25 x 671666.67 / 7, truncated
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampedQuotient(c.a, c.b, c.c, c.d, c.e), c.want) << c.a << " " << c.b;
}

// StepLastChar cycles the last character within its own class (0-9, a-z, A-Z), while StepSerial
// also carries into the character before it, so "A9" becomes "B0" and "009" becomes "010".
TEST(LauncherUtils, StepCharacters)
{
    struct Case {
        const char16_t* text;
        int direction;
        const char16_t* last;
        const char16_t* serial;
    } cases[] = {
        {u"A0", 0, u"A1", u"A1"},    {u"A9", 0, u"A0", u"B0"}, {u"Az", 0, u"Aa", u"Ba"}, {u"AZ", 0, u"AA", u"BA"},
        {u"Z9", 0, u"Z0", u"A0"},    {u"99", 0, u"90", u"00"}, {u"A0", 1, u"A9", u"Z9"}, {u"Ba", 1, u"Bz", u"Az"},
        {u"1-", 0, u"1-", u"1-"},    {u"", 0, u"", u""},       {u"9", 0, u"0", u"0"},    {u"-9", 0, u"-0", u"-0"},
        {u"009", 0, u"000", u"010"},
    };
    for (const Case& c : cases) {
        CString a(c.text), b(c.text);
        StepLastChar(a, c.direction);
        StepSerial(b, c.direction);
        EXPECT_EQ(a, CString(c.last)) << platform::text::WideToUtf8(c.text);
        EXPECT_EQ(b, CString(c.serial)) << platform::text::WideToUtf8(c.text);
    }
}

TEST(LauncherUtils, WideToAnsiCutsAtCharacters)
{
    // "测试值" needs 6 bytes, and a 6-byte buffer also needs room for the terminator, so only two
    // whole characters, 4 bytes, are written.
    char buffer[6];
    EXPECT_EQ(WideToAnsi(u"测试值", buffer, 6), 4);
    EXPECT_STREQ(buffer, "\xB2\xE2\xCA\xD4");
    EXPECT_EQ(WideToAnsi(u"abc", buffer, 6), 3);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(Legacy, ComboBoxesFromFolders)
{
    // Two folders and one file under d.
    fs::create_directories(Host("Flash Disk/d/one"));
    fs::create_directories(Host("Flash Disk/d/two"));
    r8test::WriteHostFile(Host("Flash Disk/d/file.txt"), "x");
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"p", WS_POPUP, CRect(0, 0, 640, 480), nullptr, 0));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 20), &parent, 10));
    combo.AddString(u"old");
    // AddSubFolders empties the box first and then adds only the folders; "old" is gone.
    EXPECT_EQ(AddSubFolders(u"\\Flash Disk\\d", &combo), 2);
    std::vector<CString> items;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString s;
        combo.GetLBText(i, s);
        items.push_back(s);
    }
    // The order the entries come back in is not fixed, so they are sorted before comparing.
    std::sort(items.begin(), items.end(), [](const CString& a, const CString& b) { return a.Str() < b.Str(); });
    EXPECT_EQ(items, (std::vector<CString>{u"one", u"two"}));
    // AddFolderEntries takes the path with its trailing backslash and adds files as well as
    // folders, 3 entries on top of the 2 already there.
    EXPECT_EQ(AddFolderEntries(u"\\Flash Disk\\d\\", &combo), 3);
    EXPECT_EQ(combo.GetCount(), 5) << "entries are added to what the box holds";
    // A missing folder gives 0, and the box is still emptied.
    EXPECT_EQ(AddSubFolders(u"\\Flash Disk\\none", &combo), 0);
    EXPECT_EQ(combo.GetCount(), 0);
    parent.DestroyWindow();
}

TEST_F(Legacy, ScreenAdaptationOnTheDeviceScreen)
{
    // The device screen is 640 x 480: 0.8 of the design size each way.
    CFont screenFont;
    ASSERT_TRUE(CreateScreenFont(screenFont));
    LOGFONT lf{};
    screenFont.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, 32); // 30 x 640 / 600, truncated
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);

    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), u"d", WS_POPUP, CRect(0, 0, 800, 600), nullptr, 0));
    CEdit inRange, outOfRange;
    ASSERT_TRUE(inRange.Create(WS_CHILD | WS_VISIBLE, CRect(100, 100, 300, 150), &dialog, 1001));
    ASSERT_TRUE(outOfRange.Create(WS_CHILD | WS_VISIBLE, CRect(100, 200, 300, 250), &dialog, 2001));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(400, 100, 600, 130), &dialog, 1002));
    combo.AddString(u"a");
    combo.AddString(u"b");
    CFont font;
    // Only controls with ids from 1000 to 1999 are moved and sized, so 2001 stays where it was.
    AdaptDialogToScreen(&dialog, 1000, 1999, font);
    auto placed = [&](CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        return r;
    };
    CRect d;
    dialog.GetWindowRect(&d);
    EXPECT_EQ(d, CRect(0, 0, 640, 480));
    // Scaled by 0.8: (100, 100, 300, 150) becomes (80, 80, 240, 120).
    EXPECT_EQ(placed(inRange), CRect(80, 80, 240, 120));
    EXPECT_EQ(placed(outOfRange), CRect(100, 200, 300, 250));
    // The combo box's left, top and right scale like the edit's, and its height becomes 24 x 12.
    EXPECT_EQ(placed(combo), CRect(320, 80, 480, 80 + 24 * 12));
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -18);
    EXPECT_EQ(inRange.GetFont(), &font);

    CFont font2;
    dialog.MoveWindow(0, 0, 500, 400);
    // FALSE leaves the dialog at 500 by 400 but still scales the children: (80, 80, 240, 120)
    // times 0.8 gives (64, 64, 192, 96).
    AdaptDialogToScreenEx(&dialog, 1000, 1001, font2, FALSE);
    dialog.GetWindowRect(&d);
    EXPECT_EQ(d, CRect(0, 0, 500, 400)) << "the second form can leave the dialog's size";
    EXPECT_EQ(placed(inRange), CRect(64, 64, 192, 96));
    font2.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -20);
    dialog.DestroyWindow();
}

TEST_F(Legacy, EmptyEditCheck)
{
    CWnd dialog;
    ASSERT_TRUE(
        dialog.CreateEx(0, AfxRegisterWndClass(0), u"d", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    CEdit first, second;
    ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 30), &dialog, 1));
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(10, 40, 100, 60), &dialog, 2));
    first.SetWindowText(u"x");
    // The check runs on the UI thread while the driver waits for its message box and answers it.
    INT_PTR result = ui.Run([&] { return static_cast<INT_PTR>(CheckEditsNotEmpty(&dialog)); },
                            [](pt::UiDriver& d) {
                                ASSERT_NE(d.WaitForMessageBox(u"请输入一个非空的值！", 10000), nullptr);
                                d.Answer(IDOK);
                            });
    // The check fails on the second edit, because the first one has text, and the focus is moved
    // to that empty edit.
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(::GetFocus(), second.GetSafeHwnd());
    second.SetWindowText(u"y");
    EXPECT_TRUE(CheckEditsNotEmpty(&dialog));
    dialog.DestroyWindow();
}

// ---- The main menu's unreferenced members ----

TEST_F(Legacy, LanguageFolderMadeAndNothingWritten)
{
    // The version log names the settings program's path under [SysSW1].
    r8test::WriteHostFile(Host("Flash Disk/V8Uzoz/Version.log"),
                          "\xFF\xFE" +
                              Utf16Bytes(u"[SysSW1]\r\nPath=\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.exe\r\n"));
    fs::create_directories(Host("Flash Disk/V8Uzoz/Z8Urerir"));
    CMainMenuDlg menu;
    // The result is that program's folder with "Language\" added, and the folder is created.
    EXPECT_EQ(menu.WriteLanguageFiles(u"\\Flash Disk\\V8Uzoz\\Version.log"),
              CString(u"\\Flash Disk\\V8Uzoz\\Z8Urerir\\Language\\"));
    ASSERT_TRUE(fs::is_directory(Host("Flash Disk/V8Uzoz/Z8Urerir/Language")));
    EXPECT_TRUE(fs::is_empty(Host("Flash Disk/V8Uzoz/Z8Urerir/Language"))) << "the launcher has no resources 142, 143";
    // A missing log gives an empty string.
    EXPECT_EQ(menu.WriteLanguageFiles(u"\\Flash Disk\\none.log"), CString());
}

TEST_F(Legacy, TestProgramRunningByExactName)
{
    CMainMenuDlg menu;
    // No started program is recorded in the fresh image.
    EXPECT_FALSE(menu.IsTestProgramRunning());
    // This process stands for a started program of the image, under each name.
    const struct {
        const char16_t* path;
        bool running;
    } cases[] = {
        {u"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe", true},
        {u"\\Flash Disk\\V8Uzoz\\Z8Iviz\\Z8Iviz.exe", true},
        {u"\\Flash Disk\\V8Uzoz\\R8X00Crack\\r8x00crack.exe", false},
        {u"\\Flash Disk\\V8Uzoz\\R8Main\\R8Main.exe", false},
    };
    for (const auto& c : cases) {
        // Records this process as a started program under the given path; the match is on the
        // exact file name, so the lower-case crack name and R8Main are not counted.
        const std::string entry = platform::programs::Record(getpid(), c.path);
        ASSERT_FALSE(entry.empty());
        EXPECT_EQ(menu.IsTestProgramRunning() != FALSE, c.running) << platform::text::WideToUtf8(c.path);
        // Each record is removed so that the next case sees only its own.
        platform::programs::Remove(entry);
    }
}

} // namespace
