// Data exchange: the float format and parse rules, a value whose box nobody
// typed over that keeps every digit, and a failed exchange that keeps the
// dialog open with the framework's message box.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowApi.h"

using platform::ui::FormatFloat;
using platform::ui::ParseFloat;

// FLT_DIG gives six significant digits, as printf's %g does: 123.4567 rounds to 123.457. 1234567
// needs seven digits, so it switches to exponent form 1.23457e+06. Trailing zeros are dropped, so
// 200 stays 200 and 0.0f prints as 0.
TEST(DataExchange, FloatsFormatWithSixSignificantDigits)
{
    struct Case {
        float value;
        const char16_t* text;
    } cases[] = {{200.0f, u"200"}, {123.4567f, u"123.457"},      {0.0286f, u"0.0286"},
                 {-1.5f, u"-1.5"}, {1234567.0f, u"1.23457e+06"}, {0.0f, u"0"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.value, FLT_DIG), c.text) << c.value;
}

// One reading for every number field (the pad, the input dialogs and the
// exchange): the whole text as a number pad types it. A PC keyboard types
// more: blanks, '+', exponents, commas, other scripts' digits are refused.
TEST(DataExchange, FloatParseReadsTheTextAsANumberPadTypesIt)
{
    // This is 1 followed by 400 zeros, far above the largest double (about 1.8e308), so the parse
    // must refuse it rather than return infinity.
    const std::u16string beyondDouble = std::u16string(u"1").append(400, u'0');
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    } cases[] = {
        {u"0.0", true, 0.0},
        {u"-3", true, -3.0},
        {u"5.", true, 5.0},
        {u".5", true, 0.5},
        {u"-.5", true, -0.5},
        {u"007", true, 7.0},
        {u"-0", true, 0.0},
        {u".0", true, 0.0},
        {u"-0.0", true, 0.0},
        {u".", true, 0.0},
        {u"-", true, 0.0},
        {u"-.", true, 0.0},
        {u"", false, 0},
        {u" 12.5", false, 0},
        {u"12.5 ", false, 0},
        {u"1 2", false, 0},
        {u"+5", false, 0},
        {u"1e3", false, 0},
        {u"1E1", false, 0},
        {u"1,5", false, 0},
        {u"12a", false, 0},
        {u"abc", false, 0},
        {u"inf", false, 0},
        {u"nan", false, 0},
        {u"0x10", false, 0},
        {u"1.2.3", false, 0},
        {u"--1", false, 0},
        {u"1-", false, 0},
        {u"\uFF15", false, 0},
        {u"\t5", false, 0},
        {beyondDouble.c_str(), false, 0},
    };
    for (const auto& c : cases) {
        // The -99 preset shows any parse that reports success without writing its output.
        double v = -99;
        SCOPED_TRACE(CStringA(c.text).GetString());
        EXPECT_EQ(ParseFloat(c.text, &v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
            // The zero rows include "-0", "-0.0", "-" and "-.". Every one of them must come back
            // as +0.0, not -0.0.
            if (c.value == 0.0) {
                EXPECT_FALSE(std::signbit(v)) << "a typed zero is stored without its sign";
            }
        }
    }
}

// allowSign alone decides whether a leading '-' is accepted, and a lone "-" reads as 0 like the
// float parse. Twenty nines exceed the long long maximum (about 9.2e18), so that text is refused
// instead of wrapping.
TEST(DataExchange, IntegerParseReadsTheTextAsANumberPadTypesIt)
{
    struct Case {
        const char16_t* text;
        bool allowSign;
        bool ok;
        long long value;
    } cases[] = {
        {u"5", false, true, 5},
        {u"-5", true, true, -5},
        {u"-5", false, false, 0},
        {u"-", true, true, 0},
        {u"007", false, true, 7},
        {u" 5", true, false, 0},
        {u"5 ", true, false, 0},
        {u"+5", true, false, 0},
        {u"5.0", true, false, 0},
        {u"1e1", true, false, 0},
        {u"1,5", true, false, 0},
        {u"", true, false, 0},
        {u"99999999999999999999", true, false, 0},
    };
    for (const auto& c : cases) {
        long long v = -99;
        SCOPED_TRACE(CStringA(c.text).GetString());
        EXPECT_EQ(platform::ui::ParseInteger(c.text, &v, c.allowSign), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

namespace
{

// Template 210 with a float box 1001 and a short box 1002 that must hold 0 to 100.
class DdxDlg : public CDialog
{
public:
    DdxDlg() : CDialog(210) {}
    float m_value = 123.4567f;
    short m_count = 3;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, m_value);
        DDX_Text(pDX, 1002, m_count);
        // The range check follows the exchange of the same box, so a failure there leaves the
        // focus on 1002.
        DDV_MinMaxShort(pDX, m_count, 0, 100);
    }
};

} // namespace

// Each step fills both boxes and presses Enter. Rows with a complaint expect a message box, after
// which the dialog stays up with the focus on the failing box. "70000" does not fit a short (max
// 32767), so it fails as an integer before any range check. "101" parses but fails the 0 to 100
// check. The value box is exchanged first, so a bad value is reported on 1001 whatever the count
// holds.
TEST(DataExchange, TextThatDoesNotParseKeepsTheDialogOpen)
{
    platform::testing::UiSession ui;
    DdxDlg dlg;
    struct Step {
        const char16_t* value;
        const char16_t* count;
        const char16_t* complaint; // the part of the message box text, or nullptr when OK closes
        int focusId;
    } steps[] = {
        {u"1e1", u"3", u"数字", 1001},     {u" 5", u"3", u"数字", 1001},        {u"2.5", u"+7", u"整数", 1002},
        {u"2.5", u"70000", u"整数", 1002}, {u"2.5", u"101", u"0 和 100", 1002}, {u"2.5", u"7", nullptr, 0},
    };
    CString shown;
    INT_PTR r = ui.Run([&] { return dlg.DoModal(); },
                       [&](platform::testing::UiDriver& d) {
                           HWND h = d.WaitForDialog(210, 5000);
                           ASSERT_TRUE(h);
                           // Captures the first text shown: 123.4567f formatted to six digits
                           // gives 123.457.
                           shown = d.Text(210, 1001);
                           for (const auto& s : steps) {
                               d.OnUi([&] {
                                   ::SetDlgItemText(h, 1001, s.value);
                                   ::SetDlgItemText(h, 1002, s.count);
                                   ::SetFocus(::GetDlgItem(h, 1001));
                               });
                               d.PressKey(VK_RETURN);
                               // A row without a complaint is the one whose Enter closes the
                               // dialog, so the loop ends there.
                               if (!s.complaint) break;
                               HWND box = d.WaitForMessageBox(s.complaint, 5000);
                               ASSERT_TRUE(box) << CStringA(s.complaint).GetString();
                               d.PressKey(VK_RETURN);
                               // The focus is only checked once the box is gone and the dialog is
                               // active again.
                               ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(box); }, 5000, "box closed"));
                               EXPECT_TRUE(d.FindDialog(210)) << "the dialog stays open";
                               EXPECT_EQ(::GetDlgCtrlID(d.FocusedControl()), s.focusId);
                           }
                       });
    EXPECT_EQ(shown, u"123.457");
    EXPECT_EQ(r, IDOK);
    EXPECT_FLOAT_EQ(dlg.m_value, 2.5f);
    EXPECT_EQ(dlg.m_count, 7);
}

namespace
{

class DigitsDlg : public CDialog
{
public:
    DigitsDlg() : CDialog(210) {}
    float m_value = 0.0f;
    double m_depth = 0.0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, m_value);
        DDX_Text(pDX, 1002, m_depth);
    }
};

} // namespace

// An unchanged box keeps the member's exact value. Text equal to what was shown counts as
// unchanged even if typed again, while "120.0110", though the same number, is new text and is
// parsed to 120.011f.
TEST(DataExchange, AValueWhoseBoxWasNotTypedOverKeepsEveryDigit)
{
    // Six digits show this as 120.011, so parsing the shown text back would give 120.011f, a
    // different float.
    constexpr float kValue = 120.01096f;
    constexpr double kDepth = 0.12345678901234567;
    struct Case {
        const char* what;
        const char16_t* typed; // into the float's box; nullptr: nothing
        float value;           // the member afterwards
    } cases[] = {
        {"nothing typed", nullptr, kValue},
        {"the shown text typed again", u"120.011", kValue},
        {"another text of the same number", u"120.0110", 120.011f},
        {"a new value", u"80.5", 80.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh session and dialog, so text typed in one case cannot reach the
        // next.
        platform::testing::UiSession ui;
        DigitsDlg dlg;
        ASSERT_TRUE(dlg.Create(210));
        dlg.m_value = kValue;
        dlg.m_depth = kDepth;
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        CString shown;
        dlg.GetDlgItem(1001)->GetWindowText(shown);
        EXPECT_EQ(shown, u"120.011");
        if (c.typed) dlg.GetDlgItem(1001)->SetWindowText(c.typed);
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m_value, c.value);
        // 0.12345678901234567 carries 17 significant digits. A 15-digit rendering, parsed back,
        // would not give the same double, so equality holds only if the untouched box keeps the
        // member.
        EXPECT_EQ(dlg.m_depth, kDepth) << "a double shown to 15 digits";
    }
}
