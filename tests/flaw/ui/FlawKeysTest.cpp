// The keys after a window over the flaw program's main screen closes
// (tests/support/KeysAfterWindows.h): the program's own main dialog with its
// globals, in a fresh image, on the simulated board with frames arriving.
#include <gtest/gtest.h>

#include <cstring>

#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/KeysAfterWindows.h"
#include "tests/support/MainDialogRun.h"

namespace {

namespace bench = platform::testing;
using platform::testing::UiDriver;

TEST(FlawKeys, AfterEachWindowOverTheMainScreenClosesTheKeysActAsTheTableSays)
{
    platform::testing::UiSession ui;
    InstallProgram(kFlawProgramFolder, FALSE);
    platform::bench::Set("power", "on_off", "record");
    bench::InsertCard();
    bench::ResetBoard();
    bench::SetFramePeriod(5);
    bench::PlacementSpec placement;
    placement.pathMm = 200.0;
    placement.velocityKmS = 4.3;
    placement.zeroTimeUs = 10.0;
    placement.noiseCounts = 4.0;
    bench::DefinePlacement(1, placement);
    bench::SetPlacement(1);
    StartScreenState(true);
    g_UiState.m_bModified = 0;
    g_UiState.m_nPointCounter = 0;
    g_UiState.m_bRetesting = 0;
    CFlawPara para;
    para.m_nLines = 10;
    para.m_nPointsPerLine = 10;
    para.m_fDistance = 200.0f;
    para.m_fInterval = 0.4f;
    para.m_nSampleLength = 2048;
    para.m_fZeroTime = 10.0f;
    para.m_nChannel = 1;
    std::memset(para.m_szProject, 0, sizeof para.m_szProject);
    std::memcpy(para.m_szProject, "KEYS", 4);
    ASSERT_TRUE(para.Save(kFlawParaFile));
    PrepareFlawParameters();
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        r8test::CheckKeysAfterWindows(d, dlg, {.capacity = 100, .retestQuestionMeasuring = true});
    });
}

}  // namespace
