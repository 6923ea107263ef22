// The keys after a window over the flaw program's main screen closes
// (tests/support/KeysAfterWindows.h): the program's own main dialog with its
// globals, in a fresh image, on the simulated board with frames arriving.
#include <gtest/gtest.h>

#include <cstring>

#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/BlankWhileSampling.h"
#include "tests/support/FramesDrawnWhole.h"
#include "tests/support/GridTapKeys.h"
#include "tests/support/KeysAfterWindows.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/SettingsPageKeys.h"

namespace {

using platform::testing::UiDriver;

// The program in the session's image, its parameters (`lines` of 10 points)
// and the board's frames.
void PrepareKeysScreen(int lines = 10, int pointsPerLine = 10)
{
    InstallProgram(kFlawProgramFolder, FALSE);
    platform::testing::InsertCard();
    r8test::PrepareKeysBoardAndScreen(200.0, 4.3);
    CFlawPara para;
    para.m_nLines = static_cast<WORD>(lines);
    para.m_nPointsPerLine = static_cast<WORD>(pointsPerLine);
    para.m_fDistance = 200.0f;
    para.m_fInterval = 0.4f;
    para.m_nSampleLength = 2048;
    para.m_fZeroTime = 10.0f;
    para.m_nChannel = 1;
    std::memset(para.m_szProject, 0, sizeof para.m_szProject);
    std::memcpy(para.m_szProject, "KEYS", 4);
    ASSERT_TRUE(para.Save(kFlawParaFile));
    PrepareFlawParameters();
}

constexpr r8test::KeysProgram kFlaw{.capacity = 100, .retestQuestionMeasuring = true};

TEST(FlawKeys, AfterEachWindowOverTheMainScreenClosesTheKeysActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) { r8test::CheckKeysAfterWindows(d, dlg, kFlaw); });
}

// The point input from a tap on a distance cell, also while measuring (the
// grid takes taps then), and the pad over the settings page's distance.
TEST(FlawKeys, AfterTheSoftKeyboardClosesTheKeysActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        r8test::CheckKeysAfterKeyboard(
            d, dlg, kFlaw,
            {.inputColumn = 1, .inputMeasuring = true,
             .padField = static_cast<UINT>(r8test::SettingsKeysCaseOf("flaw").field)});
    });
    r8test::UnbindHelperLibraries(theApp);
}

// A tap on a point's distance cell while measuring, in a component measured
// in part and in one complete (2 lines of 2 points), with the keys on the grid
// and on a button before it: the point input opens each time, its distance to
// type only in the complete one, and holds the keys
// (tests/support/GridTapKeys.h).
TEST(FlawKeys, OverATappedCellTheKeysAreTheInputDialogsAlone)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen(2, 2);
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        r8test::CheckKeysOverAGridTap(d, dlg,
                                      {.capacity = 4, .column = 1, .otherColumn = 2, .opens = true,
                                       .opensMeasuring = true, .distance = CPointInputDlg::IDC_DISTANCE});
    });
    r8test::UnbindHelperLibraries(theApp);
}

// Each command of the row tapped and ended without a change (the file browser
// and the settings closed, the questions answered No): the keys on Sample;
// Save and Search: the keys where they were.
TEST(FlawKeys, AfterEachCommandEndsTheKeysAreOnSampleAndActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        r8test::CheckKeysAfterCommands(d, dlg, kFlaw, true);
    });
    r8test::UnbindHelperLibraries(theApp);
}

// The panel's Blank while frames arrive, right after F11 and right after a
// reading was counted (tests/support/BlankWhileSampling.h).
TEST(FlawKeys, BlankWhileSamplingCountsThePointAfterTheReadingsAskedFor)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) { r8test::CheckBlankWhileSampling(d, dlg, 5); });
}

// The waveform view (tests/support/FramesDrawnWhole.h): each frame drawn over
// the last one's picture is the frame drawn whole.
TEST(FlawFrames, EachFrameDrawnOverTheLastIsTheFrameDrawnWhole)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    using Dlg = r8test::FrameCountedDlg<CFlawDlg>;
    RunMainDialog<Dlg>(ui, [&](UiDriver& d, Dlg& dlg) {
        r8test::CheckFramesDrawnWhole(d, dlg, {.firstPointName = "001-01", .nextPointName = "001-02"});
    });
}

}  // namespace

