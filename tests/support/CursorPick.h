// A cursor reading taken while idle, as the operator takes it: the cursor set
// by a tap on the waveform, then Save in one of its forms (F11, the Save
// command, the button panel's Save, which the corner of the waveform calls up).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "acquisition/WaveView.h"
#include "framework/ButtonPanel.h"
#include "framework/TestMainDlg.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/ui/WindowApi.h"

namespace r8test
{

// A tap at (fx, fy) of the waveform's data rectangle (fractions of it).
inline void TapInPlot(platform::testing::UiDriver& d, CTestMainDlg& dlg, double fx, double fy)
{
    CPoint at;
    d.OnUi([&] {
        CRect r = dlg.m_pWaveView->m_rcData;
        dlg.m_pWaveView->ClientToScreen(&r);
        at = CPoint(r.left + static_cast<int>(r.Width() * fx), r.top + static_cast<int>(r.Height() * fy));
    });
    d.TapAt(at.x, at.y);
}

inline bool PanelShown(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    bool shown = false;
    d.OnUi([&] { shown = dlg.m_pButtonPanel->IsWindowVisible() != FALSE; });
    return shown;
}

// Whatever the UI thread was given so far, and what that posts in turn (the
// view's answer to a pick), handled: rounds through its own queue.
inline void TakeQueuedMessages(platform::testing::UiDriver& d)
{
    for (int round = 0; round < 3; ++round) {
        std::atomic<bool> reached{false};
        d.Later([&] { reached = true; });
        ASSERT_TRUE(d.WaitUntil([&] { return reached.load(); }, 30000, "the queue taken"));
    }
}

// The ways a cursor reading is taken while idle.
enum class PickBy { PanelSave, F11, SaveCommand };

inline const char* PickName(PickBy by)
{
    switch (by) {
    case PickBy::PanelSave:
        return "the panel's Save";
    case PickBy::F11:
        return "F11";
    case PickBy::SaveCommand:
        return "the Save command";
    }
    return "";
}

// Save in the form `by` (the cursor already set): the panel is called up by
// the waveform's corner for its Save; the Save command comes as its button's
// click (a program that hides the button still takes its command).
inline void SaveBy(platform::testing::UiDriver& d, CTestMainDlg& dlg, PickBy by)
{
    switch (by) {
    case PickBy::PanelSave:
        TapInPlot(d, dlg, 0.995, 0.99);
        ASSERT_TRUE(d.WaitUntil([&] { return PanelShown(d, dlg); }, 30000, "the panel shows"));
        ASSERT_TRUE(d.Tap(CButtonPanel::IDD, CButtonPanel::IDC_PANEL_BUTTON4));
        break;
    case PickBy::F11:
        d.PressKey(VK_F11);
        break;
    case PickBy::SaveCommand:
        d.OnUi([&] {
            dlg.PostMessage(WM_COMMAND, MAKEWPARAM(CTestMainDlg::IDC_SAVE, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dlg.m_btnSave.GetSafeHwnd()));
        });
        break;
    }
}

} // namespace r8test
