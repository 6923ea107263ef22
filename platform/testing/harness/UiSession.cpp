#include "platform/testing/harness/UiSession.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/threads/ThreadQueue.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

namespace platform::testing
{
namespace
{

std::mutex g_progressLock;
std::condition_variable g_progress;
std::uint64_t g_generation = 0;

void Dispatched()
{
    {
        std::lock_guard<std::mutex> guard(g_progressLock);
        ++g_generation;
    }
    g_progress.notify_all();
}

// A WM_QUIT taken off the queue is held here, not handed on, so that the pump
// goes on waiting and the window system's queued calls keep running (a quit
// left in the queue would be taken again at once, for ever); the holder posts
// it again when its pumping ends.
struct HeldQuit {
    bool held = false;
    int code = 0;
    ~HeldQuit()
    {
        if (held) PostQuitMessage(code);
    }
};

bool DispatchOne(HeldQuit& quit)
{
    MSG msg{};
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        quit.held = true;
        quit.code = static_cast<int>(msg.wParam);
        return true;
    }
    if (!AfxPreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    Dispatched();
    return true;
}

} // namespace

void ObserveDispatches()
{
    ui::SetDispatchObserver(&Dispatched);
}

void EnsureGui()
{
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "r8-test";
        static char* argv[] = {name, nullptr};
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The event dispatcher the programs' main() chooses.
        if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
        return new QApplication(argc, argv);
    }();
    (void)app;
    ui::StartGui();
    ui::SetDispatchObserver(&Dispatched);
}

void PumpPending()
{
    // Whatever is queued now, and what it queues in turn (bounded, so a timer of
    // zero period cannot hold the test).
    HeldQuit quit;
    for (int i = 0; i < 10000 && DispatchOne(quit); ++i) {
    }
}

void WaitForProgress()
{
    std::unique_lock<std::mutex> lock(g_progressLock);
    std::uint64_t seen = g_generation;
    g_progress.wait_for(lock, std::chrono::milliseconds(20), [&] { return g_generation != seen; });
}

UiSession::UiSession()
{
    EnsureGui();
    m_driver.SetDumpFolder(m_image.Root());
}

UiSession::~UiSession()
{
    // A failed test leaves what the screen showed at its end with its image.
    if (CurrentTestFailed())
        m_driver.DumpWindows("windows when the test failed", "failure-windows.txt", "screenshots/failure.png", false);
    // Windows a test left behind go with it.
    std::vector<HWND> tops = ui::WindowManager::Get().TopLevel();
    for (HWND h : tops)
        if (IsWindow(h)) DestroyWindow(h);
    PumpPending();
}

void UiSession::PumpUntilIdle()
{
    PumpPending();
}

bool UiSession::PumpUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    HeldQuit quit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!DispatchOne(quit)) CurrentQueue().WaitForMessage(10);
    }
    return true;
}

INT_PTR UiSession::Run(const std::function<INT_PTR()>& body, const std::function<void(UiDriver&)>& script)
{
    std::atomic<bool> done{false};
    std::atomic<bool> returned{false};
    std::thread driver([&] {
        if (script) script(m_driver);
        // A script that gave up (a failed wait) must not leave the body in its
        // loop for ever: what is still open is closed, as a person would.
        m_driver.WaitUntil([&] { return returned.load(); }, 3000, "the dialog to end");
        for (int i = 0; i < 20 && !returned.load(); ++i) {
            m_driver.OnUi([] {
                for (HWND h : ui::WindowManager::Get().TopLevel())
                    if (IsWindowVisible(h)) PostMessage(h, WM_CLOSE, 0, 0);
            });
            m_driver.WaitUntil([&] { return returned.load(); }, 500, "the dialog to close");
        }
        done.store(true);
        ui::PostToGuiThread([] {});
    });
    INT_PTR result = body();
    returned.store(true);
    PumpUntil([&] { return done.load(); }, 120000);
    driver.join();
    return result;
}

} // namespace platform::testing
