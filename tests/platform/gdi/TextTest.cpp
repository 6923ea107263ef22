// Text placement: TextOut cells, DrawText alignment and formatting flags. DrawText
// output is compared pixel for pixel with TextOut at the position the flags imply,
// and with Qt's drawing of the whole line.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <cstdlib>
#include <string>
#include <vector>

#include "Canvas.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/GdiQt.h"
#include "platform/gdi/WindowSurface.h"

using gditest::Canvas;
using gditest::kPaper;

namespace
{

const char16_t* const kSong = u"\u5B8B\u4F53";

// Canvas with a font of the given height and face already selected and the background mode set to
// transparent, so TextOut and DrawText leave only glyph ink unless a test switches to OPAQUE. The
// destructor puts the previous font back before the font member is destroyed, since members are
// destroyed after the destructor body runs.
struct TextCanvas : Canvas {
    explicit TextCanvas(int w = 200, int h = 60, LONG height = 22, const char16_t* face = kSong) : Canvas(w, h)
    {
        // A positive height asks for the cell height, so the expectations below take a 22-pixel
        // line for the default height of 22.
        font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face);
        old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
    }
    ~TextCanvas() { dc.SelectObject(old); }
    CFont font;
    // The font the DC held before; restored by the destructor.
    CFont* old;
};

// With OPAQUE the background colour must cover exactly the text cell. For TextOut at (10, 7) the
// ink box is (10, 7) to (10 + cx, 29), and the glyphs are still drawn on top of it.
TEST(TextOut, OpaqueFillsExactlyTheTextCellWithTheBackground)
{
    TextCanvas canvas;
    canvas.dc.SetBkMode(OPAQUE);
    canvas.dc.SetBkColor(RGB(0, 0xFF, 0));
    canvas.dc.SetTextColor(RGB(0xFF, 0, 0));
    canvas.dc.TextOut(10, 7, CString(u"Ab\u5F3A"));
    const SIZE size = canvas.dc.GetTextExtent(CString(u"Ab\u5F3A"));
    EXPECT_EQ(size.cy, 22);
    const RECT ink = canvas.Ink();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 7);
    EXPECT_EQ(ink.right, 10 + size.cx);
    EXPECT_EQ(ink.bottom, 7 + 22);
    EXPECT_EQ(canvas.At(10, 7), RGB(0, 0xFF, 0));
    // More than 30 pixels in the text colour show that the glyphs were drawn over the green cell
    // and not hidden by it.
    int red = 0;
    for (int y = 7; y < 29; ++y)
        for (int x = 10; x < 10 + size.cx; ++x)
            red += canvas.At(x, y) == RGB(0xFF, 0, 0);
    EXPECT_GT(red, 30);
}

// With TRANSPARENT only glyph pixels change, and they must stay inside the cell that GetTextExtent
// reports.
TEST(TextOut, TransparentInkStaysInsideTheCell)
{
    TextCanvas canvas;
    canvas.dc.TextOut(20, 10, CString(u"\u6D4B\u91CF 123"));
    const SIZE size = canvas.dc.GetTextExtent(CString(u"\u6D4B\u91CF 123"));
    const RECT ink = canvas.Ink();
    EXPECT_GE(ink.left, 20);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 20 + size.cx);
    EXPECT_LE(ink.bottom, 10 + size.cy);
    // No anti-aliasing: every pixel is paper or the text colour.
    const QImage img = canvas.Image();
    // Every pixel of the whole canvas is checked, so a single blended edge pixel fails the test at
    // its coordinates.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const COLORREF c = platform::gdi::ColorOf(img.pixel(x, y));
            ASSERT_TRUE(c == kPaper || c == RGB(0, 0, 0)) << x << "," << y;
        }
}

// One alignment case. The name becomes the test name's suffix, and the two functions turn the
// measured text size into the expected top-left corner of the cell.
struct AlignCase {
    const char* name;
    UINT format;
    // Expected top-left of the text cell in a 200 x 60 rectangle at (0, 0).
    int (*x)(int textWidth);
    int (*y)(int textHeight);
};

// Example for the first case with a 100-pixel-wide text: x = (200 - 100) / 2 = 50, y = (60 - 22) /
// 2 = 19, using integer division. The last two cases expect y = 0, because DT_VCENTER and
// DT_BOTTOM move the line only together with DT_SINGLELINE.
const AlignCase kAlign[] = {
    {"flag37_centred", DT_SINGLELINE | DT_CENTER | DT_VCENTER, [](int w) { return (200 - w) / 2; },
     [](int h) { return (60 - h) / 2; }},
    {"flag36_vcentred", DT_SINGLELINE | DT_VCENTER, [](int) { return 0; }, [](int h) { return (60 - h) / 2; }},
    {"flag32_topleft", DT_SINGLELINE, [](int) { return 0; }, [](int) { return 0; }},
    {"bottom_right", DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, [](int w) { return 200 - w; }, [](int h) { return 60 - h; }},
    {"bottom_centre", DT_SINGLELINE | DT_BOTTOM | DT_CENTER, [](int w) { return (200 - w) / 2; },
     [](int h) { return 60 - h; }},
    {"vcentre_needs_singleline", DT_VCENTER | DT_CENTER, [](int w) { return (200 - w) / 2; }, [](int) { return 0; }},
    {"bottom_needs_singleline", DT_BOTTOM, [](int) { return 0; }, [](int) { return 0; }},
};

class DrawTextAlignTest : public testing::TestWithParam<AlignCase>
{
};

// DrawText into one canvas and TextOut at the point the case computes into another must give
// identical images. The count above 20 keeps two blank images from passing.
TEST_P(DrawTextAlignTest, PlacesTheLineWhereTheFlagsSay)
{
    const AlignCase& c = GetParam();
    const CString text(u"\u5F3A\u5EA6 Rm");
    TextCanvas drawn, expected;
    RECT r{0, 0, 200, 60};
    drawn.dc.DrawText(text, &r, c.format);
    const SIZE size = expected.dc.GetTextExtent(text);
    expected.dc.TextOut(c.x(size.cx), c.y(size.cy), text);
    EXPECT_GT(expected.Count(), 20);
    EXPECT_EQ(drawn.Image(), expected.Image());
}

INSTANTIATE_TEST_SUITE_P(Flags, DrawTextAlignTest, testing::ValuesIn(kAlign),
                         [](const auto& info) { return info.param.name; });

// The return value is the text height for a top-aligned line. With DT_VCENTER it is the bottom of
// the centred line, (60 - 22) / 2 + 22 = 41, and for two lines without DT_SINGLELINE it is 2 * 22
// = 44.
TEST(DrawText, ReturnsTheTextHeightOrTheOffsetOfItsBottom)
{
    TextCanvas canvas;
    RECT r{0, 0, 200, 60};
    EXPECT_EQ(canvas.dc.DrawText(CString(u"x"), &r, DT_SINGLELINE), 22);
    EXPECT_EQ(canvas.dc.DrawText(CString(u"x"), &r, DT_SINGLELINE | DT_VCENTER), (60 - 22) / 2 + 22);
    EXPECT_EQ(canvas.dc.DrawText(CString(u"a\nb"), &r, 0), 44);
}

TEST(DrawText, PrefixCharactersUnlessNoPrefix)
{
    struct Case {
        const char* name;
        const char16_t* text;
        UINT format;
        const char16_t* shown;
        bool underline;
    };
    // "A&&B" is drawn as "A&B". With DT_NOPREFIX both ampersands stay. "&Save" drops its ampersand
    // and underlines the S.
    for (const Case c : {Case{"double", u"A&&B", DT_SINGLELINE, u"A&B", false},
                         Case{"noprefix", u"A&&B", DT_SINGLELINE | DT_NOPREFIX, u"A&&B", false},
                         Case{"mnemonic", u"&Save", DT_SINGLELINE, u"Save", true}}) {
        TextCanvas drawn, expected;
        RECT r{0, 0, 200, 60};
        drawn.dc.DrawText(CString(c.text), &r, c.format);
        expected.dc.TextOut(0, 0, CString(c.shown));
        // For the mnemonic case the two images differ only by the underline. Every differing pixel
        // must lie left of the width of "S" and below row 15 of the 22-pixel cell, and at least
        // one pixel must differ.
        if (c.underline) {
            // Only the underline differs: a run of pixels below the first letter.
            const QImage a = drawn.Image(), b = expected.Image();
            const int width = expected.dc.GetTextExtent(CString(u"S")).cx;
            int extra = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 200; ++x)
                    if (a.pixel(x, y) != b.pixel(x, y)) {
                        EXPECT_LT(x, width) << c.name;
                        EXPECT_GT(y, 15) << c.name;
                        ++extra;
                    }
            EXPECT_GT(extra, 0) << c.name;
        } else {
            EXPECT_EQ(drawn.Image(), expected.Image()) << c.name;
        }
    }
}

// With DT_SINGLELINE the CR and LF draw nothing, so the result equals TextOut of the remaining
// four letters.
TEST(DrawText, SingleLineIgnoresLineBreaks)
{
    TextCanvas drawn, expected;
    RECT r{0, 0, 200, 60};
    drawn.dc.DrawText(CString(u"AB\r\nCD"), &r, DT_SINGLELINE);
    expected.dc.TextOut(0, 0, CString(u"ABCD"));
    EXPECT_EQ(drawn.Image(), expected.Image());
}

// The rectangle width decides the line count. Four ideographs at 2 * han give 2 lines, at 4 * han
// 1 line and at han 4 lines. "aaa bbb ccc" at width 1 breaks only at the blanks, so each word
// stays whole on its own line, 3 lines.
TEST(DrawText, WordBreakAtBlanksAndBetweenChineseCharacters)
{
    TextCanvas canvas;
    const int han = canvas.dc.GetTextExtent(CString(u"\u5F3A")).cx;
    struct Case {
        const char16_t* text;
        int width;
        int lines;
    };
    // In the last case two per line would start the second line with the colon, so the colon's
    // neighbour moves down with it: one ideograph, then ideograph and colon, then the last
    // ideograph, 3 lines.
    for (const Case c : {Case{u"\u5F3A\u5EA6\u6D4B\u8BD5", 2 * han, 2}, Case{u"\u5F3A\u5EA6\u6D4B\u8BD5", 4 * han, 1},
                         Case{u"\u5F3A\u5EA6\u6D4B\u8BD5", han, 4}, Case{u"aaa bbb ccc", 1, 3},
                         // The full-width colon never starts a line: it takes the character before it along.
                         Case{u"\u5F3A\u5EA6\uFF1A\u6D4B", 2 * han, 3}}) {
        // The rectangle starts with zero height, and DT_CALCRECT must set its bottom to 22 pixels
        // per line.
        RECT r{0, 0, c.width, 0};
        const int height = canvas.dc.DrawText(CString(c.text), &r, DT_WORDBREAK | DT_CALCRECT);
        EXPECT_EQ(height, 22 * c.lines) << c.width;
        EXPECT_EQ(r.bottom, 22 * c.lines);
    }
}

// DT_CALCRECT on an empty rectangle at (10, 5) widens it to the text extent and sets the bottom to
// 5 + 22 = 27, and it leaves the canvas untouched.
TEST(DrawText, CalcRectMeasuresWithoutDrawing)
{
    TextCanvas canvas;
    RECT r{10, 5, 10, 5};
    const CString text(u"\u5F3A\u5EA6 123");
    EXPECT_EQ(canvas.dc.DrawText(text, &r, DT_SINGLELINE | DT_CALCRECT), 22);
    EXPECT_EQ(r.right - r.left, canvas.dc.GetTextExtent(text).cx);
    EXPECT_EQ(r.bottom, 27);
    EXPECT_EQ(canvas.Count(), 0);
}

// The rectangle is one pixel wider than "ABCD...", and the flags centre the line both ways. The
// expected text therefore sits at x = 1 / 2 = 0 and y = (30 - 22) / 2 = 4.
TEST(DrawText, EndEllipsisKeepsWhatFitsBeforeTheDots)
{
    TextCanvas drawn, expected;
    const int width = expected.dc.GetTextExtent(CString(u"ABCD...")).cx;
    RECT r{0, 0, width + 1, 30};
    drawn.dc.DrawText(CString(u"ABCDEFGHIJ"), &r, 0x8025);
    expected.dc.TextOut((width + 1 - width) / 2, (30 - 22) / 2, CString(u"ABCD..."));
    EXPECT_EQ(drawn.Image(), expected.Image());
}

// The text is wider than 20 pixels and taller than 10, but every ink pixel must stay inside the
// rectangle, while more than 10 pixels show that some of it was drawn.
TEST(DrawText, ClipsToTheRectangle)
{
    TextCanvas canvas;
    RECT r{10, 10, 30, 20};
    canvas.dc.DrawText(CString(u"\u5F3A\u5EA6\u6D4B\u8BD5"), &r, DT_SINGLELINE);
    const RECT ink = canvas.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 30);
    EXPECT_LE(ink.bottom, 20);
    EXPECT_GT(canvas.Count(), 10);
}

// The text observer sees each line with the box of its cells and what of it
// reached the picture: cut by its rectangle, by the picture's edge, or whole.
TEST(TextObserver, SeesEachLineWithItsBoxAndTheShownPart)
{
    // Three lines are drawn while the observer is set. The first is cut by its rectangle, which is
    // 5 pixels narrower than the text. The second starts at x = 190 and is cut by the 200-pixel
    // edge. The third is whole.
    TextCanvas canvas; // 200 x 60, cells 22 high
    std::vector<platform::gdi::DrawnText> seen;
    platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) { seen.push_back(t); });
    const int width = canvas.dc.GetTextExtent(CString(u"12345")).cx;
    RECT narrow{10, 10, 10 + width - 5, 40};
    canvas.dc.DrawText(CString(u"12345"), &narrow, DT_SINGLELINE);
    canvas.dc.TextOut(190, 30, CString(u"12345"));
    canvas.dc.TextOut(20, 30, CString(u"12345"));
    // Clearing the observer stops the reports, so "after" is not seen and exactly three entries
    // remain.
    platform::gdi::SetTextObserver({});
    canvas.dc.TextOut(20, 30, CString(u"after"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, u"12345");
    auto same = [](const RECT& r, RECT want) {
        return r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom;
    };
    // The box is the full cell, 10 to 10 + width across and 10 to 10 + 22 = 32 down. The shown
    // part ends at the rectangle's right, 10 + width - 5.
    EXPECT_TRUE(same(seen[0].box, {10, 10, 10 + width, 32}));
    EXPECT_TRUE(same(seen[0].shown, {10, 10, 5 + width, 32}));
    EXPECT_TRUE(same(seen[1].shown, {190, 30, 200, 52}));
    EXPECT_TRUE(same(seen[2].shown, seen[2].box));
    // Both TextOut and DrawText on the same canvas report the same surface.
    EXPECT_EQ(seen[0].surface, seen[2].surface);
}

// A drawing with Chinese text in the three faces, kept as a smoke test and saved
// for a look by eye in the build folder.
TEST(TextSample, ChineseTextInTheThreeFaces)
{
    // Smoke test: the background is counted and the picture is saved for a look by eye. Its exact
    // pixels are not compared.
    Canvas canvas(420, 170, RGB(0x45, 0x45, 0x46));
    struct Line {
        const char16_t* face;
        LONG height;
        LONG weight;
        const char16_t* text;
    };
    // The negative height of the last line asks for character height rather than cell height,
    // following the LOGFONT convention.
    const Line lines[] = {
        {kSong, 28, FW_NORMAL, u"\u5B8B\u4F53 28\uFF1A\u56DE\u5F39\u6CD5\u68C0\u6D4B\u6DF7\u51DD\u571F\u5F3A\u5EA6"},
        {u"\u9ED1\u4F53", 30, FW_NORMAL, u"\u9ED1\u4F53 30\uFF1A\u58F0\u901F 4.25 km/s \u2191\u2193"},
        {u"Arial", 22, FW_NORMAL, u"Arial 22: 0.0286 \u00B5s \u221E \u5F3A\u5EA6"},
        {kSong, 22, FW_BOLD, u"\u5B8B\u4F53 22 \u7C97\u4F53\u3000\u6D4B\u8BD5 &&"},
        {kSong, -13, FW_NORMAL, u"\u5B8B\u4F53 9.6pt\uFF1A\u88C2\u7F1D\u6DF1\u5EA6 123.457 mm"},
    };
    canvas.dc.SetBkMode(TRANSPARENT);
    int y = 4;
    for (const Line& l : lines) {
        CFont font;
        font.CreateFont(l.height, 0, 0, 0, l.weight, 0, 0, 0, 0, 0, 0, 0, 0, l.face);
        CFont* old = canvas.dc.SelectObject(&font);
        canvas.dc.SetTextColor(RGB(0xFF, 0xFF, 0));
        // The 34-pixel rectangles are stepped 33 apart, so neighbouring lines share a row.
        RECT r{6, y, 414, y + 34};
        canvas.dc.DrawText(CString(l.text), &r, DT_SINGLELINE | DT_VCENTER);
        canvas.dc.SelectObject(old);
        y += 33;
    }
    CPen pen(PS_SOLID, 1, RGB(0, 0xDA, 0));
    canvas.dc.SelectObject(&pen);
    // With NULL_BRUSH, Rectangle draws only the green frame and keeps the text inside it.
    canvas.dc.SelectStockObject(NULL_BRUSH);
    canvas.dc.Rectangle(0, 0, 420, 170);
    // Selecting a stock pen takes the local pen out of the DC before the pen is destroyed.
    canvas.dc.SelectStockObject(BLACK_PEN);
    EXPECT_GT(canvas.Count(RGB(0x45, 0x45, 0x46)), 2000);
    // The image is saved only when R8_BUILD_DIR is set, and then the save must succeed.
    const char* dir = std::getenv("R8_BUILD_DIR");
    if (dir) {
        EXPECT_TRUE(canvas.Image().save(QDir(QString::fromLocal8Bit(dir)).filePath("gdi-text-sample.png")));
    }
}

} // namespace

// The glyphs' kept pixels give what Qt's drawing of the whole line into a mask
// gave (the layer's text before): every face, sizes and weights, underlines,
// text cut by the rectangle and by a surface's clip and origin.
TEST(TextPixels, KeptGlyphsDrawWhatQtDrewOfTheWholeLine)
{
    // 3 faces, 5 fonts, 5 texts and 3 formats give 225 drawings, each compared with the whole
    // image.
    const char16_t* const faces[] = {kSong, u"\u9ED1\u4F53", u"Arial"};
    const std::u16string texts[] = {u"T47.60 V3.210", u"\u6D4B\u91CF\u5F3A\u5EA6 A12.5dB", u"&Sample 0123456789",
                                    u"WWW iii ,.;:!?", u"\u4E0A\u79FB\u6CE2 \u4E0B\u79FB\u6CE2"};
    struct Font {
        LONG height;
        int weight;
        BYTE underline;
    } fonts[] = {{16, FW_NORMAL, 0}, {-13, FW_NORMAL, 0}, {22, FW_BOLD, 0}, {12, FW_NORMAL, 1}, {30, FW_BOLD, 1}};
    // The clip is in image coordinates: a band with a 30 x 20 hole cut out of it.
    const QRegion clip = QRegion(5, 3, 290, 74) - QRegion(120, 10, 30, 20);
    // DC coordinate (0, 0) falls on image pixel (7, 4). The expected pixels add this origin when
    // they are placed.
    const QPoint origin(7, 4);
    for (const char16_t* faceName : faces)
        for (const Font& f : fonts)
            for (const std::u16string& text : texts)
                for (const UINT format : {UINT(DT_SINGLELINE | DT_LEFT | DT_NOPREFIX), UINT(DT_SINGLELINE | DT_CENTER),
                                          UINT(DT_SINGLELINE | DT_RIGHT | DT_BOTTOM)}) {
                    SCOPED_TRACE(testing::Message() << "height " << f.height << " weight " << f.weight << " format "
                                                    << format << " " << QString::fromStdU16String(text).toStdString());
                    LOGFONT lf{};
                    lf.lfHeight = f.height;
                    lf.lfWeight = f.weight;
                    lf.lfUnderline = f.underline;
                    // The copy includes the terminating zero.
                    std::char_traits<char16_t>::copy(lf.lfFaceName, faceName,
                                                     std::char_traits<char16_t>::length(faceName) + 1);
                    // Realize gives the face used to draw the reference line. The test stops if
                    // the LOGFONT gives no face.
                    const auto face = platform::gdi::FontFace::Realize(lf);
                    ASSERT_TRUE(face);
                    QImage before(300, 80, QImage::Format_RGB32);
                    before.fill(0xFF102030u);
                    QImage image = before;
                    platform::gdi::WindowSurface surface{&image, origin, clip, {}};
                    CDC dc;
                    dc.Attach(platform::gdi::CreateSurfaceDC(surface));
                    CFont font;
                    font.CreateFontIndirect(&lf);
                    CFont* old = dc.SelectObject(&font);
                    dc.SetBkMode(TRANSPARENT);
                    dc.SetTextColor(RGB(0xF0, 0xE0, 0x10));
                    // The left edge of -3 cuts the start of the line. At the larger heights the
                    // bottom edge of 60 can cut it too.
                    RECT r{-3, 2, 150, 60}; // cut on the left and, for the larger faces, below
                    dc.DrawText(CString(text.c_str()), &r, format);
                    dc.SelectObject(old);
                    // The font is restored first, so the DC is deleted with the stock font
                    // selected.
                    dc.DeleteDC();

                    // Qt's drawing of the line the layer's own text placement chose.
                    RECT where = r;
                    CDC measure;
                    measure.CreateCompatibleDC(nullptr);
                    CFont* kept = measure.SelectObject(&font);
                    // DrawText's line: the text with its prefix taken out, and where the flags put it.
                    std::u16string shown;
                    int underline = -1;
                    // The prefix step DrawText is expected to perform. "&Sample" becomes "Sample"
                    // with the underline at index 0, "&&" would become one ampersand with no
                    // underline, and under DT_NOPREFIX the text is kept as it is.
                    for (std::size_t i = 0; i < text.size(); ++i) {
                        if (!(format & DT_NOPREFIX) && text[i] == u'&' && i + 1 < text.size()) {
                            ++i;
                            if (text[i] != u'&') underline = static_cast<int>(shown.size());
                        }
                        shown.push_back(text[i]);
                    }
                    const SIZE size = measure.GetTextExtent(CString(shown.c_str()));
                    measure.SelectObject(kept);
                    int x = where.left, y = where.top;
                    if (format & DT_CENTER) x = where.left + (where.right - where.left - size.cx) / 2;
                    if (format & DT_RIGHT) x = where.right - size.cx;
                    if (format & DT_BOTTOM) y = where.bottom - size.cy;
                    // One em of margin on each side leaves room for glyphs that overhang their
                    // cells. The box is then cut to the rectangle, whose right and bottom are
                    // exclusive, hence the - 1 for QRect's inclusive corner.
                    const int margin = face->EmPixels();
                    QRect box(x - margin, y, size.cx + 2 * margin, size.cy);
                    box &= QRect(QPoint(where.left, where.top), QPoint(where.right - 1, where.bottom - 1));
                    // A fully transparent mask: only the pixels the face paints get alpha.
                    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
                    mask.fill(0);
                    {
                        QPainter p(&mask);
                        p.setRenderHint(QPainter::Antialiasing, false);
                        p.setRenderHint(QPainter::TextAntialiasing, false);
                        p.setPen(Qt::white);
                        face->Draw(p, x - box.x(), y - box.y(), shown);
                        if (underline >= 0) {
                            // The underline starts after the advances of the characters before the
                            // underlined one, and it is as wide as that character's own advance.
                            const std::vector<int> advances = face->Advances(shown);
                            int ux = x - box.x();
                            for (int i = 0; i < underline; ++i)
                                ux += advances[i];
                            p.fillRect(QRect(ux, y - box.y() + face->UnderlineOffset(), advances[underline],
                                             face->UnderlineThickness()),
                                       Qt::white);
                        }
                    }
                    QImage expected = before;
                    // A mask pixel maps to image point mask position + box corner + origin. It
                    // counts only inside both the clip and the image.
                    const QRegion visible = clip & QRegion(before.rect());
                    for (int my = 0; my < mask.height(); ++my)
                        for (int mx = 0; mx < mask.width(); ++mx) {
                            const QPoint at = QPoint(mx, my) + box.topLeft() + origin;
                            // Alpha 128 is the cut between a glyph pixel that is kept and one that
                            // is dropped. Kept pixels take the text colour, because no blending is
                            // expected.
                            if (qAlpha(mask.pixel(mx, my)) >= 128 && visible.contains(at))
                                expected.setPixel(at, platform::gdi::PixelOf(RGB(0xF0, 0xE0, 0x10)));
                        }
                    ASSERT_TRUE(image == expected);
                }
}
