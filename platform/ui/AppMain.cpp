// The program entry of every program built on the layer (library r8_appmain):
// the QApplication (xcb with a display, otherwise offscreen; linuxfb when asked),
// the C locale for numbers, the device image, then the application object's
// InitInstance / Run / ExitInstance (ExitInstance also when InitInstance gave
// FALSE), and _exit with its code, so no static destructor runs while worker
// threads are still alive. The process joins its image's processes (so a
// power-off ends it), follows bench changes as they are made, and the
// battery-state line posts to its main window.
// Started with R8_TEST_CONTROL set, it serves the test harness's control channel.
// SIGTERM (how a service manager stops the program) ends it as WM_QUIT does.
#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/base/DeviceImage.h"
#include "platform/devices/BatteryStateNotifier.h"
#include "platform/devices/BenchWatcher.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/text/Codepage.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowInternals.h"

namespace
{

CWinApp* g_programApp = nullptr;

// Called from the battery watcher's thread: the main window is looked at on the
// UI thread, where it is set and cleared. FALSE while there is none.
BOOL PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    BOOL posted = FALSE;
    platform::ui::RunOnGuiThread([&] {
        CWnd* main = g_programApp ? g_programApp->GetMainWnd() : nullptr;
        if (main && main->GetSafeHwnd()) posted = main->PostMessage(message, wParam, lParam);
    });
    return posted;
}

int g_terminatePipe[2] = {-1, -1};

void OnTerminate(int)
{
    const int saved = errno;
    const char byte = 1;
    ssize_t r = write(g_terminatePipe[1], &byte, 1);
    (void)r;
    errno = saved;
}

// SIGTERM ends the program's loops as WM_QUIT with code 0 does (a modal
// dialog's too), so that it ends as after its own exit: a service manager that
// stops it sees a clean stop. Installed after the QApplication: Qt's console
// handler of the framebuffer platform would otherwise end it with status 1.
// The handler only writes to a pipe; the UI thread posts the quit.
void QuitOnTerminate()
{
    if (pipe2(g_terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_terminatePipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(g_terminatePipe[0], bytes, sizeof bytes) > 0) {
        }
        ::PostQuitMessage(0);
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's own Unix event dispatcher rather than glib's: the UI thread waits in
    // it between every two frames, and nothing of the layer needs glib's loop.
    setenv("QT_NO_GLIB", "1", 0);
    auto* app = new QApplication(argc, argv);
    (void)app;
    // Qt may have taken the user's locale; numbers are read and written in "C".
    std::setlocale(LC_NUMERIC, "C");
    platform::DeviceRoot();
    platform::ui::StartGui();
    QuitOnTerminate();
    // The picture of the screen for readers is composed only when one asks for
    // it: nothing reads it unless the image is driven, and a driver reads it
    // only for a screenshot. A driven program also composes it when an
    // UpdateWindow ends, for a screenshot while it is blocked after one.
    platform::ui::SetScreenPicture(platform::ui::ScreenPicture::Asked);
    if (const char* control = std::getenv(platform::testing::kTestControlVariable); control && *control) {
        platform::ui::SetScreenPicture(platform::ui::ScreenPicture::AskedOrPaintedNow);
        // Each program of a driven image listens on a socket named after itself.
        std::string program = program_invocation_short_name ? program_invocation_short_name : "";
        if (auto dot = program.rfind('.'); dot != std::string::npos && dot > 0) program.resize(dot);
        if (!platform::testing::StartControlServer(program))
            std::fprintf(stderr, "control channel: cannot listen as %s\n", program.c_str());
    }

    CWinApp* winApp = AfxGetApp();
    if (!winApp) {
        std::fprintf(stderr, "no application object\n");
        std::fflush(nullptr);
        _exit(1);
    }
    platform::devices::RegisterImageProcess();
    platform::devices::StartBenchWatcher();
    g_programApp = winApp;
    platform::devices::SetMainWindowPoster(PostToMainWindow);
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arguments += ' ';
        arguments += argv[i];
    }
    winApp->SetCommandLine(CString(platform::text::Utf8ToWide(arguments)));
    static CString name;
    if (!winApp->m_pszAppName) {
        std::string base = program_invocation_short_name ? program_invocation_short_name : "";
        auto dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0) base.resize(dot);
        name = CString(platform::text::Utf8ToWide(base));
        winApp->m_pszAppName = name;
    }
    int code = winApp->InitInstance() ? winApp->Run() : winApp->ExitInstance();
    std::fflush(nullptr);
    platform::devices::UnregisterImageProcess();
    _exit(code);
}
