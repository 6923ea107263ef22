// Windows: handles never reused, timers re-armed, hit-testing in stacking order,
// disabled children passing taps to their parent, scroll clamping, and
// UpdateWindow putting pixels on the screen at once, a worker thread's hidden
// dialog with its own timers that leaves the UI thread's focus alone, workers
// making and destroying windows while the UI thread paints, and the screen
// window showing the windows offscreen and on X.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/testing/harness/BareXServer.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/threads/WinThread.h"
#include "platform/ui/DeviceScreen.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/WindowManager.h"

extern char** environ;

namespace
{

class MainDlg : public CDialog
{
public:
    MainDlg() : CDialog(240) {}
    std::vector<int> commands;
    int backgroundTaps = 0;
    CPoint lastTap;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnLButtonDown(UINT, CPoint p)
    {
        ++backgroundTaps;
        lastTap = p;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainDlg, CDialog)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class RedWnd : public CWnd
{
public:
    int timerHits = 0;
    void OnPaint()
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT r;
        ::GetClientRect(m_hWnd, &r);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        ::FillRect(dc, &r, red);
        DeleteObject(red);
        ::EndPaint(m_hWnd, &ps);
    }
    void OnTimer(UINT_PTR) { ++timerHits; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RedWnd, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

// The screen as a program nobody drives runs it: no picture of it composed at
// idle, only the screen window's own store.
struct PictureNotKept {
    PictureNotKept() { platform::ui::KeepScreenPicture(false); }
    ~PictureNotKept() { platform::ui::KeepScreenPicture(true); }
};

// The picture readers get composed as the process is told to compose it; back to
// the harness's own (kept) at the end.
struct PictureComposed {
    explicit PictureComposed(platform::ui::ScreenPicture when) { platform::ui::SetScreenPicture(when); }
    ~PictureComposed() { platform::ui::SetScreenPicture(platform::ui::ScreenPicture::Kept); }
};

// On X the screen window is shown, and hidden, once the server says so (an
// expose or unmap event that comes in its own time); offscreen it is at once.
bool Exposed(platform::testing::UiSession& ui, QWindow* screen)
{
    return ui.PumpUntil([&] { return screen->isExposed(); }, 10000);
}
bool Unexposed(platform::testing::UiSession& ui, QWindow* screen)
{
    return ui.PumpUntil([&] { return !screen->isExposed(); }, 10000);
}

} // namespace

TEST(Window, TapsFollowStackingAndSkipDisabledChildren)
{
    platform::testing::UiSession ui;
    MainDlg dlg;
    ASSERT_TRUE(dlg.Create(240));
    ui.PumpUntilIdle();
    ASSERT_TRUE(ui.Driver().Tap(240, 1003));
    ui.PumpUntilIdle();
    EXPECT_EQ(dlg.commands, std::vector<int>{1003}) << "the earlier of two overlapping buttons lies on top";

    CRect edit = ui.Driver().WindowRect(240, 1005);
    ui.Driver().TapAt(edit.left + 3, edit.top + 3);
    ui.PumpUntilIdle();
    EXPECT_EQ(dlg.backgroundTaps, 1) << "a tap on a disabled edit goes to its parent";
    CPoint expected(edit.left + 3, edit.top + 3);
    dlg.ScreenToClient(&expected);
    EXPECT_EQ(dlg.lastTap, expected);
}

TEST(Window, HandlesOfDestroyedWindowsFail)
{
    platform::testing::UiSession ui;
    RedWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"x", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    HWND h = w.GetSafeHwnd();
    w.DestroyWindow();
    SetLastError(0);
    EXPECT_FALSE(::PostMessage(h, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    RedWnd again;
    ASSERT_TRUE(again.CreateEx(0, AfxRegisterWndClass(0), u"y", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_NE(again.GetSafeHwnd(), h) << "handles are never reused";
}

// A thread keeps its last few window look-ups: a window destroyed on the UI
// thread must not be reached through them by another thread that posted to it a
// moment before, round after round, while other windows stay.
TEST(Window, AWindowDestroyedIsNotReachedThroughAnotherThreadsLastLookUps)
{
    platform::testing::UiSession ui;
    RedWnd stays;
    ASSERT_TRUE(stays.CreateEx(0, AfxRegisterWndClass(0), u"s", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    std::mutex lock;
    std::condition_variable changed;
    int step = 0;
    HWND current = nullptr;
    int postedWhileAlive = 0, refusedAfter = 0, stillPosting = 0;
    std::thread worker([&] {
        for (int round = 1; round <= 20; ++round) {
            HWND h;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return step == 4 * round + 1; });
                h = current;
            }
            if (::PostMessage(h, WM_USER, 0, 0) && ::IsWindow(h) && ::PostMessage(stays.GetSafeHwnd(), WM_USER, 0, 0))
                ++postedWhileAlive;
            {
                std::lock_guard<std::mutex> guard(lock);
                step = 4 * round + 2;
            }
            changed.notify_all();
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return step == 4 * round + 3; });
            }
            SetLastError(0);
            if (!::PostMessage(h, WM_USER, 0, 0) && GetLastError() == ERROR_INVALID_WINDOW_HANDLE && !::IsWindow(h))
                ++refusedAfter;
            if (::PostMessage(stays.GetSafeHwnd(), WM_USER, 0, 0)) ++stillPosting;
            {
                std::lock_guard<std::mutex> guard(lock);
                step = 4 * round + 4;
            }
            changed.notify_all();
        }
    });
    for (int round = 1; round <= 20; ++round) {
        RedWnd w;
        ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"x", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        {
            std::lock_guard<std::mutex> guard(lock);
            current = w.GetSafeHwnd();
            step = 4 * round + 1;
        }
        changed.notify_all();
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return step == 4 * round + 2; });
        }
        w.DestroyWindow();
        {
            std::lock_guard<std::mutex> guard(lock);
            step = 4 * round + 3;
        }
        changed.notify_all();
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return step == 4 * round + 4; });
        }
        ui.PumpUntilIdle();
    }
    worker.join();
    EXPECT_EQ(postedWhileAlive, 20);
    EXPECT_EQ(refusedAfter, 20);
    EXPECT_EQ(stillPosting, 20);
}

TEST(Window, SetTimerWithARunningIdReArms)
{
    platform::testing::UiSession ui;
    RedWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"t", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    w.SetTimer(1, 600000, nullptr);
    w.SetTimer(1, 10, nullptr);
    EXPECT_TRUE(ui.PumpUntil([&] { return w.timerHits >= 3; }, 5000));
    w.KillTimer(1);
}

namespace
{
std::vector<std::pair<HWND, UINT_PTR>> g_callbackHits;
void TimerCallback(HWND hwnd, UINT message, UINT_PTR id, DWORD)
{
    if (message == WM_TIMER) g_callbackHits.emplace_back(hwnd, id);
}
} // namespace

TEST(Window, TimerWithACallbackCallsItInsteadOfTheWindow)
{
    platform::testing::UiSession ui;
    RedWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"t", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    g_callbackHits.clear();
    w.SetTimer(7, 10, TimerCallback);
    EXPECT_TRUE(ui.PumpUntil([&] { return g_callbackHits.size() >= 2; }, 5000));
    EXPECT_EQ(g_callbackHits.front(), std::make_pair(w.GetSafeHwnd(), UINT_PTR{7}));
    EXPECT_EQ(w.timerHits, 0) << "the callback replaces OnTimer";

    // Re-armed without a callback, the same id reaches the window again.
    w.SetTimer(7, 10, nullptr);
    const std::size_t before = g_callbackHits.size();
    EXPECT_TRUE(ui.PumpUntil([&] { return w.timerHits >= 2; }, 5000));
    EXPECT_EQ(g_callbackHits.size(), before);
    w.KillTimer(7);
}

TEST(Window, ScrollPositionIsClampedToThePage)
{
    platform::testing::UiSession ui;
    RedWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"s", WS_POPUP | WS_VSCROLL, CRect(0, 0, 50, 50), nullptr, 0));
    struct Case {
        int pos, expected;
    } cases[] = {{550, 501}, {-5, 0}, {200, 200}, {501, 501}};
    for (const auto& c : cases) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 600, 100, c.pos, 0};
        w.SetScrollInfo(SB_VERT, &si);
        EXPECT_EQ(w.GetScrollPos(SB_VERT), c.expected) << c.pos;
    }
    w.ModifyStyle(WS_VSCROLL, 0);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 501) << "removing the bar keeps the information";
}

TEST(Window, UpdateWindowPutsPixelsOnTheScreenAtOnce)
{
    platform::testing::UiSession ui;
    RedWnd w;
    ASSERT_TRUE(
        w.CreateEx(0, AfxRegisterWndClass(0), u"r", WS_POPUP | WS_VISIBLE, CRect(100, 100, 140, 120), nullptr, 0));
    w.UpdateWindow();
    // No message was dispatched: the screen already shows the paint.
    QImage screen = platform::ui::ScreenImage();
    EXPECT_EQ(screen.pixel(120, 110), qRgb(255, 0, 0));
    EXPECT_NE(screen.pixel(150, 110), qRgb(255, 0, 0));
}

TEST(Window, ScreenComposedAgainShowsBlackWhereAWindowLeftAndKeepsPicturesHandedOut)
{
    platform::testing::UiSession ui;
    RedWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"r", WS_POPUP | WS_VISIBLE, CRect(10, 10, 50, 50), nullptr, 0));
    w.UpdateWindow();
    ui.PumpUntilIdle();
    QImage first = platform::ui::ScreenImage();
    ASSERT_EQ(first.pixel(30, 30), qRgb(255, 0, 0));
    // Moved twice, the picture of its first place held throughout, then let go:
    // each new picture composes over pictures nobody holds any more.
    const struct {
        int left, top;
        bool holdFirst;
    } moves[] = {{100, 100, true}, {200, 10, false}, {10, 200, false}};
    for (const auto& m : moves) {
        if (!m.holdFirst) first = QImage();
        w.SetWindowPos(nullptr, m.left, m.top, 40, 40, SWP_NOZORDER);
        w.UpdateWindow();
        ui.PumpUntilIdle();
        const QImage now = platform::ui::ScreenImage();
        EXPECT_EQ(now.pixel(m.left + 20, m.top + 20), qRgb(255, 0, 0)) << m.left << "," << m.top;
        for (const QPoint before : {QPoint(30, 30), QPoint(120, 120), QPoint(220, 30)}) {
            if (!QRect(m.left, m.top, 40, 40).contains(before)) {
                EXPECT_EQ(now.pixel(before), qRgb(0, 0, 0)) << "left behind at " << before.x() << "," << before.y();
            }
        }
        if (m.holdFirst) {
            EXPECT_EQ(first.pixel(30, 30), qRgb(255, 0, 0)) << "a picture handed out stays as it was";
        }
    }
    // A window region: what lies outside it is black too.
    w.SetWindowRgn(CreateRectRgn(0, 0, 20, 40), TRUE);
    w.UpdateWindow();
    ui.PumpUntilIdle();
    const QImage shaped = platform::ui::ScreenImage();
    EXPECT_EQ(shaped.pixel(15, 220), qRgb(255, 0, 0));
    EXPECT_EQ(shaped.pixel(40, 220), qRgb(0, 0, 0));
    w.DestroyWindow();
}

// The screen window drawn straight from the windows' pixels, with no picture of
// the screen composed at idle (a program nobody drives): what its backing store
// holds after each change is the screen as composed whole, nothing left behind
// where a window was.
TEST(Window, ScreenWindowShowsTheWindowsWithoutAPictureKept)
{
    platform::testing::UiSession ui;
    QWindow* widget = platform::ui::ScreenWindow();
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(Exposed(ui, widget));
    PictureNotKept notKept;
    RedWnd back, front;
    ASSERT_TRUE(
        back.CreateEx(0, AfxRegisterWndClass(0), u"b", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 90), nullptr, 0));
    ASSERT_TRUE(front.CreateEx(0, AfxRegisterWndClass(0), u"f", WS_POPUP | WS_VISIBLE | WS_BORDER,
                               CRect(60, 40, 160, 120), nullptr, 0));
    auto shown = [&] {
        ui.PumpUntilIdle();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const struct {
        int left, top;
        bool region;
    } moves[] = {{60, 40, false}, {200, 150, false}, {10, 10, true}, {300, 20, false}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.left << "," << m.top);
        front.SetWindowPos(nullptr, m.left, m.top, 100, 80, SWP_NOZORDER);
        if (m.region) front.SetWindowRgn(CreateRectRgn(0, 0, 70, 80), TRUE);
        const QImage onWidget = shown();
        const QImage composed = platform::ui::WindowManager::Get().Compose(onWidget.size());
        ASSERT_EQ(onWidget.size(), composed.size());
        EXPECT_EQ(onWidget, composed);
        EXPECT_EQ(onWidget, platform::ui::ScreenImage()) << "the picture composed when asked for";
        EXPECT_EQ(onWidget.pixel(m.left + 50, m.top + 40), qRgb(255, 0, 0));
    }
    front.DestroyWindow();
    const QImage gone = shown();
    EXPECT_EQ(gone.pixel(350, 60), qRgb(0, 0, 0)) << "where the window was";
    EXPECT_EQ(gone.pixel(60, 45), qRgb(255, 0, 0));
    back.DestroyWindow();
}

namespace
{

// Paints its client area in the colour it is given.
class ColourWnd : public CWnd
{
public:
    COLORREF colour = RGB(0, 160, 0);
    void OnPaint()
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT r;
        ::GetClientRect(m_hWnd, &r);
        HBRUSH brush = CreateSolidBrush(colour);
        ::FillRect(dc, &r, brush);
        DeleteObject(brush);
        ::EndPaint(m_hWnd, &ps);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ColourWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

} // namespace

// The layer shows the screen window's changes itself (at idle, at the end of an
// UpdateWindow, and whole when the window is exposed): a paint made at once is
// in the backing store before any event is processed, and what changed while
// the window was hidden is there once it is shown again.
TEST(Window, ScreenWindowShowsAPaintAtOnceAndTheWholeScreenWhenExposed)
{
    platform::testing::UiSession ui;
    QWindow* screen = platform::ui::ScreenWindow();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Exposed(ui, screen));
    PictureNotKept notKept;
    auto grabbed = [&] {
        return screen->screen()->grabWindow(screen->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto composed = [&] { return platform::ui::WindowManager::Get().Compose(screen->size()); };
    ColourWnd w;
    ASSERT_TRUE(
        w.CreateEx(0, AfxRegisterWndClass(0), u"c", WS_POPUP | WS_VISIBLE, CRect(20, 30, 140, 110), nullptr, 0));
    ui.PumpUntilIdle();
    ASSERT_EQ(grabbed().pixel(80, 70), qRgb(0, 160, 0));

    w.colour = RGB(0, 0, 255);
    w.Invalidate(FALSE);
    w.UpdateWindow();
    QImage now = grabbed();
    EXPECT_EQ(now.pixel(80, 70), qRgb(0, 0, 255)) << "a paint at once, no event processed";
    EXPECT_EQ(now, composed());

    screen->hide();
    // Until the server's word that it is hidden comes, the window still counts
    // as exposed, and a show would find it so before the server has shown it.
    ASSERT_TRUE(Unexposed(ui, screen));
    w.colour = RGB(255, 0, 255);
    w.Invalidate(FALSE);
    w.UpdateWindow();
    ui.PumpUntilIdle();
    screen->show();
    ASSERT_TRUE(Exposed(ui, screen));
    ui.PumpUntilIdle();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    now = grabbed();
    EXPECT_EQ(now.pixel(80, 70), qRgb(255, 0, 255)) << "painted while the screen was hidden";
    EXPECT_EQ(now, composed());
    w.DestroyWindow();
}

// A large child repainted whole with nothing over it paints straight into the
// screen window's backing store (as the waveform view does at every frame),
// standing out of the screen by a pixel as the main dialog's views do. Whatever
// comes over it, moves it, shapes it or goes, the store shows what each window
// last painted: nothing of another window's pixels is left in the child's, and
// nothing of the child's where it no longer is.
TEST(Window, AWindowPaintingIntoTheScreensStoreLeavesNoPixelBehind)
{
    platform::testing::UiSession ui;
    platform::ui::DeviceScreen* screen = platform::ui::ScreenWindow();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Exposed(ui, screen));
    PictureNotKept notKept;
    const QRgb grey = qRgb(128, 128, 128), yellow = qRgb(255, 255, 0);
    ColourWnd dialog, view, box, child;
    dialog.colour = RGB(128, 128, 128);
    box.colour = RGB(255, 255, 0);
    child.colour = RGB(0, 0, 0);
    // A main dialog a pixel larger than the screen on each side, its view at
    // its top left.
    const QSize size = screen->size();
    ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), u"d", WS_POPUP | WS_VISIBLE,
                                CRect(-1, -1, size.width() + 1, size.height() + 1), nullptr, 0));
    ASSERT_TRUE(view.CreateEx(0, AfxRegisterWndClass(0), u"v", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 220, 160),
                              &dialog, 1));
    CRect placed;
    view.GetWindowRect(&placed);
    ASSERT_EQ(placed.TopLeft(), CPoint(-1, -1));
    const QRgb border = qRgb(255, 0, 255);
    int frame = 0;
    // The view's next frame: a colour of its own each time.
    auto nextFrame = [&] {
        ++frame;
        view.colour = RGB(0, (frame * 37) % 200 + 20, 255 - frame % 100);
        view.Invalidate(FALSE);
    };
    auto viewColour = [&] { return qRgb(0, (frame * 37) % 200 + 20, 255 - frame % 100); };
    auto check = [&](const char* step, std::initializer_list<std::pair<QPoint, QRgb>> expected) {
        SCOPED_TRACE(step);
        ui.PumpUntilIdle();
        const QImage shown =
            screen->screen()->grabWindow(screen->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = platform::ui::WindowManager::Get().Compose(screen->size());
        ASSERT_EQ(shown.size(), whole.size());
        EXPECT_EQ(shown, whole);
        EXPECT_EQ(shown, platform::ui::ScreenImage());
        for (const auto& [at, colour] : expected)
            EXPECT_EQ(shown.pixel(at), colour) << at.x() << "," << at.y();
    };
    for (int i = 0; i < 3; ++i) {
        nextFrame();
        check("frames", {{QPoint(100, 80), viewColour()}, {QPoint(300, 200), grey}});
    }
    // Its frames go into the store as it paints them, with no copy at each
    // frame, on every platform whose store may be shared (on X as well).
    EXPECT_TRUE(screen->PaintsIntoStore(view.m_hWnd)) << qPrintable(QGuiApplication::platformName());
    // A frame of it alone puts its rectangle on the screen and nothing more
    // (on X each flush is pixels the server copies).
    // Each frame reaches the screen in one flush, which its observer sees.
    std::vector<QRegion> flushes;
    screen->SetFlushObserver([&](const QRegion& flushed) { flushes.push_back(flushed); });
    nextFrame();
    check("a frame flushed", {{QPoint(100, 80), viewColour()}});
    EXPECT_EQ(screen->LastFlushed(), QRegion(0, 0, 219, 159));
    EXPECT_EQ(flushes, std::vector<QRegion>{QRegion(0, 0, 219, 159)});
    screen->SetFlushObserver(nullptr);
    // A box comes over it while it paints a frame at once, and goes again
    // without the view painting: what the box covered is the view's.
    ASSERT_TRUE(
        box.CreateEx(0, AfxRegisterWndClass(0), u"b", WS_POPUP | WS_VISIBLE, CRect(50, 40, 150, 120), nullptr, 0));
    nextFrame();
    view.UpdateWindow();
    check("a box over it", {{QPoint(100, 80), yellow}, {QPoint(30, 130), viewColour()}});
    // Its border (out of the screen at the top and left) drawn in a colour of
    // its own while it has its own pixels: kept when it lies in the store
    // again, seen once it is moved in.
    {
        HDC dc = ::GetWindowDC(view.m_hWnd);
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        RECT all{0, 0, 220, 160};
        ::FillRect(dc, &all, magenta);
        DeleteObject(magenta);
        ::ReleaseDC(view.m_hWnd, dc);
    }
    check("its border drawn", {{QPoint(100, 80), yellow}, {QPoint(30, 130), border}});
    nextFrame();
    check("a frame under the box", {{QPoint(100, 80), yellow}, {QPoint(30, 130), viewColour()}});
    box.SetWindowPos(nullptr, 250, 200, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    check("the box moved away", {{QPoint(100, 80), viewColour()}, {QPoint(300, 230), yellow}});
    box.DestroyWindow();
    for (int i = 0; i < 2; ++i) {
        nextFrame();
        check("frames again", {{QPoint(100, 80), viewColour()}, {QPoint(300, 230), grey}});
    }
    // Moved, with a frame painted before the screen is shown again.
    view.SetWindowPos(nullptr, 100, 60, 220, 160, SWP_NOZORDER | SWP_NOACTIVATE);
    nextFrame();
    view.UpdateWindow();
    check("moved", {{QPoint(50, 30), grey},
                    {QPoint(200, 150), viewColour()},
                    {QPoint(99, 59), border},
                    {QPoint(99, 150), border},
                    {QPoint(200, 59), border}});
    nextFrame();
    check("a frame where it moved", {{QPoint(50, 30), grey}, {QPoint(200, 150), viewColour()}});
    // A child of its own over part of it, then gone.
    ASSERT_TRUE(
        child.CreateEx(0, AfxRegisterWndClass(0), u"c", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 50), &view, 2));
    nextFrame();
    check("a child over it", {{QPoint(130, 90), qRgb(0, 0, 0)}, {QPoint(250, 150), viewColour()}});
    child.DestroyWindow();
    nextFrame();
    check("its child gone", {{QPoint(130, 90), viewColour()}});
    // Drawn on outside a paint, then shaped by a region.
    {
        HDC dc = ::GetDC(view.m_hWnd);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT corner{0, 0, 30, 30};
        ::FillRect(dc, &corner, red);
        DeleteObject(red);
        ::ReleaseDC(view.m_hWnd, dc);
    }
    check("drawn on", {{QPoint(110, 70), qRgb(255, 0, 0)}, {QPoint(200, 150), viewColour()}});
    nextFrame();
    check("a frame after", {{QPoint(110, 70), viewColour()}});
    view.SetWindowRgn(CreateRectRgn(0, 0, 110, 160), TRUE);
    nextFrame();
    check("shaped", {{QPoint(150, 100), viewColour()}, {QPoint(280, 100), grey}});
    view.SetWindowRgn(nullptr, TRUE);
    nextFrame();
    check("whole again", {{QPoint(280, 100), viewColour()}});
    view.ShowWindow(SW_HIDE);
    check("hidden", {{QPoint(200, 150), grey}});
    view.ShowWindow(SW_SHOW);
    nextFrame();
    check("shown", {{QPoint(200, 150), viewColour()}});
    nextFrame();
    check("a frame after it was shown", {{QPoint(200, 150), viewColour()}});
    EXPECT_TRUE(screen->PaintsIntoStore(view.m_hWnd)) << "in the store again once it repainted whole";
    nextFrame();
    check("a frame in the store again", {{QPoint(200, 150), viewColour()}});
    view.DestroyWindow();
    check("gone", {{QPoint(200, 150), grey}});
    dialog.DestroyWindow();
}

// The screen window's tests above once more on X (the xcb platform, as `./r8
// run` where DISPLAY is set), in a process of their own on an X server of their
// own: with the store in memory shared with the server, where a flush only asks
// the server to copy the pixels and a window painting into the store must not
// run ahead of it, and without (QT_XCB_NO_MITSHM, as on a remote display),
// where the flush sends the pixels the store was told were painted. What each
// checks is what the server shows: the screen's picture is taken from it.
TEST(Window, TheScreenWindowShowsTheWindowsOnX)
{
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") GTEST_SKIP() << "on X already";
    platform::testing::BareXServer x(1024, 768);
    if (!x.Installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no X server to test on";
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    for (const bool sharedMemory : {true, false}) {
        SCOPED_TRACE(sharedMemory ? "the store in shared memory" : "QT_XCB_NO_MITSHM");
        std::vector<std::string> env;
        for (char** e = environ; e && *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0 &&
                entry.rfind("QT_XCB_NO_MITSHM=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DISPLAY=" + x.Display());
        if (!sharedMemory) env.push_back("QT_XCB_NO_MITSHM=1");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "test_platform_ui";
        std::string filter = "--gtest_filter=Window.ScreenWindowShows*:Window.AWindowPaintingIntoTheScreensStore*";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        // Ended, or given up on after two minutes (and then ended here).
        const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        ASSERT_GE(handle, 0);
        pollfd ended{handle, POLLIN, 0};
        const bool done = poll(&ended, 1, 120000) == 1;
        if (!done) kill(pid, SIGKILL);
        close(handle);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(done) << "the tests on X did not end in two minutes";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the tests on X failed (their output is above)";
    }
}

TEST(Window, APictureReadOnAnotherThreadIsAlwaysAWholeScreen)
{
    platform::testing::UiSession ui;
    RedWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"r", WS_POPUP | WS_VISIBLE, CRect(10, 10, 50, 50), nullptr, 0));
    w.UpdateWindow();
    ui.PumpUntilIdle();
    // The window goes back and forth while another thread reads the screen: each
    // picture it gets shows the window at one place, never both or neither (a
    // picture taken half way through composing).
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const QImage picture = platform::ui::ScreenImage();
            if (picture.isNull()) continue;
            const bool left = picture.pixel(30, 30) == qRgb(255, 0, 0);
            const bool right = picture.pixel(230, 30) == qRgb(255, 0, 0);
            if (left == right) ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 200 || reads.load() < 100; ++i) {
        w.SetWindowPos(nullptr, i % 2 ? 10 : 210, 10, 40, 40, SWP_NOZORDER);
        w.UpdateWindow();
        (void)platform::ui::ScreenImage();
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " pictures";
    w.DestroyWindow();
}

namespace
{

// Paints once: red above y 20, blue below; later paints change nothing, so what
// the screen shows after a scroll is what the scroll moved.
class StripeWnd : public CWnd
{
public:
    int paints = 0;
    void OnPaint()
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (paints++ == 0) {
            const struct {
                RECT r;
                COLORREF c;
            } bands[] = {{{0, 0, 40, 20}, RGB(255, 0, 0)}, {{0, 20, 40, 40}, RGB(0, 0, 255)}};
            for (const auto& b : bands) {
                HBRUSH brush = CreateSolidBrush(b.c);
                ::FillRect(dc, &b.r, brush);
                DeleteObject(brush);
            }
        }
        ::EndPaint(m_hWnd, &ps);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StripeWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

} // namespace

TEST(Window, ScrollWindowChangesOnlyPixelsInsideTheClip)
{
    platform::testing::UiSession ui;
    const struct {
        const char* name;
        bool clip;
        QRgb at32; // client y 32: inside the scrolled area, below the clip
    } cases[] = {{"clipped at 30", true, qRgb(0, 0, 255)}, {"no clip", false, qRgb(255, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StripeWnd w;
        ASSERT_TRUE(
            w.CreateEx(0, AfxRegisterWndClass(0), u"s", WS_POPUP | WS_VISIBLE, CRect(200, 200, 240, 240), nullptr, 0));
        w.UpdateWindow();
        const RECT clip{0, 0, 40, 30};
        w.ScrollWindow(0, 15, nullptr, c.clip ? &clip : nullptr);
        ui.PumpUntilIdle();
        QImage screen = platform::ui::ScreenImage();
        EXPECT_EQ(screen.pixel(220, 200 + 25), qRgb(255, 0, 0)) << "moved down from y 10";
        EXPECT_EQ(screen.pixel(220, 200 + 32), c.at32);
        w.DestroyWindow();
    }
}

namespace
{

class Responder : public CWnd
{
public:
    DWORD handledOn = 0;
    LRESULT OnAsk(WPARAM w, LPARAM l)
    {
        handledOn = GetCurrentThreadId();
        return static_cast<LRESULT>(w * 10 + static_cast<WPARAM>(l));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Responder, CWnd)
ON_MESSAGE(WM_USER + 5, OnAsk)
END_MESSAGE_MAP()

} // namespace

TEST(Window, SendMessageFromAWorkerRunsOnTheWindowsThread)
{
    platform::testing::UiSession ui;
    Responder w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"ask", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    std::atomic<LRESULT> answer{-1};
    HWND h = w.GetSafeHwnd();
    std::thread worker([&] { answer = ::SendMessage(h, WM_USER + 5, 4, 2); });
    EXPECT_TRUE(ui.PumpUntil([&] { return answer.load() != -1; }, 5000));
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(w.handledOn, GetCurrentThreadId());
}

TEST(Window, ScreenshotDuringABlockingCallShowsTheUpdatedNotice)
{
    // Kept by the harness, and composed when asked and at every UpdateWindow's
    // end, as a program driven through the control channel composes it.
    for (const auto when : {platform::ui::ScreenPicture::Kept, platform::ui::ScreenPicture::AskedOrPaintedNow}) {
        SCOPED_TRACE(static_cast<int>(when));
        platform::testing::UiSession ui;
        PictureComposed composed(when);
        std::mutex lock;
        std::condition_variable cv;
        bool blocking = false, shot = false;
        CRect noticeRect;
        std::string path = ui.Image().Root() + "/during.png";
        ui.Run(
            [&] {
                CDialog notice;
                notice.Create(200);
                notice.SetDlgItemText(1097, u"正在保存，请稍候");
                notice.CenterWindow();
                notice.ShowWindow(SW_SHOW);
                notice.UpdateWindow();
                notice.GetWindowRect(&noticeRect);
                // The UI thread now blocks (a long save) without pumping.
                std::unique_lock<std::mutex> guard(lock);
                blocking = true;
                cv.notify_all();
                cv.wait_for(guard, std::chrono::seconds(10), [&] { return shot; });
                return INT_PTR(0);
            },
            [&](platform::testing::UiDriver& d) {
                std::unique_lock<std::mutex> guard(lock);
                ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(10), [&] { return blocking; }));
                EXPECT_TRUE(d.Screenshot(path));
                shot = true;
                cv.notify_all();
            });
        QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull());
        // The caption bar and the text are there although nothing was dispatched.
        QRgb caption = platform::gdi::PixelOf(GetSysColor(COLOR_ACTIVECAPTION));
        EXPECT_EQ(image.pixel(noticeRect.left + 5, noticeRect.top + 5), caption);
        int dark = 0;
        for (int y = noticeRect.top + 30; y < noticeRect.top + 90; ++y)
            for (int x = noticeRect.left + 20; x < noticeRect.right - 20; ++x)
                dark += image.pixel(x, y) == qRgb(0, 0, 0);
        EXPECT_GT(dark, 50);
    }
}

// A picture composed only when a reader asks (a program driven through the
// control channel, a program nobody drives): a reader on another thread gets the
// screen as the UI thread's next idle leaves it, after a paint, a move, a window
// over it and a window gone, the same bytes as the screen composed whole then.
TEST(Window, APictureComposedWhenAskedIsTheScreenWhenReadOnAnotherThread)
{
    using platform::ui::ScreenPicture;
    for (const ScreenPicture when : {ScreenPicture::Asked, ScreenPicture::AskedOrPaintedNow}) {
        SCOPED_TRACE(static_cast<int>(when));
        platform::testing::UiSession ui;
        PictureComposed composed(when);
        ColourWnd back, front;
        ui.Run(
            [&] {
                EXPECT_TRUE(back.CreateEx(0, AfxRegisterWndClass(0), u"b", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 150),
                                          nullptr, 0));
                return INT_PTR(0);
            },
            [&](platform::testing::UiDriver& d) {
                const struct {
                    const char* step;
                    std::function<void()> change;
                    QPoint at;
                    QRgb colour;
                } steps[] = {
                    {"shown", [] {}, QPoint(100, 75), qRgb(0, 160, 0)},
                    {"painted again",
                     [&] {
                         back.colour = RGB(0, 0, 255);
                         back.Invalidate(FALSE);
                     },
                     QPoint(100, 75), qRgb(0, 0, 255)},
                    {"moved", [&] { back.SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOZORDER | SWP_NOSIZE); },
                     QPoint(400, 275), qRgb(0, 0, 255)},
                    {"a window over it",
                     [&] {
                         front.colour = RGB(255, 255, 0);
                         front.CreateEx(0, AfxRegisterWndClass(0), u"f", WS_POPUP | WS_VISIBLE,
                                        CRect(350, 250, 450, 300), nullptr, 0);
                     },
                     QPoint(400, 275), qRgb(255, 255, 0)},
                    {"the window gone", [&] { front.DestroyWindow(); }, QPoint(400, 275), qRgb(0, 0, 255)},
                };
                for (const auto& step : steps) {
                    SCOPED_TRACE(step.step);
                    d.OnUi(step.change);
                    // Once the UI thread has been idle again: the change is painted.
                    d.OnUi([] {});
                    const QImage read = platform::ui::ScreenImage();
                    QImage whole;
                    d.OnUi([&] { whole = platform::ui::WindowManager::Get().Compose(read.size()); });
                    ASSERT_FALSE(read.isNull());
                    EXPECT_EQ(read, whole);
                    EXPECT_EQ(read.pixel(step.at), step.colour);
                }
                d.OnUi([&] { back.DestroyWindow(); });
            });
    }
}

// A program driven through the control channel composes the picture also when
// an UpdateWindow ends: a window painted at once before the UI thread blocks (a
// notice before a long save) is in the picture another thread reads meanwhile,
// the UI thread dispatching nothing.
TEST(Window, APictureComposedWhenAskedShowsAPaintAtOnceWhileTheUiThreadIsBlocked)
{
    platform::testing::UiSession ui;
    PictureComposed composed(platform::ui::ScreenPicture::AskedOrPaintedNow);
    ColourWnd w;
    std::mutex lock;
    std::condition_variable cv;
    bool blocking = false, read = false;
    QImage during;
    ui.Run(
        [&] {
            EXPECT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"w", WS_POPUP | WS_VISIBLE, CRect(20, 20, 220, 120),
                                   nullptr, 0));
            ui.PumpUntilIdle();
            w.colour = RGB(255, 0, 255);
            w.Invalidate(FALSE);
            w.UpdateWindow();
            std::unique_lock<std::mutex> guard(lock);
            blocking = true;
            cv.notify_all();
            cv.wait_for(guard, std::chrono::seconds(20), [&] { return read; });
            w.DestroyWindow();
            return INT_PTR(0);
        },
        [&](platform::testing::UiDriver&) {
            std::unique_lock<std::mutex> guard(lock);
            ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(10), [&] { return blocking; }));
            during = platform::ui::ScreenImage();
            read = true;
            cv.notify_all();
        });
    ASSERT_FALSE(during.isNull());
    EXPECT_EQ(during.pixel(120, 70), qRgb(255, 0, 255));
}

namespace
{

// A worker thread's hidden dialog: made, timed and destroyed on its own thread.
struct WorkerWindow {
    std::promise<HWND> made;
    std::promise<DWORD> ticked; // the thread that took the WM_TIMER
};

class WorkerDlg : public CDialog
{
public:
    WorkerWindow* seen = nullptr;
    void OnTimer(UINT_PTR)
    {
        KillTimer(5);
        seen->ticked.set_value(GetCurrentThreadId());
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WorkerDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

UINT RunWorkerWindow(LPVOID parameter)
{
    auto* seen = static_cast<WorkerWindow*>(parameter);
    WorkerDlg dlg;
    dlg.seen = seen;
    if (!dlg.Create(200, nullptr)) {
        seen->made.set_value(nullptr);
        return 1;
    }
    dlg.SetTimer(5, 600000, nullptr);
    seen->made.set_value(dlg.GetSafeHwnd());
    MSG msg;
    while (::GetMessage(&msg, nullptr, 0, 0))
        ::DispatchMessage(&msg);
    dlg.DestroyWindow();
    return 0;
}

} // namespace

TEST(Window, WorkerThreadWindowGetsItsTimersAndLeavesTheFocusAlone)
{
    platform::testing::UiSession ui;
    MainDlg main;
    ASSERT_TRUE(main.Create(240, nullptr));
    main.ShowWindow(SW_SHOW);
    CWnd* focused = main.GetDlgItem(1006);
    ASSERT_NE(focused, nullptr);
    focused->SetFocus();
    ASSERT_EQ(::GetFocus(), focused->GetSafeHwnd());

    WorkerWindow seen;
    auto made = seen.made.get_future();
    auto ticked = seen.ticked.get_future();
    CWinThread* worker = AfxBeginThread(&RunWorkerWindow, &seen);
    ASSERT_NE(worker, nullptr);
    const DWORD workerId = worker->m_nThreadID;
    ASSERT_EQ(made.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const HWND hidden = made.get();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(::GetFocus(), focused->GetSafeHwnd()) << "the hidden dialog took no focus";
    EXPECT_EQ(::GetWindow(hidden, GW_OWNER), nullptr) << "no owner on the UI thread";
    EXPECT_FALSE(::IsWindowVisible(hidden));

    // Only the moved clock can make this timer fall due within the test.
    platform::clock::AdvanceMs(600000);
    ASSERT_EQ(ticked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(ticked.get(), workerId);
    ::PostThreadMessage(workerId, WM_QUIT, 0, 0);
    EXPECT_TRUE(ui.PumpUntil([&] { return !::IsWindow(hidden); }, 10000));
    EXPECT_EQ(::GetFocus(), focused->GetSafeHwnd());
    main.DestroyWindow();
}

namespace
{

// A worker that makes and destroys hidden dialogs of its own, several at a time,
// as a serial port's thread makes its hidden window, while the UI thread paints.
struct DialogChurn {
    int rounds = 0;
    int made = 0;
    int destroyed = 0;
};

UINT RunDialogChurn(LPVOID parameter)
{
    auto* churn = static_cast<DialogChurn*>(parameter);
    constexpr int kAtOnce = 12;
    for (int round = 0; round < churn->rounds; ++round) {
        std::vector<std::unique_ptr<CDialog>> dialogs;
        for (int i = 0; i < kAtOnce; ++i) {
            auto dlg = std::make_unique<CDialog>();
            if (dlg->Create(200, nullptr)) ++churn->made;
            dialogs.push_back(std::move(dlg));
        }
        for (auto& dlg : dialogs)
            if (dlg->GetSafeHwnd() && dlg->DestroyWindow()) ++churn->destroyed;
    }
    return 0;
}

} // namespace

TEST(Window, AWorkerMakingAndDestroyingWindowsLeavesTheUiThreadsPaintingWhole)
{
    platform::testing::UiSession ui;
    MainDlg main;
    ASSERT_TRUE(main.Create(240, nullptr));
    main.ShowWindow(SW_SHOW);
    RedWnd red;
    ASSERT_TRUE(
        red.CreateEx(0, AfxRegisterWndClass(0), u"r", WS_POPUP | WS_VISIBLE, CRect(20, 20, 80, 60), nullptr, 0));
    ui.PumpUntilIdle();
    const std::size_t topLevelBefore = platform::ui::WindowManager::Get().TopLevel().size();

    DialogChurn churn;
    churn.rounds = 150;
    CWinThread* worker = AfxBeginThread(&RunDialogChurn, &churn, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(worker, nullptr);
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    int frames = 0;
    while (::WaitForSingleObject(worker->m_hThread, 0) == WAIT_TIMEOUT) {
        red.Invalidate(FALSE);
        main.Invalidate(FALSE);
        red.UpdateWindow();
        ui.PumpUntilIdle();
        (void)platform::ui::WindowManager::Get().HitTest(QPoint(30, 30));
        ++frames;
    }
    delete worker;
    ui.PumpUntilIdle();
    EXPECT_EQ(churn.made, 150 * 12);
    EXPECT_EQ(churn.destroyed, 150 * 12);
    EXPECT_EQ(platform::ui::WindowManager::Get().TopLevel().size(), topLevelBefore) << "after " << frames << " frames";
    EXPECT_EQ(platform::ui::ScreenImage().pixel(50, 40), qRgb(255, 0, 0));
    main.DestroyWindow();
}

namespace
{

// The screen as a painter would make it: every visible window's surface drawn
// whole, bottom up, each clipped to its area and its parent's client area.
void PaintWindow(QPainter& p, const platform::ui::Window& w, QPoint origin, const QRegion& clip)
{
    auto& wm = platform::ui::WindowManager::Get();
    QRegion area(QRect(origin, QSize(w.rect.Width(), w.rect.Height())));
    if (w.region) area &= platform::gdi::RegionOf(w.region).translated(origin);
    area &= clip;
    if (area.isEmpty()) return;
    if (!w.surface.isNull()) {
        p.setClipRegion(area);
        p.drawImage(origin, w.surface);
    }
    const QRect client = wm.ClientInWindow(w).translated(origin);
    for (auto it = w.zorder.rbegin(); it != w.zorder.rend(); ++it)
        if (const platform::ui::Window* child = wm.Find(*it); child && (child->style & WS_VISIBLE))
            PaintWindow(p, *child, client.topLeft() + QPoint(child->rect.left, child->rect.top), area & client);
}

QImage PaintedScreen(QSize size)
{
    auto& wm = platform::ui::WindowManager::Get();
    auto lock = wm.LockTree();
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    const std::vector<HWND> top = wm.TopLevel();
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        if (const platform::ui::Window* w = wm.Find(*it); w && (w->style & WS_VISIBLE))
            PaintWindow(p, *w, QPoint(w->rect.left, w->rect.top), QRegion(out.rect()));
    return out;
}

} // namespace

// The screen is composed again only where something changed: after each change
// (a paint of one window, a control's new text, moves, hiding and showing, a
// window region, a window destroyed) the picture is the screen composed whole,
// also while an earlier picture is held elsewhere, and that is every window
// painted whole from the bottom up.
TEST(Window, TheScreenComposedWhereItChangedIsTheScreenComposedWhole)
{
    platform::testing::UiSession ui;
    MainDlg dlg;
    ASSERT_TRUE(dlg.Create(240, nullptr));
    dlg.ShowWindow(SW_SHOW);
    RedWnd red;
    ASSERT_TRUE(
        red.CreateEx(0, AfxRegisterWndClass(0), u"r", WS_POPUP | WS_VISIBLE, CRect(150, 20, 230, 70), nullptr, 0));
    StripeWnd stripes;
    ASSERT_TRUE(
        stripes.CreateEx(0, AfxRegisterWndClass(0), u"s", WS_CHILD | WS_VISIBLE, CRect(120, 80, 160, 120), &dlg, 77));
    ui.PumpUntilIdle();
    QImage held;
    const struct {
        const char* change;
        std::function<void()> make;
        bool hold;
    } steps[] = {
        {"a child painted",
         [&] {
             stripes.Invalidate(FALSE);
             stripes.UpdateWindow();
         },
         false},
        {"a button's text", [&] { dlg.SetDlgItemText(1006, u"按钮"); }, true},
        {"the pop-up painted over the dialog", [&] { red.Invalidate(FALSE); }, false},
        {"the pop-up moved", [&] { red.SetWindowPos(nullptr, 60, 120, 80, 50, SWP_NOZORDER | SWP_NOACTIVATE); }, true},
        {"the child moved", [&] { stripes.SetWindowPos(nullptr, 10, 150, 40, 40, SWP_NOZORDER); }, false},
        {"the pop-up hidden", [&] { red.ShowWindow(SW_HIDE); }, false},
        {"the pop-up shown", [&] { red.ShowWindow(SW_SHOWNA); }, true},
        {"a window region", [&] { red.SetWindowRgn(CreateRectRgn(10, 5, 50, 45), TRUE); }, false},
        {"the check box ticked", [&] { dlg.CheckDlgButton(1007, BST_CHECKED); }, false},
        {"the child destroyed", [&] { stripes.DestroyWindow(); }, true},
        {"the pop-up destroyed", [&] { red.DestroyWindow(); }, false},
    };
    for (const auto& step : steps) {
        step.make();
        ui.PumpUntilIdle();
        const QImage shown = platform::ui::ScreenImage();
        const QImage whole = platform::ui::WindowManager::Get().Compose(shown.size());
        EXPECT_TRUE(shown == whole) << step.change;
        // Each window drawn only where none above it is: the same pixels.
        EXPECT_TRUE(whole == PaintedScreen(shown.size())) << step.change;
        held = step.hold ? shown : QImage();
    }
    dlg.DestroyWindow();
}

namespace
{

// Paints its client with `paint`, then counts the paint.
class PaintedWnd : public CWnd
{
public:
    std::function<void(HDC, const RECT&)> paint;
    void OnPaint()
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        if (paint) paint(dc, client);
        ::EndPaint(m_hWnd, &ps);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintedWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    DeleteObject(brush);
}

} // namespace

// A child shows its parent's pixels wherever its paint does not draw, whatever
// it draws first: nothing, a line, a fill or a blit of part of its client, or
// the whole client covered (then only its own pixels show).
TEST(Window, AChildShowsItsParentWhereItsPaintDoesNotDraw)
{
    platform::testing::UiSession ui;
    PaintedWnd parent;
    COLORREF back = RGB(0, 200, 0);
    parent.paint = [&](HDC dc, const RECT& r) { Fill(dc, r, back); };
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 20, 40); // half the child's width
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    RECT all{0, 0, 20, 40};
    Fill(memory, all, RGB(0, 0, 255));
    const COLORREF red = RGB(255, 0, 0);
    const struct {
        const char* paint;
        std::function<void(HDC, const RECT&)> draw;
        RECT own; // client pixels the paint leaves in its own colours
    } cases[] = {
        {"nothing", nullptr, {0, 0, 0, 0}},
        {"a line first",
         [&](HDC dc, const RECT&) {
             ::MoveToEx(dc, 0, 5, nullptr);
             ::LineTo(dc, 40, 5);
         },
         {0, 5, 40, 6}},
        {"half filled",
         [&](HDC dc, const RECT&) {
             RECT h{0, 0, 20, 40};
             Fill(dc, h, red);
         },
         {0, 0, 20, 40}},
        {"a blit of half",
         [&](HDC dc, const RECT&) { ::BitBlt(dc, 0, 0, 40, 40, memory, 0, 0, SRCCOPY); },
         {0, 0, 20, 40}},
        {"filled whole, then a line",
         [&](HDC dc, const RECT& r) {
             Fill(dc, r, red);
             ::MoveToEx(dc, 0, 5, nullptr);
             ::LineTo(dc, 40, 5);
         },
         {0, 0, 40, 40}},
        {"a blit of the whole",
         [&](HDC dc, const RECT&) {
             ::BitBlt(dc, 0, 0, 20, 40, memory, 0, 0, SRCCOPY);
             ::BitBlt(dc, 20, 0, 20, 40, memory, 0, 0, SRCCOPY);
         },
         {0, 0, 40, 40}},
    };
    std::vector<std::unique_ptr<PaintedWnd>> children;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto child = std::make_unique<PaintedWnd>();
        child->paint = cases[i].draw;
        const int left = 10 + 48 * static_cast<int>(i);
        ASSERT_TRUE(child->CreateEx(0, AfxRegisterWndClass(0), u"c", WS_CHILD | WS_VISIBLE,
                                    CRect(left, 30, left + 40, 70), &parent, 100 + i));
        children.push_back(std::move(child));
    }
    ui.PumpUntilIdle();
    for (int round = 0; round < 2; ++round) {
        const QRgb beneath = platform::gdi::PixelOf(back);
        const QImage shown = platform::ui::ScreenImage();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const int left = 10 + 48 * static_cast<int>(i);
            int ownPixels = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    const bool own = x >= cases[i].own.left && x < cases[i].own.right && y >= cases[i].own.top &&
                                     y < cases[i].own.bottom;
                    const QRgb pixel = shown.pixel(left + x, 30 + y);
                    if (own)
                        ownPixels += pixel != beneath;
                    else
                        EXPECT_EQ(pixel, beneath) << cases[i].paint << " round " << round << " at " << x << "," << y;
                }
            EXPECT_EQ(ownPixels, (cases[i].own.right - cases[i].own.left) * (cases[i].own.bottom - cases[i].own.top))
                << cases[i].paint << " round " << round;
        }
        // Again over what the first paints left in the children's pixels, the
        // parent in another colour.
        back = RGB(200, 200, 0);
        parent.Invalidate(FALSE);
        for (auto& c : children)
            c->Invalidate(FALSE);
        ui.PumpUntilIdle();
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    parent.DestroyWindow();
}

namespace
{

// Keeps the keys and taps it is given.
class InputSpyWnd : public ColourWnd
{
public:
    std::vector<std::pair<UINT, WPARAM>> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
            seen.emplace_back(message, message == WM_KEYDOWN || message == WM_KEYUP ? wParam : 0);
        return ColourWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

// Covered by the screen of a program it started (on the framebuffer, where
// every program draws into the same memory), a screen shows nothing and takes
// no key press or tap from the platform; a key pressed before is still let go.
// Uncovered, it shows the whole screen as it is then.
TEST(Window, ACoveredScreenShowsNothingAndTakesNoInputAndShowsItselfWholeOnceUncovered)
{
    platform::testing::UiSession ui;
    platform::ui::DeviceScreen* screen = platform::ui::ScreenWindow();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Exposed(ui, screen));
    PictureNotKept notKept;
    auto grabbed = [&] {
        return screen->screen()->grabWindow(screen->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto composed = [&] { return platform::ui::WindowManager::Get().Compose(screen->size()); };
    InputSpyWnd w;
    ASSERT_TRUE(
        w.CreateEx(0, AfxRegisterWndClass(0), u"c", WS_POPUP | WS_VISIBLE, CRect(20, 30, 140, 110), nullptr, 0));
    w.SetFocus();
    ui.PumpUntilIdle();
    ASSERT_EQ(grabbed().pixel(80, 70), qRgb(0, 160, 0));
    auto key = [&](QEvent::Type type, int qtKey) {
        QKeyEvent event(type, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &event);
        ui.PumpUntilIdle();
    };
    auto tap = [&](QEvent::Type type) {
        const QPointF at(80, 70);
        QMouseEvent event(type, at, screen->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &event);
        ui.PumpUntilIdle();
    };
    key(QEvent::KeyPress, Qt::Key_F5);
    const std::vector<std::pair<UINT, WPARAM>> pressed = {{WM_KEYDOWN, VK_F5}};
    ASSERT_EQ(w.seen, pressed);

    screen->SetCovered(true);
    const QImage before = grabbed();
    w.colour = RGB(0, 0, 255);
    w.Invalidate(FALSE);
    w.UpdateWindow();
    ui.PumpUntilIdle();
    EXPECT_EQ(grabbed(), before) << "drawn while covered";
    key(QEvent::KeyPress, Qt::Key_F9);
    key(QEvent::KeyRelease, Qt::Key_F9);
    tap(QEvent::MouseButtonPress);
    tap(QEvent::MouseButtonRelease);
    key(QEvent::KeyRelease, Qt::Key_F5);
    const std::vector<std::pair<UINT, WPARAM>> released = {{WM_KEYDOWN, VK_F5}, {WM_KEYUP, VK_F5}};
    EXPECT_EQ(w.seen, released) << "only the key pressed before was let go";

    screen->SetCovered(false);
    const QImage now = grabbed();
    EXPECT_EQ(now.pixel(80, 70), qRgb(0, 0, 255)) << "painted while covered";
    EXPECT_EQ(now, composed());
    tap(QEvent::MouseButtonPress);
    tap(QEvent::MouseButtonRelease);
    const std::vector<std::pair<UINT, WPARAM>> tapped = {
        {WM_KEYDOWN, VK_F5}, {WM_KEYUP, VK_F5}, {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}};
    EXPECT_EQ(w.seen, tapped);
    w.DestroyWindow();
}
