// The button panel's Blank while frames arrive, as a running program meets it.
// While sampling the panel shows only its upper row, as the instrument lays it
// out, so Blank lies out of reach there: only the button's message reaches the
// program (the control channel sends it), and the panel posts it on to the main
// screen. ClickBlank sends that message as the button's click does.
//
// CheckBlankWhileSampling, one table for the flaw and crack programs (the
// strength program's is in its measuring test): on the keys fixture's board,
// one reading, then a Blank right after F11 before that reading is counted,
// a reading, a Blank right after it was counted while the frames come a
// second apart (the view still carries the reading's name then), and a last
// reading. The readings become points 1, 2, 4 and 6 and points 3 and 5 are
// counted without one, whenever the Blank came.
#pragma once

#include <gtest/gtest.h>

#include "framework/ButtonPanel.h"
#include "framework/TestMainDlg.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiDriver.h"
#include "records/SonicComponent.h"
#include "tests/support/KeysAfterWindows.h"

namespace r8test
{

inline void ClickBlank(platform::testing::UiDriver& d, CTestMainDlg& dlg)
{
    d.OnUi([&] {
        CWnd* blank = dlg.m_pButtonPanel->GetDlgItem(CButtonPanel::IDC_PANEL_BUTTON4);
        dlg.m_pButtonPanel->SendMessage(WM_COMMAND, MAKEWPARAM(CButtonPanel::IDC_PANEL_BUTTON4, BN_CLICKED),
                                        reinterpret_cast<LPARAM>(blank->GetSafeHwnd()));
    });
}

// Starts from the idle main screen with nothing measured; `framePeriodMs` is
// the fixture's.
inline void CheckBlankWhileSampling(platform::testing::UiDriver& d, CTestMainDlg& dlg, int framePeriodMs)
{
    using namespace keys;
    d.OnUi([&] { Screen() = dlg.GetSafeHwnd(); });
    ASSERT_TRUE(Toggles(d, kInsert));
    ASSERT_TRUE(TakesAPoint(d, dlg));
    {
        SCOPED_TRACE("Blank right after F11, before its reading is counted");
        ASSERT_TRUE(d.WaitUntil([&] { return dlg.m_bRunReading != FALSE; }, kWaitMs, "a reading of the run"));
        d.PressKey(kSave);
        ClickBlank(d, dlg);
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nPointCounter >= 3; }, kWaitMs, "point 2 and blank 3"));
    }
    {
        SCOPED_TRACE("Blank right after a reading was counted, before the next frame");
        platform::testing::SetFramePeriod(1000);
        ASSERT_TRUE(TakesAPoint(d, dlg));
        ClickBlank(d, dlg);
        const bool counted = d.WaitUntil([] { return g_UiState.m_nPointCounter >= 5; }, kWaitMs, "blank 5 counted");
        platform::testing::SetFramePeriod(framePeriodMs);
        ASSERT_TRUE(counted);
    }
    ASSERT_TRUE(TakesAPoint(d, dlg));
    ASSERT_TRUE(Toggles(d, kInsert));
    d.OnUi([&] {
        dlg.SelectCurrentComponent();
        ASSERT_NE(dlg.m_pComponent, nullptr);
        const CSonicComponent& c = *dlg.m_pComponent;
        EXPECT_EQ(g_UiState.m_nPointCounter, 6);
        ASSERT_EQ(c.m_nPointCount, 6);
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(c.m_arrPoints[k - 1].m_nValid, (k == 3 || k == 5) ? 0 : 1) << "point " << k;
    });
}

} // namespace r8test
