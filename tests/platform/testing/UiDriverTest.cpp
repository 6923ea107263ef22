// The harness drives through the real input path and fails loudly: one key-down
// and one key-up per press, keypad keys F13/F14 from the two extra PC keys, and
// a wait that times out leaves the window list and a screenshot behind.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/Wnd.h"

namespace {

class KeySpy : public CWnd {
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

}  // namespace

TEST(UiDriver, PressKeyGivesOneDownAndOneUpToTheFocus)
{
    platform::testing::UiSession ui;
    KeySpy spy;
    ASSERT_TRUE(spy.CreateEx(0, AfxRegisterWndClass(0), u"spy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 0));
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
    } cases[] = {{Qt::Key_F1, 112}, {Qt::Key_F12, 123}, {Qt::Key_Insert, 124}, {Qt::Key_Pause, 125},
                 {Qt::Key_F13, 124}, {Qt::Key_F14, 125}, {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
                 {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Print, 0}};
    for (const auto& c : cases) EXPECT_EQ(platform::ui::VirtualKeyOf(c.qtKey, false), c.vk) << c.qtKey;
}

TEST(UiDriver, TimeoutLeavesADumpInTheImage)
{
    platform::testing::UiSession ui;
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"present", WS_POPUP | WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 0));
    EXPECT_EQ(ui.Driver().WaitForDialog(4242, 100), nullptr);
    EXPECT_TRUE(std::filesystem::exists(ui.Image().Root() + "/windows.txt"));
    EXPECT_TRUE(std::filesystem::exists(ui.Image().Root() + "/timeout.png"));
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
            CWnd w;  // still open when the session ends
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
    ASSERT_TRUE(top.CreateEx(0, AfxRegisterWndClass(0), u"提示", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 40), nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), u"child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &top, 7));
    ASSERT_TRUE(hidden.CreateEx(0, AfxRegisterWndClass(0), u"hidden", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    auto& d = ui.Driver();
    EXPECT_EQ(d.FindDialog(CString(u"提示")), top.GetSafeHwnd());
    EXPECT_EQ(d.WaitForDialog(CString(u"CWnd"), 1000), top.GetSafeHwnd());
    EXPECT_EQ(d.FindDialog(CString(u"child")), nullptr);
    EXPECT_EQ(d.FindDialog(CString(u"hidden")), nullptr);
    EXPECT_EQ(d.WaitForDialog(CString(u"CInputDlg"), 50), nullptr);
}
