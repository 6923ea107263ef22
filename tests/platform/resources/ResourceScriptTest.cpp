/*
 * Tests the text resource-script parser. A DIALOG block must keep its dialog units, style, font,
 * caption and control order. STRING values must unescape, and DATA and BITMAP entries must record
 * type, id and path. A malformed script must fail and report its line through ScriptError.
 */
#include "platform/resources/ResourceScript.h"

#include <gtest/gtest.h>

#include "platform/resources/DialogStyles.h"

using platform::res::ParseResourceScript;
using platform::res::ScriptError;

TEST(ResourceScript, DialogKeepsUnitsFontAndControlOrder)
{
    const char* text = "DIALOG 110 0 0 188 62\n"
                       "  STYLE DS_SETFONT | WS_POPUP | WS_CAPTION\n"
                       "  CAPTION \"提示\"\n"
                       "  FONT 16 \"宋体\"\n"
                       "  CONTROL 1097 Static \"\" 9 9 170 26 SS_CENTER | WS_VISIBLE\n"
                       "  CONTROL 1 Button \"确定\" 34 39 43 20 BS_DEFPUSHBUTTON|WS_VISIBLE|0x10000\n"
                       "  CONTROL 1019 ComboBox \"\" 5 5 60 80 CBS_DROPDOWNLIST WS_EX_CLIENTEDGE\n"
                       "  ITEMS 1019 \"SITE\" \"B\"\n"
                       "END\n";
    ScriptError err;
    auto s = ParseResourceScript(text, &err);
    ASSERT_TRUE(s) << err.line << ": " << err.message;
    const auto& d = s->dialogs.at(110);
    EXPECT_EQ(d.cx, 188);
    EXPECT_EQ(d.cy, 62);
    // The dialog's style comes back exactly as named, with no bits added.
    EXPECT_EQ(d.style, static_cast<DWORD>(DS_SETFONT | WS_POPUP | WS_CAPTION));
    EXPECT_EQ(d.pointSize, 16);
    EXPECT_EQ(d.faceName, u"宋体");
    EXPECT_EQ(d.caption, u"提示");
    ASSERT_EQ(d.items.size(), 3u);
    EXPECT_EQ(d.items[0].id, 1097);
    EXPECT_EQ(d.items[1].id, 1);
    EXPECT_EQ(d.items[2].id, 1019);
    EXPECT_EQ(d.items[1].text, u"确定");
    // WS_CHILD is expected although the script never names it, so the control's mask holds more
    // than the listed flags.
    EXPECT_EQ(d.items[1].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON));
    // The word after the style mask is taken as the extended style.
    EXPECT_EQ(d.items[2].exStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    // ITEMS attaches initial strings to control 1019 in the order written.
    ASSERT_EQ(d.items[2].initStrings.size(), 2u);
    EXPECT_EQ(d.items[2].initStrings[0], u"SITE");
}

TEST(ResourceScript, StringEscapesAndFiles)
{
    auto s = ParseResourceScript(
        "STRING 7 \"a\\\"b\\n\\\\\"\r\nDATA USER_DATA 130 \"lang.txt\"\nBITMAP 2000 \"b.bmp\"\n", nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->strings.at(7), u"a\"b\n\\");
    // files keeps script order: the DATA entry comes first, then the BITMAP.
    ASSERT_EQ(s->files.size(), 2u);
    EXPECT_EQ(s->files[0].type, u"USER_DATA");
    EXPECT_EQ(s->files[0].id, 130);
    EXPECT_EQ(s->files[1].type, u"BITMAP");
    EXPECT_EQ(s->files[1].file, "b.bmp");
}

TEST(ResourceScript, RejectsBrokenScriptsWithTheLine)
{
    // Each case pairs a broken script with the 1-based line its error must name. An unclosed
    // DIALOG reports the line past the last one, as at end of input. A duplicate control id
    // reports the second occurrence. An id above 65535 is rejected.
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"DIALOG 1 0 0 10 10\n", 2},                        // no END
        {"\nDIALOG 1 0 0 10\nEND\n", 2},                    // missing size
        {"DIALOG 1 0 0 10 10\n STYLE WS_NOSUCH\nEND\n", 2}, // unknown style
        {"STRING 1 \"open\n", 1},                           // unterminated
        {"DATA BIN 1 \"../escape\"\n", 1},                  // file outside the folder
        {"DIALOG 1 0 0 9 9\nCONTROL 5 Edit \"\" 0 0 1 1 0\nCONTROL 5 Edit \"\" 0 0 1 1 0\nEND\n", 3},
        {"DIALOG 1 0 0 9 9\nCONTROL 70000 Edit \"\" 0 0 1 1 0\nEND\n", 2}, // id wider than 16 bits
        {"WHAT 1\n", 1},
    };
    for (const auto& c : cases) {
        ScriptError err;
        // Failure is a false result, yet err.line is still checked, so every rejection must fill
        // it.
        EXPECT_FALSE(ParseResourceScript(c.text, &err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text << " -> " << err.message;
    }
}
