// Which application object pre-translates in a loop: the one of the module state
// current in that loop. Inside a library export (AFX_MANAGE_STATE) the library's
// object sees the raw keys and the program's filter does not run; the walk of a
// library's loop stops at the top-level window of the target. In the program's
// loop, a window outside the main window's family still reaches the main
// window's filter as the last chance. A window's messages are handled in the
// state of the module that made it, whichever loop dispatches them: the
// program's window loads the program's resources while a library's dialog is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/ModuleState.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace
{

std::vector<std::string> g_seen;

bool KeyOf(const MSG* m, int vk)
{
    return m->message == WM_KEYDOWN && static_cast<int>(m->wParam) == vk;
}

class NamedApp : public CWinApp
{
public:
    explicit NamedApp(const char* name) : m_name(name) {}
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (KeyOf(pMsg, VK_F4)) g_seen.push_back(m_name);
        return CWinApp::PreTranslateMessage(pMsg);
    }
    const char* m_name;
};

class ModuleMainDlg : public CDialog
{
public:
    ModuleMainDlg() : CDialog(240) {}
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (KeyOf(pMsg, VK_F4)) g_seen.push_back("main");
        return CDialog::PreTranslateMessage(pMsg);
    }
};

class PadDlg : public CDialog
{
public:
    PadDlg() : CDialog(230) {}
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (KeyOf(pMsg, VK_F4)) {
            g_seen.push_back("pad");
            EndDialog(IDOK);
            return TRUE;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }
};

class FloatingWnd : public CWnd
{
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (KeyOf(pMsg, VK_F4)) g_seen.push_back("floating");
        return FALSE;
    }
};

// Notes the module state its messages are handled in.
class RecordingWnd : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP) seen = AfxGetModuleState();
        return CWnd::WindowProc(message, wParam, lParam);
    }
    AFX_MODULE_STATE* seen = nullptr;
};

// A library module with its own pad template (the program has one with the same
// id; the library's must be the one used inside the export).
HINSTANCE FakeLibrary()
{
    static int anchor;
    static bool registered =
        platform::res::RegisterScript(reinterpret_cast<HINSTANCE>(&anchor),
                                      "DIALOG 230 0 0 100 40\n"
                                      "  STYLE DS_SETFONT | WS_POPUP | WS_CAPTION\n"
                                      "  CAPTION \"pad\"\n"
                                      "  FONT 12 \"宋体\"\n"
                                      "  CONTROL 1 Button \"OK\" 8 8 40 14 WS_VISIBLE | WS_TABSTOP\n"
                                      "END\n",
                                      {}, nullptr);
    (void)registered;
    return reinterpret_cast<HINSTANCE>(&anchor);
}

} // namespace

TEST(ModuleStateLoop, LibraryLoopUsesTheLibrarysApplicationObject)
{
    platform::testing::UiSession ui;
    NamedApp library("library");
    AFX_MODULE_STATE* libraryState = platform::res::ModuleStateOf(FakeLibrary());
    libraryState->m_pCurrentWinApp = &library;
    NamedApp program("program");
    ModuleMainDlg main;
    ASSERT_TRUE(main.Create(240));
    program.m_pMainWnd = &main;
    g_seen.clear();
    CString padCaption;

    // The keyboard's export: its own state, its own modal pad owned by the host.
    INT_PTR r = ui.Run(
        [&] {
            AFX_MANAGE_STATE(libraryState);
            PadDlg pad;
            pad.m_pParentWnd = &main;
            return pad.DoModal();
        },
        [&](platform::testing::UiDriver& d) {
            ASSERT_TRUE(d.WaitForDialog(230, 5000));
            padCaption = d.Text(230, 0);
            d.PressKey(VK_F4);
        });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"library", "pad"}));
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    EXPECT_EQ(padCaption, u"pad") << "the library's own template";

    program.m_pMainWnd = nullptr;
    libraryState->m_pCurrentWinApp = nullptr;
}

TEST(ModuleStateLoop, EachWindowIsHandledInTheStateOfTheModuleThatMadeIt)
{
    platform::testing::UiSession ui;
    AFX_MODULE_STATE* libraryState = platform::res::ModuleStateOf(FakeLibrary());
    // A program's window (the battery indicator) updated while the library's pad is up.
    RecordingWnd programWnd;
    ASSERT_TRUE(programWnd.CreateEx(0, AfxRegisterWndClass(0), u"battery", WS_POPUP, CRect(0, 0, 20, 20), nullptr, 0));
    RecordingWnd libraryWnd;
    AFX_MODULE_STATE* inLoop = nullptr;
    INT_PTR r = ui.Run(
        [&] {
            AFX_MANAGE_STATE(libraryState);
            EXPECT_TRUE(
                libraryWnd.CreateEx(0, AfxRegisterWndClass(0), u"list", WS_POPUP, CRect(0, 0, 20, 20), nullptr, 0));
            PadDlg pad;
            return pad.DoModal();
        },
        [&](platform::testing::UiDriver& d) {
            ASSERT_TRUE(d.WaitForDialog(230, 5000));
            d.OnUi([&] {
                inLoop = AfxGetModuleState();
                ::SendMessage(programWnd.GetSafeHwnd(), WM_APP, 0, 0);
                ::SendMessage(libraryWnd.GetSafeHwnd(), WM_APP, 0, 0);
            });
            d.PressKey(VK_F4);
        });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(inLoop, libraryState) << "the pad's loop runs in the library's state";
    EXPECT_EQ(programWnd.seen, AfxGetAppModuleState()) << "the program's window, in the program's state";
    EXPECT_EQ(libraryWnd.seen, libraryState) << "the library's window, in the library's state";
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    libraryWnd.DestroyWindow();
    programWnd.DestroyWindow();
}

TEST(ModuleStateLoop, ProgramLoopGivesTheMainWindowTheLastChance)
{
    platform::testing::UiSession ui;
    NamedApp program("program");
    ModuleMainDlg main;
    ASSERT_TRUE(main.Create(240));
    program.m_pMainWnd = &main;
    FloatingWnd floating;
    ASSERT_TRUE(floating.CreateEx(0, AfxRegisterWndClass(0), u"floating", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50),
                                  nullptr, 0));
    floating.SetFocus();
    ui.PumpUntilIdle();
    g_seen.clear();
    ui.Driver().PressKey(VK_F4);
    ui.PumpUntilIdle();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"program", "floating", "main"}));
    program.m_pMainWnd = nullptr;
}
