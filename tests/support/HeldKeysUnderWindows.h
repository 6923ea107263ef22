// A key held on a testing program's main screen as a window comes over it:
// Insert, F11, Up and Enter, each pressed while measuring and held as the
// program's message box (shown from the main dialog's loop, as the battery
// warning's timer shows it) or a worker's box comes, let go under the window,
// which Esc then closes. The main screen's own repeat of a held key (Up steps
// the threshold after half a second, then every 10 ms) runs neither under the
// window nor after it, the key reads up, and once the window is gone the keys
// act as the README's key table says (KeysAfterWindows.h's CheckTheKeys).
// Before, the release went to the window over the screen and the threshold
// went on climbing until some other key was let go on the screen.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "acquisition/Sample.h"
#include "platform/base/VirtualClock.h"
#include "platform/threads/ThreadQueue.h"
#include "tests/support/KeysAfterWindows.h"

namespace r8test
{

namespace held
{

// Held `ms` on the virtual clock, each 10 ms step's due timers taken before
// the next, as UiDriver::PressKey holds a key.
inline void Hold(platform::testing::UiDriver& d, int ms)
{
    for (int held = 0; held < ms; held += 10) {
        platform::clock::AdvanceMs(10);
        d.WaitUntil(
            [] {
                return platform::ui::WindowManager::Get().NextTimerTick(GetCurrentThreadId()) >
                       platform::clock::TickMs();
            },
            keys::kWaitMs, "the timers due while the key is held");
    }
}

// The acquisition thread's threshold once it has taken what was posted to it.
inline SHORT Threshold(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    DWORD sampler = 0;
    CSample* sample = nullptr;
    d.OnUi([&] {
        if (!keys::ScreenThere()) return;
        sampler = dlg.GetSampleThreadId();
        sample = dlg.GetSample();
    });
    if (!sample) return -1;
    d.WaitUntil(
        [&] {
            const auto queue = platform::FindQueue(sampler);
            return !queue || !queue->HasPosted();
        },
        keys::kWaitMs, "the acquisition thread's messages taken");
    return sample->GetThreshold();
}

inline bool KeyReadsUp(platform::testing::UiDriver& d, int vk)
{
    bool up = false;
    d.OnUi([&] { up = ::GetKeyState(vk) >= 0 && ::GetAsyncKeyState(vk) >= 0; });
    return up;
}

} // namespace held

inline void CheckHeldKeysUnderWindows(platform::testing::UiDriver& d, CTestMainDlg& dlg, const KeysProgram& program)
{
    using namespace keys;
    d.OnUi([&] { Screen() = dlg.GetSafeHwnd(); });
    const struct {
        int vk;
        const char* name;
    } heldKeys[] = {{kInsert, "Insert"}, {kSave, "F11"}, {VK_UP, "Up"}, {VK_RETURN, "Enter"}};
    for (const auto& key : heldKeys) {
        for (const Over over : {Over::MessageBox, Over::WorkersBox}) {
            SCOPED_TRACE(::testing::Message() << key.name << " held as " << NameOf(over) << " comes");
            if (State(d) == 0) {
                ASSERT_TRUE(Toggles(d, kInsert));
            }
            if (key.vk == kSave) {
                ASSERT_TRUE(d.WaitUntil([&] { return ScreenThere() && dlg.m_bRunReading != FALSE; }, kWaitMs,
                                        "a reading of the run"));
            }
            const SHORT before = held::Threshold(d, dlg);
            d.KeyDown(key.vk);
            // Up's own step, before the window comes.
            if (key.vk == VK_UP) {
                EXPECT_TRUE(d.WaitUntil([&] { return held::Threshold(d, dlg) != before; }, kWaitMs, "Up's step"));
            }
            std::thread worker;
            const auto answer = std::make_shared<std::atomic<int>>(-1);
            const bool opened = Open(d, dlg, over, worker, answer);
            if (!opened) {
                d.KeyUp(key.vk);
                FinishWorker(d, worker, answer);
            }
            ASSERT_TRUE(opened) << "it did not open";
            const SHORT under = held::Threshold(d, dlg);
            // Past the screen's first repeat, then let go under the window.
            held::Hold(d, 700);
            d.KeyUp(key.vk);
            EXPECT_EQ(held::Threshold(d, dlg), under) << "the held key repeated under the window";
            const ::testing::AssertionResult closed = CloseIt(d, dlg, over, Close::Esc, worker, answer);
            FinishWorker(d, worker, answer);
            ASSERT_TRUE(ScreenThere()) << "the main screen ended";
            ASSERT_TRUE(closed);
            held::Hold(d, 300);
            EXPECT_EQ(held::Threshold(d, dlg), under) << "the held key repeated after the window";
            EXPECT_TRUE(held::KeyReadsUp(d, key.vk));
            d.OnUi([&] {
                if (ScreenThere()) dlg.GotoDlgCtrl(&dlg.m_btnSample);
            });
            CheckTheKeys(d, dlg, program);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

} // namespace r8test
