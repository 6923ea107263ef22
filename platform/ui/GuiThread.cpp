#include "platform/ui/GuiThread.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include <time.h>

#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/EventLog.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/GdiQt.h"
#include "platform/gdi/WindowSurface.h"
#include "platform/system/Module.h"
#include "platform/system/Shell.h"
#include "platform/text/Codepage.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DeviceScreen.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/Wnd.h"

namespace platform::ui
{
namespace
{

std::atomic<DWORD> g_guiThread{0};
std::atomic<QAbstractEventDispatcher*> g_dispatcher{nullptr};
DeviceScreen* g_screen = nullptr;

// The picture of the screen readers get, and the picture before last, which
// the next composing reuses when nobody holds it any more (the UI thread's
// only). Each is composed again only where the screen changed since it was
// composed: every change adds its area to both. (A picture not made yet is
// composed whole.)
struct ScreenState {
    std::mutex lock;
    QImage image;
    QRegion imageStale;
    QImage back;
    QRegion backStale;
    std::vector<HWND> pendingShots;
    int sequence = 0;
};

// What changed on the screen since the screen window last showed it (UI thread).
QRegion g_shownStale;

std::atomic<ScreenPicture> g_picture{ScreenPicture::Kept};

// Readers on other threads that asked for the picture, and how many of them the
// UI thread has answered by composing it where its loop goes idle (or an
// UpdateWindow ends): an asker waits until its number is answered.
struct PictureAsks {
    std::mutex lock;
    std::condition_variable answered;
    std::uint64_t asked = 0;
    std::uint64_t done = 0;
};

PictureAsks& Asks()
{
    static PictureAsks* a = new PictureAsks;
    return *a;
}

// Set by an asker after it has counted itself: the UI thread's cheap look.
std::atomic<bool> g_pictureAsked{false};

// How long an asker waits for a UI thread busy in a long call before it takes
// the picture as it was last composed.
constexpr auto kAskLimit = std::chrono::seconds(5);

ScreenState& Screen()
{
    static ScreenState* s = new ScreenState;
    return *s;
}

// When the Qt events were last processed, on the coarse monotonic clock: it is
// read at every message the UI thread dispatches, and for a pace of 20 ms its
// few milliseconds of grain do (it costs a quarter of the precise clock).
std::int64_t g_lastOutsideNs = 0;

std::int64_t CoarseNowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void RefreshScreen()
{
    auto& s = Screen();
    QRegion area;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.imageStale.isEmpty() && !s.image.isNull()) return;
        // A picture nobody holds (no reader kept a copy) is composed anew in
        // place, readers waiting meanwhile: a start, which composes the screen
        // several times, fills one screen-sized image instead of two.
        if (!s.image.isNull() && s.image.isDetached()) {
            area.swap(s.imageStale);
            WindowManager::Get().Compose(s.image, ScreenSize(), &area);
            return;
        }
        area.swap(s.backStale);
    }
    // Otherwise composed into the picture before last, whose pixels are reused
    // when nobody holds them any more; readers keep the last picture until the
    // new one takes its place. What changes meanwhile is stale in the new one.
    WindowManager::Get().Compose(s.back, ScreenSize(), &area);
    std::lock_guard<std::mutex> guard(s.lock);
    std::swap(s.image, s.back);
    std::swap(s.imageStale, s.backStale);
}

void Wake();

// Composes the picture for the readers that asked for it (UI thread, where the
// screen is up to date: idle, or an UpdateWindow's end).
void AnswerPictureAsks()
{
    if (!g_pictureAsked.exchange(false)) return;
    PictureAsks& a = Asks();
    std::uint64_t upTo = 0;
    {
        std::lock_guard<std::mutex> guard(a.lock);
        upTo = a.asked;
    }
    RefreshScreen();
    {
        std::lock_guard<std::mutex> guard(a.lock);
        a.done = std::max(a.done, upTo);
    }
    a.answered.notify_all();
}

// Another thread's reader: the UI thread composes the picture at its next idle
// (woken for it) and the reader waits for that, or for kAskLimit when the UI
// thread is busy in a long call.
void AskForPicture()
{
    PictureAsks& a = Asks();
    std::unique_lock<std::mutex> lock(a.lock);
    const std::uint64_t mine = ++a.asked;
    g_pictureAsked.store(true);
    lock.unlock();
    Wake();
    lock.lock();
    a.answered.wait_for(lock, kAskLimit, [&] { return a.done >= mine; });
}

// Puts what changed since the screen window last showed it on the host's
// screen (UI thread).
void ShowChanged()
{
    if (g_screen && !g_shownStale.isEmpty()) g_screen->Show(std::exchange(g_shownStale, QRegion()));
}

std::string ProgramName()
{
    std::string name = program_invocation_short_name ? program_invocation_short_name : "program";
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// A picture as a PNG file, written in place. Only a file is written: a pipe
// under the name would hold the UI thread up for ever.
bool WritePng(const QImage& image, const std::string& path)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    EntryKind kind = EntryKind::Unknown;
    if (OverwriteRegular(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), 0666, &kind))
        return true;
    if (kind == EntryKind::Other) NoteLeftAlone(path);
    return false;
}

// Whether the window and its visible descendants have nothing left to paint, so
// the composed screen shows them as they are meant to look.
bool TreePainted(const Window& w)
{
    auto& wm = WindowManager::Get();
    if (!w.update.isEmpty() || w.frameDirty) return false;
    for (HWND c : w.children) {
        const Window* child = wm.Find(c);
        if (child && (child->style & WS_VISIBLE) && !TreePainted(*child)) return false;
    }
    return true;
}

// Saves the screen for the windows shown since the last shots. `onlyPainted`
// keeps a window whose first paint has not happened yet for a later call.
void TakePendingScreenshots(bool onlyPainted)
{
    if (GetCurrentThreadId() != g_guiThread.load()) return;
    auto& s = Screen();
    std::vector<HWND> shots;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.pendingShots.empty()) return;
        if (!onlyPainted) {
            shots.swap(s.pendingShots);
        } else {
            std::vector<HWND> later;
            for (HWND h : s.pendingShots) {
                const Window* w = WindowManager::Get().Find(h);
                (w && !TreePainted(*w) ? later : shots).push_back(h);
            }
            s.pendingShots.swap(later);
        }
    }
    if (shots.empty() || !Offscreen() || DeviceRoot().empty()) return;
    RefreshScreen();
    std::string dir = DeviceRoot() + "/screenshots";
    QDir().mkpath(QString::fromStdString(dir));
    for (HWND h : shots) {
        Window* w = WindowManager::Get().Find(h);
        if (!w) continue;
        std::string tag = w->messageBox ? "msgbox" : w->templateId ? std::to_string(w->templateId) : "window";
        char name[64];
        std::snprintf(name, sizeof name, "%04d", ++s.sequence);
        std::string path = dir + "/" + name + "-" + ProgramName() + "-" + tag + ".png";
        QImage copy;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            copy = s.image;
        }
        WritePng(copy, path);
    }
}

// ---- Queue hooks --------------------------------------------------------------------------------

// The UI thread's one timer for the end of its waits, made on the UI thread at
// its first timed wait. A wait for the same moment as the one before leaves it
// running; a wait without an end stops it, so nothing wakes the thread for a
// moment no longer waited for.
struct WaitTimer {
    QTimer* timer = nullptr;
    ThreadQueue::RealTime due{};
};

WaitTimer& TheWaitTimer()
{
    static WaitTimer* t = new WaitTimer;
    return *t;
}

void Wait(ThreadQueue::RealTime deadline)
{
    auto now = std::chrono::steady_clock::now();
    g_lastOutsideNs = CoarseNowNs();
    if (deadline <= now) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    WaitTimer& t = TheWaitTimer();
    if (deadline != ThreadQueue::RealTime::max()) {
        if (!t.timer) {
            t.timer = new QTimer;
            t.timer->setSingleShot(true);
            t.timer->setTimerType(Qt::PreciseTimer);
        }
        // The deadline of a timer due later is worked out anew at each look, a
        // little later each time: within a millisecond it is the same moment.
        const auto apart = deadline > t.due ? deadline - t.due : t.due - deadline;
        if (!t.timer->isActive() || apart >= std::chrono::milliseconds(1)) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            t.timer->start(static_cast<int>(std::min<long long>(ms, 3600 * 1000)));
            t.due = deadline;
        }
    } else if (t.timer && t.timer->isActive()) {
        t.timer->stop();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Wake()
{
    if (QAbstractEventDispatcher* d = g_dispatcher.load()) d->wakeUp();
}

// The thread's next due timer as WM_TIMER; otherwise when the next one falls due.
bool TakeTimer(WindowManager& wm, DWORD thread, MSG* msg, bool remove, ThreadQueue::RealTime* nextDue)
{
    std::uint64_t now = clock::TickMs();
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    if (wm.TakeDueTimer(thread, now, &hwnd, &id, remove)) {
        // A timer with a callback carries it in lParam; DispatchMessage calls it.
        LPARAM proc = 0;
        if (Window* w = wm.Find(hwnd); w && w->timers.count(id)) proc = reinterpret_cast<LPARAM>(w->timers[id].proc);
        *msg = MSG{hwnd, WM_TIMER, id, proc, 0, {0, 0}};
        return true;
    }
    std::uint64_t next = wm.NextTimerTick(thread);
    if (next != std::numeric_limits<std::uint64_t>::max())
        *nextDue = clock::RealDeadline(static_cast<std::uint32_t>(std::min<std::uint64_t>(next - now, 0x7FFFFFFF)));
    return false;
}

bool Synthesize(MSG* msg, bool remove, ThreadQueue::RealTime* nextDue)
{
    auto& wm = WindowManager::Get();
    DWORD thread = GetCurrentThreadId();
    *nextDue = ThreadQueue::RealTime::max();
    if (HWND h = wm.NextToPaint(thread)) {
        *msg = MSG{h, WM_PAINT, 0, 0, 0, {0, 0}};
        return true;
    }
    // Idle: the screen is up to date now and is shown; screenshots of shown
    // windows are due, and the glyphs drawn for it are kept for the next start.
    if (thread == g_guiThread.load()) {
        ShowChanged();
        gdi::KeepDrawnGlyphs();
        if (g_picture.load(std::memory_order_relaxed) == ScreenPicture::Kept) RefreshScreen();
        AnswerPictureAsks();
        TakePendingScreenshots(false);
    }
    return TakeTimer(wm, thread, msg, remove, nextDue);
}

// A worker's queue: timers of its own windows only.
bool SynthesizeTimer(MSG* msg, bool remove, ThreadQueue::RealTime* nextDue)
{
    auto& wm = WindowManager::Get();
    DWORD thread = GetCurrentThreadId();
    *nextDue = ThreadQueue::RealTime::max();
    return TakeTimer(wm, thread, msg, remove, nextDue);
}

// Called on the reaping thread: the screen is looked at on the UI thread.
void ProgramEnded(long pid)
{
    if (HaveGui()) PostToGuiThread([pid] { TakeKeyboardBackFrom(pid); });
}

// On the framebuffer every program of the image draws into the same memory
// and nothing lays one program's screen over another's, as the instrument's
// window system did: a program that started another one leaves the screen to
// it while it runs (its windows lay beneath), and shows its own again once the
// last one it started has ended. The programs it started that still run:
std::atomic<int> g_coveringPrograms{0};

void CoverChanged()
{
    if (g_screen) g_screen->SetCovered(g_coveringPrograms.load() > 0);
}

// On the starting thread and on the reaping thread.
void CoveringProgramStarted(long)
{
    g_coveringPrograms.fetch_add(1);
    if (HaveGui()) PostToGuiThread(&CoverChanged);
}

void CoveringProgramEnded(long)
{
    g_coveringPrograms.fetch_sub(1);
    if (HaveGui()) PostToGuiThread(&CoverChanged);
}

// ---- Window surfaces for the drawing layer ---------------------------------------------------------

class Surfaces : public gdi::WindowSurfaceHost
{
public:
    HWND HandleOf(CWnd* wnd) override { return wnd ? wnd->GetSafeHwnd() : nullptr; }

    bool Acquire(HWND hwnd, gdi::SurfaceKind kind, gdi::WindowSurface& surface, PAINTSTRUCT* ps) override
    {
        auto& wm = WindowManager::Get();
        Window* w = wm.Find(hwnd);
        if (!w || w->threadId != GetCurrentThreadId()) return false;
        // Another DC on the window sees what an earlier paint put beneath.
        wm.TakeUnderlay(w, true);
        wm.PrepareSurface(w);
        surface.image = &w->surface;
        QRect client = wm.ClientInWindow(*w);
        surface.origin = kind == gdi::SurfaceKind::Window ? QPoint(0, 0) : client.topLeft();
        surface.clip = wm.VisibleInSurface(*w, kind != gdi::SurfaceKind::Window);
        if (kind == gdi::SurfaceKind::Paint) {
            QRegion update = w->update;
            if (update.isEmpty()) update = QRegion(QRect(QPoint(0, 0), client.size()));
            // What lies beneath shows where this window does not paint: put
            // there when the paint first draws something that does not cover
            // its whole area (a view blitting its whole picture needs none).
            if (w->style & WS_CHILD) {
                w->underlay = update;
                surface.underlay = [hwnd](bool needed) {
                    auto& manager = WindowManager::Get();
                    if (Window* window = manager.Find(hwnd)) manager.TakeUnderlay(window, needed);
                };
            }
            surface.clip &= update.translated(client.topLeft());
            if (ps) {
                QRect b = update.boundingRect();
                ps->rcPaint = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
                ps->fErase = w->erase ? TRUE : FALSE;
            }
            w->update = QRegion();
            w->erase = false;
        }
        return true;
    }

    void BeganPaint(HWND hwnd, PAINTSTRUCT* ps) override
    {
        if (ps && ps->fErase && SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0))
            ps->fErase = FALSE;
    }

    void Release(HWND hwnd, gdi::SurfaceKind) override
    {
        // A paint that drew nothing still shows what lies beneath.
        auto& wm = WindowManager::Get();
        if (Window* w = wm.Find(hwnd)) wm.TakeUnderlay(w, true);
        WindowPixelsChanged(hwnd);
    }
};

} // namespace

DeviceScreen* ScreenWindow()
{
    return g_screen;
}

DWORD GuiThreadId()
{
    return g_guiThread.load();
}

bool HaveGui()
{
    return g_guiThread.load() != 0 && QCoreApplication::instance() != nullptr;
}

bool Offscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void StartGui()
{
    if (g_guiThread.load() == GetCurrentThreadId()) return;
    g_guiThread.store(GetCurrentThreadId());
    // The loader's handle of the program names the program's resources too.
    AFX_MODULE_STATE* program = AfxGetAppModuleState();
    if (HMODULE self = GetModuleHandle(nullptr)) {
        res::AliasModule(self, res::ProgramModule());
        program->m_hCurrentInstanceHandle = self;
        program->m_hCurrentResourceHandle = self;
        if (program->m_pCurrentWinApp) program->m_pCurrentWinApp->m_hInstance = self;
    }
    g_dispatcher.store(QAbstractEventDispatcher::instance(QThread::currentThread()));
    gdi::RegisterBundledFonts();
    static Surfaces surfaces;
    gdi::SetWindowSurfaceHost(&surfaces);
    // Only the UI thread's windows lie in the screen's store.
    WindowManager::Get().SetDrawingHook([](HWND hwnd) {
        if (g_screen && GetCurrentThreadId() == g_guiThread.load()) g_screen->WillDraw(hwnd);
    });
    RegisterBuiltinClasses();
    InstallMessageHooks();
    ThreadQueue::Hooks hooks;
    hooks.wait = &Wait;
    hooks.wake = &Wake;
    hooks.synthesize = &Synthesize;
    CurrentQueue().SetHooks(std::move(hooks));
    // A test moving the clock on: the loop looks at its timers again at once.
    platform::clock::SetAdvanceListener(&Wake);
    if (!g_screen) {
        g_screen = new DeviceScreen(ScreenSize());
        g_screen->show();
    }
    // Only a window on an X server can lose the keys to another program's.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        platform::shell::SetProgramEndedListener(&ProgramEnded);
    if (QGuiApplication::platformName() == QLatin1String("linuxfb")) {
        platform::shell::SetProgramStartedListener(&CoveringProgramStarted);
        platform::shell::SetProgramEndedListener(&CoveringProgramEnded);
    }
}

void EnableWorkerWindowTimers()
{
    if (GetCurrentThreadId() == g_guiThread.load()) return;
    ThreadQueue& queue = CurrentQueue();
    if (queue.HasAnyHooks()) return;
    ThreadQueue::Hooks hooks;
    hooks.synthesize = &SynthesizeTimer;
    queue.SetHooks(std::move(hooks));
}

void PostToGuiThread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

bool RunOnGuiThread(const std::function<void()>& fn)
{
    if (GetCurrentThreadId() == g_guiThread.load()) {
        fn();
        return true;
    }
    if (!HaveGui()) return false;
    std::promise<void> done;
    auto future = done.get_future();
    PostToGuiThread([&] {
        fn();
        done.set_value();
    });
    future.wait();
    return true;
}

void ScreenChanged()
{
    ScreenChanged(QRect(QPoint(0, 0), ScreenSize()));
}

void ScreenChanged(const QRect& area)
{
    const QRect onScreen = area & QRect(QPoint(0, 0), ScreenSize());
    if (onScreen.isEmpty()) return;
    {
        auto& s = Screen();
        std::lock_guard<std::mutex> guard(s.lock);
        s.imageStale += onScreen;
        s.backStale += onScreen;
    }
    // Shown when the UI thread goes idle or an UpdateWindow ends.
    if (g_screen && GetCurrentThreadId() == g_guiThread.load()) g_shownStale += onScreen;
}

void KeepScreenPicture(bool keep)
{
    SetScreenPicture(keep ? ScreenPicture::Kept : ScreenPicture::Asked);
}

void SetScreenPicture(ScreenPicture when)
{
    g_picture.store(when);
}

void WindowPixelsChanged(HWND hwnd)
{
    auto& wm = WindowManager::Get();
    const Window* w = wm.Find(hwnd);
    if (!w) {
        ScreenChanged();
        return;
    }
    const CRect r = wm.WindowRectOnScreen(*w);
    ScreenChanged(QRect(QPoint(r.left, r.top), QSize(r.Width(), r.Height())));
}

void WindowShown(HWND hwnd)
{
    Window* w = WindowManager::Get().Find(hwnd);
    if (!w || (w->style & WS_CHILD)) return;
    // The task bar's stand-in is not a window of the programs: nothing to record.
    if (w->cls && w->cls->name == u"HHTaskBar") return;
    devices::LogEvent("window-shown", w->messageBox ? "msgbox" : std::to_string(w->templateId));
    auto& s = Screen();
    std::lock_guard<std::mutex> guard(s.lock);
    s.pendingShots.push_back(hwnd);
}

void PaintNowDone()
{
    if (g_picture.load(std::memory_order_relaxed) != ScreenPicture::Asked) RefreshScreen();
    AnswerPictureAsks();
    // Only what changed is shown again.
    ShowChanged();
    // A window painted at once (UpdateWindow before blocking work) is saved now:
    // the loop may not go idle again before it goes.
    TakePendingScreenshots(true);
}

void TakePendingScreenshotsOfPainted()
{
    TakePendingScreenshots(true);
}

void WindowLeaving(HWND hwnd)
{
    auto& s = Screen();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (std::find(s.pendingShots.begin(), s.pendingShots.end(), hwnd) == s.pendingShots.end()) return;
    }
    // Its shot is still due: taken now, while the window is on the screen.
    TakePendingScreenshots(false);
}

QImage ScreenImage()
{
    auto& s = Screen();
    if (GetCurrentThreadId() == g_guiThread.load()) {
        RefreshScreen();
    } else if (g_picture.load() != ScreenPicture::Kept && HaveGui()) {
        // Nothing changed on the screen since it was last composed: the picture
        // is the screen (also while the UI thread is blocked after an
        // UpdateWindow that composed it).
        bool upToDate = false;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            upToDate = !s.image.isNull() && s.imageStale.isEmpty();
        }
        if (!upToDate) AskForPicture();
    }
    std::lock_guard<std::mutex> guard(s.lock);
    return s.image;
}

bool SaveScreenshot(const std::string& path)
{
    return WritePng(ScreenImage(), path);
}

void ProcessOutsideEventsIfDue()
{
    if (GetCurrentThreadId() != g_guiThread.load()) return;
    const std::int64_t now = CoarseNowNs();
    if (now - g_lastOutsideNs < 20'000'000) return;
    g_lastOutsideNs = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform::ui
