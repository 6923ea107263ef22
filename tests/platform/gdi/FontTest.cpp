// Font heights, faces and glyph coverage of the three bundled faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Canvas.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/GdiQt.h"

using gditest::Canvas;

namespace
{

// One parameter set: the name used in test names and failure messages, the face name passed to
// CreateFont, and the Qt family that face must resolve to.
struct FaceCase {
    const char* name;
    const char16_t* face;
    const char* family;
};

// The three faces every FaceTest case runs against. The family column is what QtFontOf must
// report, so the bundled family is expected whatever fonts the host has installed.
const FaceCase kFaces[] = {
    {"Song", u"\u5B8B\u4F53", "AR PL UMing CN"},
    {"Hei", u"\u9ED1\u4F53", "WenQuanYi Micro Hei"},
    {"Arial", u"Arial", "Liberation Sans"},
};

class FaceTest : public testing::TestWithParam<FaceCase>
{
};

// Selects the font into a 4 x 4 canvas and reads its text metrics. It then selects the stock
// SYSTEM_FONT back, so the caller's font is no longer selected when the canvas and the font go out
// of scope.
TEXTMETRIC MetricsOf(CFont& font)
{
    Canvas canvas(4, 4);
    canvas.dc.SelectObject(&font);
    TEXTMETRIC tm{};
    EXPECT_TRUE(canvas.dc.GetTextMetrics(&tm));
    canvas.dc.SelectStockObject(SYSTEM_FONT);
    return tm;
}

TEST_P(FaceTest, ResolvesToTheBundledFamilyNotTheHostsChoice)
{
    CFont font;
    font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, GetParam().face);
    EXPECT_EQ(platform::gdi::QtFontOf(font).family().toStdString(), GetParam().family);
}

// A positive height asks for the cell. For example, a height of 22 must give tmHeight 22 and
// ascent plus descent of 22, with some internal leading, so the characters themselves are shorter
// than 22.
TEST_P(FaceTest, PositiveHeightIsTheCellHeight)
{
    for (LONG height : {15, 17, 22, 28, 30, 45}) {
        CFont font;
        font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, GetParam().face);
        const TEXTMETRIC tm = MetricsOf(font);
        EXPECT_EQ(tm.tmHeight, height) << height;
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, height) << height;
        EXPECT_GT(tm.tmInternalLeading, 0) << height;
    }
}

// A negative height asks for the character height. For example, -16 must give tmHeight minus
// tmInternalLeading equal to 16, whatever cell height results.
TEST_P(FaceTest, NegativeHeightIsTheCharacterHeight)
{
    for (LONG height : {13, 16, 22}) {
        CFont font;
        font.CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, GetParam().face);
        const TEXTMETRIC tm = MetricsOf(font);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, height) << height;
    }
}

// Each character is drawn alone at height 22 on a fresh 40 x 30 canvas. It must have a positive
// advance and ink more than four pixels, so each text used on screen has a drawable glyph in this
// face or its fallbacks.
TEST_P(FaceTest, MeasuredGlyphsOfTheSystemTextsExist)
{
    CFont font;
    font.CreateFont(22, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, GetParam().face);
    for (const char16_t* text : {u"\u00B5", u"\u03BC", u"\u221E", u"\u2191", u"\u2193", u"\uFF1A", u"\u5F3A"}) {
        Canvas canvas(40, 30);
        canvas.dc.SelectObject(&font);
        canvas.dc.TextOut(5, 2, text, 1);
        const SIZE size = canvas.dc.GetTextExtent(text, 1);
        canvas.dc.SelectStockObject(SYSTEM_FONT);
        // The failure message prints the code unit in hex, which names the character that failed.
        EXPECT_GT(size.cx, 0) << GetParam().name << " U+" << std::hex << static_cast<int>(text[0]);
        EXPECT_GT(canvas.Count(), 4) << GetParam().name << " U+" << std::hex << static_cast<int>(text[0]);
    }
    // The ideographic space: a full-width blank.
    Canvas canvas(40, 30);
    canvas.dc.SelectObject(&font);
    // With a transparent background the blank paints nothing behind itself. It must advance more
    // than 10 pixels, like a full-width character, and still leave Count at 0.
    canvas.dc.SetBkMode(TRANSPARENT);
    canvas.dc.TextOut(5, 2, u"\u3000", 1);
    EXPECT_GT(canvas.dc.GetTextExtent(u"\u3000", 1).cx, 10);
    canvas.dc.SelectStockObject(SYSTEM_FONT);
    EXPECT_EQ(canvas.Count(), 0);
}

// The lambda names each instantiation after FaceCase::name, so a case is reported as, for example,
// Faces/FaceTest.PositiveHeightIsTheCellHeight/Song.
INSTANTIATE_TEST_SUITE_P(Faces, FaceTest, testing::ValuesIn(kFaces), [](const auto& info) { return info.param.name; });

// 96 tenths is 9.6 pt. At 96 DPI that is 9.6 * 96 / 72 = 12.8 pixels, which rounds to a character
// height of 13.
TEST(Fonts, PointFontNinetySixIsThirteenPixelCharacters)
{
    CFont font;
    font.CreatePointFont(96, u"\u5B8B\u4F53");
    const TEXTMETRIC tm = MetricsOf(font);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
}

TEST(Fonts, BoldWeightsDrawHeavierThanNormal)
{
    // Returns how much ink two Chinese characters and "AB" leave at height 22 in the given weight.
    // The assertions below expect two drawn weights: medium draws like normal, semibold is
    // heavier, and bold draws like semibold.
    auto ink = [](LONG weight, const char16_t* face) {
        CFont font;
        font.CreateFont(22, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
        Canvas canvas(120, 30);
        canvas.dc.SelectObject(&font);
        canvas.dc.TextOut(2, 2, u"\u6D4B\u8BD5AB", 4);
        canvas.dc.SelectStockObject(SYSTEM_FONT);
        return canvas.Count();
    };
    for (const FaceCase& f : kFaces) {
        EXPECT_EQ(ink(FW_NORMAL, f.face), ink(FW_MEDIUM, f.face)) << f.name;
        EXPECT_GT(ink(FW_SEMIBOLD, f.face), ink(FW_NORMAL, f.face)) << f.name;
        EXPECT_EQ(ink(FW_BOLD, f.face), ink(FW_SEMIBOLD, f.face)) << f.name;
    }
}

// A face name that matches none of the bundled faces resolves to the Song face's family.
TEST(Fonts, UnknownFacesFallBackToTheSongFace)
{
    CFont font;
    font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    EXPECT_EQ(platform::gdi::QtFontOf(font).family().toStdString(), "AR PL UMing CN");
}

// The Arial face resolves to a Latin family, yet two Chinese characters drawn in it must ink more
// than 20 pixels. That ink comes from the fallback faces.
TEST(Fonts, ChineseTextInTheSansFaceComesFromTheFallbackFaces)
{
    CFont arial, song;
    arial.CreateFont(22, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    Canvas canvas(60, 30);
    canvas.dc.SelectObject(&arial);
    canvas.dc.TextOut(2, 2, u"\u5F3A\u5EA6", 2);
    canvas.dc.SelectStockObject(SYSTEM_FONT);
    EXPECT_GT(canvas.Count(), 20);
}

// Every dialog makes its own fonts of a few descriptions: on the UI thread one
// description is realised once, and any field that changes the face or how it
// draws gives a face of its own. Another thread realises its own faces.
TEST(Fonts, FontsOfOneDescriptionShareTheirFaceOnTheUiThread)
{
    using platform::gdi::FontFace;
    // Only the height, weight and face name are set; every other field stays zero.
    LOGFONT song{};
    song.lfHeight = -16;
    song.lfWeight = FW_NORMAL;
    song.lfFaceName[0] = u'\u5B8B';
    song.lfFaceName[1] = u'\u4F53';
    // Realize returns a shared pointer, and the comparisons are of pointers, so an equal result
    // means the very same face object.
    const auto face = FontFace::Realize(song);
    ASSERT_TRUE(face);
    EXPECT_EQ(FontFace::Realize(song), face);
    // Characters after the face name's terminating null do not change the face. Index 5 lies past
    // the two characters and the null at index 2.
    LOGFONT trailing = song;
    trailing.lfFaceName[5] = u'x'; // after the name's end
    EXPECT_EQ(FontFace::Realize(trailing), face);

    // Six copies of the description, each changing one field: height, weight, italic, underline,
    // strike-out or face. Each copy must get a face of its own, and realising it again must return
    // that same face.
    std::vector<LOGFONT> others(6, song);
    others[0].lfHeight = -17;
    others[1].lfWeight = FW_BOLD;
    others[2].lfItalic = TRUE;
    others[3].lfUnderline = TRUE;
    others[4].lfStrikeOut = TRUE;
    others[5].lfFaceName[0] = u'\u9ED1'; // 黑体
    for (const LOGFONT& lf : others) {
        const auto other = FontFace::Realize(lf);
        ASSERT_TRUE(other);
        EXPECT_NE(other, face);
        EXPECT_EQ(FontFace::Realize(lf), other);
    }
    CFont underlined;
    underlined.CreateFontIndirect(&others[3]);
    Canvas canvas(40, 20);
    canvas.dc.SelectObject(&underlined);
    canvas.dc.TextOut(0, 0, u"ab", 2);
    canvas.dc.SelectStockObject(SYSTEM_FONT);
    // The underline row comes from the face's UnderlineOffset. The pixel at x = 1 on that row must
    // differ from kPaper.
    EXPECT_NE(canvas.At(1, FontFace::Realize(others[3])->UnderlineOffset()), gditest::kPaper) << "drawn underlined";

    std::shared_ptr<const FontFace> elsewhere;
    // The lambda captures by reference, and join() completes before elsewhere is read. The other
    // thread's face is a separate object with the same metrics.
    std::thread([&] { elsewhere = FontFace::Realize(song); }).join();
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere, face);
    EXPECT_EQ(elsewhere->Metrics().tmHeight, face->Metrics().tmHeight);
}

} // namespace

namespace
{

// Collects the runs the face makes for the text into a fresh vector.
std::vector<platform::gdi::FontFace::Run> RunsOf(const platform::gdi::FontFace& face, std::u16string_view text)
{
    std::vector<platform::gdi::FontFace::Run> runs;
    face.Runs(text, runs);
    return runs;
}

bool SameRuns(const std::vector<platform::gdi::FontFace::Run>& a, const std::vector<platform::gdi::FontFace::Run>& b)
{
    // Runs are compared by row, left and right only. Passing both ranges to std::equal also makes
    // differing run counts unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.row == y.row && x.left == y.left && x.right == y.right;
    });
}

} // namespace

// The UI thread's faces of descriptions that draw the same glyphs load them once
// between them; each face still draws what it draws when realised alone (as
// another thread realises it, with glyphs of its own): its underline and strike-out
// of its own, and a description that changes a glyph's pixels never gets another's.
TEST(Fonts, FacesThatShareGlyphsDrawWhatEachDrawsAlone)
{
    using platform::gdi::FontFace;
    LOGFONT song{};
    song.lfHeight = -21;
    song.lfWeight = FW_NORMAL;
    song.lfFaceName[0] = u'\u5B8B';
    song.lfFaceName[1] = u'\u4F53';
    // The text mixes Chinese, a space, punctuation, digits and Latin letters, among them a
    // descender.
    const std::u16string text = u"\u6D4B\u91CF\u5F3A\u5EA6 <10.0MPa Wg";

    std::vector<std::pair<const char*, LOGFONT>> cases;
    // Copies the plain description, applies one change, and records the result under a name used
    // in failure messages.
    auto add = [&](const char* name, auto change) {
        LOGFONT lf = song;
        change(lf);
        cases.emplace_back(name, lf);
    };
    add("plain", [](LOGFONT&) {});
    add("character set", [](LOGFONT& lf) { lf.lfCharSet = GB2312_CHARSET; });
    add("pitch and family", [](LOGFONT& lf) { lf.lfPitchAndFamily = 32; });
    add("quality", [](LOGFONT& lf) { lf.lfQuality = 3; });
    add("underline", [](LOGFONT& lf) { lf.lfUnderline = TRUE; });
    add("strike-out", [](LOGFONT& lf) { lf.lfStrikeOut = TRUE; });
    add("medium weight", [](LOGFONT& lf) { lf.lfWeight = FW_MEDIUM; });
    add("bold", [](LOGFONT& lf) { lf.lfWeight = FW_BOLD; });
    add("italic", [](LOGFONT& lf) { lf.lfItalic = TRUE; });
    add("one pixel larger", [](LOGFONT& lf) { lf.lfHeight = -22; });
    add("the hei face", [](LOGFONT& lf) { lf.lfFaceName[0] = u'\u9ED1'; });
    // A cell height that gives the same em as the plain one's, with a cell of its own.
    for (LONG cell = 18; cell <= 30; ++cell) {
        LOGFONT lf = song;
        lf.lfHeight = cell;
        const auto face = FontFace::Realize(lf);
        ASSERT_TRUE(face);
        if (face->EmPixels() == 21) cases.emplace_back("cell height", lf);
    }
    // Eleven named cases precede the loop, so more than eleven means at least one cell height
    // matched.
    ASSERT_GT(cases.size(), 11u) << "no cell height gives the plain em";

    // The plain face's glyphs first, then every other face on the UI thread.
    ASSERT_TRUE(FontFace::Realize(song));
    // Running the plain face first loads its glyphs on the UI thread, before any other face is
    // realised there.
    EXPECT_FALSE(RunsOf(*FontFace::Realize(song), text).empty());
    for (const auto& [name, lf] : cases) {
        const auto here = FontFace::Realize(lf);
        ASSERT_TRUE(here) << name;
        std::vector<FontFace::Run> alone;
        // lf is captured by copy under its own name. On the fresh thread the face is realised
        // alone, and its runs are what the UI thread's face must reproduce.
        std::thread([&, lf = lf] { alone = RunsOf(*FontFace::Realize(lf), text); }).join();
        EXPECT_FALSE(alone.empty()) << name;
        EXPECT_TRUE(SameRuns(RunsOf(*here, text), alone)) << name;
    }
}
