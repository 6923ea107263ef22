// The choice panel through the real pump: its grid by count and columns, the
// cancel button's cell, the ids, the checked option, where it goes against its
// anchor, the clamps of impossible input, and what each way out leaves in the
// UI state, in both languages.
#include "framework/ChooseDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/files/FileApi.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/PrintCString.h"

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

// Each session writes its language files here; the parent folder is created first, since
// CreateDirectory makes only the last level of a path.
constexpr const TCHAR* kChooseFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";

// Labels are 项 followed by the index, so 项0, 项1 and on; the tests build 150 so that even a request
// for 150 options has a label for each, and option i's text compares against items[i].
std::vector<CString> Items(int count)
{
    std::vector<CString> items;
    for (int i = 0; i < count; ++i)
        items.push_back(CString(u"项") + CString(std::to_string(i).c_str()));
    return items;
}

// What the panel showed, in its client coordinates.
struct Panel {
    CRect window;               // screen
    // Filled in child-window order; the tests rely on that order putting the options first by
    // index and the cancel button last.
    std::vector<CRect> buttons; // options, then cancel
    std::vector<CString> texts;
    std::vector<int> checks;
    std::vector<UINT> ids;
    CRect client;
};

struct ChooseSession {
    explicit ChooseSession(int language)
    {
        CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
        CreateDirectory(kChooseFolder, nullptr);
        WriteLanguageFiles(kChooseFolder, TRUE);
        g_UiState.SetLanguage(language);
    }
    // Resetting to 0 keeps one case's language from leaking into the next.
    ~ChooseSession() { g_UiState.SetLanguage(0); }
    UiSession ui;
};

struct Opened {
    INT_PTR result = 0;
    Panel panel;
};

// Runs the panel with the given input, reads it, then ends it with `finish`.
Opened Open(ChooseSession& s, const std::vector<CString>& items, int count, int columns, int index, int place,
            const CRect& anchor, const std::function<void(UiDriver&, CChooseDlg&)>& finish)
{
    Opened o;
    // The dialog takes its input from these shared g_UiState fields, each narrowed to SHORT; only
    // the items' data pointer is stored, so the vector must outlive the dialog.
    g_UiState.m_nChooseCount = static_cast<SHORT>(count);
    g_UiState.m_nChooseColumns = static_cast<SHORT>(columns);
    g_UiState.m_nChooseIndex = static_cast<SHORT>(index);
    g_UiState.m_nChoosePlace = static_cast<SHORT>(place);
    g_UiState.m_pChooseItems = items.data();
    g_UiState.m_rcChoose = anchor;
    CChooseDlg dlg;
    o.result = s.ui.Run([&] { return dlg.DoModal(); },
                        [&](UiDriver& d) {
                            // A failed ASSERT here returns only from this lambda, so the panel is
                            // not read and finish is not called.
                            ASSERT_TRUE(d.WaitForDialog(CChooseDlg::IDD, 5000));
                            d.OnUi([&] {
                                Panel& p = o.panel;
                                dlg.GetWindowRect(&p.window);
                                dlg.GetClientRect(&p.client);
                                // Every child is recorded, not only the option buttons, which is
                                // why a panel of n options must show exactly n + 1 entries.
                                for (CWnd* c = dlg.GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
                                    CRect r;
                                    c->GetWindowRect(&r);
                                    dlg.ScreenToClient(&r);
                                    p.buttons.push_back(r);
                                    CString text;
                                    c->GetWindowText(text);
                                    p.texts.push_back(text);
                                    p.checks.push_back(static_cast<int>(c->SendMessage(BM_GETCHECK)));
                                    p.ids.push_back(static_cast<UINT>(c->GetDlgCtrlID()));
                                }
                            });
                            finish(d, dlg);
                        });
    return o;
}

void Cancel(UiDriver& d, CChooseDlg& dlg)
{
    // m_nCount is the count after the clamp, so this taps the id right after the last shown
    // option: 150 requested gives 100 options and a cancel id of 1144 + 100.
    EXPECT_TRUE(d.Tap(CChooseDlg::IDD, CChooseDlg::IDC_FIRST_CHOICE + dlg.m_nCount));
}

TEST(ChooseDlg, GridHasOneRowMoreThanFullRowsAndCancelInTheLastCell)
{
    // Rows are count / columns + 1 and the width is min(columns, count + 1) cells of 80 by 50: 5
    // options in 3 columns give 2 rows, 240 by 100; 2 options in 5 columns give one row of 3
    // cells, 240 by 50.
    struct Case {
        int count, columns;
        int width, height; // the panel's window
        int shown;         // options after the clamp
    } cases[] = {
        {15, 5, 400, 200, 15},
        {4, 2, 160, 150, 4},
        {2, 5, 240, 50, 2},
        {5, 3, 240, 100, 5},
        {3, 3, 240, 100, 3},
        {100, 10, 800, 550, 100},
        {1, 1, 80, 100, 1},
        // Impossible input: columns clamp to 1, the count to 1..100.
        {3, 0, 80, 200, 3},
        {0, 4, 160, 50, 1},
        {150, 10, 800, 550, 100},
        {2, -3, 80, 150, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " options, " + std::to_string(c.columns) + " columns");
        ChooseSession s(0);
        const auto items = Items(150);
        const Opened o = Open(s, items, c.count, c.columns, 0, 0, CRect(), Cancel);
        EXPECT_EQ(o.result, IDCANCEL);
        const Panel& p = o.panel;
        EXPECT_EQ(p.window.Width(), c.width);
        EXPECT_EQ(p.window.Height(), c.height);
        ASSERT_EQ(p.buttons.size(), static_cast<std::size_t>(c.shown + 1));
        const int columns = std::max(c.columns, 1);
        for (int i = 0; i < c.shown; ++i) {
            // Options fill row by row from the client's top-left: with 3 columns, option 4 sits at
            // (80, 50)-(160, 100).
            const CRect cell(80 * (i % columns), 50 * (i / columns), 80 * (i % columns) + 80, 50 * (i / columns) + 50);
            EXPECT_EQ(p.buttons[i], cell) << "option " << i;
            EXPECT_EQ(p.ids[i], 1144u + i);
            EXPECT_EQ(p.texts[i], items[i]);
        }
        const CRect cancel = p.buttons.back();
        // The cancel cell is the client's bottom-right one even when it is alone in its row: 3
        // options in 3 columns fill row 0, and cancel lands at (160, 50)-(240, 100).
        EXPECT_EQ(cancel, CRect(p.client.right - 80, p.client.bottom - 50, p.client.right, p.client.bottom));
        EXPECT_EQ(p.ids.back(), 1144u + c.shown);
        EXPECT_EQ(p.texts.back(), CString(u"取消"));
    }
}

TEST(ChooseDlg, CurrentOptionShowsChecked)
{
    struct Case {
        int index;
        int checked; // -1: none
    } cases[] = {{0, 0}, {3, 3}, {4, 4}, {5, -1}, {-1, -1}};
    for (const auto& c : cases) {
        ChooseSession s(0);
        const auto items = Items(5);
        const Opened o = Open(s, items, 5, 3, c.index, 0, CRect(), Cancel);
        ASSERT_EQ(o.panel.checks.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(o.panel.checks[i], i == c.checked ? 1 : 0) << c.index << " " << i;
        EXPECT_EQ(g_UiState.m_nChooseIndex, c.index) << "cancel leaves it";
    }
}

// The keys open on the current option, so Enter keeps it; with no current
// option, on the cancel cell, where Enter chooses nothing.
TEST(ChooseDlg, KeysOpenOnTheCurrentOptionAndEnterKeepsIt)
{
    struct Case {
        int index;
        INT_PTR result;
        int focused; // the button holding the keys; 5 is the cancel cell
    } cases[] = {{0, IDOK, 0}, {3, IDOK, 3}, {4, IDOK, 4}, {5, IDCANCEL, 5}, {-1, IDCANCEL, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ChooseSession s(0);
        const auto items = Items(5);
        HWND focus = nullptr, expected = nullptr;
        const Opened o = Open(s, items, 5, 3, c.index, 0, CRect(), [&](UiDriver& d, CChooseDlg& dlg) {
            focus = d.FocusedControl();
            // m_pButtons is indexed by cell, with cancel at 5, so the expected handle comes from
            // the same dialog object the focus is compared with.
            d.OnUi([&] { expected = dlg.m_pButtons[c.focused].GetSafeHwnd(); });
            d.PressKey(VK_RETURN);
            d.WaitUntil([&] { return !::IsWindow(dlg.GetSafeHwnd()); }, 5000, "closed");
        });
        EXPECT_EQ(focus, expected);
        EXPECT_EQ(o.result, c.result);
        // Enter on the current option returns IDOK without changing the index, since it picks the
        // index already set.
        EXPECT_EQ(g_UiState.m_nChooseIndex, c.index) << "Enter keeps the index";
    }
}

TEST(ChooseDlg, PlacementAgainstTheAnchor)
{
    const CRect anchor(100, 200, 300, 230);
    CPoint opened;
    // The panel is 240 by 100 and the anchor spans x 100 to 300, y 200 to 230: places 1 and 2 open
    // below it (top 230), 3 and 4 above it (top 200 - 100); 1 and 3 align with the anchor's right
    // (300 - 240 = 60), 2 and 4 with its left.
    struct Case {
        int place;
        CPoint corner; // (-1, -1): where it opened
    } cases[] = {{1, {60, 230}}, {2, {100, 230}}, {3, {60, 100}}, {4, {100, 100}}, {0, {-1, -1}}, {7, {-1, -1}}};
    for (const auto& c : cases) {
        ChooseSession s(0);
        const auto items = Items(5);
        const Opened o = Open(s, items, 5, 3, 0, c.place, anchor, Cancel);
        EXPECT_EQ(o.panel.window.Width(), 240);
        EXPECT_EQ(o.panel.window.Height(), 100);
        const CPoint corner(o.panel.window.left, o.panel.window.top);
        if (c.corner.x >= 0) {
            EXPECT_EQ(corner, c.corner) << c.place;
        } else {
            // Cases run in order, so place 0 records where an unplaced panel opens, and place 7
            // must open at that same corner.
            if (c.place == 0) opened = corner;
            EXPECT_EQ(corner, opened) << c.place;
            EXPECT_NE(corner, CPoint(60, 230));
        }
    }
}

TEST(ChooseDlg, ChoosingClosesWithTheOptionCancelKeepsTheIndex)
{
    struct Case {
        int language;
        int tap; // option index; 5 is the cancel button
        INT_PTR result;
        // The index left in g_UiState and in m_nChosen; the panel opens with index 2, so
        // cancelling leaves 2.
        int index;
        const char16_t* cancel;
    } cases[] = {
        {0, 3, IDOK, 3, u"取消"},       {1, 3, IDOK, 3, u"Cancel"},   {0, 0, IDOK, 0, u"取消"},
        {1, 5, IDCANCEL, 2, u"Cancel"}, {0, 5, IDCANCEL, 2, u"取消"},
    };
    for (const auto& c : cases) {
        ChooseSession s(c.language);
        const auto items = Items(5);
        SHORT chosen = -1;
        const Opened o = Open(s, items, 5, 3, 2, 0, CRect(), [&](UiDriver& d, CChooseDlg& dlg) {
            EXPECT_TRUE(d.Tap(CChooseDlg::IDD, CChooseDlg::IDC_FIRST_CHOICE + c.tap));
            d.WaitUntil([&] { return !::IsWindow(dlg.GetSafeHwnd()); }, 5000, "closed");
            // m_nChosen is read after the window is gone, from the CChooseDlg object that still
            // lives in Open.
            chosen = dlg.m_nChosen;
        });
        EXPECT_EQ(o.result, c.result) << c.tap;
        EXPECT_EQ(g_UiState.m_nChooseIndex, c.index) << c.tap;
        EXPECT_EQ(chosen, c.index);
        EXPECT_EQ(o.panel.texts.back(), CString(c.cancel));
    }
}

TEST(ChooseDlg, Screenshot)
{
    ChooseSession s(0);
    const std::vector<CString> items = {u"C10", u"C15", u"C20", u"C25", u"C30", u"C35", u"C40"};
    const char* build = std::getenv("R8_BUILD_DIR");
    // R8_BUILD_DIR, when set, puts the image under the build tree; otherwise it goes to the
    // session's screenshot folder.
    const std::string folder = build ? std::string(build) + "/screenshots/framework" : s.ui.Image().Screenshots();
    std::filesystem::create_directories(folder);
    Open(s, items, 7, 3, 4, 2, CRect(100, 100, 300, 130), [&](UiDriver& d, CChooseDlg&) {
        // UpdateWindow paints any pending region before the capture, so the image is not taken
        // half drawn.
        d.OnUi([&] { ::UpdateWindow(d.FindDialog(CChooseDlg::IDD)); });
        EXPECT_TRUE(d.Screenshot(folder + "/choose.png"));
        d.PressKey(VK_ESCAPE);
    });
}

} // namespace
