// The keys over a tapped cell of the result grid, one table for the three
// programs: a component being measured, one measured in part and one whose
// points are all taken, each with the keys on the grid and on a button of the
// command row before the tap on the last measured row (in view after a run). What opens is the program's: the input
// dialog where its grid opens one (with its distance to type only once the component is complete), or nothing. Over an
// open dialog the keys are the dialog's alone: its field takes the digits (a digit of its soft keyboard too), none
// reaches the main screen beneath (Insert does not stop or start a run, F11
// takes no point), Esc cancels it and Enter confirms it, and Exit's question
// never comes over it; once it is gone the keys are back on the grid and act
// as the README's key table says. Where nothing opens the keys stay on the
// grid and act there as the table says.
//
// The main dialog runs on the simulated board with frames arriving; keys and
// taps go through the real input path, with the keyboard library bound.
#pragma once

#include <gtest/gtest.h>

#include "framework/PointInputDlg.h"
#include "framework/PromptDlg.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardResource.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/KeysAfterWindows.h"

namespace r8test
{

struct GridTapProgram {
    int capacity = 0;            // the component's points (0: the complete state is left out)
    int column = 0;              // the cell tapped, in the last measured row
    int otherColumn = 0;         // a cell of that row whose tap opens nothing
    bool opens = false;          // the tap opens the input dialog (while idle)
    bool opensMeasuring = false; // ... and while measuring
    UINT distance = 0;           // the input dialog's distance field
};

namespace gridtap
{

using namespace keys;

enum class Stage { Measuring, InPart, Complete };

inline const char* NameOf(Stage s)
{
    switch (s) {
    case Stage::Measuring:
        return "while measuring";
    case Stage::InPart:
        return "idle, the component measured in part";
    case Stage::Complete:
        return "idle, the component complete";
    }
    return "";
}

inline std::string Utf8(const CString& text)
{
    return platform::text::WideToUtf8(text.Str());
}

inline HWND Grid(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    HWND grid = nullptr;
    d.OnUi([&] { grid = ScreenThere() ? dlg.m_pGrid->GetSafeHwnd() : nullptr; });
    return grid;
}

inline int LastRow(platform::testing::UiDriver& d)
{
    return d.GridRowCount(kMainDlg, CTestMainDlg::IDC_GRID) - 1;
}

inline bool IsCurrent(platform::testing::UiDriver& d, CTestMainDlg& dlg, int row, int column)
{
    bool is = false;
    d.OnUi([&] {
        if (!ScreenThere()) return;
        const CCellID cell = dlg.m_pGrid->GetFocusCell();
        is = cell.row == row && cell.col == column;
    });
    return is;
}

inline bool GridTakesKeys(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    const HWND grid = Grid(d, dlg);
    bool takes = false;
    d.OnUi([&] { takes = ::IsWindowVisible(grid) && ::IsWindowEnabled(grid); });
    return takes;
}

// The keys on the grid (a tap on a cell that opens nothing) or on a button of
// the command row (Tab from wherever they are, as F2 moves them).
inline ::testing::AssertionResult PutKeys(platform::testing::UiDriver& d, CTestMainDlg& dlg,
                                          const GridTapProgram& program, bool onGrid)
{
    const HWND grid = Grid(d, dlg);
    if (onGrid) {
        const int row = LastRow(d);
        for (int tap = 0; tap < 3 && (tap == 0 || !IsCurrent(d, dlg, row, program.otherColumn)); ++tap) {
            if (!d.TapGridCell(kMainDlg, CTestMainDlg::IDC_GRID, row, program.otherColumn))
                return ::testing::AssertionFailure() << "the cell is not in view";
            d.OnUi([] {});
        }
        if (d.FocusedControl() != grid) return ::testing::AssertionFailure() << "the tap left the keys off the grid";
        return ::testing::AssertionSuccess();
    }
    for (int tab = 0; tab < 12; ++tab) {
        const HWND focus = d.FocusedControl();
        bool button = false;
        d.OnUi([&] {
            TCHAR name[16] = {};
            ::GetClassName(focus, name, 16);
            button = ::GetParent(focus) == Screen() && CString(name) == CString(u"Button") &&
                     ::IsWindowVisible(focus) && ::IsWindowEnabled(focus);
        });
        if (button) return ::testing::AssertionSuccess();
        d.PressKey(VK_TAB);
    }
    return ::testing::AssertionFailure() << "Tab reached no button";
}

// Taps the cell until the dialog opens or the tap has found the cell current
// and opened nothing (a grid that takes no taps: one tap). The input dialog
// when it opened.
inline HWND TapTheCell(platform::testing::UiDriver& d, CTestMainDlg& dlg, const GridTapProgram& program)
{
    const int row = LastRow(d);
    const bool takes = GridTakesKeys(d, dlg);
    for (int tap = 0; tap < 2; ++tap) {
        const bool current = IsCurrent(d, dlg, row, program.column);
        EXPECT_TRUE(d.TapGridCell(kMainDlg, CTestMainDlg::IDC_GRID, row, program.column)) << "the cell is not in view";
        d.OnUi([] {});
        if (HWND input = d.FindDialog(kInputDlg)) return input;
        if (current || !takes) return nullptr;
        d.WaitUntil([&] { return IsCurrent(d, dlg, row, program.column); }, kWaitMs, "the cell current");
    }
    return nullptr;
}

struct Watched {
    SHORT state;
    int counter;
    SHORT modified;
};

inline Watched Watch(platform::testing::UiDriver& d)
{
    Watched w{};
    d.OnUi([&] { w = {g_UiState.m_nSampleState, g_UiState.m_nPointCounter, g_UiState.m_bModified}; });
    return w;
}

inline ::testing::AssertionResult Unchanged(platform::testing::UiDriver& d, const Watched& before, const char* after)
{
    const Watched now = Watch(d);
    if (!ScreenThere()) return ::testing::AssertionFailure() << after << " ended the main screen";
    if (now.state != before.state)
        return ::testing::AssertionFailure()
               << after << " changed the run (" << before.state << " to " << now.state << ")";
    if (now.counter != before.counter) return ::testing::AssertionFailure() << after << " took a point";
    if (now.modified != before.modified) return ::testing::AssertionFailure() << after << " changed the component";
    if (d.FindDialog(CPromptDlg::IDD)) return ::testing::AssertionFailure() << after << " asked a question";
    return ::testing::AssertionSuccess();
}

// Over the open dialog: the keyboard's digit, the PC's digits, Insert and F11,
// then `close`; the field takes the digits when it can be typed in, and
// nothing reaches the main screen.
inline void KeysOverTheDialog(platform::testing::UiDriver& d, HWND input, const GridTapProgram& program,
                              const Watched& before, int close)
{
    const HWND distance = d.FindControl(kInputDlg, program.distance);
    bool typed = false;
    d.OnUi([&] { typed = ::IsWindowEnabled(distance) != FALSE; });
    const HWND focus = d.FocusedControl();
    bool inside = false;
    d.OnUi([&] { inside = focus == input || ::GetParent(focus) == input; });
    EXPECT_TRUE(inside) << "the keys are not on the dialog";
    if (typed) {
        EXPECT_EQ(focus, distance) << "the keys are not on the field to type";
    }
    const CString shown = d.Text(kInputDlg, program.distance);
    if (close == VK_ESCAPE) {
        if (KeyboardShown(d)) {
            EXPECT_TRUE(KeyIn(d, "1"));
        }
        d.PressKey('2');
        d.PressKey('3');
    }
    d.PressKey(kInsert);
    d.PressKey(kSave);
    d.OnUi([] {});
    EXPECT_TRUE(::IsWindow(input)) << "a key closed the dialog";
    EXPECT_TRUE(Unchanged(d, before, "a key over the dialog"));
    const CString now = d.Text(kInputDlg, program.distance);
    if (typed && close == VK_ESCAPE) {
        EXPECT_EQ(Utf8(now), KeyboardShown(d) ? "123" : "23") << "the field did not take the digits";
    } else {
        EXPECT_EQ(Utf8(now), Utf8(shown)) << "the field changed";
    }
    bool still = false;
    d.OnUi([&] {
        const HWND f = ::GetFocus();
        still = f == input || ::GetParent(f) == input;
    });
    EXPECT_TRUE(still) << "the keys left the dialog";
    d.PressKey(close);
    EXPECT_TRUE(d.WaitUntil([&] { return !::IsWindow(input); }, kWaitMs, "the dialog closed"))
        << (close == VK_ESCAPE ? "Esc" : "Enter") << " did not close the dialog";
    EXPECT_TRUE(Unchanged(d, before, close == VK_ESCAPE ? "Esc over the dialog" : "Enter over the dialog"));
    if (::IsWindow(input)) {
        // Left to its keyboard's Cancel, so that the table goes on.
        d.Tap(IDD_KEYBOARD, IDC_KEY_CANCEL);
        d.WaitUntil([&] { return !::IsWindow(input); }, kWaitMs, "the dialog cancelled");
    }
}

// The keys on the main screen, at `expected`, act as the table says: Enter on
// the grid does nothing; Esc asks Exit's question while idle (answered No,
// which leaves the keys on Sample, as every command does) and nothing while
// measuring.
inline void KeysOnTheScreen(platform::testing::UiDriver& d, CTestMainDlg& dlg, HWND expected)
{
    const HWND grid = Grid(d, dlg);
    ASSERT_EQ(d.FocusedControl(), expected) << "the keys are not where the tap left them";
    const Watched before = Watch(d);
    if (expected == grid) {
        d.PressKey(VK_RETURN);
        d.OnUi([] {});
        EXPECT_TRUE(Unchanged(d, before, "Enter on the grid"));
        EXPECT_EQ(d.FindDialog(kInputDlg), nullptr) << "Enter on the grid opened the input dialog";
    }
    if (before.state != 0) {
        d.PressKey(VK_ESCAPE);
        d.OnUi([] {});
        EXPECT_TRUE(Unchanged(d, before, "Esc while measuring"));
    } else {
        d.PressKey(VK_ESCAPE);
        ASSERT_TRUE(AnswerExitNo(d));
        EXPECT_EQ(d.FocusedControl(), SampleButton(d, dlg));
    }
}

} // namespace gridtap

// The table. Starts from the idle main screen with nothing measured and the
// keyboard library bound.
inline void CheckKeysOverAGridTap(platform::testing::UiDriver& d, CTestMainDlg& dlg, const GridTapProgram& program)
{
    using namespace gridtap;
    d.OnUi([&] { Screen() = dlg.GetSafeHwnd(); });
    ASSERT_TRUE(Toggles(d, kInsert));
    ASSERT_TRUE(TakesAPoint(d, dlg));
    for (const Stage stage : {Stage::Measuring, Stage::InPart, Stage::Complete}) {
        if (stage == Stage::Complete && program.capacity == 0) continue;
        if (stage == Stage::InPart) {
            ASSERT_TRUE(Toggles(d, kInsert));
        }
        if (stage == Stage::Complete) {
            // A run that takes the last point ends by itself.
            ASSERT_TRUE(Toggles(d, kInsert));
            while (State(d) != 0 && Counter(d) < program.capacity) {
                ASSERT_TRUE(TakesAPoint(d, dlg));
            }
            ASSERT_TRUE(d.WaitUntil([&] { return State(d) == 0; }, kWaitMs, "the run ended by itself"));
            ASSERT_EQ(Counter(d), program.capacity);
            // The notice that the component is full, where the program gives one.
            if (const HWND notice = d.FindDialog(CPromptDlg::IDD)) {
                ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
                ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(notice); }, kWaitMs, "the notice gone"));
            }
        }
        const bool opens = program.opens && (stage != Stage::Measuring || program.opensMeasuring);
        for (const bool onGrid : {true, false}) {
            for (const int close : {VK_ESCAPE, VK_RETURN}) {
                SCOPED_TRACE(::testing::Message()
                             << NameOf(stage) << ", the keys on " << (onGrid ? "the grid" : "a button")
                             << " before the tap, " << (close == VK_ESCAPE ? "Esc" : "Enter"));
                // A grid that takes no taps (while measuring) takes no keys either.
                const bool gridTakes = GridTakesKeys(d, dlg);
                if (onGrid && !gridTakes) continue;
                ASSERT_TRUE(PutKeys(d, dlg, program, onGrid));
                const HWND keysBefore = d.FocusedControl();
                const int row = LastRow(d);
                const CString cell = d.GridText(kMainDlg, CTestMainDlg::IDC_GRID, row, program.column);
                const Watched before = Watch(d);
                const HWND input = TapTheCell(d, dlg, program);
                ASSERT_TRUE(ScreenThere()) << "the tap ended the main screen";
                if (!opens) {
                    ASSERT_EQ(input, nullptr) << "the tap opened the input dialog";
                    KeysOnTheScreen(d, dlg, gridTakes ? Grid(d, dlg) : keysBefore);
                    if (::testing::Test::HasFatalFailure()) return;
                    break; // one close is enough where nothing opens
                }
                ASSERT_TRUE(input) << "the tap opened no input dialog";
                bool typed = false;
                d.OnUi([&] { typed = ::IsWindowEnabled(d.FindControl(kInputDlg, program.distance)) != FALSE; });
                EXPECT_EQ(typed, stage == Stage::Complete) << "the distance is to type only in a complete component";
                KeysOverTheDialog(d, input, program, before, close);
                ASSERT_TRUE(ScreenThere()) << "the main screen ended";
                EXPECT_EQ(Utf8(d.GridText(kMainDlg, CTestMainDlg::IDC_GRID, row, program.column)), Utf8(cell))
                    << "the point's value changed";
                KeysOnTheScreen(d, dlg, Grid(d, dlg));
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

} // namespace r8test
