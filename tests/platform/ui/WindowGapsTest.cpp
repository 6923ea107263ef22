// Window-system behaviour the programs lean on without seeing it: screenshots of
// windows that go before the loop idles, worker boxes that are destroyed,
// ownership of nested boxes, centring arithmetic, focus leaving a hidden control,
// the current message's point and time, scrolling of the pending update region,
// the task bar's stand-in, double taps, re-parenting, class names, combo colours,
// combo data exchange and timers dying with their window.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/VirtualClock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/threads/Clock.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/WindowManager.h"

namespace
{

// A window whose timers and taps a test watches.
class ProbeWnd : public CWnd
{
public:
    // Called from OnTimer with the timer id after the current message has been copied; tests use
    // it to note that a timer fired or to drive nested boxes, and when it is empty OnTimer only
    // records the message.
    std::function<void(UINT_PTR)> onTimer;
    // Lets a test see whether two quick taps arrived as two presses or as a press followed by a
    // double click.
    std::vector<UINT> taps; // WM_LBUTTONDOWN / WM_LBUTTONDBLCLK in arrival order
    // A by-value copy of the message being handled at the last WM_TIMER, so its point and time can
    // still be read after pumping has stopped.
    MSG timerMessage{};
    // Records the message first so the callback, which may block in a modal loop, cannot run
    // before the copy is made.
    void OnTimer(UINT_PTR id)
    {
        timerMessage = *GetCurrentMessage();
        if (onTimer) onTimer(id);
    }
    void OnLButtonDown(UINT, CPoint) { taps.push_back(WM_LBUTTONDOWN); }
    void OnLButtonDblClk(UINT, CPoint) { taps.push_back(WM_LBUTTONDBLCLK); }
    DECLARE_MESSAGE_MAP()
};

// Routes WM_TIMER and both tap messages to the handlers above; the double-tap test shows
// WM_LBUTTONDBLCLK arrives only when the window's class was registered with CS_DBLCLKS.
BEGIN_MESSAGE_MAP(ProbeWnd, CWnd)
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

HWND MakePopup(const CRect& r, HWND owner = nullptr, DWORD style = WS_POPUP | WS_VISIBLE)
{
    // The rectangle is in screen coordinates. For a pop-up the owner goes in the parent argument.
    // The default style makes the pop-up visible at once; passing WS_POPUP alone creates it
    // hidden.
    return ::CreateWindowEx(0, AfxRegisterWndClass(0), u"", style, r.left, r.top, r.Width(), r.Height(), owner, nullptr,
                            nullptr, nullptr);
}

// The control id is passed through the HMENU argument, as child windows expect. A null class uses
// a default class; a class name such as u"edit" creates that standard control.
HWND MakeChild(HWND parent, const CRect& r, const char16_t* cls = nullptr, UINT id = 0)
{
    return ::CreateWindowEx(0, cls ? cls : AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(),
                            r.Height(), parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr,
                            nullptr);
}

// Collects full paths of the files in folder whose names end in tag and are longer than it, sorted
// by path, so back() is the last by name. A folder that does not exist yields an empty list rather
// than an error.
std::vector<std::string> ShotsOf(const std::string& folder, const std::string& tag)
{
    std::vector<std::string> found;
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name.size() > tag.size() && name.compare(name.size() - tag.size(), tag.size(), tag) == 0)
            found.push_back(e.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The window's rectangle in screen coordinates.
CRect RectOf(HWND h)
{
    CRect r;
    ::GetWindowRect(h, &r);
    return r;
}

} // namespace

// ---- Screenshots ---------------------------------------------------------------------------------

TEST(WindowGaps, ShotOfAWindowThatGoesBeforeTheLoopIdlesShowsIt)
{
    platform::testing::UiSession ui;
    const struct {
        const char* name;
        bool destroy; // else hidden
    } cases[] = {{"destroyed", true}, {"hidden", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the notice is made, so the check below can require exactly one new shot
        // for this case.
        const std::size_t before = ShotsOf(ui.Image().Screenshots(), "-200.png").size();
        CRect noticeRect;
        {
            // The saving notice: shown, painted at once, and gone before anything is pumped.
            CDialog notice;
            ASSERT_TRUE(notice.Create(200));
            notice.CenterWindow();
            notice.ShowWindow(SW_SHOW);
            // Paints the notice at once, without pumping, as the saving notice does.
            notice.UpdateWindow();
            notice.GetWindowRect(&noticeRect);
            // In both cases the notice is off the screen before the message loop runs, so the shot
            // must have been taken while it was still shown.
            if (c.destroy)
                notice.DestroyWindow();
            else
                notice.ShowWindow(SW_HIDE);
        }
        auto shots = ShotsOf(ui.Image().Screenshots(), "-200.png");
        // Exactly one shot of dialog 200 is added for each case.
        ASSERT_EQ(shots.size(), before + 1);
        QImage shot(QString::fromStdString(shots.back()));
        ASSERT_FALSE(shot.isNull());
        // The screen as it is now, with the notice gone, for comparison with the shot.
        QImage now = platform::ui::ScreenImage();
        // Five pixels in from the notice's top-left corner, which lies in its caption bar.
        const QPoint inCaption(noticeRect.left + 5, noticeRect.top + 5);
        EXPECT_EQ(shot.pixel(inCaption), platform::gdi::PixelOf(GetSysColor(COLOR_ACTIVECAPTION)));
        EXPECT_NE(shot.pixel(inCaption), now.pixel(inCaption)) << "the shot shows the notice, not what lies beneath";
    }
}

// ---- Message boxes -------------------------------------------------------------------------------

TEST(WindowGaps, WorkerBoxDestroyedWithoutAnAnswerReleasesItsWorker)
{
    platform::testing::UiSession ui;
    const struct {
        UINT type;
        int expected;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // -1 marks that MessageBox has not returned yet on the worker thread.
        std::atomic<int> answer{-1};
        std::thread worker([&] { answer = ::MessageBox(nullptr, u"worker box", u"gaps-worker", c.type); });
        HWND box = nullptr;
        // The UI thread is pumped while waiting, because the worker's box is shown through it. The
        // handle is stored from inside the lambda so it can be destroyed below.
        EXPECT_TRUE(ui.PumpUntil([&] { return (box = ::FindWindow(u"#32770", u"gaps-worker")) != nullptr; }, 5000));
        // Destroys the box directly, without any button press.
        if (box) ::DestroyWindow(box);
        // Waits for the worker's answer before joining, so join does not block a UI thread that
        // the worker still needs.
        EXPECT_TRUE(ui.PumpUntil([&] { return answer.load() != -1; }, 5000));
        worker.join();
        EXPECT_EQ(answer.load(), c.expected);
    }
}

// Timer 1 fires inside box one's modal loop: it opens box two, which blocks. Timer 2 fires inside
// box two's loop, records box one's state and closes box two. Back in timer 1, box one is checked
// again and closed.
TEST(WindowGaps, BoxOpenedInsideABoxIsOwnedByItAndDisablesIt)
{
    platform::testing::UiSession ui;
    ProbeWnd timers;
    ASSERT_TRUE(timers.CreateEx(0, AfxRegisterWndClass(0), u"t", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    HWND box1 = nullptr, box2 = nullptr, owner2 = nullptr;
    BOOL box1EnabledInside = TRUE, box1EnabledAfter = FALSE;
    int answer2 = 0;
    timers.onTimer = [&](UINT_PTR id) {
        // Each timer is killed as soon as it fires. Timer 1's handler blocks in box two's loop,
        // and without this it would fire and re-enter there.
        timers.KillTimer(id);
        if (id == 1) {
            box1 = ::FindWindow(u"#32770", u"box one");
            // Armed before box two is opened, so it fires inside box two's loop.
            timers.SetTimer(2, 10, nullptr);
            answer2 = ::MessageBox(nullptr, u"two", u"box two", MB_OK);
            box1EnabledAfter = ::IsWindowEnabled(box1);
            ::PostMessage(box1, WM_COMMAND, IDOK, 0);
        } else if (id == 2) {
            box2 = ::FindWindow(u"#32770", u"box two");
            box1EnabledInside = ::IsWindowEnabled(box1);
            owner2 = ::GetWindow(box2, GW_OWNER);
            ::PostMessage(box2, WM_COMMAND, IDOK, 0);
        } else {
            // Something went wrong: close what is open so the test ends.
            for (const char16_t* caption : {u"box two", u"box one"})
                if (HWND h = ::FindWindow(u"#32770", caption)) ::PostMessage(h, WM_COMMAND, IDOK, 0);
        }
    };
    // Armed before the blocking call below, so it fires inside box one's loop.
    timers.SetTimer(1, 10, nullptr);
    // Fires only if the steps above stall, and closes whatever boxes are still open so the test
    // ends.
    timers.SetTimer(9, 20000, nullptr);
    EXPECT_EQ(::MessageBox(nullptr, u"one", u"box one", MB_OK), IDOK);
    timers.KillTimer(9);
    ASSERT_NE(box1, nullptr);
    ASSERT_NE(box2, nullptr);
    // Box two was opened with a null owner, yet it is owned by the box that was active when it
    // opened.
    EXPECT_EQ(owner2, box1);
    EXPECT_FALSE(box1EnabledInside) << "box one is disabled while box two's loop runs";
    EXPECT_TRUE(box1EnabledAfter);
    EXPECT_EQ(answer2, IDOK);
}

// ---- Geometry ------------------------------------------------------------------------------------

TEST(WindowGaps, CenterWindowRoundsAsTheOriginalAndStaysOnScreen)
{
    platform::testing::UiSession ui;
    const struct {
        const char* name;
        // An empty rectangle means no owner window is made, and the window is centred on the
        // screen.
        CRect owner; // empty: no owner (the screen)
        bool child;  // centred in the owner's client area as its child
        SIZE size;
        CPoint expected;
    } cases[] = {
        {"odd owner, odd window", CRect(-1, -1, 641, 481), false, {171, 101}, CPoint(235, 190)},
        {"even owner, even window", CRect(0, 0, 640, 480), false, {170, 100}, CPoint(235, 190)},
        {"small odd owner", CRect(10, 10, 111, 61), false, {30, 20}, CPoint(45, 25)},
        {"no owner", CRect(), false, {171, 101}, CPoint(235, 190)},
        {"wider than the screen", CRect(-1, -1, 641, 481), false, {700, 100}, CPoint(0, 190)},
        {"would leave on the right", CRect(500, 0, 640, 100), false, {200, 50}, CPoint(440, 25)},
        {"child", CRect(0, 0, 101, 51), true, {30, 20}, CPoint(35, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND owner = c.owner.IsRectEmpty() ? nullptr : MakePopup(c.owner);
        // The child starts at its parent's client origin; a pop-up starts at (3, 3). Either way
        // the starting place must not affect the result.
        HWND w = c.child ? MakeChild(owner, CRect(0, 0, c.size.cx, c.size.cy))
                         : MakePopup(CRect(3, 3, 3 + c.size.cx, 3 + c.size.cy), owner);
        ASSERT_NE(w, nullptr);
        CWnd::FromHandle(w)->CenterWindow();
        CRect r = RectOf(w);
        // A child's expected point is in its owner's client coordinates, so the screen rectangle
        // is mapped into them.
        if (c.child) ::MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.TopLeft(), c.expected);
        EXPECT_EQ(r.Width(), c.size.cx);
        ::DestroyWindow(w);
        if (owner) ::DestroyWindow(owner);
    }
}

// A pop-up never leaves the screen, wherever it is made or moved to; one wider
// or taller than the screen keeps its place on that axis; a child goes where it
// is put.
TEST(WindowGaps, PopUpsStayOnTheScreenWhereTheyFit)
{
    platform::testing::UiSession ui;
    const struct {
        const char* name;
        SIZE screen;
        CRect asked, placed;
    } cases[] = {
        {"inside", {640, 480}, CRect(10, 10, 110, 60), CRect(10, 10, 110, 60)},
        {"past the right", {640, 480}, CRect(600, 10, 700, 60), CRect(540, 10, 640, 60)},
        {"past the bottom", {640, 480}, CRect(10, 450, 110, 500), CRect(10, 430, 110, 480)},
        {"above and left", {640, 480}, CRect(-30, -20, 70, 30), CRect(0, 0, 100, 50)},
        {"a pixel past every edge", {640, 480}, CRect(-1, -1, 641, 481), CRect(-1, -1, 641, 481)},
        {"wider, past the bottom", {640, 480}, CRect(-1, 450, 641, 500), CRect(-1, 430, 641, 480)},
        {"a larger screen", {800, 600}, CRect(750, 10, 850, 60), CRect(700, 10, 800, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen size comes from the bench settings, which are set before any window of this
        // case is made.
        platform::bench::Set("screen", "width", std::to_string(c.screen.cx));
        platform::bench::Set("screen", "height", std::to_string(c.screen.cy));
        HWND made = MakePopup(c.asked);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(RectOf(made), c.placed) << "made there";
        // Created in place and then moved, so the clamping is shown to apply to moves as well as
        // to creation.
        HWND moved = MakePopup(CRect(0, 0, c.asked.Width(), c.asked.Height()));
        ::MoveWindow(moved, c.asked.left, c.asked.top, c.asked.Width(), c.asked.Height(), TRUE);
        EXPECT_EQ(RectOf(moved), c.placed) << "moved there";
        // The child is moved far outside its parent and must stay there, as children are never
        // clamped.
        HWND child = MakeChild(moved, CRect(0, 0, 10, 10));
        ::MoveWindow(child, 900, -50, 10, 10, TRUE);
        CRect inParent = RectOf(child);
        ::MapWindowPoints(nullptr, moved, reinterpret_cast<POINT*>(&inParent), 2);
        EXPECT_EQ(inParent.TopLeft(), CPoint(900, -50));
        ::DestroyWindow(made);
        ::DestroyWindow(moved);
    }
}

// A dialog's template places it from its owner's client area: opened over a box
// near the bottom right corner, it comes back onto the screen whole.
TEST(WindowGaps, DialogOpenedOverABoxNearTheCornerLiesOnTheScreen)
{
    platform::testing::UiSession ui;
    // A box near the bottom-right corner of a 640 by 480 screen; a dialog placed from its client
    // area would run off the screen.
    HWND owner = MakePopup(CRect(400, 350, 640, 480));
    ASSERT_NE(owner, nullptr);
    CRect shown;
    // The first function runs the modal dialog on the UI thread. The second drives it: it waits
    // for the dialog, reads its rectangle and closes it with Cancel.
    ui.Run(
        [&] {
            CDialog dlg(200, CWnd::FromHandle(owner));
            return dlg.DoModal();
        },
        [&](platform::testing::UiDriver& d) {
            ASSERT_TRUE(d.WaitForDialog(200, 10000));
            // The rectangle is read inside OnUi, so the read happens on the UI thread while the
            // dialog is still open.
            d.OnUi([&] { shown = RectOf(d.FindDialog(200)); });
            ASSERT_TRUE(d.Tap(200, IDCANCEL));
        });
    // Wider than the 240-pixel owner, so the width comes from the template and was not shrunk to
    // fit.
    EXPECT_GT(shown.Width(), 400) << "the template's size";
    EXPECT_GE(shown.left, 0);
    EXPECT_GE(shown.top, 0);
    EXPECT_LE(shown.right, 640);
    EXPECT_LE(shown.bottom, 480);
    ::DestroyWindow(owner);
}

TEST(WindowGaps, SetParentPutsTheWindowOnTopKeepingItsClientPosition)
{
    platform::testing::UiSession ui;
    HWND from = MakePopup(CRect(0, 0, 200, 200));
    HWND to = MakePopup(CRect(300, 20, 500, 220));
    HWND a = MakeChild(to, CRect(0, 0, 50, 50));
    HWND b = MakeChild(to, CRect(5, 5, 60, 60));
    // Placed at (10, 12) in the client area of a frameless pop-up at the screen origin.
    HWND moved = MakeChild(from, CRect(10, 12, 40, 42));
    ::SetParent(moved, to);
    EXPECT_EQ(::GetParent(moved), to);
    // Two orders are checked separately. The top of the stacking order is the re-parented window,
    // while the walk with GW_CHILD and GW_HWNDNEXT keeps creation order, with the newcomer
    // appended after b.
    EXPECT_EQ(::GetTopWindow(to), moved) << "on top of its new siblings";
    EXPECT_EQ(::GetWindow(to, GW_CHILD), a) << "the creation walk is unchanged";
    EXPECT_EQ(::GetWindow(b, GW_HWNDNEXT), moved) << "appended to the creation order";
    // The new parent's client area starts at (300, 20), so (10, 12) becomes (310, 32) on the
    // screen.
    EXPECT_EQ(RectOf(moved), CRect(310, 32, 340, 62)) << "same numbers, now in the new parent's client area";
    ::DestroyWindow(from);
    ::DestroyWindow(to);
}

// ---- Focus ---------------------------------------------------------------------------------------

TEST(WindowGaps, HidingTheFocusedControlGivesTheFocusToItsParent)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(203));
    dlg.ShowWindow(SW_SHOW);
    // Control 10 of template 203 is the one given the focus and then hidden.
    HWND edit = dlg.GetDlgItem(10)->GetSafeHwnd();
    ::SetFocus(edit);
    ASSERT_EQ(::GetFocus(), edit);
    ::ShowWindow(edit, SW_HIDE);
    // Focus moves to the dialog itself, not to another control.
    EXPECT_EQ(::GetFocus(), dlg.GetSafeHwnd());
}

// ---- Messages ------------------------------------------------------------------------------------

TEST(WindowGaps, CurrentMessageOfATimerCarriesTheStylusPointAndTime)
{
    platform::testing::UiSession ui;
    // A tap where no window lies still moves the stylus position.
    ui.Driver().TapAt(123, 45);
    ui.PumpUntilIdle();
    ProbeWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"t", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    bool fired = false;
    // Taken before the timer is armed, so the timer message's time cannot be earlier than this.
    DWORD before = ::GetTickCount();
    w.onTimer = [&](UINT_PTR) { fired = true; };
    w.SetTimer(1, 10, nullptr);
    EXPECT_TRUE(ui.PumpUntil([&] { return fired; }, 5000));
    w.KillTimer(1);
    EXPECT_EQ(w.timerMessage.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(w.timerMessage.pt.x, 123);
    EXPECT_EQ(w.timerMessage.pt.y, 45);
    EXPECT_GE(w.timerMessage.time, before);
    EXPECT_LE(w.timerMessage.time, ::GetTickCount());
}

TEST(WindowGaps, TimersDieWithTheirWindow)
{
    platform::testing::UiSession ui;
    // Static because TIMERPROC is a plain function pointer: the lambda below has no captures, so
    // it can only reach a variable with static storage.
    static std::vector<HWND> hits;
    hits.clear();
    TIMERPROC count = [](HWND h, UINT, UINT_PTR, DWORD) { hits.push_back(h); };
    // Both windows are hidden pop-ups, which still receive timers.
    HWND dying = MakePopup(CRect(0, 0, 10, 10), nullptr, WS_POPUP);
    HWND living = MakePopup(CRect(0, 0, 10, 10), nullptr, WS_POPUP);
    ::SetTimer(dying, 1, 10, count);
    ::SetTimer(living, 1, 10, count);
    ::DestroyWindow(dying);
    // Three ticks of the living window's timer give the dead one's timer time to fire, if it were
    // still running.
    EXPECT_TRUE(ui.PumpUntil([&] { return hits.size() >= 3; }, 5000));
    EXPECT_EQ(std::count(hits.begin(), hits.end(), dying), 0);
    ::DestroyWindow(living);
}

// ---- Scrolling -----------------------------------------------------------------------------------

TEST(WindowGaps, ScrollWindowMovesThePendingUpdateRegion)
{
    platform::testing::UiSession ui;
    const struct {
        const char* name;
        RECT invalid;
        int dx, dy;
        QPoint movedTo, leftFrom, exposed;
    } cases[] = {
        {"down", {0, 20, 40, 25}, 0, 10, QPoint(5, 32), QPoint(5, 22), QPoint(5, 5)},
        {"left", {20, 0, 25, 40}, -10, 0, QPoint(12, 5), QPoint(22, 5), QPoint(35, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = MakePopup(CRect(200, 200, 240, 240));
        ::UpdateWindow(h);
        ::InvalidateRect(h, &c.invalid, FALSE);
        ::ScrollWindow(h, c.dx, c.dy, nullptr, nullptr);
        // Reads the update region straight from the window manager's record, with no painting in
        // between.
        const QRegion update = platform::ui::WindowManager::Get().Find(h)->update;
        EXPECT_TRUE(update.contains(c.movedTo));
        EXPECT_FALSE(update.contains(c.leftFrom));
        EXPECT_TRUE(update.contains(c.exposed));
        ::DestroyWindow(h);
    }
}

TEST(WindowGaps, ScrollWindowMovesChildrenOnlyWhenTheWholeClientScrolls)
{
    platform::testing::UiSession ui;
    const RECT part{0, 0, 20, 20};
    const struct {
        const char* name;
        const RECT* area;
        CPoint expected;
    } cases[] = {{"whole client", nullptr, CPoint(115, 97)}, {"a part", &part, CPoint(110, 100)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND parent = MakePopup(CRect(100, 90, 200, 190));
        HWND child = MakeChild(parent, CRect(10, 10, 30, 30));
        ::ScrollWindow(parent, 5, -3, c.area, nullptr);
        EXPECT_EQ(RectOf(child).TopLeft(), c.expected);
        ::DestroyWindow(parent);
    }
}

// ---- Shell ---------------------------------------------------------------------------------------

TEST(WindowGaps, TaskBarIsFoundOnlyWhenTheBenchAsksForIt)
{
    platform::testing::UiSession ui;
    // By default there is no task-bar window to find.
    EXPECT_EQ(::FindWindow(u"HHTaskBar", nullptr), nullptr);
    // Calls on the null handle a missing task bar yields return FALSE, as the programs call these
    // without checking.
    EXPECT_FALSE(::EnableWindow(nullptr, FALSE)) << "harmless on the missing task bar";
    EXPECT_FALSE(::ShowWindow(nullptr, SW_SHOW));

    platform::bench::Set("shell", "taskbar", "1");
    HWND bar = ::FindWindow(u"HHTaskBar", nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(::FindWindow(u"HHTaskBar", nullptr), bar) << "one stand-in";
    TCHAR name[20];
    ::GetClassName(bar, name, 20);
    EXPECT_EQ(std::u16string(name), u"HHTaskBar");
    EXPECT_FALSE(::IsWindowVisible(bar));
    ::EnableWindow(bar, FALSE);
    EXPECT_FALSE(::IsWindowEnabled(bar));
    ::EnableWindow(bar, TRUE);
    ::ShowWindow(bar, SW_SHOW);
    EXPECT_TRUE(::IsWindowVisible(bar));
    ::ShowWindow(bar, SW_HIDE);
    ::DestroyWindow(bar);
    platform::bench::Set("shell", "taskbar", "0");
    EXPECT_EQ(::FindWindow(u"HHTaskBar", nullptr), nullptr);
}

// ---- Input ---------------------------------------------------------------------------------------

TEST(WindowGaps, DoubleTapNeedsTheClassStyleAndStaysWithin500MsAnd2Pixels)
{
    platform::testing::UiSession ui;
    const struct {
        const char* name;
        UINT classStyle;
        std::uint64_t gapMs;
        int dx;
        std::vector<UINT> expected;
    } cases[] = {
        {"quick", CS_DBLCLKS, 0, 0, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"2 px apart", CS_DBLCLKS, 0, 2, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"3 px apart", CS_DBLCLKS, 0, 3, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"600 ms apart", CS_DBLCLKS, 600, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"without the style", 0, 0, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWnd w;
        // A class is registered with this case's style, so the style is the only thing that
        // differs between cases.
        ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(c.classStyle), u"tap", WS_POPUP | WS_VISIBLE,
                               CRect(300, 300, 360, 360), nullptr, 0));
        // Pumps so the window is shown and ready before the taps are made.
        ui.PumpUntilIdle();
        ui.Driver().TapAt(320, 320);
        // Advances the virtual clock between the taps, so the 600 ms gap needs no real waiting.
        platform::clock::AdvanceMs(c.gapMs);
        ui.Driver().TapAt(320 + c.dx, 320);
        ui.PumpUntilIdle();
        EXPECT_EQ(w.taps, c.expected);
        w.DestroyWindow();
        // The next case starts with no tap to pair with.
        platform::clock::AdvanceMs(1000);
    }
}

// ---- Classes -------------------------------------------------------------------------------------

TEST(WindowGaps, GetClassNameAnswersTheOriginalSpelling)
{
    platform::testing::UiSession ui;
    HWND parent = MakePopup(CRect(0, 0, 200, 200));
    const struct {
        const char16_t* created;
        const char16_t* answered;
    } cases[] = {
        {u"edit", u"Edit"},
        {u"COMBOBOX", u"ComboBox"},
        {u"listbox", u"ListBox"},
        {u"MSCTLS_PROGRESS32", u"msctls_progress32"},
        {u"systabcontrol32", u"SysTabControl32"},
        {u"BUTTON", u"Button"},
        {u"Static", u"static"},
    };
    for (const auto& c : cases) {
        HWND h = MakeChild(parent, CRect(0, 0, 50, 20), c.created);
        ASSERT_NE(h, nullptr);
        TCHAR name[20];
        ::GetClassName(h, name, 20);
        EXPECT_EQ(std::u16string(name), std::u16string(c.answered));
    }
    ::DestroyWindow(parent);
}

namespace
{

// Records the colour requests a combo is asked and then passes them on.
class ColourCombo : public CComboBox
{
public:
    // Points at the dialog's log, so the combo's and the dialog's entries interleave in one vector
    // in arrival order. 'c' marks the combo and 'd' the dialog. It must be set before any colour
    // request reaches the combo.
    std::vector<std::pair<char, UINT>>* log = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // WM_CTLCOLORMSGBOX through WM_CTLCOLORSTATIC is the consecutive range of colour requests,
        // so this catches every kind.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) log->emplace_back('c', message);
        return CComboBox::WindowProc(message, wParam, lParam);
    }
};

class ColourDlg : public CDialog
{
public:
    std::vector<std::pair<char, UINT>> log;
    // Stays null until the combo is subclassed, so requests from before then are not logged.
    HWND combo = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Requests for the combo or its dropped list.
        TCHAR cls[20] = {};
        ::GetClassName(reinterpret_cast<HWND>(lParam), cls, 20);
        // Only colour requests about the combo, or about any window of the dropped list's class,
        // are logged.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && combo &&
            (reinterpret_cast<HWND>(lParam) == combo || std::u16string(cls) == u"ComboLBox"))
            log.emplace_back('d', message);
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

} // namespace

TEST(WindowGaps, ComboPartsAskTheComboWhichAsksItsParent)
{
    platform::testing::UiSession ui;
    ColourDlg dlg;
    ASSERT_TRUE(dlg.Create(250));
    ColourCombo combo;
    combo.log = &dlg.log;
    ASSERT_TRUE(combo.SubclassDlgItem(102, &dlg));
    dlg.combo = combo.GetSafeHwnd();
    dlg.ShowWindow(SW_SHOW);
    dlg.UpdateWindow();
    using Entry = std::pair<char, UINT>;
    // first gives an index, or the log's size when the entry is absent; the ASSERTs before each
    // comparison rule out that case.
    auto has = [&](Entry e) { return std::find(dlg.log.begin(), dlg.log.end(), e) != dlg.log.end(); };
    auto first = [&](Entry e) { return std::find(dlg.log.begin(), dlg.log.end(), e) - dlg.log.begin(); };
    ASSERT_TRUE(has({'c', WM_CTLCOLOREDIT})) << "the edit part asks the combo";
    ASSERT_TRUE(has({'d', WM_CTLCOLOREDIT})) << "which asks its parent";
    // The combo logs the edit part's request before the dialog does, so the combo receives it
    // first and then passes it on to its parent.
    EXPECT_LT(first({'c', WM_CTLCOLOREDIT}), first({'d', WM_CTLCOLOREDIT}));

    dlg.log.clear();
    combo.ShowDropDown(TRUE);
    // The dropped list is a separate window, found by its class.
    HWND list = ::FindWindow(u"ComboLBox", nullptr);
    ASSERT_NE(list, nullptr);
    ::UpdateWindow(list);
    ASSERT_TRUE(has({'c', WM_CTLCOLORLISTBOX})) << "the dropped list asks the combo";
    ASSERT_TRUE(has({'d', WM_CTLCOLORLISTBOX}));
    EXPECT_LT(first({'c', WM_CTLCOLORLISTBOX}), first({'d', WM_CTLCOLORLISTBOX}));
    combo.ShowDropDown(FALSE);
    // Detaches the combo object from the control before the object goes out of scope, which
    // happens before the dialog's.
    combo.UnsubclassWindow();
}

// ---- Data exchange -------------------------------------------------------------------------------

namespace
{

class ComboExchangeDlg : public CDialog
{
public:
    ComboExchangeDlg() : CDialog(250) {}
    CString method;
    CString name;
    int maxChars = 0;
    // Control 102 is the combo exchanged as a string, and 101 is the edit. The length check runs
    // on name straight after it is read, with maxChars set by each test.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_CBString(pDX, 102, method);
        DDX_Text(pDX, 101, name);
        DDV_MaxChars(pDX, name, maxChars);
    }
};

} // namespace

TEST(WindowGaps, ComboStringExchangeSelectsOnLoadAndReadsTheTextOnSave)
{
    platform::testing::UiSession ui;
    const struct {
        const char16_t* loaded;
        int selected;
        const char16_t* saved;
    } cases[] = {
        {u"超声法", 1, u"超声法"},
        {u"综", 2, u"综合法"}, // the first item beginning with the text
        {u"不存在", -1, u""},  // a drop-down list has no text of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::text::WideToUtf8(c.loaded));
        ComboExchangeDlg dlg;
        dlg.maxChars = 10;
        ASSERT_TRUE(dlg.Create(250));
        // (The dialog's own first load of an empty text selected the first item.)
        dlg.SendDlgItemMessage(102, CB_SETCURSEL, static_cast<WPARAM>(-1));
        dlg.method = c.loaded;
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(dlg.SendDlgItemMessage(102, CB_GETCURSEL), c.selected);
        // Overwritten, so the save must visibly replace it.
        dlg.method = u"x";
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.method, CString(c.saved));
        dlg.DestroyWindow();
    }
}

TEST(WindowGaps, MaxCharsLimitsTheEditAndRefusesALongerText)
{
    // The dialog is made and driven on the UI thread by the first function, while the second
    // answers the box that the failed check raises.
    platform::testing::UiSession ui;
    ComboExchangeDlg dlg;
    dlg.maxChars = 3;
    BOOL saved = TRUE;
    ui.Run(
        [&] {
            dlg.Create(250);
            dlg.ShowWindow(SW_SHOW);
            dlg.name = u"ab";
            dlg.UpdateData(FALSE);
            // Loading sets the edit's limit.
            EXPECT_EQ(dlg.SendDlgItemMessage(101, EM_GETLIMITTEXT), 3);
            dlg.SetDlgItemText(101, u"abcd"); // a program may still set more than the limit
            // The four characters break the 3-character limit, so the exchange raises a box and
            // returns FALSE once it is answered.
            saved = dlg.UpdateData(TRUE);
            dlg.DestroyWindow();
            return INT_PTR(0);
        },
        [&](platform::testing::UiDriver& d) {
            // Waits up to five seconds for that box and answers OK, which lets UpdateData return.
            EXPECT_TRUE(d.WaitForMessageBox(u"", 5000));
            d.Answer(IDOK);
        });
    EXPECT_FALSE(saved);
}
