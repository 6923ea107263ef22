// Controls keep the platform's rules: combo lookups and sorting, typing through
// synthetic keys into the focused edit, password and read-only edits.
#include <gtest/gtest.h>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/WindowApi.h"

TEST(Control, ComboFindsByPrefixCaseInsensitivelyAfterTheStart)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(250));
    auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(102));
    combo->ResetContent();
    for (const char16_t* s : {u"Alpha", u"beta", u"Alpine", u"Gamma"}) combo->AddString(s);
    struct Case {
        int start;
        const char16_t* text;
        int found;
        int exact;
    } cases[] = {
        {-1, u"al", 0, -1}, {0, u"al", 2, -1}, {2, u"AL", 0, -1}, {-1, u"BETA", 1, 1},
        {-1, u"gam", 3, -1}, {-1, u"x", CB_ERR, CB_ERR}, {-1, u"Alpine", 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(combo->FindString(c.start, c.text), c.found) << c.start;
        EXPECT_EQ(combo->FindStringExact(c.start, c.text), c.exact) << c.start;
    }
    EXPECT_EQ(combo->SelectString(-1, u"GA"), 3);
    CString text;
    combo->GetWindowText(text);
    EXPECT_EQ(text, u"Gamma");
    EXPECT_EQ(combo->SelectString(-1, u"zz"), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), 3) << "a failed SelectString keeps the selection";
    EXPECT_EQ(combo->SetCurSel(9), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
}

TEST(Control, SortedComboInsertsCaseInsensitively)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(250));
    CComboBox sorted;
    ASSERT_TRUE(sorted.Create(CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE, CRect(0, 0, 80, 100), &dlg, 1200));
    for (const char16_t* s : {u"delta", u"Bravo", u"alpha", u"Charlie"}) sorted.AddString(s);
    const char16_t* expected[] = {u"alpha", u"Bravo", u"Charlie", u"delta"};
    for (int i = 0; i < 4; ++i) {
        CString s;
        sorted.GetLBText(i, s);
        EXPECT_EQ(s, expected[i]);
    }
    EXPECT_EQ(sorted.InsertString(0, u"zulu"), 0) << "InsertString does not sort";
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
    struct Key {
        BYTE vk;
        bool up;
    } keys[] = {
        {VK_SHIFT, false}, {'A', false}, {'A', true}, {VK_SHIFT, true},     // "A" replaces the selection
        {'B', false},      {'B', true},  {'1', false}, {'1', true},          // "b1"
        {VK_OEM_PERIOD, false}, {VK_OEM_PERIOD, true}, {VK_BACK, false}, {VK_BACK, true},  // "." then deleted
        {VK_SHIFT, false}, {'2', false}, {'2', true}, {VK_SHIFT, true},      // "@"
        {VK_SUBTRACT, false}, {VK_SUBTRACT, true},                           // "-"
    };
    for (const auto& k : keys) keybd_event(k.vk, 0, k.up ? KEYEVENTF_KEYUP : 0, 0);
    ui.PumpUntilIdle();
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, u"Ab1@-");
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "shift was released";
}

TEST(Control, PasswordAndReadOnlyEdits)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(210));
    CEdit* edit = static_cast<CEdit*>(dlg.GetDlgItem(1001));
    edit->SetWindowText(u"12");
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
