// Growing and shrinking a grid keeps the cells that survive (texts, states,
// colours); fixed kinds follow the counts; states the grid owns stay its own.
#include <gtest/gtest.h>

#include "GridHost.h"

TEST(GridStructure, RowAndColumnCountsKeepSurvivingCells)
{
    platform::testing::UiSession ui;
    CGridCtrl grid;
    // A 4 by 3 grid is filled; then one cell is marked read-only, one is coloured and row 2 gets a
    // height of 33, so these can be followed through the resizes.
    gridtest::Fill(grid, 4, 3);
    grid.SetItemState(2, 1, GVIS_READONLY);
    grid.SetItemBkColour(3, 2, RGB(255, 255, 0));
    grid.SetRowHeight(2, 33);

    // The steps grow the rows, cut to 3 rows (row 3 and its coloured cell go), grow the columns,
    // cut to 2 columns, then grow both. Every step keeps rows 1 and 2 and column 1, so those cells
    // must survive each time.
    const struct {
        int rows, cols;
    } steps[] = {{10, 3}, {3, 3}, {3, 6}, {3, 2}, {5, 5}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.rows << "x" << s.cols);
        ASSERT_TRUE(grid.SetRowCount(s.rows));
        ASSERT_TRUE(grid.SetColumnCount(s.cols));
        EXPECT_EQ(grid.GetRowCount(), s.rows);
        EXPECT_EQ(grid.GetColumnCount(), s.cols);
        // The expected texts are the ones Fill wrote, and they survive every step.
        EXPECT_EQ(grid.GetItemText(1, 1), CString(u"1,1"));
        EXPECT_EQ(grid.GetItemText(2, 1), CString(u"2,1"));
        EXPECT_TRUE(grid.GetItemState(2, 1) & GVIS_READONLY);
        EXPECT_EQ(grid.GetRowHeight(2), 33);
        // Every cell within the new counts exists, and the first one past each count does not.
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.cols; ++c)
                ASSERT_NE(grid.GetCell(r, c), nullptr) << r << "," << c;
        EXPECT_EQ(grid.GetCell(s.rows, 0), nullptr);
        EXPECT_EQ(grid.GetCell(0, s.cols), nullptr);
    }
    // Row 3 was cut off at the second step: it comes back as a new, empty cell.
    EXPECT_EQ(grid.GetItemText(3, 2), CString());
    // The colour set on (3,2) was lost with its row.
    EXPECT_EQ(grid.GetItemBkColour(3, 2), CLR_DEFAULT);
    // Column 4 is new from the last step and starts without the read-only bit.
    EXPECT_EQ(grid.GetItemState(1, 4) & GVIS_READONLY, 0u);
}

TEST(GridStructure, ReadOnlySurvivesNewTextAndFormat)
{
    platform::testing::UiSession ui;
    CGridCtrl grid;
    gridtest::Fill(grid, 3, 3);
    // The read-only bit is added to whatever state the cell already has.
    grid.SetItemState(1, 2, grid.GetItemState(1, 2) | GVIS_READONLY);
    // New text, format and colour must leave the state alone.
    grid.SetItemText(1, 2, u"12.5");
    grid.SetItemFormat(1, 2, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    grid.SetItemFgColour(1, 2, RGB(255, 0, 0));
    EXPECT_TRUE(grid.GetItemState(1, 2) & GVIS_READONLY);
    EXPECT_FALSE(grid.IsCellEditable(1, 2));
    // The neighbour in the same row stays editable: the bit belongs to one cell.
    EXPECT_TRUE(grid.IsCellEditable(1, 1));
    // 0x8025 is the sum of the four flags just set (0x1 + 0x4 + 0x20 + 0x8000), so the format is
    // stored as given.
    EXPECT_EQ(grid.GetItemFormat(1, 2), 0x8025u);
}

TEST(GridStructure, FixedKindsFollowTheCountsAndStatesStayTheGrids)
{
    platform::testing::UiSession ui;
    // 4 by 4 with one fixed row and one fixed column: as the table below shows, row 0 and column 0
    // are fixed, and (0,0) is both.
    CGridCtrl grid(4, 4, 1, 1);
    const struct {
        int row, col;
        UINT kind;
    } kinds[] = {{0, 0, GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL},
                 {0, 2, GVIS_FIXED | GVIS_FIXEDROW},
                 {2, 0, GVIS_FIXED | GVIS_FIXEDCOL},
                 {2, 2, 0}};
    // Only the three fixed bits are compared, so other state bits do not matter here.
    for (const auto& k : kinds)
        EXPECT_EQ(grid.GetItemState(k.row, k.col) & (GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL), k.kind)
            << k.row << "," << k.col;

    // Focus comes from SetFocusCell; SetItemState then replaces the other bits but keeps the focus
    // one.
    grid.SetFocusCell(2, 2);
    grid.SetItemState(2, 2, GVIS_READONLY);
    EXPECT_EQ(grid.GetItemState(2, 2), static_cast<UINT>(GVIS_READONLY | GVIS_FOCUSED))
        << "SetItemState keeps the focus bit";
    // Column 1 is not fixed, so nothing of the requested value stays.
    grid.SetItemState(2, 1, GVIS_FIXED | GVIS_FOCUSED);
    EXPECT_EQ(grid.GetItemState(2, 1), 0u) << "nor can it make a cell fixed or focused";

    // A second fixed row takes the focus cell's row: the focus goes.
    grid.SetFixedRowCount(3);
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    // Row 2 is now fixed, so (2,2) becomes a fixed cell without the focus bit.
    EXPECT_TRUE(grid.IsCellFixed(2, 2));
    EXPECT_EQ(grid.GetItemState(2, 2) & GVIS_FOCUSED, 0u);
    grid.SetFixedRowCount(1);
    // Lowering the count makes row 2 ordinary again.
    EXPECT_FALSE(grid.IsCellFixed(2, 2));

    // Emptying also drops the fixed counts, and a write to a cell that no longer exists returns
    // FALSE.
    grid.DeleteAllItems();
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(grid.SetItemText(0, 0, u"x"), FALSE);
}

TEST(GridStructure, DefaultCellsPerKindAndNewCellsTakeTheirFormat)
{
    platform::testing::UiSession ui;
    CGridCtrl grid;
    // The defaults for normal cells follow the system window colours.
    EXPECT_EQ(grid.GetDefaultCell(FALSE, FALSE)->GetTextClr(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(grid.GetDefaultCell(FALSE, FALSE)->GetBackClr(), GetSysColor(COLOR_WINDOW));
    // The arguments select fixed row and fixed column; (TRUE, FALSE) is the default for the cells
    // of row 0, as checked at the end.
    CGridDefaultCell* kinds[] = {grid.GetDefaultCell(FALSE, FALSE), grid.GetDefaultCell(TRUE, FALSE),
                                 grid.GetDefaultCell(FALSE, TRUE), grid.GetDefaultCell(TRUE, TRUE)};
    // Four distinct default cells, each tied to this grid.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kinds[i]->GetGrid(), &grid);
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(kinds[i], kinds[j]);
    }
    grid.GetDefaultCell(TRUE, FALSE)->SetFormat(DT_CENTER | DT_WORDBREAK);
    // The grid's text colour is read back through a normal cell's default cell.
    grid.SetTextColor(RGB(1, 2, 3));
    // Cells take the format of their kind's default cell when they are made.
    grid.SetRowCount(1);
    // Row 0 is fixed before Fill runs, so the cells Fill adds there take the fixed-row format and
    // the rest do not.
    grid.SetFixedRowCount(1);
    gridtest::Fill(grid, 3, 3);
    EXPECT_EQ(grid.GetItemFormat(0, 1), static_cast<UINT>(DT_CENTER | DT_WORDBREAK));
    EXPECT_NE(grid.GetItemFormat(1, 1), static_cast<UINT>(DT_CENTER | DT_WORDBREAK));
    EXPECT_EQ(grid.GetCell(1, 1)->GetDefaultCell()->GetTextClr(), RGB(1, 2, 3));
    EXPECT_EQ(grid.GetCell(0, 1)->GetDefaultCell(), grid.GetDefaultCell(TRUE, FALSE));
}

TEST(GridStructure, AutoSizeFitsTheLargestCell)
{
    platform::testing::UiSession ui;
    CGridCtrl grid;
    gridtest::Fill(grid, 3, 3);
    grid.SetItemText(0, 1, u"测距\n(mm)");
    // With word break and a line break in the text, the header cell is two lines high.
    grid.SetItemFormat(0, 1, DT_CENTER | DT_WORDBREAK);
    grid.SetItemText(2, 1, u"a much longer text than the others");
    grid.AutoSize();
    // The height of one line, measured through a normal cell.
    const int line = grid.GetCell(1, 1)->GetTextExtent(u"1").cy;
    // The header row takes the height of its tallest cell, the two-line one; row 1 holds
    // single-line texts only, so the two rows differ by one line.
    EXPECT_EQ(grid.GetRowHeight(0), grid.GetCell(0, 1)->GetCellExtent(nullptr).cy);
    EXPECT_EQ(grid.GetRowHeight(0) - grid.GetRowHeight(1), line) << "two lines against one";
    // Column 1 takes the width of its widest cell, the long text in row 2.
    EXPECT_EQ(grid.GetColumnWidth(1), grid.GetCell(2, 1)->GetCellExtent(nullptr).cx);
    EXPECT_GT(grid.GetColumnWidth(1), grid.GetColumnWidth(2));
}
