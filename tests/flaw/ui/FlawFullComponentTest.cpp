// A component whose points are all taken takes no reading any more. After the
// "component full" message, whether the component was just filled or opened
// full from its file and sampled again, none of the ways a reading is taken
// while idle (Save, F11, the panel's Save, the cursor set on a point tapped in
// the grid) writes into it, and each says why with the same message: leaving
// through Exit keeps every byte of its file.
// The frame that stopped the run on the opened component never reaches the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/WaveView.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/ButtonPanel.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/CursorPick.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/RoadBench.h"
#include "tests/support/TempImage.h"

namespace flaw_full_component
{

namespace fs = std::filesystem;
namespace bench = platform::testing;
using platform::testing::UiDriver;
using platform::testing::UiSession;
using r8test::PanelShown;
using r8test::TakeQueuedMessages;
using r8test::TapInPlot;

constexpr int kWaitMs = 30000;
constexpr int kLines = 2;
constexpr int kPerLine = 3;
constexpr int kPoints = kLines * kPerLine;
constexpr float kInterval = 0.4f; // µs per sample
constexpr float kZeroTime = 10.0f;
constexpr float kPathMm = 200.0f;
// The transducers moved onto a slow spot once the component is full: a
// reading taken there would show in the file at once.
constexpr double kStrayVelocity = 1.0;

double VelocityAt(int k)
{
    return 4.0 + 0.1 * k;
}

void Place(int index, double velocity)
{
    bench::PlacementSpec placement;
    placement.pathMm = kPathMm;
    placement.velocityKmS = velocity;
    placement.zeroTimeUs = kZeroTime;
    placement.noiseCounts = 0.0;
    placement.amplitudeDb = 120.0;
    r8test::PlaceBurst(index, placement, kInterval);
}

bool ViewShows(UiDriver& d, CFlawDlg& dlg, double soundTime)
{
    return r8test::WaitForReading(d, dlg, soundTime, kInterval);
}

// The component full message up, answered OK.
void AnswerFull(UiDriver& d)
{
    ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
    EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
              ReplaceLangLineBreaks(u"当前构件数据已满，请新建构建后再进行#换行符#采样！"));
    ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
    ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "message closed"));
}

std::vector<WORD> SamplesOf(const CSonicPoint& p)
{
    return std::vector<WORD>(p.m_arrSamples.GetData(), p.m_arrSamples.GetData() + p.m_arrSamples.GetSize());
}

class FlawFullComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kFlawProgramFolder, FALSE);
        r8test::StartRoadBoard();
        Place(1, VelocityAt(1));
        StartScreenState(false);

        CFlawPara para;
        para.m_nLines = kLines;
        para.m_nPointsPerLine = kPerLine;
        para.m_fDistance = kPathMm;
        para.m_fInterval = kInterval;
        para.m_nSampleLength = 2048;
        para.m_fZeroTime = kZeroTime;
        para.m_nChannel = 1;
        std::memset(para.m_szProject, 0, sizeof para.m_szProject);
        std::memcpy(para.m_szProject, "FULL", 4);
        ASSERT_TRUE(para.Save(kFlawParaFile));
        PrepareFlawParameters();
        // Start-up names the component anew; the settings would name it so.
        CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent, u"GJ-1");
        ASSERT_EQ(g_FlawPara.m_nLines, kLines);
        ASSERT_EQ(g_FlawPara.m_nPointsPerLine, kPerLine);
    }

    std::string HostFile() { return ui.Image().Root() + "/Storage Card/R8Data/R8Flaw/FULL/GJ-1.QFW"; }

    UiSession ui;
};

TEST_F(FlawFullComponentTest, NothingTakenAfterTheFullMessageReachesTheFile)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};

    const struct {
        const char* what;
        std::function<void(UiDriver&, CFlawDlg&)> act;
    } actions[] = {
        {"Save", [](UiDriver& d, CFlawDlg&) { ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAVE)); }},
        {"F11", [](UiDriver& d, CFlawDlg&) { d.PressKey(VK_F11); }},
        {"the panel's Save",
         [](UiDriver& d, CFlawDlg& dlg) {
             // The cursor on the wave, then the corner that calls the panel up.
             TapInPlot(d, dlg, 0.5, 0.5);
             TapInPlot(d, dlg, 0.995, 0.99);
             ASSERT_TRUE(d.WaitUntil([&] { return PanelShown(d, dlg); }, kWaitMs, "the panel shows"));
             ASSERT_TRUE(d.Tap(CButtonPanel::IDD, CButtonPanel::IDC_PANEL_BUTTON4));
         }},
        {"a point tapped in the grid, the cursor on its wave, F11",
         [](UiDriver& d, CFlawDlg& dlg) {
             ASSERT_TRUE(d.TapGridCell(CFlawDlg::IDD, CFlawDlg::IDC_GRID, 2, 1));
             ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nShownPoint == 2; }, kWaitMs, "point 2 shown"));
             TapInPlot(d, dlg, 0.3, 0.4);
             d.PressKey(VK_F11);
         }},
    };

    std::string stored; // a full component as this program writes it
    for (const bool opened : {false, true}) {
        for (const auto& a : actions) {
            SCOPED_TRACE(std::string(opened ? "opened full, sampled again: " : "just filled: ") + a.what);
            fs::remove(HostFile());
            if (opened) {
                ASSERT_FALSE(stored.empty());
                r8test::WriteHostFile(HostFile(), stored);
            }
            Place(1, VelocityAt(1));
            std::string before;
            RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
                if (opened) {
                    platform::bench::Set("folderpane", "next", "open:FULL\\GJ-1.QFW");
                    ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_FILE));
                    ASSERT_TRUE(d.WaitUntil(
                        [&] {
                            return g_UiState.m_bFileLoaded == 1 &&
                                   d.GridRowCount(CFlawDlg::IDD, CFlawDlg::IDC_GRID) == kPoints + 1;
                        },
                        kWaitMs, "opened"));
                    Place(2, kStrayVelocity);
                    std::vector<WORD> shown;
                    d.OnUi([&] { shown = SamplesOf(*dlg.m_pWaveView->m_pPoint); });
                    ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
                    AnswerFull(d);
                    d.OnUi([&] {
                        EXPECT_TRUE(SamplesOf(*dlg.m_pWaveView->m_pPoint) == shown)
                            << "the frame after the last point was taken into the view";
                    });
                } else {
                    ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
                    for (int k = 1; k <= kPoints; ++k) {
                        SCOPED_TRACE(k);
                        Place(k + 1, VelocityAt(k));
                        ASSERT_TRUE(ViewShows(d, dlg, kPathMm / VelocityAt(k)));
                        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAVE));
                        if (k < kPoints) {
                            ASSERT_TRUE(
                                d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "point taken"));
                        }
                    }
                    AnswerFull(d);
                    Place(kPoints + 2, kStrayVelocity);
                }
                ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                        "stopped, nothing to save"));
                before = r8test::ReadHostFile(HostFile());
                ASSERT_FALSE(before.empty());
                if (!opened && stored.empty()) stored = before;

                a.act(d, dlg);
                // Refused, and told why.
                AnswerFull(d);
                TakeQueuedMessages(d);
                EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr) << "told once";
                if (PanelShown(d, dlg)) {
                    // A tap on the result pane puts the panel away.
                    d.TapAt(380, 222);
                    ASSERT_TRUE(d.WaitUntil([&] { return !PanelShown(d, dlg); }, kWaitMs, "the panel hides"));
                }
                d.OnUi([] { EXPECT_EQ(g_UiState.m_bModified, 0); });
                ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, kWaitMs));
            });
            EXPECT_TRUE(r8test::ReadHostFile(HostFile()) == before) << "the full component's file was rewritten";
        }
    }
}

} // namespace flaw_full_component
