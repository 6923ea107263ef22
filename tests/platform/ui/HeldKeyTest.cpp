// A key held on a screen as a window comes over it: the screen that took the
// press has its release (its own repeat of a held key ends as the window takes
// the keys, not some time after the window has gone), the window over it gets
// no key of that press, and the key state reads up once the key is let go.
// Likewise a button held down on the screen lets go without a click.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/VirtualClock.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowManager.h"

namespace
{

using platform::testing::UiDriver;

constexpr UINT kOpenMessage = WM_APP + 40;
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT_PTR kOpenTimer = 2;
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kNextRepeatMs = 10;
constexpr UINT kOpenAfterMs = 200;
constexpr int kButton = 1006; // the screen's button with the keys

// The dialog that comes over the screen; it counts the messages of one key
// that reach it.
class WatchingDlg : public CDialog
{
public:
    WatchingDlg() : CDialog(230) {}
    int watched = 0;
    std::atomic<int> keyMessages{0};

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message >= WM_KEYDOWN && pMsg->message <= WM_SYSCHAR && pMsg->wParam == static_cast<WPARAM>(watched))
            ++keyMessages;
        return CDialog::PreTranslateMessage(pMsg);
    }
};

enum class Opens { ByThePress, ByATimer, ByAWorkersBox };

// A main screen that acts on its keys as the testing programs' does: the
// press of any key runs the screen's own repeat (after 500 ms, then every
// 10 ms) until a release comes, Esc is its Cancel (counted, the screen stays)
// and Enter clicks its focused button. The dialog comes once: from the press
// of `key` (as Save's and Sample's questions come from a command the press
// posts; Enter's from the button's click), or from a timer 200 ms after it.
// The keys other than Enter and Esc are the screen's own: no control moves.
class HeldKeyScreen : public CDialog
{
public:
    HeldKeyScreen() : CDialog(240) {}
    int key = 0;
    Opens opens = Opens::ByThePress;
    bool opened = false;
    WatchingDlg dialog;
    std::atomic<int> presses{0};
    std::atomic<int> releases{0};
    std::atomic<int> steps{0};
    std::atomic<int> clicks{0};
    std::atomic<int> cancels{0};
    std::atomic<bool> dialogUp{false};

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYUP) {
            if (pMsg->wParam == static_cast<WPARAM>(key)) ++releases;
            KillTimer(kRepeatTimer);
        } else if (pMsg->message == WM_KEYDOWN) {
            if (pMsg->wParam == static_cast<WPARAM>(key)) {
                ++presses;
                if (!opened && opens == Opens::ByThePress && key != VK_RETURN) PostMessage(kOpenMessage);
                if (!opened && opens == Opens::ByATimer) SetTimer(kOpenTimer, kOpenAfterMs, nullptr);
            }
            SetTimer(kRepeatTimer, kFirstRepeatMs, nullptr);
            // The screen's own keys; Enter and Esc are the dialog manager's.
            if (pMsg->wParam != VK_RETURN && pMsg->wParam != VK_ESCAPE) return TRUE;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }

protected:
    void OnCancel() override { ++cancels; }
    void OnOK() override {}

    void OnTimer(UINT_PTR id)
    {
        if (id == kRepeatTimer) {
            ++steps;
            SetTimer(kRepeatTimer, kNextRepeatMs, nullptr);
        } else if (id == kOpenTimer) {
            KillTimer(kOpenTimer);
            Open();
        }
    }

    LRESULT OnOpen(WPARAM, LPARAM)
    {
        Open();
        return 0;
    }

    void OnButton()
    {
        ++clicks;
        if (key == VK_RETURN && opens == Opens::ByThePress) Open();
    }

    void Open()
    {
        if (opened) return;
        opened = true;
        dialog.watched = key;
        dialogUp = true;
        dialog.DoModal();
        dialogUp = false;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HeldKeyScreen, CDialog)
ON_WM_TIMER()
ON_MESSAGE(kOpenMessage, OnOpen)
ON_BN_CLICKED(kButton, OnButton)
END_MESSAGE_MAP()

// The key held `ms` on the virtual clock, each 10 ms step's due timers taken
// before the next, as UiDriver::PressKey holds one.
void Hold(UiDriver& d, int ms)
{
    for (int held = 0; held < ms; held += 10) {
        platform::clock::AdvanceMs(10);
        d.WaitUntil(
            [] {
                return platform::ui::WindowManager::Get().NextTimerTick(GetCurrentThreadId()) >
                       platform::clock::TickMs();
            },
            5000, "the timers due while the key is held");
    }
}

bool KeyReadsUp(UiDriver& d, int vk)
{
    bool up = false;
    d.OnUi([&] { up = ::GetKeyState(vk) >= 0 && ::GetAsyncKeyState(vk) >= 0; });
    return up;
}

} // namespace

// The keys of the programs' main screen (Insert is Sample, F11 Save, an arrow
// a repeating step, Enter the focused button), each held as a window comes
// over the screen: a dialog opened by the press (let go at once, its release
// still queued for the screen as the dialog opens, or held on under the
// dialog), by a timer while the key is held, or a worker's box. The screen has
// its one release and runs its repeat neither under the window nor after it;
// the window gets no key of the press; the key reads up once let go; with the
// window closed by Esc, the keys are on the screen's button again, Enter
// clicks it and Esc is the screen's Cancel. Before, the release went to the
// window over the screen, and the screen's repeat ran on for ever.
TEST(HeldKey, TheScreenThatTookThePressHasItsReleaseAndNothingRepeatsUnderOrAfterTheWindow)
{
    enum class Release { AtOnce, UnderTheWindow };
    const struct {
        Opens opens;
        Release release;
        const char* what;
    } ways[] = {
        {Opens::ByThePress, Release::AtOnce, "a dialog opened by the press, the key let go at once"},
        {Opens::ByThePress, Release::UnderTheWindow, "a dialog opened by the press, the key held under it"},
        {Opens::ByATimer, Release::UnderTheWindow, "a dialog opened by a timer while the key is held"},
        {Opens::ByAWorkersBox, Release::UnderTheWindow, "a worker's box shown while the key is held"},
    };
    const struct {
        int vk;
        const char* name;
    } keys[] = {{VK_F13, "Insert"}, {VK_F11, "F11"}, {VK_UP, "Up"}, {VK_RETURN, "Enter"}};
    for (const auto& way : ways) {
        for (const auto& key : keys) {
            SCOPED_TRACE(::testing::Message() << key.name << ": " << way.what);
            platform::testing::UiSession ui;
            HeldKeyScreen screen;
            screen.key = key.vk;
            screen.opens = way.opens;
            std::thread worker;
            std::atomic<int> answer{-1};
            ui.Run([&] { return screen.DoModal(); },
                   [&](UiDriver& d) {
                       SCOPED_TRACE(::testing::Message() << key.name << ": " << way.what);
                       ASSERT_TRUE(d.WaitForDialog(240, 5000));
                       const HWND button = d.FindControl(240, kButton);
                       d.OnUi([&] { ::SetFocus(button); });
                       d.KeyDown(key.vk);
                       if (way.release == Release::AtOnce) d.KeyUp(key.vk);
                       if (way.opens == Opens::ByATimer) Hold(d, kOpenAfterMs);
                       if (way.opens == Opens::ByAWorkersBox)
                           worker = std::thread([&] { answer = ::MessageBox(nullptr, u"工作线程的消息", u"", MB_OK); });
                       const bool box = way.opens == Opens::ByAWorkersBox;
                       ASSERT_TRUE(box ? d.WaitForMessageBox(u"工作线程的消息", 5000) != nullptr
                                       : d.WaitUntil([&] { return screen.dialogUp.load(); }, 5000, "the dialog"));
                       if (!box) {
                           ASSERT_TRUE(d.WaitForDialog(230, 5000));
                       }
                       // The steps the screen made before the window came (none, unless the
                       // machine was slow enough for the virtual clock to pass the first repeat).
                       EXPECT_TRUE(d.WaitUntil([&] { return screen.releases.load() == 1; }, 5000,
                                               "the screen told the key is up"));
                       const int steps = screen.steps.load();
                       // Held on past the screen's first repeat.
                       if (way.release == Release::UnderTheWindow) {
                           Hold(d, 1000);
                           d.KeyUp(key.vk);
                       }
                       Hold(d, 1000);
                       EXPECT_EQ(screen.steps.load(), steps) << "the screen's repeat ran under the window";
                       EXPECT_TRUE(KeyReadsUp(d, key.vk));
                       d.PressKey(VK_ESCAPE);
                       ASSERT_TRUE(box ? d.WaitUntil([&] { return answer.load() != -1; }, 5000, "the box answered")
                                       : d.WaitUntil([&] { return !screen.dialogUp.load(); }, 5000, "the dialog gone"));
                       EXPECT_TRUE(d.WaitUntil([&] { return d.FocusedControl() == button; }, 5000, "the keys back"));
                       Hold(d, 1000);
                       EXPECT_EQ(screen.steps.load(), steps) << "the screen's repeat ran after the window";
                       EXPECT_EQ(screen.presses.load(), 1);
                       EXPECT_EQ(screen.releases.load(), 1) << "the screen had no release, or two";
                       EXPECT_EQ(screen.dialog.keyMessages.load(), 0)
                           << "a key of the screen's press reached the dialog";
                       EXPECT_TRUE(KeyReadsUp(d, key.vk));
                       const int clicks = screen.clicks.load();
                       d.PressKey(VK_RETURN);
                       EXPECT_TRUE(d.WaitUntil([&] { return screen.clicks.load() == clicks + 1; }, 5000, "Enter"));
                       d.PressKey(VK_ESCAPE);
                       EXPECT_TRUE(d.WaitUntil([&] { return screen.cancels.load() == 1; }, 5000, "Esc"));
                       EXPECT_EQ(screen.steps.load(), steps);
                       d.OnUi([&] { screen.EndDialog(IDOK); });
                   });
            if (worker.joinable()) {
                ui.PumpUntil(
                    [&] {
                        for (HWND h : platform::ui::WindowManager::Get().TopLevel()) {
                            const platform::ui::Window* w = platform::ui::WindowManager::Get().Find(h);
                            if (w && w->messageBox) ::DestroyWindow(h);
                        }
                        return answer.load() != -1;
                    },
                    60000);
                worker.join();
            }
        }
    }
}

namespace
{

// The testing programs' keypad filter in miniature: F9 becomes a stylus press
// and release on the focused control.
class TapKeyApp : public CWinApp
{
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) && pMsg->wParam == VK_F9)
            pMsg->message = pMsg->message == WM_KEYDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        return CWinApp::PreTranslateMessage(pMsg);
    }
};

// The window that comes over the screen: a modal dialog, or one shown
// beside it that takes the keys and leaves the screen enabled (a modeless
// window, as the button panel is).
class CancelledDlg : public WatchingDlg
{
public:
    std::atomic<INT_PTR> result{-2};

protected:
    void OnCancel() override
    {
        result = IDCANCEL;
        WatchingDlg::OnCancel();
    }
};

// A screen whose button counts its clicks and whose timer opens a dialog.
class ClickScreen : public CDialog
{
public:
    ClickScreen() : CDialog(240) {}
    CancelledDlg dialog;
    bool modeless = false;
    std::atomic<int> clicks{0};
    std::atomic<bool> dialogUp{false};

protected:
    void OnOK() override {}
    void OnTimer(UINT_PTR id)
    {
        if (id != kOpenTimer) return;
        KillTimer(kOpenTimer);
        dialogUp = true;
        if (modeless) {
            if (dialog.Create(230, this)) {
                dialog.ShowWindow(SW_SHOW);
                dialog.GetDlgItem(IDCANCEL)->SetFocus();
            }
            return;
        }
        dialog.DoModal();
        dialogUp = false;
    }
    void OnButton() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClickScreen, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(kButton, OnButton)
END_MESSAGE_MAP()

} // namespace

// A button of the screen held down as a dialog opens over it (from a timer),
// by the stylus, by F9 (the programs' tap key, made a stylus press on the
// focused button) or by Space, and let go under the dialog: the button lets
// go without a click, and a tap on the dialog's Cancel is the dialog's. So
// too with F9 or Space when a window shown beside the screen takes the keys
// and the screen stays enabled. Once the dialog is gone F9 taps the button
// again. Before, the stylus's release clicked the button beneath the dialog,
// the button kept the stylus after F9 so that the tap on the dialog went to
// it, and Space left it pushed.
TEST(HeldKey, AButtonHeldDownAsADialogOpensOverItLetsGoWithoutAClick)
{
    enum class Press { Stylus, TapKey, Space };
    const struct {
        Press press;
        bool modeless;
        const char* what;
    } cases[] = {{Press::Stylus, false, "the stylus"},
                 {Press::TapKey, false, "F9"},
                 {Press::Space, false, "Space"},
                 {Press::TapKey, true, "F9, a window beside the screen taking the keys"},
                 {Press::Space, true, "Space, a window beside the screen taking the keys"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::UiSession ui;
        TapKeyApp app;
        ClickScreen screen;
        screen.modeless = c.modeless;
        ui.Run([&] { return screen.DoModal(); },
               [&](UiDriver& d) {
                   SCOPED_TRACE(c.what);
                   ASSERT_TRUE(d.WaitForDialog(240, 5000));
                   const HWND button = d.FindControl(240, kButton);
                   CRect r;
                   d.OnUi([&] {
                       app.m_pMainWnd = &screen;
                       ::SetFocus(button);
                       ::GetWindowRect(button, &r);
                   });
                   const CPoint at = r.CenterPoint();
                   auto pushed = [&] {
                       LRESULT state = 0;
                       d.OnUi([&] { state = ::SendMessage(button, BM_GETSTATE, 0, 0); });
                       return (state & BST_PUSHED) != 0;
                   };
                   const int key = c.press == Press::TapKey ? VK_F9 : VK_SPACE;
                   if (c.press == Press::Stylus)
                       d.StylusDown(at.x, at.y);
                   else
                       d.KeyDown(key);
                   EXPECT_TRUE(d.WaitUntil(pushed, 5000, "the button pushed"));
                   // The dialog comes once the press is taken.
                   d.OnUi([&] { screen.SetTimer(kOpenTimer, kOpenAfterMs, nullptr); });
                   Hold(d, kOpenAfterMs);
                   ASSERT_TRUE(d.WaitForDialog(230, 5000));
                   if (c.press == Press::Stylus)
                       d.StylusUp(at.x, at.y);
                   else
                       d.KeyUp(key);
                   ASSERT_TRUE(d.Tap(230, IDCANCEL));
                   EXPECT_TRUE(d.WaitUntil([&] { return screen.dialog.result.load() == IDCANCEL; }, 5000,
                                           "the tap ended the dialog"));
                   if (c.modeless) d.OnUi([&] { screen.dialog.DestroyWindow(); });
                   EXPECT_TRUE(d.WaitUntil([&] { return d.FindDialog(230) == nullptr; }, 5000, "the dialog gone"));
                   EXPECT_EQ(screen.clicks.load(), 0) << "the button beneath the dialog clicked";
                   EXPECT_FALSE(pushed());
                   EXPECT_TRUE(d.WaitUntil([&] { return d.FocusedControl() == button; }, 5000, "the keys back"));
                   d.PressKey(VK_F9);
                   EXPECT_TRUE(d.WaitUntil([&] { return screen.clicks.load() == 1; }, 5000, "F9 tapped the button"));
                   d.OnUi([&] {
                       if (::IsWindow(screen.dialog.GetSafeHwnd())) {
                           if (c.modeless)
                               screen.dialog.DestroyWindow();
                           else
                               screen.dialog.EndDialog(IDABORT);
                       }
                       screen.EndDialog(IDOK);
                       app.m_pMainWnd = nullptr;
                   });
               });
    }
}

namespace
{

constexpr UINT kPanelTemplate = 230; // the pop-up beside the screen
constexpr UINT kOverTemplate = 201;  // the modal dialog over the screen

// The pop-up the screen owns beside it, as the testing programs' button panel
// is: its two buttons count their clicks and leave it up.
class OwnedPanel : public CDialog
{
public:
    OwnedPanel() : CDialog(kPanelTemplate) {}
    std::atomic<int> clicks{0};

protected:
    void OnOK() override { ++clicks; }
    void OnCancel() override { ++clicks; }
};

// The modal dialog that comes over the screen, its Cancel ending it.
class OverDlg : public CDialog
{
public:
    OverDlg() : CDialog(kOverTemplate) {}
};

enum class Over { Dialog, MessageBox };

// A screen with the panel beside it and a second pop-up it owns, disabled;
// kOpenMessage brings the modal window over it, as a frame that fills the
// component brings up the programs' message.
class PanelScreen : public CDialog
{
public:
    PanelScreen() : CDialog(240) {}
    Over over = Over::Dialog;
    OwnedPanel panel;
    OwnedPanel off;
    std::atomic<bool> windowUp{false};

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        panel.Create(kPanelTemplate, this);
        panel.SetWindowPos(nullptr, 20, 290, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        panel.ShowWindow(SW_SHOW);
        off.Create(kPanelTemplate, this);
        off.EnableWindow(FALSE);
        return TRUE;
    }
    void OnOK() override {}
    void OnCancel() override {}

    LRESULT OnOpen(WPARAM, LPARAM)
    {
        windowUp = true;
        if (over == Over::Dialog) {
            OverDlg dialog;
            dialog.DoModal();
        } else {
            ::MessageBox(m_hWnd, u"屏幕上的消息", u"", MB_OK);
        }
        windowUp = false;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PanelScreen, CDialog)
ON_MESSAGE(kOpenMessage, OnOpen)
END_MESSAGE_MAP()

} // namespace

// A pop-up the screen owns beside it (the testing programs' button panel)
// while a modal window runs over the screen: a dialog's DoModal, or the UI
// thread's message box. The pop-up takes no tap: neither one made on it while
// the window is up, nor one queued for it just before the window came (a tap
// as a frame brings up a message), nor the release of a press held on its
// button as the window came, which lets go without a click. Nothing reaches it
// until the window is gone; then a tap clicks it again, and the other pop-up,
// which the screen had disabled itself, stays disabled. Before, a modal window
// disabled only its owner: the pop-up clicked beneath it.
TEST(HeldKey, APopUpTheScreenOwnsTakesNoTapUnderAModalWindowAndClicksAgainAfter)
{
    enum class Tap { WhileUp, QueuedAsItComes, HeldAsItComes };
    const struct {
        Tap tap;
        const char* what;
    } taps[] = {{Tap::WhileUp, "a tap while the window is up"},
                {Tap::QueuedAsItComes, "a tap queued as the window comes"},
                {Tap::HeldAsItComes, "the stylus held on the button as the window comes, lifted where it was"}};
    for (const Over over : {Over::Dialog, Over::MessageBox}) {
        for (const auto& t : taps) {
            SCOPED_TRACE(::testing::Message() << (over == Over::Dialog ? "a dialog: " : "a message box: ") << t.what);
            platform::testing::UiSession ui;
            PanelScreen screen;
            screen.over = over;
            ui.Run([&] { return screen.DoModal(); },
                   [&](UiDriver& d) {
                       ASSERT_TRUE(d.WaitForDialog(240, 5000));
                       const HWND button = d.FindControl(kPanelTemplate, IDOK);
                       ASSERT_NE(button, nullptr);
                       CPoint at;
                       d.OnUi([&] {
                           CRect r;
                           ::GetWindowRect(button, &r);
                           at = r.CenterPoint();
                       });
                       auto pushed = [&] {
                           LRESULT state = 0;
                           d.OnUi([&] { state = ::SendMessage(button, BM_GETSTATE, 0, 0); });
                           return (state & BST_PUSHED) != 0;
                       };
                       auto windowShown = [&] {
                           return over == Over::Dialog ? d.WaitForDialog(kOverTemplate, 5000) != nullptr
                                                       : d.WaitForMessageBox(u"屏幕上的消息", 5000) != nullptr;
                       };
                       switch (t.tap) {
                       case Tap::WhileUp:
                           d.OnUi([&] { screen.PostMessage(kOpenMessage); });
                           ASSERT_TRUE(windowShown());
                           d.TapAt(at.x, at.y);
                           break;
                       case Tap::QueuedAsItComes:
                           d.OnUi([&] {
                               screen.PostMessage(kOpenMessage);
                               platform::ui::StylusInput(platform::ui::Stylus::Down, QPoint(at.x, at.y));
                               platform::ui::StylusInput(platform::ui::Stylus::Up, QPoint(at.x, at.y));
                           });
                           ASSERT_TRUE(windowShown());
                           break;
                       case Tap::HeldAsItComes:
                           d.StylusDown(at.x, at.y);
                           EXPECT_TRUE(d.WaitUntil(pushed, 5000, "the panel's button pushed"));
                           d.OnUi([&] { screen.PostMessage(kOpenMessage); });
                           ASSERT_TRUE(windowShown());
                           EXPECT_FALSE(pushed()) << "the button still held under the window";
                           d.StylusUp(at.x, at.y);
                           break;
                       }
                       // Whatever the window's loop has taken by now has been dispatched.
                       std::atomic<bool> reached{false};
                       d.Later([&] { reached = true; });
                       ASSERT_TRUE(d.WaitUntil([&] { return reached.load(); }, 5000, "the queue taken"));
                       EXPECT_TRUE(screen.windowUp.load());
                       EXPECT_EQ(screen.panel.clicks.load(), 0) << "the panel clicked under the window";
                       EXPECT_FALSE(pushed());

                       if (over == Over::Dialog) {
                           ASSERT_TRUE(d.Tap(kOverTemplate, IDCANCEL));
                       } else {
                           ASSERT_TRUE(d.Answer(IDOK));
                       }
                       ASSERT_TRUE(d.WaitUntil([&] { return !screen.windowUp.load(); }, 5000, "the window gone"));
                       EXPECT_EQ(screen.panel.clicks.load(), 0) << "the panel clicked as the window went";
                       d.TapAt(at.x, at.y);
                       EXPECT_TRUE(d.WaitUntil([&] { return screen.panel.clicks.load() == 1; }, 5000,
                                               "the panel clicks again"));
                       bool offEnabled = true;
                       d.OnUi([&] { offEnabled = screen.off.IsWindowEnabled() != FALSE; });
                       EXPECT_FALSE(offEnabled) << "the pop-up the screen had disabled was enabled";
                       d.OnUi([&] {
                           screen.panel.DestroyWindow();
                           screen.off.DestroyWindow();
                           screen.EndDialog(IDOK);
                       });
                   });
        }
    }
}
