// One measurement's whole road through the crack program, as an operator walks
// it: the program's own main dialog with its globals, in a fresh image with the
// simulated board, driven through the real pump. The NonCross line is measured
// on sound concrete at four spacings, then NewCrack sets up a crack measured
// at three spacings across a crack of known depth. Stopping each run computes
// the depths and saves the component. The fitted velocity must be the
// concrete's, the crack depth the board's within what the sampling interval
// resolves, and the saved file must read back to the same bytes.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "crack/data/CrackCalc.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackGridCell.h"
#include "crack/ui/CrackInputDlg.h"
#include "crack/ui/CrackStartup.h"
#include "crack/ui/QcCrackGraphDlg.h"
#include "framework/BatteryCtrl.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/ResultDataDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "tests/crack/CrackFixtures.h"
#include "tests/support/AreaCaptions.h"
#include "tests/support/CursorPick.h"
#include "tests/support/CutLabels.h"
#include "tests/support/DialogOpening.h"
#include "tests/support/LookScreenshot.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/NoBoardRun.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/RoadBench.h"
#include "tests/support/TempImage.h"
#include "tests/support/WrittenFiles.h"

namespace
{

namespace fs = std::filesystem;
namespace bench = platform::testing;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 30000;
constexpr float kInterval = 0.1f;    // µs per sample
constexpr float kZeroTime = 10.0f;   // µs, the parameter block's and the board's
constexpr double kVelocity = 4.2;    // km/s = mm/µs, the sound concrete
constexpr float kStart = 100.0f;     // mm, spacing of the first point
constexpr float kStep = 50.0f;       // mm
constexpr double kCrackDepth = 60.0; // mm
constexpr int kNonCrossPoints = 4;
constexpr int kCrackPoints = 3;
constexpr const char* kProject = "ROAD";
constexpr const char* kComponent = "BEAM-1";

double Spacing(int k)
{
    return kStart + (k - 1) * kStep;
}

double SoundTime(int k, double depth)
{
    return std::sqrt(Spacing(k) * Spacing(k) + 4 * depth * depth) / kVelocity;
}

void Place(int index, int k, double depth, double noiseCounts = 4.0)
{
    bench::PlacementSpec placement;
    placement.pathMm = Spacing(k);
    placement.crackDepthMm = depth;
    placement.velocityKmS = kVelocity;
    placement.zeroTimeUs = kZeroTime;
    placement.noiseCounts = noiseCounts;
    placement.amplitudeDb = 120.0;
    r8test::PlaceBurst(index, placement, kInterval);
}

class CrackRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kCrackProgramFolder, FALSE);

        r8test::StartRoadBoard();
        Place(1, 1, 0.0);

        StartScreenState(false);

        // The parameter file as the settings screens leave it, read by start-up.
        CCrackPara para;
        para.m_fStart = kStart;
        para.m_fStep = kStep;
        para.m_fInterval = kInterval;
        para.m_nSampleLength = 2048;
        para.m_fZeroTime = kZeroTime;
        para.m_nChannel = 1;
        CopyToGbkField(para.m_szProject, sizeof para.m_szProject, CString(u"ROAD"));
        CopyToGbkField(para.m_szComponent, sizeof para.m_szComponent, CString(u"BEAM-1"));
        ASSERT_TRUE(para.Save(kCrackParaFile));
        PrepareCrackParameters();
        ASSERT_EQ(g_CrackPara.m_nStorage, 0) << "the card takes the data";
        ASSERT_EQ(g_CrackPara.m_fInterval, kInterval);
    }

    UiSession ui;
};

bool WaitForReading(UiDriver& d, CCrackDlg& dlg, double soundTime)
{
    return r8test::WaitForReading(d, dlg, soundTime, 5 * kInterval);
}

// Takes points 1..n of the current record at the placements of `depth`, then
// stops sampling, which computes and saves. `quiet`: the placements carry no
// noise and each point waits for the settled search, so that the run is the
// same every time.
void MeasureRecord(UiDriver& d, CCrackDlg& dlg, int& placement, int n, double depth, bool quiet = false)
{
    ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_SAMPLE));
    ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        Place(++placement, k, depth, quiet ? 0.0 : 4.0);
        if (quiet)
            ASSERT_TRUE(r8test::WaitForSettledReading(d, dlg, SoundTime(k, depth), 5 * kInterval));
        else
            ASSERT_TRUE(WaitForReading(d, dlg, SoundTime(k, depth)));
        // The Save command has no visible button: the keypad's key that the
        // application turns into F3 gives it.
        d.PressKey(VK_F11);
        ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "point taken"));
    }
    ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_SAMPLE));
    ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                            "stopped and saved"));
}

TEST_F(CrackRoadTest, CalibrationLineAndACrackOfKnownDepthAreMeasuredAndTheFileReadsBackTheSame)
{
    const std::string host = ui.Image().Root();
    const std::string hostFile = host + "/Storage Card/R8Data/R8Crack/" + kProject + "/" + kComponent + ".QCW";
    const std::string hostStaging = host + "/Flash Disk/Upload/WL_ADATA/" + kComponent + ".QCW";
    std::string savedBytes;

    const bool ended = RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        int placement = 1;
        MeasureRecord(d, dlg, placement, kNonCrossPoints, 0.0);
        d.OnUi([&] {
            const CCrackResultHeader& h = g_CrackDoc.m_resultSet.m_header;
            EXPECT_EQ(h.m_nCount, 1);
            EXPECT_NEAR(h.m_fB, kVelocity, 0.05) << "the concrete's velocity";
            const CCrackRecord& line = g_CrackDoc.m_resultSet.m_arrRecords[0];
            for (int k = 1; k <= kNonCrossPoints; ++k)
                EXPECT_NEAR(line.m_arrPoints[k - 1].m_fTime, SoundTime(k, 0.0), 3 * kInterval) << k;
            EXPECT_GT(h.m_fR, 0.999f);
        });

        // NewCrack asks for the crack number, proposing LF-1; a seven-character
        // number is refused and the question stays.
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_NEWCRACK));
        ASSERT_TRUE(d.WaitForDialog(CCrackInputDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CCrackInputDlg::IDD, CCrackInputDlg::IDC_TEXT), CString(u"LF-1"));
        d.OnUi([] { EXPECT_EQ(theApp.m_bKeypadRemapPaused, 1); });
        d.TypeText(u"LF-1234");
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        // The refused text stays, selected: typing replaces it.
        EXPECT_EQ(d.Text(CCrackInputDlg::IDD, CCrackInputDlg::IDC_TEXT), CString(u"LF-1234"));
        d.TypeText(u"A1");
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_nCurrentCrack == 1; }, kWaitMs, "crack set up"));
        d.OnUi([] { EXPECT_EQ(theApp.m_bKeypadRemapPaused, 0); });
        MeasureRecord(d, dlg, placement, kCrackPoints, kCrackDepth);

        d.OnUi([&] {
            const CCrackResultSet& set = g_CrackDoc.m_resultSet;
            ASSERT_EQ(set.m_header.m_nCount, 2);
            const CCrackRecord& crack = set.m_arrRecords[1];
            EXPECT_STREQ(crack.m_szCrackName, "A1");
            EXPECT_EQ(crack.m_nOrdinary, 1);
            ASSERT_EQ(crack.m_nPointCount, kCrackPoints);
            // The onset may be found a few samples off in the noise (the walk
            // back to the wave start stops early): each reading lies within
            // three samples of the true sound time, and with the true line the
            // depth is resolved to what three samples make of it at each
            // spacing. The program computes with the line it measured, whose
            // four readings carry their own noise: which frame a Save takes
            // depends on timing and each frame has noise of its own, so that
            // line is off by a sample's worth now and then. The depths are
            // checked against what that line makes of each reading.
            auto resolution = [](int k) {
                const double q = SoundTime(k, kCrackDepth) * kVelocity / Spacing(k);
                return q * kVelocity * 3 * kInterval / (2 * std::sqrt(q * q - 1));
            };
            auto depthOf = [](double time, double velocity, double intercept, int k) {
                const double l = Spacing(k) + std::fabs(intercept);
                const double q = time * velocity / l;
                return std::sqrt(q * q - 1) * l / 2;
            };
            const CCrackResultHeader& line = set.m_header;
            for (int k = 1; k <= kCrackPoints; ++k) {
                const CCrackPoint& point = crack.m_arrPoints[k - 1];
                EXPECT_NEAR(point.m_fTime, SoundTime(k, kCrackDepth), 3 * kInterval) << k;
                EXPECT_NEAR(depthOf(point.m_fTime, kVelocity, 0.0, k), kCrackDepth, resolution(k)) << k;
                EXPECT_NEAR(point.m_fDepth, depthOf(point.m_fTime, line.m_fB, line.m_fA, k), 0.01) << k;
            }
            // The crack's depth: the mean of the points the window keeps.
            EXPECT_NEAR(crack.m_fCrackDepth, (crack.m_arrPoints[0].m_fDepth + crack.m_arrPoints[1].m_fDepth) / 2, 0.01);
            // The window keeps the spacings from the depth to three times it:
            // 200 mm lies beyond 180.
            EXPECT_EQ(crack.m_arrPoints[0].m_nMarker, MARK_RETAIN);
            EXPECT_EQ(crack.m_arrPoints[1].m_nMarker, MARK_RETAIN);
            EXPECT_EQ(crack.m_arrPoints[2].m_nMarker, MARK_REJECT_AUTO);
        });

        // Retest asks about the shown point of this crack, in the crack's numbers.
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_RETEST));
        ASSERT_TRUE(d.WaitForDialog(CPromptReSample::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptReSample::IDD, CPromptReSample::IDC_POINT), CString(u"复测起点:002-03"));
        EXPECT_EQ(d.Text(CPromptReSample::IDD, CPromptReSample::IDC_INSTRUCTION),
                  ReplaceLangLineBreaks(
                      u"请将两只换能器的两端用黄油#换行符#耦合在构件两侧的第2个缝#换行符#的第3个测点位置。"));
        ASSERT_TRUE(d.Tap(CPromptReSample::IDD, IDCANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptReSample::IDD) == nullptr; }, kWaitMs, "closed"));
        d.OnUi([] { EXPECT_EQ(g_UiState.m_nPointCounter, kCrackPoints) << "a refused re-test keeps the count"; });

        // A second tap on a distance cell asks for the phase-reversal point; a
        // second tap on a marker cell marks the point by hand. Each answer
        // recomputes the depths.
        auto tapTwice = [&](int row, int col) {
            ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, row, col));
            ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, row, col));
        };
        tapTwice(2, 1);
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), CString(u"是否设置反向点？"));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_bModified == 1; }, kWaitMs, "phase reversal set"));
        EXPECT_EQ(d.GridText(CCrackDlg::IDD, CCrackDlg::IDC_GRID, 2, 0), CString(u"*002-02"));
        tapTwice(3, 4);
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDCANCEL)); // the second button: RetainM
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_resultSet.m_arrRecords[1].m_nManual == 1; }, kWaitMs,
                                "marked by hand"));
        EXPECT_EQ(d.GridText(CCrackDlg::IDD, CCrackDlg::IDC_GRID, 3, 4), CString(u"手动保留"));
        d.OnUi([&] {
            const CCrackRecord& crack = g_CrackDoc.m_resultSet.m_arrRecords[1];
            EXPECT_EQ(crack.FindPhaseReversalPoint(), 1);
            const float d1 = crack.m_arrPoints[0].m_fDepth, d2 = crack.m_arrPoints[1].m_fDepth,
                        d3 = crack.m_arrPoints[2].m_fDepth;
            EXPECT_FLOAT_EQ(crack.m_fPhaseDepth, static_cast<float>((static_cast<double>(d1) + d2 + d3) / 3));
            EXPECT_EQ(crack.m_arrPoints[2].m_nMarker, MARK_RETAIN_MANUAL);
            EXPECT_FLOAT_EQ(crack.m_fCrackDepth, static_cast<float>((static_cast<double>(d1) + d2 + d3) / 3));
        });
        // Put away as Exit would, so that the file holds the marks.
        d.OnUi([&] { dlg.SaveComponentFile(); });

        // The saved file reads back and writes the same bytes again.
        savedBytes = r8test::ReadHostFile(hostFile);
        ASSERT_GT(savedBytes.size(), 20u) << hostFile;
        EXPECT_EQ(savedBytes.substr(0, 13), "QVXSONICV2.10");
        d.OnUi([&] {
            CString path;
            ASSERT_TRUE(MakeCrackComponentPath(0, CString(u"ROAD"), CString(u"BEAM-1"), path));
            CCrackDoc doc;
            doc.NewDocument(CCrackPara(), 0);
            {
                CFile file;
                ASSERT_TRUE(file.Open(path, CFile::modeRead));
                CArchive ar(&file, CArchive::load);
                CReadState state;
                ASSERT_TRUE(doc.Load(ar, state));
                ar.Close();
                file.Close();
            }
            EXPECT_NEAR(doc.m_resultSet.m_arrRecords[1].m_fCrackDepth, kCrackDepth, 2.0);
            CFile again;
            ASSERT_TRUE(again.Open(u"\\Flash Disk\\again.QCW", CFile::modeCreate | CFile::modeWrite));
            CArchive ar(&again, CArchive::store);
            doc.Save(ar);
            ar.Close();
            again.Close();
            EXPECT_EQ(r8test::ReadHostFile(host + "/Flash Disk/again.QCW"), savedBytes);
        });

        // The statistics list both records; a tap on the NonCross row takes it up again.
        HWND stats = nullptr;
        d.OnUi([&] { stats = dlg.m_pChart->m_pGrid->GetSafeHwnd(); });
        auto statText = [&](int row, int col) {
            CString text;
            d.OnUi([&] { text = dlg.m_pChart->m_pGrid->GetItemText(row, col); });
            return text;
        };
        EXPECT_EQ(statText(1, 1), CString(u"不跨缝"));
        EXPECT_EQ(statText(1, 2), CString(u"--"));
        EXPECT_EQ(statText(2, 0), CString(u"2"));
        EXPECT_EQ(statText(2, 1), CString(u"A1"));
        EXPECT_EQ(statText(2, 2), CQcCrackGraphDlg::FormatDepthText(1));
        CPoint nonCrossRow;
        d.OnUi([&] {
            CRect cell;
            dlg.m_pChart->m_pGrid->GetCellRect(1, 1, &cell);
            dlg.m_pChart->m_pGrid->ClientToScreen(&cell);
            nonCrossRow = cell.CenterPoint();
        });
        ASSERT_NE(stats, nullptr);
        d.TapAt(nonCrossRow.x, nonCrossRow.y);
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_nCurrentCrack == 0; }, kWaitMs, "NonCross selected"));
        EXPECT_EQ(d.GridText(CCrackDlg::IDD, CCrackDlg::IDC_GRID, 0, 3),
                  ReplaceLangLineBreaks(LoadLangMessage(76, g_UiState.m_strLangFile)))
            << "the NonCross record's four columns";
        d.OnUi([] { EXPECT_EQ(g_UiState.m_nPointCounter, kNonCrossPoints); });

        // Exit puts the finished component into the staging folder.
        ASSERT_TRUE(ExitAnsweringYes<CCrackDlg>(d, kWaitMs));
    });
    EXPECT_TRUE(ended) << "Exit ended the main dialog";
    EXPECT_EQ(r8test::ReadHostFile(hostStaging), savedBytes);
}

} // namespace

// The NonCross line and one crack measured, each run stopped by Sample, which
// writes the component: the component and the parameter file are the stored
// copies, byte for byte.
// The board is not this program's: Sample and Insert say so again and start
// nothing (a run would show a flat line and take no point).
TEST_F(CrackRoadTest, WithoutTheBoardSampleShowsTheNoticeAgainAndStartsNothing)
{
    r8test::ExpectNoRunWithoutTheBoard<CCrackDlg>(ui, kWaitMs);
}

TEST_F(CrackRoadTest, WrittenFilesAreTheStoredCopies)
{
    Place(1, 1, 0.0, 0.0);
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        int placement = 1;
        MeasureRecord(d, dlg, placement, 3, 0.0, true);
        // NewCrack with the crack number it proposes.
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_NEWCRACK));
        ASSERT_TRUE(d.WaitForDialog(CCrackInputDlg::IDD, kWaitMs));
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_nCurrentCrack == 1; }, kWaitMs, "crack set up"));
        MeasureRecord(d, dlg, placement, 2, kCrackDepth, true);
    });
    r8test::ExpectWrittenAsStored(ui.Image().Root(), r8test::WrittenCaseOf("crack"));
}

TEST_F(CrackRoadTest, OpeningRefusesForeignAndDamagedFilesWithANewComponentAndTakesAGoodOne)
{
    const std::string host = ui.Image().Root();
    fs::create_directories(host + "/Flash Disk/in");
    // A good component: the NonCross line and one crack of one point.
    std::string good;
    {
        CCrackDoc doc;
        CCrackPara para;
        CopyToGbkField(para.m_szComponent, sizeof para.m_szComponent, CString(u"P-9"));
        doc.NewDocument(para, 0);
        doc.m_sonicFile.m_arrComponents[0].m_arrPoints.SetSize(1);
        doc.m_sonicFile.m_arrComponents[0].m_arrPoints[0].Reset(2048);
        doc.m_sonicFile.m_arrComponents[0].m_nPointCount = 1;
        doc.m_resultSet.m_arrRecords[0].m_arrPoints.SetSize(1);
        doc.m_resultSet.m_arrRecords[0].m_nPointCount = 1;
        doc.m_resultSet.m_arrRecords[0].m_fStart = 120.0f;
        CFile file;
        ASSERT_TRUE(file.Open(u"\\Flash Disk\\in\\P-9.QCW", CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        doc.Save(ar);
        ar.Close();
        file.Close();
        good = r8test::ReadHostFile(host + "/Flash Disk/in/P-9.QCW");
    }
    std::string damaged = good;
    damaged[22] = 2; // the header counts two records, the result set one
    std::string foreign = good;
    std::memcpy(foreign.data(), "QVXFLAWV2.00\0", 13);
    r8test::WriteHostFile(host + "/Flash Disk/in/damaged.QCW", damaged);
    r8test::WriteHostFile(host + "/Flash Disk/in/foreign.QCW", foreign);
    r8test::WriteHostFile(host + "/Flash Disk/in/short.QCW", good.substr(0, good.size() - 10));

    struct Case {
        const char16_t* path;
        int message; // the box's language message, 0 none
        int opened;
    } cases[] = {
        {u"\\Flash Disk\\in\\damaged.QCW", 155, 0}, {u"\\Flash Disk\\in\\foreign.QCW", 155, 0},
        {u"\\Flash Disk\\in\\short.QCW", 155, 0},   {u"\\Flash Disk\\in\\missing.QCW", 154, 0},
        {u"\\Flash Disk\\in\\P-9.QCW", 0, 1},
    };
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        DialogOpening opening(d, dlg);
        for (const Case& c : cases) {
            SCOPED_TRACE(platform::text::WideToUtf8(c.path));
            opening.Start(c.path);
            if (c.message != 0) {
                ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
                const CString text = d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
                if (c.message == 155)
                    EXPECT_EQ(text, ReplaceLangLineBreaks(LoadLangMessage(155, g_UiState.m_strLangFile)));
                else
                    EXPECT_EQ(text.Left(6), CString(u"打开文件错误"));
                ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            }
            ASSERT_TRUE(opening.WaitDone());
            d.OnUi([&] {
                EXPECT_EQ(opening.Opened(), c.opened);
                EXPECT_EQ(g_CrackDoc.m_nCurrentCrack, 0);
                if (c.opened) {
                    EXPECT_STREQ(g_CrackPara.m_szComponent, "P-9");
                    EXPECT_EQ(g_CrackPara.m_fStart, 120.0f);
                    EXPECT_EQ(g_UiState.m_nPointCounter, 1);
                    EXPECT_EQ(g_UiState.m_bFileLoaded, 1);
                } else {
                    // A new empty component, nothing half-read.
                    EXPECT_EQ(g_CrackDoc.m_resultSet.m_header.m_nCount, 1);
                    EXPECT_EQ(g_CrackDoc.m_sonicFile.m_arrComponents[0].m_nPointCount, 0);
                    EXPECT_EQ(g_UiState.m_bDataTaken, 0);
                }
            });
        }
    });
}

TEST(CrackChart, ValuesFromFilesBecomeDrawablePixels)
{
    struct Case {
        double value;
        int pixel;
    } cases[] = {{12.9, 12}, {-12.9, -12}, {1e9, 32767}, {-1e9, -32767}, {std::nan(""), 0}, {HUGE_VAL, 32767}};
    for (const Case& c : cases)
        EXPECT_EQ(CQcCrackGraphDlg::ToPixel(c.value), c.pixel) << c.value;
}

TEST(CrackInput, CrackNumbersOfOneToSixCharacters)
{
    struct Case {
        const char16_t* text;
        bool accepted;
    } cases[] = {{u"", false}, {u"A", true}, {u"LF-123", true}, {u"LF-1234", false}, {u"裂缝一号北侧", true}};
    for (const Case& c : cases)
        EXPECT_EQ(CCrackInputDlg::IsAcceptableName(c.text) != FALSE, c.accepted) << platform::text::WideToUtf8(c.text);
}

TEST_F(CrackRoadTest, StartUpFitsTheModelClassToTheDeviceAndWritesTheParameterFile)
{
    struct Case {
        const char16_t* device;
        WORD stored;
        WORD channel;
        WORD modelClass;
        WORD channelAfter;
    } cases[] = {{u"V8100", 2, 2, 1, 1}, {u"Z870", 1, 2, 2, 2}, {u"Z870", 4, 2, 4, 2}, {u"V8100", 1, 2, 1, 2}};
    const CString device = g_SysPara.strDeviceType;
    for (const Case& c : cases) {
        CCrackPara para;
        para.m_nModelClass = c.stored;
        para.m_nChannel = c.channel;
        ASSERT_TRUE(para.Save(kCrackParaFile));
        g_SysPara.strDeviceType = c.device;
        PrepareCrackParameters();
        CCrackPara written;
        ASSERT_TRUE(written.Load(kCrackParaFile));
        EXPECT_EQ(written.m_nModelClass, c.modelClass) << platform::text::WideToUtf8(c.device) << c.stored;
        EXPECT_EQ(written.m_nChannel, c.channelAfter) << platform::text::WideToUtf8(c.device) << c.stored;
        EXPECT_EQ(ReadGbkField(written.m_szNonCrossName, 20), CString(u"未命名"));
    }
    g_SysPara.strDeviceType = device;
}

TEST(CrackGridCell, TextsThatBreakIntoLinesSitLower)
{
    constexpr UINT kTitle = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX;
    constexpr UINT kCell = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX;
    struct Case {
        const char16_t* text;
        UINT format;
        UINT drawn;
        int drop;
    } cases[] = {
        {u"测距\n(mm)", kTitle, kTitle, 3},    {u"测距\n(mm)", kTitle | DT_VCENTER, kTitle, 3},
        {u"Depth\n(mm)", kLeft, kLeft, 3},     {u"\nfirst", kTitle, kTitle | DT_VCENTER, 0},
        {u"", kTitle, kTitle | DT_VCENTER, 0}, {u"A&B", kCell, kCell | DT_VCENTER, 0},
    };
    for (const Case& c : cases) {
        CRect rc(10, 20, 110, 60);
        EXPECT_EQ(CCrackGridCell::TextFormat(c.text, c.format, rc), c.drawn) << platform::text::WideToUtf8(c.text);
        EXPECT_EQ(rc, CRect(10, 20 + c.drop, 110, 60 + c.drop)) << platform::text::WideToUtf8(c.text);
    }
}

namespace
{

// Records 0..count-1 on the open main dialog, as a file would bring them:
// record 0 the NonCross line of two points, every crack "C<n>" with `points`
// points; then record `current` is taken up as the statistics grid does.
void OpenRecords(UiDriver& d, CCrackDlg& dlg, int count, int points, int current)
{
    d.OnUi([&] {
        g_CrackDoc.NewDocument(g_CrackPara, 0);
        r8test::AddRecord(g_CrackDoc, 0, {{100, 20}, {150, 30}});
        for (int i = 1; i < count; ++i) {
            r8test::AddRecord(g_CrackDoc, i, {{100, 25}});
            CSonicComponent& sampling = g_CrackDoc.m_sonicFile.m_arrComponents[i];
            CCrackRecord& record = g_CrackDoc.m_resultSet.m_arrRecords[i];
            sampling.m_arrPoints.SetSize(points);
            record.m_arrPoints.SetSize(points);
            for (int k = 0; k < points; ++k) {
                sampling.m_arrPoints[k] = sampling.m_arrPoints[0];
                sampling.m_arrPoints[k].m_fDistance = 100.0f + 10.0f * k;
                record.m_arrPoints[k] = record.m_arrPoints[0];
                record.m_arrPoints[k].m_fDistance = 100.0f + 10.0f * k;
            }
            sampling.m_nPointCount = record.m_nPointCount = static_cast<SHORT>(points);
            std::snprintf(record.m_szCrackName, sizeof record.m_szCrackName, "C%d", i);
        }
        g_CrackDoc.m_nCurrentCrack = current;
        dlg.SelectCrack();
    });
}

} // namespace

// A reading picked on a point shown again (Save while idle) replaces that
// point while the crack has room for more; a crack whose points are all taken
// takes none, says why, and shows the stored point again.
TEST_F(CrackRoadTest, APickedReadingReplacesAShownPointUnlessTheCrackIsFull)
{
    const struct {
        int points;
        LRESULT result; // 1: the pick replaced point 3
    } cases[] = {{CCrackDlg::kMaxPoints - 1, 1}, {CCrackDlg::kMaxPoints, 0}};
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.points);
            OpenRecords(d, dlg, 2, c.points, 1);
            float stored = 0.0f;
            d.OnUi([&] {
                g_UiState.m_bDataTaken = 1;
                g_UiState.m_nPointCounter = static_cast<SHORT>(c.points);
                g_UiState.m_nShownPoint = 3;
                dlg.ShowPoint(3);
                stored = g_CrackDoc.m_resultSet.m_arrRecords[1].m_arrPoints[2].m_fTime;
                // The cursor's reading, as the view takes it into its record.
                dlg.m_pWaveView->m_pPoint->m_fSoundTime = 77.5f;
            });
            std::atomic<LRESULT> result{-1};
            d.Later([&] { result = dlg.SendMessage(WM_WAVE_PICK, 0, 0); });
            if (!c.result) {
                ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
                EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                          ReplaceLangLineBreaks(LoadLangMessage(153, g_UiState.m_strLangFile)));
                ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            }
            ASSERT_TRUE(d.WaitUntil([&] { return result.load() != -1; }, kWaitMs, "the pick answered"));
            EXPECT_EQ(result.load(), c.result);
            d.OnUi([&] {
                EXPECT_EQ(g_CrackDoc.m_resultSet.m_arrRecords[1].m_arrPoints[2].m_fTime, c.result ? 77.5f : stored);
                EXPECT_EQ(g_CrackDoc.m_resultSet.m_arrRecords[1].m_nPointCount, c.points);
                EXPECT_EQ(dlg.m_pWaveView->m_pPoint->m_fSoundTime,
                          g_CrackDoc.m_sonicFile.m_arrComponents[1].m_arrPoints[2].m_fSoundTime)
                    << "the view shows the point as stored";
                g_UiState.m_bDataTaken = 0;
                g_UiState.m_bModified = 0;
            });
        }
    });
}

// A point fixed by hand (the phase-reversal point, a point rejected or kept
// by hand) keeps its reading and its mark: a cursor pick on it is ignored,
// whether it comes by the panel's Save, F11 or the Save command. The depths
// stay, and the component's file keeps every byte, also through Exit.
TEST_F(CrackRoadTest, APickOnAPointFixedByHandIsIgnoredWhicheverWayItComes)
{
    const std::string hostFile =
        ui.Image().Root() + "/Storage Card/R8Data/R8Crack/" + kProject + "/" + kComponent + ".QCW";
    const struct {
        const char* what;
        int row;
        int column; // the cell that shows the mark
        const char16_t* mark;
    } locks[] = {
        {"the phase-reversal point", 2, 0, u"*002-02"},
        {"a point kept by hand", 3, 4, u"手动保留"},
        {"a point rejected by hand", 1, 4, u"手动剔除"},
    };
    std::string saved;
    const bool ended = RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        int placement = 1;
        MeasureRecord(d, dlg, placement, kNonCrossPoints, 0.0, true);
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_NEWCRACK));
        ASSERT_TRUE(d.WaitForDialog(CCrackInputDlg::IDD, kWaitMs));
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_nCurrentCrack == 1; }, kWaitMs, "crack set up"));
        MeasureRecord(d, dlg, placement, kCrackPoints, kCrackDepth, true);

        // Fixed as the operator fixes them: a second tap on the distance cell
        // and the question's OK; a second tap on the marker cell and RetainM
        // (the second button) or RejectM (the first).
        auto tapTwice = [&](int row, int col) {
            ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, row, col));
            ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, row, col));
            ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        };
        tapTwice(2, 1);
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        tapTwice(3, 4);
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDCANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        tapTwice(1, 4);
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        // Put away as Exit would.
        d.OnUi([&] {
            ASSERT_TRUE(dlg.SaveComponentFile());
            EXPECT_EQ(g_UiState.m_bModified, 0);
        });
        saved = r8test::ReadHostFile(hostFile);
        ASSERT_GT(saved.size(), 20u);
        std::vector<CString> grid; // every cell of the three rows
        for (int row = 1; row <= kCrackPoints; ++row)
            for (int col = 0; col <= 4; ++col)
                grid.push_back(d.GridText(CCrackDlg::IDD, CCrackDlg::IDC_GRID, row, col));
        for (const auto& lock : locks)
            ASSERT_EQ(grid[(lock.row - 1) * 5 + lock.column], CString(lock.mark)) << lock.what;
        const CCrackRecord& crack = g_CrackDoc.m_resultSet.m_arrRecords[1];
        float depth = 0.0f, phaseDepth = 0.0f;
        d.OnUi([&] {
            depth = crack.m_fCrackDepth;
            phaseDepth = crack.m_fPhaseDepth;
        });
        ASSERT_GT(depth, 0.0f);

        for (const auto& lock : locks) {
            for (const r8test::PickBy by :
                 {r8test::PickBy::PanelSave, r8test::PickBy::F11, r8test::PickBy::SaveCommand}) {
                SCOPED_TRACE(std::string(lock.what) + ", " + r8test::PickName(by));
                // The point shown (a tap on its time cell), the cursor on its
                // wave away from its reading, then Save.
                ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, lock.row, 2));
                ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nShownPoint == lock.row; }, kWaitMs, "shown"));
                float stored = 0.0f;
                d.OnUi([&] { stored = crack.m_arrPoints[lock.row - 1].m_fTime; });
                r8test::TapInPlot(d, dlg, 0.3, 0.4);
                r8test::SaveBy(d, dlg, by);
                r8test::TakeQueuedMessages(d);
                if (r8test::PanelShown(d, dlg)) {
                    // A tap on the chart pane puts the panel away.
                    d.TapAt(540, 400);
                    ASSERT_TRUE(d.WaitUntil([&] { return !r8test::PanelShown(d, dlg); }, kWaitMs, "the panel hides"));
                }
                EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr) << "ignored without a word";
                for (int row = 1; row <= kCrackPoints; ++row)
                    for (int col = 0; col <= 4; ++col)
                        EXPECT_EQ(d.GridText(CCrackDlg::IDD, CCrackDlg::IDC_GRID, row, col), grid[(row - 1) * 5 + col])
                            << row << ", " << col;
                d.OnUi([&] {
                    EXPECT_EQ(g_UiState.m_bModified, 0);
                    EXPECT_EQ(crack.m_arrPoints[lock.row - 1].m_fTime, stored);
                    EXPECT_EQ(crack.m_fCrackDepth, depth);
                    EXPECT_EQ(crack.m_fPhaseDepth, phaseDepth);
                    EXPECT_EQ(dlg.m_pWaveView->m_pPoint->m_fSoundTime,
                              g_CrackDoc.m_sonicFile.m_arrComponents[1].m_arrPoints[lock.row - 1].m_fSoundTime)
                        << "the view shows the point as stored";
                    EXPECT_EQ(dlg.m_pWaveView->m_pPoint->m_bManualPick,
                              g_CrackDoc.m_sonicFile.m_arrComponents[1].m_arrPoints[lock.row - 1].m_bManualPick);
                    ASSERT_TRUE(dlg.SaveComponentFile());
                });
                EXPECT_TRUE(r8test::ReadHostFile(hostFile) == saved) << "the file was changed";
            }
        }
        ASSERT_TRUE(ExitAnsweringYes<CCrackDlg>(d, kWaitMs));
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(r8test::ReadHostFile(hostFile) == saved) << "Exit changed the file";
}

// In a crack whose points are all taken no pick goes in, however it comes,
// and each says why, whichever point shows: one fixed by hand too.
TEST_F(CrackRoadTest, APickInAFullCrackSaysWhyWhicheverWayItComes)
{
    const struct {
        const char* what;
        int row;
    } points[] = {{"a point as measured", 3}, {"the phase-reversal point", 2}, {"a point kept by hand", 4}};
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        OpenRecords(d, dlg, 2, CCrackDlg::kMaxPoints, 1);
        // As an opened file leaves it.
        d.OnUi([] {
            g_UiState.m_bDataTaken = 1;
            g_UiState.m_nPointCounter = CCrackDlg::kMaxPoints;
            CCrackRecord& crack = g_CrackDoc.m_resultSet.m_arrRecords[1];
            crack.m_arrPoints[1].m_nPhaseReversal = 1;
            crack.m_arrPoints[3].m_nMarker = MARK_RETAIN_MANUAL;
            crack.m_nManual = 1;
        });
        for (const auto& point : points)
            for (const r8test::PickBy by :
                 {r8test::PickBy::PanelSave, r8test::PickBy::F11, r8test::PickBy::SaveCommand}) {
                SCOPED_TRACE(std::string(point.what) + ", " + r8test::PickName(by));
                ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, point.row, 2));
                ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nShownPoint == point.row; }, kWaitMs, "shown"));
                r8test::TapInPlot(d, dlg, 0.3, 0.4);
                r8test::SaveBy(d, dlg, by);
                ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
                EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                          ReplaceLangLineBreaks(LoadLangMessage(153, g_UiState.m_strLangFile)));
                if (by == r8test::PickBy::PanelSave && point.row == 3) Shot(d, "crack-full-pick");
                ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
                ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "closed"));
                r8test::TakeQueuedMessages(d);
                EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr) << "said once";
                if (r8test::PanelShown(d, dlg)) {
                    d.TapAt(540, 400);
                    ASSERT_TRUE(d.WaitUntil([&] { return !r8test::PanelShown(d, dlg); }, kWaitMs, "the panel hides"));
                }
                d.OnUi([&] {
                    EXPECT_EQ(g_UiState.m_bModified, 0);
                    const CCrackRecord& crack = g_CrackDoc.m_resultSet.m_arrRecords[1];
                    EXPECT_EQ(crack.m_nPointCount, CCrackDlg::kMaxPoints);
                    EXPECT_EQ(crack.m_arrPoints[point.row - 1].m_fTime, crack.m_arrPoints[0].m_fTime) << "as opened";
                    EXPECT_EQ(crack.m_arrPoints[1].m_nPhaseReversal, 1);
                    EXPECT_EQ(crack.m_arrPoints[3].m_nMarker, MARK_RETAIN_MANUAL);
                });
            }
    });
}

TEST_F(CrackRoadTest, DraggingTheResultGridPagesItsRowsOnlyFromItsBodyWhileIdle)
{
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        OpenRecords(d, dlg, 2, CCrackDlg::kMaxPoints, 1);
        int rowHeight = 0;
        CPoint body, title;
        int rows = 0, range = 0;
        d.OnUi([&] {
            rows = dlg.m_pGrid->GetRowCount();
            int low = 0;
            dlg.m_pGrid->GetScrollRange(SB_VERT, &low, &range);
            rowHeight = dlg.m_pGrid->GetRowHeight(2);
            CRect r;
            dlg.m_pGrid->GetCellRect(3, 2, &r);
            dlg.m_pGrid->ClientToScreen(&r);
            body = r.CenterPoint();
            dlg.m_pGrid->GetCellRect(0, 2, &r);
            dlg.m_pGrid->ClientToScreen(&r);
            title = r.CenterPoint();
        });
        ASSERT_EQ(rows, CCrackDlg::kMaxPoints + 1);
        ASSERT_GT(range, 0) << "fifteen points do not fit the grid";
        auto position = [&] {
            int pos = 0;
            d.OnUi([&] { pos = dlg.m_pGrid->GetScrollPos(SB_VERT); });
            return pos;
        };
        auto drag = [&](CPoint from, int dy) { d.Drag(from.x, from.y, from.x, from.y + dy, 1); };

        EXPECT_EQ(position(), 0);
        // Pulling up by more than a row pages down; less than a row does nothing.
        drag(body, -rowHeight - 4);
        ASSERT_TRUE(d.WaitUntil([&] { return position() > 0; }, kWaitMs, "paged down"));
        const int down = position();
        drag(body, -rowHeight / 2);
        EXPECT_EQ(position(), down);
        // Pushing down pages back up.
        drag(body, rowHeight + 4);
        ASSERT_TRUE(d.WaitUntil([&] { return position() < down; }, kWaitMs, "paged up"));
        const int up = position();
        // Not from the title row, and not while measuring.
        drag(title, -3 * rowHeight);
        EXPECT_EQ(position(), up);
        d.OnUi([] { g_UiState.m_nSampleState = 1; });
        drag(body, -3 * rowHeight);
        EXPECT_EQ(position(), up);
        d.OnUi([] { g_UiState.m_nSampleState = 0; });

        // Which moves the dialog takes from the grid (a taken move never
        // reaches the grid itself).
        auto taken = [&](CPoint from, int dy) {
            BOOL result = FALSE;
            d.OnUi([&] {
                MSG msg{dlg.m_pGrid->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, from};
                EXPECT_FALSE(dlg.HandleGridDrag(&msg)) << "the press goes on to the grid";
                msg.message = WM_MOUSEMOVE;
                msg.pt.y += dy;
                result = dlg.HandleGridDrag(&msg);
                msg.message = WM_LBUTTONUP;
                EXPECT_FALSE(dlg.HandleGridDrag(&msg)) << "the release goes on to the grid";
            });
            return result != FALSE;
        };
        EXPECT_TRUE(taken(body, 2)) << "a move too small to scroll is still the drag's";
        EXPECT_FALSE(taken(title, -3 * rowHeight));
        // A record without points: the title row alone.
        d.OnUi([&] {
            g_CrackDoc.m_nCurrentCrack = 0;
            g_CrackDoc.m_sonicFile.m_arrComponents[0].m_nPointCount = 0;
            g_CrackDoc.m_resultSet.m_arrRecords[0].m_nPointCount = 0;
            dlg.FillGrid(0);
            EXPECT_EQ(dlg.m_pGrid->GetRowCount(), 1);
        });
        EXPECT_FALSE(taken(body, -3 * rowHeight));
    });
}

TEST_F(CrackRoadTest, SwipingTheStatisticsTurnsToTheOtherNineRecordsOnceThereAreTen)
{
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        auto statText = [&](int row, int col) {
            CString text;
            d.OnUi([&] { text = dlg.m_pChart->m_pGrid->GetItemText(row, col); });
            return text;
        };
        auto statRows = [&] {
            int rows = 0;
            d.OnUi([&] { rows = dlg.m_pChart->m_pGrid->GetRowCount(); });
            return rows;
        };
        auto rowCentre = [&](int row) {
            CPoint p;
            d.OnUi([&] {
                CRect r;
                dlg.m_pChart->m_pGrid->GetCellRect(row, 1, &r);
                dlg.m_pChart->m_pGrid->ClientToScreen(&r);
                p = r.CenterPoint();
            });
            return p;
        };
        auto swipe = [&](int row, int dy) {
            const CPoint p = rowCentre(row);
            d.Drag(p.x, p.y, p.x, p.y + dy, 2);
        };

        // Twelve records: page 1 lists records 0..8, page 2 records 9..11.
        OpenRecords(d, dlg, 12, 2, 0);
        EXPECT_EQ(statRows(), 10);
        swipe(5, -40);
        ASSERT_TRUE(d.WaitUntil([&] { return g_CrackDoc.m_nCurrentCrack == 9 && dlg.m_nStatPage == 2; }, kWaitMs,
                                "turned to page 2"));
        EXPECT_EQ(statRows(), 4);
        EXPECT_EQ(statText(1, 0), CString(u"10"));
        EXPECT_EQ(statText(1, 1), CString(u"C9"));
        EXPECT_EQ(statText(3, 1), CString(u"C11"));
        EXPECT_EQ(d.GridText(CCrackDlg::IDD, CCrackDlg::IDC_GRID, 1, 1), CString(u"100.0")) << "record 9 is shown";
        // The release that turned the page leaves the statistics holding no
        // press: the next tap, on the result grid, arrives there.
        ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, 2, 2));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nShownPoint == 2; }, kWaitMs, "point 2 shown"));
        // Downwards turns back, to the NonCross record.
        swipe(2, 40);
        ASSERT_TRUE(d.WaitUntil([&] { return g_CrackDoc.m_nCurrentCrack == 0 && dlg.m_nStatPage == 1; }, kWaitMs,
                                "back on page 1"));
        EXPECT_EQ(statRows(), 10);
        EXPECT_EQ(statText(9, 1), CString(u"C8"));
        // Thirty pixels are no swipe.
        swipe(5, -30);
        d.OnUi([&] {
            EXPECT_EQ(dlg.m_nStatPage, 1);
            EXPECT_NE(g_CrackDoc.m_nCurrentCrack, 9);
        });

        // Nine records: nothing to turn to.
        OpenRecords(d, dlg, 9, 2, 0);
        swipe(5, -40);
        d.OnUi([&] {
            EXPECT_EQ(dlg.m_nStatPage, 1);
            EXPECT_NE(g_CrackDoc.m_nCurrentCrack, 9);
        });
        EXPECT_EQ(statRows(), 10);
    });
}

TEST_F(CrackRoadTest, ALowBatteryWarnsAndAnEmptyOneSavesTheComponentAndSwitchesOff)
{
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        // Only the levels set here reach the indicator.
        d.OnUi([&] { dlg.m_pBattery->Monitor().CloseAdc(); });
        auto show = [&](int level) {
            d.OnUi([&] { dlg.m_pBattery->SendMessage(WM_BATTERY_LEVEL, static_cast<WPARAM>(level), 0); });
        };
        // What the indicator posts to its owner, delivered at once.
        auto report = [&](WPARAM level) { d.OnUi([&] { dlg.SendMessage(WM_LOW_BATTERY, level, 0); }); };
        // Due timers are taken while a key is held on the virtual clock.
        auto settle = [&] { d.PressKey(VK_F6, 20); };

        show(1);
        report(1);
        bench::AdvanceClock(1500);
        settle();
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs)) << "the low-battery warning";
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                  ReplaceLangLineBreaks(LoadLangMessage(142, g_UiState.m_strLangFile)));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));

        // Points taken and not yet saved when the battery gives out.
        OpenRecords(d, dlg, 1, 2, 0);
        d.OnUi([&] { g_UiState.m_bModified = 1; });
        show(0);
        report(0);
        bench::AdvanceClock(31000);
        settle();
        EXPECT_TRUE(bench::WaitForEvent("power-off", "record", kWaitMs));
        CString path;
        ASSERT_TRUE(MakeCrackComponentPath(0, u"ROAD", u"BEAM-1", path));
        EXPECT_TRUE(PathExists(path)) << "saved before the power went";
    });
}

TEST_F(CrackRoadTest, ThePowerKeyIsIgnoredWhileMeasuringAndSavesTheComponentBeforeSwitchingOff)
{
    constexpr int kPowerKey = 125; // the keypad's power key arrives as F14
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        d.PressKey(kPowerKey);
        // The request went before the stop: it was ignored, nothing asks.
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0; }, kWaitMs, "stopped"));
        EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr);
        EXPECT_TRUE(bench::Events("power-off").empty());

        // Idle, with points not yet saved: asked, saved, switched off.
        OpenRecords(d, dlg, 2, 3, 1);
        d.OnUi([&] { g_UiState.m_bModified = 1; });
        d.PressKey(kPowerKey);
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                  ReplaceLangLineBreaks(LoadLangMessage(141, g_UiState.m_strLangFile)));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        EXPECT_TRUE(bench::WaitForEvent("power-off", "record", kWaitMs));
        CString path;
        ASSERT_TRUE(MakeCrackComponentPath(0, u"ROAD", u"BEAM-1", path));
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        CCrackDoc back;
        CReadState state;
        ASSERT_TRUE(back.Load(ar, state));
        EXPECT_EQ(back.m_resultSet.m_header.m_nCount, 2);
        EXPECT_EQ(back.m_resultSet.m_arrRecords[1].m_nPointCount, 3);
    });
}

TEST_F(CrackRoadTest, ANewCrackNotYetMeasuredIsTakenUpAgainFromItsStatisticsRow)
{
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        OpenRecords(d, dlg, 2, 3, 1);
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_NEWCRACK));
        ASSERT_TRUE(d.WaitForDialog(CCrackInputDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CCrackInputDlg::IDD, CCrackInputDlg::IDC_TEXT), CString(u"C2"));
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_nCurrentCrack == 2; }, kWaitMs, "crack set up"));
        auto tapRow = [&](int row) {
            CPoint p;
            d.OnUi([&] {
                CRect r;
                dlg.m_pChart->m_pGrid->GetCellRect(row, 1, &r);
                dlg.m_pChart->m_pGrid->ClientToScreen(&r);
                p = r.CenterPoint();
            });
            d.TapAt(p.x, p.y);
        };
        // Away to the NonCross record, and back to the crack that has no point yet.
        tapRow(1);
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_nCurrentCrack == 0; }, kWaitMs, "NonCross taken up"));
        // NewCrack waits for the new crack's first point: only its row leads back.
        EXPECT_FALSE(d.IsEnabled(CCrackDlg::IDD, CCrackDlg::IDC_NEWCRACK));
        tapRow(3);
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_nCurrentCrack == 2; }, kWaitMs, "the new crack taken up"));
        // Set up as a new crack: nothing in the result grid, NewCrack off until
        // its first point, the view numbered for record 3.
        EXPECT_EQ(d.GridRowCount(CCrackDlg::IDD, CCrackDlg::IDC_GRID), 0);
        EXPECT_FALSE(d.IsEnabled(CCrackDlg::IDD, CCrackDlg::IDC_NEWCRACK));
        d.OnUi([&] {
            EXPECT_EQ(dlg.m_bNewCrackEmpty, 1);
            EXPECT_EQ(dlg.m_pWaveView->m_strCaption, CString(u"003-01"));
            EXPECT_EQ(g_UiState.m_nPointCounter, 0);
            EXPECT_STREQ(g_CrackDoc.m_resultSet.m_arrRecords[2].m_szCrackName, "C2");
            EXPECT_EQ(g_CrackDoc.m_resultSet.m_header.m_nCount, 2) << "committed with its first point only";
        });
        Shot(d, "crack-new-crack-taken-up");
    });
}

TEST_F(CrackRoadTest, TheRejectRetainQuestionShowsItsThreeButtonsSideBySide)
{
    for (const int language : {0, 1}) {
        g_UiState.SetLanguage(language);
        RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
            OpenRecords(d, dlg, 2, 3, 1);
            ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, 2, 4));
            ASSERT_TRUE(d.TapGridCell(CCrackDlg::IDD, CCrackDlg::IDC_GRID, 2, 4));
            ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
            const UINT ids[3] = {IDOK, IDCANCEL, CPromptDlg::IDC_THIRD_BUTTON};
            CRect r[3];
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(d.IsVisible(CPromptDlg::IDD, ids[i])) << i;
                r[i] = d.WindowRect(CPromptDlg::IDD, ids[i]);
            }
            CRect box;
            d.OnUi([&] {
                CWnd* prompt = CWnd::FromHandle(d.FindDialog(CPromptDlg::IDD));
                prompt->GetClientRect(&box);
                prompt->ClientToScreen(&box);
            });
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(r[i].top, r[0].top) << "one row " << i;
                EXPECT_EQ(r[i].Size(), r[0].Size()) << i;
            }
            EXPECT_LE(r[0].right, r[1].left) << "RejectM and RetainM apart";
            EXPECT_LE(r[1].right, r[2].left) << "RetainM and Cancel apart";
            EXPECT_EQ(r[0].left - box.left, 10);
            EXPECT_EQ(box.right - r[2].right, 10);
            EXPECT_EQ(r[0].top - box.top, box.Height() * 2 / 3 - 5);
            Shot(d, language == 0 ? "crack-reject-retain-zh" : "crack-reject-retain-en");
            // Cancel leaves the point as it was.
            ASSERT_TRUE(d.Tap(CPromptDlg::IDD, CPromptDlg::IDC_THIRD_BUTTON));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            d.OnUi([] {
                EXPECT_EQ(g_CrackDoc.m_resultSet.m_arrRecords[1].m_nManual, 0);
                EXPECT_EQ(g_CrackDoc.m_resultSet.m_arrRecords[1].m_arrPoints[1].m_nMarker, MARK_RETAIN);
            });
        });
    }
    g_UiState.SetLanguage(0);
}

// The main screen's own captions show whole on the 640 x 480 screen in both
// languages: "NewCrack" is wider than its sixth of the screen in the buttons'
// font.
TEST_F(CrackRoadTest, TheMainScreensCaptionsShowWholeInBothLanguages)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        g_UiState.SetLanguage(language);
        RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
            d.OnUi([&] {
                ASSERT_EQ(g_UiState.m_nScreenWidth, 640);
                CString caption;
                dlg.m_btnSpare.GetWindowText(caption);
                if (language == 1) {
                    ASSERT_EQ(caption, CString(u"NewCrack"));
                }
                EXPECT_EQ(CutTexts([&] {
                              dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                          }),
                          std::vector<std::string>{});
            });
            Shot(d, language == 0 ? "crack-main-zh" : "crack-main-en");
        });
    }
    g_UiState.SetLanguage(0);
}

// The background's area captions are Chinese and lie under the child windows;
// a repaint without an erase must not let any of them through, and the English
// edition draws no Chinese text of its own.
TEST_F(CrackRoadTest, TheMainScreenShowsNoAreaCaptionAndTheEnglishEditionNoChineseText)
{
    ExpectNoAreaCaptionAndNoChineseInEnglish<CCrackDlg>(ui);
}

TEST_F(CrackRoadTest, TheResultPaneShowsTheFitInThreeCellsWithSeparatorsInTheSchemesTextColour)
{
    struct Case {
        SHORT scheme;
        COLORREF back, text;
    } cases[] = {{0, RGB(255, 255, 255), RGB(0, 0, 0)}, {1, RGB(0, 0, 0), RGB(255, 255, 255)}};
    const COLORREF valueColours[3] = {RGB(252, 102, 102), RGB(0, 102, 153), RGB(0, 153, 204)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        g_UiState.m_nColorScheme = c.scheme;
        RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
            OpenRecords(d, dlg, 2, 3, 1);
            d.OnUi([&] {
                const QImage image =
                    platform::gdi::ImageOf(static_cast<HBITMAP>(dlg.m_pResultData->m_bmpMem.GetSafeHandle()));
                ASSERT_GE(image.width(), 401);
                auto count = [&](int left, int right, COLORREF colour) {
                    int n = 0;
                    for (int y = 1; y < image.height(); ++y)
                        for (int x = left; x <= right; ++x)
                            if (image.pixel(x, y) == platform::gdi::PixelOf(colour)) ++n;
                    return n;
                };
                for (int x : {30, 100, 130, 200, 230, 300, 330, 400}) {
                    EXPECT_EQ(image.pixel(x, 0), platform::gdi::PixelOf(c.text)) << "separator at " << x;
                    EXPECT_EQ(image.pixel(x, 19), platform::gdi::PixelOf(c.text)) << "separator at " << x;
                }
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GT(count(100 * k + 2, 100 * k + 28, c.text), 5) << "label " << k;
                    EXPECT_GT(count(100 * k + 31, 100 * k + 99, valueColours[k]), 5) << "value " << k;
                }
                // The fourth cell is an empty box between its separators.
                EXPECT_EQ(count(301, 329, c.back) + count(331, 399, c.back), (29 + 69) * (image.height() - 1));
            });
            Shot(d, c.scheme == 0 ? "crack-result-pane-light" : "crack-result-pane-dark");
        });
    }
    g_UiState.m_nColorScheme = 0;
}

namespace
{

// The chart pane with its picture in reach.
class ChartProbe : public CQcCrackGraphDlg
{
public:
    QImage Image() const { return platform::gdi::ImageOf(static_cast<HBITMAP>(m_bmpMem.GetSafeHandle())); }
};

} // namespace

TEST(CrackChart, APointLiesAtTheTruncatedSumOfOriginAndScaledValue)
{
    struct Case {
        float time, distance, sx, sy;
        CPoint at;
    } cases[] = {
        {10.0f, 99.0f, 1.0f, 3.0f, CPoint(18, 358)},  // 391 - 33
        {10.5f, 100.0f, 1.0f, 3.0f, CPoint(18, 357)}, // 391 - 33.3 = 357.7
        {10.0f, 101.0f, 1.0f, 3.0f, CPoint(18, 357)}, // 391 - 33.7 = 357.3
        {-2.5f, 0.0f, 1.0f, 3.0f, CPoint(5, 391)},    // 8 - 2.5 = 5.5
        {-10.5f, -1.0f, 1.0f, 3.0f, CPoint(-2, 391)}, // 8 - 10.5 = -2.5; 391 + 0.3
        {25.0f, 200.0f, 2.0f, 7.0f, CPoint(20, 362)}, // 8 + 12.5; 391 - 28.6 = 362.4
    };
    for (const Case& c : cases) {
        CSonicPoint p;
        p.m_fSoundTime = c.time;
        p.m_fDistance = c.distance;
        EXPECT_EQ(CQcCrackGraphDlg::MapPoint(CPoint(8, 391), c.sx, c.sy, p), c.at) << c.time << " " << c.distance;
    }
}

TEST_F(CrackRoadTest, TheChartPaneIsFramedAndItsStatisticsScrollToTheShownRow)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0));
    g_CrackDoc.NewDocument(g_CrackPara, 0);
    r8test::AddRecord(g_CrackDoc, 0, {{100, 20}, {150, 30}});
    for (int i = 1; i < 9; ++i)
        r8test::AddRecord(g_CrackDoc, i, {{100, 25}});
    g_CrackDoc.m_nCurrentCrack = 0;
    int page = 1;
    // Low enough that nine records do not fit the statistics.
    ChartProbe chart;
    chart.m_pStatPage = &page;
    ASSERT_TRUE(chart.Create(CRect(426, 30, 640, 230), &parent, CCrackDlg::IDC_CHART));
    chart.ShowWindow(SW_SHOW);
    struct Case {
        int shown;
        bool scrolled;
    } cases[] = {{1, false}, {9, true}, {1, false}};
    for (const Case& c : cases) {
        g_UiState.m_nShownPoint = static_cast<SHORT>(c.shown);
        g_UiState.m_nGridColumn = 1;
        chart.Redraw();
        ui.PumpUntilIdle();
        CGridCtrl& grid = *chart.m_pGrid;
        ASSERT_EQ(grid.GetRowCount(), 10);
        CRect client, cell;
        grid.GetClientRect(&client);
        ASSERT_TRUE(grid.GetCellRect(c.shown, 1, &cell)) << c.shown;
        EXPECT_GE(cell.top, grid.GetRowHeight(0)) << "below the title row: " << c.shown;
        EXPECT_LE(cell.bottom, client.bottom) << "row " << c.shown << " in view";
        EXPECT_EQ(grid.GetScrollPos(SB_VERT) > 0, c.scrolled) << c.shown;
        EXPECT_EQ(grid.GetRowHeight(c.shown), grid.GetRowHeight(0)) << c.shown;
    }
    // A one-pixel black frame round the picture, whatever lies inside.
    const QImage image = chart.Image();
    const QRgb black = platform::gdi::PixelOf(RGB(0, 0, 0));
    for (int x = 0; x < image.width(); ++x) {
        EXPECT_EQ(image.pixel(x, 0), black) << x;
        EXPECT_EQ(image.pixel(x, image.height() - 1), black) << x;
    }
    for (int y = 0; y < image.height(); ++y) {
        EXPECT_EQ(image.pixel(0, y), black) << y;
        EXPECT_EQ(image.pixel(image.width() - 1, y), black) << y;
    }
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() - 5), platform::gdi::PixelOf(RGB(255, 255, 255)));
    chart.DestroyWindow();
    parent.DestroyWindow();
    g_UiState.m_nShownPoint = 1;
}

// The frame routine on a drawn chart: the picture's edge in the frame colour
// (black unless changed), every pixel inside it as the chart drew it.
TEST_F(CrackRoadTest, TheChartPanesFrameRoutineFramesThePictureInItsFrameColour)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0));
    g_CrackDoc.NewDocument(g_CrackPara, 0);
    r8test::AddRecord(g_CrackDoc, 0, {{100, 20}, {150, 30}, {200, 41}});
    g_CrackDoc.m_nCurrentCrack = 0;
    int page = 1;
    ChartProbe chart;
    chart.m_pStatPage = &page;
    ASSERT_TRUE(chart.Create(CRect(426, 30, 640, 433), &parent, CCrackDlg::IDC_CHART));
    EXPECT_EQ(chart.m_crFrame, RGB(0, 0, 0));
    chart.Redraw();
    ui.PumpUntilIdle();
    const QImage before = chart.Image();
    const COLORREF green = RGB(0, 128, 0);
    chart.m_crFrame = green;
    chart.DrawFrame();
    const QImage after = chart.Image();
    ASSERT_EQ(after.size(), before.size());
    const QRgb frame = platform::gdi::PixelOf(green);
    int wrong = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const bool onEdge = x == 0 || y == 0 || x == after.width() - 1 || y == after.height() - 1;
            if (after.pixel(x, y) != (onEdge ? frame : before.pixel(x, y)) && wrong++ == 0)
                ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Inside lies the NonCross record's red curve, which the frame left alone.
    const QRgb red = platform::gdi::PixelOf(RGB(255, 0, 0));
    int curve = 0;
    for (int y = 1; y < after.height() - 1; ++y)
        for (int x = 1; x < after.width() - 1; ++x)
            curve += after.pixel(x, y) == red;
    EXPECT_GT(curve, 20);
    chart.DestroyWindow();
    parent.DestroyWindow();
}

// The chart pane's texts show whole in both languages, the crack's depth label
// too while it has no depth ("Depth:--" is wider than its box in the chart's font).
TEST_F(CrackRoadTest, TheChartPaneShowsItsTextsWholeInBothLanguages)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0));
    g_CrackDoc.NewDocument(g_CrackPara, 0);
    r8test::AddRecord(g_CrackDoc, 0, {{100, 20}, {150, 30}});
    r8test::AddRecord(g_CrackDoc, 1, {{100, 19}});
    g_CrackDoc.m_resultSet.m_arrRecords[1].m_fCrackDepth = -1.0f; // no depth yet
    int page = 1;
    ChartProbe chart;
    chart.m_pStatPage = &page;
    ASSERT_TRUE(chart.Create(CRect(426, 30, 640, 433), &parent, CCrackDlg::IDC_CHART)); // the 640 x 480 pane
    chart.ShowWindow(SW_SHOW);
    for (int language : {0, 1}) {
        for (int crack : {0, 1}) {
            SCOPED_TRACE(language * 10 + crack);
            g_UiState.SetLanguage(language);
            g_CrackDoc.m_nCurrentCrack = crack;
            if (crack == 1) {
                ASSERT_EQ(CQcCrackGraphDlg::FormatDepthText(crack), CString(u"--"));
            }
            EXPECT_EQ(CutTexts([&] {
                          chart.Redraw();
                          chart.RedrawWindow();
                          ui.PumpUntilIdle();
                      }),
                      std::vector<std::string>{});
            if (const char* folder = std::getenv("R8_CUT_SHOTS"))
                chart.Image().save(
                    QString::fromStdString(std::string(folder) + "/crack-chart-" + std::to_string(language) + ".png"));
        }
    }
    g_UiState.SetLanguage(0);
    chart.DestroyWindow();
    parent.DestroyWindow();
}

// A newcomer's road on the shipped bench: the default specimen, the program's
// default parameters, and the transducers moved between the shipped placements
// with the bench command, exactly as the README gives the steps. The bench's
// noise is off: every frame of a placement then reads the same, so the run
// cannot draw a frame whose noise walks the pick further back. The pick walks
// back from the rise to the first quiet sample, and the smoothing spreads the
// rise onto the two samples before the first one that carries the arrival: a
// reading lies up to two samples before the true sound time and less than one
// after it. The line of the NonCross readings is held to a fit of the saved
// readings made here; the bound on the depth is what that band of reading
// error makes of it.
TEST(CrackOnTheShippedBench, TheREADMEStepsMeasureTheDefaultSpecimensCrackDepth)
{
    UiSession ui;
    const std::string source = std::getenv("R8_SOURCE_DIR") ? std::getenv("R8_SOURCE_DIR") : ".";
    const std::string root = ui.Image().Root();
    fs::create_directories(root + "/.platform");
    fs::copy_file(source + "/tools/bench.ini.default", root + "/.platform/bench.ini",
                  fs::copy_options::overwrite_existing);
    platform::bench::Set("specimen", "noise_counts", "0");
    InstallProgram(kCrackProgramFolder, FALSE);
    bench::InsertCard();
    StartScreenState(false);
    g_CrackPara = CCrackPara(); // as a new process has it, whatever the tests before left
    PrepareCrackParameters();   // no parameter file: the program's defaults
    ASSERT_EQ(g_CrackPara.m_fStart, 100.0f);
    ASSERT_EQ(g_CrackPara.m_fStep, 50.0f);
    ASSERT_EQ(g_CrackPara.m_fInterval, 0.4f);

    constexpr double kShippedVelocity = 4.2; // km/s, the shipped specimen's
    constexpr double kShippedCrack = 60.0;   // mm
    const double interval = g_CrackPara.m_fInterval;
    const double early = 2 * interval; // how far a reading may lie before the true sound time
    const double late = interval;      // and after it
    auto withinReadingError = [&](double reading, double truth) {
        return reading > truth - early && reading < truth + late;
    };
    auto place = [&](int placement) {
        const std::string command =
            "'" + source + "/tools/place-transducers' '" + root + "' " + std::to_string(placement) + " >/dev/null";
        return std::system(command.c_str()) == 0;
    };
    auto soundTime = [&](double spacing, double depth) {
        return std::sqrt(spacing * spacing + 4 * depth * depth) / kShippedVelocity;
    };
    // Sample, then at each placement Save once the reading shows it, then Stop.
    auto measure = [&](UiDriver& d, CCrackDlg& dlg, std::initializer_list<int> placements, double depth) {
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        int k = 0;
        for (int placement : placements) {
            ++k;
            SCOPED_TRACE(placement);
            ASSERT_TRUE(place(placement));
            const double expected = soundTime(100.0 + 50.0 * (k - 1), depth);
            ASSERT_TRUE(d.WaitUntil(
                [&] {
                    const CSonicPoint* p = dlg.m_pWaveView->m_pPoint;
                    return p && p->m_nValid == 1 && withinReadingError(p->m_fSoundTime, expected);
                },
                kWaitMs, "the reading of the placement"));
            d.PressKey(VK_F11);
            ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "point taken"));
        }
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));
        d.OnUi([&] {
            const CCrackRecord& record = g_CrackDoc.m_resultSet.m_arrRecords[g_CrackDoc.m_nCurrentCrack];
            ASSERT_EQ(record.m_nPointCount, static_cast<int>(placements.size()));
            for (int i = 0; i < record.m_nPointCount; ++i)
                EXPECT_TRUE(withinReadingError(record.m_arrPoints[i].m_fTime, soundTime(100.0 + 50.0 * i, depth)))
                    << "the saved reading of point " << i + 1 << ": " << record.m_arrPoints[i].m_fTime;
        });
    };

    double velocityError = 0;
    double intercept = 0;
    const bool ended = RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        measure(d, dlg, {2, 3, 4, 5}, 0.0);
        d.OnUi([&] {
            // The line through the saved readings, fitted here on its own: the
            // distance of each valid point against its time, in least squares,
            // from the deviations about the means.
            const CCrackRecord& line = g_CrackDoc.m_resultSet.m_arrRecords[0];
            std::vector<double> times, distances;
            for (int i = 0; i < line.m_nPointCount; ++i)
                if (line.m_arrPoints[i].m_nValid > 0) {
                    times.push_back(line.m_arrPoints[i].m_fTime);
                    distances.push_back(line.m_arrPoints[i].m_fDistance);
                }
            ASSERT_EQ(times.size(), 4u);
            const double n = static_cast<double>(times.size());
            const double meanTime = std::accumulate(times.begin(), times.end(), 0.0) / n;
            const double meanDistance = std::accumulate(distances.begin(), distances.end(), 0.0) / n;
            double byTime = 0, byDistance = 0, cross = 0;
            for (std::size_t i = 0; i < times.size(); ++i) {
                byTime += (times[i] - meanTime) * (times[i] - meanTime);
                byDistance += (distances[i] - meanDistance) * (distances[i] - meanDistance);
                cross += (times[i] - meanTime) * (distances[i] - meanDistance);
            }
            const double slope = cross / byTime;
            const CCrackResultHeader& h = g_CrackDoc.m_resultSet.m_header;
            EXPECT_NEAR(h.m_fB, slope, 1e-3) << "the NonCross line's slope, the concrete's velocity";
            EXPECT_NEAR(h.m_fA, meanDistance - slope * meanTime, 1e-3) << "its intercept";
            EXPECT_NEAR(h.m_fR, cross / std::sqrt(byTime * byDistance), 1e-3) << "its correlation";
            velocityError = std::fabs(h.m_fB - kShippedVelocity);
            intercept = std::fabs(h.m_fA);
        });
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_NEWCRACK));
        ASSERT_TRUE(d.WaitForDialog(CCrackInputDlg::IDD, kWaitMs));
        d.PressKey(VK_RETURN); // the proposed number
        ASSERT_TRUE(d.WaitUntil([] { return g_CrackDoc.m_nCurrentCrack == 1; }, kWaitMs, "crack set up"));
        measure(d, dlg, {6, 7, 8}, kShippedCrack);
        d.OnUi([&] {
            const CCrackRecord& crack = g_CrackDoc.m_resultSet.m_arrRecords[1];
            // A point's depth is l/2 sqrt((t B / l)^2 - 1) with l the spacing
            // plus the line's |A|: what its own reading's error, the velocity
            // the line gave and the line's intercept make of it, at the two
            // spacings kept (100 and 150 mm).
            double resolution = 0;
            for (double spacing : {100.0, 150.0}) {
                const double q = std::sqrt(spacing * spacing + 4 * kShippedCrack * kShippedCrack) / spacing;
                const double root = std::sqrt(q * q - 1);
                const double byTime = q * kShippedVelocity * std::max(early, late) / (2 * root);
                const double byVelocity = spacing / 2 * q * q / root * velocityError / kShippedVelocity;
                const double byIntercept = intercept / (2 * root);
                resolution = std::max(resolution, byTime + byVelocity + byIntercept);
            }
            EXPECT_NEAR(crack.m_fCrackDepth, kShippedCrack, resolution) << "the depth the README promises";
            EXPECT_EQ(crack.m_arrPoints[2].m_nMarker, MARK_REJECT_AUTO) << "200 mm lies beyond three depths";
        });
    });
    (void)ended;
}

namespace
{

constexpr UINT WM_TEST_EDIT = WM_APP + 72;

// The main dialog with a way in to its point-value editor, which no command
// reaches.
class EditingDlg : public CCrackDlg
{
public:
    LRESULT OnTestEdit(WPARAM point, LPARAM kind)
    {
        EditPointValues(static_cast<int>(point), static_cast<int>(kind));
        m_bEditDone = 1;
        return 0;
    }
    std::atomic<int> m_bEditDone{0};

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EditingDlg, CCrackDlg)
ON_MESSAGE(WM_TEST_EDIT, OnTestEdit)
END_MESSAGE_MAP()

} // namespace

TEST_F(CrackRoadTest, ThePointValueEditorTakesADistanceBackRecomputesTheDepthsAndRefreshesTheGrid)
{
    struct Case {
        const char* what;
        int kind;     // the editor's kind
        int measured; // points of the crack; three are asked for
        UINT edit;    // the box typed into (0: none)
        const char16_t* text;
        bool confirm;      // the keyboard's OK key, else its cancel key
        bool distanceOpen; // the distance box enabled
        float distance;    // the point's distance afterwards
        float amplitude;   // and its amplitude
        bool modified;
    } cases[] = {
        {"a new distance", 1, 3, CCrackInputDlg::IDC_DISTANCE, u"130", true, true, 130.0f, 80.5f, true},
        {"out of the keyboard's range, taken as typed", 1, 3, CCrackInputDlg::IDC_DISTANCE, u"6000", true, true,
         6000.0f, 80.5f, true},
        {"the time changed: never taken back", 2, 3, CCrackInputDlg::IDC_TIME, u"99", true, true, 150.0f, 80.5f, true},
        {"the amplitude changed", 4, 3, CCrackInputDlg::IDC_AMPLITUDE, u"70.25", true, true, 150.0f, 70.25f, true},
        {"nothing changed", 4, 3, 0, nullptr, true, true, 150.0f, 80.5f, false},
        {"cancelled", 1, 3, CCrackInputDlg::IDC_DISTANCE, u"130", false, true, 150.0f, 80.5f, false},
        {"crack not yet complete", 5, 2, 0, nullptr, true, false, 150.0f, 80.5f, false},
    };
    RunMainDialog<EditingDlg>(ui, [&](UiDriver& d, EditingDlg& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            float depthBefore = 0.0f;
            d.OnUi([&] {
                CFrameLockHold lock;
                CCrackPara para;
                para.m_nPointCount2 = 1;
                para.m_nPointCount = 3;
                g_CrackPara.m_nPointCount2 = 1;
                g_CrackPara.m_nPointCount = 3;
                g_CrackDoc.NewDocument(para, 0);
                r8test::AddRecord(g_CrackDoc, 0, {{100.0f, 25.0f}, {150.0f, 37.5f}, {200.0f, 50.0f}});
                if (c.measured == 3)
                    r8test::AddRecord(g_CrackDoc, 1, {{100.0f, 40.0f}, {150.0f, 48.0f}, {200.0f, 58.0f}});
                else
                    r8test::AddRecord(g_CrackDoc, 1, {{100.0f, 40.0f}, {150.0f, 48.0f}});
                for (int r = 0; r < 2; ++r)
                    for (int k = 0; k < g_CrackDoc.m_sonicFile.m_arrComponents[r].m_arrPoints.GetSize(); ++k) {
                        CSonicPoint& p = g_CrackDoc.m_sonicFile.m_arrComponents[r].m_arrPoints[k];
                        p.m_nValid = 1;
                        p.m_fAmplitude = 80.5f;
                        p.m_fFrequency = 42.0f;
                        g_CrackDoc.m_resultSet.m_arrRecords[r].m_arrPoints[k].m_nValid = 1;
                    }
                CCrackCalc calc;
                calc.RecomputeCrackDepths(g_CrackDoc.m_resultSet);
                depthBefore = g_CrackDoc.m_resultSet.m_arrRecords[1].m_arrPoints[1].m_fDepth;
                g_CrackDoc.m_nCurrentCrack = 1;
                g_UiState.m_nShownPoint = 2;
                g_UiState.m_bModified = 0;
                // Left by an earlier question: must not reach the point.
                g_UiState.m_fInputAmplitude = 1.0f;
                g_UiState.m_fInputFrequency = 2.0f;
                dlg.m_bEditDone = 0;
                dlg.PostMessage(WM_TEST_EDIT, 2, c.kind);
            });
            ASSERT_TRUE(d.WaitForDialog(CCrackInputDlg::IDD, kWaitMs));
            // The crack program's caption text has no place for the point's name.
            EXPECT_EQ(d.Text(CCrackInputDlg::IDD, CCrackInputDlg::IDC_CAPTION),
                      ReplaceLangLineBreaks(LoadLangMessage(40, g_UiState.m_strLangFile)));
            EXPECT_EQ(d.Text(CCrackInputDlg::IDD, CCrackInputDlg::IDC_DISTANCE), u"150");
            EXPECT_EQ(d.IsEnabled(CCrackInputDlg::IDD, CCrackInputDlg::IDC_DISTANCE), c.distanceOpen);
            EXPECT_TRUE(d.IsVisible(CCrackInputDlg::IDD, CCrackInputDlg::IDC_DISTANCE));
            EXPECT_FALSE(d.IsVisible(CCrackInputDlg::IDD, CCrackInputDlg::IDC_TEXT));
            const HWND distanceBox = d.FindControl(CCrackInputDlg::IDD, CCrackInputDlg::IDC_DISTANCE);
            // Kind 1 asks for the distance first; the others leave the focus alone.
            EXPECT_EQ(d.FocusedControl() == distanceBox, c.kind == 1 && c.distanceOpen);
            d.OnUi([&] {
                HWND input = d.FindDialog(CCrackInputDlg::IDD);
                if (c.edit) ::SetWindowText(::GetDlgItem(input, static_cast<int>(c.edit)), c.text);
                ::PostMessage(input, WM_KEYBOARD_DONE, c.confirm ? KEYBOARD_DONE_OK : KEYBOARD_DONE_CANCEL, 0);
            });
            ASSERT_TRUE(d.WaitUntil([&] { return dlg.m_bEditDone == 1; }, kWaitMs, "editor closed"));
            d.OnUi([&] {
                const CSonicPoint& sonic = g_CrackDoc.m_sonicFile.m_arrComponents[1].m_arrPoints[1];
                const CCrackPoint& crack = g_CrackDoc.m_resultSet.m_arrRecords[1].m_arrPoints[1];
                EXPECT_EQ(sonic.m_fDistance, c.distance);
                EXPECT_EQ(crack.m_fDistance, c.distance);
                EXPECT_EQ(sonic.m_fSoundTime, 48.0f);
                EXPECT_EQ(sonic.m_fAmplitude, c.amplitude);
                EXPECT_EQ(sonic.m_fFrequency, 42.0f);
                EXPECT_EQ(g_UiState.m_bModified != 0, c.modified);
                if (c.distance != 150.0f) {
                    EXPECT_NE(crack.m_fDepth, depthBefore) << "recomputed";
                } else {
                    EXPECT_EQ(crack.m_fDepth, depthBefore);
                }
                if (!c.modified) return;
                // The grid shows what the records now hold.
                CString distance, depth;
                distance.Format(u"%.1f", static_cast<double>(c.distance));
                depth.Format(u"%.1f", static_cast<double>(crack.m_fDepth));
                EXPECT_EQ(dlg.m_pGrid->GetItemText(2, 1), distance);
                EXPECT_EQ(dlg.m_pGrid->GetItemText(2, 5), crack.m_fDepth >= 0.0f ? depth : CString(u"---"));
            });
        }
        d.OnUi([] { g_UiState.m_bModified = 0; });
    });
}
