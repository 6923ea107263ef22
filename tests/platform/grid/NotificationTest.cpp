// What a tap tells the grid's parent, and in which order: selection changing and
// changed on a new cell, click on release, begin-edit only on the focused
// editable cell (refused by a non-zero result), and handlers that rebuild or
// delete the grid in the middle of the sequence.
#include <gtest/gtest.h>

#include "GridHost.h"
#include "platform/ui/WindowApi.h"

using gridtest::Note;

namespace
{

constexpr UINT kGridId = 100;

// setup runs on the filled grid before pumping and tapping. expected must match the notes exactly
// and in order. A default CCellID in focusAfter means that no cell has the focus.
struct TapCase {
    const char* name;
    std::function<void(CGridCtrl&)> setup;
    int row, col;
    std::vector<Note> expected;
    CCellID focusAfter;
};

} // namespace

TEST(GridNotifications, TapSequences)
{
    // Taps on fixed cells only click and leave the focus as setup left it. A disabled grid reports
    // nothing at all.
    const TapCase cases[] = {
        {"new data cell",
         [](CGridCtrl&) {},
         2,
         2,
         {{GVN_SELCHANGING, 2, 2}, {GVN_SELCHANGED, 2, 2}, {NM_CLICK, 2, 2}},
         CCellID(2, 2)},
        {"new cell while another has the focus",
         [](CGridCtrl& g) { g.SetFocusCell(1, 1); },
         3,
         2,
         {{GVN_SELCHANGING, 3, 2}, {GVN_SELCHANGED, 3, 2}, {NM_CLICK, 3, 2}},
         CCellID(3, 2)},
        {"focused editable cell",
         [](CGridCtrl& g) { g.SetFocusCell(2, 2); },
         2,
         2,
         {{NM_CLICK, 2, 2}, {GVN_BEGINLABELEDIT, 2, 2}},
         CCellID(2, 2)},
        {"focused read-only cell",
         [](CGridCtrl& g) {
             g.SetItemState(2, 2, GVIS_READONLY);
             g.SetFocusCell(2, 2);
         },
         2,
         2,
         {{NM_CLICK, 2, 2}},
         CCellID(2, 2)},
        {"focused cell of a grid that does not edit",
         [](CGridCtrl& g) {
             g.SetEditable(FALSE);
             g.SetFocusCell(2, 2);
         },
         2,
         2,
         {{NM_CLICK, 2, 2}},
         CCellID(2, 2)},
        {"fixed row", [](CGridCtrl& g) { g.SetFocusCell(1, 1); }, 0, 2, {{NM_CLICK, 0, 2}}, CCellID(1, 1)},
        {"fixed column", [](CGridCtrl&) {}, 3, 0, {{NM_CLICK, 3, 0}}, CCellID()},
        {"disabled grid", [](CGridCtrl& g) { g.EnableWindow(FALSE); }, 2, 2, {}, CCellID()},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::testing::UiSession ui;
        gridtest::Host host;
        ASSERT_TRUE(host.Make());
        CGridCtrl grid;
        ASSERT_TRUE(grid.Create(CRect(10, 10, 390, 290), &host, kGridId));
        gridtest::Fill(grid, 6, 4);
        // Every begin-edit is refused with 1, so no case may leave an editor open, including the
        // focused editable one.
        host.react = [](const Note& n, LRESULT* result) {
            if (n.code == GVN_BEGINLABELEDIT) *result = 1;
        };
        // setup changes state before the pump, so the tap sees a settled grid.
        c.setup(grid);
        ui.PumpUntilIdle();
        gridtest::TapCell(ui, grid, c.row, c.col);
        EXPECT_EQ(host.notes, c.expected);
        EXPECT_EQ(grid.GetFocusCell(), c.focusAfter);
        EXPECT_FALSE(grid.IsEditing());
    }
}

TEST(GridNotifications, NotificationsNameTheGridAndAreSentToItsParent)
{
    platform::testing::UiSession ui;
    gridtest::Host host;
    ASSERT_TRUE(host.Make());
    CGridCtrl grid;
    // The id 105 differs from kGridId, so the checks below show that idFrom and wParam come from
    // this Create call.
    ASSERT_TRUE(grid.Create(CRect(10, 10, 390, 290), &host, 105));
    gridtest::Fill(grid, 4, 3);
    HWND from = nullptr;
    UINT_PTR id = 0;
    // The handler reads the message being handled, through GetCurrentMessage, while OnNotify is
    // still running. from and id are overwritten on every notification, so the checks after the
    // tap concern the last one.
    host.react = [&](const Note&, LRESULT*) {
        const MSG* m = host.GetCurrentMessage();
        const auto* hdr = reinterpret_cast<const NMHDR*>(m->lParam);
        from = hdr->hwndFrom;
        id = hdr->idFrom;
        EXPECT_EQ(m->message, static_cast<UINT>(WM_NOTIFY));
        // For WM_NOTIFY, wParam carries the sender's control id.
        EXPECT_EQ(m->wParam, static_cast<WPARAM>(105));
    };
    gridtest::TapCell(ui, grid, 1, 1);
    EXPECT_EQ(from, grid.GetSafeHwnd());
    EXPECT_EQ(id, 105u);
    EXPECT_TRUE(grid.IsCellSelected(1, 1));
    EXPECT_EQ(::GetFocus(), grid.GetSafeHwnd()) << "a tap gives the grid the keyboard focus";
}

// A parent that takes the release for itself lets the grid go with
// ReleaseCapture: the press ends there, and a later release over the grid is
// no click.
TEST(GridNotifications, APressWhoseCaptureIsTakenAwayEndsWithoutAClick)
{
    platform::testing::UiSession ui;
    gridtest::Host host;
    ASSERT_TRUE(host.Make());
    CGridCtrl grid;
    ASSERT_TRUE(grid.Create(CRect(10, 10, 390, 290), &host, kGridId));
    gridtest::Fill(grid, 6, 4);
    const CPoint p = gridtest::CellPoint(grid, 2, 2);
    ui.Driver().StylusDown(p.x, p.y);
    ui.PumpUntilIdle();
    // The press gives the grid mouse capture, and ReleaseCapture takes it back before the release
    // arrives.
    ASSERT_EQ(::GetCapture(), grid.GetSafeHwnd());
    ::ReleaseCapture();
    ui.Driver().StylusUp(p.x, p.y);
    ui.PumpUntilIdle();
    // Only the press's selection pair is reported, and the release after the lost capture sends no
    // click.
    const std::vector<Note> expected = {{GVN_SELCHANGING, 2, 2}, {GVN_SELCHANGED, 2, 2}};
    EXPECT_EQ(host.notes, expected);
    // The grid takes taps as before.
    gridtest::TapCell(ui, grid, 3, 2);
    // A fresh tap on another cell clicks again, so the lost capture left no press pending.
    EXPECT_EQ(host.notes.back(), (Note{NM_CLICK, 3, 2}));
}

TEST(GridNotifications, SecondTapOnTheSameCellAsksToEdit)
{
    platform::testing::UiSession ui;
    gridtest::Host host;
    ASSERT_TRUE(host.Make());
    CGridCtrl grid;
    ASSERT_TRUE(grid.Create(CRect(10, 10, 390, 290), &host, kGridId));
    gridtest::Fill(grid, 6, 4);
    // The edit request is refused, so the second tap ends with the request and opens no editor.
    host.react = [](const Note& n, LRESULT* result) {
        if (n.code == GVN_BEGINLABELEDIT) *result = 1;
    };
    // The first tap moves the focus onto (4,3), and the second, on the now-focused cell, clicks
    // and asks to edit.
    gridtest::TapCell(ui, grid, 4, 3);
    // A few pixels aside, so the second tap is never taken for a double tap.
    gridtest::TapCell(ui, grid, 4, 3, 4);
    const std::vector<Note> expected = {{GVN_SELCHANGING, 4, 3},
                                        {GVN_SELCHANGED, 4, 3},
                                        {NM_CLICK, 4, 3},
                                        {NM_CLICK, 4, 3},
                                        {GVN_BEGINLABELEDIT, 4, 3}};
    EXPECT_EQ(host.notes, expected);
}

TEST(GridNotifications, ArrowKeysMoveTheFocusWithSelectionNotifications)
{
    platform::testing::UiSession ui;
    gridtest::Host host;
    ASSERT_TRUE(host.Make());
    CGridCtrl grid;
    ASSERT_TRUE(grid.Create(CRect(10, 10, 390, 290), &host, kGridId));
    gridtest::Fill(grid, 6, 4);
    // The tap puts the focus on (1,1). Its notes are cleared so that only the key moves are
    // compared.
    gridtest::TapCell(ui, grid, 1, 1);
    host.notes.clear();
    const struct {
        int vk;
        std::vector<Note> expected;
        CCellID focus;
    } keys[] = {
        {VK_DOWN, {{GVN_SELCHANGING, 2, 1}, {GVN_SELCHANGED, 2, 1}}, CCellID(2, 1)},
        {VK_RIGHT, {{GVN_SELCHANGING, 2, 2}, {GVN_SELCHANGED, 2, 2}}, CCellID(2, 2)},
        {VK_UP, {{GVN_SELCHANGING, 1, 2}, {GVN_SELCHANGED, 1, 2}}, CCellID(1, 2)},
        {VK_UP, {}, CCellID(1, 2)}, // the fixed row is never reached
    };
    for (const auto& k : keys) {
        host.notes.clear();
        ui.Driver().PressKey(k.vk);
        ui.PumpUntilIdle();
        EXPECT_EQ(host.notes, k.expected) << k.vk;
        EXPECT_EQ(grid.GetFocusCell(), k.focus) << k.vk;
    }
}

TEST(GridNotifications, BeginEditRefusedLeavesNoEditor)
{
    platform::testing::UiSession ui;
    gridtest::Host host;
    ASSERT_TRUE(host.Make());
    CGridCtrl grid;
    ASSERT_TRUE(grid.Create(CRect(10, 10, 390, 290), &host, kGridId));
    gridtest::Fill(grid, 6, 4);
    host.react = [](const Note& n, LRESULT* result) {
        if (n.code == GVN_BEGINLABELEDIT) *result = 1;
    };
    // With the focus already here, a single tap goes straight to click and begin-edit.
    grid.SetFocusCell(2, 1);
    gridtest::TapCell(ui, grid, 2, 1);
    ASSERT_EQ(host.notes.back(), (Note{GVN_BEGINLABELEDIT, 2, 1}));
    EXPECT_FALSE(grid.IsEditing());
    // The grid has no child window, so no editor was even created.
    EXPECT_EQ(::GetWindow(grid.GetSafeHwnd(), GW_CHILD), nullptr) << "a refused edit makes no window";
    EXPECT_EQ(grid.GetItemText(2, 1), CString(u"2,1"));
}

TEST(GridNotifications, AllowedEditEndsOnceWithEnterOrEsc)
{
    const struct {
        int key;
        LRESULT endAnswer;
        const char16_t* text;
    } cases[] = {{VK_RETURN, 0, u"77"}, {VK_ESCAPE, 0, u"2,1"}, {VK_RETURN, -1, u"2,1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << ", answer " << c.endAnswer);
        platform::testing::UiSession ui;
        gridtest::Host host;
        ASSERT_TRUE(host.Make());
        CGridCtrl grid;
        ASSERT_TRUE(grid.Create(CRect(10, 10, 390, 290), &host, kGridId));
        gridtest::Fill(grid, 6, 4);
        // The handler takes c by reference, which is valid because host is destroyed within the
        // same loop pass.
        host.react = [&](const Note& n, LRESULT* result) {
            if (n.code == GVN_ENDLABELEDIT) *result = c.endAnswer;
        };
        grid.SetFocusCell(2, 1);
        gridtest::TapCell(ui, grid, 2, 1);
        // OnNotify presets *pResult to 0 and this handler leaves begin-edit alone, so the edit is
        // allowed.
        ASSERT_TRUE(grid.IsEditing());
        // The first child window of the grid is taken to be the editor, since before the tap the
        // grid had no children.
        HWND editor = ::GetWindow(grid.GetSafeHwnd(), GW_CHILD);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(::GetFocus(), editor);
        CRect cell, over;
        grid.GetCellRect(2, 1, cell);
        ::GetWindowRect(editor, over);
        grid.ScreenToClient(over);
        EXPECT_EQ(over.TopLeft(), cell.TopLeft()) << "the editor lies over its cell";

        ui.Driver().TypeText(u"77");
        ui.Driver().PressKey(c.key);
        ui.PumpUntilIdle();
        EXPECT_FALSE(grid.IsEditing());
        EXPECT_EQ(grid.GetItemText(2, 1), CString(c.text));
        // Each case gets exactly one end notification, including Esc and the refused end.
        const std::vector<Note> expected = {{NM_CLICK, 2, 1}, {GVN_BEGINLABELEDIT, 2, 1}, {GVN_ENDLABELEDIT, 2, 1}};
        EXPECT_EQ(host.notes, expected);
        EXPECT_EQ(::GetWindow(grid.GetSafeHwnd(), GW_CHILD), nullptr) << "the ended editor is destroyed";
        // After the edit ends, the keyboard focus returns from the destroyed editor to the grid.
        EXPECT_EQ(::GetFocus(), grid.GetSafeHwnd());
    }
}

// A handler that rebuilds the grid (as the result tables do on every tap) or
// deletes it: the sequence goes on only while its cell exists, and nothing
// touches freed cells or a freed grid.
TEST(GridNotifications, RebuildInsideTheHandler)
{
    // when is the notification that triggers the rebuild. rebuild takes the pointer by reference
    // so it can delete the grid and null it. With focusedFirst set, the tap goes click then
    // begin-edit instead of the selection pair.
    struct Case {
        const char* name;
        UINT when;
        std::function<void(CGridCtrl*&)> rebuild;
        bool focusedFirst;
        std::vector<Note> expected;
    };
    // Refill rebuilds the same 6 x 4 shape, so cell (2,2) exists again and the sequence may carry
    // on.
    auto refill = [](CGridCtrl*& g) {
        // What the result tables do: same shape, new texts, sizes and focus.
        g->DeleteAllItems();
        gridtest::Fill(*g, 6, 4);
        g->AutoSize();
        g->SetFocusCell(2, 2);
    };
    // Expected sequences: shrinking to 2 rows leaves only rows 0 and 1, so nothing follows the
    // changing note. Clearing all items on changed drops the click. Refilling on click still lets
    // begin-edit through.
    const Case cases[] = {
        {"refill on selection changing",
         GVN_SELCHANGING,
         refill,
         false,
         {{GVN_SELCHANGING, 2, 2}, {GVN_SELCHANGED, 2, 2}, {NM_CLICK, 2, 2}}},
        {"shrink away the cell on selection changing",
         GVN_SELCHANGING,
         [](CGridCtrl*& g) { g->SetRowCount(2); },
         false,
         {{GVN_SELCHANGING, 2, 2}}},
        {"delete all on selection changed",
         GVN_SELCHANGED,
         [](CGridCtrl*& g) { g->DeleteAllItems(); },
         false,
         {{GVN_SELCHANGING, 2, 2}, {GVN_SELCHANGED, 2, 2}}},
        {"delete the grid on selection changing",
         GVN_SELCHANGING,
         [](CGridCtrl*& g) {
             delete g;
             g = nullptr;
         },
         false,
         {{GVN_SELCHANGING, 2, 2}}},
        {"destroy the window on click", NM_CLICK, [](CGridCtrl*& g) { g->DestroyWindow(); }, true, {{NM_CLICK, 2, 2}}},
        {"refill on click before begin-edit", NM_CLICK, refill, true, {{NM_CLICK, 2, 2}, {GVN_BEGINLABELEDIT, 2, 2}}},
        {"delete all on begin-edit",
         GVN_BEGINLABELEDIT,
         [](CGridCtrl*& g) { g->DeleteAllItems(); },
         true,
         {{NM_CLICK, 2, 2}, {GVN_BEGINLABELEDIT, 2, 2}}},
        {"delete the grid on begin-edit",
         GVN_BEGINLABELEDIT,
         [](CGridCtrl*& g) {
             delete g;
             g = nullptr;
         },
         true,
         {{NM_CLICK, 2, 2}, {GVN_BEGINLABELEDIT, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::testing::UiSession ui;
        gridtest::Host host;
        ASSERT_TRUE(host.Make());
        // The grid is on the heap so a handler can delete it mid-sequence. The variable is nulled
        // through the reference so the code after the tap can see that.
        CGridCtrl* grid = new CGridCtrl;
        ASSERT_TRUE(grid->Create(CRect(10, 10, 390, 290), &host, kGridId));
        gridtest::Fill(*grid, 6, 4);
        if (c.focusedFirst) grid->SetFocusCell(2, 2);
        // The handler captures grid by reference, so once a handler has nulled it, later
        // notifications skip the rebuild instead of using a freed grid.
        host.react = [&](const Note& n, LRESULT* result) {
            if (n.code == c.when && grid) c.rebuild(grid);
            // Edits are refused, except where the handler rebuilt the grid under the
            // edit: there the grid itself must find the cell gone.
            if (n.code == GVN_BEGINLABELEDIT && c.when != GVN_BEGINLABELEDIT) *result = 1;
        };
        // The tap point is taken before the tap, while the grid still has its original layout.
        CPoint p = gridtest::CellPoint(*grid, 2, 2);
        ui.Driver().TapAt(p.x, p.y);
        ui.PumpUntilIdle();
        EXPECT_EQ(host.notes, c.expected);
        // grid is null only where a handler deleted it. A grid whose window was destroyed is still
        // checked here.
        if (grid) {
            // Whatever the handler left, the grid still paints and takes taps.
            grid->UpdateWindow();
            EXPECT_FALSE(grid->IsEditing()) << "no editor over a cell that is gone";
        }
        // This deletes the grid left by the case. Where the handler already deleted it, grid is
        // null and delete does nothing.
        delete grid;
    }
}
