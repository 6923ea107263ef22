// The message box through the real pump, in both languages: buttons, captions
// and places by mode, the result of each way out, and ShowPromptBox's styles.
#include "framework/PromptDlg.h"

#include <gtest/gtest.h>

#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/files/FileApi.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "tests/support/PrintCString.h"

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

// The folder that receives the language files; CreateDirectory makes one level per call, so the
// parent is created first.
constexpr const TCHAR* kFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";

// A fresh image with the program's language files, in the given language.
struct PromptSession {
    explicit PromptSession(int language)
    {
        CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
        CreateDirectory(kFolder, nullptr);
        WriteLanguageFiles(kFolder, TRUE);
        // In these cases language 0 shows the Chinese texts and 1 the English ones.
        g_UiState.SetLanguage(language);
    }
    // Each session puts the language back to 0, so later sessions and tests start from it.
    ~PromptSession() { g_UiState.SetLanguage(0); }
    UiSession ui;
};

// A snapshot of what the box shows, taken on the UI thread.
struct Shown {
    CString title, text, first, second;
    bool firstVisible = false, secondVisible = false, checkVisible = false, thirdVisible = false;
    CRect client, firstRect; // client coordinates of the box
};

// Waits up to 5000 for the box, then reads everything inside OnUi so that every window call runs
// on the UI thread that owns the dialog.
Shown Look(UiDriver& d, CPromptDlg& dlg)
{
    d.WaitForDialog(CPromptDlg::IDD, 5000);
    Shown s;
    d.OnUi([&] {
        dlg.GetWindowText(s.title);
        dlg.GetDlgItemText(CPromptDlg::IDC_PROMPT_TEXT, s.text);
        dlg.m_btnFirst.GetWindowText(s.first);
        dlg.m_btnSecond.GetWindowText(s.second);
        s.firstVisible = dlg.m_btnFirst.IsWindowVisible();
        s.secondVisible = dlg.m_btnSecond.IsWindowVisible();
        s.checkVisible = dlg.GetDlgItem(CPromptDlg::IDC_NO_MORE_PROMPT)->IsWindowVisible();
        s.thirdVisible = dlg.GetDlgItem(CPromptDlg::IDC_THIRD_BUTTON)->IsWindowVisible();
        dlg.GetClientRect(&s.client);
        dlg.m_btnFirst.GetWindowRect(&s.firstRect);
        // Converted to client coordinates so it can be compared with `client`.
        dlg.ScreenToClient(&s.firstRect);
    });
    return s;
}

// Modes 0, 4, 7 and -1 show Yes/No, modes 1 and 2 show OK alone and mode 3 shows OK/Cancel. In
// every mode Enter ends with IDOK and m_nResult 1.
TEST(PromptDlg, ModesShowTheirButtonsInEachLanguage)
{
    struct Case {
        int language;
        SHORT mode;
        const TCHAR* title;
        const TCHAR* first;
        const TCHAR* second; // nullptr: hidden
    } cases[] = {
        {0, 0, u"提示信息", u"是", u"否"},     {1, 0, u"Message", u"Yes", u"No"},
        {0, 1, u"提示信息", u"确定", nullptr}, {1, 1, u"Message", u"OK", nullptr},
        {0, 2, u"提示信息", u"确定", nullptr}, {1, 2, u"Message", u"OK", nullptr},
        {0, 3, u"提示信息", u"确定", u"取消"}, {1, 3, u"Message", u"OK", u"Cancel"},
        {0, 4, u"提示信息", u"是", u"否"},     {1, 7, u"Message", u"Yes", u"No"},
        {0, -1, u"提示信息", u"是", u"否"},
    };
    for (const auto& c : cases) {
        PromptSession session(c.language);
        CPromptDlg dlg;
        Shown s;
        INT_PTR r = session.ui.Run(
            [&] {
                // Mode and text travel through g_UiState, and they are set on the UI thread before
                // DoModal starts the dialog.
                g_UiState.m_nPromptMode = c.mode;
                g_UiState.m_strPromptText = u"文件已存在#1";
                return dlg.DoModal();
            },
            [&](UiDriver& d) {
                s = Look(d, dlg);
                d.PressKey(VK_RETURN);
            });
        const std::string what = "language " + std::to_string(c.language) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(r, IDOK) << what;
        EXPECT_EQ(dlg.m_nResult, 1) << what;
        EXPECT_EQ(s.title, c.title) << what;
        EXPECT_EQ(s.text, u"文件已存在#1") << what;
        EXPECT_TRUE(s.firstVisible) << what;
        EXPECT_EQ(s.first, c.first) << what;
        EXPECT_EQ(s.secondVisible, c.second != nullptr) << what;
        if (c.second) {
            EXPECT_EQ(s.second, c.second) << what;
        }
        // The check box and the third button stay hidden unless they are requested.
        EXPECT_FALSE(s.checkVisible) << what;
        EXPECT_FALSE(s.thirdVisible) << what;
    }
}

TEST(PromptDlg, OneButtonModesPlaceTheButton)
{
    // Mode 0 leaves the template's place; its width is what modes 1 and 2 split by.
    Shown shown[3];
    // `shown` is indexed by mode, so mode 0's entry serves as the reference below.
    for (SHORT mode : {0, 1, 2}) {
        PromptSession session(0);
        CPromptDlg dlg;
        session.ui.Run(
            [&] {
                g_UiState.m_nPromptMode = mode;
                g_UiState.m_strPromptText = u"";
                return dlg.DoModal();
            },
            [&](UiDriver& d) {
                shown[mode] = Look(d, dlg);
                d.PressKey(VK_RETURN);
            });
        // The template's placeholder never shows through an empty prompt.
        EXPECT_EQ(shown[mode].text, u"") << mode;
    }
    const int width = shown[0].firstRect.Width();
    const int height = shown[0].firstRect.Height();
    for (SHORT mode : {1, 2}) {
        const Shown& s = shown[mode];
        // Example: a client width of 300 and a button width of 90 give free 210. Mode 1 centres
        // the button at 105..195, and mode 2 puts it at 186..277 (210*8/9 and 300-23), so integer
        // division can widen it by one pixel.
        const int free = s.client.Width() - width;
        ASSERT_GT(free, 0);
        if (mode == 1) {
            EXPECT_EQ(s.firstRect.left, free / 2);
            EXPECT_EQ(s.firstRect.right, s.client.right - free / 2);
        } else {
            EXPECT_EQ(s.firstRect.left, free * 8 / 9);
            EXPECT_EQ(s.firstRect.right, s.client.right - free / 9);
        }
        // Both modes keep the template's button height and sit 10 pixels above the client's bottom
        // edge.
        EXPECT_EQ(s.firstRect.top, s.client.bottom - height - 10) << mode;
        EXPECT_EQ(s.firstRect.bottom, s.client.bottom - 10) << mode;
    }
}

TEST(PromptDlg, EachWayOutGivesItsResult)
{
    // Enter and an OK tap give IDOK and m_nResult 1, while Escape and a Cancel tap give IDCANCEL
    // and 2, also in mode 0 where the buttons read Yes/No and in the one-button mode 1.
    struct Case {
        SHORT mode;
        int key; // 0: tap `tap`
        UINT tap;
        INT_PTR result;
        int button;
    } cases[] = {
        {0, VK_RETURN, 0, IDOK, 1}, {0, VK_ESCAPE, 0, IDCANCEL, 2}, {0, 0, IDCANCEL, IDCANCEL, 2},
        {0, 0, IDOK, IDOK, 1},      {3, 0, IDCANCEL, IDCANCEL, 2},  {1, VK_ESCAPE, 0, IDCANCEL, 2},
        {1, VK_F9, 0, IDOK, 1}, // the keypad's click on the focused default button
    };
    for (const auto& c : cases) {
        PromptSession session(1);
        CPromptDlg dlg;
        INT_PTR r = session.ui.Run(
            [&] {
                g_UiState.m_nPromptMode = c.mode;
                g_UiState.m_strPromptText = u"Delete?";
                return dlg.DoModal();
            },
            [&](UiDriver& d) {
                d.WaitForDialog(CPromptDlg::IDD, 5000);
                // A key goes to the focused control, while a tap clicks the control with that ID
                // in the box.
                if (c.key)
                    d.PressKey(c.key);
                else
                    d.Tap(CPromptDlg::IDD, c.tap);
            });
        EXPECT_EQ(r, c.result) << c.mode << " " << c.key << " " << c.tap;
        EXPECT_EQ(dlg.m_nResult, c.button) << c.mode << " " << c.key << " " << c.tap;
    }
}

TEST(PromptDlg, NoMorePromptBoxOnlyWhenAsked)
{
    for (int asked : {0, 1}) {
        PromptSession session(0);
        CPromptDlg dlg;
        // The request has to be made before DoModal, for the box to decide on showing the check
        // box.
        dlg.m_bShowNoMorePrompt = asked;
        Shown s;
        session.ui.Run(
            [&] {
                g_UiState.m_nPromptMode = 2;
                g_UiState.m_strPromptText = u"电量低";
                return dlg.DoModal();
            },
            [&](UiDriver& d) {
                s = Look(d, dlg);
                // The check box is tapped only when it is shown, so m_bNoMorePrompt stays 0
                // otherwise.
                if (asked) d.Tap(CPromptDlg::IDD, CPromptDlg::IDC_NO_MORE_PROMPT);
                d.Tap(CPromptDlg::IDD, IDOK);
            });
        EXPECT_EQ(s.checkVisible, asked == 1);
        EXPECT_EQ(dlg.m_bNoMorePrompt, asked);
        EXPECT_EQ(dlg.m_nResult, 1);
    }
}

TEST(PromptDlg, TimerTicksCountDownBeforeTheText)
{
    PromptSession session(0);
    CPromptDlg dlg;
    std::vector<CString> texts;
    session.ui.Run(
        [&] {
            g_UiState.m_nPromptMode = 1;
            g_UiState.m_strPromptText = u"秒后关机";
            return dlg.DoModal();
        },
        [&](UiDriver& d) {
            d.WaitForDialog(CPromptDlg::IDD, 5000);
            d.OnUi([&] {
                for (int tick = 0; tick < 2; ++tick) {
                    // The messages are sent synchronously on the UI thread, so each text is read
                    // just after its tick is handled.
                    dlg.SendMessage(WM_TIMER, 5, 0);
                    CString text;
                    dlg.GetDlgItemText(CPromptDlg::IDC_PROMPT_TEXT, text);
                    texts.push_back(text);
                }
            });
            d.PressKey(VK_RETURN);
        });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], u"31秒后关机");
    EXPECT_EQ(texts[1], u"30秒后关机");
    // The last text shows 30 while the member is already 29, which fits each tick showing the
    // count and then lowering it by one.
    EXPECT_EQ(dlg.m_nCountDown, 29);
}

TEST(ShowPromptBox, StylesMapOntoModes)
{
    // MB_YESNO and any style that is not a mode show Yes/No, MB_OK shows OK alone, and 3 is taken
    // as mode 3. OK/Enter map to IDYES and Cancel/Escape to IDNO.
    struct Case {
        int style;
        int key; // 0: tap `tap`
        UINT tap;
        int result;
        bool second;
        const TCHAR* first;
    } cases[] = {
        {MB_YESNO, 0, IDOK, IDYES, true, u"是"},
        {MB_YESNO, 0, IDCANCEL, IDNO, true, u"是"},
        {MB_OK, VK_RETURN, 0, IDYES, false, u"确定"},
        {MB_OK, VK_ESCAPE, 0, IDNO, false, u"确定"},
        {3, 0, IDCANCEL, IDNO, true, u"确定"}, // a style that is also a mode is taken as it is
        {MB_ICONEXCLAMATION, VK_RETURN, 0, IDYES, true, u"是"},
    };
    for (const auto& c : cases) {
        PromptSession session(0);
        Shown s;
        int result = 0;
        session.ui.Run(
            [&] {
                // The title argument never appears: the caption is always the box's own. The
                // lambda returns 0 because the result is kept in `result`.
                result = ShowPromptBox(u"确定删除吗?", u"not shown", c.style);
                return 0;
            },
            [&](UiDriver& d) {
                d.WaitForDialog(CPromptDlg::IDD, 5000);
                // Control ID 0 reads the dialog's own caption.
                s.title = d.Text(CPromptDlg::IDD, 0);
                s.text = d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
                s.first = d.Text(CPromptDlg::IDD, IDOK);
                s.secondVisible = d.IsVisible(CPromptDlg::IDD, IDCANCEL);
                if (c.key)
                    d.PressKey(c.key);
                else
                    d.Tap(CPromptDlg::IDD, c.tap);
            });
        EXPECT_EQ(result, c.result) << c.style;
        EXPECT_EQ(s.title, u"提示信息") << c.style;
        EXPECT_EQ(s.text, u"确定删除吗?") << c.style;
        EXPECT_EQ(s.first, c.first) << c.style;
        EXPECT_EQ(s.secondVisible, c.second) << c.style;
    }
}

} // namespace
