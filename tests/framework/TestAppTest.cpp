// The keypad mapping of CTestApp, through the real pump: keys pressed on the
// device screen, taken off the queue, pre-translated by the application object
// and seen by the dialog as the dialogs' keys and clicks.
#include "framework/TestApp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

extern CTestApp* g_testApp;

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Dialog 110 with an edit added; records what reaches it after the
// application's pre-translation, its commands and the power-off requests.
class KeyProbeDlg : public CDialog
{
public:
    KeyProbeDlg() : CDialog(110) {}

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP || pMsg->message == WM_LBUTTONDOWN ||
            pMsg->message == WM_LBUTTONUP || pMsg->message == WM_SYSKEYDOWN)
            seen.push_back({pMsg->message, pMsg->wParam, pMsg->lParam});
        return CDialog::PreTranslateMessage(pMsg);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    // The dialog stays open whatever key arrives.
    void OnOK() override {}
    void OnCancel() override {}

    LRESULT OnPowerOffRequest(WPARAM, LPARAM)
    {
        ++powerOffRequests;
        return 0;
    }

    std::vector<Seen> seen;
    std::vector<UINT> commands;
    int powerOffRequests = 0;
    CEdit edit;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeyProbeDlg, CDialog)
ON_MESSAGE(WM_POWER_OFF_REQUEST, OnPowerOffRequest)
END_MESSAGE_MAP()

// An open probe dialog as the application's main window, focus on its OK button.
struct OpenProbe {
    explicit OpenProbe(UiSession& ui) : ui(ui)
    {
        EXPECT_TRUE(dlg.Create(110));
        dlg.ShowWindow(SW_SHOW);
        dlg.edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(10, 10, 200, 30), &dlg, 1200);
        g_testApp->m_pMainWnd = &dlg;
        dlg.GetDlgItem(IDOK)->SetFocus();
        ui.PumpUntilIdle();
        dlg.seen.clear();
    }
    ~OpenProbe()
    {
        g_testApp->m_pMainWnd = nullptr;
        dlg.DestroyWindow();
    }
    UiSession& ui;
    KeyProbeDlg dlg;
};

TEST(TestAppKeypad, EachFunctionKeyArrivesAsItsDialogKey)
{
    // Physical key -> what the dialog sees on key-down and on key-up (key-ups
    // keep the swapped code).
    struct Case {
        int key;
        UINT downMessage;
        WPARAM down;
        WPARAM up;
    } cases[] = {
        {VK_F1, WM_KEYDOWN, VK_F13, VK_F13},  {VK_F2, WM_KEYDOWN, VK_TAB, 123},   {VK_F3, WM_KEYDOWN, VK_BACK, 122},
        {VK_F4, WM_KEYDOWN, VK_ESCAPE, 121},  {VK_F5, WM_KEYDOWN, VK_DOWN, 118},  {VK_F6, WM_KEYDOWN, VK_RIGHT, 119},
        {VK_F7, WM_KEYDOWN, VK_UP, 116},      {VK_F8, WM_KEYDOWN, VK_LEFT, 117},  {VK_F10, WM_KEYDOWN, VK_F4, VK_F4},
        {VK_F11, WM_KEYDOWN, VK_F3, VK_F3},   {VK_F12, WM_KEYDOWN, VK_F2, VK_F2}, {VK_F13, WM_KEYDOWN, VK_F1, VK_F1},
        {VK_F14, WM_KEYDOWN, VK_F14, VK_F14},
    };
    UiSession ui;
    OpenProbe probe(ui);
    for (const auto& c : cases) {
        probe.dlg.seen.clear();
        probe.dlg.GetDlgItem(IDOK)->SetFocus();
        ui.Driver().PressKey(c.key);
        ui.PumpUntilIdle();
        ASSERT_EQ(probe.dlg.seen.size(), 2u) << c.key;
        EXPECT_EQ(probe.dlg.seen[0].message, c.downMessage) << c.key;
        EXPECT_EQ(probe.dlg.seen[0].wParam, c.down) << c.key;
        EXPECT_EQ(probe.dlg.seen[1].message, static_cast<UINT>(WM_KEYUP)) << c.key;
        EXPECT_EQ(probe.dlg.seen[1].wParam, c.up) << c.key;
    }
}

TEST(TestAppKeypad, MappedKeysDriveTheDialog)
{
    UiSession ui;
    OpenProbe probe(ui);
    CWnd* ok = probe.dlg.GetDlgItem(IDOK);
    CWnd* cancel = probe.dlg.GetDlgItem(IDCANCEL);
    ok->SetFocus();
    // F2 is Tab: the focus moves on in tab order.
    ui.Driver().PressKey(VK_F2);
    ui.PumpUntilIdle();
    EXPECT_EQ(CWnd::GetFocus(), cancel);
    // F4 is Esc: the dialog's cancel command runs.
    probe.dlg.commands.clear();
    ui.Driver().PressKey(VK_F4);
    ui.PumpUntilIdle();
    EXPECT_EQ(probe.dlg.commands, std::vector<UINT>{IDCANCEL});
}

TEST(TestAppKeypad, F9ClicksTheFocusedControl)
{
    UiSession ui;
    OpenProbe probe(ui);
    for (UINT id : {IDOK, IDCANCEL}) {
        probe.dlg.GetDlgItem(static_cast<int>(id))->SetFocus();
        probe.dlg.seen.clear();
        probe.dlg.commands.clear();
        ui.Driver().PressKey(VK_F9);
        ui.PumpUntilIdle();
        ASSERT_EQ(probe.dlg.seen.size(), 2u) << id;
        // The key's own parameters travel on: the press lands at (1, 0) of the control.
        EXPECT_EQ(probe.dlg.seen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
        EXPECT_EQ(probe.dlg.seen[0].wParam, static_cast<WPARAM>(VK_F9));
        EXPECT_EQ(probe.dlg.seen[0].lParam, 1);
        EXPECT_EQ(probe.dlg.seen[1].message, static_cast<UINT>(WM_LBUTTONUP));
        EXPECT_EQ(probe.dlg.seen[1].wParam, static_cast<WPARAM>(VK_F9));
        EXPECT_EQ(probe.dlg.seen[1].lParam, 1);
        EXPECT_EQ(probe.dlg.commands, std::vector<UINT>{id});
    }
}

TEST(TestAppKeypad, F14PostsOnePowerOffRequestPerPress)
{
    UiSession ui;
    OpenProbe probe(ui);
    for (int presses = 1; presses <= 3; ++presses) {
        ui.Driver().PressKey(VK_F14);
        ui.PumpUntilIdle();
        EXPECT_EQ(probe.dlg.powerOffRequests, presses);
    }
    // A held key gives one request: only the key-down asks.
    ui.Driver().KeyDown(VK_F14);
    ui.PumpUntilIdle();
    ui.Driver().KeyUp(VK_F14);
    ui.PumpUntilIdle();
    EXPECT_EQ(probe.dlg.powerOffRequests, 4);
}

TEST(TestAppKeypad, CharactersSharingTheKeypadCodesArriveUnchanged)
{
    // 'p' .. '|' are 112 .. 124 as characters: typed into an edit they must
    // stay themselves.
    UiSession ui;
    OpenProbe probe(ui);
    probe.dlg.edit.SetFocus();
    const CString typed = u"pqrstuvwxyz{|";
    ui.Driver().TypeText(typed);
    ui.PumpUntilIdle();
    CString text;
    probe.dlg.edit.GetWindowText(text);
    EXPECT_EQ(text, typed);
}

TEST(TestAppKeypad, RemapTouchesKeyMessagesOnly)
{
    struct Case {
        UINT message;
        WPARAM in;
        WPARAM out;
    } cases[] = {
        {WM_KEYDOWN, 112, 124}, {WM_KEYUP, 116, 118},   {WM_SYSKEYDOWN, 117, 119}, {WM_SYSKEYUP, 124, 112},
        {WM_KEYDOWN, 120, 120}, {WM_KEYDOWN, 125, 125}, {WM_KEYDOWN, 111, 111},    {WM_CHAR, 112, 112},
        {WM_CHAR, 124, 124},    {WM_COMMAND, 113, 113}, {WM_TIMER, 115, 115},      {WM_POWER_OFF_REQUEST, 112, 112},
    };
    for (const auto& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.in;
        msg.lParam = 77;
        CTestApp::RemapKeypadKey(&msg);
        EXPECT_EQ(msg.wParam, c.out) << c.message << " " << c.in;
        EXPECT_EQ(msg.message, c.message);
        EXPECT_EQ(msg.lParam, 77);
    }
}

// Something that is not a file where the system parameters are kept: the
// program goes on with its own values and the user is told what to remove.
// Once it is gone, the parameters load without a word.
TEST(TestAppStart, ASystemIniThatIsNotAFileIsNamed)
{
    const struct {
        const char* what;
        void (*place)(const std::string& host);
    } cases[] = {
        {"a folder", [](const std::string& host) { std::filesystem::create_directories(host); }},
        {"a pipe", [](const std::string& host) { ASSERT_EQ(::mkfifo(host.c_str(), 0600), 0); }},
        {"a link out of the image",
         [](const std::string& host) { std::filesystem::create_symlink("/etc/hostname", host); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiSession ui;
        const std::string host = ui.Image().Root() + "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini";
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        c.place(host);
        std::atomic<bool> done{false};
        INT_PTR loaded = ui.Run(
            [&] {
                const INT_PTR result = g_testApp->LoadSystemSettings();
                done = true;
                return result;
            },
            [&](UiDriver& d) {
                EXPECT_TRUE(
                    d.WaitForMessageBox(u"\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.ini不是文件,请移走!", 30000));
                d.Answer(IDOK);
                EXPECT_TRUE(d.WaitUntil([&] { return done.load(); }, 30000, "the load"));
            });
        EXPECT_EQ(loaded, FALSE);

        std::filesystem::remove(host);
        done = false;
        bool boxed = false;
        loaded = ui.Run(
            [&] {
                const INT_PTR result = g_testApp->LoadSystemSettings();
                done = true;
                return result;
            },
            [&](UiDriver& d) {
                EXPECT_TRUE(d.WaitUntil([&] { return done.load() || d.WaitForMessageBox(u"", 0) != nullptr; }, 30000,
                                        "the load"));
                boxed = !done.load();
                if (boxed) d.Answer(IDOK);
            });
        EXPECT_FALSE(boxed);
        EXPECT_EQ(loaded, TRUE);
    }
}

} // namespace
