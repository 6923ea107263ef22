// The keys after a window over the crack program's main screen closes
// (tests/support/KeysAfterWindows.h): the program's own main dialog with its
// globals, in a fresh image, on the simulated board with frames arriving.
#include <gtest/gtest.h>

#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackStartup.h"
#include "framework/DataNames.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/BlankWhileSampling.h"
#include "tests/support/FramesDrawnWhole.h"
#include "tests/support/GridTapKeys.h"
#include "tests/support/HeldKeysUnderWindows.h"
#include "tests/support/KeysAfterWindows.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/SettingsPageKeys.h"

namespace
{

using platform::testing::UiDriver;

// The program in the session's image, its parameters and the board's frames.
void PrepareKeysScreen()
{
    InstallProgram(kCrackProgramFolder, FALSE);
    platform::testing::InsertCard();
    r8test::PrepareKeysBoardAndScreen(100.0, 4.2);
    CCrackPara para;
    para.m_fStart = 100.0f;
    para.m_fStep = 50.0f;
    para.m_fInterval = 0.4f;
    para.m_nSampleLength = 2048;
    para.m_fZeroTime = 10.0f;
    para.m_nChannel = 1;
    CopyToGbkField(para.m_szProject, sizeof para.m_szProject, CString(u"KEYS"));
    CopyToGbkField(para.m_szComponent, sizeof para.m_szComponent, CString(u"BEAM-1"));
    ASSERT_TRUE(para.Save(kCrackParaFile));
    PrepareCrackParameters();
}

constexpr r8test::KeysProgram kCrack{.capacity = CCrackDlg::kMaxPoints, .retestQuestionMeasuring = false};

TEST(CrackKeys, AfterEachWindowOverTheMainScreenClosesTheKeysActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) { r8test::CheckKeysAfterWindows(d, dlg, kCrack); });
}

// A key held on the main screen while measuring as a message box comes over
// it (tests/support/HeldKeysUnderWindows.h).
TEST(CrackKeys, AKeyHeldAsAWindowComesOverTheMainScreenRepeatsNeitherUnderItNorAfter)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    RunMainDialog<CCrackDlg>(ui,
                             [&](UiDriver& d, CCrackDlg& dlg) { r8test::CheckHeldKeysUnderWindows(d, dlg, kCrack); });
}

// The crack number's input from NewCrack (the proposed number taken), and the
// pad over the settings page's step.
TEST(CrackKeys, AfterTheSoftKeyboardClosesTheKeysActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        r8test::CheckKeysAfterKeyboard(d, dlg, kCrack,
                                       {.inputButton = CCrackDlg::IDC_NEWCRACK,
                                        .padField = static_cast<UINT>(r8test::SettingsKeysCaseOf("crack").field),
                                        .inputKeysAsTheyCome = true});
    });
    r8test::UnbindHelperLibraries(theApp);
}

// A tap on a point's cell that opens nothing (its distance column) while
// measuring, in a record measured in part and in one complete, with the keys
// on the grid and on a button before it (tests/support/GridTapKeys.h): the
// keys stay on the main screen and act as the table says.
TEST(CrackKeys, OverATappedCellTheKeysStayOnTheMainScreen)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        r8test::CheckKeysOverAGridTap(d, dlg, {.capacity = CCrackDlg::kMaxPoints, .column = 2, .otherColumn = 3});
    });
    r8test::UnbindHelperLibraries(theApp);
}

// Each command of the row tapped and ended without a change (the file browser
// and the settings closed, the questions answered No): the keys on Sample;
// Save and Search: the keys where they were.
TEST(CrackKeys, AfterEachCommandEndsTheKeysAreOnSampleAndActAsTheTableSays)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    RunMainDialog<CCrackDlg>(
        ui, [&](UiDriver& d, CCrackDlg& dlg) { r8test::CheckKeysAfterCommands(d, dlg, kCrack, false); });
    r8test::UnbindHelperLibraries(theApp);
}

// The panel's Blank while frames arrive, right after F11 and right after a
// reading was counted (tests/support/BlankWhileSampling.h).
TEST(CrackKeys, BlankWhileSamplingCountsThePointAfterTheReadingsAskedFor)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) { r8test::CheckBlankWhileSampling(d, dlg, 5); });
}

// The waveform view (tests/support/FramesDrawnWhole.h): each frame drawn over
// the last one's picture is the frame drawn whole.
TEST(CrackFrames, EachFrameDrawnOverTheLastIsTheFrameDrawnWhole)
{
    platform::testing::UiSession ui;
    PrepareKeysScreen();
    using Dlg = r8test::FrameCountedDlg<CCrackDlg>;
    RunMainDialog<Dlg>(ui, [&](UiDriver& d, Dlg& dlg) {
        r8test::CheckFramesDrawnWhole(d, dlg, {.firstPointName = "001-01", .nextPointName = "001-02"});
    });
}

} // namespace
