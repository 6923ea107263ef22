// The UI thread's cost per frame of a testing program's main screen while it
// samples, against what Qt itself costs a frame on the same platform.
//
// The flaw program's own main dialog runs in this process, in an image of its
// own with the simulated board at its default frame period, sampling after a tap
// on Sample. The subject is what the UI thread's processor time grows by over a
// span of sampling, divided by the frames the dialog showed in it: the frame's
// handling with its readouts, the paints, composing the screen and showing it,
// and whatever else the thread did meanwhile. The reference is
// bench_minimal_frame, a minimal Qt Widgets program in a process of its own on
// the same platform updating a 580 x 400 rectangle with a 580-point polyline
// every 50 ms: its UI thread's processor time a frame over the same span of
// real time. The goal: the subject at most 1.0 times the reference.
//
// Beside it the frames each side showed in the same span, the dialog's against
// the minimal program's, with the frames the board made in it: the dialog keeps
// as many of the board's frames as the minimal program shows of its own
// timer's, at least 0.975 of them (the two sides' spans may start and end a
// frame apart: one frame of 40) as the median of the same pairs. A frame of the
// dialog counts as shown when a flush of the screen put the waveform view's
// rectangle on it after the frame was handled and before the next one was (the
// minimal program's, when painted: Qt flushes each paint). The frames lost are
// printed beside them: those the board passed over while the program still held
// the one before, and those the dialog handled but never showed (a later frame
// came before the view's paint reached the screen).
//
// Each round pairs a span of sampling with the minimal program's span over the
// same two seconds, as the load changes faster than a run; the goal is the
// median of the pairs' ratios. Processor time of one thread each, so the ratio
// holds beside other load. Printed beside it, without a goal: the minimal
// program's frame over its own paint, and the waveform view drawing the frame
// it shows and painting it into its rectangle alone (`Redraw` and its
// WM_PAINT, nothing composed or shown), one drawing every 50 ms while the
// dialog goes on sampling, with the frame's ratio to it.
//
// The frame is measured on three platforms, each in a process of its own (a
// process has one): the offscreen one, and X (the xcb platform, what `./r8 run`
// uses where DISPLAY is set) on an Xvfb the bench starts for it, where a flush
// hands the pixels to the server, with the picture in shared memory and without
// (QT_XCB_NO_MITSHM, as on a remote display). X is left out, and said so, where
// Xvfb is not installed. Run by hand:
//
//     bench_main_screen_frame [rounds] [offscreen|x|x-noshm ...]
//
// With QT_QPA_PLATFORM set the bench measures that platform alone, in its own
// process (DISPLAY and QT_XCB_NO_MITSHM as they are).
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/SampleMessages.h"
#include "acquisition/WaveView.h"
#include "bench/support/BenchSpawn.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/BareXServer.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/DeviceScreen.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowApi.h"

namespace
{

constexpr double kGoal = 1.0;
constexpr double kFramesGoal = 0.975;
constexpr int kSpanMs = 2000; // about 40 frames at the board's 50 ms
constexpr int kReferenceFrames = 40;
constexpr int kFramePeriodMs = 50; // the board's default
constexpr int kWaitMs = 30000;

// The program's main dialog, counting the frames it handles and those of them
// that reach the screen.
class CountedFlawDlg : public CFlawDlg
{
public:
    std::atomic<long> handled{0};
    std::atomic<long> shown{0};
    LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam) override
    {
        if (wParam == 1 && g_UiState.m_nSampleState != kIdle) handled.fetch_add(1);
        return CFlawDlg::OnFrameReady(wParam, lParam);
    }
    // On the UI thread: counts each flush that puts the view's rectangle on the
    // screen with a frame handled since the last one counted.
    void CountShownFrames()
    {
        CRect r;
        GetWaveView()->GetWindowRect(&r);
        const QRect view(r.left, r.top, r.Width(), r.Height());
        platform::ui::ScreenWindow()->SetFlushObserver([this, view](const QRegion& flushed) {
            if (!flushed.intersects(view)) return;
            const long frame = handled.load();
            if (frame == m_lastShown) return;
            m_lastShown = frame;
            shown.fetch_add(1);
        });
    }
    void StopCounting() { platform::ui::ScreenWindow()->SetFlushObserver(nullptr); }

private:
    long m_lastShown = 0;
};

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs this program again on `platform` with `rounds`, its output passed on;
// false when it did not end well.
bool MeasureIn(const char* platform, const std::string& display, bool sharedMemory, int rounds)
{
    std::vector<std::string> env = bench::EnvironmentWithout({"QT_QPA_PLATFORM=", "DISPLAY=", "QT_XCB_NO_MITSHM="});
    env.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    if (!sharedMemory) env.push_back("QT_XCB_NO_MITSHM=1");
    std::fflush(stdout);
    const pid_t pid = bench::SpawnBuilt({bench::SelfPath(), std::to_string(rounds)}, env);
    if (pid <= 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The minimal Qt program beside this process, on the same platform, over its
// standard input and output.
class MinimalProgram
{
public:
    MinimalProgram()
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) return;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        std::string self = bench::SelfPath();
        const std::string program = self.substr(0, self.rfind('/') + 1) + "bench_minimal_frame";
        m_pid = bench::SpawnBuilt({program}, bench::EnvironmentWithout({}), toChild[0], fromChild[1]);
        close(toChild[0]);
        close(fromChild[1]);
        m_in = fdopen(toChild[1], "w");
        m_out = fdopen(fromChild[0], "r");
        char line[64];
        m_ready =
            m_pid > 0 && m_in && m_out && std::fgets(line, sizeof line, m_out) && std::strncmp(line, "ready", 5) == 0;
    }
    ~MinimalProgram()
    {
        if (m_in) std::fclose(m_in); // its input ends: it quits
        if (m_out) std::fclose(m_out);
        if (m_pid > 0)
            while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    bool Ready() const { return m_ready; }
    // Starts a span of `ms` in the other process.
    bool Start(int ms) { return m_ready && std::fprintf(m_in, "span %d\n", ms) > 0 && std::fflush(m_in) == 0; }
    // The span's result: its UI thread a frame and its paint a frame, in
    // seconds; false when it gave none.
    bool Result(double& perFrame, double& paintPerFrame, long& frames)
    {
        double cpu = 0, paint = 0;
        if (!m_ready || std::fscanf(m_out, "%ld %lf %lf", &frames, &cpu, &paint) != 3 || frames <= 0) return false;
        perFrame = cpu / static_cast<double>(frames);
        paintPerFrame = paint / static_cast<double>(frames);
        return true;
    }

private:
    pid_t m_pid = -1;
    FILE* m_in = nullptr;
    FILE* m_out = nullptr;
    bool m_ready = false;
};

int MeasureHere(int rounds);

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    bool offscreen = argc <= 2, x = argc <= 2, xNoShm = argc <= 2;
    for (int i = 2; i < argc; ++i) {
        offscreen |= std::strcmp(argv[i], "offscreen") == 0;
        x |= std::strcmp(argv[i], "x") == 0;
        xNoShm |= std::strcmp(argv[i], "x-noshm") == 0;
    }
    if (rounds <= 0 || (!offscreen && !x && !xNoShm)) {
        std::fprintf(stderr, "usage: %s [rounds] [offscreen|x|x-noshm ...]\n", argv[0]);
        return 2;
    }
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen) return MeasureHere(rounds);
    bool ok = true;
    if (offscreen) {
        std::printf("== offscreen\n");
        ok = MeasureIn("offscreen", "", true, rounds) && ok;
    }
    if (x || xNoShm) {
        platform::testing::BareXServer server(640, 480);
        for (const bool sharedMemory : {true, false}) {
            if (!(sharedMemory ? x : xNoShm)) continue;
            std::printf("== X (xcb on an Xvfb of the screen's size), %s\n",
                        sharedMemory ? "the picture in shared memory" : "without shared memory");
            if (!server.Installed()) {
                std::printf("not measured: Xvfb is not installed (Debian package xvfb)\n");
            } else if (!server.Running()) {
                std::printf("not measured: Xvfb did not start\n");
                ok = false;
            } else {
                ok = MeasureIn("xcb", server.Display(), sharedMemory, rounds) && ok;
            }
        }
    }
    return ok ? 0 : 1;
}

namespace
{

int MeasureHere(int rounds)
{
    platform::testing::UiSession ui;
    // As the program runs undriven (its main() turns it off): this driver
    // never reads the screen's picture from its thread.
    platform::ui::KeepScreenPicture(false);
    // The program as its start-up leaves it: its folder with the language files,
    // the frame lock, the first language on a 640 x 480 screen, idle.
    InitializeCriticalSection(&theApp.m_csFrame);
    CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
    CreateDirectory(kFlawProgramFolder, nullptr);
    WriteLanguageFiles(kFlawProgramFolder, FALSE);
    platform::testing::InsertCard();
    platform::testing::ResetBoard();
    g_UiState.SetLanguage(0);
    g_UiState.m_nScreenWidth = 640;
    g_UiState.m_nScreenHeight = 480;
    g_UiState.m_nSampleState = 0;
    PrepareFlawParameters();

    // Its own process on the same platform, running all along.
    MinimalProgram minimal;
    if (!minimal.Ready()) {
        std::printf("the minimal Qt program did not start\n");
        return 1;
    }
    std::vector<double> subject, reference, alone, ratios, spanFrames, minimalFrames, overPaint, overAlone, boardFrames,
        framesKept, passedOver, notShown;
    bool sampling = false;
    CountedFlawDlg* running = nullptr;
    ui.Run(
        [&] {
            CountedFlawDlg dlg;
            running = &dlg;
            theApp.m_pMainWnd = &dlg;
            const INT_PTR r = dlg.DoModal();
            theApp.m_pMainWnd = nullptr;
            running = nullptr;
            return r;
        },
        [&](platform::testing::UiDriver& d) {
            if (!d.WaitForDialog(CFlawDlg::IDD, kWaitMs)) return;
            CountedFlawDlg* dlg = nullptr;
            clockid_t uiClock{};
            d.OnUi([&] {
                dlg = running;
                pthread_getcpuclockid(pthread_self(), &uiClock);
                if (dlg) dlg->CountShownFrames();
            });
            if (!dlg || !d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE)) return;
            sampling = d.WaitUntil([&] { return dlg->shown.load() >= 10; }, kWaitMs, "frames shown");
            if (!sampling) return;
            for (int round = 0; round < rounds; ++round) {
                // The span and the minimal program's over the same two seconds.
                if (!minimal.Start(kSpanMs)) break;
                const long frames0 = dlg->shown.load(), handled0 = dlg->handled.load();
                const platform::devices::FpgaBoard::State board0 = platform::devices::FpgaBoard::Instance().Snapshot();
                const double cpu0 = CpuSeconds(uiClock);
                // Slept on this thread: a look at the UI thread would be counted.
                std::this_thread::sleep_for(std::chrono::milliseconds(kSpanMs));
                const long frames = dlg->shown.load() - frames0, handled = dlg->handled.load() - handled0;
                const platform::devices::FpgaBoard::State board = platform::devices::FpgaBoard::Instance().Snapshot();
                const double over = static_cast<double>(board.passedOver - board0.passedOver);
                const double made = static_cast<double>(board.frames - board0.frames) + over;
                const double perFrame = frames > 0 ? (CpuSeconds(uiClock) - cpu0) / frames : 0;
                double minimalPerFrame = 0, paintPerFrame = 0;
                long minimalShown = 0;
                if (!minimal.Result(minimalPerFrame, paintPerFrame, minimalShown)) break;

                // The view alone, one frame at a time, a frame period apart while
                // the dialog samples: each drawing meets the caches as the
                // program's own frames leave them, not as the drawing before it did.
                double cpu = 0;
                for (int i = 0; i < kReferenceFrames; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kFramePeriodMs));
                    d.OnUi([&] {
                        CWaveView* view = dlg->GetWaveView();
                        const double from = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
                        view->Redraw();
                        ::SendMessage(view->GetSafeHwnd(), WM_PAINT, 0, 0);
                        cpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - from;
                    });
                }
                const double drawn = cpu / kReferenceFrames;
                if (perFrame <= 0 || minimalPerFrame <= 0 || paintPerFrame <= 0 || drawn <= 0) continue;
                subject.push_back(perFrame);
                spanFrames.push_back(static_cast<double>(frames));
                reference.push_back(minimalPerFrame);
                minimalFrames.push_back(static_cast<double>(minimalShown));
                boardFrames.push_back(made);
                passedOver.push_back(over);
                notShown.push_back(static_cast<double>(std::max(handled - frames, 0L)));
                framesKept.push_back(static_cast<double>(frames) / static_cast<double>(minimalShown));
                ratios.push_back(perFrame / minimalPerFrame);
                overPaint.push_back(minimalPerFrame / paintPerFrame);
                alone.push_back(drawn);
                overAlone.push_back(perFrame / drawn);
            }
            d.OnUi([&] {
                dlg->StopCounting();
                ::PostThreadMessage(dlg->m_nSampleThreadId, WM_SAMPLE_STOP, 1, 1);
                g_UiState.m_nSampleState = 0;
                theApp.m_pMainWnd = nullptr;
                dlg->EndDialog(IDCANCEL);
            });
        });
    if (!sampling || ratios.empty()) {
        std::printf("the main dialog did not sample, or the minimal program gave no frames\n");
        return 1;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const double ratio = Median(ratios);
    std::printf("UI thread per frame of the main screen while sampling: %.1f us (median of %zu spans of %.0f frames)\n",
                1e6 * Median(subject), subject.size(), Median(spanFrames));
    std::printf(
        "UI thread per frame of the minimal Qt program: %.1f us (spans of %.0f frames), %.2f of its own paint\n",
        1e6 * Median(reference), Median(minimalFrames), Median(overPaint));
    std::printf("the waveform view's rectangle drawn alone: %.1f us; the frame over it: %.2f (no goal)\n",
                1e6 * Median(alone), Median(overAlone));
    std::printf("main screen frame / minimal Qt program's frame (%s%s): %.2f  goal <= %.1f  %s\n", platform,
                std::getenv("QT_XCB_NO_MITSHM") ? ", no shared memory" : "", ratio, kGoal,
                ratio <= kGoal ? "met" : "MISSED");
    auto [fewest, most] = std::minmax_element(spanFrames.begin(), spanFrames.end());
    auto [minimalFewest, minimalMost] = std::minmax_element(minimalFrames.begin(), minimalFrames.end());
    const double kept = Median(framesKept);
    std::printf(
        "frames a span: the main screen %.0f-%.0f of the board's %.0f (median), the minimal Qt program %.0f-%.0f\n",
        *fewest, *most, Median(boardFrames), *minimalFewest, *minimalMost);
    auto [fewestOver, mostOver] = std::minmax_element(passedOver.begin(), passedOver.end());
    auto [fewestUnshown, mostUnshown] = std::minmax_element(notShown.begin(), notShown.end());
    std::printf("frames lost a span: passed over by the board %.0f-%.0f (%.0f in all), handled but not shown %.0f-%.0f "
                "(%.0f in all)\n",
                *fewestOver, *mostOver, std::accumulate(passedOver.begin(), passedOver.end(), 0.0), *fewestUnshown,
                *mostUnshown, std::accumulate(notShown.begin(), notShown.end(), 0.0));
    std::printf("main screen frames / minimal Qt program's frames a span (%s%s): %.3f  goal >= %.3f  %s\n", platform,
                std::getenv("QT_XCB_NO_MITSHM") ? ", no shared memory" : "", kept, kFramesGoal,
                kept >= kFramesGoal ? "met" : "MISSED");
    return 0;
}

} // namespace
