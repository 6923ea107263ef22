// Scrolling reads the window's scroll information: a position set from outside
// moves the first visible row, paging stops at the end, and a tap lands on the
// row that is shown where it taps.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "GridHost.h"

namespace
{

// Every row gets this height in the fixture, so 20 scroll units pass exactly one row.
constexpr int kRowHeight = 20;
constexpr int kRows = 31; // header + 30

// Fixture: a grid of 31 rows by 8 columns of 60 pixels in a 300 by 220 pixel window, too large
// both ways, so it opens with both scroll bars; it is laid out and pumped before the test body
// runs.
struct Scrolled {
    platform::testing::UiSession ui;
    gridtest::Host host;
    CGridCtrl grid;
    Scrolled()
    {
        host.Make();
        // Each GVN_BEGINLABELEDIT note gets a result of 1 from the host; the result is left
        // untouched for any other note.
        host.react = [](const gridtest::Note& n, LRESULT* result) {
            if (n.code == GVN_BEGINLABELEDIT) *result = 1;
        };
        // No border: the client height is the window's, 10 rows of 20 pixels.
        grid.Create(CRect(10, 10, 310, 10 + 11 * kRowHeight), &host, 100, WS_CHILD | WS_VISIBLE);
        // 8 columns of 60 make 480 pixels against 300, and 31 rows of 20 make 620 against 220, so
        // both bars are needed.
        gridtest::Fill(grid, kRows, 8);
        for (int r = 0; r < kRows; ++r)
            grid.SetRowHeight(r, kRowHeight);
        for (int c = 0; c < 8; ++c)
            grid.SetColumnWidth(c, 60);
        // Processes the pending messages, so each test starts from a settled window.
        ui.PumpUntilIdle();
    }
    // The row a tap just below the header reaches, through the real input path.
    int RowTappedBelowHeader()
    {
        // Cleared first so that back() can only be a note raised by this tap.
        host.notes.clear();
        // x = 70 lies in column 1 (column 0 covers 0 to 59); y = 23 is three pixels into the first
        // row under the 20-pixel header.
        CPoint p(70, kRowHeight + 3);
        // The driver taps in screen coordinates, so the client point is converted first.
        grid.ClientToScreen(&p);
        ui.Driver().TapAt(p.x, p.y);
        ui.PumpUntilIdle();
        // -1 when the tap raised no note; otherwise the row of the last note.
        return host.notes.empty() ? -1 : host.notes.back().row;
    }
};

} // namespace

TEST(GridScroll, BarsAppearOnlyWhenTheCellsDoNotFit)
{
    Scrolled s;
    // As built the grid overflows both ways, so the window carries both scroll styles.
    EXPECT_TRUE(s.grid.GetStyle() & WS_VSCROLL);
    EXPECT_TRUE(s.grid.GetStyle() & WS_HSCROLL);
    // 5 rows of 20 (100 px) and 3 columns of 60 (180 px) fit the 300 by 220 window, so both bars
    // go and the vertical position is 0.
    s.grid.SetRowCount(5);
    s.grid.SetColumnCount(3);
    EXPECT_FALSE(s.grid.GetStyle() & WS_VSCROLL);
    EXPECT_FALSE(s.grid.GetStyle() & WS_HSCROLL);
    EXPECT_EQ(s.grid.GetScrollPos(SB_VERT), 0);
}

TEST(GridScroll, SetScrollPosMovesTheFirstVisibleRow)
{
    Scrolled s;
    int minPos = -1, maxPos = -1;
    s.grid.GetScrollRange(SB_VERT, &minPos, &maxPos);
    EXPECT_EQ(minPos, 0);
    // The range spans the pixels of the 30 scrolling rows: 0 to 30 * 20 - 1 = 599.
    EXPECT_EQ(maxPos, (kRows - 1) * kRowHeight - 1);
    // A position inside a row rounds up to the next row: 20 starts row 2 exactly, and 21 and 39
    // both show row 3 first. At 599 the top row stops at 22, so rows 22 to 30 fill the nine whole
    // rows that fit.
    const struct {
        int pos;
        int firstRow;
    } cases[] = {{0, 1}, {20, 2}, {21, 3}, {39, 3}, {200, 11}, {maxPos, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        // What the result tables do: set the position on the window, then redraw.
        s.grid.SetScrollPos(SB_VERT, c.pos);
        // The first visible row is read after the redraw, so the grid has to follow a position set
        // directly on the window, not only one reached through its own scroll messages.
        s.grid.RedrawWindow();
        EXPECT_EQ(s.grid.GetTopleftNonFixedCell().row, c.firstRow);
        CRect rect;
        ASSERT_TRUE(s.grid.GetCellRect(c.firstRow, 1, rect));
        EXPECT_EQ(rect.top, kRowHeight) << "the first visible row sits under the header";
        if (c.firstRow > 1) {
            // The row before it is scrolled out, so a partly passed row never counts as shown.
            EXPECT_FALSE(s.grid.IsCellVisible(c.firstRow - 1, 1));
        }
        // At each position, hit testing through a real tap has to agree with the drawn layout.
        EXPECT_EQ(s.RowTappedBelowHeader(), c.firstRow);
    }
    EXPECT_TRUE(s.grid.IsCellVisible(kRows - 1, 1)) << "at the end the last row shows";
}

TEST(GridScroll, PagingStopsAtTheEnds)
{
    Scrolled s;
    std::vector<int> firstRows;
    for (int i = 0; i < 6; ++i) {
        // Sent as a message, the way a scroll-bar click arrives; the top row is read after each
        // page.
        s.grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        firstRows.push_back(s.grid.GetTopleftNonFixedCell().row);
    }
    // 9 whole rows fit below the header at a time (the horizontal bar takes 13 px);
    // at the end rows 22 to 30 show whole.
    const std::vector<int> expected = {10, 19, 22, 22, 22, 22};
    EXPECT_EQ(firstRows, expected);
    EXPECT_TRUE(s.grid.IsCellVisible(kRows - 1, 1));
    // If a page up moves as far as a page down, three pages from row 22 reach row 1 (22, 13, 4,
    // then held at 1); the fourth checks that the top does not move past the start.
    for (int i = 0; i < 4; ++i)
        s.grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    EXPECT_EQ(s.grid.GetTopleftNonFixedCell().row, 1);
    EXPECT_EQ(s.grid.GetScrollPos(SB_VERT), 0);
}

TEST(GridScroll, LineRightMovesOneColumnAndEnsureVisibleShowsTheCell)
{
    Scrolled s;
    // One line to the right moves the first scrolling column from 1 to 2; one line to the left
    // brings it back.
    s.grid.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(s.grid.GetTopleftNonFixedCell().col, 2);
    s.grid.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    EXPECT_EQ(s.grid.GetTopleftNonFixedCell().col, 1);

    CRect client;
    // Read once: only the scroll positions change in this test, not the window size.
    s.grid.GetClientRect(client);
    // Cells far down and right, back up and left, the last row, and the first scrolling row in the
    // last column, so each EnsureVisible has to scroll in a different direction.
    const struct {
        int row, col;
    } cells[] = {{25, 7}, {3, 2}, {30, 1}, {1, 7}};
    for (const auto& c : cells) {
        s.grid.EnsureVisible(c.row, c.col);
        CRect rect;
        ASSERT_TRUE(s.grid.GetCellRect(c.row, c.col, rect)) << c.row << "," << c.col;
        // A top of at least 20 keeps the cell out from under the header row; a bottom and right
        // below the client's edges mean it is not cut off.
        EXPECT_GE(rect.top, kRowHeight);
        EXPECT_LT(rect.bottom, client.bottom) << c.row << " shows whole";
        EXPECT_LT(rect.right, client.right) << c.col << " shows whole";
        EXPECT_TRUE(s.grid.IsCellVisible(c.row, c.col));
    }
}

namespace
{

// Where a row (column) starts in the client area, added up from the sizes the
// grid reports: false when it is scrolled out above (to the left).
bool ExpectedStart(CGridCtrl& grid, int nBar, int index, int* at)
{
    // Each call works on one axis: SB_VERT sums row heights, any other bar sums column widths.
    const bool rows = nBar == SB_VERT;
    const int fixed = rows ? grid.GetFixedRowCount() : grid.GetFixedColumnCount();
    auto size = [&](int i) { return rows ? grid.GetRowHeight(i) : grid.GetColumnWidth(i); };
    int fixedSize = 0;
    // The fixed part's total size, which is where the first scrolling row (column) starts.
    for (int i = 0; i < fixed; ++i)
        fixedSize += size(i);
    // Fixed ones never scroll: their start is the sum of the sizes before them.
    if (index < fixed) {
        *at = 0;
        for (int i = 0; i < index; ++i)
            *at += size(i);
        return true;
    }
    const int count = rows ? grid.GetRowCount() : grid.GetColumnCount();
    const int pos = grid.GetScrollPos(nBar);
    // Passes whole sizes until their sum reaches the scroll position, so a partly passed row
    // counts as gone. With heights of 20 and position 21, first ends at row 3, since 20 < 21 after
    // one row. A row of height 0 adds nothing, and first never passes count.
    int first = fixed;
    for (int scrolled = 0; first < count && scrolled < pos; ++first)
        scrolled += size(first);
    // Rows before the first shown one have no place on screen.
    if (index < first) return false;
    *at = fixedSize;
    for (int i = first; i < index; ++i)
        *at += size(i);
    return true;
}

// Every cell's rectangle is where the sizes put it, and a tap at its centre finds it.
void ExpectCellsWhereTheSizesPutThem(CGridCtrl& grid)
{
    CRect client;
    grid.GetClientRect(client);
    for (int r = 0; r < grid.GetRowCount(); ++r)
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            int x = 0, y = 0;
            // When the column is scrolled out the row is not looked at, and the cell counts as not
            // shown.
            const bool shown = ExpectedStart(grid, SB_HORZ, c, &x) && ExpectedStart(grid, SB_VERT, r, &y);
            CRect rect;
            // GetCellRect must report TRUE exactly for the cells with a computed start, including
            // those past the bottom or right edge.
            ASSERT_EQ(grid.GetCellRect(r, c, rect), shown ? TRUE : FALSE) << r << "," << c;
            if (!shown) continue;
            // Rectangles are inclusive: a 60-wide column starting at 60 ends at 119.
            const std::vector<LONG> expected = {x, y, x + grid.GetColumnWidth(c) - 1, y + grid.GetRowHeight(r) - 1};
            ASSERT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}), expected) << r << "," << c;
            // Only cells of positive size that end inside the client area are tapped; zero-height
            // rows and cells cut by an edge are left out of the hit test.
            if (rect.Width() > 0 && rect.Height() > 0 && rect.right < client.right && rect.bottom < client.bottom) {
                const CCellID found = grid.GetCellFromPt(rect.CenterPoint());
                ASSERT_EQ(std::make_pair(found.row, found.col), std::make_pair(r, c));
            }
        }
}

} // namespace

TEST(GridScroll, CellsMoveWithEverySizeChange)
{
    Scrolled s;
    const struct {
        const char* step;
        std::function<void(CGridCtrl&)> change;
    } steps[] = {
        {"as filled", [](CGridCtrl&) {}},
        {"a row in the middle grows", [](CGridCtrl& g) { g.SetRowHeight(5, 47); }},
        {"a column narrows", [](CGridCtrl& g) { g.SetColumnWidth(2, 13); }},
        {"scrolled down", [](CGridCtrl& g) { g.SetScrollPos(SB_VERT, 150); }},
        {"a row above the first shown shrinks", [](CGridCtrl& g) { g.SetRowHeight(3, 5); }},
        {"the header grows", [](CGridCtrl& g) { g.SetRowHeight(0, 31); }},
        {"a row of no height", [](CGridCtrl& g) { g.SetRowHeight(9, 0); }},
        {"scrolled right", [](CGridCtrl& g) { g.SetScrollPos(SB_HORZ, 70); }},
        {"rows cut off", [](CGridCtrl& g) { g.SetRowCount(12); }},
        {"rows added again", [](CGridCtrl& g) { g.SetRowCount(40); }},
        {"columns cut off and added",
         [](CGridCtrl& g) {
             // Cutting to 3 columns and growing back to 6 makes columns 3 to 5 new cells.
             g.SetColumnCount(3);
             g.SetColumnCount(6);
         }},
        {"sorted: the heights move with their rows",
         [](CGridCtrl& g) { g.SortItems(CGridCtrl::pfnCellTextCompare, 1, FALSE); }},
        {"sized to the texts", [](CGridCtrl& g) { g.AutoSize(); }},
        {"emptied and filled again",
         [](CGridCtrl& g) {
             // The grid is emptied and rebuilt as 25 rows by 4 columns, with heights cycling from
             // 14 to 18 by r % 5, so neighbouring rows differ in size.
             g.DeleteAllItems();
             gridtest::Fill(g, 25, 4);
             for (int r = 0; r < 25; ++r)
                 g.SetRowHeight(r, 14 + r % 5);
         }},
    };
    // Each step changes the same grid on top of the steps before it, and the whole layout is
    // checked again after every step.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.change(s.grid);
        ExpectCellsWhereTheSizesPutThem(s.grid);
    }
    // Made visible, the last row shows whole at the bottom.
    const int last = s.grid.GetRowCount() - 1;
    // After the last step the last row is 24; making it visible scrolls down, and the layout must
    // still match the sizes.
    s.grid.EnsureVisible(last, 1);
    ExpectCellsWhereTheSizesPutThem(s.grid);
    CRect rect, client;
    s.grid.GetClientRect(client);
    ASSERT_TRUE(s.grid.GetCellRect(last, 1, rect));
    // Its bottom lies inside the client area, so the row is not cut by the edge.
    EXPECT_LT(rect.bottom, client.bottom);
    EXPECT_TRUE(s.grid.IsCellVisible(last, 1));
}
