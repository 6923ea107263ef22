// Measuring from the strength program's main dialog, in this process with the
// program's own globals, through the real pump, the real acquisition thread and
// the simulated board: a component measured area by area with the transducers
// moved between points, the full component stopping and saving, re-test and its
// continuation, blank points, cursor readings, points on old five-slot areas, the
// zero-time calibration and the question before an existing file is overwritten.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/ButtonPanel.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/CTime.h"
#include "platform/base/DeviceImage.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/support/BlankWhileSampling.h"
#include "tests/support/LookScreenshot.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/NoBoardRun.h"
#include "tests/support/PrintCString.h"

extern CProjectDoc g_ProjectDoc;
extern CSysPara g_SysPara;
extern CTestPara g_TestPara;

namespace
{

namespace bench = platform::testing;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 60000;
constexpr float kZeroTimeUs = 10.0f; // the block's zero time and the specimen's

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

CSonicComponent& Component()
{
    return g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
}
CStrengthComponent& Strength()
{
    return g_ProjectDoc.m_StrengthData.m_Component;
}

std::string Name(const char* field, std::size_t width)
{
    return platform::text::WideToUtf8(ReadGbkField(field, width).Str());
}

std::string PointName(int k, int perArea)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d-%02d", (k - 1) / perArea + 1, (k - 1) % perArea + 1);
    return text;
}

// The transducers on 200 mm of concrete at `velocity` km/s behind the block's
// zero time: a burst the interval can time to a sample (see the acquisition's
// tests), or an arrival given directly.
void Place(int index, double velocity, float interval, double arrivalUs = 0.0)
{
    const double periodUs = 80.0 * interval;
    bench::PlacementSpec placement;
    placement.pathMm = 200.0;
    placement.velocityKmS = velocity;
    placement.zeroTimeUs = kZeroTimeUs;
    if (arrivalUs > 0.0) placement.arrivalUs = arrivalUs;
    placement.frequencyKhz = 1000.0 / periodUs;
    placement.decayPeriods = std::max(3.0, 160.0 / periodUs);
    placement.noiseCounts = 4.0;
    bench::DefinePlacement(index, placement);
    bench::SetPlacement(index);
}

// A fresh image with the program's folder, language files and curves, start-up's
// parameters and document, a fast board and the power switch only noting its use.
class MeasureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgramFolder(kStrengthProgramFolder, TRUE);
        const std::string curves =
            "python3 '" + Env("R8_SOURCE_DIR") + "/tools/make-curves.py' '" + ui.Image().Root() + "'";
        ASSERT_EQ(std::system(curves.c_str()), 0);
        platform::bench::Set("power", "on_off", "record");
        bench::ResetBoard();
        bench::SetFramePeriod(5);
        StartScreenState(true);
        g_UiState.m_bModified = 0;
        g_UiState.m_nPointCounter = 0;
        g_UiState.m_bRetesting = 0;
        g_UiState.m_bZeroRequested = 0;
        g_UiState.m_fZeroRodTime = 0.0f;
        // Measuring only: a completed component is not offered for upload
        // (which would open the WiFi dialog without a network).
        g_SysPara.m_bAutoUploadFile = 0;
        g_UiState.m_nShownPoint = 1;
        PrepareStrengthParameters();
        g_TestPara.m_fInterval = 0.4f;
        g_TestPara.m_nSampleLength = 2048;
        g_TestPara.m_fZeroTime = kZeroTimeUs;
        g_TestPara.m_nChannel = 2;
        Place(1, 4.0, 0.4f);
    }

    // Runs the program's main dialog while `script` drives it; afterwards
    // sampling is stopped and the dialog ended.
    void Run(const std::function<void(UiDriver&, CStrengthDlg&)>& script) { RunMainDialog<CStrengthDlg>(ui, script); }

    UiSession ui;
};

// ---- waits and reads, all on the UI thread ----

SHORT State(UiDriver& d)
{
    SHORT state = -1;
    d.OnUi([&] { state = g_UiState.m_nSampleState; });
    return state;
}

int Counter(UiDriver& d)
{
    int counter = -1;
    d.OnUi([&] { counter = g_UiState.m_nPointCounter; });
    return counter;
}

// Frames of the current placement reach the view: its point reads the expected
// sound time within one sample.
bool WaitForReading(UiDriver& d, CStrengthDlg& dlg, float soundTime, float interval)
{
    return d.WaitUntil(
        [&] {
            // Once the sampler's own gain and delay search is over, as an operator
            // waits for a steady wave.
            const CSonicPoint* p = dlg.m_pWaveView->m_pPoint;
            return dlg.m_pSample->m_bAdjustDone && p->m_nValid == 1 &&
                   std::fabs(p->m_fSoundTime - soundTime) <= interval;
        },
        kWaitMs, "reading of the placement");
}

// The prompt box (dialog 110) that is open now: its text.
CString PromptText(UiDriver& d)
{
    if (!d.WaitForDialog(CPromptDlg::IDD, kWaitMs)) return CString();
    return d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
}

// Moves the transducers, waits for the new reading and saves it as point k.
void TakePoint(UiDriver& d, CStrengthDlg& dlg, int k, double velocity)
{
    Place(k + 1, velocity, 0.4f);
    ASSERT_TRUE(WaitForReading(d, dlg, static_cast<float>(200.0 / velocity), 0.4f)) << "point " << k;
    ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
    ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= k; }, kWaitMs, "accepted point"));
}

// A component as measuring leaves it after `points` points: started (every
// point named), each point timed 40 + k µs and valid, counts and areas set.
void MakeMeasured(CStrengthDlg& dlg, int points)
{
    dlg.StartNewComponent();
    const int p = g_TestPara.m_nPointsPerArea;
    CSonicComponent& c = Component();
    for (int k = 1; k <= points; ++k) {
        CSonicPoint& point = c.m_arrPoints[k - 1];
        point.m_fSoundTime = 40.0f + k;
        point.m_fArrivalTime = 50.0f + k;
        point.m_nValid = 1;
    }
    c.m_nPointCount = static_cast<SHORT>(points);
    Strength().m_nAreaCount = static_cast<SHORT>(points > 0 ? (points - 1) / p + 1 : 0);
    g_UiState.m_nPointCounter = points;
    g_UiState.m_nShownPoint = static_cast<SHORT>(points > 0 ? points : 1);
    g_UiState.m_bDataTaken = points > 0 ? 1 : 0;
    g_UiState.m_bModified = 0;
}

// The view shows a reading named after point k.
void ShowReading(CStrengthDlg& dlg, int k, float soundTime)
{
    CSonicPoint& v = *dlg.m_pWaveView->m_pPoint;
    const int p = g_TestPara.m_nPointsPerArea;
    v.SetName((k - 1) / p + 1, (k - 1) % p + 1);
    v.m_fSoundTime = soundTime;
    v.m_fArrivalTime = soundTime + kZeroTimeUs;
    v.m_nValid = 1;
}

CProjectDoc* ReadBack(const CString& path)
{
    auto* doc = new CProjectDoc;
    CFile file;
    if (!file.Open(path, CFile::modeRead)) {
        delete doc;
        return nullptr;
    }
    CArchive ar(&file, CArchive::load);
    CReadState state;
    const BOOL read = doc->Load(ar, state);
    ar.Close();
    file.Close();
    if (!read) {
        delete doc;
        return nullptr;
    }
    return doc;
}

// ---- the measuring road ----

TEST_F(MeasureTest, SampleNumbersANewComponentAndSaveTakesPointsAreaByAreaUntilItIsFull)
{
    g_TestPara.m_nAreaCount = 2;
    g_TestPara.m_nPointsPerArea = 3;
    // Twenty Chinese characters are 40 bytes; the record's field holds 20.
    g_SysPara.strTestMan = u"测试人员测试人员测试人员测试人员测试人员";
    g_SysPara.strDeviceType = u"V8200";
    g_SysPara.strProduceCompany = u"厂家";
    const double velocities[] = {4.0, 4.4, 3.6, 4.8, 4.2, 3.9};

    CString savedPath;
    std::vector<float> taken;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        d.OnUi([&] {
            // All points are named in advance, empty; one area record per point place.
            const CSonicComponent& c = Component();
            ASSERT_EQ(c.m_arrPoints.GetSize(), 6);
            for (int k = 1; k <= 6; ++k) {
                EXPECT_EQ(std::string(c.m_arrPoints[k - 1].m_szName), PointName(k, 3));
                EXPECT_EQ(c.m_arrPoints[k - 1].m_nValid, 0);
            }
            EXPECT_EQ(c.m_nPointCount, 0);
            EXPECT_EQ(Strength().m_arrAreas.GetSize(), 6);
            const std::string date2 = Name(Strength().m_szDate2, sizeof Strength().m_szDate2);
            const CTime now = CTime::GetCurrentTime();
            EXPECT_EQ(date2, platform::text::WideToUtf8(now.Format(u"%Y年%m月%d日").Str()));
            const CTime before = now - CTimeSpan(28, 0, 0, 0);
            EXPECT_EQ(Name(Strength().m_szDate, sizeof Strength().m_szDate),
                      platform::text::WideToUtf8(before.Format(u"%Y年%m月%d日").Str()));
            EXPECT_EQ(Name(Strength().m_szInstrument[0], 20), "V8200");
            EXPECT_EQ(Name(Strength().m_szInstrument[3], 20), "测试人员测试人员测试");
            const CSonicHeader& h = g_ProjectDoc.m_SonicFile.m_Header;
            EXPECT_EQ(Name(h.m_szSpareTexts[CSonicHeader::kSpareTexts - 1], 100), "厂家");
            EXPECT_TRUE(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        });

        for (int k = 1; k <= 6; ++k) {
            if (k < 6) {
                TakePoint(d, dlg, k, velocities[k - 1]);
            } else {
                // The last point stops sampling, saves and says the component is full.
                Place(k + 1, velocities[k - 1], 0.4f);
                ASSERT_TRUE(WaitForReading(d, dlg, static_cast<float>(200.0 / velocities[k - 1]), 0.4f));
                ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
                const CString text = PromptText(d);
                EXPECT_EQ(text, ReplaceLangLineBreaks(u"当前构件数据已满，请新建构件后再进行#换行符#采样！"));
                EXPECT_EQ(State(d), 0);
                ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            }
            d.OnUi([&] {
                const CSonicComponent& c = Component();
                SCOPED_TRACE(testing::Message() << "point " << k);
                EXPECT_EQ(g_UiState.m_nPointCounter, k);
                EXPECT_EQ(c.m_nPointCount, k);
                EXPECT_EQ(Strength().m_nAreaCount, (k - 1) / 3 + 1);
                const CSonicPoint& p = c.m_arrPoints[k - 1];
                EXPECT_EQ(std::string(p.m_szName), PointName(k, 3));
                EXPECT_NEAR(p.m_fSoundTime, 200.0 / velocities[k - 1], 0.8);
                const CTestArea& area = Strength().m_arrAreas[(k - 1) / 3];
                EXPECT_EQ(area.m_nAreaNo, (k - 1) / 3 + 1);
                EXPECT_EQ(area.m_pSoundTimes[(k - 1) % 3], p.m_fSoundTime);
                EXPECT_EQ(area.m_pArrivalTimes[(k - 1) % 3], p.m_fArrivalTime);
                EXPECT_EQ(area.m_fDistance, g_TestPara.m_fDistance);
                EXPECT_EQ(g_UiState.m_bDataTaken, 1);
                EXPECT_EQ(g_UiState.m_nShownPoint, k);
            });
        }
        ASSERT_TRUE(d.WaitUntil([] { return !g_UiState.m_bModified; }, kWaitMs, "saved"));
        d.OnUi([&] {
            for (int k = 1; k <= 6; ++k)
                taken.push_back(Component().m_arrPoints[k - 1].m_fSoundTime);
            MakeComponentPath(g_TestPara.m_nStorage, ReadGbkField(g_TestPara.m_szProject, 100),
                              ReadGbkField(g_TestPara.m_szComponent, 20), savedPath);
            EXPECT_TRUE(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_RETEST));
        });
    });

    // The file in the project folder reads back as measured.
    std::unique_ptr<CProjectDoc> doc(ReadBack(savedPath));
    ASSERT_TRUE(doc) << platform::text::WideToUtf8(savedPath.Str());
    const CSonicComponent& c = doc->m_SonicFile.m_arrComponents[0];
    ASSERT_EQ(c.m_nPointCount, 6);
    EXPECT_EQ(doc->m_StrengthData.m_Component.m_nAreaCount, 2);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(std::string(c.m_arrPoints[k - 1].m_szName), PointName(k, 3));
        EXPECT_EQ(c.m_arrPoints[k - 1].m_fSoundTime, taken[k - 1]);
    }
}

TEST_F(MeasureTest, ReTestReplacesPointsFromTheShownOneThenMeasuringGoesOn)
{
    g_TestPara.m_nAreaCount = 3;
    g_TestPara.m_nPointsPerArea = 3;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] {
            MakeMeasured(dlg, 6);
            g_UiState.m_nShownPoint = 4;
            dlg.UpdateButtons();
        });
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_RETEST));
        ASSERT_TRUE(d.WaitForDialog(CPromptReSample::IDD, kWaitMs));
        EXPECT_EQ(Counter(d), 3) << "the question names the point shown";
        ASSERT_TRUE(d.Tap(CPromptReSample::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 3; }, kWaitMs, "re-test"));
        d.OnUi([] { EXPECT_EQ(g_UiState.m_nShownPoint, 4); });

        // Points 4 and 5, then a stop: the re-test stays active and is saved.
        TakePoint(d, dlg, 4, 4.4);
        d.OnUi([] {
            EXPECT_EQ(g_UiState.m_nShownPoint, 5) << "the next point to re-test";
            EXPECT_EQ(Component().m_nPointCount, 6);
        });
        TakePoint(d, dlg, 5, 3.8);
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                "stopped and saved"));
        d.OnUi([] {
            EXPECT_EQ(g_UiState.m_bRetesting, 1);
            EXPECT_EQ(Component().m_nPointCount, 6);
            EXPECT_NEAR(Component().m_arrPoints[3].m_fSoundTime, 200.0 / 4.4, 0.8);
            EXPECT_NEAR(Component().m_arrPoints[4].m_fSoundTime, 200.0 / 3.8, 0.8);
            EXPECT_EQ(Component().m_arrPoints[5].m_fSoundTime, 46.0f);
        });

        // Sample again goes on with the re-test at point 6, the last measured:
        // then normal measuring adds point 7.
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 3; }, kWaitMs, "re-test again"));
        TakePoint(d, dlg, 6, 4.6);
        d.OnUi([] {
            EXPECT_EQ(g_UiState.m_nSampleState, 1);
            EXPECT_EQ(g_UiState.m_bRetesting, 0);
            EXPECT_EQ(Component().m_nPointCount, 6);
            EXPECT_EQ(Strength().m_nAreaCount, 2);
        });
        TakePoint(d, dlg, 7, 4.0);
        d.OnUi([] {
            EXPECT_EQ(Component().m_nPointCount, 7);
            EXPECT_EQ(Strength().m_nAreaCount, 3);
            EXPECT_NEAR(Component().m_arrPoints[5].m_fSoundTime, 200.0 / 4.6, 0.8);
            EXPECT_NEAR(Component().m_arrPoints[6].m_fSoundTime, 200.0 / 4.0, 0.8);
            EXPECT_EQ(std::string(Component().m_arrPoints[6].m_szName), "003-01");
        });
    });
}

TEST_F(MeasureTest, RetestCommandEndsAnActiveReTestOrIsCancelled)
{
    struct Case {
        int active;
        int answer;
        int retestingAfter;
        int counterAfter;
        SHORT stateAfter;
    } cases[] = {
        {1, IDOK, 0, 6, 0},     // ends the re-test: counting goes on after the stored points
        {1, IDCANCEL, 1, 2, 0}, // the re-test stays as it was
        {0, IDCANCEL, 0, 6, 0}, // no re-test: the counter comes back
    };
    g_TestPara.m_nAreaCount = 3;
    g_TestPara.m_nPointsPerArea = 3;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "active " << c.active << " answer " << c.answer);
            d.OnUi([&] {
                MakeMeasured(dlg, 6);
                g_UiState.m_bRetesting = c.active;
                g_UiState.m_nPointCounter = 2;
                g_UiState.m_nShownPoint = 3;
                dlg.UpdateButtons();
            });
            ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_RETEST));
            ASSERT_TRUE(d.WaitForDialog(CPromptReSample::IDD, kWaitMs));
            ASSERT_TRUE(d.Tap(CPromptReSample::IDD, c.answer));
            ASSERT_TRUE(
                d.WaitUntil([&] { return d.FindDialog(CPromptReSample::IDD) == nullptr; }, kWaitMs, "answered"));
            d.OnUi([&] {
                EXPECT_EQ(g_UiState.m_bRetesting, c.retestingAfter);
                EXPECT_EQ(g_UiState.m_nPointCounter, c.counterAfter);
                EXPECT_EQ(g_UiState.m_nSampleState, c.stateAfter);
            });
        }
    });
}

// ---- points without a frame ----

TEST_F(MeasureTest, BlankPointCountsTheNextPointWithoutAReading)
{
    struct Case {
        const char* what;
        int points; // measured before
        int dataTaken;
        int viewPoint; // the point the view's reading is named after
        LRESULT result;
        int countAfter;
        SHORT state = 0; // the sampling state
    } cases[] = {
        {"next point", 4, 1, 5, 1, 5},
        {"next point opens area 3", 6, 1, 7, 1, 7},
        {"view shows another point", 4, 1, 3, 1, 4},
        {"no reading taken yet", 0, 0, 1, 0, 0},
        {"component full", 9, 1, 10, 0, 9},
        // The calibration measures the standard rod and takes no point.
        {"zero calibration", 4, 1, 5, 1, 4, 4},
    };
    g_TestPara.m_nAreaCount = 3;
    g_TestPara.m_nPointsPerArea = 3;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            LRESULT result = -1;
            d.OnUi([&] {
                MakeMeasured(dlg, c.points);
                g_UiState.m_bDataTaken = static_cast<SHORT>(c.dataTaken);
                ShowReading(dlg, c.viewPoint, 77.0f);
                g_UiState.m_nSampleState = c.state;
                result = dlg.SendMessage(WM_ACCEPT_POINT, 0, 0);
                g_UiState.m_nSampleState = 0;
            });
            EXPECT_EQ(result, c.result);
            d.OnUi([&] {
                const CSonicComponent& comp = Component();
                EXPECT_EQ(comp.m_nPointCount, c.countAfter);
                EXPECT_EQ(g_UiState.m_nPointCounter, c.countAfter);
                if (c.countAfter > c.points) {
                    const int n = c.countAfter;
                    EXPECT_EQ(Strength().m_nAreaCount, (n - 1) / 3 + 1);
                    EXPECT_EQ(g_UiState.m_nShownPoint, n);
                    // No reading was copied: the point keeps the empty record it
                    // got when the component was started.
                    EXPECT_EQ(comp.m_arrPoints[n - 1].m_nValid, 0);
                    EXPECT_EQ(comp.m_arrPoints[n - 1].m_fSoundTime, 0.0f);
                    EXPECT_EQ(std::string(comp.m_arrPoints[n - 1].m_szName), PointName(n, 3));
                }
            });
        }
    });
}

// Blank from the button panel while frames arrive: after three readings of a
// 2 x 3 component it counts 002-01 without a reading ("---" in the grid), and
// the next two readings become 002-02 and 002-03, the last one filling the
// component, which is saved so. Whenever the Blank comes: once the next frame
// has named the view's reading after 002-01; right after the third reading
// was counted, while the view still carries its name 001-03 (the frames come
// a second apart then); or right after F11, before the third reading is
// counted (it is for the point after that reading). Blank is sent as its
// click does (tests/support/BlankWhileSampling.h): out of reach while sampling.
TEST_F(MeasureTest, BlankFromThePanelWhileSamplingCountsTheNextPointAndTheReadingsGoOnAfterIt)
{
    enum class BlankComes { AfterTheNextFrame, BeforeTheNextFrame, BeforeTheReadingIsCounted };
    const struct {
        const char* what;
        BlankComes when;
    } cases[] = {
        {"after the next frame named the view's reading 002-01", BlankComes::AfterTheNextFrame},
        {"right after the third reading was counted, before the next frame", BlankComes::BeforeTheNextFrame},
        {"right after F11, before the third reading is counted", BlankComes::BeforeTheReadingIsCounted},
    };
    g_TestPara.m_nAreaCount = 2;
    g_TestPara.m_nPointsPerArea = 3;
    const double velocities[] = {4.0, 4.4, 3.6, 0.0, 4.8, 4.2};
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "BLANK-" + std::to_string(++row);
        CopyToGbkField(g_TestPara.m_szComponent, sizeof g_TestPara.m_szComponent,
                       CString(platform::text::Utf8ToWide(name)));
        CString savedPath;
        Run([&](UiDriver& d, CStrengthDlg& dlg) {
            ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
            ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
            for (int k = 1; k <= 2; ++k)
                TakePoint(d, dlg, k, velocities[k - 1]);
            switch (c.when) {
            case BlankComes::AfterTheNextFrame: {
                TakePoint(d, dlg, 3, velocities[2]);
                ASSERT_TRUE(d.WaitUntil([&] { return std::string(dlg.m_pWaveView->m_pPoint->m_szName) == "002-01"; },
                                        kWaitMs, "the reading for 002-01"));
                CPoint corner;
                d.OnUi([&] {
                    CRect r = dlg.m_pWaveView->m_rcData;
                    dlg.m_pWaveView->ClientToScreen(&r);
                    corner = CPoint(r.right - 3, r.bottom - 3);
                });
                d.TapAt(corner.x, corner.y);
                ASSERT_TRUE(d.WaitUntil([&] { return dlg.m_pButtonPanel->IsWindowVisible() != FALSE; }, kWaitMs,
                                        "the panel shows"));
                d.OnUi([&] {
                    CRect panel, blank, toggle, inside;
                    dlg.m_pButtonPanel->GetWindowRect(&panel);
                    dlg.m_pButtonPanel->GetDlgItem(CButtonPanel::IDC_PANEL_BUTTON4)->GetWindowRect(&blank);
                    dlg.m_pButtonPanel->GetDlgItem(CButtonPanel::IDC_PANEL_BUTTON6)->GetWindowRect(&toggle);
                    EXPECT_EQ(panel.Height(), g_UiState.m_rcButtonPanel.Height() / 2);
                    EXPECT_FALSE(inside.IntersectRect(&panel, &blank)) << "Blank in reach";
                    EXPECT_FALSE(inside.IntersectRect(&panel, &toggle)) << "the size toggle in reach";
                });
                r8test::ClickBlank(d, dlg);
                break;
            }
            case BlankComes::BeforeTheNextFrame:
                Place(4, velocities[2], 0.4f);
                ASSERT_TRUE(WaitForReading(d, dlg, static_cast<float>(200.0 / velocities[2]), 0.4f));
                bench::SetFramePeriod(1000);
                d.PressKey(VK_F11);
                ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nPointCounter == 3; }, kWaitMs, "point 3 taken"));
                r8test::ClickBlank(d, dlg);
                break;
            case BlankComes::BeforeTheReadingIsCounted:
                Place(4, velocities[2], 0.4f);
                ASSERT_TRUE(WaitForReading(d, dlg, static_cast<float>(200.0 / velocities[2]), 0.4f));
                d.PressKey(VK_F11);
                r8test::ClickBlank(d, dlg);
                break;
            }
            ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nPointCounter >= 4; }, kWaitMs, "blank 002-01 counted"));
            bench::SetFramePeriod(5);
            d.OnUi([&] {
                EXPECT_EQ(g_UiState.m_nPointCounter, 4);
                EXPECT_EQ(Component().m_nPointCount, 4);
                EXPECT_EQ(Strength().m_nAreaCount, 2);
                EXPECT_EQ(g_UiState.m_nShownPoint, 4);
            });
            EXPECT_EQ(d.GridText(CStrengthDlg::IDD, CStrengthDlg::IDC_GRID, 4, 0), CString(u"002-01"));
            EXPECT_EQ(d.GridText(CStrengthDlg::IDD, CStrengthDlg::IDC_GRID, 4, 2), CString(u"---"));

            // Save is tapped: a tap outside the panel puts it away.
            TakePoint(d, dlg, 5, velocities[4]);
            Place(7, velocities[5], 0.4f);
            ASSERT_TRUE(WaitForReading(d, dlg, static_cast<float>(200.0 / velocities[5]), 0.4f));
            ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
            EXPECT_EQ(PromptText(d), ReplaceLangLineBreaks(u"当前构件数据已满，请新建构件后再进行#换行符#采样！"));
            ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0 && !g_UiState.m_bModified; }, kWaitMs,
                                    "stopped and saved"));
            EXPECT_EQ(d.GridText(CStrengthDlg::IDD, CStrengthDlg::IDC_GRID, 4, 2), CString(u"---"));
            d.OnUi([&] {
                MakeComponentPath(g_TestPara.m_nStorage, ReadGbkField(g_TestPara.m_szProject, 100),
                                  ReadGbkField(g_TestPara.m_szComponent, 20), savedPath);
            });
        });
        bench::SetFramePeriod(5);

        std::unique_ptr<CProjectDoc> doc(ReadBack(savedPath));
        ASSERT_TRUE(doc) << platform::text::WideToUtf8(savedPath.Str());
        const CSonicComponent& saved = doc->m_SonicFile.m_arrComponents[0];
        ASSERT_EQ(saved.m_nPointCount, 6);
        EXPECT_EQ(doc->m_StrengthData.m_Component.m_nAreaCount, 2);
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(k);
            const CSonicPoint& p = saved.m_arrPoints[k - 1];
            EXPECT_EQ(std::string(p.m_szName), PointName(k, 3));
            if (k == 4) {
                EXPECT_EQ(p.m_nValid, 0);
                EXPECT_EQ(p.m_fSoundTime, 0.0f);
            } else {
                EXPECT_EQ(p.m_nValid, 1);
                EXPECT_NEAR(p.m_fSoundTime, 200.0 / velocities[k - 1], 0.8);
            }
        }
        const CTestArea& second = doc->m_StrengthData.m_Component.m_arrAreas[1];
        EXPECT_EQ(second.m_pSoundTimes[0], 0.0f);
        EXPECT_NEAR(second.m_pSoundTimes[1], 200.0 / velocities[4], 0.8);
        EXPECT_NEAR(second.m_pSoundTimes[2], 200.0 / velocities[5], 0.8);
        // The area's velocity is the two readings' alone.
        EXPECT_NEAR(second.m_fVelocity, (velocities[4] + velocities[5]) / 2, 0.1);
    }
}

// A component opened from a file saved mid-area holds only its stored points:
// a blank point, and a point stored after it, get records as a started
// component has them, and the component saves and reads back whole.
TEST_F(MeasureTest, BlankPointOnAnOpenedIncompleteComponentGetsAStartedRecord)
{
    g_TestPara.m_nAreaCount = 3;
    g_TestPara.m_nPointsPerArea = 3;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] {
            MakeMeasured(dlg, 4);
            // As the file held it: four point records, two area records.
            Component().m_arrPoints.SetSize(4);
            Strength().m_arrAreas.SetSize(2);
            ShowReading(dlg, 5, 77.0f);
            ASSERT_EQ(dlg.SendMessage(WM_ACCEPT_POINT, 0, 0), 1);
            g_UiState.m_nSampleState = 1;
            ShowReading(dlg, 6, 66.0f);
            dlg.StorePoint(6);
            g_UiState.m_nSampleState = 0;

            const CSonicComponent& comp = Component();
            ASSERT_EQ(comp.m_nPointCount, 6);
            ASSERT_GE(comp.m_arrPoints.GetSize(), 6);
            const CSonicPoint& blank = comp.m_arrPoints[4];
            EXPECT_EQ(std::string(blank.m_szName), "002-02");
            EXPECT_EQ(blank.m_nValid, 0);
            EXPECT_EQ(blank.m_fSoundTime, 0.0f);
            EXPECT_EQ(blank.m_arrSamples.GetSize(), comp.m_nBufferLength);
            EXPECT_EQ(comp.m_arrPoints[5].m_fSoundTime, 66.0f);
            EXPECT_GE(Strength().m_arrAreas.GetSize(), 2);
            EXPECT_EQ(Strength().m_nAreaCount, 2);
        });
        CString path = u"\\Flash Disk\\opened.QSW";
        d.OnUi([&] {
            CFile file(path, CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            g_ProjectDoc.Save(ar);
            ar.Close();
            file.Close();
        });
        std::unique_ptr<CProjectDoc> back(ReadBack(path));
        ASSERT_NE(back, nullptr);
        const CSonicComponent& read = back->m_SonicFile.m_arrComponents[0];
        ASSERT_EQ(read.m_nPointCount, 6);
        EXPECT_EQ(std::string(read.m_arrPoints[4].m_szName), "002-02");
        EXPECT_EQ(read.m_arrPoints[4].m_nValid, 0);
    });
}

TEST_F(MeasureTest, CursorReadingWhileIdleAppendsTheNextPointOrReplacesTheShownOne)
{
    struct Case {
        const char* what;
        int points;
        int shown;     // the point shown (grid row)
        int viewPoint; // the name the view's reading carries
        LRESULT result;
        int countAfter;
        int areasAfter;
        int stored; // the point that takes the reading, 0: none
    } cases[] = {
        {"next point of area 1", 2, 2, 3, 1, 3, 1, 3},
        {"next point opens area 2", 3, 3, 4, 1, 4, 2, 4},
        {"reading on a measured point", 5, 2, 2, 1, 5, 2, 2},
        {"component full", 9, 9, 10, 0, 9, 3, 0},
        {"reading on a measured point of a full component", 9, 2, 2, 0, 9, 3, 0},
    };
    g_TestPara.m_nAreaCount = 3;
    g_TestPara.m_nPointsPerArea = 3;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::atomic<LRESULT> result{-1};
            d.OnUi([&] {
                MakeMeasured(dlg, c.points);
                g_UiState.m_nShownPoint = static_cast<SHORT>(c.shown);
                ShowReading(dlg, c.viewPoint, 88.5f);
            });
            d.Later([&] { result = dlg.SendMessage(WM_WAVE_PICK, 0, 0); });
            if (c.result == 0) {
                // A full component takes none, and says why.
                EXPECT_EQ(PromptText(d), ReplaceLangLineBreaks(u"当前构件数据已满，请新建构件后再进行#换行符#采样！"));
                ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            }
            ASSERT_TRUE(d.WaitUntil([&] { return result.load() != -1; }, kWaitMs, "the pick answered"));
            EXPECT_EQ(result.load(), c.result);
            d.OnUi([&] {
                const CSonicComponent& comp = Component();
                EXPECT_EQ(comp.m_nPointCount, c.countAfter);
                EXPECT_EQ(Strength().m_nAreaCount, c.areasAfter);
                for (int k = 1; k <= comp.m_nPointCount; ++k)
                    EXPECT_EQ(comp.m_arrPoints[k - 1].m_fSoundTime, k == c.stored ? 88.5f : 40.0f + k) << k;
                if (c.stored) {
                    EXPECT_EQ(g_UiState.m_bModified, 1);
                    EXPECT_EQ(g_UiState.m_nShownPoint, c.stored);
                    const CTestArea& area = Strength().m_arrAreas[(c.stored - 1) / 3];
                    EXPECT_EQ(area.m_pSoundTimes[(c.stored - 1) % 3], 88.5f);
                }
            });
        }
    });
}

TEST_F(MeasureTest, SaveWhileIdleAsksTheViewAndStoresItsAnswer)
{
    g_TestPara.m_nAreaCount = 3;
    g_TestPara.m_nPointsPerArea = 3;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] {
            MakeMeasured(dlg, 4);
            ShowReading(dlg, 5, 61.25f);
            dlg.UpdateButtons();
        });
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        ASSERT_TRUE(d.WaitUntil([] { return Component().m_nPointCount == 5; }, kWaitMs, "appended"));
        d.OnUi([] {
            EXPECT_EQ(Component().m_arrPoints[4].m_fSoundTime, 61.25f);
            EXPECT_EQ(Strength().m_nAreaCount, 2);
            EXPECT_EQ(g_UiState.m_nPointCounter, 5);
            EXPECT_EQ(g_UiState.m_nSampleState, 0);
        });
    });
}

// Areas read from an old file hold five slots; a component opened from one may
// go on with six points per area, and have fewer areas than it gets points for.
TEST_F(MeasureTest, StorePointOnFiveSlotAreasKeepsThePointAndGrowsTheAreas)
{
    struct Case {
        SHORT state;
        int countAfter; // 0: unchanged
    } cases[] = {{1, 12}, {3, 0}};
    g_TestPara.m_nAreaCount = 2;
    g_TestPara.m_nPointsPerArea = 6;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "state " << c.state);
            d.OnUi([&] {
                // The settings page brings six points back to three outside the
                // highway rule when the dialog opens; an opened file may still
                // carry six.
                g_TestPara.m_nPointsPerArea = 6;
                MakeMeasured(dlg, 0);
                CArray<CTestArea>& areas = Strength().m_arrAreas;
                areas.SetSize(1);
                areas[0].ResizeSlots(5);
                g_UiState.m_nSampleState = c.state;
                for (int k = 1; k <= 12; ++k) {
                    ShowReading(dlg, k, 100.0f + k);
                    dlg.m_pWaveView->m_pPoint->m_nValid = static_cast<SHORT>(k % 2);
                    dlg.StorePoint(k);
                }
                g_UiState.m_nSampleState = 0;
                const CSonicComponent& comp = Component();
                for (int k = 1; k <= 12; ++k) {
                    EXPECT_EQ(comp.m_arrPoints[k - 1].m_fSoundTime, 100.0f + k) << k;
                    EXPECT_EQ(std::string(comp.m_arrPoints[k - 1].m_szName), PointName(k, 6)) << k;
                }
                EXPECT_EQ(comp.m_nPointCount, c.countAfter);
                EXPECT_EQ(Strength().m_nAreaCount, c.countAfter ? 2 : 0);
                ASSERT_GE(areas.GetSize(), 2);
                EXPECT_EQ(areas[0].GetSlotCount(), 5);
                for (int i = 0; i < 5; ++i) {
                    EXPECT_EQ(areas[0].m_pSoundTimes[i], 101.0f + i);
                    EXPECT_EQ(areas[0].m_pArrivalTimes[i], 111.0f + i);
                    EXPECT_EQ(areas[0].m_pValid[i], (i + 1) % 2);
                }
                EXPECT_EQ(areas[1].m_nAreaNo, 2);
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(areas[1].m_pSoundTimes[i], 107.0f + i);
                EXPECT_EQ(areas[0].m_fDistance, g_TestPara.m_fDistance);
                EXPECT_EQ(areas[1].m_fDistance2, g_TestPara.m_fDistance2);
            });
        }
    });
}

// ---- the zero-time calibration ----

TEST_F(MeasureTest, ZeroCalibrationTakesTheArrivalOnTheStandardRod)
{
    struct Case {
        float interval;
        WORD samples;
        double arrivalUs;
        float rodUs;
        bool stored;
        bool full; // the component is full: the calibration goes on regardless
    } cases[] = {
        {0.025f, 4096, 35.2, 25.0f, true, true},
        {0.4f, 2048, 35.2, 25.0f, true, false},
        {0.4f, 2048, 130.0, 25.0f, false, false},
    };
    g_TestPara.m_nAreaCount = 1;
    g_TestPara.m_nPointsPerArea = 3;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        int placement = 10;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "interval " << c.interval << " arrival " << c.arrivalUs);
            d.OnUi([&] {
                g_TestPara.m_fInterval = c.interval;
                g_TestPara.m_nSampleLength = c.samples;
                g_TestPara.m_fZeroTime = kZeroTimeUs;
                g_UiState.m_fZeroRodTime = c.rodUs;
                MakeMeasured(dlg, c.full ? 3 : 1);
                g_UiState.m_bZeroRequested = 1;
            });
            Place(++placement, 4.0, c.interval, c.arrivalUs);
            d.OnUi([&] { dlg.StartZeroSampling(); });
            EXPECT_EQ(State(d), 4);
            EXPECT_FALSE(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
            // Frames come and the calibration goes on, full component or not.
            ASSERT_TRUE(d.WaitUntil(
                [&] {
                    const CSonicPoint* p = dlg.m_pWaveView->m_pPoint;
                    return dlg.m_pSample->m_bAdjustDone &&
                           std::fabs(p->m_fArrivalTime - static_cast<float>(c.arrivalUs)) <= 2 * c.interval;
                },
                kWaitMs, "arrival on the rod"));
            EXPECT_EQ(State(d), 4);
            EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr);

            ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
            const CString text = PromptText(d);
            EXPECT_EQ(State(d), 0);
            ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_bZeroRequested == 0; }, kWaitMs, "calibration ended"));
            float stored = 0.0f;
            d.OnUi([&] { stored = g_TestPara.m_fZeroTime; });
            if (c.stored) {
                EXPECT_NEAR(stored, c.arrivalUs - c.rodUs, 2 * c.interval);
                CString expected;
                expected.Format(u"新零声时：%0.2fμs", static_cast<double>(stored));
                EXPECT_EQ(text, expected);
                d.OnUi([&] {
                    EXPECT_EQ(Component().m_fZeroTime, stored);
                    EXPECT_EQ(dlg.m_pWaveView->m_pPoint->m_fSoundTime, stored);
                });
                CTestPara file;
                ASSERT_TRUE(file.Load(kStrengthParaFile));
                EXPECT_EQ(file.m_fZeroTime, stored);
            } else {
                EXPECT_EQ(text, u"零声时大于100μs，可能有误！");
                EXPECT_EQ(stored, kZeroTimeUs);
            }
            d.OnUi([] { EXPECT_EQ(g_UiState.m_bZeroRequested, 0); });
        }
    });
}

// ---- an existing component file ----

TEST_F(MeasureTest, FirstPointOverAnExistingFileNeedsTheFirstButton)
{
    g_TestPara.m_nAreaCount = 2;
    g_TestPara.m_nPointsPerArea = 3;
    CString path;
    ASSERT_TRUE(MakeComponentPath(g_TestPara.m_nStorage, ReadGbkField(g_TestPara.m_szProject, 100),
                                  ReadGbkField(g_TestPara.m_szComponent, 20), path));
    CString folder;
    ASSERT_TRUE(MakeProjectFolder(g_TestPara.m_nStorage, ReadGbkField(g_TestPara.m_szProject, 100), folder));
    CreateDirectory(GetStorageDataRoot(g_TestPara.m_nStorage), nullptr);
    CreateDirectory(GetStrengthRoot(g_TestPara.m_nStorage), nullptr);
    CreateDirectory(folder, nullptr);
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write("old", 3);
    }
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        ASSERT_TRUE(WaitForReading(d, dlg, 50.0f, 0.4f));

        // The second button: no point, sampling goes on.
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        EXPECT_EQ(PromptText(d), u"构件已存在，是否覆盖？");
        EXPECT_TRUE(d.IsVisible(CPromptDlg::IDD, IDOK));
        EXPECT_TRUE(d.IsVisible(CPromptDlg::IDD, IDCANCEL));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, IDOK), u"是");
        EXPECT_EQ(d.Text(CPromptDlg::IDD, IDCANCEL), u"否");
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDCANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        // Frames go on; none of them becomes a point.
        std::uint32_t frames = 0;
        d.OnUi([&] { frames = platform::devices::FpgaBoard::Instance().Snapshot().frames; });
        ASSERT_TRUE(
            d.WaitUntil([&] { return platform::devices::FpgaBoard::Instance().Snapshot().frames >= frames + 3; },
                        kWaitMs, "more frames"));
        EXPECT_EQ(Counter(d), 0);
        EXPECT_EQ(State(d), 1);

        // The first button: the next frame is the first point.
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        EXPECT_EQ(PromptText(d), u"构件已存在，是否覆盖？");
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nPointCounter == 1; }, kWaitMs, "first point"));
        d.OnUi([] { EXPECT_NEAR(Component().m_arrPoints[0].m_fSoundTime, 50.0f, 0.8f); });
    });
}

// ---- the layer's share table in the way ----

// While the layer's share table is not a file no file opens: not the language
// file, not the curve, not the component's. Measuring still runs on the board,
// and every box it brings (the curve that cannot be read when an area is
// complete and at Stop, the save that fails) has its words and its button's,
// the program's own where the language file cannot be read.
TEST_F(MeasureTest, WithTheShareTableInTheWayEveryBoxHasWords)
{
    g_TestPara.m_nAreaCount = 2;
    g_TestPara.m_nPointsPerArea = 3;
    const std::string table = ui.Image().Root() + "/.platform/locks/share.table";
    std::filesystem::create_directories(std::filesystem::path(table).parent_path());
    std::filesystem::remove(table);
    ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0);
    platform::SetDeviceRoot(platform::DeviceRoot());
    const CString langFile = g_UiState.m_strLangFile;
    ASSERT_TRUE(PathExists(langFile));
    const CString ok = LoadBuiltInLangMessage(34, langFile);
    const CString noCurve = LoadBuiltInLangMessage(87, langFile);
    ASSERT_FALSE(ok.IsEmpty());
    ASSERT_FALSE(noCurve.IsEmpty());
    // The next `count` boxes, one after the other: the words of each and of
    // its button, each answered.
    auto answerBoxes = [](UiDriver& d, std::size_t count) {
        std::vector<std::pair<CString, CString>> shown;
        HWND last = nullptr;
        while (shown.size() < count) {
            HWND box = nullptr;
            if (!d.WaitUntil(
                    [&] {
                        box = d.FindDialog(CPromptDlg::IDD);
                        return box && box != last;
                    },
                    kWaitMs, "a box"))
                break;
            last = box;
            shown.emplace_back(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), d.Text(CPromptDlg::IDD, IDOK));
            Shot(d, "strength-share-table-box-" + std::to_string(shown.size()));
            if (!d.Tap(CPromptDlg::IDD, IDOK)) break;
        }
        return shown;
    };
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        EXPECT_EQ(d.Text(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE), LoadBuiltInLangMessage(30, langFile));
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, kWaitMs, "sampling"));
        const double velocities[] = {4.0, 4.4, 3.6};
        for (int k = 1; k <= 3; ++k) {
            Place(k + 1, velocities[k - 1], 0.4f);
            ASSERT_TRUE(WaitForReading(d, dlg, static_cast<float>(200.0 / velocities[k - 1]), 0.4f)) << k;
            d.PressKey(VK_F11);
            ASSERT_TRUE(d.WaitUntil([&] { return Counter(d) >= k; }, kWaitMs, "point taken"));
        }
        // The first area is complete: its strength needs the curve.
        EXPECT_EQ(answerBoxes(d, 1), (std::vector<std::pair<CString, CString>>{{noCurve, ok}}));

        // Stop: the curve again, then the save that failed, naming the table.
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        const auto shown = answerBoxes(d, 2);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], std::make_pair(noCurve, ok));
        EXPECT_EQ(shown[1], std::make_pair(CString(u"打开文件失败!\n.platform/locks/share.table不是文件,请移走!"), ok));
        ASSERT_TRUE(
            d.WaitUntil([&] { return State(d) == 0 && d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "stopped"));
        std::filesystem::remove(table);
        platform::SetDeviceRoot(platform::DeviceRoot());
    });
}

} // namespace

// Save pressed before the sampler's own gain and delay search has found the
// wave: such a frame reads the record's end as the arrival (819.2 µs at
// 0.4 µs), which must never become a point. Save does nothing then; the
// operator's Save once the wave is shown takes the point as usual.
TEST_F(MeasureTest, SaveTakesNothingUntilAFrameOfTheRunShowsAnArrival)
{
    g_TestPara.m_nAreaCount = 2;
    g_TestPara.m_nPointsPerArea = 3;
    bench::PlacementSpec silent;
    silent.signal = false;
    silent.noiseCounts = 4.0;
    bench::DefinePlacement(50, silent);
    bench::SetPlacement(50);
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        auto frames = [] { return platform::devices::FpgaBoard::Instance().Snapshot().frames; };
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        // A frame is captured only after the dialog re-armed for the one before.
        const auto first = frames();
        ASSERT_TRUE(d.WaitUntil([&] { return frames() >= first + 6; }, kWaitMs, "frames without a wave"));
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        const auto more = frames();
        ASSERT_TRUE(d.WaitUntil([&] { return frames() >= more + 3; }, kWaitMs, "more frames"));
        d.OnUi([&] {
            EXPECT_EQ(g_UiState.m_nPointCounter, 0);
            EXPECT_EQ(Component().m_nPointCount, 0);
            EXPECT_EQ(Component().m_arrPoints[0].m_nValid, 0) << Component().m_arrPoints[0].m_fSoundTime;
            EXPECT_EQ(g_UiState.m_bDataTaken, 0);
        });
        // The transducers on the concrete: a new run finds the wave, and Save takes it.
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0; }, kWaitMs, "stopped"));
        Place(2, 4.0, 0.4f);
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(WaitForReading(d, dlg, 50.0f, 0.4f));
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter >= 1; }, kWaitMs, "accepted point"));
        d.OnUi([&] {
            const CSonicPoint& p = Component().m_arrPoints[0];
            EXPECT_NEAR(p.m_fSoundTime, 50.0f, 0.4f);
            EXPECT_EQ(p.m_nValid, 1);
        });
    });
}

// ---- the board held by another program ----

namespace
{

// Another process of the test's image holding the acquisition board open, as the
// flaw program's acquisition thread does while it samples; killed at the end.
class BoardHeldElsewhere
{
public:
    explicit BoardHeldElsewhere(const std::string& root)
    {
        std::vector<std::string> env{"R8_DEVICE_ROOT=" + root};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "R8_DEVICE_ROOT=", 15) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string holder = R8_BOARD_HOLDER;
        char* argv[] = {holder.data(), nullptr};
        if (posix_spawn(&m_pid, holder.c_str(), nullptr, nullptr, argv, envp.data()) != 0) m_pid = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Another process: nothing of this one can tell when it holds the board but its file.
        while (m_pid > 0 && !std::filesystem::exists(root + "/board-held") && std::chrono::steady_clock::now() < end &&
               waitpid(m_pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_holding = m_pid > 0 && std::filesystem::exists(root + "/board-held");
    }
    ~BoardHeldElsewhere()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    bool Holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

} // namespace

// The program started while another one samples says so as it starts. The notice
// takes the keys: Enter answers it, and the Sample button that had the focus under
// it is not pressed (sampling would start behind the notice on a board that is not
// this program's); the focus is back on Sample afterwards.
TEST_F(MeasureTest, EnterAnswersTheBoardHeldNoticeAndSamplingDoesNotStartBehindIt)
{
    BoardHeldElsewhere held(ui.Image().Root());
    ASSERT_TRUE(held.Holding());
    Run([&](UiDriver& d, CStrengthDlg&) {
        HWND box = d.WaitForMessageBox(u"不能打开FPGA采集接口", kWaitMs);
        ASSERT_TRUE(box);
        HWND sample = d.FindControl(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE);
        d.PressKey(VK_RETURN);
        // Whichever took the key: the notice closes, or sampling starts behind it.
        ASSERT_TRUE(
            d.WaitUntil([&] { return !::IsWindow(box) || g_UiState.m_nSampleState != 0; }, kWaitMs, "Enter taken"));
        EXPECT_EQ(State(d), 0) << "sampling started behind the notice";
        EXPECT_TRUE(d.WaitUntil([&] { return !::IsWindow(box); }, kWaitMs, "the notice answered"));
        EXPECT_EQ(d.FocusedControl(), sample);
    });
}

// The board is not this program's: Sample and Insert say so again and start
// nothing (a run would show a flat line and take no point).
TEST_F(MeasureTest, WithoutTheBoardSampleShowsTheNoticeAgainAndStartsNothing)
{
    r8test::ExpectNoRunWithoutTheBoard<CStrengthDlg>(ui, kWaitMs);
}

// Nor does a re-test: the notice comes instead of the re-test question, and the
// counter and the re-test flag stay as they were.
TEST_F(MeasureTest, WithoutTheBoardRetestShowsTheNoticeInsteadOfItsQuestion)
{
    r8test::BoardMissing missing;
    g_TestPara.m_nAreaCount = 2;
    g_TestPara.m_nPointsPerArea = 3;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        ASSERT_TRUE(r8test::AnswerNoBoardNotice(d, kWaitMs));
        // Points of a component opened from its file.
        d.OnUi([&] {
            MakeMeasured(dlg, 4);
            g_UiState.m_nShownPoint = 2;
            dlg.UpdateButtons();
        });
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_RETEST));
        ASSERT_TRUE(
            d.WaitUntil([&] { return r8test::NoBoardNoticeShown(d) || d.FindDialog(CPromptReSample::IDD) != nullptr; },
                        kWaitMs, "the notice or the question"));
        EXPECT_EQ(d.FindDialog(CPromptReSample::IDD), nullptr) << "the re-test was offered";
        ASSERT_TRUE(r8test::AnswerNoBoardNotice(d, kWaitMs));
        d.OnUi([] {
            EXPECT_EQ(g_UiState.m_nSampleState, 0);
            EXPECT_EQ(g_UiState.m_bRetesting, 0);
            EXPECT_EQ(g_UiState.m_nPointCounter, 4);
        });
    });
}
