// Moving about a larger grid: page keys, sorting the rows (by call and by a tap
// on a title) and selecting by dragging the stylus.
#include <gtest/gtest.h>

#include "GridHost.h"
#include "platform/ui/WindowApi.h"

using gridtest::Note;

namespace
{

constexpr UINT kNavGridId = 100;
// Every row, the fixed title row included, gets this height, so a page can be derived from the
// client height alone.
constexpr int kNavRowHeight = 20;

// Builds a popup host with a grid child inside it, fills it with "r,c" texts and pumps until idle,
// so each test starts from a laid-out, painted grid. The members are destroyed in reverse order:
// the grid goes first, then its host, then the UI session.
struct Fixture {
    platform::testing::UiSession ui;
    gridtest::Host host;
    CGridCtrl grid;

    // With the default of 4 columns, column 0 is fixed and the data columns are 1 to 3, which is
    // why End lands on column 3.
    explicit Fixture(int rows, int cols = 4)
    {
        EXPECT_TRUE(host.Make());
        EXPECT_TRUE(grid.Create(CRect(10, 10, 390, 290), &host, kNavGridId));
        gridtest::Fill(grid, rows, cols);
        // The loop starts at row 0, so the fixed row is 20 pixels high too, matching the one row
        // height that the page computation subtracts.
        for (int r = 0; r < rows; ++r)
            grid.SetRowHeight(r, kNavRowHeight);
        // Pumping here lets creation and layout messages run before the test reads cell rectangles
        // or sends input.
        ui.PumpUntilIdle();
    }
    // Reads a column from the first non-fixed row down to the last row, so the title text "0,c" is
    // never part of the result.
    std::vector<CString> Column(int col)
    {
        std::vector<CString> texts;
        for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
            texts.push_back(grid.GetItemText(r, col));
        return texts;
    }
    // Text i goes to row i + 1, which skips the fixed row. The grid needs at least texts.size() +
    // 1 rows, and any rows past the list keep their "r,c" text.
    void SetColumn(int col, const std::vector<const char16_t*>& texts)
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
            grid.SetItemText(static_cast<int>(i) + 1, col, texts[i]);
    }
};

// Turns the literals into CStrings, so the result compares directly with what Column returns.
std::vector<CString> Texts(const std::vector<const char16_t*>& texts)
{
    return {texts.begin(), texts.end()};
}

} // namespace

TEST(GridNavigation, PageKeysMoveTheFocusByWholePagesAndToTheEnds)
{
    Fixture f(40);
    CRect client;
    f.grid.GetClientRect(client);
    // Gives the number of whole rows visible below the title row. For example, a client 280 pixels
    // high gives (280 - 20) / 20 = 13.
    const int page = (client.Height() - kNavRowHeight) / kNavRowHeight;
    // The expected foci below are built from page, so a grid showing only a row or two would make
    // several steps coincide.
    ASSERT_GT(page, 2);
    // The tap puts the focus on (1,1), the first data cell, which is where the key table starts.
    gridtest::TapCell(f.ui, f.grid, 1, 1);
    // Each row gives a key and the focus it should produce, starting from where the previous key
    // left it. Ctrl+End goes to the last row (39) and the last column (3), and Ctrl+Home returns
    // to the first non-fixed cell.
    const struct {
        bool ctrl;
        int vk;
        CCellID focus;
    } keys[] = {
        {false, VK_PRIOR, CCellID(1, 1)}, // nothing above
        {false, VK_NEXT, CCellID(1 + page, 1)},
        {false, VK_NEXT, CCellID(1 + 2 * page, 1)},
        {false, VK_END, CCellID(1 + 2 * page, 3)},
        {false, VK_HOME, CCellID(1 + 2 * page, 1)},
        {false, VK_PRIOR, CCellID(1 + page, 1)},
        {true, VK_END, CCellID(39, 3)},
        {false, VK_NEXT, CCellID(39, 3)}, // nothing below
        {true, VK_HOME, CCellID(1, 1)},
    };
    for (const auto& k : keys) {
        // The trace shows the virtual-key code as a number, with "ctrl+" in front where Ctrl is
        // held.
        SCOPED_TRACE(testing::Message() << (k.ctrl ? "ctrl+" : "") << k.vk);
        const CCellID before = f.grid.GetFocusCell();
        // Clearing the notes means each key is checked only against the notifications it caused
        // itself.
        f.host.notes.clear();
        // Ctrl is held down around the key press only, and released before pumping.
        if (k.ctrl) f.ui.Driver().KeyDown(VK_CONTROL);
        f.ui.Driver().PressKey(k.vk);
        if (k.ctrl) f.ui.Driver().KeyUp(VK_CONTROL);
        f.ui.PumpUntilIdle();
        EXPECT_EQ(f.grid.GetFocusCell(), k.focus);
        // A key that leaves the focus where it was sends nothing. A real move sends the changing
        // and changed pair, both naming the new focus cell.
        const std::vector<Note> expected = before == k.focus
                                               ? std::vector<Note>{}
                                               : std::vector<Note>{{GVN_SELCHANGING, k.focus.row, k.focus.col},
                                                                   {GVN_SELCHANGED, k.focus.row, k.focus.col}};
        EXPECT_EQ(f.host.notes, expected);
        CRect cell;
        ASSERT_TRUE(f.grid.GetCellRect(k.focus, cell)) << "the focus cell is scrolled into view";
        // The cell's bottom must not pass the client's bottom, so the focused row is fully
        // visible, not merely partly shown.
        EXPECT_LE(cell.bottom, client.bottom);
    }
}

TEST(GridSorting, RowsMoveWholeByTheCompareFunction)
{
    // These keys go into rows 1 to 6 of column 2. Rows 2 and 5 both hold "9", which tests how
    // equal keys are ordered.
    const std::vector<const char16_t*> keys = {u"10", u"9", u"b", u"100", u"9", u"A"};
    // key is the expected column 2 after sorting, and rowTitle is the expected column 0. For
    // example, "4,0" in second place means that the row holding "100" came from row 4, so whole
    // rows moved.
    const struct {
        const char* name;
        PFNLVCOMPARE compare;
        BOOL ascending;
        std::vector<const char16_t*> key;
        std::vector<const char16_t*> rowTitle; // column 0 tells where each row came from
    } cases[] = {
        {"text ascending",
         CGridCtrl::pfnCellTextCompare,
         TRUE,
         {u"10", u"100", u"9", u"9", u"A", u"b"},
         {u"1,0", u"4,0", u"2,0", u"5,0", u"6,0", u"3,0"}},
        {"text descending keeps equal rows in order",
         CGridCtrl::pfnCellTextCompare,
         FALSE,
         {u"b", u"A", u"9", u"9", u"100", u"10"},
         {u"3,0", u"6,0", u"2,0", u"5,0", u"4,0", u"1,0"}},
        {"numeric ascending (no number counts 0)",
         CGridCtrl::pfnCellNumericCompare,
         TRUE,
         {u"b", u"A", u"9", u"9", u"10", u"100"},
         {u"3,0", u"6,0", u"2,0", u"5,0", u"1,0", u"4,0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(7);
        f.SetColumn(2, keys);
        // Row 4 holds "100", so a taller row 4 shows whether row heights travel with their rows.
        f.grid.SetRowHeight(4, 33); // the row "100" is taller
        // The focus starts on the "100" cell, and the loop below expects it wherever that cell
        // ends up.
        f.grid.SetFocusCell(4, 2);
        ASSERT_TRUE(f.grid.SortItems(c.compare, 2, c.ascending));
        EXPECT_EQ(f.Column(2), Texts(c.key));
        EXPECT_EQ(f.Column(0), Texts(c.rowTitle));
        EXPECT_EQ(f.grid.GetItemText(0, 2), CString(u"0,2")) << "the fixed row stays";
        // Rows 1 to 6 are checked. The row holding "100" must be 33 pixels high and carry the
        // focus, and every other row keeps the fixture's 20.
        for (int r = 1; r < 7; ++r) {
            const bool hundred = f.grid.GetItemText(r, 2) == CString(u"100");
            EXPECT_EQ(f.grid.GetRowHeight(r), hundred ? 33 : kNavRowHeight) << "row " << r;
            if (hundred) {
                EXPECT_EQ(f.grid.GetFocusCell(), CCellID(r, 2)) << "the focus moves with its cell";
                EXPECT_TRUE(f.grid.GetItemState(r, 2) & GVIS_FOCUSED);
            }
        }
        // The grid records the column and the direction of the last sort.
        EXPECT_EQ(f.grid.GetSortColumn(), 2);
        EXPECT_EQ(f.grid.GetSortAscending(), c.ascending);
    }
}

// Numbers past 2^31 keep their order on every target (a 32-bit long took them all
// for one number).
TEST(GridSorting, NumericCompareOrdersNumbersPastThirtyOneBits)
{
    // Seven rows give six data rows, one for each number below.
    Fixture f(7);
    f.SetColumn(2, {u"3000000000", u"2500000000", u"-3000000000", u"2147483648", u"2147483647", u"12"});
    ASSERT_TRUE(f.grid.SortItems(CGridCtrl::pfnCellNumericCompare, 2, TRUE));
    // 2147483647 and 2147483648 sit on either side of 2^31 and must stay in that order, and the
    // negative number must sort first.
    EXPECT_EQ(f.Column(2), Texts({u"-3000000000", u"12", u"2147483647", u"2147483648", u"2500000000", u"3000000000"}));
}

TEST(GridSorting, TapOnATitleSortsThatColumnAndAgainTheOtherWay)
{
    Fixture f(5);
    // Rows 1 to 4 of column 1 get out-of-order letters.
    f.SetColumn(1, {u"c", u"a", u"d", u"b"});
    f.grid.SetHeaderSort(TRUE);
    // Row 0 is the fixed title row, so this taps the title of column 1.
    gridtest::TapCell(f.ui, f.grid, 0, 1);
    EXPECT_EQ(f.Column(1), Texts({u"a", u"b", u"c", u"d"}));
    // The second tap lands 5 pixels right of the first so it counts as a new tap, and it reverses
    // the order.
    gridtest::TapCell(f.ui, f.grid, 0, 1, 5);
    EXPECT_EQ(f.Column(1), Texts({u"d", u"c", u"b", u"a"}));
    // Title taps produce only clicks on row 0, with no selection notifications, because fixed
    // cells are never selected.
    EXPECT_EQ(f.host.notes, (std::vector<Note>{{NM_CLICK, 0, 1}, {NM_CLICK, 0, 1}}));

    f.grid.SetHeaderSort(FALSE);
    // A third point, left of the centre, keeps this tap apart from the previous one.
    gridtest::TapCell(f.ui, f.grid, 0, 1, -5);
    EXPECT_EQ(f.Column(1), Texts({u"d", u"c", u"b", u"a"})) << "off: a title tap only clicks";
}

TEST(GridSelection, DraggingSelectsFromThePressedCell)
{
    // Each case expects a range and a set of notes. In cells mode the range is (2,1) to (4,2). In
    // list mode the range widens to data columns 1 to 3 while the fixed column stays out. With
    // selection off, only the pressed cell is selected.
    const struct {
        const char* name;
        bool listMode;
        bool selectable;
        int minRow, minCol, maxRow, maxCol;
        std::vector<Note> expected;
    } cases[] = {
        {"cells",
         false,
         true,
         2,
         1,
         4,
         2,
         {{GVN_SELCHANGING, 2, 1},
          {GVN_SELCHANGED, 2, 1},
          {GVN_SELCHANGING, 4, 1},
          {GVN_SELCHANGED, 4, 1},
          {GVN_SELCHANGING, 4, 2},
          {GVN_SELCHANGED, 4, 2},
          {NM_CLICK, 2, 1}}},
        {"list mode: whole rows",
         true,
         true,
         2,
         1,
         4,
         3,
         {{GVN_SELCHANGING, 2, 1},
          {GVN_SELCHANGED, 2, 1},
          {GVN_SELCHANGING, 4, 1},
          {GVN_SELCHANGED, 4, 1},
          {GVN_SELCHANGING, 4, 2},
          {GVN_SELCHANGED, 4, 2},
          {NM_CLICK, 2, 1}}},
        {"selection off",
         false,
         false,
         2,
         1,
         2,
         1,
         {{GVN_SELCHANGING, 2, 1}, {GVN_SELCHANGED, 2, 1}, {NM_CLICK, 2, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight rows leave room for a drag from row 2 to row 4 within one page.
        Fixture f(8);
        f.grid.SetListMode(c.listMode);
        f.grid.EnableSelection(c.selectable);
        const CPoint from = gridtest::CellPoint(f.grid, 2, 1);
        const CPoint to = gridtest::CellPoint(f.grid, 4, 2);
        auto& d = f.ui.Driver();
        // The press on (2,1) sends the first changing and changed pair.
        d.StylusDown(from.x, from.y);
        f.ui.PumpUntilIdle();
        d.StylusMove(from.x, to.y); // down the pressed column first
        f.ui.PumpUntilIdle();
        // Each move reports the cell under the stylus, (4,1) and then (4,2), as a new changing and
        // changed pair.
        d.StylusMove(to.x, to.y);
        f.ui.PumpUntilIdle();
        // The click on release names the pressed cell (2,1), not the cell under the release point.
        d.StylusUp(to.x, to.y);
        f.ui.PumpUntilIdle();
        int minRow, minCol, maxRow, maxCol;
        ASSERT_TRUE(f.grid.GetSelectedRange(minRow, minCol, maxRow, maxCol));
        EXPECT_EQ((std::vector<int>{minRow, minCol, maxRow, maxCol}),
                  (std::vector<int>{c.minRow, c.minCol, c.maxRow, c.maxCol}));
        // The count equals rows times columns of the range. That is 3 * 2 = 6 cells, 3 * 3 = 9 in
        // list mode, and 1 with selection off.
        EXPECT_EQ(f.grid.GetSelectedCount(), (c.maxRow - c.minRow + 1) * (c.maxCol - c.minCol + 1));
        EXPECT_EQ(f.host.notes, c.expected);
        EXPECT_EQ(f.grid.GetFocusCell(), CCellID(2, 1)) << "the focus stays on the pressed cell";
    }
}

TEST(GridSelection, DragFromTheFocusCellOpensNoEditor)
{
    Fixture f(8);
    // A tap on the cell that already has the focus is what asks to edit, so the drag starts from
    // exactly such a cell.
    f.grid.SetFocusCell(2, 1);
    const CPoint from = gridtest::CellPoint(f.grid, 2, 1);
    const CPoint to = gridtest::CellPoint(f.grid, 3, 1);
    auto& d = f.ui.Driver();
    // Back onto the pressed cell before the release; each step handled before the
    // next, as consecutive moves coalesce.
    for (auto [kind, p] : {std::pair{0, from}, std::pair{1, to}, std::pair{1, from}, std::pair{2, from}}) {
        // kind 0 presses, 1 moves and 2 releases, each at the point paired with it.
        if (kind == 0) d.StylusDown(p.x, p.y);
        if (kind == 1) d.StylusMove(p.x, p.y);
        if (kind == 2) d.StylusUp(p.x, p.y);
        f.ui.PumpUntilIdle();
    }
    EXPECT_FALSE(f.grid.IsEditing());
    // The release still clicks on (2,1), but no begin-edit follows it.
    EXPECT_EQ(f.host.notes.back(), (Note{NM_CLICK, 2, 1}));
}
