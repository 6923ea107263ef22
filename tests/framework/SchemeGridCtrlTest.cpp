// The result grid's ties to the UI state (header colours fixed when the grid is
// built, the area outside the cells by the scheme at every paint, no context
// menu, owner-drawn menu items) and the colour combo's part colours.
#include "framework/SchemeGridCtrl.h"

#include <gtest/gtest.h>

#include <QImage>

#include "SmallTestSession.h"
#include "framework/ColorComboBox.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiQt.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowClasses.h"

namespace
{

using smalltest::Session;

// A pop-up parent that counts the context menus reaching it and answers every
// control-colour question with red on yellow.
class Host : public CWnd
{
public:
    // Raised only by OnContextMenu; the test expects 0 or 1.
    int contextMenus = 0;
    // The brush returned for every control-colour message. The host owns it, so the handle stays
    // valid for the host's lifetime.
    CBrush yellow{RGB(255, 255, 0)};

    // The default 400 x 300 pop-up at (20, 20) holds the grid placed at (10, 10, 310, 210).
    BOOL Make(const CRect& rect = CRect(20, 20, 420, 320))
    {
        return CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, rect, nullptr, 0);
    }
    void OnContextMenu(CWnd*, CPoint) { ++contextMenus; }
    // Answers every control type alike, with red on yellow, so a combo part coloured that way
    // shows that it fell through to the parent.
    HBRUSH OnCtlColor(CDC* pDC, CWnd*, UINT)
    {
        pDC->SetTextColor(RGB(255, 0, 0));
        pDC->SetBkColor(RGB(255, 255, 0));
        return yellow;
    }
    DECLARE_MESSAGE_MAP()
};

// Routes the two messages to the handlers above; without this map entry they would never run.
BEGIN_MESSAGE_MAP(Host, CWnd)
ON_WM_CONTEXTMENU()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void UseScheme(int scheme)
{
    // The tests read m_crText, m_crBack and m_brBack only after ApplyColorScheme has worked on
    // this value.
    g_UiState.m_nGridScheme = static_cast<SHORT>(scheme);
    g_UiState.ApplyColorScheme();
}

// Two columns of 60 and three rows of 30 pixels (one fixed row and column) in a
// 300 x 200 window without border: the cells end at (120, 90).
void Shape(CGridCtrl& grid, Host& host)
{
    // The host must exist first because the grid is created as its child.
    ASSERT_TRUE(host.Make());
    ASSERT_TRUE(grid.Create(CRect(10, 10, 310, 210), &host, 100, WS_CHILD | WS_VISIBLE));
    grid.SetRowCount(3);
    grid.SetColumnCount(2);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    // 3 rows of 30 and 2 columns of 60 end the cells at (120, 90) inside the 300 x 200 window.
    for (int r = 0; r < 3; ++r)
        grid.SetRowHeight(r, 30);
    for (int c = 0; c < 2; ++c)
        grid.SetColumnWidth(c, 60);
}

// Reads the live screen pixel, so the window must already be painted and uncovered at that point.
COLORREF ScreenAt(CWnd& wnd, int x, int y)
{
    CPoint p(x, y);
    wnd.ClientToScreen(&p);
    return platform::gdi::ColorOf(platform::ui::ScreenImage().pixel(p.x, p.y));
}

void Repaint(Session& session, CWnd& wnd)
{
    // Invalidate, pump so the queued paint runs, then UpdateWindow for any region still left
    // invalid.
    wnd.Invalidate();
    session.ui.PumpUntilIdle();
    wnd.UpdateWindow();
}

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

TEST(SchemeGridCtrl, HeadersKeepTheSchemeOfTheirBuildingAndTheOutsideFollowsEachPaint)
{
    struct Case {
        int built;   // scheme while the grid is built
        int painted; // scheme at the paint
        COLORREF headerText, headerBack, outside;
    } cases[] = {
        {0, 0, 0x000000, 0xFFF5F5, kWhite},
        {1, 1, 0xFFFFFF, 0x001616, kBlack},
        {0, 1, 0x000000, 0xFFF5F5, kBlack}, // headers of scheme 0, the outside already dark
        {1, 0, 0xFFFFFF, 0x001616, kWhite},
    };
    for (const Case& c : cases) {
        // A new session for each case keeps windows from earlier cases from covering this one.
        Session session(0);
        UseScheme(c.built);
        Host host;
        CSchemeGridCtrl grid;
        Shape(grid, host);
        // The scheme changes after the grid is built, so header colours come from `built` and the
        // outside comes from `painted`.
        UseScheme(c.painted);
        Repaint(session, grid);
        // A default cell counts as fixed when either flag is set. The plain cell keeps the system
        // window colours in every case.
        for (BOOL row : {FALSE, TRUE}) {
            for (BOOL col : {FALSE, TRUE}) {
                const CGridDefaultCell* cell = grid.GetDefaultCell(row, col);
                EXPECT_EQ(cell->GetGrid(), &grid);
                const bool fixed = row || col;
                EXPECT_EQ(cell->GetTextClr(), fixed ? c.headerText : ::GetSysColor(COLOR_WINDOWTEXT)) << row << col;
                EXPECT_EQ(cell->GetBackClr(), fixed ? c.headerBack : ::GetSysColor(COLOR_WINDOW)) << row << col;
            }
        }
        // The corner and a fixed row cell, away from their edges; the window right
        // of the second column and below the last row.
        EXPECT_EQ(ScreenAt(grid, 30, 5), c.headerBack) << c.built << c.painted;
        // Inside the second column's fixed-row cell, which spans x 60 to 119 and y 0 to 29.
        EXPECT_EQ(ScreenAt(grid, 90, 5), c.headerBack) << c.built << c.painted;
        // The next three points lie right of x 120, in the window's last pixel column, and below y
        // 90, all outside every cell.
        EXPECT_EQ(ScreenAt(grid, 200, 40), c.outside) << c.built << c.painted;
        EXPECT_EQ(ScreenAt(grid, 299, 0), c.outside) << c.built << c.painted;
        EXPECT_EQ(ScreenAt(grid, 60, 150), c.outside) << c.built << c.painted;
        if (c.built == 0 && c.painted == 1) {
            platform::ui::SaveScreenshot(session.ShotPath("grid-dark-outside.png"));
        }
    }
}

TEST(SchemeGridCtrl, ContextMenuMessageHasNoEffect)
{
    struct Case {
        bool scheme; // the framework's grid, else the bare grid
        int reachesParent;
    } cases[] = {{true, 0}, {false, 1}};
    for (const Case& c : cases) {
        Session session(0);
        Host host;
        CSchemeGridCtrl schemeGrid;
        CGridCtrl bareGrid;
        // Both grids get the same calls. Only the bare grid lets the message reach the host, so
        // the count stays 0 for the scheme grid.
        CGridCtrl& grid = c.scheme ? static_cast<CGridCtrl&>(schemeGrid) : bareGrid;
        Shape(grid, host);
        grid.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grid.GetSafeHwnd()), MAKELPARAM(50, 50));
        session.ui.PumpUntilIdle();
        EXPECT_EQ(host.contextMenus, c.reachesParent) << c.scheme;
    }
}

// A memory canvas filled with green (0, 128, 0), so any pixel still green was left untouched by
// the handler.
struct Canvas {
    Canvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        // The old bitmap is kept so the destructor can select it back before the members are
        // destroyed.
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(CRect(0, 0, w, h), RGB(0, 128, 0));
    }
    ~Canvas() { dc.SelectObject(old); }
    COLORREF At(int x, int y) const { return platform::gdi::ColorOf(platform::gdi::ImageOf(bitmap).pixel(x, y)); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST(SchemeGridCtrl, OwnerDrawnMenuItems)
{
    Session session(0);
    Host host;
    CSchemeGridCtrl grid;
    Shape(grid, host);
    struct Case {
        UINT type;
        UINT state;
        COLORREF fill; // green: untouched
        COLORREF text;
        bool font;
    } cases[] = {
        {ODT_MENU, 0, kWhite, kBlack, true},
        {ODT_MENU, ODS_SELECTED, RGB(30, 50, 250), kBlack, true},
        {ODT_MENU, ODS_GRAYED, kWhite, RGB(100, 100, 100), true},
        {ODT_MENU, ODS_SELECTED | ODS_GRAYED, RGB(30, 50, 250), RGB(100, 100, 100), true},
        {ODT_BUTTON, ODS_SELECTED, RGB(0, 128, 0), RGB(1, 2, 3), false}, // left to the default handling
    };
    for (const Case& c : cases) {
        Canvas canvas(100, 40);
        canvas.dc.SetTextColor(RGB(1, 2, 3));
        // itemID 7 and rcItem (10, 5, 90, 35). Right and bottom are exclusive, so (89, 34) lies
        // inside the item and x 90 lies outside it.
        DRAWITEMSTRUCT dis{c.type, 0, 7, ODA_DRAWENTIRE, c.state, nullptr, canvas.dc.GetSafeHdc(), {10, 5, 90, 35}, 0};
        grid.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        EXPECT_EQ(canvas.At(50, 20), c.fill) << c.type << " " << c.state;
        EXPECT_EQ(canvas.At(10, 5), c.fill) << c.type << " " << c.state;
        EXPECT_EQ(canvas.At(89, 34), c.fill) << c.type << " " << c.state;
        EXPECT_EQ(canvas.At(5, 20), RGB(0, 128, 0)) << "outside the item";
        EXPECT_EQ(canvas.At(90, 20), RGB(0, 128, 0)) << "outside the item";
        EXPECT_EQ(canvas.dc.GetTextColor(), c.text) << c.type << " " << c.state;
        // Menu items select the fifth shared font. The button case leaves the canvas font as it
        // was.
        EXPECT_EQ(canvas.dc.GetCurrentFont() == &g_UiState.m_fonts[4], c.font) << c.type << " " << c.state;
    }

    // Measuring uses m_fonts[2]: the height is lfHeight and the width is four times it. A height
    // of 20 gives 20 x 80. The height must be positive because casting a negative value to UINT
    // would wrap.
    LOGFONT third{};
    g_UiState.m_fonts[2].GetLogFont(&third);
    ASSERT_GT(third.lfHeight, 0);
    // A list box item is measured exactly like a menu item.
    for (UINT type : {ODT_MENU, ODT_LISTBOX}) {
        MEASUREITEMSTRUCT mis{type, 0, 3, 0, 1, 0};
        grid.SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        EXPECT_EQ(mis.itemHeight, static_cast<UINT>(third.lfHeight)) << type;
        EXPECT_EQ(mis.itemWidth, static_cast<UINT>(4 * third.lfHeight)) << type;
    }
}

TEST(ColorComboBox, PartsTakeTheirColours)
{
    for (int scheme : {0, 1}) {
        Session session(0);
        UseScheme(scheme);
        Host host;
        ASSERT_TRUE(host.Make());
        CColorComboBox combo;
        // The 140-pixel height includes the drop-down list.
        ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 150), &host, 200));
        combo.AddString(u"SITE");
        struct Case {
            UINT message;
            COLORREF text, back;
            HBRUSH brush;
        } cases[] = {
            {WM_CTLCOLOREDIT, g_UiState.m_crText, g_UiState.m_crBack, g_UiState.m_brBack},
            {WM_CTLCOLORLISTBOX, kBlack, kWhite, host.yellow},
            {WM_CTLCOLORSTATIC, RGB(255, 0, 0), RGB(255, 255, 0), host.yellow},
        };
        for (const Case& c : cases) {
            Canvas canvas(10, 10);
            // Follows the WM_CTLCOLOR convention, with the DC in wParam and the control in lParam.
            // Sending straight to the combo shows which parts it colours and which it leaves to
            // the host's yellow brush.
            const LRESULT brush = combo.SendMessage(c.message, reinterpret_cast<WPARAM>(canvas.dc.GetSafeHdc()),
                                                    reinterpret_cast<LPARAM>(combo.GetSafeHwnd()));
            EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), c.brush) << scheme << " " << c.message;
            EXPECT_EQ(canvas.dc.GetTextColor(), c.text) << scheme << " " << c.message;
            EXPECT_EQ(canvas.dc.GetBkColor(), c.back) << scheme << " " << c.message;
        }
        // On screen the closed combo's field shows the scheme's background, not the dialog's yellow.
        Repaint(session, combo);
        // A point in the closed field; it must show the scheme background and not the host's
        // yellow.
        EXPECT_EQ(ScreenAt(combo, 10, 8), g_UiState.m_crBack) << scheme;
    }
}

} // namespace
