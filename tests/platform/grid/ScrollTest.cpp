// Scrolling reads the window's scroll information: a position set from outside
// moves the first visible row, paging stops at the end, and a tap lands on the
// row that is shown where it taps.
#include <gtest/gtest.h>

#include "GridHost.h"

namespace {

constexpr int kRowHeight = 20;
constexpr int kRows = 31;  // header + 30

struct Scrolled {
    platform::testing::UiSession ui;
    gridtest::Host host;
    CGridCtrl grid;
    Scrolled()
    {
        host.Make();
        host.react = [](const gridtest::Note& n, LRESULT* result) {
            if (n.code == GVN_BEGINLABELEDIT) *result = 1;
        };
        // No border: the client height is the window's, 10 rows of 20 pixels.
        grid.Create(CRect(10, 10, 310, 10 + 11 * kRowHeight), &host, 100, WS_CHILD | WS_VISIBLE);
        gridtest::Fill(grid, kRows, 8);
        for (int r = 0; r < kRows; ++r) grid.SetRowHeight(r, kRowHeight);
        for (int c = 0; c < 8; ++c) grid.SetColumnWidth(c, 60);
        ui.PumpUntilIdle();
    }
    // The row a tap just below the header reaches, through the real input path.
    int RowTappedBelowHeader()
    {
        host.notes.clear();
        CPoint p(70, kRowHeight + 3);
        grid.ClientToScreen(&p);
        ui.Driver().TapAt(p.x, p.y);
        ui.PumpUntilIdle();
        return host.notes.empty() ? -1 : host.notes.back().row;
    }
};

}  // namespace

TEST(GridScroll, BarsAppearOnlyWhenTheCellsDoNotFit)
{
    Scrolled s;
    EXPECT_TRUE(s.grid.GetStyle() & WS_VSCROLL);
    EXPECT_TRUE(s.grid.GetStyle() & WS_HSCROLL);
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
    EXPECT_EQ(maxPos, (kRows - 1) * kRowHeight - 1);
    const struct {
        int pos;
        int firstRow;
    } cases[] = {{0, 1}, {20, 2}, {21, 3}, {39, 3}, {200, 11}, {maxPos, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        // What the result tables do: set the position on the window, then redraw.
        s.grid.SetScrollPos(SB_VERT, c.pos);
        s.grid.RedrawWindow();
        EXPECT_EQ(s.grid.GetTopleftNonFixedCell().row, c.firstRow);
        CRect rect;
        ASSERT_TRUE(s.grid.GetCellRect(c.firstRow, 1, rect));
        EXPECT_EQ(rect.top, kRowHeight) << "the first visible row sits under the header";
        if (c.firstRow > 1) {
            EXPECT_FALSE(s.grid.IsCellVisible(c.firstRow - 1, 1));
        }
        EXPECT_EQ(s.RowTappedBelowHeader(), c.firstRow);
    }
    EXPECT_TRUE(s.grid.IsCellVisible(kRows - 1, 1)) << "at the end the last row shows";
}

TEST(GridScroll, PagingStopsAtTheEnds)
{
    Scrolled s;
    std::vector<int> firstRows;
    for (int i = 0; i < 6; ++i) {
        s.grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        firstRows.push_back(s.grid.GetTopleftNonFixedCell().row);
    }
    // 9 whole rows fit below the header at a time (the horizontal bar takes 13 px);
    // at the end rows 22 to 30 show whole.
    const std::vector<int> expected = {10, 19, 22, 22, 22, 22};
    EXPECT_EQ(firstRows, expected);
    EXPECT_TRUE(s.grid.IsCellVisible(kRows - 1, 1));
    for (int i = 0; i < 4; ++i) s.grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    EXPECT_EQ(s.grid.GetTopleftNonFixedCell().row, 1);
    EXPECT_EQ(s.grid.GetScrollPos(SB_VERT), 0);
}

TEST(GridScroll, LineRightMovesOneColumnAndEnsureVisibleShowsTheCell)
{
    Scrolled s;
    s.grid.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(s.grid.GetTopleftNonFixedCell().col, 2);
    s.grid.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    EXPECT_EQ(s.grid.GetTopleftNonFixedCell().col, 1);

    CRect client;
    s.grid.GetClientRect(client);
    const struct {
        int row, col;
    } cells[] = {{25, 7}, {3, 2}, {30, 1}, {1, 7}};
    for (const auto& c : cells) {
        s.grid.EnsureVisible(c.row, c.col);
        CRect rect;
        ASSERT_TRUE(s.grid.GetCellRect(c.row, c.col, rect)) << c.row << "," << c.col;
        EXPECT_GE(rect.top, kRowHeight);
        EXPECT_LT(rect.bottom, client.bottom) << c.row << " shows whole";
        EXPECT_LT(rect.right, client.right) << c.col << " shows whole";
        EXPECT_TRUE(s.grid.IsCellVisible(c.row, c.col));
    }
}
