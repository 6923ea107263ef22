// The keys after a window over the strength program's main screen closes
// (tests/support/KeysAfterWindows.h): the program's own main dialog with its
// globals, in a fresh image, on the simulated board with frames arriving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/SysPara.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiSession.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/support/FramesDrawnWhole.h"
#include "tests/support/GridTapKeys.h"
#include "tests/support/HeldKeysUnderWindows.h"
#include "tests/support/KeysAfterWindows.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/SettingsPageKeys.h"

extern CSysPara g_SysPara;
extern CTestPara g_TestPara;

namespace
{

using platform::testing::UiDriver;

// The program in the session's image, its parameters and the board's frames.
void PrepareKeysScreen(platform::testing::UiSession& ui)
{
    InstallProgram(kStrengthProgramFolder, TRUE);
    const char* source = std::getenv("R8_SOURCE_DIR");
    const std::string curves =
        "python3 '" + std::string(source ? source : ".") + "/tools/make-curves.py' '" + ui.Image().Root() + "'";
    ASSERT_EQ(std::system(curves.c_str()), 0);
    r8test::PrepareKeysBoardAndScreen(200.0, 4.0);
    g_UiState.m_nShownPoint = 1;
    // Measuring only: a completed component is not offered for upload.
    g_SysPara.m_bAutoUploadFile = 0;
    PrepareStrengthParameters();
    g_TestPara.m_fInterval = 0.4f;
    g_TestPara.m_nSampleLength = 2048;
    g_TestPara.m_fZeroTime = 10.0f;
    g_TestPara.m_nAreaCount = 20;
    g_TestPara.m_nPointsPerArea = 3;
}

constexpr r8test::KeysProgram kStrength{.capacity = 60, .retestQuestionMeasuring = false};

TEST(StrengthKeys, AfterEachWindowOverTheMainScreenClosesTheKeysActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen(ui);
    RunMainDialog<CStrengthDlg>(
        ui, [&](UiDriver& d, CStrengthDlg& dlg) { r8test::CheckKeysAfterWindows(d, dlg, kStrength); });
}

// A key held on the main screen while measuring as a message box comes over
// it (tests/support/HeldKeysUnderWindows.h): Up's repeat of the threshold
// runs neither under the box nor after it, and the keys act as the table says.
TEST(StrengthKeys, AKeyHeldAsAWindowComesOverTheMainScreenRepeatsNeitherUnderItNorAfter)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen(ui);
    RunMainDialog<CStrengthDlg>(
        ui, [&](UiDriver& d, CStrengthDlg& dlg) { r8test::CheckHeldKeysUnderWindows(d, dlg, kStrength); });
}

// The area input from a tap on a mean rebound cell (a value between 10 and 80
// keyed before OK), and the pad over the settings page's distance. The return
// of the keys when a hidden window's owner takes them back is the table above's
// to guard; this one guards the modal windows' return (see
// CheckKeysAfterKeyboard).
TEST(StrengthKeys, AfterTheSoftKeyboardClosesTheKeysActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen(ui);
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
        r8test::CheckKeysAfterKeyboard(d, dlg, kStrength,
                                       {.inputColumn = 5,
                                        .typed = "35",
                                        .padField = static_cast<UINT>(r8test::SettingsKeysCaseOf("strength").field)});
    });
    r8test::UnbindHelperLibraries(theApp);
}

// Each command of the row tapped and ended without a change (the file browser
// and the settings closed, the questions answered No): the keys on Sample;
// Save and Search: the keys where they were.
TEST(StrengthKeys, AfterEachCommandEndsTheKeysAreOnSampleAndActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen(ui);
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CStrengthDlg>(
        ui, [&](UiDriver& d, CStrengthDlg& dlg) { r8test::CheckKeysAfterCommands(d, dlg, kStrength, true); });
    r8test::UnbindHelperLibraries(theApp);
}

// A tap on an area's distance cell (2 areas of 3 points, each area's rebound
// 35) while measuring, in a component measured in part and in one complete,
// with the keys on the grid and on a button before it
// (tests/support/GridTapKeys.h): the grid takes no tap while measuring; idle
// the area input opens, its distance to type only in the complete component,
// and holds the keys.
TEST(StrengthKeys, OverATappedCellTheKeysAreTheInputDialogsAlone)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen(ui);
    g_TestPara.m_nAreaCount = 2;
    g_TestPara.m_fDefaultRm = 35.0f;
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
        r8test::CheckKeysOverAGridTap(
            d, dlg,
            {.capacity = 6, .column = 1, .otherColumn = 2, .opens = true, .opensMeasuring = false, .distance = 1136});
    });
    r8test::UnbindHelperLibraries(theApp);
}

// The waveform view (tests/support/FramesDrawnWhole.h): each frame drawn over
// the last one's picture is the frame drawn whole.
TEST(StrengthFrames, EachFrameDrawnOverTheLastIsTheFrameDrawnWhole)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen(ui);
    using Dlg = r8test::FrameCountedDlg<CStrengthDlg>;
    RunMainDialog<Dlg>(ui, [&](UiDriver& d, Dlg& dlg) {
        r8test::CheckFramesDrawnWhole(d, dlg, {.firstPointName = "001-01", .nextPointName = "001-02"});
    });
}

} // namespace
