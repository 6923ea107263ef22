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
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/TestApp.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/text/Codepage.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowManager.h"

namespace r8test {

// What sets a program apart here.
struct KeysProgram {
    int capacity = 0;                    // points a component takes
    bool retestQuestionMeasuring = false;  // F1 asks while measuring (the flaw program)
};

namespace keys {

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
    case Over::Panel: return "the button panel";
    case Over::RetestQuestion: return "the re-test question";
    case Over::MessageBox: return "the message box";
    case Over::WorkersBox: return "a worker's box";
    }
    return "";
}

inline const char* NameOf(Close c)
{
    switch (c) {
    case Close::Esc: return "Esc";
    case Close::Enter: return "Enter";
    case Close::Tap: return "a tap";
    case Close::Insert: return "Insert";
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

inline bool ScreenThere() { return ::IsWindow(Screen()) != FALSE; }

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

// After a window closed: the keys are on a shown window of the main screen,
// Sample, and act as the key table says.
inline void CheckTheKeys(platform::testing::UiDriver& d, CTestMainDlg& dlg, const KeysProgram& program)
{
    ASSERT_TRUE(ScreenThere()) << "the main screen ended";
    HWND sample = nullptr;
    d.OnUi([&] { sample = ScreenThere() ? dlg.m_btnSample.GetSafeHwnd() : nullptr; });
    HWND focus = d.FocusedControl();
    EXPECT_EQ(focus, sample) << "the keys are not on Sample";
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
        // the view shows it, so room is left for one).
        if (roomForAPoint()) {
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
    if (answer->load() != -1) worker.join();
    else worker.detach();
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
    case Close::Esc: d.PressKey(VK_ESCAPE); break;
    case Close::Enter: d.PressKey(VK_RETURN); break;
    case Close::Insert: d.PressKey(kInsert); break;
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
        case Over::RetestQuestion: d.Tap(CPromptReSample::IDD, IDCANCEL); break;
        case Over::MessageBox: d.Tap(CPromptDlg::IDD, IDOK); break;
        case Over::WorkersBox: d.Answer(IDOK); break;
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

}  // namespace keys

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

}  // namespace r8test
