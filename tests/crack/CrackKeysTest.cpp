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
#include "platform/base/BenchSettings.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/KeysAfterWindows.h"
#include "tests/support/MainDialogRun.h"

namespace {

namespace bench = platform::testing;
using platform::testing::UiDriver;

TEST(CrackKeys, AfterEachWindowOverTheMainScreenClosesTheKeysActAsTheTableSays)
{
    platform::testing::UiSession ui;
    InstallProgram(kCrackProgramFolder, FALSE);
    platform::bench::Set("power", "on_off", "record");
    bench::InsertCard();
    bench::ResetBoard();
    bench::SetFramePeriod(5);
    bench::PlacementSpec placement;
    placement.pathMm = 100.0;
    placement.velocityKmS = 4.2;
    placement.zeroTimeUs = 10.0;
    placement.noiseCounts = 4.0;
    bench::DefinePlacement(1, placement);
    bench::SetPlacement(1);
    StartScreenState(true);
    g_UiState.m_bModified = 0;
    g_UiState.m_nPointCounter = 0;
    g_UiState.m_bRetesting = 0;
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
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        r8test::CheckKeysAfterWindows(d, dlg, {.capacity = CCrackDlg::kMaxPoints, .retestQuestionMeasuring = false});
    });
}

}  // namespace
