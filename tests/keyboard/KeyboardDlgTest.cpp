// The keyboard inside the test program, driven by taps: what arrives in the
// focused edit (through key events of the input queue, translated by the edit's
// loop), shift and its lock, candidate pages, the numeric keypad, held
// Backspace, English mode and a caller's block read by address.
#include <gtest/gtest.h>

#include <vector>

#include "keyboard/KeyboardDlg.h"
#include "keyboard/KeyboardResource.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "tests/keyboard/KeyboardTestHost.h"

namespace
{

constexpr UINT SHIFT = IDC_KEY_SHIFT;
constexpr UINT KEY_POINT = IDC_KEY_POINT;
constexpr UINT SPACE = IDC_KEY_SPACE;
constexpr UINT BACK = IDC_KEY_BACK;
constexpr UINT MINUS = IDC_KEY_MINUS;
constexpr UINT PINYIN = IDC_KEY_PINYIN;

constexpr UINT K(char c)
{
    return IDC_KEY_A + static_cast<UINT>(c - 'a');
}

constexpr UINT D(int d)
{
    return d == 0 ? IDC_KEY_0 : IDC_KEY_1 + static_cast<UINT>(d - 1);
}

// Fourteen candidates: pages of six, six and two.
const char16_t kZhong[] = u"中种重众钟终忠肿仲锺衷冢舯螽";

class KeyboardDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Open());
        pinyin.SetAt(u"zhong", kZhong);
        pinyin.SetAt(u"a", u"啊阿");
    }

    void TearDown() override
    {
        if (keyboard.GetSafeHwnd()) keyboard.DestroyWindow();
        host.DestroyWindow();
    }

    // What Keyboard_ShowKeyboard does for the modeless keyboard.
    void Show(int kind, int language = 0, int limit = 10, CValueRange range = CValueRange())
    {
        param = MakeParam(kind, language, limit, range, false, 0, 240, 640, 240);
        ASSERT_TRUE(keyboard.CreateKeyboard(&host));
        CWnd* edit = host.GetDlgItem(CKeyboardHostDlg::IDC_FIRST);
        edit->SetFocus();
        keyboard.BeginInput(&param, kind, CRect(0, 240, 640, 480), edit->GetSafeHwnd(), host.GetSafeHwnd());
        if (language == 1) keyboard.SetEnglishCaptions();
        keyboard.Present();
        edit->SendMessage(EM_SETSEL, 0, -1);
        if (language == 1) keyboard.ApplyEnglish();
        ui.PumpUntilIdle();
    }

    void Tap(UINT id)
    {
        ASSERT_TRUE(ui.Driver().Tap(CKeyboardDlg::IDD, id)) << id;
        ui.PumpUntilIdle();
    }

    void Taps(const std::vector<UINT>& ids)
    {
        for (UINT id : ids)
            Tap(id);
    }

    CString Caption(UINT id) { return ui.Driver().Text(CKeyboardDlg::IDD, id); }
    bool Visible(UINT id) { return ui.Driver().IsVisible(CKeyboardDlg::IDD, id); }
    bool Enabled(UINT id) { return ui.Driver().IsEnabled(CKeyboardDlg::IDD, id); }

    CString Candidates()
    {
        CString shown;
        for (UINT id = IDC_CANDIDATE_1; id <= IDC_CANDIDATE_6; ++id)
            shown += Caption(id).IsEmpty() ? u"_" : Caption(id);
        return shown;
    }

    CPoint CentreOf(UINT id)
    {
        CRect r = ui.Driver().WindowRect(CKeyboardDlg::IDD, id);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    platform::testing::UiSession ui;
    CKeyboardHostDlg host;
    CMapStringToString pinyin;
    KeyboardParam param{};
    CKeyboardDlg keyboard{&pinyin};
};

} // namespace

TEST_F(KeyboardDlgTest, TypesIntoTheFocusedEdit)
{
    struct Case {
        const char* name;
        int kind;
        const char16_t* before; // the edit's text, caret at its end
        std::vector<UINT> keys;
        const char16_t* after;
    } cases[] = {
        {"letters", 0, u"", {K('a'), K('b'), K('c')}, u"abc"},
        {"shift is one shot", 0, u"", {SHIFT, K('a'), K('b')}, u"Ab"},
        {"shift twice is off", 0, u"", {SHIFT, SHIFT, K('a')}, u"a"},
        {"shifted digits type the US symbols",
         0,
         u"",
         {SHIFT, D(1), SHIFT, D(2), SHIFT, D(3), SHIFT, D(4), SHIFT, D(5), SHIFT, D(6), SHIFT, D(7)},
         u"!@#$%^&"},
        {"shifted 8, 9 and 0", 0, u"", {SHIFT, D(8), SHIFT, D(9), SHIFT, D(0)}, u"_-+"},
        {"digits, point, space", 0, u"", {D(1), KEY_POINT, D(5), SPACE, D(2)}, u"1.5 2"},
        {"the point lets go of a one-shot shift before it", 0, u"", {SHIFT, KEY_POINT, K('a'), K('b')}, u".ab"},
        {"backspace", 0, u"xy", {K('a'), BACK, BACK}, u"x"},
        {"a second point is ignored in a decimal", 1, u"", {D(1), D(2), KEY_POINT, D(5), KEY_POINT, D(7)}, u"12.57"},
        {"minus at the start is typed", 1, u"", {MINUS, D(3)}, u"-3"},
        {"minus goes in front, the caret stays", 1, u"25", {MINUS, D(0)}, u"-250"},
        {"a second minus does nothing", 3, u"-25", {MINUS}, u"-25"},
        {"12 digits: the next replaces the last (14 - 2)", 1, u"123456789012", {D(3)}, u"123456789013"},
        {"two decimals: 15 characters", 1, u"123456789012.34", {D(5)}, u"123456789012.35"},
        {"one decimal of two: room to 15", 1, u"123456789012.3", {D(4)}, u"123456789012.34"},
        {"the point makes room at 15", 2, u"12345678901234", {KEY_POINT}, u"12345678901234."},
        {"integers: 18 digits", 3, u"123456789012345678", {D(9)}, u"123456789012345679"},
        {"integers: minus makes room at 18", 3, u"123456789012345678", {MINUS}, u"-12345678901234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.kind, 0, 2);
        host.Prepare(c.before);
        Taps(c.keys);
        EXPECT_EQ(host.Text(), CString(c.after));
        keyboard.DestroyWindow();
    }
}

TEST_F(KeyboardDlgTest, EveryKeyButOkReplacesTheSelection)
{
    Show(0);
    host.Prepare(u"old");
    host.GetDlgItem(CKeyboardHostDlg::IDC_FIRST)->SendMessage(EM_SETSEL, 0, -1);
    Tap(K('x'));
    EXPECT_EQ(host.Text(), CString(u"x"));

    // The shift key removes a selection too; the shifted letter then goes where it was.
    host.Prepare(u"hello");
    host.GetDlgItem(CKeyboardHostDlg::IDC_FIRST)->SendMessage(EM_SETSEL, 1, 3);
    Tap(SHIFT);
    EXPECT_EQ(host.Text(), CString(u"hlo"));
    Tap(K('a'));
    EXPECT_EQ(host.Text(), CString(u"hAlo"));

    host.GetDlgItem(CKeyboardHostDlg::IDC_FIRST)->SendMessage(EM_SETSEL, 1, 3);
    Tap(IDC_KEY_OK);
    EXPECT_EQ(host.Text(), CString(u"hAlo"));
    int start = 0, end = 0;
    host.Selection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    Tap(IDC_KEY_CANCEL);
    EXPECT_EQ(host.Text(), CString(u"ho"));
    EXPECT_EQ(host.m_done, (std::vector<WPARAM>{KEYBOARD_DONE_OK, KEYBOARD_DONE_CANCEL}));
}

TEST_F(KeyboardDlgTest, ShiftHeldLocksUntilPressedAgain)
{
    Show(0);
    host.Prepare(u"");
    const CPoint shift = CentreOf(SHIFT);
    ui.Driver().StylusDown(shift.x, shift.y);
    ASSERT_TRUE(ui.PumpUntil([&] { return keyboard.m_nCapsLock != 0; }, 5000));
    ui.Driver().StylusUp(shift.x, shift.y);
    ui.PumpUntilIdle();
    EXPECT_EQ(Caption(K('q')), CString(u"Q"));
    Taps({K('a'), K('b'), D(1)});
    EXPECT_EQ(host.Text(), CString(u"AB!"));
    Taps({SHIFT, K('c')});
    EXPECT_EQ(host.Text(), CString(u"AB!c"));
    EXPECT_EQ(keyboard.m_nCapsLock, 0);
    EXPECT_EQ(Caption(K('q')), CString(u"q"));
}

TEST_F(KeyboardDlgTest, PinyinCandidatesInPagesOfSix)
{
    Show(0);
    host.Prepare(u"");
    Tap(PINYIN);
    EXPECT_EQ(Caption(PINYIN), CString(u"Eng"));
    EXPECT_TRUE(Visible(IDC_COMPOSITION));
    EXPECT_FALSE(Enabled(SHIFT));
    EXPECT_FALSE(Enabled(KEY_POINT));
    EXPECT_EQ(Caption(K('a')), CString(u"A"));

    Taps({K('z'), K('h'), K('o'), K('n'), K('g')});
    EXPECT_EQ(Caption(IDC_COMPOSITION), CString(u"zhong"));
    EXPECT_EQ(host.Text(), CString(u"")) << "pinyin letters are not typed";
    struct Page {
        UINT key;
        const char16_t* shown;
        bool prev, next;
    } pages[] = {
        {0, u"中种重众钟终", false, true},
        {IDC_PAGE_NEXT, u"忠肿仲锺衷冢", true, true},
        {IDC_PAGE_NEXT, u"舯螽____", true, false},
        {IDC_PAGE_PREV, u"忠肿仲锺衷冢", true, true},
    };
    for (const Page& p : pages) {
        if (p.key) Tap(p.key);
        EXPECT_EQ(Candidates(), CString(p.shown));
        EXPECT_EQ(Enabled(IDC_PAGE_PREV), p.prev);
        EXPECT_EQ(Enabled(IDC_PAGE_NEXT), p.next);
    }
    Tap(IDC_CANDIDATE_1 + 1);
    EXPECT_EQ(host.Text(), CString(u"肿"));
    EXPECT_EQ(Caption(IDC_COMPOSITION), CString(u""));
    EXPECT_EQ(Candidates(), CString(u"______"));

    // Space takes the first candidate; with none it is a space.
    Taps({K('a'), SPACE});
    EXPECT_EQ(host.Text(), CString(u"肿啊"));
    Tap(SPACE);
    EXPECT_EQ(host.Text(), CString(u"肿啊 "));

    // An unknown pinyin keeps its letters; Backspace takes them back one by one.
    Taps({K('z'), K('z')});
    EXPECT_EQ(Caption(IDC_COMPOSITION), CString(u"zz"));
    EXPECT_EQ(Candidates(), CString(u"______"));
    Tap(BACK);
    EXPECT_EQ(Caption(IDC_COMPOSITION), CString(u"z"));
    EXPECT_EQ(host.Text(), CString(u"肿啊 "));

    // Leaving pinyin mode clears the bar.
    Tap(PINYIN);
    EXPECT_FALSE(Visible(IDC_COMPOSITION));
    EXPECT_EQ(Caption(IDC_COMPOSITION), CString(u""));
    EXPECT_EQ(Caption(PINYIN), CString(u"拼"));
    EXPECT_TRUE(Enabled(SHIFT));
    Tap(K('b'));
    EXPECT_EQ(host.Text(), CString(u"肿啊 b"));
}

TEST_F(KeyboardDlgTest, NumericKeypadKeysByKind)
{
    struct Case {
        int kind;
        bool point, minus;
    } cases[] = {{1, true, true}, {2, true, false}, {3, false, true}, {4, false, false}, {9, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Show(c.kind);
        EXPECT_EQ(Enabled(KEY_POINT), c.point);
        EXPECT_EQ(Enabled(MINUS), c.minus);
        EXPECT_TRUE(Visible(MINUS));
        EXPECT_TRUE(Visible(D(5)));
        for (UINT hidden : std::initializer_list<UINT>{K('a'), SHIFT, SPACE, PINYIN, IDC_COMPOSITION, IDC_CANDIDATE_1})
            EXPECT_FALSE(Visible(hidden)) << hidden;
        keyboard.DestroyWindow();
    }
    Show(0);
    EXPECT_FALSE(Visible(MINUS));
    EXPECT_FALSE(Visible(IDC_COMPOSITION));
    EXPECT_TRUE(Visible(K('a')));
}

TEST_F(KeyboardDlgTest, HeldBackspaceDeletesTowardsTheStart)
{
    Show(0);
    host.Prepare(u"abcde", 3);
    const CPoint back = CentreOf(BACK);
    ui.Driver().StylusDown(back.x, back.y);
    ASSERT_TRUE(ui.PumpUntil([&] { return host.Text() == CString(u"de"); }, 5000)) << host.Text().ToAnsi();
    ASSERT_TRUE(ui.PumpUntil([&] { return keyboard.m_nDelPos == 0; }, 1000));
    ui.Driver().StylusUp(back.x, back.y);
    ui.PumpUntilIdle();
    // The release types one more Backspace, at the start: nothing left to delete.
    EXPECT_EQ(host.Text(), CString(u"de"));
    int start = -1, end = -1;
    host.Selection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(keyboard.m_nBackHeld, 0);

    // A short press is one Backspace.
    host.Prepare(u"xyz");
    Tap(BACK);
    EXPECT_EQ(host.Text(), CString(u"xy"));
}

TEST_F(KeyboardDlgTest, EnglishCaptionsAndNoPinyinToggle)
{
    Show(0, 1);
    EXPECT_EQ(Caption(BACK), CString(u"BS"));
    EXPECT_EQ(Caption(IDC_KEY_OK), CString(u"OK"));
    EXPECT_EQ(Caption(IDC_KEY_CANCEL), CString(u"Cancel"));
    EXPECT_FALSE(Visible(PINYIN));
    const CRect space = ui.Driver().WindowRect(CKeyboardDlg::IDD, SPACE);
    EXPECT_EQ(space.left, 0);
    EXPECT_EQ(space.right, 96 + 320);
    EXPECT_EQ(space.top, 240 + 4 * 48);
    EXPECT_EQ(space.Height(), 48);
}

TEST_F(KeyboardDlgTest, ReadsTheCallersBlockOnEveryKeyAndPaint)
{
    Show(1, 0, 2, CValueRange(0.0, 100.0));
    host.Prepare(u"123456789012");
    param.nLimit = 0; // room for 14 digits now
    Tap(D(3));
    EXPECT_EQ(host.Text(), CString(u"1234567890123"));

    HBRUSH first = CreateSolidBrush(RGB(1, 2, 3));
    HBRUSH second = CreateSolidBrush(RGB(4, 5, 6));
    HDC dc = GetDC(keyboard.GetSafeHwnd());
    const HWND ok = ::GetDlgItem(keyboard.GetSafeHwnd(), IDC_KEY_OK);
    for (auto [brush, text] : {std::pair{first, RGB(200, 0, 0)}, std::pair{second, RGB(0, 200, 0)}}) {
        param.hbrButton = brush;
        param.crText = text;
        const LRESULT got =
            keyboard.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(ok));
        EXPECT_EQ(reinterpret_cast<HBRUSH>(got), brush);
        EXPECT_EQ(GetTextColor(dc), text);
    }
    ReleaseDC(keyboard.GetSafeHwnd(), dc);
    DeleteObject(first);
    DeleteObject(second);
}
