// Nested modal loops keep everything flowing: timers of every level, messages
// posted by a worker thread, and message boxes raised on other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <thread>
#include <vector>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowManager.h"

namespace
{

constexpr UINT kWorkerMessage = WM_USER + 100;
constexpr int kDepth = 4;

// The workers of a test that showed boxes, each with the answer it stores,
// joined once every started one has its answer. A test that gave up (a failed
// wait) may leave a box up, or still to come, with its worker waiting: every box
// is destroyed as it shows, which answers it as Esc would, so the join ends and
// the failure is reported instead of a hang. On the UI thread, after the
// session's Run.
struct Worker {
    std::thread* thread;
    const std::atomic<int>* answer;
};

void JoinWorkers(platform::testing::UiSession& ui, std::initializer_list<Worker> workers)
{
    ui.PumpUntil(
        [&] {
            for (HWND h : platform::ui::WindowManager::Get().TopLevel()) {
                const platform::ui::Window* w = platform::ui::WindowManager::Get().Find(h);
                if (w && w->messageBox) ::DestroyWindow(h);
            }
            for (const Worker& worker : workers)
                if (worker.thread->joinable() && worker.answer->load() == -1) return false;
            return true;
        },
        60000);
    for (const Worker& worker : workers)
        if (worker.thread->joinable()) worker.thread->join();
}

class LevelDlg : public CDialog
{
public:
    explicit LevelDlg(int depth) : CDialog(230), m_depth(depth) {}

    int ticks = 0;
    int ticksWhileChildOpen = 0;
    int posted = 0;
    bool focusRestored = false;
    bool childOpen = false;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 10, nullptr);
        GetDlgItem(IDCANCEL)->SetFocus();
        if (m_depth == kDepth) {
            HWND self = m_hWnd;
            m_worker = std::thread([self] { ::PostMessage(self, kWorkerMessage, 5, 6); });
        }
        return FALSE; // the dialog placed the focus itself
    }

    void OnTimer(UINT_PTR)
    {
        ++ticks;
        if (childOpen) ++ticksWhileChildOpen;
        if (m_depth < kDepth && ticks == 1) {
            childOpen = true;
            HWND before = ::GetFocus();
            LevelDlg child(m_depth + 1);
            child.DoModal();
            child.Join();
            childOpen = false;
            focusRestored = ::GetFocus() == before;
            m_child = {child.ticks, child.ticksWhileChildOpen, child.posted, child.focusRestored};
            EndDialog(IDOK);
        }
        if (m_depth == kDepth && ticks >= 3 && posted) EndDialog(IDOK);
    }

    LRESULT OnWorker(WPARAM w, LPARAM l)
    {
        if (w == 5 && l == 6) ++posted;
        return 0;
    }

    void Join()
    {
        if (m_worker.joinable()) m_worker.join();
    }

    struct Summary {
        int ticks, ticksWhileChildOpen, posted;
        bool focusRestored;
    } m_child{};

private:
    int m_depth;
    std::thread m_worker;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LevelDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(kWorkerMessage, OnWorker)
END_MESSAGE_MAP()

} // namespace

TEST(ModalLoop, FourDeepNestingKeepsTimersAndPostedMessagesFlowing)
{
    platform::testing::UiSession ui;
    LevelDlg top(1);
    EXPECT_EQ(top.DoModal(), IDOK);
    top.Join();
    EXPECT_TRUE(top.focusRestored);
    EXPECT_GT(top.ticksWhileChildOpen, 0) << "the outer timer keeps firing under the inner dialogs";
    // Level 2 reports on levels 3 and 4 through its own summary chain.
    EXPECT_TRUE(top.m_child.focusRestored);
    EXPECT_GT(top.m_child.ticksWhileChildOpen, 0);
}

TEST(ModalLoop, WorkerMessageBoxShowsWhileTheUiRunsADialog)
{
    platform::testing::UiSession ui;
    CDialog dlg(230);
    std::atomic<int> answer{-1};
    std::thread worker;
    INT_PTR r = ui.Run(
        [&] {
            worker = std::thread([&] { answer = AfxMessageBox(u"工作线程的消息", MB_OK); });
            return dlg.DoModal();
        },
        [&](platform::testing::UiDriver& d) {
            HWND box = d.WaitForMessageBox(u"工作线程", 5000);
            ASSERT_TRUE(box);
            EXPECT_EQ(answer.load(), -1) << "the worker waits for the answer";
            // The dialog under it stays enabled: the box disables nothing (it only
            // holds the input while it is up).
            HWND dialog = d.FindDialog(230);
            bool enabled = false;
            d.OnUi([&] { enabled = ::IsWindowEnabled(dialog); });
            EXPECT_TRUE(enabled);
            EXPECT_TRUE(d.Answer(IDOK));
            EXPECT_TRUE(d.WaitUntil([&] { return answer.load() != -1; }, 5000, "worker answer"));
            d.PressKey(VK_ESCAPE);
        });
    JoinWorkers(ui, {{&worker, &answer}});
    EXPECT_EQ(answer.load(), IDOK);
    EXPECT_EQ(r, IDCANCEL);
}

namespace
{

// A dialog whose OK only counts: the default button pressed under a box shows.
class CountingDlg : public CDialog
{
public:
    CountingDlg() : CDialog(230) {}
    std::atomic<int> okPresses{0};

protected:
    void OnOK() override { ++okPresses; }
};

CRect RectOf(platform::testing::UiDriver& d, HWND hwnd)
{
    CRect r;
    d.OnUi([&] { ::GetWindowRect(hwnd, &r); });
    return r;
}

} // namespace

// A worker's box is the window the keys are for while it is up: Enter or Esc
// answers it, the dialog under it takes no key and no tap, a press begun on the
// dialog's button before the box came clicks nothing, and the focus is back on
// the dialog's button once the box is answered.
TEST(ModalLoop, WorkerMessageBoxTakesTheKeysAndTapsFromTheDialogUnderIt)
{
    const struct {
        UINT type;
        int key;
        int expected;
        bool pressUnder; // the dialog's OK is held down as the box comes
    } cases[] = {{MB_OK, VK_RETURN, IDOK, false},
                 {MB_OKCANCEL, VK_ESCAPE, IDCANCEL, false},
                 {MB_YESNO, VK_RETURN, IDYES, true},
                 {MB_OK, VK_ESCAPE, IDOK, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", key " << c.key);
        platform::testing::UiSession ui;
        CountingDlg dlg;
        std::atomic<int> answer{-1};
        std::thread worker;
        INT_PTR r = ui.Run([&] { return dlg.DoModal(); },
                           [&](platform::testing::UiDriver& d) {
                               HWND dialog = d.WaitForDialog(230, 5000);
                               ASSERT_TRUE(dialog);
                               HWND ok = d.FindControl(230, IDOK);
                               ASSERT_EQ(d.FocusedControl(), ok) << "the dialog's default button has the focus";
                               const CPoint okAt = RectOf(d, ok).CenterPoint();
                               if (c.pressUnder) d.StylusDown(okAt.x, okAt.y);
                               worker = std::thread(
                                   [&] { answer = ::MessageBox(nullptr, u"工作线程的问题", u"worker", c.type); });
                               HWND box = d.WaitForMessageBox(u"工作线程", 5000);
                               ASSERT_TRUE(box);
                               ASSERT_FALSE(RectOf(d, box).PtInRect(okAt)) << "the dialog's OK shows beside the box";
                               if (c.pressUnder) d.StylusUp(okAt.x, okAt.y);
                               // A tap on the dialog's OK beside the box (under it, nothing is shown).
                               d.TapAt(okAt.x, okAt.y);
                               d.PressKey(c.key);
                               // Whichever takes the key: the box answers, or the dialog's OK is pressed.
                               ASSERT_TRUE(d.WaitUntil([&] { return answer.load() != -1 || dlg.okPresses.load() > 0; },
                                                       5000, "the key taken"));
                               // The tap came before the key: had the dialog taken it, it would show by now.
                               EXPECT_EQ(dlg.okPresses.load(), 0);
                               ASSERT_TRUE(d.WaitUntil([&] { return answer.load() != -1; }, 5000, "the box answered"));
                               EXPECT_TRUE(d.WaitUntil([&] { return !::IsWindow(box); }, 5000, "the box gone"));
                               EXPECT_EQ(d.FocusedControl(), ok) << "the focus is back where it was";
                               // And the dialog has the keys again.
                               d.PressKey(VK_RETURN);
                               EXPECT_TRUE(d.WaitUntil([&] { return dlg.okPresses.load() == 1; }, 5000, "OK pressed"));
                               d.PressKey(VK_ESCAPE);
                           });
        JoinWorkers(ui, {{&worker, &answer}});
        EXPECT_EQ(answer.load(), c.expected);
        EXPECT_EQ(r, IDCANCEL);
    }
}

// Two workers' boxes take the keys in turn, the last shown first; focus given to
// the dialog while they are up is where the keys go once both are answered.
TEST(ModalLoop, WorkerBoxesTakeTheKeysInTurnAndFocusGivenMeanwhileWaits)
{
    platform::testing::UiSession ui;
    CountingDlg dlg;
    std::atomic<int> answer1{-1}, answer2{-1};
    std::thread worker1, worker2;
    const auto topLevelOf = [](platform::testing::UiDriver& d, HWND h) {
        HWND top = nullptr;
        d.OnUi([&] { top = platform::ui::WindowManager::Get().TopLevelOf(h); });
        return top;
    };
    INT_PTR r = ui.Run([&] { return dlg.DoModal(); },
                       [&](platform::testing::UiDriver& d) {
                           ASSERT_TRUE(d.WaitForDialog(230, 5000));
                           HWND cancel = d.FindControl(230, IDCANCEL);
                           worker1 = std::thread([&] { answer1 = ::MessageBox(nullptr, u"第一个", u"one", MB_OK); });
                           HWND box1 = d.WaitForMessageBox(u"第一个", 5000);
                           ASSERT_TRUE(box1);
                           d.OnUi([&] { ::SetFocus(cancel); });
                           EXPECT_EQ(topLevelOf(d, d.FocusedControl()), box1) << "the keys stay with the box";
                           worker2 =
                               std::thread([&] { answer2 = ::MessageBox(nullptr, u"第二个", u"two", MB_OKCANCEL); });
                           HWND box2 = d.WaitForMessageBox(u"第二个", 5000);
                           ASSERT_TRUE(box2);
                           d.PressKey(VK_ESCAPE);
                           ASSERT_TRUE(d.WaitUntil([&] { return answer2.load() != -1; }, 5000, "box two answered"));
                           EXPECT_EQ(answer1.load(), -1);
                           EXPECT_TRUE(d.WaitUntil([&] { return !::IsWindow(box2); }, 5000, "box two gone"));
                           EXPECT_EQ(topLevelOf(d, d.FocusedControl()), box1) << "box one has the keys again";
                           d.PressKey(VK_RETURN);
                           ASSERT_TRUE(d.WaitUntil([&] { return answer1.load() != -1; }, 5000, "box one answered"));
                           EXPECT_TRUE(d.WaitUntil([&] { return !::IsWindow(box1); }, 5000, "box one gone"));
                           EXPECT_EQ(d.FocusedControl(), cancel) << "the focus the dialog was given meanwhile";
                           // Enter on the focused Cancel ends the dialog.
                           d.PressKey(VK_RETURN);
                       });
    JoinWorkers(ui, {{&worker1, &answer1}, {&worker2, &answer2}});
    EXPECT_EQ(answer1.load(), IDOK);
    EXPECT_EQ(answer2.load(), IDCANCEL);
    EXPECT_EQ(dlg.okPresses.load(), 0);
    EXPECT_EQ(r, IDCANCEL);
}

namespace
{

// A screen with a button that counts its presses: the keys' place shows in
// what Enter does. OK (Enter with no button focused) only counts too.
class CountingScreen : public CDialog
{
public:
    CountingScreen() : CDialog(240) {}
    std::atomic<int> buttonPresses{0};
    std::atomic<int> okPresses{0};

protected:
    void OnOK() override { ++okPresses; }
    void OnButton() { ++buttonPresses; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingScreen, CDialog)
ON_BN_CLICKED(1006, OnButton)
END_MESSAGE_MAP()

} // namespace

// A pop-up over a screen takes the keys (as the button panel does) and goes:
// hidden, destroyed, or hidden while a box of the UI thread or of a worker is
// up over it. Each way the keys are back on the screen's button that had them
// before the pop-up came, never with the hidden pop-up, with none or with the
// screen itself (where Enter is the dialog's OK), and Enter presses that button.
TEST(ModalLoop, TheKeysGoBackWhereTheyWereWhenAWindowOverThemGoes)
{
    enum class Way { Hidden, Destroyed, HiddenUnderABox, HiddenUnderAWorkersBox };
    const struct {
        const char* what;
        Way way;
    } cases[] = {{"hidden", Way::Hidden},
                 {"destroyed", Way::Destroyed},
                 {"hidden under a box", Way::HiddenUnderABox},
                 {"hidden under a worker's box", Way::HiddenUnderAWorkersBox}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::UiSession ui;
        CountingScreen screen;
        CDialog popup(230, &screen);
        std::atomic<int> answer{-1};
        std::thread worker;
        ui.Run([&] { return screen.DoModal(); },
               [&](platform::testing::UiDriver& d) {
                   ASSERT_TRUE(d.WaitForDialog(240, 5000));
                   HWND button = d.FindControl(240, 1006);
                   HWND popupButton = nullptr;
                   d.OnUi([&] {
                       ::SetFocus(button);
                       ASSERT_TRUE(popup.Create(230, &screen));
                       popup.ShowWindow(SW_SHOW);
                       popupButton = popup.GetDlgItem(IDCANCEL)->GetSafeHwnd();
                       // The panel gives the focus to itself; a box comes over a button of it.
                       if (c.way == Way::Hidden || c.way == Way::Destroyed)
                           popup.SetFocus();
                       else
                           ::SetFocus(popupButton);
                   });
                   ASSERT_NE(d.FocusedControl(), button);
                   switch (c.way) {
                   case Way::Hidden:
                       d.OnUi([&] { popup.ShowWindow(SW_HIDE); });
                       break;
                   case Way::Destroyed:
                       d.OnUi([&] { popup.DestroyWindow(); });
                       break;
                   case Way::HiddenUnderABox:
                   case Way::HiddenUnderAWorkersBox: {
                       if (c.way == Way::HiddenUnderABox)
                           d.Later([&] { answer = ::MessageBox(nullptr, u"盖住弹出窗的消息", u"ui", MB_OK); });
                       else
                           worker = std::thread(
                               [&] { answer = ::MessageBox(nullptr, u"盖住弹出窗的消息", u"worker", MB_OK); });
                       HWND box = d.WaitForMessageBox(u"盖住弹出窗的消息", 5000);
                       ASSERT_TRUE(box);
                       d.OnUi([&] { popup.ShowWindow(SW_HIDE); });
                       ASSERT_TRUE(d.Answer(IDOK));
                       ASSERT_TRUE(d.WaitUntil([&] { return answer.load() != -1 && !::IsWindow(box); }, 5000,
                                               "the box answered and gone"));
                       break;
                   }
                   }
                   EXPECT_EQ(d.FocusedControl(), button) << "the keys are back on the screen's button";
                   d.PressKey(VK_RETURN);
                   EXPECT_TRUE(d.WaitUntil([&] { return screen.buttonPresses.load() + screen.okPresses.load() > 0; },
                                           5000, "Enter taken"));
                   EXPECT_EQ(screen.buttonPresses.load(), 1);
                   EXPECT_EQ(screen.okPresses.load(), 0);
                   d.PressKey(VK_ESCAPE);
               });
        if (c.way == Way::HiddenUnderAWorkersBox) JoinWorkers(ui, {{&worker, &answer}});
    }
}

// A combo's dropped list closed by Esc, Enter or a tap on an item leaves the
// keys on its combo, a shown window of the screen (the list never takes them):
// the next Enter is the screen's, not the list's.
TEST(ModalLoop, ADroppedListClosedByEscEnterOrATapLeavesTheKeysOnItsCombo)
{
    for (const int close : {VK_ESCAPE, VK_RETURN, 0}) {
        SCOPED_TRACE(close == 0 ? "a tap on an item" : close == VK_ESCAPE ? "Esc" : "Enter");
        platform::testing::UiSession ui;
        CountingScreen screen;
        ui.Run([&] { return screen.DoModal(); },
               [&](platform::testing::UiDriver& d) {
                   ASSERT_TRUE(d.WaitForDialog(240, 5000));
                   HWND combo = d.FindControl(240, 1008);
                   // Its closed part: the window reaches down over where the list drops.
                   const CRect comboRect = RectOf(d, combo);
                   d.TapAt(comboRect.left + 10, comboRect.top + 5);
                   HWND list = nullptr;
                   auto dropped = [] {
                       for (HWND h : platform::ui::WindowManager::Get().TopLevel()) {
                           TCHAR name[32] = {};
                           ::GetClassName(h, name, 32);
                           if (CString(name) == CString(u"ComboLBox")) return h;
                       }
                       return static_cast<HWND>(nullptr);
                   };
                   ASSERT_TRUE(d.WaitUntil([&] { return (list = dropped()) != nullptr; }, 5000, "the list dropped"));
                   if (close == 0) {
                       const CRect r = RectOf(d, list);
                       d.TapAt(r.left + 5, r.top + 5);
                   } else {
                       d.PressKey(close);
                   }
                   EXPECT_TRUE(d.WaitUntil([&] { return !::IsWindow(list); }, 5000, "the list closed"));
                   EXPECT_EQ(d.FocusedControl(), combo);
                   EXPECT_EQ(screen.okPresses.load(), 0) << "the key that closed the list went on to the screen";
                   d.PressKey(VK_RETURN);
                   EXPECT_TRUE(d.WaitUntil([&] { return screen.okPresses.load() == 1; }, 5000, "Enter on the screen"));
                   d.PressKey(VK_ESCAPE);
               });
    }
}

namespace
{

class CancelCountingScreen : public CDialog
{
public:
    CancelCountingScreen() : CDialog(240) {}
    std::atomic<int> cancels{0};

protected:
    void OnCancel() override { ++cancels; }
};

} // namespace

// The control holding the keys disabled leaves them with the next control of
// its dialog that takes them, never with no window, where a key would reach
// the window last active: the screen under the dialog. Disabled right after a
// window over the dialog closed (one owned by the screen beneath, as the soft
// keyboard's pad is owned by the top of its owners), and with nothing over it.
// Esc is then the dialog's Cancel.
TEST(ModalLoop, AControlDisabledWithTheKeysLeavesThemWithTheNextControlOfItsDialog)
{
    for (const bool afterWindow : {true, false}) {
        SCOPED_TRACE(afterWindow ? "after a window over the dialog closed" : "with nothing over the dialog");
        platform::testing::UiSession ui;
        CancelCountingScreen screen;
        CDialog dialog(230, &screen);
        std::atomic<INT_PTR> result{-2};
        ui.Run([&] { return screen.DoModal(); },
               [&](platform::testing::UiDriver& d) {
                   ASSERT_TRUE(d.WaitForDialog(240, 5000));
                   d.Later([&] { result = dialog.DoModal(); });
                   const HWND shown = d.WaitForDialog(230, 5000);
                   ASSERT_TRUE(shown);
                   const HWND ok = d.FindControl(230, IDOK);
                   const HWND cancel = d.FindControl(230, IDCANCEL);
                   d.OnUi([&] { ::SetFocus(ok); });
                   if (afterWindow) {
                       d.Later([&] {
                           CDialog over(230, &screen);
                           over.DoModal();
                           ::EnableWindow(ok, FALSE);
                       });
                       ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(230) != shown; }, 5000, "the window over it"));
                       d.PressKey(VK_ESCAPE);
                   } else {
                       d.OnUi([&] { ::EnableWindow(ok, FALSE); });
                   }
                   ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindowEnabled(ok); }, 5000, "the control disabled"));
                   EXPECT_EQ(d.FocusedControl(), cancel);
                   d.PressKey(VK_ESCAPE);
                   EXPECT_TRUE(d.WaitUntil([&] { return result.load() == IDCANCEL; }, 5000, "the dialog cancelled"));
                   EXPECT_EQ(screen.cancels.load(), 0) << "Esc reached the screen under the dialog";
                   d.OnUi([&] {
                       if (::IsWindow(shown)) dialog.EndDialog(IDCANCEL);
                   });
                   d.WaitUntil([&] { return result.load() != -2; }, 5000, "the dialog ended");
                   d.OnUi([&] { screen.EndDialog(IDOK); });
               });
    }
}

namespace
{

// A screen that counts what its keys do and never ends itself on one.
class WatchedScreen : public CDialog
{
public:
    WatchedScreen() : CDialog(240) {}
    std::atomic<int> buttonPresses{0};
    std::atomic<int> okPresses{0};
    std::atomic<int> cancels{0};

protected:
    void OnOK() override { ++okPresses; }
    void OnCancel() override { ++cancels; }
    void OnButton() { ++buttonPresses; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WatchedScreen, CDialog)
ON_BN_CLICKED(1006, OnButton)
END_MESSAGE_MAP()

// A dialog with nothing to take the keys: its two buttons hidden (the default
// one still takes Enter), the focus placed nowhere or, asked of the window
// system, on no tab stop. A key may arrive as it initialises.
class NothingToEditDlg : public CDialog
{
public:
    NothingToEditDlg(CWnd* parent, BOOL placeFocus, int keyWhileOpening)
        : CDialog(230, parent), m_placeFocus(placeFocus), m_key(keyWhileOpening)
    {
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
        GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
        if (m_key) {
            keybd_event(static_cast<BYTE>(m_key), 0, 0, 0);
            keybd_event(static_cast<BYTE>(m_key), 0, KEYEVENTF_KEYUP, 0);
        }
        return m_placeFocus;
    }

private:
    BOOL m_placeFocus;
    int m_key;
};

} // namespace

// A modal dialog holds the keys even with nothing to edit: they are on the
// dialog itself, so Esc is its Cancel and Enter its default, and no key
// reaches the screen beneath it, however it comes: pressed on the screen's
// button and still queued as the dialog opens (a tapped cell's dialog and the
// Esc pressed right after the tap), arriving while the dialog initialises
// (the keys then with no window, the screen beneath still active), or pressed
// after a control of the screen asked for the keys (as the soft keyboard asks
// for them for the window it types into). Before, each reached the screen:
// its Esc there is the main screen's Exit question over the dialog.
TEST(ModalLoop, ADialogWithNothingToEditHoldsTheKeysAndNoneReachesTheScreenBeneath)
{
    enum class Way { QueuedBefore, WhileOpening, AfterTheScreenAsked };
    const struct {
        const char* what;
        Way way;
        int key;
        INT_PTR result;
    } cases[] = {
        {"Esc queued on the screen's button as the dialog opens", Way::QueuedBefore, VK_ESCAPE, IDCANCEL},
        {"Enter queued on the screen's button as the dialog opens", Way::QueuedBefore, VK_RETURN, IDOK},
        {"Esc while the dialog initialises", Way::WhileOpening, VK_ESCAPE, IDCANCEL},
        {"Enter while the dialog initialises", Way::WhileOpening, VK_RETURN, IDOK},
        {"Esc after a control beneath asked for the keys", Way::AfterTheScreenAsked, VK_ESCAPE, IDCANCEL},
        {"Enter after a control beneath asked for the keys", Way::AfterTheScreenAsked, VK_RETURN, IDOK},
    };
    for (const auto& c : cases) {
        for (const BOOL placeFocus : {TRUE, FALSE}) {
            SCOPED_TRACE(::testing::Message() << c.what << (placeFocus ? ", focus asked of the window system" : ""));
            platform::testing::UiSession ui;
            WatchedScreen screen;
            NothingToEditDlg dialog(&screen, placeFocus, c.way == Way::WhileOpening ? c.key : 0);
            std::atomic<INT_PTR> result{-2};
            ui.Run([&] { return screen.DoModal(); },
                   [&](platform::testing::UiDriver& d) {
                       ASSERT_TRUE(d.WaitForDialog(240, 5000));
                       const HWND button = d.FindControl(240, 1006);
                       d.Later([&] {
                           ::SetFocus(button);
                           if (c.way == Way::QueuedBefore) {
                               keybd_event(static_cast<BYTE>(c.key), 0, 0, 0);
                               keybd_event(static_cast<BYTE>(c.key), 0, KEYEVENTF_KEYUP, 0);
                           }
                           result = dialog.DoModal();
                       });
                       if (c.way == Way::AfterTheScreenAsked) {
                           const HWND shown = d.WaitForDialog(230, 5000);
                           ASSERT_TRUE(shown);
                           EXPECT_EQ(d.FocusedControl(), shown) << "the keys are not on the dialog";
                           HWND refused = button;
                           d.OnUi([&] { refused = ::SetFocus(button); });
                           EXPECT_EQ(refused, nullptr) << "a control beneath the dialog took the keys";
                           EXPECT_EQ(d.FocusedControl(), shown);
                           d.PressKey(c.key);
                       }
                       EXPECT_TRUE(d.WaitUntil([&] { return result.load() != -2; }, 5000, "the dialog ended"));
                       d.OnUi([&] {
                           if (::IsWindow(dialog.GetSafeHwnd())) dialog.EndDialog(IDABORT);
                       });
                       d.WaitUntil([&] { return result.load() != -2; }, 5000, "the dialog ended");
                       EXPECT_EQ(d.FocusedControl(), button) << "the keys are not back where they were";
                       d.OnUi([&] { screen.EndDialog(IDOK); });
                   });
            EXPECT_EQ(result.load(), c.result);
            EXPECT_EQ(screen.cancels.load(), 0) << "Esc reached the screen beneath";
            EXPECT_EQ(screen.okPresses.load() + screen.buttonPresses.load(), 0) << "Enter reached the screen beneath";
        }
    }
}

// A pop-up of the topmost band over the window it serves (as the soft keyboard
// lies over the dialog it types into, owned by it) is beneath every dialog and
// box opened over that window, or over another modal window above it: each
// shows whole above the pop-up and a tap on its button answers it. Without
// such a pop-up shown, a dialog stays out of the topmost band.
TEST(ModalLoop, ADialogOrBoxOverAPopUpOfTheTopmostBandShowsAboveItAndTakesTheTaps)
{
    enum class Opened { Dialog, Box, BoxOverADialog };
    const struct {
        const char* what;
        Opened opened;
        bool popUpShown;
    } cases[] = {
        {"a dialog", Opened::Dialog, true},
        {"a message box", Opened::Box, true},
        {"a message box over a dialog", Opened::BoxOverADialog, true},
        {"a dialog, the pop-up hidden", Opened::Dialog, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::UiSession ui;
        WatchedScreen screen;
        std::atomic<INT_PTR> result{-2};
        ui.Run([&] { return screen.DoModal(); },
               [&](platform::testing::UiDriver& d) {
                   const HWND shown = d.WaitForDialog(240, 5000);
                   ASSERT_TRUE(shown);
                   HWND popUp = nullptr;
                   d.OnUi([&] {
                       CRect r;
                       ::GetWindowRect(shown, &r);
                       popUp = ::CreateWindowEx(WS_EX_TOPMOST, u"static", u"", WS_POPUP | WS_BORDER, r.left, r.top,
                                                r.Width(), r.Height(), shown, nullptr, nullptr, nullptr);
                       if (c.popUpShown) ::ShowWindow(popUp, SW_SHOWNA);
                   });
                   ASSERT_TRUE(popUp);
                   CDialog dialog(230, &screen);
                   d.Later([&] {
                       if (c.opened == Opened::Box)
                           result = ::MessageBox(shown, u"Switch off?", u"", MB_YESNO);
                       else
                           result = dialog.DoModal();
                   });
                   HWND opened = nullptr;
                   if (c.opened == Opened::Box) {
                       opened = d.WaitForMessageBox(u"Switch off?", 5000);
                   } else {
                       opened = d.WaitForDialog(230, 5000);
                   }
                   ASSERT_TRUE(opened);
                   std::atomic<INT_PTR> boxResult{-2};
                   if (c.opened == Opened::BoxOverADialog) {
                       d.Later([&] { boxResult = ::MessageBox(opened, u"Switch off?", u"", MB_YESNO); });
                       opened = d.WaitForMessageBox(u"Switch off?", 5000);
                       ASSERT_TRUE(opened);
                   }
                   d.OnUi([&] {
                       const std::vector<HWND> order = platform::ui::WindowManager::Get().TopLevel();
                       const auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
                       if (c.popUpShown) {
                           EXPECT_LT(at(opened), at(popUp)) << "opened beneath the pop-up";
                       }
                       const platform::ui::Window* w = platform::ui::WindowManager::Get().Find(opened);
                       ASSERT_TRUE(w);
                       EXPECT_EQ((w->exStyle & WS_EX_TOPMOST) != 0, c.popUpShown);
                   });
                   if (c.opened == Opened::BoxOverADialog) {
                       ASSERT_TRUE(d.Answer(IDNO));
                       EXPECT_TRUE(d.WaitUntil([&] { return boxResult.load() != -2; }, 5000, "the box answered"));
                       EXPECT_EQ(boxResult.load(), IDNO);
                       ASSERT_TRUE(d.Tap(230, IDCANCEL));
                   } else if (c.opened == Opened::Box) {
                       ASSERT_TRUE(d.Answer(IDNO));
                   } else {
                       ASSERT_TRUE(d.Tap(230, IDCANCEL));
                   }
                   EXPECT_TRUE(d.WaitUntil([&] { return result.load() != -2; }, 5000, "answered by a tap"));
                   d.OnUi([&] {
                       if (::IsWindow(dialog.GetSafeHwnd())) dialog.EndDialog(IDABORT);
                   });
                   d.WaitUntil([&] { return result.load() != -2; }, 5000, "ended");
                   d.OnUi([&] {
                       ::DestroyWindow(popUp);
                       screen.EndDialog(IDOK);
                   });
               });
        EXPECT_EQ(result.load(), c.opened == Opened::Box ? IDNO : IDCANCEL);
        EXPECT_EQ(screen.buttonPresses.load(), 0);
    }
}

// A dialog that shows a pop-up of the topmost band of its own as it opens (the
// input dialogs make their soft keyboard so) stays in its band, beneath it.
TEST(ModalLoop, ADialogStaysBeneathThePopUpOfTheTopmostBandItMakesAsItOpens)
{
    class OwnPopUpDlg : public CDialog
    {
    public:
        OwnPopUpDlg() : CDialog(230) {}
        HWND popUp = nullptr;
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            popUp = ::CreateWindowEx(WS_EX_TOPMOST, u"static", u"", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 200, 640, 280,
                                     m_hWnd, nullptr, nullptr, nullptr);
            return TRUE;
        }
    };
    platform::testing::UiSession ui;
    WatchedScreen screen;
    OwnPopUpDlg dialog;
    std::atomic<INT_PTR> result{-2};
    ui.Run([&] { return screen.DoModal(); },
           [&](platform::testing::UiDriver& d) {
               ASSERT_TRUE(d.WaitForDialog(240, 5000));
               d.Later([&] { result = dialog.DoModal(); });
               const HWND opened = d.WaitForDialog(230, 5000);
               ASSERT_TRUE(opened);
               d.OnUi([&] {
                   ASSERT_TRUE(dialog.popUp);
                   const std::vector<HWND> order = platform::ui::WindowManager::Get().TopLevel();
                   const auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
                   EXPECT_LT(at(dialog.popUp), at(opened));
                   const platform::ui::Window* w = platform::ui::WindowManager::Get().Find(opened);
                   ASSERT_TRUE(w);
                   EXPECT_EQ(w->exStyle & WS_EX_TOPMOST, 0u);
                   dialog.EndDialog(IDCANCEL);
               });
               EXPECT_TRUE(d.WaitUntil([&] { return result.load() != -2; }, 5000, "ended"));
               d.OnUi([&] { screen.EndDialog(IDOK); });
           });
    EXPECT_EQ(result.load(), IDCANCEL);
}
