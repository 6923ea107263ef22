// The keys after a window over a testing program's main screen closes, one
// table for the three programs: each window that comes over the main screen
// (the button panel, the re-test question, the program's message box, a
// worker's box) closed by Esc, by Enter and by a tap (the panel also by Insert),
// while measuring and while idle. Once it is gone, the Sample button (where the last command put the
// focus) has the keys, and Esc, F11, Insert and Enter do what the README's key
// tables say: Esc nothing while measuring and Exit's question while idle
// (answered No), F11 a point while measuring and the cursor reading while
// idle, Insert and Enter Stop and Sample.
//
// The main dialog runs on the simulated board with frames arriving; keys and
// taps go through the real input path. A component takes `capacity` points;
// the F11 checks are left out once fewer than two are left, so that it never
// fills (a full component stops the run and asks).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "acquisition/WaveView.h"
#include "framework/ButtonPanel.h"
#include "framework/LangText.h"
#include "framework/PointInputDlg.h"
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/TestApp.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardResource.h"
#include "platform/base/BenchSettings.h"
#include "platform/folderpane/FolderPaneResource.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/text/Codepage.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowManager.h"
#include "tests/support/MainDialogRun.h"

namespace r8test
{

// What sets a program apart here.
struct KeysProgram {
    int capacity = 0;                     // points a component takes
    bool retestQuestionMeasuring = false; // F1 asks while measuring (the flaw program)
};

// The board's frames for a keys test (every 5 ms, one placement with a little
// noise, the power key recorded) and the main screen idle with nothing
// measured.
inline void PrepareKeysBoardAndScreen(double pathMm, double velocityKmS)
{
    namespace bench = platform::testing;
    platform::bench::Set("power", "on_off", "record");
    bench::ResetBoard();
    bench::SetFramePeriod(5);
    bench::PlacementSpec placement;
    placement.pathMm = pathMm;
    placement.velocityKmS = velocityKmS;
    placement.zeroTimeUs = 10.0;
    placement.noiseCounts = 4.0;
    bench::DefinePlacement(1, placement);
    bench::SetPlacement(1);
    StartScreenState(true);
    g_UiState.m_bModified = 0;
    g_UiState.m_nPointCounter = 0;
    g_UiState.m_bRetesting = 0;
}

namespace keys
{

// The PC keys as the platform gives them: Insert is the keypad's F13, which
// the programs swap to F1 (Sample); F11 becomes F3 (Save), F1 becomes F13
// (Retest).
constexpr int kInsert = VK_F13;
constexpr int kSave = VK_F11;
constexpr int kRetest = VK_F1;
constexpr int kWaitMs = 60000;

enum class Over { Panel, RetestQuestion, MessageBox, WorkersBox };
enum class Close { Esc, Enter, Tap, Insert };

inline const char* NameOf(Over o)
{
    switch (o) {
    case Over::Panel:
        return "the button panel";
    case Over::RetestQuestion:
        return "the re-test question";
    case Over::MessageBox:
        return "the message box";
    case Over::WorkersBox:
        return "a worker's box";
    }
    return "";
}

inline const char* NameOf(Close c)
{
    switch (c) {
    case Close::Esc:
        return "Esc";
    case Close::Enter:
        return "Enter";
    case Close::Tap:
        return "a tap";
    case Close::Insert:
        return "Insert";
    }
    return "";
}

// The main screen's window. The dialog object lives as long as it (an ended
// dialog's window goes first), so every look at the object asks for it first,
// on the UI thread: a main screen that ended by mistake fails the table
// instead of leaving it with an object that is gone.
inline HWND& Screen()
{
    static HWND screen = nullptr;
    return screen;
}

inline bool ScreenThere()
{
    return ::IsWindow(Screen()) != FALSE;
}

inline SHORT State(platform::testing::UiDriver& d)
{
    SHORT state = -1;
    d.OnUi([&] { state = g_UiState.m_nSampleState; });
    return state;
}

inline int Counter(platform::testing::UiDriver& d)
{
    int counter = 0;
    d.OnUi([&] { counter = g_UiState.m_nPointCounter; });
    return counter;
}

inline bool PanelShown(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    bool shown = false;
    d.OnUi([&] { shown = ScreenThere() && dlg.m_pButtonPanel->IsWindowVisible() != FALSE; });
    return shown;
}

inline bool ExitQuestionShown(platform::testing::UiDriver& d)
{
    const CString question = LoadLangMessage(140, g_UiState.m_strLangFile);
    return d.FindDialog(CPromptDlg::IDD) && d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT) == question;
}

// Exit's question is up: Esc answers No and the program stays.
inline ::testing::AssertionResult AnswerExitNo(platform::testing::UiDriver& d)
{
    if (!d.WaitUntil([&] { return ExitQuestionShown(d); }, kWaitMs, "Exit's question"))
        return ::testing::AssertionFailure() << "no exit question";
    d.PressKey(VK_ESCAPE);
    if (!d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "the question answered"))
        return ::testing::AssertionFailure() << "Esc did not answer the exit question";
    return ::testing::AssertionSuccess();
}

// Insert or Enter: Sample while idle, Stop while measuring.
inline ::testing::AssertionResult Toggles(platform::testing::UiDriver& d, int key)
{
    const bool measuring = State(d) != 0;
    d.PressKey(key);
    d.WaitUntil([&] { return !ScreenThere() || (State(d) != 0) != measuring; }, kWaitMs, "Sample or Stop");
    if (!ScreenThere()) return ::testing::AssertionFailure() << "key " << key << " ended the main screen";
    if ((State(d) != 0) == measuring)
        return ::testing::AssertionFailure() << "key " << key << (measuring ? " did not stop" : " did not sample");
    return ::testing::AssertionSuccess();
}

// F11 while measuring: once a frame of the run shows an arrival, the next
// frame becomes a point.
inline ::testing::AssertionResult TakesAPoint(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    if (!d.WaitUntil([&] { return ScreenThere() && dlg.m_bRunReading != FALSE; }, kWaitMs, "a reading of the run"))
        return ::testing::AssertionFailure() << "no reading";
    const int before = Counter(d);
    d.PressKey(kSave);
    if (!d.WaitUntil([&] { return g_UiState.m_nPointCounter == before + 1; }, kWaitMs, "the point taken"))
        return ::testing::AssertionFailure() << "F11 took no point (counter " << Counter(d) << ")";
    return ::testing::AssertionSuccess();
}

inline HWND SampleButton(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    HWND sample = nullptr;
    d.OnUi([&] { sample = ScreenThere() ? dlg.m_btnSample.GetSafeHwnd() : nullptr; });
    return sample;
}

// After a window closed: the keys are on a shown window of the main screen,
// `expected` (Sample when none is given), and act as the key table says. Enter
// is pressed only after Insert, a command, has put the keys on Sample.
inline void CheckTheKeys(platform::testing::UiDriver& d, CTestMainDlg& dlg, const KeysProgram& program,
                         HWND expected = nullptr)
{
    ASSERT_TRUE(ScreenThere()) << "the main screen ended";
    const HWND sample = SampleButton(d, dlg);
    HWND focus = d.FocusedControl();
    if (!expected || expected == sample) {
        EXPECT_EQ(focus, sample) << "the keys are not on Sample";
    } else {
        EXPECT_EQ(focus, expected) << "the keys are not where they were before the window came";
    }
    bool shown = false;
    d.OnUi([&] { shown = ::IsWindowVisible(focus) != FALSE; });
    EXPECT_TRUE(shown) << "the keys are with a hidden window or none";

    auto roomForAPoint = [&] { return Counter(d) + 2 <= program.capacity; };
    if (State(d) != 0) {
        // Esc does nothing: Stop follows at once and no question comes.
        d.PressKey(VK_ESCAPE);
        if (roomForAPoint()) {
            ASSERT_TRUE(TakesAPoint(d, dlg));
        }
        ASSERT_TRUE(Toggles(d, kInsert));
        EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr) << "Esc while measuring asked";
        ASSERT_TRUE(Toggles(d, kInsert));
        ASSERT_TRUE(Toggles(d, VK_RETURN));
        ASSERT_TRUE(Toggles(d, VK_RETURN));
    } else {
        d.PressKey(VK_ESCAPE);
        ASSERT_TRUE(AnswerExitNo(d));
        // F11 takes the cursor reading into the component (the next point when
        // the view shows it, so room is left for one), once it holds a point
        // (a new crack holds none).
        int held = 0;
        d.OnUi([&] { held = ScreenThere() ? dlg.GetCurrentPointCount() : 0; });
        if (roomForAPoint() && held > 0) {
            d.OnUi([] { g_UiState.m_bModified = 0; });
            d.PressKey(kSave);
            EXPECT_TRUE(d.WaitUntil([] { return g_UiState.m_bModified != 0; }, kWaitMs, "the cursor reading taken"));
        }
        ASSERT_TRUE(Toggles(d, kInsert));
        if (roomForAPoint()) {
            ASSERT_TRUE(TakesAPoint(d, dlg));
        }
        ASSERT_TRUE(Toggles(d, kInsert));
        ASSERT_TRUE(Toggles(d, VK_RETURN));
        ASSERT_TRUE(Toggles(d, VK_RETURN));
    }
    d.OnUi([&] {
        if (ScreenThere()) dlg.GotoDlgCtrl(&dlg.m_btnSample);
    });
}

// The worker of a box joined once it has its answer. A box still up after a
// failed step is destroyed, which answers it as Esc would, so that the worker
// ends; one that never answers is left running on its own (its answer is
// shared with it).
inline void FinishWorker(platform::testing::UiDriver& d, std::thread& worker,
                         const std::shared_ptr<std::atomic<int>>& answer)
{
    if (!worker.joinable()) return;
    d.WaitUntil(
        [&] {
            if (answer->load() != -1) return true;
            for (HWND h : platform::ui::WindowManager::Get().TopLevel()) {
                const platform::ui::Window* w = platform::ui::WindowManager::Get().Find(h);
                if (w && w->messageBox) ::DestroyWindow(h);
            }
            return false;
        },
        kWaitMs, "the worker's answer");
    if (answer->load() != -1)
        worker.join();
    else
        worker.detach();
}

// Opens `over` on the main screen; false when it does not come.
inline bool Open(platform::testing::UiDriver& d, CTestMainDlg& dlg, Over over, std::thread& worker,
                 const std::shared_ptr<std::atomic<int>>& answer)
{
    switch (over) {
    case Over::Panel: {
        CPoint corner;
        d.OnUi([&] {
            if (!ScreenThere()) return;
            CRect r = dlg.m_pWaveView->m_rcData;
            dlg.m_pWaveView->ClientToScreen(&r);
            corner = CPoint(r.right - 3, r.bottom - 3);
        });
        d.TapAt(corner.x, corner.y);
        return d.WaitUntil([&] { return PanelShown(d, dlg); }, kWaitMs, "the panel shows");
    }
    case Over::RetestQuestion:
        d.PressKey(kRetest);
        return d.WaitForDialog(CPromptReSample::IDD, kWaitMs) != nullptr;
    case Over::MessageBox:
        d.Later([] { ShowPromptBox(u"主界面上的消息", u"", MB_OK); });
        return d.WaitForDialog(CPromptDlg::IDD, kWaitMs) != nullptr;
    case Over::WorkersBox:
        worker = std::thread([answer] { *answer = ::MessageBox(nullptr, u"工作线程的消息", u"", MB_OK); });
        return d.WaitForMessageBox(u"工作线程的消息", kWaitMs) != nullptr;
    }
    return false;
}

// Closes `over` by `close` and waits until it is gone.
inline ::testing::AssertionResult CloseIt(platform::testing::UiDriver& d, CTestMainDlg& dlg, Over over, Close close,
                                          std::thread& worker, const std::shared_ptr<std::atomic<int>>& answer)
{
    const bool measuring = State(d) != 0;
    switch (close) {
    case Close::Esc:
        d.PressKey(VK_ESCAPE);
        break;
    case Close::Enter:
        d.PressKey(VK_RETURN);
        break;
    case Close::Insert:
        d.PressKey(kInsert);
        break;
    case Close::Tap:
        switch (over) {
        case Over::Panel: {
            // Outside the waveform and the panel: the battery indicator.
            CPoint at;
            d.OnUi([&] {
                if (!ScreenThere()) return;
                CRect battery;
                dlg.GetDlgItem(CTestMainDlg::IDC_BATTERY)->GetWindowRect(&battery);
                at = battery.CenterPoint();
            });
            d.TapAt(at.x, at.y);
            break;
        }
        case Over::RetestQuestion:
            d.Tap(CPromptReSample::IDD, IDCANCEL);
            break;
        case Over::MessageBox:
            d.Tap(CPromptDlg::IDD, IDOK);
            break;
        case Over::WorkersBox:
            d.Answer(IDOK);
            break;
        }
        break;
    }
    bool gone = false;
    switch (over) {
    case Over::Panel:
        gone = d.WaitUntil([&] { return !PanelShown(d, dlg); }, kWaitMs, "the panel gone");
        // Esc reaches the main screen as well: Exit's question while idle.
        if (gone && close == Close::Esc && !measuring && !AnswerExitNo(d))
            return ::testing::AssertionFailure() << "Esc over the panel while idle asked no exit question";
        // So does Insert: Sample or Stop, and nothing else.
        if (gone && close == Close::Insert &&
            !d.WaitUntil([&] { return (State(d) != 0) != measuring; }, kWaitMs, "Sample or Stop"))
            return ::testing::AssertionFailure() << "Insert over the panel did not " << (measuring ? "stop" : "sample");
        break;
    case Over::RetestQuestion:
        gone = d.WaitUntil([&] { return d.FindDialog(CPromptReSample::IDD) == nullptr; }, kWaitMs, "the question gone");
        break;
    case Over::MessageBox:
        gone = d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "the box gone");
        break;
    case Over::WorkersBox:
        gone = d.WaitUntil([&] { return answer->load() != -1; }, kWaitMs, "the worker's box answered");
        FinishWorker(d, worker, answer);
        break;
    }
    if (!gone) return ::testing::AssertionFailure() << "it did not close";
    return ::testing::AssertionSuccess();
}

} // namespace keys

// The table: every window, every way of closing it, measuring first (so that
// points exist for the idle rows), then idle; the program stays on the screen
// throughout. Starts from the idle main screen with nothing measured.
inline void CheckKeysAfterWindows(platform::testing::UiDriver& d, CTestMainDlg& dlg, const KeysProgram& program)
{
    using namespace keys;
    d.OnUi([&] { Screen() = dlg.GetSafeHwnd(); });
    ASSERT_TRUE(Toggles(d, kInsert));
    ASSERT_TRUE(TakesAPoint(d, dlg));
    for (const bool measuring : {true, false}) {
        for (const Over over : {Over::Panel, Over::RetestQuestion, Over::MessageBox, Over::WorkersBox}) {
            if (over == Over::RetestQuestion && measuring && !program.retestQuestionMeasuring) continue;
            for (const Close close : {Close::Esc, Close::Enter, Close::Tap, Close::Insert}) {
                if (close == Close::Insert && over != Over::Panel) continue;
                SCOPED_TRACE(::testing::Message() << NameOf(over) << " closed by " << NameOf(close)
                                                  << (measuring ? " while measuring" : " while idle"));
                if ((State(d) != 0) != measuring) {
                    ASSERT_TRUE(Toggles(d, kInsert));
                }
                std::thread worker;
                const auto answer = std::make_shared<std::atomic<int>>(-1);
                const bool opened = Open(d, dlg, over, worker, answer);
                if (!opened) FinishWorker(d, worker, answer);
                ASSERT_TRUE(opened) << "it did not open";
                const ::testing::AssertionResult closed = CloseIt(d, dlg, over, close, worker, answer);
                FinishWorker(d, worker, answer);
                ASSERT_TRUE(ScreenThere()) << "the main screen ended";
                ASSERT_TRUE(closed);
                CheckTheKeys(d, dlg, program);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// ---- The soft keyboard ----
//
// A sibling table for the soft keyboard, as a user meets it from the main
// screen: the input dialog (147) with its in-place keyboard, opened by a tap on
// a value cell of the result grid (tapped until it opens: the first tap makes
// the cell current) or by a button, idle and, where the grid takes taps then,
// while measuring; and the modal input pad, opened by Para. and a tap on a
// typed field of the settings page (idle only: Para. is off while measuring).
// Each is closed by Esc, by Enter, by the keyboard's OK key and by its Cancel
// key; what a confirmation needs is typed on the keyboard first. Once it is
// gone the keys are on a shown window: after a tapped cell on its grid, where
// they were before (Enter there does nothing: the focus is on no button);
// after a button of the command row on Sample, however its command ended
// (cancelled too: Enter must not run it again); over the pad, on the field,
// and Enter and Esc end the settings dialog beneath it. Then the main
// screen's keys act as the table says. Before Esc, F3 deletes a character in
// the input dialog and none in the pad (F3Deletes).
//
// What it guards of the keys' way back: that the keyboard's keys never keep
// them (each key hands them to the edit it types into), and that the input
// dialog and the pad, modal windows, give them back at their end to the
// control that had them. The window system gives that last return three
// ways: the modal loop's own return to the control that had the keys when it
// began; and, as the dialog hides and again as it is destroyed, the return of
// a gone window's keys to where they last were in its owner (FocusAfter with
// FocusWithin's remembered window). Any one brings them back here, so the
// table fails only when the modal loop's return and the remembered window are
// both broken. The return as a window hides, the only one a modeless window
// such as the button panel has, is the windows table's to guard
// (CheckKeysAfterWindows fails when it or the remembered window breaks).
struct KeyboardProgram {
    UINT inputButton = 0;             // the button that opens the input dialog (0: the grid)
    int inputColumn = 0;              // the grid column whose cell opens it
    bool inputMeasuring = false;      // the grid takes taps while measuring
    const char* typed = "";           // keyed before a confirmation so that the dialog takes it
    UINT padField = 0;                // the settings page's field that opens the pad
    bool inputKeysAsTheyCome = false; // the input dialog takes the keypad's keys unswapped
};

namespace keys
{

enum class Keyboard { Input, Pad };
enum class KeyboardClose { Esc, Enter, OkKey, CancelKey };

// Every program's main dialog is dialog 102.
constexpr UINT kMainDlg = 102;
// The strength program's area input and the others' point input are both dialog 147.
constexpr UINT kInputDlg = CPointInputDlg::IDD;
constexpr UINT kSettingsDlg = 134, kSettingsPage = 135;

inline const char* NameOf(Keyboard k)
{
    return k == Keyboard::Input ? "the input dialog's keyboard" : "the input pad";
}

inline const char* NameOf(KeyboardClose c)
{
    switch (c) {
    case KeyboardClose::Esc:
        return "Esc";
    case KeyboardClose::Enter:
        return "Enter";
    case KeyboardClose::OkKey:
        return "a tap on its OK key";
    case KeyboardClose::CancelKey:
        return "a tap on its Cancel key";
    }
    return "";
}

inline bool Confirms(KeyboardClose c)
{
    return c == KeyboardClose::Enter || c == KeyboardClose::OkKey;
}

inline bool KeyboardShown(platform::testing::UiDriver& d)
{
    bool shown = false;
    d.OnUi([&] { shown = theApp.IsKeyboardVisible() != FALSE; });
    return shown;
}

inline ::testing::AssertionResult KeyIn(platform::testing::UiDriver& d, const char* digits)
{
    for (const char* c = digits; *c; ++c) {
        const UINT id = *c == '.' ? IDC_KEY_POINT : *c == '0' ? IDC_KEY_0 : IDC_KEY_1 + static_cast<UINT>(*c - '1');
        if (!d.Tap(IDD_KEYBOARD, id)) return ::testing::AssertionFailure() << "no keyboard key " << *c;
    }
    return ::testing::AssertionSuccess();
}

// The input dialog with its keyboard up, opened as a user opens it; the
// control the tap left the keys on comes back in `tapped`.
inline ::testing::AssertionResult OpenInput(platform::testing::UiDriver& d, CTestMainDlg& dlg,
                                            const KeyboardProgram& program, HWND& tapped)
{
    if (program.inputButton) {
        tapped = d.FindControl(kMainDlg, program.inputButton);
        if (!d.Tap(kMainDlg, program.inputButton)) return ::testing::AssertionFailure() << "no button";
    } else {
        d.OnUi([&] { tapped = ScreenThere() ? dlg.m_pGrid->GetSafeHwnd() : nullptr; });
        const int row = d.GridRowCount(kMainDlg, CTestMainDlg::IDC_GRID) - 1;
        if (row < 1) return ::testing::AssertionFailure() << "no measured row";
        auto current = [&] {
            bool is = false;
            d.OnUi([&] {
                if (!ScreenThere()) return;
                const CCellID cell = dlg.m_pGrid->GetFocusCell();
                is = cell.row == row && cell.col == program.inputColumn;
            });
            return is;
        };
        if (!current()) {
            d.TapGridCell(kMainDlg, CTestMainDlg::IDC_GRID, row, program.inputColumn);
            if (!d.WaitUntil(current, kWaitMs, "the cell current"))
                return ::testing::AssertionFailure() << "the tap did not make the cell current";
        }
        d.TapGridCell(kMainDlg, CTestMainDlg::IDC_GRID, row, program.inputColumn);
    }
    if (!d.WaitForDialog(kInputDlg, kWaitMs)) return ::testing::AssertionFailure() << "no input dialog";
    if (!d.WaitUntil([&] { return KeyboardShown(d); }, kWaitMs, "the keyboard shown"))
        return ::testing::AssertionFailure() << "the input dialog shows no keyboard";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult CloseInput(platform::testing::UiDriver& d, const KeyboardProgram& program,
                                             KeyboardClose close)
{
    const HWND input = d.FindDialog(kInputDlg);
    if (Confirms(close)) {
        if (::testing::AssertionResult typed = KeyIn(d, program.typed); !typed) return typed;
    }
    switch (close) {
    case KeyboardClose::Esc:
        d.PressKey(VK_ESCAPE);
        break;
    case KeyboardClose::Enter:
        d.PressKey(VK_RETURN);
        break;
    case KeyboardClose::OkKey:
        d.Tap(IDD_KEYBOARD, IDC_KEY_OK);
        break;
    case KeyboardClose::CancelKey:
        d.Tap(IDD_KEYBOARD, IDC_KEY_CANCEL);
        break;
    }
    if (!d.WaitUntil([&] { return !::IsWindow(input); }, kWaitMs, "the input dialog gone"))
        return ::testing::AssertionFailure() << "the input dialog stayed";
    if (!d.WaitUntil([&] { return !KeyboardShown(d); }, kWaitMs, "the keyboard gone"))
        return ::testing::AssertionFailure() << "the keyboard stayed";
    if (d.FindDialog(kInputDlg)) return ::testing::AssertionFailure() << "another input dialog came";
    return ::testing::AssertionSuccess();
}

// Enter with the keys on the grid (a tapped cell's) does nothing: no run
// starts or stops, no window opens and the keys stay.
inline void CheckEnterOnGrid(platform::testing::UiDriver& d, CTestMainDlg& dlg, HWND focus)
{
    HWND grid = nullptr;
    d.OnUi([&] { grid = ScreenThere() ? dlg.m_pGrid->GetSafeHwnd() : nullptr; });
    ASSERT_EQ(focus, grid) << "the keys on another control";
    const bool measuring = State(d) != 0;
    d.PressKey(VK_RETURN);
    d.OnUi([] {});
    ASSERT_TRUE(ScreenThere()) << "Enter on the grid ended the main screen";
    EXPECT_EQ(State(d) != 0, measuring) << "Enter on the grid sampled or stopped";
    EXPECT_EQ(d.FindDialog(kInputDlg), nullptr) << "Enter on the grid opened the input dialog";
    EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr) << "Enter on the grid asked";
    EXPECT_EQ(d.FocusedControl(), grid);
}

inline ::testing::AssertionResult OpenPad(platform::testing::UiDriver& d, const KeyboardProgram& program,
                                          HWND& settings)
{
    if (!d.Tap(kMainDlg, CTestMainDlg::IDC_PARAM)) return ::testing::AssertionFailure() << "no Para.";
    settings = d.WaitForDialog(kSettingsDlg, kWaitMs);
    if (!settings) return ::testing::AssertionFailure() << "no settings dialog";
    if (!d.Tap(kSettingsPage, program.padField)) return ::testing::AssertionFailure() << "no field";
    if (!d.WaitForDialog(IDD_MAINBOARD, kWaitMs)) return ::testing::AssertionFailure() << "no pad";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ClosePad(platform::testing::UiDriver& d, KeyboardClose close)
{
    const HWND pad = d.FindDialog(IDD_MAINBOARD);
    switch (close) {
    case KeyboardClose::Esc:
        d.PressKey(VK_ESCAPE);
        break;
    case KeyboardClose::Enter:
        d.PressKey(VK_RETURN);
        break;
    case KeyboardClose::OkKey:
        d.Tap(IDD_KEYBOARD, IDC_KEY_OK);
        break;
    case KeyboardClose::CancelKey:
        d.Tap(IDD_KEYBOARD, IDC_KEY_CANCEL);
        break;
    }
    if (!d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "the pad gone"))
        return ::testing::AssertionFailure() << "the pad stayed";
    return ::testing::AssertionSuccess();
}

// F3 in the window holding the keys: in the input dialog the program swaps it
// to Backspace, which deletes the last character typed (not in the crack
// number's, which takes the keys as they come); the input pad, the
// keyboard library's own window, takes the keys as they come (Enter and F9,
// Esc and F4 are its own) and F3 there changes nothing (its ← key deletes).
inline ::testing::AssertionResult F3Deletes(platform::testing::UiDriver& d, bool deletes)
{
    auto focusText = [&] {
        CString text;
        d.OnUi([&] {
            if (HWND focus = ::GetFocus()) CWnd::FromHandle(focus)->GetWindowText(text);
        });
        return text;
    };
    const CString before = focusText();
    if (before.IsEmpty()) return ::testing::AssertionFailure() << "no text where the keys are";
    d.PressKey(VK_F3);
    d.OnUi([] {});
    const CString after = focusText();
    const CString expected = deletes ? before.Left(before.GetLength() - 1) : before;
    if (after != expected)
        return ::testing::AssertionFailure() << "F3 made \"" << platform::text::WideToUtf8(before.GetString())
                                             << "\" \"" << platform::text::WideToUtf8(after.GetString()) << "\"";
    return ::testing::AssertionSuccess();
}

// Ends a settings dialog a failed step left up, so that the table can end.
inline void EndSettings(platform::testing::UiDriver& d, HWND settings)
{
    d.OnUi([&] {
        if (::IsWindow(settings)) ::PostMessage(settings, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    d.WaitUntil([&] { return !::IsWindow(settings); }, kWaitMs, "the settings dialog cancelled");
}

} // namespace keys

// The table: the input dialog while measuring (where the grid takes taps) and
// idle, the pad idle, each closed every way. Starts from the idle main screen
// with nothing measured, and the keyboard library bound.
inline void CheckKeysAfterKeyboard(platform::testing::UiDriver& d, CTestMainDlg& dlg, const KeysProgram& program,
                                   const KeyboardProgram& keyboard)
{
    using namespace keys;
    d.OnUi([&] { Screen() = dlg.GetSafeHwnd(); });
    // Points for the grid's cells.
    ASSERT_TRUE(Toggles(d, kInsert));
    ASSERT_TRUE(TakesAPoint(d, dlg));
    ASSERT_TRUE(TakesAPoint(d, dlg));
    for (const bool measuring : {true, false}) {
        for (const Keyboard window : {Keyboard::Input, Keyboard::Pad}) {
            if (measuring && (window == Keyboard::Pad || !keyboard.inputMeasuring)) continue;
            for (const KeyboardClose close :
                 {KeyboardClose::Esc, KeyboardClose::Enter, KeyboardClose::OkKey, KeyboardClose::CancelKey}) {
                SCOPED_TRACE(::testing::Message() << NameOf(window) << " closed by " << NameOf(close)
                                                  << (measuring ? " while measuring" : " while idle"));
                if ((State(d) != 0) != measuring) {
                    ASSERT_TRUE(Toggles(d, kInsert));
                }
                if (window == Keyboard::Input) {
                    // A button that waits for a point (NewCrack after a new crack) gets one.
                    if (keyboard.inputButton && !d.IsEnabled(kMainDlg, keyboard.inputButton)) {
                        ASSERT_TRUE(Toggles(d, kInsert));
                        ASSERT_TRUE(TakesAPoint(d, dlg));
                        ASSERT_TRUE(Toggles(d, kInsert));
                    }
                    HWND tapped = nullptr;
                    ASSERT_TRUE(OpenInput(d, dlg, keyboard, tapped));
                    // F3 where a field of the input dialog has the keys (the flaw
                    // program's input from a cell may leave them on none of its fields).
                    bool typing = false;
                    d.OnUi([&] {
                        const HWND focus = ::GetFocus();
                        typing = focus && ::GetParent(focus) == d.FindDialog(kInputDlg);
                    });
                    if (close == KeyboardClose::Esc && typing) {
                        ASSERT_TRUE(KeyIn(d, "12"));
                        EXPECT_TRUE(F3Deletes(d, !keyboard.inputKeysAsTheyCome)) << "in the input dialog";
                    }
                    ASSERT_TRUE(CloseInput(d, keyboard, close));
                    ASSERT_TRUE(ScreenThere()) << "the main screen ended";
                    // A button's command, however it ended, put the keys on Sample.
                    const HWND expected = keyboard.inputButton ? SampleButton(d, dlg) : tapped;
                    if (expected != SampleButton(d, dlg)) {
                        ASSERT_EQ(d.FocusedControl(), expected) << "the keys are not where they were before";
                        CheckEnterOnGrid(d, dlg, expected);
                        if (::testing::Test::HasFatalFailure()) return;
                    }
                    CheckTheKeys(d, dlg, program, expected);
                } else {
                    HWND settings = nullptr;
                    const ::testing::AssertionResult opened = OpenPad(d, keyboard, settings);
                    if (!opened) EndSettings(d, settings);
                    ASSERT_TRUE(opened);
                    if (close == KeyboardClose::Esc) {
                        EXPECT_TRUE(F3Deletes(d, false)) << "in the input pad";
                    }
                    const ::testing::AssertionResult closed = ClosePad(d, close);
                    if (!closed) EndSettings(d, settings);
                    ASSERT_TRUE(closed);
                    const HWND field = d.FindControl(kSettingsPage, keyboard.padField);
                    const HWND focus = d.FocusedControl();
                    EXPECT_EQ(focus, field) << "the keys are not back on the field";
                    bool shown = false;
                    d.OnUi([&] { shown = ::IsWindowVisible(focus) != FALSE; });
                    EXPECT_TRUE(shown) << "the keys are with a hidden window or none";
                    // Enter and Esc reach the settings dialog: each ends it.
                    const int key =
                        (close == KeyboardClose::Esc || close == KeyboardClose::OkKey) ? VK_RETURN : VK_ESCAPE;
                    d.PressKey(key);
                    const bool ended =
                        d.WaitUntil([&] { return !::IsWindow(settings); }, kWaitMs, "the settings dialog ended");
                    if (!ended) EndSettings(d, settings);
                    ASSERT_TRUE(ended) << (key == VK_RETURN ? "Enter" : "Esc") << " did not end the settings dialog";
                    CheckTheKeys(d, dlg, program);
                }
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// ---- The commands of the row ----
//
// A third table: each command of the row tapped while idle with a point
// measured, and ended every way that leaves the component as it is: the file
// browser closed by Esc and by its Cancel, the settings by Esc and by their
// Cancel, and Exit's and Retest's questions answered No by Esc and by a tap.
// Once the command has ended the keys are on Sample, shown: Enter starts a run
// and opens nothing (not the command's window again), Enter stops it, and the
// main screen's keys act as the table says.
//
// Save and Search (Exit while measuring) change nothing of the row and leave
// the keys where they were: on their button after a tap or Enter on it, so the
// next Enter saves or searches again and never stops the run; after F11, on
// the button that had them. Rows: Save tapped while idle (the cursor reading)
// and while measuring (a point), Save reached with F2 and pressed with Enter
// while measuring, F11 while Exit has the keys, Search tapped and pressed with
// Enter.
enum class Command { File, Para, Exit, Retest, Save };
enum class CommandEnd { Esc, CancelTap };

struct CommandCase {
    Command command;
    CommandEnd end;
};

constexpr CommandCase kCommandCases[] = {
    {Command::File, CommandEnd::Esc},   {Command::File, CommandEnd::CancelTap},
    {Command::Para, CommandEnd::Esc},   {Command::Para, CommandEnd::CancelTap},
    {Command::Exit, CommandEnd::Esc},   {Command::Exit, CommandEnd::CancelTap},
    {Command::Retest, CommandEnd::Esc}, {Command::Retest, CommandEnd::CancelTap},
};

enum class KeptBy { Tap, Enter, SaveKeyOnExit };

struct KeptCase {
    Command command; // Save or Exit (Search while measuring)
    bool measuring;
    KeptBy by;
};

constexpr KeptCase kKeptCases[] = {
    {Command::Save, false, KeptBy::Tap},  {Command::Save, true, KeptBy::Tap},
    {Command::Save, true, KeptBy::Enter}, {Command::Save, true, KeptBy::SaveKeyOnExit},
    {Command::Exit, true, KeptBy::Tap},   {Command::Exit, true, KeptBy::Enter},
};

namespace keys
{

inline const char* NameOf(Command c)
{
    switch (c) {
    case Command::File:
        return "File";
    case Command::Para:
        return "Para.";
    case Command::Exit:
        return "Exit";
    case Command::Retest:
        return "Retest";
    case Command::Save:
        return "Save";
    }
    return "";
}

inline const char* NameOf(CommandEnd e)
{
    switch (e) {
    case CommandEnd::Esc:
        return "Esc";
    case CommandEnd::CancelTap:
        return "a tap on its Cancel or No";
    }
    return "";
}

inline const char* NameOf(KeptBy b)
{
    switch (b) {
    case KeptBy::Tap:
        return "a tap";
    case KeptBy::Enter:
        return "F2 to it and Enter";
    case KeptBy::SaveKeyOnExit:
        return "F11 with the keys on Exit";
    }
    return "";
}

inline UINT ButtonOf(Command c)
{
    switch (c) {
    case Command::File:
        return CTestMainDlg::IDC_FILE;
    case Command::Para:
        return CTestMainDlg::IDC_PARAM;
    case Command::Exit:
        return CTestMainDlg::IDC_EXIT;
    case Command::Retest:
        return CTestMainDlg::IDC_RETEST;
    case Command::Save:
        return CTestMainDlg::IDC_SAVE;
    }
    return 0;
}

// The window the command opens (0: none).
inline UINT WindowOf(Command c)
{
    switch (c) {
    case Command::File:
        return IDD_FOLDERPANE;
    case Command::Para:
        return kSettingsDlg;
    case Command::Exit:
        return CPromptDlg::IDD;
    case Command::Retest:
        return CPromptReSample::IDD;
    case Command::Save:
        return 0;
    }
    return 0;
}

// Taps the command's button and ends the command as `end` says.
inline ::testing::AssertionResult RunCommand(platform::testing::UiDriver& d, Command command, CommandEnd end)
{
    if (!d.Tap(kMainDlg, ButtonOf(command))) return ::testing::AssertionFailure() << "no button";
    const UINT window = WindowOf(command);
    const HWND opened = d.WaitForDialog(window, kWaitMs);
    if (!opened) return ::testing::AssertionFailure() << "its window did not open";
    if (end == CommandEnd::Esc) {
        d.PressKey(VK_ESCAPE);
    } else if (!d.Tap(window, IDCANCEL)) {
        return ::testing::AssertionFailure() << "no Cancel";
    }
    if (!d.WaitUntil([&] { return !::IsWindow(opened); }, kWaitMs, "its window gone"))
        return ::testing::AssertionFailure() << "its window stayed";
    return ::testing::AssertionSuccess();
}

} // namespace keys

namespace keys
{

// F2 (Tab) until the keys are on `button`; false when they never come.
inline bool TabTo(platform::testing::UiDriver& d, HWND button)
{
    for (int i = 0; i < 8 && d.FocusedControl() != button; ++i)
        d.PressKey(VK_F2);
    return d.FocusedControl() == button;
}

// What Save or Search did: Save a point while measuring, the cursor reading
// while idle; Search leaves the run going and asks nothing.
inline ::testing::AssertionResult Did(platform::testing::UiDriver& d, Command command, bool measuring, int before)
{
    if (command == Command::Exit) {
        d.OnUi([] {});
        if (State(d) == 0) return ::testing::AssertionFailure() << "Search stopped the run";
        if (d.FindDialog(CPromptDlg::IDD)) return ::testing::AssertionFailure() << "Search asked";
        return ::testing::AssertionSuccess();
    }
    if (measuring) {
        if (!d.WaitUntil([&] { return g_UiState.m_nPointCounter == before + 1; }, kWaitMs, "the point taken"))
            return ::testing::AssertionFailure() << "Save took no point (counter " << Counter(d) << ")";
        if (State(d) == 0) return ::testing::AssertionFailure() << "Save stopped the run";
        return ::testing::AssertionSuccess();
    }
    if (!d.WaitUntil([] { return g_UiState.m_bModified != 0; }, kWaitMs, "the cursor reading taken"))
        return ::testing::AssertionFailure() << "Save took no reading";
    return ::testing::AssertionSuccess();
}

// One row of the kept table: the command, then Enter on where the keys are
// (for a tap and Enter, the command once more).
inline void CheckKeptKeys(platform::testing::UiDriver& d, CTestMainDlg& dlg, const KeysProgram& program,
                          const KeptCase& c)
{
    if ((State(d) != 0) != c.measuring) {
        ASSERT_TRUE(Toggles(d, kInsert));
    }
    if (c.measuring) {
        ASSERT_TRUE(
            d.WaitUntil([&] { return ScreenThere() && dlg.m_bRunReading != FALSE; }, kWaitMs, "a reading of the run"));
    }
    const UINT buttonId =
        c.by == KeptBy::SaveKeyOnExit ? static_cast<UINT>(CTestMainDlg::IDC_EXIT) : ButtonOf(c.command);
    const HWND button = d.FindControl(kMainDlg, buttonId);
    ASSERT_TRUE(button);
    d.OnUi([] { g_UiState.m_bModified = 0; });
    int before = Counter(d);
    switch (c.by) {
    case KeptBy::Tap:
        ASSERT_TRUE(d.Tap(kMainDlg, ButtonOf(c.command)));
        break;
    case KeptBy::Enter:
        ASSERT_TRUE(TabTo(d, button)) << "F2 never reached the button";
        d.PressKey(VK_RETURN);
        break;
    case KeptBy::SaveKeyOnExit:
        ASSERT_TRUE(TabTo(d, button)) << "F2 never reached Exit";
        d.PressKey(kSave);
        break;
    }
    ASSERT_TRUE(Did(d, c.command, c.measuring, before));
    ASSERT_TRUE(ScreenThere()) << "the main screen ended";
    ASSERT_EQ(d.FocusedControl(), button) << "the keys left the button";
    if (c.by != KeptBy::SaveKeyOnExit) {
        d.OnUi([] { g_UiState.m_bModified = 0; });
        before = Counter(d);
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(Did(d, c.command, c.measuring, before)) << "the next Enter";
        ASSERT_EQ(d.FocusedControl(), button) << "the keys left the button after the next Enter";
    }
    CheckTheKeys(d, dlg, program, button);
}

} // namespace keys

// Starts from the idle main screen with nothing measured and the file browser
// bound; `withSave`: the program shows Save on the row.
inline void CheckKeysAfterCommands(platform::testing::UiDriver& d, CTestMainDlg& dlg, const KeysProgram& program,
                                   bool withSave)
{
    using namespace keys;
    d.OnUi([&] { Screen() = dlg.GetSafeHwnd(); });
    ASSERT_TRUE(Toggles(d, kInsert));
    ASSERT_TRUE(TakesAPoint(d, dlg));
    ASSERT_TRUE(Toggles(d, kInsert));
    for (const KeptCase& c : kKeptCases) {
        if (c.command == Command::Save && c.by != KeptBy::SaveKeyOnExit && !withSave) continue;
        SCOPED_TRACE(::testing::Message() << NameOf(c.command) << (c.measuring ? " while measuring" : " while idle")
                                          << " by " << NameOf(c.by));
        CheckKeptKeys(d, dlg, program, c);
        if (::testing::Test::HasFatalFailure()) return;
    }
    if (State(d) != 0) {
        ASSERT_TRUE(Toggles(d, kInsert));
    }
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(::testing::Message() << NameOf(c.command) << " ended by " << NameOf(c.end));
        ASSERT_EQ(State(d), 0);
        ASSERT_TRUE(RunCommand(d, c.command, c.end));
        ASSERT_TRUE(ScreenThere()) << "the main screen ended";
        const HWND sample = SampleButton(d, dlg);
        ASSERT_EQ(d.FocusedControl(), sample) << "the keys are not on Sample";
        ASSERT_TRUE(Toggles(d, VK_RETURN));
        if (const UINT window = WindowOf(c.command)) {
            EXPECT_EQ(d.FindDialog(window), nullptr) << "Enter opened the command's window again";
        }
        ASSERT_TRUE(Toggles(d, VK_RETURN));
        CheckTheKeys(d, dlg, program);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

} // namespace r8test
