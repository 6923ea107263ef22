/*
 * Checks the shared dialog helpers on a dialog built from template 300 inside a UiSession, whose
 * host image holds the files written with WriteHost. Language texts come from [String_CE] keys
 * named IDD300_ followed by a control id. Layout scaling is checked against doubled coordinates,
 * and the colour helpers against each CTLCOLOR kind. The subfolder and error-message helpers are
 * checked against files laid out in the image.
 */
#include "framework/DialogHelpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/LangText.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/system/SystemInfo.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "tests/support/TempImage.h"

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

// Relative paths land under the image root, so "Flash Disk/x" here is what the code under test
// opens as \Flash Disk\x.
void WriteHost(UiSession& ui, const std::string& relative, const std::string& bytes)
{
    r8test::WriteHostFile(ui.Image().Root() + "/" + relative, bytes);
}

TEST(DialogHelpers, ApplyLangToDialog_SetsOnlyNonEmptyTexts)
{
    UiSession ui;
    // Only [String_CE] keys for dialog 300 are applied: IDD301_1136 belongs to another dialog, so
    // control 1136 stays empty.
    WriteHost(
        ui, "Flash Disk/lang_Ch.ini",
        platform::text::WideToGbk(u"[String_CE]\r\nIDD300_Title=标题#换行符#二\r\nIDD300_1081=两行#换行符#文字\r\n"
                                  u"IDD300_1=\r\nIDD301_1136=别的对话框\r\n\r\n[String]\r\nIDD300_1019=不读\r\n"));
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(300));
    ApplyLangToDialog(&dlg, 300, u"\\Flash Disk\\lang_Ch.ini");
    CString text;
    dlg.GetWindowText(text);
    EXPECT_EQ(text, u"标题#换行符#二"); // titles keep the sequence
    // For controls the #换行符# marker becomes a newline.
    dlg.GetDlgItemText(1081, text);
    EXPECT_EQ(text, u"两行\n文字");
    dlg.GetDlgItemText(1, text);
    EXPECT_EQ(text, u"确定"); // empty value: the template's text
    dlg.GetDlgItemText(1136, text);
    EXPECT_EQ(text, u"");
    // A missing file changes nothing: the texts from the first call stay.
    ApplyLangToDialog(&dlg, 300, u"\\Flash Disk\\missing.ini");
    dlg.GetDlgItemText(1081, text);
    EXPECT_EQ(text, u"两行\n文字");
}

TEST(DialogHelpers, ScaleDialogControls_GivesTextControlsTheFontHeight)
{
    UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(300));
    // Going from 320 by 240 to the 640 by 480 target doubles both axes, so each expected edge is
    // the earlier value times 2.
    dlg.MoveWindow(0, 0, 320, 240, FALSE);
    CFont font;
    font.CreateFont(24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 32, u"宋体");
    struct Before {
        int id;
        CRect screen;
    };
    std::vector<Before> before;
    for (int id : {1081, 1136, 1, 1019, 1020}) {
        CRect r;
        dlg.GetDlgItem(id)->GetWindowRect(&r);
        before.push_back({id, r});
    }
    const CRect target(0, 0, 640, 480);
    ScaleDialogControls(&dlg, &font, target);
    CRect window;
    dlg.GetWindowRect(&window);
    EXPECT_EQ(window, target);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    for (const auto& b : before) {
        CRect now;
        CWnd* child = dlg.GetDlgItem(b.id);
        child->GetWindowRect(&now);
        dlg.ScreenToClient(&now);
        int top = static_cast<int>(b.screen.top * 2.0);
        EXPECT_EQ(now.top, top) << b.id;
        EXPECT_EQ(now.left, static_cast<int>(b.screen.left * 2.0)) << b.id;
        EXPECT_EQ(now.right, static_cast<int>(b.screen.right * 2.0)) << b.id;
        // Control 1019 gets the screen height less 88, 1020 keeps its scaled bottom, and the rest
        // get 32: a 1020 with top 10 and bottom 30 ends at top 20 with height 40.
        int height = b.id == 1019   ? screenHeight - 88
                     : b.id == 1020 ? static_cast<int>(b.screen.bottom * 2.0) - top
                                    : 32;
        EXPECT_EQ(now.Height(), height) << b.id;
        // Each child is left using the passed font.
        EXPECT_EQ(child->GetFont()->GetSafeHandle(), font.GetSafeHandle()) << b.id;
    }
}

TEST(DialogHelpers, CommonCtlColor_ColoursByKind)
{
    UiSession ui;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBrush dialogBrush(RGB(1, 2, 3)), buttonBrush(RGB(4, 5, 6));
    const COLORREF text = RGB(10, 20, 30), back = RGB(40, 50, 60), untouched = RGB(7, 7, 7);
    struct Case {
        UINT kind;
        COLORREF common; // background after CommonCtlColor
        COLORREF withButtonBrush;
        bool buttonBrushReturned;
    };
    // CommonCtlColor always returns the dialog brush and sets the text colour; the background
    // becomes back for message boxes, edits, list boxes and statics, yellow for buttons, and stays
    // for dialogs and scroll bars. The button-brush variant returns the button brush for buttons
    // and leaves their background as it was.
    const Case cases[] = {
        {CTLCOLOR_MSGBOX, back, back, false},
        {CTLCOLOR_EDIT, back, back, false},
        {CTLCOLOR_LISTBOX, back, back, false},
        {CTLCOLOR_STATIC, back, back, false},
        {CTLCOLOR_BTN, RGB(255, 255, 0), untouched, true},
        {CTLCOLOR_DLG, untouched, untouched, false},
        {CTLCOLOR_SCROLLBAR, untouched, untouched, false},
    };
    for (const auto& c : cases) {
        // Both colours are reset before each kind, so a colour left by the previous case cannot
        // pass.
        dc.SetBkColor(untouched);
        dc.SetTextColor(untouched);
        EXPECT_EQ(CommonCtlColor(&dc, nullptr, c.kind, text, dialogBrush, buttonBrush, back),
                  static_cast<HBRUSH>(dialogBrush));
        EXPECT_EQ(dc.GetTextColor(), text);
        EXPECT_EQ(dc.GetBkColor(), c.common) << c.kind;
        dc.SetBkColor(untouched);
        // This variant takes the text colour after the brushes, unlike CommonCtlColor.
        HBRUSH got = CtlColorWithButtonBrush(&dc, nullptr, c.kind, dialogBrush, buttonBrush, text, back);
        EXPECT_EQ(got, c.buttonBrushReturned ? static_cast<HBRUSH>(buttonBrush) : static_cast<HBRUSH>(dialogBrush));
        EXPECT_EQ(dc.GetBkColor(), c.withButtonBrush) << c.kind;
    }
}

TEST(DialogHelpers, FillSubfolderList_ListsOnlySubfolders)
{
    UiSession ui;
    WriteHost(ui, "Flash Disk/R8Data/R8Strength/工程A/c.QSW", "");
    WriteHost(ui, "Flash Disk/R8Data/R8Strength/file.txt", "");
    WriteHost(ui, "Flash Disk/R8Data/R8Strength/工程B/x", "");
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(300));
    auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(1019));
    combo->AddString(u"old");
    // The old entry is cleared, file.txt is skipped, and the two folders come back in order.
    FillSubfolderList(u"\\Flash Disk\\R8Data\\R8Strength\\", combo);
    std::vector<CString> names;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString s;
        combo->GetLBText(i, s);
        names.push_back(s);
    }
    EXPECT_EQ(names, (std::vector<CString>{u"工程A", u"工程B"}));
    FillSubfolderList(u"\\Flash Disk\\nowhere\\", combo);
    EXPECT_EQ(combo->GetCount(), 0);
    // A null combo box is passed with nothing checked afterwards; the call just has to return.
    FillSubfolderList(u"\\Flash Disk\\", nullptr);
}

TEST(DialogHelpers, ShowErrorMessage_FormatsTheReport)
{
    UiSession ui;
    WriteHost(
        ui, "Flash Disk/lang_Eng.ini",
        "[MSG_CE]\r\nMSG_133=Sorry! %s error,please reboot the detector!Error code:%d#\xbb\xbb\xd0\xd0\xb7\xfb#\r\n"
        "MSG_132=%d then %s\r\n");
    ui.Run(
        [&] {
            // The second argument picks the format: 1 formats with MSG_133 and 0 with MSG_132.
            ShowErrorMessage(17, u"Save", 1, u"\\Flash Disk\\lang_Eng.ini");
            ShowErrorMessage(18, u"Open", 0, u"\\Flash Disk\\lang_Eng.ini");
            ShowErrorMessage(19, u"Never", 2, u"\\Flash Disk\\lang_Eng.ini");
            return INT_PTR(0);
        },
        [&](UiDriver& d) {
            // MSG_133's %s and %d take the name and code, Save and 17, and the text ends in a
            // newline.
            ASSERT_NE(d.WaitForMessageBox(u"Sorry! Save error,please reboot the detector!Error code:17\n", 5000),
                      nullptr);
            d.PressKey(VK_RETURN);
            // The edited MSG_132 swaps the conversions: the built-in text is used.
            ASSERT_NE(d.WaitForMessageBox(u"Sorry! Open error, error code: 18", 5000), nullptr);
            d.PressKey(VK_RETURN);
        });
}

} // namespace
