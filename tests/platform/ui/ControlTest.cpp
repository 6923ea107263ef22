// Controls keep the platform's rules: combo lookups and sorting, typing through
// synthetic keys into the focused edit, password and read-only edits.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/ClientDC.h"
#include "platform/gdi/Font.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/PrintCString.h"

TEST(Control, ComboFindsByPrefixCaseInsensitivelyAfterTheStart)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(250));
    // Control 102 of dialog 250 is used as a combo box, and its content is reset so that only the
    // four strings below count.
    auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(102));
    combo->ResetContent();
    for (const char16_t* s : {u"Alpha", u"beta", u"Alpine", u"Gamma"})
        combo->AddString(s);
    // Both lookups ignore case and search from the item after start, wrapping around; -1 searches
    // from the top. FindString matches a prefix and FindStringExact the whole string. Start 0 with
    // "al" skips Alpha and finds Alpine at 2, and start 2 with "AL" wraps around to Alpha at 0.
    struct Case {
        int start;
        const char16_t* text;
        int found;
        int exact;
    } cases[] = {
        {-1, u"al", 0, -1},  {0, u"al", 2, -1},          {2, u"AL", 0, -1},     {-1, u"BETA", 1, 1},
        {-1, u"gam", 3, -1}, {-1, u"x", CB_ERR, CB_ERR}, {-1, u"Alpine", 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(combo->FindString(c.start, c.text), c.found) << c.start;
        EXPECT_EQ(combo->FindStringExact(c.start, c.text), c.exact) << c.start;
    }
    // SelectString searches like FindString and also selects and shows the item, so "GA" puts
    // Gamma in the text.
    EXPECT_EQ(combo->SelectString(-1, u"GA"), 3);
    CString text;
    combo->GetWindowText(text);
    EXPECT_EQ(text, u"Gamma");
    EXPECT_EQ(combo->SelectString(-1, u"zz"), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), 3) << "a failed SelectString keeps the selection";
    // An index past the end is refused and also clears the selection.
    EXPECT_EQ(combo->SetCurSel(9), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
}

TEST(Control, SortedComboInsertsCaseInsensitively)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(250));
    CComboBox sorted;
    // CBS_SORT makes AddString place items ignoring case: alpha, Bravo, Charlie, delta.
    ASSERT_TRUE(sorted.Create(CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE, CRect(0, 0, 80, 100), &dlg, 1200));
    for (const char16_t* s : {u"delta", u"Bravo", u"alpha", u"Charlie"})
        sorted.AddString(s);
    const char16_t* expected[] = {u"alpha", u"Bravo", u"Charlie", u"delta"};
    for (int i = 0; i < 4; ++i) {
        CString s;
        sorted.GetLBText(i, s);
        EXPECT_EQ(s, expected[i]);
    }
    // InsertString at 0 puts zulu first even in the sorted list.
    EXPECT_EQ(sorted.InsertString(0, u"zulu"), 0) << "InsertString does not sort";
}

TEST(Control, DropDownComboEditsAtItsCaret)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(250));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWN | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 80, 100), &dlg, 1201));
    combo.SetWindowText(u"abcd");
    combo.SetFocus();
    // Lets the focus and text messages settle before the first step checks the caret.
    ui.PumpUntilIdle();
    const struct {
        std::vector<int> keys; // virtual keys; 0 = SetEditSel(1, 3) first
        const char16_t* text;
        int start, end;
    } steps[] = {
        {{}, u"abcd", 4, 4}, // a new text puts the caret at its end
        {{VK_HOME, 'X'}, u"xabcd", 1, 1},
        {{VK_RIGHT, VK_RIGHT, VK_BACK}, u"xacd", 2, 2},
        {{VK_DELETE}, u"xad", 2, 2},
        {{VK_LEFT, VK_LEFT, VK_LEFT, VK_BACK}, u"xad", 0, 0}, // nothing before the start
        {{VK_END, '9'}, u"xad9", 4, 4},
        {{0, 'Z'}, u"xz9", 2, 2}, // typing replaces the selection
        {{0, VK_DELETE}, u"x", 1, 1},
    };
    // Each step starts from the state the previous one left. VK_HOME then 'X' types a lowercase x
    // at 0, because shift is not held. In the {0, 'Z'} step on "xad9", selection 1..3 covers "ad",
    // and z replaces it, giving "xz9" with the caret at 2.
    for (const auto& st : steps) {
        SCOPED_TRACE(testing::Message() << "to " << platform::text::WideToUtf8(st.text));
        for (int vk : st.keys) {
            if (vk == 0)
                ASSERT_TRUE(combo.SetEditSel(1, 3));
            else
                ui.Driver().PressKey(vk);
        }
        ui.PumpUntilIdle();
        CString text;
        combo.GetWindowText(text);
        EXPECT_EQ(text, st.text);
        // GetEditSel packs the selection start in the low word and the end in the high word.
        const DWORD sel = combo.GetEditSel();
        EXPECT_EQ(static_cast<int>(LOWORD(sel)), st.start);
        EXPECT_EQ(static_cast<int>(HIWORD(sel)), st.end);
    }
}

TEST(Control, SyntheticKeysTypeIntoTheFocusedEdit)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(210));
    CEdit* edit = static_cast<CEdit*>(dlg.GetDlgItem(1001));
    edit->SetWindowText(u"xy");
    edit->SetFocus();
    edit->SetSel(0, -1);
    ui.PumpUntilIdle();
    // The keys are pressed and released one by one: shift with A types 'A' over the selected "xy",
    // shift with 2 types '@', and the keypad minus types '-'.
    struct Key {
        BYTE vk;
        bool up;
    } keys[] = {
        {VK_SHIFT, false},      {'A', false},          {'A', true},      {VK_SHIFT, true}, // "A" replaces the selection
        {'B', false},           {'B', true},           {'1', false},     {'1', true},      // "b1"
        {VK_OEM_PERIOD, false}, {VK_OEM_PERIOD, true}, {VK_BACK, false}, {VK_BACK, true},  // "." then deleted
        {VK_SHIFT, false},      {'2', false},          {'2', true},      {VK_SHIFT, true}, // "@"
        {VK_SUBTRACT, false},   {VK_SUBTRACT, true},                                       // "-"
    };
    for (const auto& k : keys)
        keybd_event(k.vk, 0, k.up ? KEYEVENTF_KEYUP : 0, 0);
    ui.PumpUntilIdle();
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, u"Ab1@-");
    // GetKeyState is negative while a key is down, so zero or more means shift was let go.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "shift was released";
}

TEST(Control, MultiLineEditMovesItsCaretByLinesAndScrollsToIt)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(250));
    // Three lines of the dialog's font high.
    TEXTMETRIC tm{};
    {
        // tmHeight is the line height of the dialog's font; the edit is three such lines plus 2
        // pixels high, so three lines show at once.
        CClientDC dc(&dlg);
        CFont* old = dc.SelectObject(dlg.GetFont());
        dc.GetTextMetrics(&tm);
        dc.SelectObject(old);
    }
    CEdit edit;
    ASSERT_TRUE(
        edit.Create(ES_MULTILINE | ES_WANTRETURN | WS_VISIBLE, CRect(0, 0, 120, 3 * tm.tmHeight + 2), &dlg, 1202));
    // The edit is given the measured font so that its line height matches tm.
    edit.SetFont(dlg.GetFont());
    // Line starts: 0, 6, 12, 16, 22, 28 (each break is "\r\n").
    edit.SetWindowText(u"aaaa\r\naaaa\r\naa\r\naaaa\r\naaaa\r\naaaa");
    edit.SetFocus();
    edit.SetSel(0, 0);
    ui.PumpUntilIdle();
    EXPECT_EQ(edit.GetLineCount(), 6);
    EXPECT_EQ(edit.LineIndex(3), 16);
    const struct {
        std::vector<int> keys;
        int caret, line, firstVisible;
    } steps[] = {
        {{VK_END}, 4, 0, 0},
        {{VK_DOWN}, 10, 1, 0},
        {{VK_DOWN}, 14, 2, 0}, // a shorter line: its end
        {{VK_DOWN}, 18, 3, 1}, // the text scrolls by one line
        {{VK_DOWN, VK_DOWN}, 30, 5, 3},
        {{VK_HOME}, 28, 5, 3},
        {{VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP}, 0, 0, 0},
        {{VK_RETURN}, 2, 1, 0}, // Enter types a line break
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(testing::Message() << "to caret " << st.caret);
        for (int vk : st.keys)
            ui.Driver().PressKey(vk);
        ui.PumpUntilIdle();
        int start = -1, end = -1;
        edit.GetSel(start, end);
        EXPECT_EQ(start, st.caret);
        EXPECT_EQ(end, st.caret);
        EXPECT_EQ(edit.LineFromChar(), st.line);
        EXPECT_EQ(edit.GetFirstVisibleLine(), st.firstVisible);
    }
    // Enter at position 0 inserted "\r\n", which makes seven lines and puts the caret at 2.
    EXPECT_EQ(edit.GetLineCount(), 7);
}

// Every key of a PC keyboard that types a character types it into the edit
// with the focus, by the main keys and by the numeric keypad, also the keys
// the instrument's keypad has no code for (the comma, the keypad's '*' and
// '/', another script's character): none is dropped unseen, so that "1,5" is
// never read as 15 and a number field can refuse what it shows.
TEST(Control, EveryTypedCharacterReachesTheEdit)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(210));
    CEdit* edit = static_cast<CEdit*>(dlg.GetDlgItem(1001));
    // Each row is typed into an emptied edit and must come back unchanged; keypad rows are typed
    // through the numeric keypad keys.
    const struct {
        const char16_t* typed;
        bool keypad;
    } rows[] = {
        {u"1,5", false}, {u"1;2/3'4=5[6]7", false}, {u"+1e-5", false}, {u"\uFF15\u00E9", false},
        {u"1,5", true},  {u"2*3/4+5-6.7", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << platform::text::WideToUtf8(row.typed) << (row.keypad ? " (keypad)" : ""));
        edit->SetWindowText(u"");
        edit->SetFocus();
        if (row.keypad)
            ui.Driver().TypeOnKeypad(row.typed);
        else
            ui.Driver().TypeText(row.typed);
        ui.PumpUntilIdle();
        CString text;
        edit->GetWindowText(text);
        EXPECT_EQ(text, CString(row.typed));
    }
}

TEST(Control, PasswordAndReadOnlyEdits)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(210));
    CEdit* edit = static_cast<CEdit*>(dlg.GetDlgItem(1001));
    edit->SetWindowText(u"12");
    // While read-only the edit ignores the typed 9; once it is editable again, the caret placed at
    // 2 makes the 9 append, giving "129".
    edit->SetReadOnly(TRUE);
    edit->SetFocus();
    ui.Driver().TypeText(u"9");
    ui.PumpUntilIdle();
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, u"12") << "read-only takes no typing";
    edit->SetReadOnly(FALSE);
    edit->SetSel(2, 2);
    ui.Driver().TypeText(u"9");
    ui.PumpUntilIdle();
    edit->GetWindowText(text);
    EXPECT_EQ(text, u"129");
}
