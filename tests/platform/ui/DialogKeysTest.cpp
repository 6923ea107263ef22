// IsDialogMessage: Enter and Esc reach the command handlers (also with a hidden
// default button), Tab follows the template order, and a page inside a dialog
// leaves Esc and Enter to the dialog that holds it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowApi.h"

namespace
{

class InputDlg : public CDialog
{
public:
    InputDlg() : CDialog(202) {}
    int confirmed = 0;
    int cancelled = 0;
    int other = 0;
    void OnConfirm()
    {
        ++confirmed;
        EndDialog(IDOK);
    }
    void OnSecond()
    {
        ++cancelled;
        EndDialog(7); // what the prompt's second button reports
    }
    void OnOther()
    {
        ++other;
        EndDialog(1003);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(InputDlg, CDialog)
ON_BN_CLICKED(IDOK, OnConfirm)
ON_BN_CLICKED(IDCANCEL, OnSecond)
ON_BN_CLICKED(1003, OnOther)
END_MESSAGE_MAP()

} // namespace

TEST(DialogKeys, EnterAndEscGoThroughTheCommandHandlers)
{
    struct Case {
        int key;
        bool focusOther;
        INT_PTR result;
        int confirmed, cancelled, other;
    } cases[] = {
        {VK_RETURN, false, IDOK, 1, 0, 0}, // OK is hidden: Enter still runs its handler
        {VK_ESCAPE, false, 7, 0, 1, 0},    // Esc is a command, never a silent reject
        {VK_RETURN, true, 1003, 0, 0, 1},  // Enter on a focused push button presses it
    };
    for (const auto& c : cases) {
        platform::testing::UiSession ui;
        InputDlg dlg;
        INT_PTR r = ui.Run([&] { return dlg.DoModal(); },
                           [&](platform::testing::UiDriver& d) {
                               ASSERT_TRUE(d.WaitForDialog(202, 5000));
                               EXPECT_FALSE(d.IsVisible(202, IDOK));
                               if (c.focusOther) d.OnUi([&] { ::SetFocus(d.FindControl(202, 1003)); });
                               d.PressKey(c.key);
                           });
        EXPECT_EQ(r, c.result) << c.key;
        EXPECT_EQ(dlg.confirmed, c.confirmed);
        EXPECT_EQ(dlg.cancelled, c.cancelled);
        EXPECT_EQ(dlg.other, c.other);
    }
}

TEST(DialogKeys, TabFollowsTemplateOrderAmongVisibleEnabledStops)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(203));
    dlg.ShowWindow(SW_SHOW);
    ui.PumpUntilIdle();
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), 10) << "OnInitDialog TRUE focuses the first tab stop";
    std::vector<int> forward;
    for (int i = 0; i < 4; ++i) {
        ui.Driver().PressKey(VK_TAB);
        ui.PumpUntilIdle();
        forward.push_back(::GetDlgCtrlID(::GetFocus()));
    }
    EXPECT_EQ(forward, (std::vector<int>{12, 15, 1, 10}));
    ui.Driver().KeyDown(VK_SHIFT);
    ui.Driver().PressKey(VK_TAB);
    ui.Driver().KeyUp(VK_SHIFT);
    ui.PumpUntilIdle();
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), 1);
}

TEST(DialogKeys, CloseGivesCancel)
{
    platform::testing::UiSession ui;
    InputDlg dlg;
    INT_PTR r = ui.Run([&] { return dlg.DoModal(); },
                       [&](platform::testing::UiDriver& d) {
                           HWND h = d.WaitForDialog(202, 5000);
                           ASSERT_TRUE(h);
                           d.OnUi([&] { ::PostMessage(h, WM_CLOSE, 0, 0); });
                       });
    EXPECT_EQ(r, 7);
    EXPECT_EQ(dlg.cancelled, 1);
}

namespace
{

// A page: a child dialog that would end itself, were a key to reach it.
class PageDlg : public CDialog
{
public:
    PageDlg() : CDialog(204) {}
    int ended = 0;
    int pressed = 0;
    void OnOK() override
    {
        ++ended;
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        ++ended;
        CDialog::OnCancel();
    }
    void OnNew() { ++pressed; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PageDlg, CDialog)
ON_BN_CLICKED(1012, OnNew)
END_MESSAGE_MAP()

} // namespace

TEST(DialogKeys, APageLeavesEscAndEnterToTheDialogThatHoldsIt)
{
    struct Case {
        const char* what;
        int key;
        int focus; // the page's control with the focus
        int confirmed, cancelled, pressed;
        int focusAfter; // the page's control with the focus afterwards (0: the dialog ended)
    } cases[] = {
        {"Esc on the page's edit cancels the dialog", VK_ESCAPE, 1011, 0, 1, 0, 0},
        {"Enter on the page's edit confirms the dialog", VK_RETURN, 1011, 1, 0, 0, 0},
        {"Enter on the page's own button presses it", VK_RETURN, 1012, 0, 0, 1, 1012},
        {"Tab stays among the page's controls", VK_TAB, 1011, 0, 0, 0, 1012},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::UiSession ui;
        InputDlg holder;
        ASSERT_TRUE(holder.Create(202));
        PageDlg page;
        ASSERT_TRUE(page.Create(204, &holder));
        holder.ShowWindow(SW_SHOW);
        page.ShowWindow(SW_SHOW);
        page.GetDlgItem(c.focus)->SetFocus();
        ui.PumpUntilIdle();
        ui.Driver().PressKey(c.key);
        ui.PumpUntilIdle();
        EXPECT_EQ(page.ended, 0) << "the page ended itself";
        EXPECT_TRUE(page.IsWindowVisible() || !holder.IsWindowVisible()) << "the page left its dialog blank";
        EXPECT_EQ(holder.confirmed, c.confirmed);
        EXPECT_EQ(holder.cancelled, c.cancelled);
        EXPECT_EQ(page.pressed, c.pressed);
        if (c.focusAfter) {
            EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), c.focusAfter);
            EXPECT_EQ(::GetParent(::GetFocus()), page.GetSafeHwnd());
        }
    }
}
