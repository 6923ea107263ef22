// A testing program that could not open the acquisition board at its start
// (another program holds it): its notice is answered, and every way to start
// a run after that shows the notice again and starts none, the same in the
// three programs, whose measuring flow is shared.
#pragma once

#include <gtest/gtest.h>

#include "framework/UiState.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/MainDialogRun.h"

namespace r8test
{

inline constexpr const TCHAR* kNoBoardNotice = u"不能打开FPGA采集接口";

// The board of the image is missing for as long as it lives.
class BoardMissing
{
public:
    BoardMissing() { platform::testing::SetAcquisitionPresent(false); }
    ~BoardMissing() { platform::testing::SetAcquisitionPresent(true); }
    BoardMissing(const BoardMissing&) = delete;
    BoardMissing& operator=(const BoardMissing&) = delete;
};

// The notice shows (a box owned by the main dialog or one of its own).
inline bool NoBoardNoticeShown(platform::testing::UiDriver& d)
{
    for (const platform::testing::WindowInfo& w : d.ListWindows())
        if (w.visible && w.text.Find(kNoBoardNotice) >= 0) return true;
    return false;
}

// The notice that is up now, answered with Enter; false when none came.
inline bool AnswerNoBoardNotice(platform::testing::UiDriver& d, int waitMs)
{
    HWND box = d.WaitForMessageBox(kNoBoardNotice, waitMs);
    if (!box) return false;
    d.PressKey(VK_RETURN);
    return d.WaitUntil([&] { return !::IsWindow(box); }, waitMs, "the notice answered");
}

// Sample tapped and Insert pressed (PC Insert is the keypad's F13) after the
// start's notice: each shows the notice again, and the program stays idle with
// Sample and Save as they were; the focus is back on Sample once it is
// answered, so the next key is the program's.
template <class Dlg> void ExpectNoRunWithoutTheBoard(platform::testing::UiSession& ui, int waitMs)
{
    BoardMissing missing;
    RunMainDialog<Dlg>(ui, [&](platform::testing::UiDriver& d, Dlg&) {
        ASSERT_TRUE(AnswerNoBoardNotice(d, waitMs)) << "the start's notice";
        const CString sample = d.Text(Dlg::IDD, Dlg::IDC_SAMPLE);
        const bool save = d.IsEnabled(Dlg::IDD, Dlg::IDC_SAVE);
        const struct {
            const char* what;
            bool tap;
        } ways[] = {{"Sample tapped", true}, {"Insert", false}};
        for (const auto& way : ways) {
            SCOPED_TRACE(way.what);
            if (way.tap)
                ASSERT_TRUE(d.Tap(Dlg::IDD, Dlg::IDC_SAMPLE));
            else
                d.PressKey(VK_F13);
            // Whichever comes: the notice, or a run.
            ASSERT_TRUE(d.WaitUntil([&] { return NoBoardNoticeShown(d) || g_UiState.m_nSampleState != 0; }, waitMs,
                                    "the notice or a run"));
            SHORT state = -1;
            d.OnUi([&] { state = g_UiState.m_nSampleState; });
            EXPECT_EQ(state, 0) << "a run started without the board";
            ASSERT_TRUE(AnswerNoBoardNotice(d, waitMs)) << "no notice";
            d.OnUi([&] { state = g_UiState.m_nSampleState; });
            EXPECT_EQ(state, 0);
            EXPECT_EQ(d.Text(Dlg::IDD, Dlg::IDC_SAMPLE), sample);
            EXPECT_EQ(d.IsEnabled(Dlg::IDD, Dlg::IDC_SAVE), save);
            EXPECT_EQ(d.FocusedControl(), d.FindControl(Dlg::IDD, Dlg::IDC_SAMPLE));
        }
    });
}

} // namespace r8test
