// The button panel of a testing program's main screen while a window comes
// over the screen by itself as frames arrive: the component-full message
// brought up by the frame after the last point (Blank tapped on the panel for
// it), the same message brought up by a tap on the panel's Save in the full
// component, and a worker's box. With the panel up, a tap on its Save or on its
// first step button made as the window comes (queued right behind the frame or
// the pick that brings the message up; over a box, where the box leaves the
// button in view), and the stylus held on the step button as the window comes,
// past the panel's first repeat, then lifted over the window: nothing reaches
// the panel while the window is up (the waveform does not pan, no second
// reading is asked for, nothing is taken into the component), nor after it
// (the held button's repeat is over); once the window is gone a tap on the
// panel steps again. Before, a window disabled only the main screen: the
// panel, a pop-up the screen owns, took the taps beneath it and ran its repeat
// on under it, and for ever after a worker's box, whose stylus release never
// passed through the panel.
//
// The main dialog runs on the simulated board (the keys fixture's frames);
// keys and taps go through the real input path.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <atomic>
#include <memory>
#include <thread>

#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/ButtonPanel.h"
#include "framework/PromptDlg.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/CursorPick.h"
#include "tests/support/HeldKeysUnderWindows.h"
#include "tests/support/KeysAfterWindows.h"

namespace r8test
{

namespace panel
{

enum class Over { FullByAFrame, FullByThePanelsSave, WorkersBox };
enum class Act { TapSave, TapStep, HoldStep };

inline const char* NameOf(Over o)
{
    switch (o) {
    case Over::FullByAFrame:
        return "the full-component message a frame brings up";
    case Over::FullByThePanelsSave:
        return "the full-component message the panel's Save brings up";
    case Over::WorkersBox:
        return "a worker's box";
    }
    return "";
}

inline const char* NameOf(Act a)
{
    switch (a) {
    case Act::TapSave:
        return "a tap on the panel's Save";
    case Act::TapStep:
        return "a tap on the panel's step";
    case Act::HoldStep:
        return "the stylus held on the panel's step, lifted over the window";
    }
    return "";
}

constexpr UINT kStep = CButtonPanel::IDC_PANEL_BUTTON1; // Wave <- while idle, baseline up while sampling
constexpr UINT kSave = CButtonPanel::IDC_PANEL_BUTTON4; // Save while idle, Blank while sampling
constexpr const TCHAR* kWorkersText = u"工作线程的消息";

inline CRect ScreenRectOf(platform::testing::UiDriver& d, HWND hwnd)
{
    CRect r;
    d.OnUi([&] { ::GetWindowRect(hwnd, &r); });
    return r;
}

inline CPoint CentreOfButton(platform::testing::UiDriver& d, UINT id)
{
    return ScreenRectOf(d, d.FindControl(CButtonPanel::IDD, id)).CenterPoint();
}

// The waveform's pan (its panel steps while idle).
inline SHORT Pan(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    SHORT pan = 0;
    d.OnUi([&] {
        if (keys::ScreenThere()) pan = dlg.m_pWaveView->m_nPan;
    });
    return pan;
}

inline int Modified(platform::testing::UiDriver& d)
{
    int modified = 0;
    d.OnUi([&] { modified = g_UiState.m_bModified; });
    return modified;
}

// A point of panel button `id` that window `over` leaves in view.
inline bool PointBeside(platform::testing::UiDriver& d, UINT id, HWND over, CPoint& at)
{
    const CRect button = ScreenRectOf(d, d.FindControl(CButtonPanel::IDD, id));
    const CRect window = ScreenRectOf(d, over);
    for (int y = button.top + 1; y < button.bottom - 1; y += 2)
        for (int x = button.left + 1; x < button.right - 1; x += 2)
            if (!window.PtInRect(CPoint(x, y))) {
                at = CPoint(x, y);
                return true;
            }
    return false;
}

// A tap at `at` queued on the UI thread right behind `message` for `hwnd` as
// soon as that waits in the queue: the tap a user makes just as a frame, or a
// pick on its way, brings up a window. Looks from the UI thread's own loop
// until it has tapped or is dropped.
class TapBehind
{
public:
    TapBehind(platform::testing::UiDriver& d, HWND hwnd, UINT message, CPoint at)
        : m_state(std::make_shared<State>(hwnd, message, at))
    {
        Look(d, m_state);
    }
    ~TapBehind() { m_state->stop = true; }
    bool Tapped() const { return m_state->tapped.load(); }

private:
    struct State {
        State(HWND h, UINT m, CPoint p) : hwnd(h), message(m), at(p) {}
        HWND hwnd;
        UINT message;
        CPoint at;
        std::atomic<bool> tapped{false};
        std::atomic<bool> stop{false};
    };

    static void Look(platform::testing::UiDriver& d, const std::shared_ptr<State>& state)
    {
        d.Later([&d, state] {
            if (state->stop || state->tapped) return;
            // The next look is queued first: a message posted after this look
            // still finds one ahead of it.
            Look(d, state);
            MSG queued;
            if (!::PeekMessage(&queued, state->hwnd, state->message, state->message, PM_NOREMOVE)) return;
            const QPoint at(state->at.x, state->at.y);
            platform::ui::StylusInput(platform::ui::Stylus::Down, at);
            platform::ui::StylusInput(platform::ui::Stylus::Up, at);
            state->tapped = true;
        });
    }

    std::shared_ptr<State> m_state;
};

// The window over the screen once it is up: the program's message or the box.
inline HWND WaitForWindow(platform::testing::UiDriver& d, Over over)
{
    return over == Over::WorkersBox ? d.WaitForMessageBox(kWorkersText, keys::kWaitMs)
                                    : d.WaitForDialog(CPromptDlg::IDD, keys::kWaitMs);
}

} // namespace panel

// The panel called up by the waveform's corner.
inline ::testing::AssertionResult OpenPanel(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    std::thread none;
    const auto noAnswer = std::make_shared<std::atomic<int>>(-1);
    if (!keys::Open(d, dlg, keys::Over::Panel, none, noAnswer)) return ::testing::AssertionFailure() << "no panel";
    return ::testing::AssertionSuccess();
}

// One row, from the idle main screen with nothing measured in a component of
// `capacity` points; ends idle.
inline void CheckPanelUnderAWindow(platform::testing::UiDriver& d, CTestMainDlg& dlg, int capacity, panel::Over over,
                                   panel::Act act)
{
    using keys::kInsert;
    using keys::kWaitMs;
    using panel::Act;
    using panel::Over;
    namespace bench = platform::testing;
    d.OnUi([&] { keys::Screen() = dlg.GetSafeHwnd(); });
    ASSERT_TRUE(keys::Toggles(d, kInsert));
    switch (over) {
    case Over::FullByAFrame:
        for (int k = 1; k < capacity; ++k)
            ASSERT_TRUE(keys::TakesAPoint(d, dlg));
        // No frame on its way: the one that finds the component full comes
        // when the row lets the frames go on.
        bench::SetStopFrames(true);
        ASSERT_TRUE(d.WaitUntil([] { return platform::devices::FpgaBoard::Instance().Snapshot().Capturing(); }, kWaitMs,
                                "no frame on its way"));
        ASSERT_TRUE(OpenPanel(d, dlg));
        // Blank takes the last point.
        ASSERT_TRUE(d.Tap(CButtonPanel::IDD, panel::kSave));
        ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter == capacity; }, kWaitMs, "the blank counted"));
        break;
    case Over::FullByThePanelsSave:
        for (int k = 1; k <= capacity; ++k)
            ASSERT_TRUE(keys::TakesAPoint(d, dlg));
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs)) << "no full-component message";
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr && keys::State(d) == 0; },
                                kWaitMs, "the message answered, idle"));
        ASSERT_TRUE(OpenPanel(d, dlg));
        break;
    case Over::WorkersBox:
        ASSERT_TRUE(keys::TakesAPoint(d, dlg));
        ASSERT_TRUE(keys::Toggles(d, kInsert));
        ASSERT_TRUE(OpenPanel(d, dlg));
        break;
    }
    const CPoint step = panel::CentreOfButton(d, panel::kStep);
    const CPoint target = act == Act::TapSave ? panel::CentreOfButton(d, panel::kSave) : step;
    const int modifiedBefore = panel::Modified(d);
    SHORT pan = panel::Pan(d, dlg);

    std::thread worker;
    const auto answer = std::make_shared<std::atomic<int>>(-1);
    auto showWorkersBox = [&] {
        worker = std::thread([answer] { *answer = ::MessageBox(nullptr, panel::kWorkersText, u"", MB_OK); });
    };
    HWND window = nullptr;
    if (act == Act::HoldStep) {
        d.StylusDown(step.x, step.y);
        if (over == Over::FullByAFrame)
            bench::SetStopFrames(false);
        else
            showWorkersBox();
        window = panel::WaitForWindow(d, over);
        // What the held button did before the window came is its own.
        pan = panel::Pan(d, dlg);
    } else if (over == Over::WorkersBox) {
        showWorkersBox();
        window = panel::WaitForWindow(d, over);
        CPoint beside;
        if (window && !panel::PointBeside(d, act == Act::TapSave ? panel::kSave : panel::kStep, window, beside))
            ADD_FAILURE() << "the box covers the whole button";
        else if (window)
            d.TapAt(beside.x, beside.y);
    } else {
        HWND mainWnd = nullptr;
        d.OnUi([&] { mainWnd = dlg.GetSafeHwnd(); });
        const UINT bringsItUp = over == Over::FullByAFrame ? WM_FRAME_READY : WM_WAVE_PICK;
        panel::TapBehind tap(d, mainWnd, bringsItUp, target);
        if (over == Over::FullByAFrame)
            bench::SetStopFrames(false);
        else
            EXPECT_TRUE(d.Tap(CButtonPanel::IDD, panel::kSave));
        window = panel::WaitForWindow(d, over);
        EXPECT_TRUE(d.WaitUntil([&] { return tap.Tapped(); }, kWaitMs, "the tap as the window comes"));
    }
    if (!window) keys::FinishWorker(d, worker, answer);
    ASSERT_NE(window, nullptr) << "the window did not come";
    if (act == Act::HoldStep) {
        // Past the panel's first repeat, then lifted over the window.
        held::Hold(d, 700);
        const CPoint lift = panel::ScreenRectOf(d, window).CenterPoint();
        d.StylusUp(lift.x, lift.y);
    }
    TakeQueuedMessages(d);
    EXPECT_EQ(panel::Pan(d, dlg), pan) << "the panel stepped under the window";

    if (over == Over::WorkersBox) {
        EXPECT_TRUE(d.Answer(IDOK));
        EXPECT_TRUE(d.WaitUntil([&] { return answer->load() != -1; }, kWaitMs, "the box answered"));
        keys::FinishWorker(d, worker, answer);
    }
    // Each message answered as it comes: the one that came by itself, and one
    // more for every reading asked for under it (refused in the full component).
    int told = 0;
    for (int round = 0; round < 4; ++round) {
        TakeQueuedMessages(d);
        held::Hold(d, 100);
        const HWND message = d.FindDialog(CPromptDlg::IDD);
        if (!message) break;
        ++told;
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(
            d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) != message; }, kWaitMs, "the message closed"));
    }
    EXPECT_EQ(told, over == Over::WorkersBox ? 0 : 1) << "a reading was asked for under the window";
    held::Hold(d, 300);
    EXPECT_EQ(panel::Pan(d, dlg), pan) << "the panel stepped after the window";
    if (over == Over::WorkersBox) {
        EXPECT_EQ(panel::Modified(d), modifiedBefore) << "a reading taken under the box";
    }

    // The panel steps again.
    ASSERT_TRUE(keys::ScreenThere());
    if (!keys::PanelShown(d, dlg)) {
        ASSERT_TRUE(OpenPanel(d, dlg));
    }
    d.TapAt(step.x, step.y);
    EXPECT_TRUE(d.WaitUntil([&] { return panel::Pan(d, dlg) != pan; }, kWaitMs, "the panel steps again"));
    EXPECT_EQ(keys::State(d), 0);
}

} // namespace r8test
