// The UI thread's cost per frame of a testing program's main screen while it
// samples, against drawing the waveform view's rectangle alone.
//
// The flaw program's own main dialog runs in this process, in an image of its
// own with the simulated board at its default frame period, sampling after a tap
// on Sample. The subject is what the UI thread's processor time grows by over a
// span of sampling, divided by the frames the dialog showed in it: the frame's
// handling with its readouts, the paints, composing the screen and showing it,
// and whatever else the thread did meanwhile. The reference is the waveform view
// drawing the frame it shows into its memory picture and painting it into its
// rectangle (`Redraw` and its WM_PAINT), on the same thread, nothing composed or
// shown, as the program meets it: one drawing every 50 ms while the dialog goes
// on sampling (drawn 40 in a row, each found the caches as the one before it
// left them, and the ratio came out about 2.5 times too high). The
// goal: the subject at most 1.5 times the reference.
//
// Each round pairs a span of sampling with a run of the reference next to it
// (which goes first alternates), as the load changes faster than a run; the goal
// is the median of the pairs' ratios. Processor time of the one thread, so the
// ratio holds beside other load.
//
// The frame is measured on two platforms, each in a process of its own (a
// process has one): the offscreen one, and X (the xcb platform, what `./r8 run`
// uses where DISPLAY is set) on an Xvfb the bench starts for it, where a flush
// hands the pixels to the server. X is left out, and said so, where Xvfb is not
// installed. Run by hand:
//
//     bench_main_screen_frame [rounds] [offscreen|x ...]
//
// With QT_QPA_PLATFORM set the bench measures that platform alone, in its own
// process (DISPLAY as it is).
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/SampleMessages.h"
#include "acquisition/WaveView.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/BareXServer.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowApi.h"

extern char** environ;

namespace {

constexpr double kGoal = 1.5;
constexpr int kSpanMs = 2000;          // about 40 frames at the board's 50 ms
constexpr int kReferenceFrames = 40;
constexpr int kFramePeriodMs = 50;     // the board's default
constexpr int kWaitMs = 30000;

// The program's main dialog, counting the frames it shows.
class CountedFlawDlg : public CFlawDlg {
public:
    std::atomic<long> shown{0};
    LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam) override
    {
        if (wParam == 1 && g_UiState.m_nSampleState != kIdle) shown.fetch_add(1);
        return CFlawDlg::OnFrameReady(wParam, lParam);
    }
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
bool MeasureIn(const char* self, const char* platform, const std::string& display, int rounds)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    }
    env.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string count = std::to_string(rounds);
    std::string program = self;
    char* args[] = {program.data(), count.data(), nullptr};
    std::fflush(stdout);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, envp.data()) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int MeasureHere(int rounds);

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    bool offscreen = argc <= 2, x = argc <= 2;
    for (int i = 2; i < argc; ++i) {
        offscreen |= std::strcmp(argv[i], "offscreen") == 0;
        x |= std::strcmp(argv[i], "x") == 0;
    }
    if (rounds <= 0 || (!offscreen && !x)) {
        std::fprintf(stderr, "usage: %s [rounds] [offscreen|x ...]\n", argv[0]);
        return 2;
    }
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen) return MeasureHere(rounds);
    bool ok = true;
    if (offscreen) {
        std::printf("== offscreen\n");
        ok = MeasureIn(argv[0], "offscreen", "", rounds) && ok;
    }
    if (x) {
        std::printf("== X (xcb on an Xvfb of the screen's size)\n");
        platform::testing::BareXServer server(640, 480);
        if (!server.Installed()) {
            std::printf("not measured: Xvfb is not installed (Debian package xvfb)\n");
        } else if (!server.Running()) {
            std::printf("not measured: Xvfb did not start\n");
            ok = false;
        } else {
            ok = MeasureIn(argv[0], "xcb", server.Display(), rounds) && ok;
        }
    }
    return ok ? 0 : 1;
}

namespace {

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

    std::vector<double> subject, reference, ratios, spanFrames;
    bool sampling = false;
    CountedFlawDlg* shown = nullptr;
    ui.Run(
        [&] {
            CountedFlawDlg dlg;
            shown = &dlg;
            theApp.m_pMainWnd = &dlg;
            const INT_PTR r = dlg.DoModal();
            theApp.m_pMainWnd = nullptr;
            shown = nullptr;
            return r;
        },
        [&](platform::testing::UiDriver& d) {
            if (!d.WaitForDialog(CFlawDlg::IDD, kWaitMs)) return;
            CountedFlawDlg* dlg = nullptr;
            clockid_t uiClock{};
            d.OnUi([&] {
                dlg = shown;
                pthread_getcpuclockid(pthread_self(), &uiClock);
            });
            if (!dlg || !d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_SAMPLE)) return;
            sampling = d.WaitUntil([&] { return dlg->shown.load() >= 10; }, kWaitMs, "frames shown");
            if (!sampling) return;
            for (int round = 0; round < rounds; ++round) {
                double perFrame = 0, drawn = 0;
                long shownFrames = 0;
                auto span = [&] {
                    const long frames0 = dlg->shown.load();
                    const double cpu0 = CpuSeconds(uiClock);
                    // Slept on this thread: a look at the UI thread would be counted.
                    std::this_thread::sleep_for(std::chrono::milliseconds(kSpanMs));
                    const long frames = dlg->shown.load() - frames0;
                    shownFrames = frames;
                    perFrame = frames > 0 ? (CpuSeconds(uiClock) - cpu0) / frames : 0;
                };
                auto alone = [&] {
                    // One frame at a time, a frame period apart while the dialog
                    // samples: each drawing meets the caches as the program's own
                    // frames leave them, not as the drawing before it did.
                    double cpu = 0;
                    for (int i = 0; i < kReferenceFrames; ++i) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(kFramePeriodMs));
                        d.OnUi([&] {
                            CWaveView* view = dlg->GetWaveView();
                            const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
                            view->Redraw();
                            ::SendMessage(view->GetSafeHwnd(), WM_PAINT, 0, 0);
                            cpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
                        });
                    }
                    drawn = cpu / kReferenceFrames;
                };
                if (round % 2) {
                    alone();
                    span();
                } else {
                    span();
                    alone();
                }
                if (perFrame <= 0 || drawn <= 0) continue;
                subject.push_back(perFrame);
                spanFrames.push_back(static_cast<double>(shownFrames));
                reference.push_back(drawn);
                ratios.push_back(perFrame / drawn);
            }
            d.OnUi([&] {
                ::PostThreadMessage(dlg->m_nSampleThreadId, WM_SAMPLE_STOP, 1, 1);
                g_UiState.m_nSampleState = 0;
                theApp.m_pMainWnd = nullptr;
                dlg->EndDialog(IDCANCEL);
            });
        });
    if (!sampling || ratios.empty()) {
        std::printf("the main dialog did not sample\n");
        return 1;
    }
    const double ratio = Median(ratios);
    std::printf("UI thread per frame of the main screen while sampling: %.1f us (median of %zu spans of %.0f frames)\n",
                1e6 * Median(subject), subject.size(), Median(spanFrames));
    std::printf("the waveform view's rectangle drawn alone: %.1f us\n", 1e6 * Median(reference));
    std::printf("main screen frame / view drawn alone (%s): %.2f  goal <= %.1f  %s\n",
                std::getenv("QT_QPA_PLATFORM"), ratio, kGoal, ratio <= kGoal ? "met" : "MISSED");
    return 0;
}

}  // namespace
