/*
 * Tests the UI state object inside a temporary image. For several bench screen sizes it checks the
 * rectangles and font heights that ComputeLayout derives. It then checks font faces and weights,
 * the wave zoom, switching colour schemes without leaking brushes, the language file that
 * SetLanguage chooses, and the values set by construction. Each test creates its TempImage before
 * the CUiState, so the state is built over that image's settings.
 */
#include "framework/UiState.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"
#include "tests/support/TempImage.h"

namespace
{

// The folder given to every CUiState here; the expected language file paths are built inside it.
constexpr const TCHAR* kUiStateFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";

// The wave view's right edge is two thirds of the width, rounded: 640 gives 427, 800 gives 533 and
// 1024 gives 683. The 640 and 800 screens share one font table and a keyboard spanning the whole
// screen. At 1024 x 768 the keyboard is a centred 768 x 576 rectangle: (1024 - 768) / 2 = 128 and
// (768 - 576) / 2 = 96.
TEST(UiState, LayoutAndFontsFollowTheScreen)
{
    struct Case {
        int w, h;
        CRect wave, grid, panel, settings, keyboard;
        int fonts[CUiState::kFontCount];
    } cases[] = {
        {640,
         480,
         {0, 0, 427, 212},
         {0, 211, 427, 434},
         {80, 210, 320, 310},
         {2, 5, 638, 429},
         {-1, -1, 641, 481},
         {28, 30, 23, 22, 15, 15, 15, 17, 22, 22}},
        {800,
         600,
         {0, 0, 533, 265},
         {0, 263, 533, 542},
         {100, 263, 400, 388},
         {2, 5, 798, 537},
         {-1, -1, 801, 601},
         {28, 30, 23, 22, 15, 15, 15, 17, 22, 22}},
        {1024,
         768,
         {0, 0, 683, 339},
         {0, 337, 683, 694},
         {128, 337, 512, 497},
         {2, 5, 1022, 688},
         {128, 96, 896, 672},
         {35, 38, 29, 28, 15, 15, 15, 17, 28, 28}},
    };
    for (const auto& c : cases) {
        r8test::TempImage image;
        // The bench size must be set before the state is constructed and laid out, because the
        // layout derives from it.
        image.SetBench("screen", "width", std::to_string(c.w));
        image.SetBench("screen", "height", std::to_string(c.h));
        CUiState ui(kUiStateFolder);
        ui.ComputeLayout();
        // The screen rectangle overhangs the display by one pixel on every side.
        EXPECT_EQ(ui.m_rcScreen, CRect(-1, -1, c.w + 1, c.h + 1)) << c.w;
        EXPECT_EQ(ui.m_rcWaveView, c.wave) << c.w;
        EXPECT_EQ(ui.m_rcGrid, c.grid) << c.w;
        EXPECT_EQ(ui.m_rcButtonPanel, c.panel) << c.w;
        EXPECT_EQ(ui.m_rcSettingsPage, c.settings) << c.w;
        EXPECT_EQ(ui.m_rcKeyboard, c.keyboard) << c.w;
        // Drawn for 640 x 480 on every screen.
        EXPECT_EQ(ui.m_rcResultPane, CRect(0, 211, 427, 234));
        EXPECT_EQ(ui.m_rcGraphPane, CRect(426, 30, 640, 433));
        for (int i = 0; i < CUiState::kFontCount; ++i) {
            // Only the height follows the screen; the pitch-and-family byte is the same for every
            // font at every size.
            LOGFONT lf{};
            ui.m_fonts[i].GetLogFont(&lf);
            EXPECT_EQ(lf.lfHeight, c.fonts[i]) << c.w << " font " << i + 1;
            EXPECT_EQ(lf.lfPitchAndFamily, 32);
        }
    }
}

TEST(UiState, FontFacesAndWeights)
{
    r8test::TempImage image;
    CUiState ui(kUiStateFolder);
    // A sample of the font slots: 0, 8 and 9 share one face, 1 uses another, 7 is Arial at weight
    // 600, and only 9 of the Chinese ones is bold.
    const struct {
        int index;
        const TCHAR* face;
        LONG weight;
    } expected[] = {{0, u"宋体", 400}, {1, u"黑体", 400}, {7, u"Arial", 600}, {8, u"宋体", 400}, {9, u"宋体", 700}};
    for (const auto& e : expected) {
        LOGFONT lf{};
        ui.m_fonts[e.index].GetLogFont(&lf);
        EXPECT_EQ(CString(lf.lfFaceName), e.face) << e.index;
        EXPECT_EQ(lf.lfWeight, e.weight) << e.index;
    }
}

TEST(UiState, ZoomNarrowsTheWaveView)
{
    r8test::TempImage image;
    CUiState ui(kUiStateFolder);
    // ComputeLayout divides the wave view's width by the zoom, so it has to run again after
    // m_fWaveZoom changes.
    ui.m_fWaveZoom = 2.0f;
    ui.ComputeLayout();
    EXPECT_EQ(ui.m_rcWaveView.right, 213); // 427 / 2, truncated
}

TEST(UiState, SchemesSwitchWithoutLeavingBrushes)
{
    r8test::TempImage image;
    CUiState ui(kUiStateFolder);
    // The brush count is taken once after construction, so every scheme switch must free the
    // brushes it replaces.
    const int brushes = platform::GdiObjectCount(OBJ_BRUSH);
    struct Case {
        SHORT scheme;
        COLORREF brush, text, back, gridBack, gridText;
    } cases[] = {
        {1, 0x000000, 0xFFFFFF, 0x000000, 0x001616, 0xFFFFFF},
        {0, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFF5F5, 0x000000},
        {7, 0x000000, 0xFFFFFF, 0x000000, 0x001616, 0xFFFFFF},
        {0, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFF5F5, 0x000000},
    };
    // Schemes 1 and 7 both give the dark colour set and 0 gives the light one. The table
    // alternates so that both directions are checked. Each pass must keep the brush count
    // unchanged and leave the two back brushes as distinct handles of the same solid colour.
    for (const auto& c : cases) {
        ui.m_nGridScheme = c.scheme;
        ui.ApplyColorScheme();
        EXPECT_EQ(platform::GdiObjectCount(OBJ_BRUSH), brushes) << c.scheme;
        for (CBrush* brush : {&ui.m_brBack, &ui.m_brBack2}) {
            LOGBRUSH lb{};
            ASSERT_TRUE(brush->GetLogBrush(&lb));
            EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
            EXPECT_EQ(lb.lbColor, c.brush) << c.scheme;
        }
        EXPECT_NE(static_cast<HBRUSH>(ui.m_brBack), static_cast<HBRUSH>(ui.m_brBack2));
        EXPECT_EQ(ui.m_crText, c.text);
        EXPECT_EQ(ui.m_crBack, c.back);
        EXPECT_EQ(ui.m_crGridBack, c.gridBack);
        EXPECT_EQ(ui.m_crGridText, c.gridText);
    }
}

TEST(UiState, SetLanguageKeepsTheFileForUnknownLanguages)
{
    r8test::TempImage image;
    CUiState ui(kUiStateFolder);
    // Construction selects the Chinese language file in the state folder.
    EXPECT_EQ(ui.m_strLangFile, u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Ch.ini");
    const struct {
        int language;
        const TCHAR* file;
    } steps[] = {
        {1, u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Eng.ini"},
        {2, u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Eng.ini"},
        {0, u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Ch.ini"},
        {-1, u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Ch.ini"},
    };
    // Language 2 keeps the English file and -1 keeps the Chinese one. An unrecognised number
    // leaves m_strLangFile as the previous step set it, while m_nLanguage still takes the number.
    for (const auto& s : steps) {
        ui.SetLanguage(s.language);
        EXPECT_EQ(ui.m_nLanguage, s.language);
        EXPECT_EQ(ui.m_strLangFile, s.file) << s.language;
    }
}

TEST(UiState, ConstructionValues)
{
    r8test::TempImage image;
    CUiState ui(kUiStateFolder);
    EXPECT_EQ(ui.m_strDeviceType, u"Z870");
    EXPECT_EQ(ui.m_strPromptText, u"PROMPT");
    EXPECT_EQ(ui.m_strInputCaption, u"INPUT:");
    EXPECT_EQ(ui.m_strComponentName, u"GJ-1");
    EXPECT_EQ(ui.m_nShownPoint, 1);
    EXPECT_EQ(ui.m_nGridColumn, 1);
    EXPECT_EQ(ui.m_nLineWidth, 1);
    EXPECT_EQ(ui.m_nMaxAreaPoints, 16);
    EXPECT_FLOAT_EQ(ui.m_fWaveZoom, 1.0f);
    // Of the four wave flags, only the last starts cleared.
    const SHORT flags[4] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ui.m_nWaveFlags[i], flags[i]);
}

} // namespace
