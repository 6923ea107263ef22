// Pixels of drawn cells and grids: the text step a program replaces (the crack
// tables' line-break rule), ampersands drawn as themselves, the colours of each
// area and state, the framework's background change through a derived map, and
// a screenshot of a grid with Chinese texts.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "GridHost.h"
#include "platform/gdi/GdiQt.h"
#include "platform/ui/GuiThread.h"

namespace
{

// The crack tables' text step: single-line texts centred vertically, two-line
// texts 3 pixels lower (and, when centred, without DT_VCENTER).
class CrackCell : public CGridCell
{
    // Makes RUNTIME_CLASS(CrackCell) available, so a grid can be given this type as its default
    // cell type.
    DECLARE_DYNCREATE(CrackCell)
protected:
    // Finds the first line feed. With none, or with one at index 0, the text counts as one line
    // and gets DT_VCENTER. Otherwise the rectangle moves 3 pixels down, and centred texts also
    // lose DT_VCENTER. "\n(mm)" has its line feed at 0 and so takes the single-line path.
    void DrawCellText(CDC* pDC, CRect rcText, UINT nFormat) override
    {
        const CString text = GetText();
        int lineFeed = -1;
        // The loop stops at the first line feed it finds.
        for (int i = 0; i < text.GetLength() && lineFeed < 0; ++i)
            if (text[i] == u'\n') lineFeed = i;
        if (lineFeed <= 0) {
            nFormat |= DT_VCENTER;
        } else {
            if (nFormat & DT_CENTER) nFormat &= ~static_cast<UINT>(DT_VCENTER);
            rcText.OffsetRect(0, 3);
        }
        pDC->DrawText(text, -1, rcText, nFormat);
    }
};
IMPLEMENT_DYNCREATE(CrackCell, CGridCell)

constexpr COLORREF kPaper = RGB(255, 255, 255);

// Memory DC with a compatible bitmap filled with paper white. The destructor reselects the
// original bitmap so the CBitmap can be destroyed.
struct Canvas {
    Canvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bitmap);
        CRect all(0, 0, w, h);
        dc.FillSolidRect(all, kPaper);
    }
    ~Canvas() { dc.SelectObject(old); }
    QImage Image() const { return platform::gdi::ImageOf(bitmap); }
    CRect Ink() const
    {
        const QImage img = Image();
        // The box starts inverted, (width, height, 0, 0), so the first ink pixel sets all four
        // edges. Without ink, right stays below left and an empty CRect is returned.
        CRect r(img.width(), img.height(), 0, 0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (platform::gdi::ColorOf(img.pixel(x, y)) != kPaper) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r.right > r.left ? r : CRect();
    }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

// One data cell (row 1, column 1, not focused) drawn into a 120 x 40 rectangle;
// the grid lines are off so only the text leaves ink.
CRect DrawnInk(CRuntimeClass* cellType, LPCTSTR text, UINT format)
{
    // The grid is never created as a window. Drawing goes straight through the cell into a memory
    // DC.
    CGridCtrl grid;
    grid.SetDefaultCellType(cellType);
    grid.SetGridLines(GVL_NONE);
    gridtest::Fill(grid, 2, 2);
    grid.SetItemText(1, 1, text);
    grid.SetItemFormat(1, 1, format);
    Canvas canvas(120, 40);
    // Draw must report success for the 119 x 39 rectangle.
    EXPECT_TRUE(grid.GetCell(1, 1)->Draw(&canvas.dc, 1, 1, CRect(0, 0, 119, 39), FALSE));
    return canvas.Ink();
}

// Height of the default normal cell's font, measured through a memory DC, from which the test
// works out the offset of a vertically centred line.
int FontHeight(CGridCtrl& grid)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(grid.GetDefaultCell(FALSE, FALSE)->GetFontObject());
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    return tm.tmHeight;
}

} // namespace

TEST(GridDrawing, ReplacedTextStepMovesTwoLineTextsDown)
{
    platform::testing::UiSession ui;
    CGridCtrl probe;
    // For a 22-pixel font this gives (39 - 22) / 2 = 8, the shift that the added DT_VCENTER causes
    // for a single line.
    const int centred = (39 - FontHeight(probe)) / 2;
    const struct {
        const char16_t* text;
        UINT format;
        int dy;
    } cases[] = {
        {u"缝深\n(mm)", DT_CENTER | DT_WORDBREAK, 3},
        {u"缝深\n(mm)", DT_LEFT | DT_VCENTER, 3},
        {u"\n(mm)", DT_CENTER | DT_WORDBREAK, 0},
        {u"缝深", DT_CENTER | DT_WORDBREAK, 0},
        {u"缝深", DT_CENTER | DT_SINGLELINE, centred},
        {u"A&B", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, 0},
    };
    for (const auto& c : cases) {
        // The case index comes from the element's distance to the start of the array.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << ", format " << c.format);
        CRect kit = DrawnInk(nullptr, c.text, c.format);
        CRect crack = DrawnInk(RUNTIME_CLASS(CrackCell), c.text, c.format);
        ASSERT_FALSE(kit.IsRectEmpty());
        EXPECT_EQ(crack.top - kit.top, c.dy);
        EXPECT_EQ(crack.left, kit.left);
        EXPECT_EQ(crack.Height(), kit.Height());
    }
    // An empty text leaves no ink with the replaced step.
    EXPECT_TRUE(DrawnInk(RUNTIME_CLASS(CrackCell), u"", DT_CENTER | DT_WORDBREAK).IsRectEmpty());
}

TEST(GridDrawing, AmpersandIsDrawnAsItself)
{
    platform::testing::UiSession ui;
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    CGridCtrl grid;
    gridtest::Fill(grid, 2, 2);
    const UINT margin = grid.GetCell(1, 1)->GetMargin();
    // Reference drawing: the cell's font, the rectangle inset by the cell margin on both sides,
    // and the given flags.
    auto drawText = [&](UINT flags) {
        Canvas canvas(120, 40);
        canvas.dc.SetBkMode(TRANSPARENT);
        canvas.dc.SelectObject(grid.GetDefaultCell(FALSE, FALSE)->GetFontObject());
        CRect rect(static_cast<int>(margin), 0, 119 - static_cast<int>(margin), 39);
        canvas.dc.DrawText(u"A&B", -1, rect, flags);
        return canvas.Image();
    };
    // Both the nullptr type and CrackCell must draw "A&B" as DT_NOPREFIX draws it.
    for (CRuntimeClass* type : {static_cast<CRuntimeClass*>(nullptr), RUNTIME_CLASS(CrackCell)}) {
        CGridCtrl g;
        g.SetDefaultCellType(type);
        g.SetGridLines(GVL_NONE);
        gridtest::Fill(g, 2, 2);
        g.SetItemText(1, 1, u"A&B");
        g.SetItemFormat(1, 1, format);
        Canvas cell(120, 40);
        ASSERT_TRUE(g.GetCell(1, 1)->Draw(&cell.dc, 1, 1, CRect(0, 0, 119, 39), FALSE));
        EXPECT_EQ(cell.Image(), drawText(format | DT_NOPREFIX));
        EXPECT_NE(cell.Image(), drawText(format)) << "with prefixes the ampersand would vanish";
    }
}

TEST(GridDrawing, NoDrawingIntoAnEmptyRectangle)
{
    platform::testing::UiSession ui;
    CGridCtrl grid;
    gridtest::Fill(grid, 2, 2);
    Canvas canvas(20, 20);
    canvas.dc.SetTextColor(RGB(1, 2, 3));
    // A zero-width, a zero-height and an inverted rectangle each make Draw return FALSE. No ink
    // and no change of the DC's text colour follow.
    for (CRect rect : {CRect(5, 5, 5, 15), CRect(5, 5, 15, 5), CRect(5, 5, 2, 15)})
        EXPECT_FALSE(grid.GetCell(1, 1)->Draw(&canvas.dc, 1, 1, rect, TRUE));
    EXPECT_TRUE(canvas.Ink().IsRectEmpty());
    EXPECT_EQ(canvas.dc.GetTextColor(), RGB(1, 2, 3));
    // A cell that belongs to no grid also refuses to draw.
    CGridCell orphan;
    EXPECT_FALSE(orphan.Draw(&canvas.dc, 0, 0, CRect(0, 0, 10, 10), TRUE)) << "a cell without a grid";
}

TEST(GridDrawing, SortArrowStandsAtTheRightOfItsTitle)
{
    platform::testing::UiSession ui;
    CRect ink[2];
    QImage shape[2];
    // The titles are emptied, so only the arrow leaves ink. A BOOL indexes the arrays, so
    // descending is 0 and ascending is 1.
    for (BOOL ascending : {TRUE, FALSE}) {
        CGridCtrl grid;
        grid.SetGridLines(GVL_NONE);
        gridtest::Fill(grid, 2, 3);
        grid.SetItemText(0, 1, u"");
        grid.SetItemText(0, 2, u"");
        grid.SetSortColumn(1);
        grid.SetSortAscending(ascending);
        Canvas canvas(120, 40);
        ASSERT_TRUE(grid.GetCell(0, 1)->Draw(&canvas.dc, 0, 1, CRect(0, 0, 119, 39), FALSE));
        ink[ascending] = canvas.Ink();
        shape[ascending] = canvas.Image().copy(ink[ascending].left, ink[ascending].top, ink[ascending].Width(),
                                               ink[ascending].Height());
        Canvas other(120, 40);
        ASSERT_TRUE(grid.GetCell(0, 2)->Draw(&other.dc, 0, 2, CRect(0, 0, 119, 39), FALSE));
        EXPECT_TRUE(other.Ink().IsRectEmpty()) << "only the sort column's title has the arrow";
    }
    for (const CRect& r : ink) {
        // The arrow lies in the right half of the 119-pixel title.
        EXPECT_GT(r.left, 60);
        EXPECT_LE(r.right, 119);
        // The lower edge 2 pixels above the bottom (its white highlight does not show on white).
        EXPECT_EQ(r.bottom, 39 - 2 + 1);
    }
    EXPECT_EQ(ink[0], ink[1]);
    EXPECT_EQ(shape[0], shape[1].mirrored(false, true)) << "down for descending, up for ascending";
}

namespace
{

// Distinct colours for each area, so each sampled point can be matched to its area.
constexpr COLORREF kFixedRow = RGB(200, 0, 0);
constexpr COLORREF kFixedCol = RGB(0, 200, 0);
constexpr COLORREF kCorner = RGB(0, 0, 200);
constexpr COLORREF kOutside = RGB(10, 20, 30);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// The framework's change: the area outside the cells follows the colour
// scheme at every paint, and the owner-drawn menu messages are its own.
class SchemeGrid : public CGridCtrl
{
public:
    bool dark = false;
    int contextMenus = 0;
    int menuItems = 0;
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        SetGridBkColor(dark ? RGB(0, 0, 0) : RGB(255, 255, 255));
        return CGridCtrl::OnEraseBkgnd(pDC);
    }
    void OnContextMenu(CWnd*, CPoint) { ++contextMenus; }
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT dis)
    {
        // Messages for items other than menus still go to the grid's own handling.
        if (dis->CtlType != ODT_MENU) return CGridCtrl::OnDrawItem(nIDCtl, dis);
        ++menuItems;
    }
    void OnMeasureItem(int, LPMEASUREITEMSTRUCT mis)
    {
        mis->itemHeight = 22;
        mis->itemWidth = 88;
    }
    DECLARE_MESSAGE_MAP()
};

// Routes the four messages to the overrides above.
BEGIN_MESSAGE_MAP(SchemeGrid, CGridCtrl)
ON_WM_ERASEBKGND()
ON_WM_CONTEXTMENU()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

// 4 rows of 30 and 3 columns of 60 pixels, one fixed row and column, in a
// 300 x 200 window without border.
void Shape(CGridCtrl& grid, gridtest::Host& host)
{
    ASSERT_TRUE(host.Make());
    // A 300 x 200 grid at (10, 10) in the host. With 3 columns of 60 and 4 rows of 30 the cells
    // fill 180 x 120, so the area to the right of x = 180 and below y = 120 is outside the cells.
    ASSERT_TRUE(grid.Create(CRect(10, 10, 310, 210), &host, 100, WS_CHILD | WS_VISIBLE));
    gridtest::Fill(grid, 4, 3);
    for (int r = 0; r < 4; ++r)
        grid.SetRowHeight(r, 30);
    for (int c = 0; c < 3; ++c)
        grid.SetColumnWidth(c, 60);
}

COLORREF ScreenAt(CGridCtrl& grid, int x, int y)
{
    // Client point turned into screen coordinates and read from the screen image, so the test
    // checks what was really painted.
    CPoint p(x, y);
    grid.ClientToScreen(&p);
    return platform::gdi::ColorOf(platform::ui::ScreenImage().pixel(p.x, p.y));
}

} // namespace

TEST(GridDrawing, AreasAndStatesHaveTheirColours)
{
    platform::testing::UiSession ui;
    gridtest::Host host;
    CGridCtrl grid;
    Shape(grid, host);
    grid.GetDefaultCell(TRUE, FALSE)->SetBackClr(kFixedRow);
    grid.GetDefaultCell(FALSE, TRUE)->SetBackClr(kFixedCol);
    grid.GetDefaultCell(TRUE, TRUE)->SetBackClr(kCorner);
    grid.SetGridBkColor(kOutside);
    grid.SetItemBkColour(2, 2, kYellow);
    // Tapping row 3, column 1 makes it the focused, selected cell, and marks the titles of that
    // row and column as sunken.
    gridtest::TapCell(ui, grid, 3, 1);
    grid.UpdateWindow();

    const COLORREF line = grid.GetGridLineColor();
    const struct {
        const char* what;
        int x, y;
        COLORREF colour;
    } points[] = {
        {"corner", 5, 3, kCorner},
        {"fixed row", 125, 3, kFixedRow},
        {"fixed column", 5, 63, kFixedCol},
        {"normal cell", 125, 33, GetSysColor(COLOR_WINDOW)},
        {"own background", 125, 63, kYellow},
        {"focused and selected", 65, 93, GetSysColor(COLOR_HIGHLIGHT)},
        {"right of the cells", 200, 50, kOutside},
        {"below the cells", 50, 150, kOutside},
        {"vertical grid line", 179, 45, line},
        {"horizontal grid line", 150, 59, line},
        {"fixed cell's light top", 150, 0, GetSysColor(COLOR_3DHILIGHT)},
        {"fixed cell's dark bottom", 150, 29, GetSysColor(COLOR_3DDKSHADOW)},
        {"fixed cell's dark right", 179, 10, GetSysColor(COLOR_3DDKSHADOW)},
        // The titles of the focus cell's column and row are sunken: dark on top and left.
        {"sunken title of the focus column", 90, 0, GetSysColor(COLOR_3DDKSHADOW)},
        {"raised title of another row", 0, 65, GetSysColor(COLOR_3DHILIGHT)},
        {"sunken title of the focus row", 0, 95, GetSysColor(COLOR_3DDKSHADOW)},
    };
    for (const auto& p : points)
        EXPECT_EQ(ScreenAt(grid, p.x, p.y), p.colour) << p.what;
}

TEST(GridDrawing, DerivedMapRepaintsTheBackgroundAndOwnsMenuMessages)
{
    platform::testing::UiSession ui;
    gridtest::Host host;
    SchemeGrid grid;
    Shape(grid, host);
    grid.UpdateWindow();
    // Light scheme first: white outside the cells at (200, 50).
    EXPECT_EQ(ScreenAt(grid, 200, 50), RGB(255, 255, 255));
    grid.dark = true;
    grid.Invalidate();
    grid.UpdateWindow();
    EXPECT_EQ(ScreenAt(grid, 200, 50), RGB(0, 0, 0)) << "the scheme is read at every paint";
    EXPECT_EQ(ScreenAt(grid, 50, 150), RGB(0, 0, 0));
    EXPECT_EQ(ScreenAt(grid, 125, 33), GetSysColor(COLOR_WINDOW)) << "cells keep their colours";

    // The messages are sent directly. Each handler must be reached exactly once, and the measured
    // height is the fixed 22.
    grid.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grid.GetSafeHwnd()), MAKELPARAM(50, 50));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    grid.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    grid.SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(grid.contextMenus, 1);
    EXPECT_EQ(grid.menuItems, 1);
    EXPECT_EQ(mis.itemHeight, 22u);
    EXPECT_TRUE(host.notes.empty());
}

TEST(GridDrawing, ScreenshotWithChineseTexts)
{
    platform::testing::UiSession ui;
    gridtest::Host host;
    ASSERT_TRUE(host.Make(CRect(0, 0, 640, 480)));
    CGridCtrl grid;
    ASSERT_TRUE(grid.Create(CRect(10, 10, 630, 300), &host, 100));
    // A 22-pixel, weight-400 font for the whole grid, so the two-line Chinese titles fit after
    // AutoSize.
    LOGFONT lf{};
    lf.lfHeight = 22;
    lf.lfWeight = 400;
    const char16_t face[] = u"宋体";
    // The array copy includes the terminating zero.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    CFont font;
    font.CreateFontIndirect(&lf);
    grid.SetFont(&font);
    const char16_t* titles[] = {u"测点\n序号", u"测距\n(mm)", u"声时\n(μs)", u"平均波速\n(km/s)", u"碳化\n深度"};
    grid.SetRowCount(12);
    grid.SetColumnCount(5);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int c = 0; c < 5; ++c) {
        grid.SetItemText(0, c, titles[c]);
        grid.SetItemFormat(0, c, DT_CENTER | DT_WORDBREAK);
    }
    for (int r = 1; r < 12; ++r) {
        CString name;
        // Names run from "001-01" to "001-11".
        name.Format(u"001-%02d", r);
        grid.SetItemText(r, 0, name);
        grid.SetItemText(r, 1, u"150");
        grid.SetItemText(r, 2, r == 4 ? u"---" : u"35.20");
        grid.SetItemText(r, 3, u"4.26");
        grid.SetItemText(r, 4, u"测量中");
        for (int c = 0; c < 5; ++c)
            grid.SetItemFormat(r, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        if (r == 3)
            for (int c = 1; c < 5; ++c)
                grid.SetItemBkColour(r, c, kYellow);
    }
    // AutoSize fits rows to their texts. Row 3 then gets the header's height, taller than a
    // one-line row.
    grid.AutoSize();
    grid.SetRowHeight(3, grid.GetRowHeight(0));
    grid.SetFocusCell(3, 1);
    grid.UpdateWindow();

    std::string path = ui.Image().Root() + "/grid-chinese.png";
    ASSERT_TRUE(ui.Driver().Screenshot(path));
    QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    // The two-line titles leave black ink in the header row.
    CRect header;
    grid.GetCellRect(0, 1, header);
    int ink = 0;
    // The header cell is inset by 2 pixels at the top and left and by 1 at the bottom and right,
    // which keeps its edges out of the count. More than 60 black pixels there show the title text.
    for (int y = header.top + 2; y < header.bottom - 1; ++y)
        for (int x = header.left + 2; x < header.right - 1; ++x) {
            CPoint p(x, y);
            grid.ClientToScreen(&p);
            ink += shot.pixel(p.x, p.y) == qRgb(0, 0, 0);
        }
    EXPECT_GT(ink, 60);
    // When R8_KEEP_SCREENSHOT is set, the screenshot is copied to that path, replacing any file
    // there.
    if (const char* keep = std::getenv("R8_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}
