// The acquisition thread end to end: started as the main dialog starts it,
// driven by the simulated board through the real message pumps, with a small
// stand-in for the main dialog's frame handling (fill the shown point under the
// frame lock, re-arm; a parameter change restarts sampling instead).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/Wnd.h"
#include "records/SonicComponent.h"
#include "records/SonicPoint.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthSample.h"

extern char** environ;

namespace
{

namespace bench = platform::testing;
using platform::devices::FpgaBoard;

// The specimen: 200 mm at 4200 m/s behind a zero time of 10 µs.
constexpr double kZeroTimeUs = 10.0;
constexpr double kTransitUs = 200.0 / 4.2;

struct FrameSeen {
    SHORT status, onset, gain;
    LONG delay;
    WORD adjustDone;
    WORD autoAdjust; // still searching by level when the search ended: found, not timed out
    float arrival, sound;
    std::uint32_t boardFrames; // captures of the board when the frame was handled
    LONG frameDelay;           // the delay the frame was captured with
};

// What the main dialog does with WM_FRAME_READY while sampling. `next` decides
// after each frame whether sampling goes on (re-arm) or restarts with new
// parameters (the block changed, then WM_SAMPLE_START) or stops.
class FrameDialog : public CWnd
{
public:
    enum class Next { Rearm, Restart, Stop };

    CSample* m_pSample = nullptr;
    CRITICAL_SECTION* m_pFrameLock = nullptr;
    int m_nState = 0; // 0 idle, 1 sampling
    CSonicPoint m_point;
    std::vector<FrameSeen> m_frames;
    int m_nBadParams = 0;
    std::function<Next()> m_next = [] { return Next::Rearm; };

    LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam)
    {
        if (wParam != 1 || lParam != 0) ++m_nBadParams;
        if (m_nState == 0) return 0;
        EnterCriticalSection(m_pFrameLock);
        m_pSample->FillWaveRecord(m_point, 0, 0);
        m_frames.push_back({m_pSample->m_nOnsetStatus, m_pSample->m_nOnset, m_pSample->GetGain(), m_pSample->GetDelay(),
                            m_pSample->m_bAdjustDone, m_pSample->m_bAutoAdjust, m_point.m_fArrivalTime,
                            m_point.m_fSoundTime, FpgaBoard::Instance().Snapshot().frames, m_point.m_nDelay});
        LeaveCriticalSection(m_pFrameLock);
        switch (m_next()) {
        case Next::Rearm:
            m_pSample->PostThreadMessage(WM_SAMPLE_REARM, 0, 0);
            break;
        case Next::Restart:
            m_pSample->PostThreadMessage(WM_SAMPLE_START, 1, 1);
            break;
        case Next::Stop:
            m_nState = 0;
            m_pSample->PostThreadMessage(WM_SAMPLE_STOP, 1, 1);
            break;
        }
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FrameDialog, CWnd)
ON_MESSAGE(WM_FRAME_READY, OnFrameReady)
END_MESSAGE_MAP()

// The thread lives as long as the process, so what it was handed does too.
struct Handover {
    CTestPara* pPara = new CTestPara;
    CSonicComponent* pComponent = new CSonicComponent;
    CRITICAL_SECTION* pFrameLock = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
};

CSample* StartSampleThread(HWND hNotify, const Handover& h)
{
    auto* pSample = static_cast<CStrengthSample*>(
        AfxBeginThread(RUNTIME_CLASS(CStrengthSample), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (pSample == nullptr) return nullptr;
    pSample->m_hNotifyWnd = hNotify;
    pSample->SetFrameLock(h.pFrameLock);
    pSample->SetComponent(h.pComponent);
    pSample->SetTestPara(h.pPara);
    // The queue exists before the thread runs: a step posted now is not lost.
    pSample->PostThreadMessage(WM_SAMPLE_THRESHOLD_UP, 0, 0);
    pSample->ResumeThread();
    return pSample;
}

// A burst the interval can time to a sample: 80 samples per period (31 kHz at
// 0.4 µs), so the rise from one sample to the next stays below what the walk
// back through the smoothed record calls quiet, and ringing for 160 µs as a
// concrete specimen does, longer than the 4W = 51.2 µs of counted samples that
// the 12.8 µs quiet windows ask for. (A 50 kHz burst is over within one sample
// at 409.6 µs and rises only 7 counts a sample at 0.025 µs.)
void PlaceTransducers(float interval, bool signal)
{
    const double periodUs = 80.0 * interval;
    bench::PlacementSpec placement;
    placement.pathMm = 200.0;
    placement.velocityKmS = 4.2;
    placement.zeroTimeUs = kZeroTimeUs;
    placement.frequencyKhz = 1000.0 / periodUs;
    placement.decayPeriods = std::max(3.0, 160.0 / periodUs);
    placement.noiseCounts = 4.0;
    placement.signal = signal;
    bench::DefinePlacement(1, placement);
    bench::SetPlacement(1);
}

void SetSampling(CTestPara* pPara, float interval, WORD samples)
{
    CSamplingBlockLock lock;
    pPara->m_fInterval = interval;
    pPara->m_nSampleLength = samples;
    pPara->m_fZeroTime = static_cast<float>(kZeroTimeUs);
    pPara->m_nChannel = 2;
}

TEST(SampleThread, ArrivalWithinOneSampleForEveryIntervalAndNoneInNoise)
{
    platform::testing::UiSession ui;
    bench::ResetBoard();
    bench::SetFramePeriod(5);
    const float intervals[] = {0.025f, 0.05f, 0.1f,  0.2f,  0.4f,   0.8f,   1.6f,  3.2f,
                               6.4f,   12.8f, 25.6f, 51.2f, 102.4f, 204.8f, 409.6f};
    Handover handover;
    SetSampling(handover.pPara, intervals[0], 4096);
    PlaceTransducers(intervals[0], true);

    FrameDialog dlg;
    ASSERT_TRUE(dlg.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CSample* pSample = StartSampleThread(dlg.GetSafeHwnd(), handover);
    ASSERT_NE(pSample, nullptr);
    dlg.m_pSample = pSample;
    dlg.m_pFrameLock = handover.pFrameLock;

    // One run per interval: until the automatic search has ended and three more
    // frames came, then the next interval as a parameter change. Then noise only.
    struct Run {
        float interval;
        bool signal;
        std::size_t first, last; // frames of the run
    };
    std::vector<Run> runs;
    int nAfterDone = 0;
    auto beginRun = [&](float interval, bool signal) {
        runs.push_back({interval, signal, dlg.m_frames.size(), 0});
        nAfterDone = 0;
    };
    bool bFinished = false;
    dlg.m_next = [&] {
        Run& run = runs.back();
        const FrameSeen& f = dlg.m_frames.back();
        const bool searchOver = run.signal ? f.adjustDone != 0 : dlg.m_frames.size() - run.first >= 32;
        if (!searchOver || ++nAfterDone < 3) return FrameDialog::Next::Rearm;
        run.last = dlg.m_frames.size();
        if (!run.signal) {
            bFinished = true;
            return FrameDialog::Next::Stop;
        }
        const std::size_t k = runs.size();
        if (k < std::size(intervals)) {
            SetSampling(handover.pPara, intervals[k], 4096);
            PlaceTransducers(intervals[k], true);
            beginRun(intervals[k], true);
        } else {
            SetSampling(handover.pPara, 0.4f, 2048);
            PlaceTransducers(0.4f, false);
            beginRun(0.4f, false);
        }
        return FrameDialog::Next::Restart;
    };

    beginRun(intervals[0], true);
    dlg.m_nState = 1;
    pSample->PostThreadMessage(WM_SAMPLE_START, 1, 1);
    ASSERT_TRUE(ui.PumpUntil([&] { return bFinished; }, 120000))
        << runs.size() << " runs, " << dlg.m_frames.size() << " frames";

    EXPECT_EQ(dlg.m_nBadParams, 0) << "WM_FRAME_READY carries (1, 0)";
    EXPECT_EQ(pSample->GetThreshold(), 224) << "the step posted before the thread ran";
    for (std::size_t i = 1; i < dlg.m_frames.size(); ++i)
        ASSERT_EQ(dlg.m_frames[i].boardFrames, dlg.m_frames[i - 1].boardFrames + 1)
            << "one capture per handled frame, at frame " << i;

    for (const Run& run : runs) {
        ASSERT_GT(run.last, run.first);
        if (run.signal) {
            const FrameSeen& f = dlg.m_frames[run.last - 1];
            EXPECT_EQ(f.status, 1) << run.interval;
            EXPECT_LE(std::fabs(f.sound - kTransitUs), run.interval)
                << "interval " << run.interval << ": sound time " << f.sound << " after " << run.last - run.first
                << " frames, onset " << f.onset << ", delay " << f.delay << ", gain " << f.gain;
        } else {
            // Noise only: never an arrival, the gain climbs by 4 a frame (bounded
            // at 200), and after 30 frames the search gives up with the delay at
            // -q - 188.
            for (std::size_t i = run.first; i < run.last; ++i) {
                const FrameSeen& f = dlg.m_frames[i];
                EXPECT_EQ(f.status, 0) << "frame " << i - run.first;
                EXPECT_EQ(f.onset, 2048) << "frame " << i - run.first;
                // The search has already set the next frame's delay: the record
                // keeps the one this frame was captured with.
                EXPECT_EQ(f.arrival, CSample::ArrivalTime(f.frameDelay, 2048, 0.4f));
            }
            EXPECT_EQ(dlg.m_frames[run.first].gain, 30);
            EXPECT_EQ(dlg.m_frames[run.first + 29].gain, 146);
            EXPECT_EQ(dlg.m_frames[run.first + 29].delay, 0);
            EXPECT_EQ(dlg.m_frames[run.first + 30].delay, -700);
            EXPECT_EQ(dlg.m_frames.back().gain, 146);
            EXPECT_EQ(dlg.m_frames.back().delay, -700);
        }
    }
    EXPECT_EQ(handover.pComponent->m_nAcqMode, 2);
    EXPECT_EQ(handover.pComponent->m_nChannel, 2);
    dlg.DestroyWindow();
}

// The specimen as bench.ini ships it ([specimen] and its first placement), as
// placement 9 so that what other tests defined does not mix in.
void UseShippedSpecimen()
{
    const char* source = std::getenv("R8_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/tools/bench.ini.default");
    ASSERT_TRUE(in.good());
    auto trim = [](std::string t) {
        t.erase(0, t.find_first_not_of(" \t\r"));
        t.erase(t.find_last_not_of(" \t\r") + 1);
        return t;
    };
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (section == "specimen" && key != "placement") {
            ASSERT_TRUE(bench::Bench::Set(section, key, value));
        }
        if (section == "placement.1") {
            ASSERT_TRUE(bench::Bench::Set("placement.9", key, value));
        }
    }
    bench::SetPlacement(9);
}

// With the program's own parameters and the shipped specimen, the search ends by
// finding the level (not by giving up after 30 frames), the arrival sits in the
// middle of the record and the reading is distance / velocity within a sample.
// Intervals not covered: 0.025 µs and below (2048 samples end before the arrival
// at 57.6 µs, and the search only ever moves the delay later for an arrival
// before the record) and 6.4 µs and above (three samples or fewer to a 50 kHz
// period: the smoothing flattens the first half-wave, so its level and start are
// no longer the specimen's; the test with a slower burst above covers them).
TEST(SampleThread, ShippedSpecimenIsFoundByItsLevelAtEveryIntervalItCovers)
{
    platform::testing::UiSession ui;
    bench::ResetBoard();
    bench::SetFramePeriod(5);
    UseShippedSpecimen();
    const float intervals[] = {0.4f, 0.05f, 0.1f, 0.2f, 0.8f, 1.6f, 3.2f};
    Handover handover; // the program's default parameter block: 0.4 µs, 2048 samples, zero time 10 µs
    const double transitUs = 200.0 / 4.2;

    FrameDialog dlg;
    ASSERT_TRUE(dlg.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CSample* pSample = StartSampleThread(dlg.GetSafeHwnd(), handover);
    ASSERT_NE(pSample, nullptr);
    dlg.m_pSample = pSample;
    dlg.m_pFrameLock = handover.pFrameLock;

    std::vector<std::size_t> firsts{0}; // first frame of each run
    int nAfterDone = 0;
    bool bFinished = false;
    dlg.m_next = [&] {
        if (!dlg.m_frames.back().adjustDone || ++nAfterDone < 3) return FrameDialog::Next::Rearm;
        nAfterDone = 0;
        if (firsts.size() == std::size(intervals)) {
            bFinished = true;
            return FrameDialog::Next::Stop;
        }
        {
            CSamplingBlockLock lock;
            handover.pPara->m_fInterval = intervals[firsts.size()];
        }
        firsts.push_back(dlg.m_frames.size());
        return FrameDialog::Next::Restart;
    };
    dlg.m_nState = 1;
    pSample->PostThreadMessage(WM_SAMPLE_START, 1, 1);
    ASSERT_TRUE(ui.PumpUntil([&] { return bFinished; }, 120000)) << firsts.size() << " runs";
    firsts.push_back(dlg.m_frames.size());
    EXPECT_FALSE(pSample->BoardMissing()) << "a board that gave frames";

    for (std::size_t r = 0; r < std::size(intervals); ++r) {
        const float interval = intervals[r];
        std::size_t done = firsts[r];
        while (done < firsts[r + 1] && !dlg.m_frames[done].adjustDone)
            ++done;
        ASSERT_LT(done, firsts[r + 1]) << interval;
        const FrameSeen& ended = dlg.m_frames[done];
        EXPECT_EQ(ended.autoAdjust, 1) << interval << ": the search timed out after " << done - firsts[r] << " frames";
        EXPECT_EQ(ended.status, 1) << interval;
        // The frames after it: the arrival in the middle of the record, the reading right.
        const FrameSeen& shown = dlg.m_frames[firsts[r + 1] - 1];
        EXPECT_EQ(shown.status, 1) << interval;
        EXPECT_NEAR(shown.onset, 1024, 2) << interval;
        EXPECT_LE(std::fabs(shown.sound - transitUs), interval)
            << "interval " << interval << ": sound time " << shown.sound << ", onset " << shown.onset << ", delay "
            << shown.delay << ", gain " << shown.gain;
    }
    dlg.DestroyWindow();
}

TEST(SampleThread, MissingDriverIsReportedThroughTheUiThreadAndStartUpGoesOn)
{
    platform::testing::UiSession ui;
    bench::SetAcquisitionPresent(false);
    bench::ClearRegisterLog();
    Handover handover;
    CSample* pSample = nullptr;
    ui.Run(
        [&] {
            pSample = StartSampleThread(nullptr, handover);
            return INT_PTR(0);
        },
        [&](platform::testing::UiDriver& d) {
            // Only this thread's writes count: the earlier tests' threads live on
            // and may still be stopping their board.
            const auto written = [&](bool anyOffset) {
                for (const auto& w : bench::RegisterLog())
                    if ((anyOffset || w.offset == FPGA_REG_8C) && pSample && w.threadId == pSample->m_nThreadID)
                        return true;
                return false;
            };
            HWND box = d.WaitForMessageBox(u"不能打开FPGA采集接口", 10000);
            ASSERT_NE(box, nullptr);
            d.OnUi([&] { EXPECT_FALSE(written(true)) << "the thread waits for the answer"; });
            CRect ok;
            d.OnUi([&] { ::GetWindowRect(::GetDlgItem(box, IDOK), &ok); });
            d.TapAt(ok.CenterPoint().x, ok.CenterPoint().y);
            ASSERT_TRUE(d.WaitUntil([&] { return written(false); }, 10000, "the board programmed after the box"));
        });
    ASSERT_NE(pSample, nullptr);
    bench::SetAcquisitionPresent(true);
}

// Another testing program of the image samples: the board is its own until it
// ends, and this program is told so at its start.
TEST(SampleThread, ABoardHeldByAnotherProgramIsReportedAndStartUpGoesOn)
{
    platform::testing::UiSession ui;
    const std::string root = ui.Image().Root();
    std::vector<std::string> env{"R8_DEVICE_ROOT=" + root};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "R8_DEVICE_ROOT=", 15) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string holder = R8_BOARD_HOLDER;
    char* argv[] = {holder.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, holder.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    struct Ender {
        pid_t pid;
        ~Ender()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } ender{pid};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(root + "/board-held") && std::chrono::steady_clock::now() < end &&
           waitpid(pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(root + "/board-held"));

    Handover handover;
    CSample* pSample = nullptr;
    ui.Run(
        [&] {
            pSample = StartSampleThread(nullptr, handover);
            return INT_PTR(0);
        },
        [&](platform::testing::UiDriver& d) {
            HWND box = d.WaitForMessageBox(u"不能打开FPGA采集接口", 10000);
            ASSERT_NE(box, nullptr);
            TCHAR caption[32] = {};
            d.OnUi([&] { ::GetWindowText(box, caption, 32); });
            EXPECT_EQ(CString(caption), CString(u"提示"));
            CRect ok;
            d.OnUi([&] { ::GetWindowRect(::GetDlgItem(box, IDOK), &ok); });
            d.TapAt(ok.CenterPoint().x, ok.CenterPoint().y);
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(box); }, 10000, "the box closed"));
        });
    ASSERT_NE(pSample, nullptr);
    // The main dialog learns it: no run is started on a board that is not ours.
    EXPECT_TRUE(pSample->BoardMissing());
}

} // namespace
