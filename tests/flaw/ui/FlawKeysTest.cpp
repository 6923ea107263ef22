// The keys after a window over the flaw program's main screen closes
// (tests/support/KeysAfterWindows.h): the program's own main dialog with its
// globals, in a fresh image, on the simulated board with frames arriving.
#include <gtest/gtest.h>

#include <cstring>

#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/DataNames.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/BlankWhileSampling.h"
#include "tests/support/FramesDrawnWhole.h"
#include "tests/support/GridTapKeys.h"
#include "tests/support/HeldKeysUnderWindows.h"
#include "tests/support/KeysAfterWindows.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/PanelUnderWindows.h"
#include "tests/support/SettingsPageKeys.h"

namespace
{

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

// A key held on the main screen while measuring as a message box comes over
// it (tests/support/HeldKeysUnderWindows.h).
TEST(FlawKeys, AKeyHeldAsAWindowComesOverTheMainScreenRepeatsNeitherUnderItNorAfter)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) { r8test::CheckHeldKeysUnderWindows(d, dlg, kFlaw); });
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
        r8test::CheckKeysAfterKeyboard(d, dlg, kFlaw,
                                       {.inputColumn = 1,
                                        .inputMeasuring = true,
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
                                      {.capacity = 4,
                                       .column = 1,
                                       .otherColumn = 2,
                                       .opens = true,
                                       .opensMeasuring = true,
                                       .distance = CPointInputDlg::IDC_DISTANCE});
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
    RunMainDialog<CFlawDlg>(ui,
                            [&](UiDriver& d, CFlawDlg& dlg) { r8test::CheckKeysAfterCommands(d, dlg, kFlaw, true); });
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

// The button panel up as a window comes over the main screen by itself (the
// component-full message a frame or the panel's Save brings up, a worker's
// box), in a component of 3 points (tests/support/PanelUnderWindows.h):
// neither a tap on the panel nor the stylus held on it reaches it while the
// window is up, and it steps again once the window is gone.
TEST(FlawPanel, NothingReachesThePanelUnderAWindowAndItStepsAgainAfter)
{
    using r8test::panel::Act;
    using r8test::panel::Over;
    platform::testing::UiSession ui;
    PrepareKeysScreen(1, 3);
    int row = 0;
    for (const Over over : {Over::FullByAFrame, Over::FullByThePanelsSave, Over::WorkersBox}) {
        for (const Act act : {Act::TapSave, Act::TapStep, Act::HoldStep}) {
            // The tap that brings the message up is the stylus.
            if (over == Over::FullByThePanelsSave && act == Act::HoldStep) continue;
            SCOPED_TRACE(::testing::Message()
                         << r8test::panel::NameOf(act) << " as " << r8test::panel::NameOf(over) << " comes");
            // Each row measures a component of its own from an idle screen.
            platform::testing::SetStopFrames(false);
            StartScreenState(true);
            g_UiState.m_nPointCounter = 0;
            g_UiState.m_bModified = 0;
            CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent,
                           CString(u"PANEL-") + CString(static_cast<TCHAR>(u'A' + row++)));
            RunMainDialog<CFlawDlg>(
                ui, [&](UiDriver& d, CFlawDlg& dlg) { r8test::CheckPanelUnderAWindow(d, dlg, 3, over, act); });
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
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

} // namespace
