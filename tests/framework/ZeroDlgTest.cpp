// The zero calibration: the zero-time formula and its limit, and the dialog
// through the real pump: sketches by value, the keyboard opened by a tap on the
// time field with its text, kind, places, range and rectangle, what a confirmed
// or cancelled entry does, and OK and Cancel. The keyboard library is outside
// the framework: its entry point is replaced by a pad that keeps its contract
// (on confirmation it writes the accepted text into the focused control).
#include "framework/ZeroDlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>

#include "SmallTestSession.h"
#include "framework/TestApp.h"
#include "keyboard/KeyboardResource.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/HelperLibraries.h"

namespace
{

using platform::testing::UiDriver;
using smalltest::Session;

// ComputeZeroTime multiplies delay plus onset by the interval and subtracts the rod time: (400 +
// 600) x 0.025 - 20 = 5 and (10 + 20) x 409.6 = 12288. IsZeroTimeAccepted takes values up to 100
// µs, so 100 passes and 102.5 does not.
TEST(ZeroDlg, ZeroTimeFromTheRodsArrival)
{
    struct Case {
        LONG delay;
        int onset;
        float interval; // µs
        float rod;      // µs
        float zeroTime; // µs
        BOOL accepted;
    } cases[] = {
        // At 0.025 µs the integer part of interval x 100 would be 2 and give 20.0.
        {0, 1000, 0.025f, 0.0f, 25.0f, TRUE},     {400, 600, 0.025f, 20.0f, 5.0f, TRUE},
        {100, 300, 0.1f, 10.0f, 30.0f, TRUE},     {0, 4000, 0.025f, 0.0f, 100.0f, TRUE}, // the limit itself is taken
        {4000, 100, 0.025f, 0.0f, 102.5f, FALSE}, {0, 10, 0.4f, 5.0f, -1.0f, TRUE},      // below zero is taken as it is
        {10, 20, 409.6f, 0.0f, 12288.0f, FALSE},
    };
    for (const Case& c : cases) {
        const float t0 = CZeroDlg::ComputeZeroTime(c.delay, c.onset, c.interval, c.rod);
        EXPECT_FLOAT_EQ(t0, c.zeroTime) << c.delay << " + " << c.onset << " at " << c.interval;
        EXPECT_EQ(CZeroDlg::IsZeroTimeAccepted(t0), c.accepted) << t0;
    }
}

// The keyboard's entry point for one test: records the block, then answers as
// the modal pad does.
struct Pad {
    // These fields are statics because the app stores only a plain function pointer, Show, which
    // carries no object; they keep what the latest call saw.
    static inline std::string title;
    static inline KeyboardParam seen{};
    static inline int calls = 0;
    static inline int result = 1;
    static inline CString typed;

    // Copies the block and its title. Only for the confirmed answer 1 does it set the typed text
    // into the focused window, which is the tapped field; any other answer leaves the field
    // untouched.
    static INT Show(KeyboardParam* p)
    {
        ++calls;
        seen = *p;
        title = p->pszTitle ? p->pszTitle : "";
        if (result == 1) ::SetWindowText(::GetFocus(), typed);
        return result;
    }
    // Resets the call count and installs Show as the app's keyboard entry point; the destructor
    // clears the pointer so later tests start without it.
    Pad(int answer, const CString& text)
    {
        calls = 0;
        result = answer;
        typed = text;
        App().m_pfnShowKeyboard = &Show;
    }
    ~Pad() { App().m_pfnShowKeyboard = nullptr; }
    static CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }
};

// A snapshot of the dialog: the time field's text, whether the rod sketch (bitmap 1) is shown, and
// the rod time held in g_UiState.
struct Seen {
    CString edit;
    bool rodSketch = false;
    float uiValue = 0.0f;
};

// Runs through OnUi so the dialog and g_UiState are read on the thread that runs the dialog. The
// inner check requires the picture to show one of the two sketches and nothing else.
Seen Look(UiDriver& d, CZeroDlg& dlg)
{
    Seen s;
    d.OnUi([&] {
        dlg.GetDlgItemText(CZeroDlg::IDC_STD_TIME, s.edit);
        s.rodSketch = dlg.m_picSketch.GetBitmap() == static_cast<HBITMAP>(dlg.m_bmpSketch[1]);
        EXPECT_EQ(dlg.m_picSketch.GetBitmap(), static_cast<HBITMAP>(dlg.m_bmpSketch[s.rodSketch ? 1 : 0]));
        s.uiValue = g_UiState.m_fZeroRodTime;
    });
    return s;
}

// A stored 0 opens with the plain sketch and "0", and 25.5 opens with the rod sketch and "25.5",
// with no padding of decimals. Escape must leave the stored time as it was.
TEST(ZeroDlg, OpensWithTheStoredTimeAndItsSketch)
{
    struct Case {
        int language;
        float stored;
        const TCHAR* edit;
        bool rodSketch;
        const TCHAR* title;
        const TCHAR* label;
        const TCHAR* ok;
    } cases[] = {
        {0, 0.0f, u"0", false, u"调零提示", u"标准棒声时", u"调零"},
        {1, 25.5f, u"25.5", true, u"Zero adjustment", u"Standard Time", u"Zero"},
    };
    for (const Case& c : cases) {
        Session session(c.language);
        g_UiState.m_fZeroRodTime = c.stored;
        CZeroDlg dlg;
        Seen s;
        CString title, label, ok, sketchLabel;
        INT_PTR r = session.ui.Run([&] { return dlg.DoModal(); },
                                   [&](UiDriver& d) {
                                       d.WaitForDialog(CZeroDlg::IDD, 5000);
                                       s = Look(d, dlg);
                                       title = d.Text(CZeroDlg::IDD, 0);
                                       label = d.Text(CZeroDlg::IDD, 1146);
                                       ok = d.Text(CZeroDlg::IDD, IDOK);
                                       if (c.language == 1) {
                                           // Only the English run saves a screenshot.
                                           d.Screenshot(session.ShotPath("zero.png"));
                                       }
                                       d.PressKey(VK_ESCAPE);
                                   });
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_EQ(s.edit, c.edit);
        EXPECT_EQ(s.rodSketch, c.rodSketch);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(g_UiState.m_fZeroRodTime, c.stored);
    }
}

// A confirmed entry is written back with one decimal, the sketch is updated, and g_UiState takes
// the value at once. "999.99" shows as 1000.0 while 999.99 is stored, and a lone point stores 0
// with the plain sketch. A cancelled pad leaves field, sketch and value as they started.
TEST(ZeroDlg, KeyboardEntryIsStoredAtOnceAndSurvivesCancel)
{
    struct Case {
        int answer; // 1 confirmed, 2 cancelled
        const TCHAR* typed;
        const TCHAR* edit;
        bool rodSketch;
        float stored;
    } cases[] = {
        {1, u"25", u"25.0", true, 25.0f},
        {1, u".", u"0.0", false, 0.0f},
        {1, u"999.99", u"1000.0", true, 999.99f},
        {2, u"77", u"12.5", true, 12.5f}, // the keyboard cancelled: nothing changes
    };
    for (const Case& c : cases) {
        Session session(1);
        g_UiState.m_fZeroRodTime = 12.5f;
        // A known keyboard rectangle, so the block's position and size can be compared with it.
        g_UiState.m_rcKeyboard = CRect(-1, -1, 641, 481);
        Pad pad(c.answer, c.typed);
        CZeroDlg dlg;
        Seen s;
        INT_PTR r = session.ui.Run([&] { return dlg.DoModal(); },
                                   [&](UiDriver& d) {
                                       d.WaitForDialog(CZeroDlg::IDD, 5000);
                                       d.Tap(CZeroDlg::IDD, CZeroDlg::IDC_STD_TIME);
                                       // The snapshot waits until the pad has been called once, so
                                       // it sees the field after the entry.
                                       d.WaitUntil([&] { return Pad::calls == 1; }, 5000, "keyboard");
                                       s = Look(d, dlg);
                                       d.Tap(CZeroDlg::IDD, IDCANCEL);
                                   });
        EXPECT_EQ(r, IDCANCEL) << platform::text::WideToUtf8(c.typed);
        EXPECT_EQ(Pad::calls, 1) << platform::text::WideToUtf8(c.typed);
        EXPECT_EQ(Pad::title, "Input the standard time(0 - 1000\xA6\xCCs):"); // GBK μ
        EXPECT_EQ(Pad::seen.nInputKind, 2);
        EXPECT_EQ(Pad::seen.nLimit, 2);
        EXPECT_EQ(Pad::seen.valueMin.fValue, 0.0f);
        EXPECT_EQ(Pad::seen.valueMax.fValue, 1000.0f);
        EXPECT_EQ(Pad::seen.bModal, 1);
        // The rectangle is rebuilt from the block's origin, width and height so it can be compared
        // whole with m_rcKeyboard.
        EXPECT_EQ(CRect(Pad::seen.nX, Pad::seen.nY, Pad::seen.nX + Pad::seen.nWidth, Pad::seen.nY + Pad::seen.nHeight),
                  g_UiState.m_rcKeyboard);
        EXPECT_EQ(s.edit, c.edit) << platform::text::WideToUtf8(c.typed);
        EXPECT_EQ(s.rodSketch, c.rodSketch) << platform::text::WideToUtf8(c.typed);
        EXPECT_FLOAT_EQ(s.uiValue, c.stored) << platform::text::WideToUtf8(c.typed);
        // Cancel keeps what the keyboard stored.
        EXPECT_FLOAT_EQ(g_UiState.m_fZeroRodTime, c.stored) << platform::text::WideToUtf8(c.typed);
    }
}

// The same entry through the keyboard library itself: its modal pad, opened by
// the tap, types "25" into the time field.
TEST(ZeroDlg, TheKeyboardsPadTypesTheTime)
{
    // Language 0, so the real pad should show the Chinese title.
    Session session(0);
    CTestApp& app = *static_cast<CTestApp*>(AfxGetApp());
    // The helper libraries are installed into the session image and bound on the UI thread;
    // binding must succeed before the real pad can open.
    r8test::InstallHelperLibraries(session.ui.Image().Root());
    BOOL bound = FALSE;
    session.ui.Run([&] { return bound = app.BindHelperLibraries(); }, nullptr);
    ASSERT_TRUE(bound);
    g_UiState.m_fZeroRodTime = 0.0f;
    g_UiState.m_rcKeyboard = CRect(-1, -1, 641, 481);
    CZeroDlg dlg;
    Seen s;
    CString title;
    INT_PTR r = session.ui.Run([&] { return dlg.DoModal(); },
                               [&](UiDriver& d) {
                                   d.WaitForDialog(CZeroDlg::IDD, 5000);
                                   d.Tap(CZeroDlg::IDD, CZeroDlg::IDC_STD_TIME);
                                   ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, 5000));
                                   title = d.Text(IDD_MAINBOARD, IDC_PAD_TITLE);
                                   // The two offsets from IDC_KEY_1 are the keys that type "2" and
                                   // "5", and the OK key then confirms.
                                   for (UINT key : {IDC_KEY_1 + 1, IDC_KEY_1 + 4, IDC_KEY_OK}) {
                                       ASSERT_TRUE(d.Tap(IDD_KEYBOARD, key)) << key;
                                   }
                                   // The snapshot waits for the pad to close, so the field already
                                   // holds the entered text.
                                   d.WaitUntil([&] { return d.FindDialog(IDD_MAINBOARD) == nullptr; }, 5000, "pad");
                                   s = Look(d, dlg);
                                   // Return presses the dialog's default button, so this run ends
                                   // with IDOK and keeps 25.
                                   d.PressKey(VK_RETURN);
                               });
    r8test::UnbindHelperLibraries(app);
    EXPECT_EQ(title, u"请输入标准棒声时(0 - 1000μs):");
    EXPECT_EQ(s.edit, u"25.0");
    EXPECT_TRUE(s.rodSketch);
    EXPECT_EQ(r, IDOK);
    EXPECT_FLOAT_EQ(g_UiState.m_fZeroRodTime, 25.0f);
}

// OK reads the field. Text that is not a number raises a message box containing 数字 and keeps the
// dialog open with the stored time unchanged. A negative number is accepted and stored as it is.
TEST(ZeroDlg, OkTakesTheFieldAndAnUnreadableTextKeepsTheDialogOpen)
{
    Session session(0);
    g_UiState.m_fZeroRodTime = 0.0f;
    CZeroDlg dlg;
    bool stillOpen = false;
    float afterRefusal = -1.0f;
    INT_PTR r = session.ui.Run([&] { return dlg.DoModal(); },
                               [&](UiDriver& d) {
                                   d.WaitForDialog(CZeroDlg::IDD, 5000);
                                   d.OnUi([&] { dlg.SetDlgItemText(CZeroDlg::IDC_STD_TIME, u"1.2.3"); });
                                   d.Tap(CZeroDlg::IDD, IDOK);
                                   // The refusal's box is found by part of its text and answered
                                   // before the dialog is looked at again.
                                   ASSERT_TRUE(d.WaitForMessageBox(u"数字", 5000));
                                   d.Answer(IDOK);
                                   stillOpen = d.FindDialog(CZeroDlg::IDD) != nullptr;
                                   afterRefusal = g_UiState.m_fZeroRodTime;
                                   d.OnUi([&] { dlg.SetDlgItemText(CZeroDlg::IDC_STD_TIME, u"-3.5"); });
                                   d.Tap(CZeroDlg::IDD, IDOK);
                               });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(afterRefusal, 0.0f);
    EXPECT_EQ(r, IDOK);
    EXPECT_FLOAT_EQ(g_UiState.m_fZeroRodTime, -3.5f);
}

} // namespace
