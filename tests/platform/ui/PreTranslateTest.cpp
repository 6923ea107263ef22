// The pre-translation chain: the application first (which may rewrite the
// message), then the window chain from the target up, and what is dispatched is
// the rewritten message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"

namespace
{

std::vector<std::string> g_order;

// The testing programs' keypad filter, in miniature: F9 becomes a stylus press
// and release on the focused control, keeping wParam and lParam.
class RemapApp : public CWinApp
{
public:
    POINT lastPt{-1, -1};
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
            g_order.push_back("app");
            lastPt = pMsg->pt;
            if (pMsg->wParam == VK_F9) pMsg->message = pMsg->message == WM_KEYDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        }
        return CWinApp::PreTranslateMessage(pMsg);
    }
};

class SpyButton : public CButton
{
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message >= WM_KEYDOWN && pMsg->message <= WM_LBUTTONUP) g_order.push_back("button");
        return FALSE;
    }
};

class PanelDlg : public CDialog
{
public:
    PanelDlg() : CDialog(240) {}
    int clicks = 0;
    UINT stateAtClick = 0;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message >= WM_KEYDOWN && pMsg->message <= WM_LBUTTONUP) g_order.push_back("dialog");
        return CDialog::PreTranslateMessage(pMsg);
    }
    void OnF9Button()
    {
        ++clicks;
        g_order.push_back("clicked");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PanelDlg, CDialog)
ON_BN_CLICKED(1006, OnF9Button)
END_MESSAGE_MAP()

} // namespace

TEST(PreTranslate, KeyRewrittenIntoStylusPressClicksFocusedButtonOnRelease)
{
    platform::testing::UiSession ui;
    RemapApp app;
    PanelDlg dlg;
    ASSERT_TRUE(dlg.Create(240));
    app.m_pMainWnd = &dlg;
    SpyButton button;
    ASSERT_TRUE(button.SubclassDlgItem(1006, &dlg));
    button.SetFocus();
    ui.PumpUntilIdle();

    // A tap somewhere first: every later message carries that point.
    CRect r;
    dlg.GetWindowRect(&r);
    ui.Driver().TapAt(r.left + 250, r.top + 150);
    ui.PumpUntilIdle();
    g_order.clear();

    ui.Driver().KeyDown(VK_F9);
    ui.PumpUntilIdle();
    EXPECT_EQ(dlg.clicks, 0) << "a press alone does not click";
    EXPECT_TRUE(button.GetState() & BST_PUSHED) << "the press is visible before the click";
    EXPECT_EQ(button.GetSafeHwnd(), ::GetFocus());

    ui.Driver().KeyUp(VK_F9);
    ui.PumpUntilIdle();
    EXPECT_EQ(dlg.clicks, 1);
    EXPECT_FALSE(button.GetState() & BST_PUSHED);
    const std::vector<std::string> expected = {"app", "button", "dialog", "app", "button", "dialog", "clicked"};
    EXPECT_EQ(g_order, expected);
    EXPECT_EQ(app.lastPt.x, r.left + 250);
    EXPECT_EQ(app.lastPt.y, r.top + 150);
    app.m_pMainWnd = nullptr;
}

TEST(PreTranslate, CharactersPassTheRemapUntouched)
{
    platform::testing::UiSession ui;
    RemapApp app;
    PanelDlg dlg;
    ASSERT_TRUE(dlg.Create(240));
    CWnd* edit = dlg.GetDlgItem(1005);
    edit->EnableWindow(TRUE);
    edit->SetWindowText(u"");
    edit->SetFocus();
    ui.PumpUntilIdle();
    // 'P' typed: WM_CHAR 'p' has the number of F1 (112) but is no key message.
    ui.Driver().TypeText(u"p");
    ui.PumpUntilIdle();
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, u"p");
    EXPECT_EQ(dlg.clicks, 0);
}
