// One measurement's whole road through the flaw program, as an operator walks
// it: the program's own main dialog with its globals, in a fresh image with the
// simulated board, driven through the real pump. A grid of 4 lines of 5 points
// is measured line by line; the transducers stand on sound concrete except at
// two placements, where the concrete is slower and damps the pulse. The last
// point stops sampling, runs the analysis and saves the component; Exit puts
// the copy into the upload staging folder. The analysis must find exactly the
// two weak points abnormal, and the file must read back to the same bytes.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "acquisition/WaveView.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/ButtonPanel.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridDefs.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/AreaCaptions.h"
#include "tests/support/LookScreenshot.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/NoBoardRun.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/RoadBench.h"
#include "tests/support/TempImage.h"
#include "tests/support/WrittenFiles.h"

extern CSysPara g_SysPara;

namespace
{

namespace fs = std::filesystem;
namespace bench = platform::testing;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 30000;
constexpr int kLines = 4;
constexpr int kPerLine = 5;
constexpr int kPoints = kLines * kPerLine;
constexpr float kInterval = 0.4f;  // µs per sample
constexpr float kZeroTime = 10.0f; // µs, the parameter block's and the board's
constexpr float kPathMm = 200.0f;
constexpr const char* kProject = "ROAD";
// Sound concrete varies from place to place (two kinds, alternating); the two
// weak placements are slower and damp the pulse by 3 dB. The board's levels lie
// above 100 dB, where the analysis clamps the amplitudes' mean: the amplitude
// critical value is then 100 dB and no amplitude is abnormal.
constexpr double kSoundVelocity[2] = {4.3, 4.6};
constexpr double kSoundAmplitudeDb[2] = {120.0, 120.0};
constexpr double kWeakVelocity = 3.0;
constexpr double kWeakAmplitudeDb = 117.0;
const std::set<int> kWeak = {7, 14}; // points 002-02 and 003-04 (1-based)

bool IsWeak(int k)
{
    return kWeak.count(k) == 1;
}
double VelocityAt(int k)
{
    return IsWeak(k) ? kWeakVelocity : kSoundVelocity[k % 2];
}
double AmplitudeAt(int k)
{
    return IsWeak(k) ? kWeakAmplitudeDb : kSoundAmplitudeDb[k % 2];
}

std::string PointName(int k)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d-%02d", (k - 1) / kPerLine + 1, (k - 1) % kPerLine + 1);
    return text;
}

void Place(int index, int k, double noiseCounts = 4.0)
{
    bench::PlacementSpec placement;
    placement.pathMm = kPathMm;
    placement.velocityKmS = VelocityAt(k);
    placement.zeroTimeUs = kZeroTime;
    placement.noiseCounts = noiseCounts;
    placement.amplitudeDb = AmplitudeAt(k);
    r8test::PlaceBurst(index, placement, kInterval);
}

// The bytes a document writes, through a file of the image.
std::string SavedBytes(CFlawDoc& doc, const CString& path, const std::string& hostPath)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return {};
    CArchive ar(&file, CArchive::store);
    doc.Save(ar);
    ar.Close();
    file.Close();
    return r8test::ReadHostFile(hostPath);
}

class FlawRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kFlawProgramFolder, FALSE);

        r8test::StartRoadBoard();
        Place(1, 1);

        StartScreenState(false);

        // The parameter file as the settings screens leave it, read by start-up.
        CFlawPara para;
        para.m_nLines = kLines;
        para.m_nPointsPerLine = kPerLine;
        para.m_fDistance = kPathMm;
        para.m_fInterval = kInterval;
        para.m_nSampleLength = 2048;
        para.m_fZeroTime = kZeroTime;
        para.m_nChannel = 1;
        std::memset(para.m_szProject, 0, sizeof para.m_szProject);
        std::memcpy(para.m_szProject, kProject, std::strlen(kProject));
        ASSERT_TRUE(para.Save(kFlawParaFile));
        PrepareFlawParameters();
        ASSERT_EQ(g_FlawPara.m_nLines, kLines);
        ASSERT_EQ(g_FlawPara.m_nPointsPerLine, kPerLine);
        ASSERT_EQ(g_FlawPara.m_nStorage, 0) << "the card takes the data";
    }

    UiSession ui;
};

bool WaitForReading(UiDriver& d, CFlawDlg& dlg, double soundTime)
{
    return r8test::WaitForReading(d, dlg, soundTime, kInterval);
}

TEST_F(FlawRoadTest, GridMeasuredLineByLineFindsTheWeakPlacementsAndTheFileReadsBackTheSame)
{
    const std::string host = ui.Image().Root();
    const std::string hostFile = host + "/Storage Card/R8Data/R8Flaw/" + kProject + "/未命名.QFW";
    const std::string hostStaging = host + "/Flash Disk/Upload/WL_ADATA/未命名.QFW";
    CString path;
    std::string savedBytes;

    const bool ended = RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            ASSERT_TRUE(MakeFlawComponentPath(g_FlawPara.m_nStorage, CString(u"ROAD"), CString(u"未命名"), path));
        });
        // The staging folder is emptied when the dialog opens.
        EXPECT_FALSE(fs::exists(hostStaging));
        // A file of the same name is there already: the first point asks first.
        r8test::WriteHostFile(hostFile, "an older component");

        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        d.OnUi([&] {
            const CSonicComponent* c = g_FlawDoc.CurrentSonic();
            ASSERT_NE(c, nullptr);
            ASSERT_EQ(c->m_arrPoints.GetSize(), kPoints);
            for (int k = 1; k <= kPoints; ++k)
                EXPECT_EQ(std::string(c->m_arrPoints[k - 1].m_szName), PointName(k));
            EXPECT_EQ(c->m_nPointCount, 0);
        });

        for (int k = 1; k <= kPoints; ++k) {
            SCOPED_TRACE(PointName(k));
            Place(k + 1, k);
            ASSERT_TRUE(WaitForReading(d, dlg, kPathMm / VelocityAt(k)));
            ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAVE));
            if (k == 1) {
                ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
                EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), CString(u"构件已存在，是否覆盖？"));
                ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            }
            if (k == kPoints) {
                // The last point stops sampling, saves and says the component is full.
                ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
                EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                          ReplaceLangLineBreaks(u"当前构件数据已满，请新建构建后再进行#换行符#采样！"));
                ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            }
            ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "point taken"));
            // Taken over the record the point had until then (no reading), it
            // shows its velocity at once.
            EXPECT_NE(d.GridText(CFlawDlg::IDD, CFlawDlg::IDC_GRID, k, 3), CString(u"---"));
        }
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));

        d.OnUi([&] {
            const CFlawComponent* f = g_FlawDoc.CurrentFlaw();
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(f->m_nPointCount, kPoints);
            std::set<int> slow, damped;
            for (int k = 1; k <= kPoints; ++k) {
                const CFlawPoint& p = f->m_arrPoints[k - 1];
                EXPECT_EQ(std::string(p.m_szNumber, strnlen(p.m_szNumber, sizeof p.m_szNumber)), PointName(k));
                // The walk back to the wave start may stop a few samples early in the noise.
                EXPECT_NEAR(p.m_fSoundTime, kPathMm / VelocityAt(k), 3 * kInterval) << PointName(k);
                EXPECT_FLOAT_EQ(p.m_fVelocity, p.m_fDistance / p.m_fSoundTime) << PointName(k);
                EXPECT_NEAR(p.m_fAmplitude, AmplitudeAt(k), 0.5) << PointName(k);
                if (p.m_nVelocityFlag == FLAG_ABNORMAL) slow.insert(k);
                if (p.m_nAmplitudeFlag == FLAG_ABNORMAL) damped.insert(k);
            }
            EXPECT_EQ(slow, kWeak);
            EXPECT_TRUE(damped.empty());
            EXPECT_FLOAT_EQ(f->GetCritical(PARAM_AMPLITUDE, 1), 100.0f - f->m_fLambda1 * f->m_fStdDev[PARAM_AMPLITUDE]);
            // The grid shows the abnormal velocities in red, read-only.
            for (int k = 1; k <= kPoints; ++k) {
                const bool red = dlg.m_pGrid->GetItemBkColour(k, 3) == RGB(255, 0, 0);
                EXPECT_EQ(red, IsWeak(k)) << PointName(k);
                EXPECT_EQ((dlg.m_pGrid->GetItemState(k, 3) & GVIS_READONLY) != 0, IsWeak(k)) << PointName(k);
            }
        });

        // The saved file reads back and writes the same bytes again.
        savedBytes = r8test::ReadHostFile(hostFile);
        ASSERT_GT(savedBytes.size(), 20u) << hostFile;
        EXPECT_EQ(savedBytes.substr(0, 12), "QVXFLAWV2.00");
        d.OnUi([&] {
            CFlawDoc doc;
            CFile file;
            ASSERT_TRUE(file.Open(path, CFile::modeRead));
            CArchive ar(&file, CArchive::load);
            CReadState state;
            ASSERT_TRUE(doc.Load(ar, state));
            ar.Close();
            file.Close();
            EXPECT_EQ(SavedBytes(doc, u"\\Flash Disk\\again.QFW", host + "/Flash Disk/again.QFW"), savedBytes);
            const CFlawComponent* f = doc.CurrentFlaw();
            ASSERT_NE(f, nullptr);
            for (int k = 1; k <= kPoints; ++k)
                EXPECT_EQ(f->m_arrPoints[k - 1].m_nVelocityFlag == FLAG_ABNORMAL, IsWeak(k)) << k;
        });

        // Exit puts the finished component into the staging folder.
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_EXIT));
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), CString(u" 是否确定退出程序？"));
        d.OnUi([] { theApp.m_pMainWnd = nullptr; });
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CFlawDlg::IDD) == nullptr; }, kWaitMs, "exit"));
    });
    EXPECT_TRUE(ended) << "Exit ended the main dialog";
    EXPECT_EQ(r8test::ReadHostFile(hostStaging), savedBytes);
    EXPECT_EQ(r8test::ReadHostFile(hostFile), savedBytes) << "nothing left to save at exit";
}

// A few points saved with Save, then Sample stops and writes the component:
// the component and the parameter file are the stored copies, byte for byte.
TEST_F(FlawRoadTest, WrittenFilesAreTheStoredCopies)
{
    constexpr int kTaken = 3;
    Place(1, 1, 0.0);
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        for (int k = 1; k <= kTaken; ++k) {
            SCOPED_TRACE(PointName(k));
            // Point 002-02's weak concrete is among them through the placements' order.
            const int at = k == 2 ? *kWeak.begin() : k;
            Place(k + 1, at, 0.0);
            ASSERT_TRUE(r8test::WaitForSettledReading(d, dlg, kPathMm / VelocityAt(at), kInterval));
            ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAVE));
            ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "point taken"));
        }
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));
    });
    r8test::ExpectWrittenAsStored(ui.Image().Root(), r8test::WrittenCaseOf("flaw"));
}

// The background's area captions are Chinese and lie under the child windows;
// a repaint without an erase must not let any of them through, and the English
// edition draws no Chinese text of its own.
TEST_F(FlawRoadTest, TheMainScreenShowsNoAreaCaptionAndTheEnglishEditionNoChineseText)
{
    ExpectNoAreaCaptionAndNoChineseInEnglish<CFlawDlg>(ui);
}

// The board is not this program's: Sample and Insert say so again and start
// nothing (a run would show a flat line and take no point).
TEST_F(FlawRoadTest, WithoutTheBoardSampleShowsTheNoticeAgainAndStartsNothing)
{
    r8test::ExpectNoRunWithoutTheBoard<CFlawDlg>(ui, kWaitMs);
}

TEST_F(FlawRoadTest, WhileSamplingThePanelOffersBlankOnceDataExistAndF1AsksForARetest)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        // The panel as the corner tap shows it: where it lies in the dialog,
        // whether Blank lies inside it and answers.
        struct PanelSeen {
            bool visible = false;
            CRect rect, blank;
            bool blankEnabled = false;
        };
        auto showPanel = [&] {
            CPoint corner;
            d.OnUi([&] {
                CRect r = dlg.m_pWaveView->m_rcData;
                dlg.m_pWaveView->ClientToScreen(&r);
                corner = CPoint(r.right - 3, r.bottom - 3);
            });
            d.TapAt(corner.x, corner.y);
            PanelSeen seen;
            EXPECT_TRUE(d.WaitUntil(
                [&] {
                    bool visible = false;
                    d.OnUi([&] { visible = dlg.m_pButtonPanel->IsWindowVisible() != FALSE; });
                    return visible;
                },
                kWaitMs, "the panel shows"));
            d.OnUi([&] {
                CButtonPanel& panel = *dlg.m_pButtonPanel;
                seen.visible = panel.IsWindowVisible() != FALSE;
                panel.GetWindowRect(&seen.rect);
                CWnd* blank = panel.GetDlgItem(CButtonPanel::IDC_PANEL_BUTTON4);
                blank->GetWindowRect(&seen.blank);
                seen.blankEnabled = blank->IsWindowEnabled() != FALSE;
            });
            return seen;
        };
        auto counter = [] { return g_UiState.m_nPointCounter; };
        // A tap on the result pane, outside the view and the panel, puts the
        // panel away (a key would act on the main screen too).
        auto hidePanel = [&] {
            d.TapAt(380, 222);
            EXPECT_TRUE(d.WaitUntil(
                [&] {
                    bool visible = true;
                    d.OnUi([&] { visible = dlg.m_pButtonPanel->IsWindowVisible() != FALSE; });
                    return !visible;
                },
                kWaitMs, "the panel hides"));
        };

        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        // Both rows over the whole rectangle; no blank point before a measured one.
        PanelSeen seen = showPanel();
        EXPECT_TRUE(seen.rect.EqualRect(&g_UiState.m_rcButtonPanel))
            << seen.rect.left << "," << seen.rect.top << "," << seen.rect.right << "," << seen.rect.bottom;
        CRect inside;
        EXPECT_TRUE(inside.IntersectRect(&seen.blank, &seen.rect) && inside.EqualRect(&seen.blank)) << "Blank in reach";
        EXPECT_FALSE(seen.blankEnabled);
        Shot(d, "flaw-panel-sampling-no-data");

        hidePanel();
        ASSERT_TRUE(WaitForReading(d, dlg, kPathMm / VelocityAt(1)));
        d.PressKey(VK_F11);
        ASSERT_TRUE(d.WaitUntil([&] { return counter() == 1; }, kWaitMs, "point 1 taken"));
        seen = showPanel();
        EXPECT_TRUE(seen.blankEnabled);
        Shot(d, "flaw-panel-sampling");
        ASSERT_TRUE(d.Tap(CButtonPanel::IDD, CButtonPanel::IDC_PANEL_BUTTON4));
        ASSERT_TRUE(d.WaitUntil([&] { return counter() == 2; }, kWaitMs, "blank point 2 counted"));
        hidePanel();

        // The keypad's Retest while sampling asks from which point to re-test.
        d.PressKey(VK_F1);
        ASSERT_TRUE(d.WaitForDialog(CPromptReSample::IDD, kWaitMs));
        EXPECT_EQ(platform::text::WideToUtf8(d.Text(CPromptReSample::IDD, CPromptReSample::IDC_POINT).Str()),
                  "复测起点:001-02");
        ASSERT_TRUE(d.Tap(CPromptReSample::IDD, IDOK));
        // Sampling stops and the component is saved; the re-test waits for Sample.
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));
        d.OnUi([] {
            EXPECT_EQ(g_UiState.m_bRetesting, 1);
            EXPECT_EQ(g_UiState.m_nPointCounter, 1);
            EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 2) << "no point lost";
        });
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 3; }, kWaitMs, "re-testing"));
        seen = showPanel();
        EXPECT_TRUE(seen.rect.EqualRect(&g_UiState.m_rcButtonPanel));
        EXPECT_FALSE(seen.blankEnabled) << "no blank point in a re-test";
    });
}

// Save pressed before the sampler's own gain and delay search has found the
// wave: such a frame reads the record's end as the arrival, which must never
// become a point. Save does nothing then; once the wave shows it takes the
// point as usual.
TEST_F(FlawRoadTest, SaveTakesNothingUntilAFrameOfTheRunShowsAnArrival)
{
    bench::PlacementSpec silent;
    silent.signal = false;
    silent.noiseCounts = 4.0;
    bench::DefinePlacement(50, silent);
    bench::SetPlacement(50);
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        auto frames = [] { return platform::devices::FpgaBoard::Instance().Snapshot().frames; };
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAVE));
        // A frame is captured only after the dialog re-armed for the one before.
        const auto first = frames();
        ASSERT_TRUE(d.WaitUntil([&] { return frames() >= first + 6; }, kWaitMs, "frames without a wave"));
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAVE));
        const auto more = frames();
        ASSERT_TRUE(d.WaitUntil([&] { return frames() >= more + 3; }, kWaitMs, "more frames"));
        d.OnUi([&] {
            EXPECT_EQ(g_UiState.m_nPointCounter, 0);
            EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 0);
            EXPECT_EQ(g_UiState.m_bDataTaken, 0);
        });
        // The transducers on the concrete: a new run finds the wave, and Save takes it.
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0; }, kWaitMs, "stopped"));
        Place(2, 1);
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE));
        ASSERT_TRUE(WaitForReading(d, dlg, kPathMm / VelocityAt(1)));
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAVE));
        ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= 1; }, kWaitMs, "accepted point"));
        d.OnUi([&] {
            const CSonicPoint& p = g_FlawDoc.CurrentSonic()->m_arrPoints[0];
            EXPECT_NEAR(p.m_fSoundTime, kPathMm / VelocityAt(1), kInterval);
            EXPECT_EQ(p.m_nValid, 1);
        });
    });
}

} // namespace
