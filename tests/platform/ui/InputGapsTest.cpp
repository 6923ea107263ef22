// Input as the loops take it: stylus moves coalesce without crossing a press or
// release, the key state follows the key messages taken (whoever consumes them)
// and keybd_event even with no window to receive it, a character made by
// TranslateMessage comes before input queued after its key-down, and the data
// exchange keeps to the C locale whatever the process locale is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Input.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/CommaLocale.h"

using platform::ui::Stylus;
using platform::ui::StylusInput;

namespace
{

struct Seen {
    UINT message;
    WPARAM wParam;
    POINT client;
    POINT msgPos; // GetMessagePos when handled: MSG.pt of the message taken
};

bool IsStylus(UINT m)
{
    return m == WM_LBUTTONDOWN || m == WM_MOUSEMOVE || m == WM_LBUTTONUP;
}

class StylusDlg : public CDialog
{
public:
    StylusDlg() : CDialog(210) {}
    std::vector<Seen> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (IsStylus(message) || message == WM_USER + 5) {
            const DWORD pos = GetMessagePos();
            seen.push_back({message,
                            wParam,
                            {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))},
                            {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))}});
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

// A free spot of the dialog's client area (no control there), in screen coordinates.
POINT FreeSpot(CWnd& dlg)
{
    CRect rc;
    dlg.GetClientRect(&rc);
    POINT p{rc.right - 12, rc.bottom - 6};
    dlg.ClientToScreen(&p);
    return p;
}

QPoint Q(POINT p, int dx = 0, int dy = 0)
{
    return QPoint(p.x + dx, p.y + dy);
}

std::vector<UINT> Messages(const std::vector<Seen>& seen)
{
    std::vector<UINT> out;
    for (const auto& s : seen)
        if (IsStylus(s.message)) out.push_back(s.message);
    return out;
}

// A shown dialog that notes the stylus messages it gets, and a spot inside it
// with no control under it.
class StylusMoves : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Create(210));
        dlg.ShowWindow(SW_SHOW);
        ui.PumpUntilIdle();
        p = FreeSpot(dlg);
    }

    platform::testing::UiSession ui;
    StylusDlg dlg;
    POINT p{};
};

} // namespace

TEST_F(StylusMoves, QueuedWithoutPumpingArriveAsOneAtTheLastPoint)
{
    POINT origin{0, 0};
    dlg.ClientToScreen(&origin);

    StylusInput(Stylus::Down, Q(p, -8, -4));
    for (int i = 1; i <= 6; ++i)
        StylusInput(Stylus::Move, Q(p, -8 + i, -4 + i / 2));
    ui.PumpUntilIdle();

    ASSERT_EQ(Messages(dlg.seen), (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE}));
    const Seen& move = dlg.seen[1];
    EXPECT_EQ(move.wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(move.client.x, p.x - 2 - origin.x);
    EXPECT_EQ(move.client.y, p.y - 1 - origin.y);
    EXPECT_EQ(move.msgPos.x, p.x - 2) << "MSG.pt is the newest position too";
    EXPECT_EQ(move.msgPos.y, p.y - 1);
    StylusInput(Stylus::Up, Q(p, -2, -1));
    ui.PumpUntilIdle();
}

TEST_F(StylusMoves, PressOrReleaseBetweenMovesKeepsBothMovesInOrder)
{

    // Moves are only made while the stylus is down: move, release, press, move.
    StylusInput(Stylus::Down, Q(p));
    StylusInput(Stylus::Move, Q(p, -1, 0));
    StylusInput(Stylus::Move, Q(p, -2, 0));
    StylusInput(Stylus::Up, Q(p, -2, 0));
    StylusInput(Stylus::Down, Q(p, -5, 0));
    StylusInput(Stylus::Move, Q(p, -6, 0));
    StylusInput(Stylus::Up, Q(p, -6, 0));
    ui.PumpUntilIdle();

    const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP,
                                        WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
    ASSERT_EQ(Messages(dlg.seen), expected);
    EXPECT_EQ(dlg.seen[1].msgPos.x, p.x - 2);
    EXPECT_EQ(dlg.seen[4].msgPos.x, p.x - 6);
}

TEST_F(StylusMoves, CoalesceAcrossPostedMessagesKeepingTheirPlace)
{

    // A posted message is not input: the move before it takes the newer
    // position, and the key-down after it stops the coalescing.
    StylusInput(Stylus::Down, Q(p));
    StylusInput(Stylus::Move, Q(p, -1, 0));
    dlg.PostMessage(WM_USER + 5, 0, 0);
    StylusInput(Stylus::Move, Q(p, -3, 0));
    keybd_event(VK_F13, 0, 0, 0);
    StylusInput(Stylus::Move, Q(p, -4, 0));
    ui.PumpUntilIdle();
    keybd_event(VK_F13, 0, KEYEVENTF_KEYUP, 0);
    StylusInput(Stylus::Up, Q(p, -4, 0));
    ui.PumpUntilIdle();

    std::vector<UINT> order;
    for (const auto& s : dlg.seen)
        order.push_back(s.message);
    const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_USER + 5, WM_MOUSEMOVE, WM_LBUTTONUP};
    ASSERT_EQ(order, expected);
    EXPECT_EQ(dlg.seen[1].msgPos.x, p.x - 3);
    EXPECT_EQ(dlg.seen[3].msgPos.x, p.x - 4);
}

// ---- key state --------------------------------------------------------------------------------

namespace
{

// An application whose filter eats every shift key message before the window
// chain sees it, as a program's keypad filter may.
class ShiftEatingApp : public CWinApp
{
public:
    int eaten = 0;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) && pMsg->wParam == VK_SHIFT) {
            ++eaten;
            return TRUE;
        }
        return CWinApp::PreTranslateMessage(pMsg);
    }
    // The application's own loop step (CWinThread::PumpMessage) until nothing is queued.
    void PumpQueued()
    {
        MSG m;
        for (int n = 0; n < 200 && ::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_QUIT; ++n)
            PumpMessage();
    }
};

bool Down(SHORT state)
{
    return state < 0;
}

} // namespace

TEST(InputGaps, ShiftFromKeybdEventWithNoWindowStillCounts)
{
    platform::testing::UiSession ui;
    ui.PumpUntilIdle();
    ASSERT_EQ(::GetFocus(), nullptr);
    ASSERT_EQ(::GetActiveWindow(), nullptr);

    keybd_event(VK_SHIFT, 0, 0, 0);
    EXPECT_TRUE(Down(GetAsyncKeyState(VK_SHIFT)));
    EXPECT_TRUE(Down(GetKeyState(VK_SHIFT)));
    ui.PumpUntilIdle();
    EXPECT_TRUE(Down(GetKeyState(VK_SHIFT))) << "stays in force until the key-up";

    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_FALSE(Down(GetAsyncKeyState(VK_SHIFT)));
    EXPECT_FALSE(Down(GetKeyState(VK_SHIFT)));
}

TEST(InputGaps, ShiftEatenByTheApplicationStillShiftsTheNextCharacter)
{
    platform::testing::UiSession ui;
    ShiftEatingApp app;
    CDialog dlg(210);
    ASSERT_TRUE(dlg.Create(210));
    dlg.ShowWindow(SW_SHOW);
    CWnd* edit = dlg.GetDlgItem(1001);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText(u"");
    edit->SetFocus();
    app.PumpQueued();

    keybd_event(VK_SHIFT, 0, 0, 0);
    app.PumpQueued();
    EXPECT_EQ(app.eaten, 1);
    EXPECT_TRUE(Down(GetKeyState(VK_SHIFT)));

    keybd_event('Q', 0, 0, 0);
    keybd_event('Q', 0, KEYEVENTF_KEYUP, 0);
    app.PumpQueued();
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    app.PumpQueued();
    EXPECT_EQ(app.eaten, 2);
    EXPECT_FALSE(Down(GetKeyState(VK_SHIFT)));
    EXPECT_FALSE(Down(GetAsyncKeyState(VK_SHIFT)));

    keybd_event('Q', 0, 0, 0);
    keybd_event('Q', 0, KEYEVENTF_KEYUP, 0);
    app.PumpQueued();
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, u"Qq");
}

// ---- WM_CHAR ahead of later input -------------------------------------------------------------

namespace
{

class KeySpyEdit : public CEdit
{
public:
    std::vector<std::pair<UINT, WPARAM>> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN || message == WM_CHAR) seen.emplace_back(message, wParam);
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

} // namespace

TEST(InputGaps, CharacterComesBeforeInputQueuedAfterItsKeyDown)
{
    platform::testing::UiSession ui;
    CDialog dlg(210);
    ASSERT_TRUE(dlg.Create(210));
    dlg.ShowWindow(SW_SHOW);
    KeySpyEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(1001, &dlg));
    edit.SetWindowText(u"xy");
    edit.SetFocus();
    edit.SetSel(0, 0);
    ui.PumpUntilIdle();

    // Both key-downs queued before the loop takes either.
    keybd_event('A', 0, 0, 0);
    keybd_event(VK_RIGHT, 0, 0, 0);
    ui.PumpUntilIdle();
    keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_RIGHT, 0, KEYEVENTF_KEYUP, 0);
    ui.PumpUntilIdle();

    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYDOWN, VK_RIGHT}};
    EXPECT_EQ(edit.seen, expected);
    // Typed at the caret, then the caret moved on: "ax|y".
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, u"axy");
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    edit.UnsubclassWindow();
}

// ---- data exchange under a comma locale -------------------------------------------------------

namespace
{

class FloatDlg : public CDialog
{
public:
    FloatDlg() : CDialog(210) {}
    float m_value = 123.4567f;
    double m_depth = 0.0286;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, m_value);
        DDX_Text(pDX, 1002, m_depth);
    }
};

} // namespace

TEST(InputGaps, DataExchangeUsesTheCLocaleWhateverTheProcessLocale)
{
    platform::testing::UiSession ui;
    r8test::CommaNumbers comma(ui.Image().Root());
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma here, and none could be made";

    FloatDlg dlg;
    ASSERT_TRUE(dlg.Create(210));
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    CString value, depth;
    dlg.GetDlgItem(1001)->GetWindowText(value);
    dlg.GetDlgItem(1002)->GetWindowText(depth);
    EXPECT_EQ(value, u"123.457");
    EXPECT_EQ(depth, u"0.0286");

    dlg.GetDlgItem(1001)->SetWindowText(u"1.5");
    dlg.GetDlgItem(1002)->SetWindowText(u"2.25");
    ASSERT_TRUE(dlg.UpdateData(TRUE)) << "a decimal point parses";
    EXPECT_FLOAT_EQ(dlg.m_value, 1.5f);
    EXPECT_DOUBLE_EQ(dlg.m_depth, 2.25);
}
