// Templates become pixels through the template font's base units, and the child
// walk keeps creation order whatever the stacking.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/resources/ResourceModule.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowApi.h"

namespace
{

// The base units measured directly with the drawing calls, apart from the
// window system's own code: average letter width and cell height.
SIZE MeasuredBase(int points)
{
    // The height converts points to pixels at 96 per inch, rounded. For 16 pt this is (1536+36)/72
    // = 21, and for 12 pt it is 1188/72 = 16. The negative sign asks for character height rather
    // than cell height.
    HFONT font =
        CreateFont(-(points * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE letters{};
    GetTextExtentPoint32(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    // Dividing the width of the 52 letters by 26 gives twice the average, and (n+1)/2 halves it
    // rounded.
    return SIZE{(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

} // namespace

TEST(DialogUnits, TemplatesConvertWithTheirFontsBaseUnits)
{
    struct Case {
        UINT idd;
        int points;
        SIZE base; // as measured when this table was written: a font or metrics change shows here
    } cases[] = {{200, 16, {11, 22}}, {201, 12, {8, 16}}};
    platform::testing::UiSession ui;
    for (const auto& c : cases) {
        SIZE base = MeasuredBase(c.points);
        EXPECT_EQ(base.cx, c.base.cx) << c.points;
        EXPECT_EQ(base.cy, c.base.cy) << c.points;
        CDialog dlg;
        ASSERT_TRUE(dlg.Create(c.idd));
        CRect client;
        dlg.GetClientRect(&client);
        // Dialog units are a quarter of the base width and an eighth of the base height, each
        // rounded. With base {8,16}, x(188) = 1506/4 = 376 and y(62) = 996/8 = 124.
        auto x = [&](int dlu) { return (dlu * base.cx + 2) / 4; };
        auto y = [&](int dlu) { return (dlu * base.cy + 4) / 8; };
        EXPECT_EQ(client.Width(), x(188)) << c.idd;
        EXPECT_EQ(client.Height(), y(62)) << c.idd;
        CRect ok;
        dlg.GetDlgItem(IDOK)->GetWindowRect(&ok);
        dlg.ScreenToClient(&ok);
        // The button's right edge is its left plus its width, each converted on its own.
        EXPECT_EQ(ok, CRect(x(34), y(39), x(34) + x(43), y(39) + y(20))) << c.idd;
        // MapDialogRect converts every edge separately, so the right edge is x(77) rather than
        // x(34)+x(43).
        RECT mapped{34, 39, 77, 59};
        dlg.MapDialogRect(&mapped);
        EXPECT_EQ(CRect(mapped), CRect(x(34), y(39), x(77), y(59)));
    }
}

// Three controls are moved in stacking or visibility, and 1144 is added at run time. The
// GW_HWNDNEXT walk must still give template order with the new control last, while GetTopWindow
// shows the stacking did change.
TEST(DialogUnits, ChildWalkKeepsCreationOrderAfterStackingChanges)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(200));
    dlg.GetDlgItem(3)->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    dlg.GetDlgItem(1097)->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    dlg.GetDlgItem(1)->ShowWindow(SW_HIDE);
    dlg.GetDlgItem(1152)->ShowWindow(SW_SHOW);
    CButton late;
    late.Create(u"运行时", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &dlg, 1144);
    std::vector<int> walk;
    for (CWnd* c = dlg.GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
        walk.push_back(c->GetDlgCtrlID());
    EXPECT_EQ(walk, (std::vector<int>{1097, 1, 2, 1152, 3, 1144}));
    EXPECT_EQ(dlg.GetTopWindow()->GetDlgCtrlID(), 3) << "stacking changed, the walk did not";

    struct Name {
        int id;
        const char16_t* cls;
    } names[] = {{1097, u"static"}, {1, u"Button"}, {1144, u"Button"}};
    for (const auto& n : names) {
        // GetClassName cuts the name to fit the 20 characters.
        TCHAR buf[20];
        ::GetClassName(dlg.GetDlgItem(n.id)->GetSafeHwnd(), buf, 20);
        // A static from the template reports the lowercase name, and buttons from the template or
        // run time both report "Button".
        EXPECT_EQ(std::u16string(buf), n.cls);
    }
}
