// The harness drives through the real input path and fails loudly: one key-down
// and one key-up per press, keypad keys F13/F14 from the two extra PC keys or by
// the codes a keypad sends, and
// a wait that times out leaves the window list (password edits masked) and a
// screenshot behind.
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/VirtualClock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PaintDC.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/DeviceScreen.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/Wnd.h"

// Qt lets its test library's class of this name mark an event as the window
// system's; the harness does the same.
class QSpontaneKeyEvent
{
public:
    static void setSpontaneous(QEvent* e) { e->setSpontaneous(); }
};

namespace
{

class KeySpy : public CWnd
{
public:
    std::vector<std::pair<UINT, WPARAM>> keys;
    std::vector<LPARAM> lParams;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN || message == WM_KEYUP) {
            keys.emplace_back(message, wParam);
            lParams.push_back(lParam);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

TEST(UiDriver, PressKeyGivesOneDownAndOneUpToTheFocus)
{
    platform::testing::UiSession ui;
    KeySpy spy;
    ASSERT_TRUE(
        spy.CreateEx(0, AfxRegisterWndClass(0), u"spy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 0));
    spy.SetFocus();
    const int keys[] = {VK_F1, VK_F9, VK_F12, VK_F13, VK_F14, VK_RETURN, VK_ESCAPE, VK_BACK, VK_TAB, VK_UP};
    for (int vk : keys) {
        spy.keys.clear();
        spy.lParams.clear();
        ui.Driver().PressKey(vk);
        ui.PumpUntilIdle();
        ASSERT_EQ(spy.keys.size(), 2u) << vk;
        EXPECT_EQ(spy.keys[0], std::make_pair(static_cast<UINT>(WM_KEYDOWN), static_cast<WPARAM>(vk)));
        EXPECT_EQ(spy.keys[1], std::make_pair(static_cast<UINT>(WM_KEYUP), static_cast<WPARAM>(vk)));
        EXPECT_EQ(spy.lParams, (std::vector<LPARAM>{1, 1}));
    }
}

TEST(UiDriver, PcKeysGiveTheKeypadsVirtualKeys)
{
    struct Case {
        int qtKey;
        int vk;
    } cases[] = {
        {Qt::Key_F1, 112},          {Qt::Key_F12, 123},           {Qt::Key_Insert, 124},   {Qt::Key_Pause, 125},
        {Qt::Key_F13, 124},         {Qt::Key_F14, 125},           {Qt::Key_PowerOff, 125}, {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Print, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::ui::VirtualKeyOf(c.qtKey, false), c.vk) << c.qtKey;
}

namespace
{

// A key event as the window system delivers it, marked so through the class
// Qt lets its test library mark events with, and handed to the screen window
// itself (sendEvent would take the mark off).
void SendFromWindowSystem(QEvent::Type type, int qtKey, unsigned scanCode, unsigned keysym, std::uint64_t time,
                          bool autoRepeat = false)
{
    QKeyEvent e(type, qtKey, Qt::NoModifier, scanCode, keysym, 0, QString(), autoRepeat);
    e.setTimestamp(time);
    QSpontaneKeyEvent::setSpontaneous(&e);
    static_cast<QObject*>(platform::ui::ScreenWindow())->event(&e);
}

} // namespace

// The keypad's keys as X and the framebuffer platform's input (libinput and its
// keymap, or Qt's evdev handler and the image's keymap) give them: the key code
// (the kernel's + 8) and the symbol the keymap has for it.
TEST(UiDriver, KeypadKeysCountByTheCodesTheKeypadSends)
{
    platform::testing::UiSession ui;
    KeySpy spy;
    ASSERT_TRUE(
        spy.CreateEx(0, AfxRegisterWndClass(0), u"spy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 0));
    spy.SetFocus();
    const struct {
        const char* sent;
        int qtKey;
        unsigned scanCode;
        unsigned keysym;
        int vk;
    } cases[] = {
        {"F13 (XF86Tools)", Qt::Key_Tools, 191, 0x1008ff81, VK_F13},
        {"F14 (XF86Launch5)", Qt::Key_Launch5, 192, 0x1008ff45, VK_F14},
        {"F13 named so", Qt::Key_F13, 191, 0xffca, VK_F13},
        {"F14 named so", Qt::Key_F14, 192, 0xffcb, VK_F14},
        {"the board's power button (XF86PowerOff)", Qt::Key_PowerOff, 124, 0x1008ff2a, VK_F14},
        {"the power button given no symbol", Qt::Key_unknown, 124, 0, VK_F14},
        {"F1 given another symbol", Qt::Key_HomePage, 67, 0x1008ff18, VK_F1},
        {"F10", Qt::Key_F10, 76, 0xffc7, VK_F10},
        {"F11", Qt::Key_F11, 95, 0xffc8, VK_F11},
        {"F12", Qt::Key_F12, 96, 0xffc9, VK_F12},
        {"XF86Tools without a code", Qt::Key_Tools, 0, 0, VK_F13},
        {"XF86Launch5 without a code", Qt::Key_Launch5, 0, 0, VK_F14},
        {"Insert", Qt::Key_Insert, 118, 0xff63, VK_F13},
        {"Pause", Qt::Key_Pause, 135, 0xff13, VK_F14},
        {"Enter", Qt::Key_Return, 36, 0xff0d, VK_RETURN},
    };
    std::uint64_t time = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        spy.keys.clear();
        SendFromWindowSystem(QEvent::KeyPress, c.qtKey, c.scanCode, c.keysym, time += 100);
        SendFromWindowSystem(QEvent::KeyRelease, c.qtKey, c.scanCode, c.keysym, time += 100);
        ui.PumpUntilIdle();
        EXPECT_EQ(spy.keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, static_cast<WPARAM>(c.vk)},
                                                                  {WM_KEYUP, static_cast<WPARAM>(c.vk)}}));
    }
}

// A held key is one press whatever the platform marks: a second press of a key
// that is down, marked as a repeat or not, gives no key-down.
TEST(UiDriver, APressOfAKeyAlreadyDownIsNoNewPress)
{
    platform::testing::UiSession ui;
    KeySpy spy;
    ASSERT_TRUE(
        spy.CreateEx(0, AfxRegisterWndClass(0), u"spy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 0));
    spy.SetFocus();
    SendFromWindowSystem(QEvent::KeyPress, Qt::Key_F11, 95, 0xffc8, 1000);
    SendFromWindowSystem(QEvent::KeyPress, Qt::Key_F11, 95, 0xffc8, 1500);
    SendFromWindowSystem(QEvent::KeyPress, Qt::Key_F11, 95, 0xffc8, 1530, true);
    SendFromWindowSystem(QEvent::KeyRelease, Qt::Key_F11, 95, 0xffc8, 1600);
    SendFromWindowSystem(QEvent::KeyPress, Qt::Key_F11, 95, 0xffc8, 1900);
    SendFromWindowSystem(QEvent::KeyRelease, Qt::Key_F11, 95, 0xffc8, 2000);
    ui.PumpUntilIdle();
    EXPECT_EQ(spy.keys, (std::vector<std::pair<UINT, WPARAM>>{
                            {WM_KEYDOWN, VK_F11}, {WM_KEYUP, VK_F11}, {WM_KEYDOWN, VK_F11}, {WM_KEYUP, VK_F11}}));
}

TEST(UiDriver, TimeoutLeavesADumpInTheImage)
{
    platform::testing::UiSession ui;
    CWnd w;
    ASSERT_TRUE(
        w.CreateEx(0, AfxRegisterWndClass(0), u"present", WS_POPUP | WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 0));
    EXPECT_EQ(ui.Driver().WaitForDialog(4242, 100), nullptr);
    EXPECT_TRUE(std::filesystem::exists(ui.Image().Root() + "/windows.txt"));
    EXPECT_TRUE(std::filesystem::exists(ui.Image().Root() + "/timeout.png"));
}

// The dump shows a password edit's text masked, as the screen does; every other
// window's text, a button whose style shares the password edit's bit among
// them, stands as it is.
TEST(UiDriver, ATimeoutDumpMasksPasswordEdits)
{
    platform::testing::UiSession ui;
    CWnd w;
    ASSERT_TRUE(
        w.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 120), nullptr, 0));
    const struct {
        const char16_t* cls;
        DWORD style;
        const char16_t* text;
        const char* dumped;
    } cases[] = {
        {u"Edit", ES_PASSWORD | WS_BORDER, u"pin-7319", "\"********\""},
        {u"Edit", ES_AUTOHSCROLL | WS_BORDER, u"site-4402", "\"site-4402\""},
        {u"Button", BS_AUTOCHECKBOX | BS_LEFTTEXT, u"left-1868", "\"left-1868\""},
        {u"Static", SS_LEFT, u"label-5521", "\"label-5521\""},
    };
    int y = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(::CreateWindowEx(0, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, 0, y, 150, 20, w.GetSafeHwnd(),
                                     nullptr, nullptr, nullptr));
        y += 24;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ui.Driver().WaitForDialog(4242, 100), nullptr);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    std::ifstream list(ui.Image().Root() + "/windows.txt");
    const std::string written((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    for (const std::string& dump : {printed, written}) {
        EXPECT_EQ(dump.find("pin-7319"), std::string::npos) << dump;
        for (const auto& c : cases)
            EXPECT_NE(dump.find(c.dumped), std::string::npos) << c.dumped << "\n" << dump;
    }
}

// What a failed test leaves: its image with the window list and the screen at
// its end; a passed test leaves nothing.
TEST(UiDriver, AFailedTestKeepsItsImageWithAWindowDump)
{
    struct Case {
        bool failed;
        bool kept;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        static bool s_failed = false;
        s_failed = c.failed;
        auto previous = platform::testing::SetFailedTestQuery([] { return s_failed; });
        std::string root;
        {
            CWnd w; // still open when the session ends
            platform::testing::UiSession ui;
            root = ui.Image().Root();
            ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"left open", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 20),
                                   nullptr, 0));
        }
        platform::testing::SetFailedTestQuery(previous);
        EXPECT_EQ(std::filesystem::exists(root), c.kept) << c.failed;
        if (!c.kept) continue;
        std::ifstream list(root + "/failure-windows.txt");
        std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("\"left open\""), std::string::npos) << text;
        EXPECT_TRUE(std::filesystem::exists(root + "/screenshots/failure.png"));
        std::filesystem::remove_all(root);
    }
}

// Dialogs are also found by caption or run-time class name; hidden windows and
// child controls are not dialogs.
TEST(UiDriver, FindsADialogByCaptionOrClassName)
{
    platform::testing::UiSession ui;
    CWnd top, child, hidden;
    ASSERT_TRUE(
        top.CreateEx(0, AfxRegisterWndClass(0), u"提示", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 40), nullptr, 0));
    ASSERT_TRUE(
        child.CreateEx(0, AfxRegisterWndClass(0), u"child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &top, 7));
    ASSERT_TRUE(hidden.CreateEx(0, AfxRegisterWndClass(0), u"hidden", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    auto& d = ui.Driver();
    EXPECT_EQ(d.FindDialog(CString(u"提示")), top.GetSafeHwnd());
    EXPECT_EQ(d.WaitForDialog(CString(u"CWnd"), 1000), top.GetSafeHwnd());
    EXPECT_EQ(d.FindDialog(CString(u"child")), nullptr);
    EXPECT_EQ(d.FindDialog(CString(u"hidden")), nullptr);
    EXPECT_EQ(d.WaitForDialog(CString(u"CInputDlg"), 50), nullptr);
}

namespace
{

// Counts the firings of a repeat timer armed by a key-down (500 ms, then
// 100 ms) and stopped by the key-up, as the programs' held keys do.
class RepeatSpy : public CWnd
{
public:
    int downs = 0, ups = 0, repeats = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN) {
            ++downs;
            SetTimer(1, 500, nullptr);
        } else if (message == WM_KEYUP) {
            ++ups;
            KillTimer(1);
        } else if (message == WM_TIMER && wParam == 1) {
            ++repeats;
            SetTimer(1, 100, nullptr);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class MoveSpy : public CWnd
{
public:
    std::vector<std::pair<CPoint, std::uint64_t>> moves;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEMOVE)
            moves.emplace_back(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))),
                               platform::clock::TickMs());
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

namespace
{

// A screen kept busy: its own message takes longer than the loop's period for
// outside events and queues itself again, so the driver's calls run between
// two of them. It counts the taps and stops the loop on WM_CLOSE.
class BusySpy : public CWnd
{
public:
    static constexpr UINT kBusy = WM_USER + 1;
    int busyLeft = 0;
    int ups = 0;
    bool closed = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kBusy) {
            // Slow work, not a wait for anything.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (--busyLeft > 0) PostMessage(kBusy);
            return 0;
        }
        if (message == WM_LBUTTONUP) ++ups;
        if (message == WM_CLOSE) {
            closed = true;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

// What the driver reads right after a tap already shows the tap handled, also
// while the screen is busy with work queued before it.
TEST(UiDriver, ATapIsHandledBeforeTheDriverLooksAgain)
{
    platform::testing::UiSession ui;
    BusySpy spy;
    ASSERT_TRUE(
        spy.CreateEx(0, AfxRegisterWndClass(0), u"busy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    std::vector<int> seen;
    ui.Run(
        [&] {
            spy.busyLeft = 30;
            spy.PostMessage(BusySpy::kBusy);
            while (!spy.closed && AfxPumpMessage()) {
            }
            return INT_PTR(0);
        },
        [&](platform::testing::UiDriver& d) {
            for (int i = 0; i < 3; ++i) {
                d.TapAt(50, 50);
                d.OnUi([&] { seen.push_back(spy.ups); });
            }
            d.OnUi([&] { spy.PostMessage(WM_CLOSE); });
        });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// A held key lets the repeat timer run on the virtual clock: one down, one up,
// and the repeats a finger held that long would give.
TEST(UiDriver, AHeldKeyRunsTheRepeatTimer)
{
    platform::testing::UiSession ui;
    RepeatSpy spy;
    ASSERT_TRUE(
        spy.CreateEx(0, AfxRegisterWndClass(0), u"spy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 0));
    spy.SetFocus();
    const auto start = platform::clock::TickMs();
    ui.Driver().PressKey(VK_F2, 950);
    ui.PumpUntilIdle();
    const auto held = platform::clock::TickMs() - start; // 950 ms and the little real time that passed
    EXPECT_EQ(spy.downs, 1);
    EXPECT_EQ(spy.ups, 1);
    EXPECT_GE(spy.repeats, 5) << "500, 600, 700, 800 and 900 ms";
    EXPECT_LE(spy.repeats, static_cast<int>((held - 500) / 100) + 1) << held;
}

TEST(UiDriver, ADragThroughPointsStepsTheClock)
{
    platform::testing::UiSession ui;
    MoveSpy spy;
    ASSERT_TRUE(
        spy.CreateEx(0, AfxRegisterWndClass(0), u"spy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    ui.Run(
        [&] {
            ui.PumpUntil([&] { return spy.moves.size() >= 2; }, 10000);
            return INT_PTR(0);
        },
        [&](platform::testing::UiDriver& d) {
            d.Drag({{10, 10}, {50, 20}, {90, 30}}, 200);
        });
    ASSERT_EQ(spy.moves.size(), 2u);
    EXPECT_EQ(spy.moves[0].first, CPoint(50, 20));
    EXPECT_EQ(spy.moves[1].first, CPoint(90, 30));
    EXPECT_GE(spy.moves[1].second - spy.moves[0].second, 200u);
}

// The system's own box dialogs (by template) are message boxes to the driver;
// the topmost of two dialogs from one template is the one found.
TEST(UiDriver, BoxDialogsByTemplateAndTheTopmostDialog)
{
    platform::testing::UiSession ui;
    CDialog box(200);
    INT_PTR result = ui.Run([&] { return box.DoModal(); },
                            [&](platform::testing::UiDriver& d) {
                                ASSERT_NE(d.WaitForDialog(200, 5000), nullptr);
                                d.OnUi([&] { box.SetDlgItemText(1097, u"保存失败，请重试"); });
                                EXPECT_EQ(d.WaitForMessageBox(u"保存失败", 100), nullptr)
                                    << "200 is no box template yet";
                                d.SetMessageBoxTemplates({200});
                                EXPECT_EQ(d.WaitForMessageBox(u"保存失败", 5000), box.GetSafeHwnd());
                                EXPECT_TRUE(d.Answer(IDCANCEL));
                            });
    EXPECT_EQ(result, IDCANCEL);

    CDialog first(230), second(230);
    ASSERT_TRUE(first.Create(230));
    ASSERT_TRUE(second.Create(230));
    first.ShowWindow(SW_SHOW);
    second.ShowWindow(SW_SHOW);
    EXPECT_EQ(ui.Driver().FindDialog(230u), second.GetSafeHwnd());
    first.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ui.Driver().FindDialog(230u), first.GetSafeHwnd());
    EXPECT_TRUE(ui.Driver().Screenshot("two-dialogs"));
    EXPECT_TRUE(std::filesystem::exists(ui.Image().Root() + "/screenshots/two-dialogs.png"));
    first.DestroyWindow();
    second.DestroyWindow();
}

namespace
{

// Paints itself in one colour and notes where the stylus went down.
class PaintedSpy : public CWnd
{
public:
    explicit PaintedSpy(COLORREF colour) : m_colour(colour) {}
    std::vector<CPoint> presses;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            CRect r;
            GetClientRect(&r);
            dc.FillSolidRect(&r, m_colour);
            return 0;
        }
        if (message == WM_LBUTTONDOWN)
            presses.emplace_back(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    COLORREF m_colour;
};

} // namespace

// A window shaped by a region (the battery outline: body and terminal) is drawn
// and tapped only inside it; the region is the window's, a stray delete fails.
TEST(UiDriver, AWindowRegionShapesDrawingAndTaps)
{
    platform::testing::UiSession ui;
    PaintedSpy parent(RGB(255, 255, 255)), battery(RGB(255, 0, 0));
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(
        battery.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 50), &parent, 5));
    HRGN outline = CreateRectRgn(0, 5, 40, 40);
    HRGN terminal = CreateRectRgn(10, 0, 30, 5);
    CombineRgn(outline, outline, terminal, RGN_OR);
    DeleteObject(terminal);
    ASSERT_EQ(battery.SetWindowRgn(outline, TRUE), 1);
    EXPECT_FALSE(DeleteObject(outline)) << "the window owns its region";

    auto& d = ui.Driver();
    d.TapAt(12, 12); // the corner beside the terminal
    d.TapAt(30, 12); // the terminal
    d.TapAt(30, 45); // the body
    ui.PumpUntilIdle();
    EXPECT_EQ(parent.presses, (std::vector<CPoint>{{12, 12}}));
    EXPECT_EQ(battery.presses, (std::vector<CPoint>{{20, 2}, {20, 35}}));

    ASSERT_TRUE(d.Screenshot("battery"));
    QImage shot(QString::fromStdString(ui.Image().Root() + "/screenshots/battery.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu) << "outside the region the parent shows";
    EXPECT_EQ(shot.pixel(30, 12) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(30, 45) & 0xFFFFFF, 0xFF0000u);
}
