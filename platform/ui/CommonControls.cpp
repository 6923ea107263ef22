// The common controls the programs use: "msctls_progress32" (range, position,
// step), "msctls_trackbar32" (a tap or an arrow key moves the thumb and reports
// WM_HSCROLL/WM_VSCROLL with TB_THUMBPOSITION to the parent) and
// "SysTabControl32" (kept hidden by the settings dialogs; it holds a selection).
#include <algorithm>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/UiGdiBridge.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace platform::ui
{
namespace
{

struct RangeState : ControlState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
};

struct TabState : ControlState {
    std::vector<std::u16string> items;
    int cur = -1;
};

} // namespace

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    RangeState* s = StateOf<RangeState>(hwnd);
    if (!s) return 0;
    auto set = [&](int pos) {
        int old = s->pos;
        s->pos = std::clamp(pos, s->low, s->high);
        if (s->pos != old) InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    };
    switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        LRESULT old = MAKELRESULT(s->low, s->high);
        s->low = message == PBM_SETRANGE ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(wParam);
        s->high = message == PBM_SETRANGE ? static_cast<short>(HIWORD(lParam)) : static_cast<int>(lParam);
        if (s->high < s->low) s->high = s->low;
        set(s->pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_SETPOS:
        return set(static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return set(s->pos + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        int old = s->step;
        s->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end wraps to the start, as the control does.
        int next = s->pos + s->step;
        if (next > s->high) next = s->low + (next - s->high);
        return set(next);
    }
    case PBM_GETPOS:
        return s->pos;
    case PBM_GETRANGE:
        return wParam ? s->low : s->high;
    case WM_PAINT:
        PaintWith(hwnd, [&](HDC dc, RECT client) {
            FillRect(dc, &client, SysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
            int span = std::max(1, s->high - s->low);
            RECT bar{client.left + 1, client.top + 1,
                     client.left + 1 + (client.right - client.left - 2) * (s->pos - s->low) / span, client.bottom - 1};
            FillRect(dc, &bar, SysColorBrush(COLOR_HIGHLIGHT));
        });
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    RangeState* s = StateOf<RangeState>(hwnd);
    if (!s) return 0;
    bool vertical = GetWindowLong(hwnd, GWL_STYLE) & TBS_VERT;
    auto report = [&](int code) {
        HWND parent = GetParent(hwnd);
        if (parent)
            SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, s->pos),
                        reinterpret_cast<LPARAM>(hwnd));
    };
    switch (message) {
    case TBM_GETPOS:
        return s->pos;
    case TBM_GETRANGEMIN:
        return s->low;
    case TBM_GETRANGEMAX:
        return s->high;
    case TBM_SETPOS:
        s->pos = std::clamp(static_cast<int>(lParam), s->low, s->high);
        if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGE:
        s->low = static_cast<short>(LOWORD(lParam));
        s->high = std::max<int>(s->low, static_cast<short>(HIWORD(lParam)));
        s->pos = std::clamp(s->pos, s->low, s->high);
        if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
        s->low = static_cast<int>(lParam);
        return 0;
    case TBM_SETRANGEMAX:
        s->high = static_cast<int>(lParam);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        RECT r{};
        GetClientRect(hwnd, &r);
        int length = std::max(1, static_cast<int>(vertical ? r.bottom : r.right) - 1);
        int at = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        s->pos = std::clamp(s->low + (at * (s->high - s->low) + length / 2) / length, s->low, s->high);
        InvalidateRect(hwnd, nullptr, TRUE);
        report(SB_THUMBPOSITION);
        report(SB_ENDSCROLL);
        return 0;
    }
    case WM_KEYDOWN: {
        int delta = (wParam == VK_RIGHT || wParam == VK_DOWN) ? 1 : (wParam == VK_LEFT || wParam == VK_UP) ? -1 : 0;
        if (!delta) return 0;
        s->pos = std::clamp(s->pos + delta, s->low, s->high);
        InvalidateRect(hwnd, nullptr, TRUE);
        report(delta > 0 ? SB_LINEDOWN : SB_LINEUP);
        report(SB_ENDSCROLL);
        return 0;
    }
    case WM_PAINT:
        PaintWith(hwnd, [&](HDC dc, RECT client) {
            HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
            FillRect(dc, &client, brush);
            int span = std::max(1, s->high - s->low);
            if (vertical) {
                int x = (client.left + client.right) / 2;
                RECT channel{x - 2, client.top + 4, x + 2, client.bottom - 4};
                DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
                int y = client.top + 4 + (client.bottom - client.top - 8) * (s->pos - s->low) / span;
                RECT thumb{client.left + 2, y - 4, client.right - 2, y + 4};
                FillRect(dc, &thumb, SysColorBrush(COLOR_BTNFACE));
                DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
            } else {
                int y = (client.top + client.bottom) / 2;
                RECT channel{client.left + 4, y - 2, client.right - 4, y + 2};
                DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
                int x = client.left + 4 + (client.right - client.left - 8) * (s->pos - s->low) / span;
                RECT thumb{x - 4, client.top + 2, x + 4, client.bottom - 2};
                FillRect(dc, &thumb, SysColorBrush(COLOR_BTNFACE));
                DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
            }
        });
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TabState* s = StateOf<TabState>(hwnd);
    if (!s) return 0;
    switch (message) {
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(s->items.size());
    case TCM_GETCURSEL:
        return s->cur;
    case TCM_SETCURSEL: {
        int old = s->cur;
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= static_cast<int>(s->items.size())) return -1;
        s->cur = i;
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_INSERTITEM: {
        int i = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(s->items.size()));
        s->items.insert(s->items.begin() + i, lParam ? reinterpret_cast<LPCTSTR>(lParam) : u"");
        if (s->cur < 0) s->cur = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return i;
    }
    case WM_LBUTTONDOWN: {
        if (s->items.empty()) return 0;
        RECT r{};
        GetClientRect(hwnd, &r);
        int width = std::max(1, static_cast<int>(r.right) / static_cast<int>(s->items.size()));
        int i = std::clamp(GET_X_LPARAM(lParam) / width, 0, static_cast<int>(s->items.size()) - 1);
        if (i == s->cur) return 0;
        NMHDR hdr{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), TCN_SELCHANGING};
        HWND parent = GetParent(hwnd);
        if (parent && SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr))) return 0;
        s->cur = i;
        InvalidateRect(hwnd, nullptr, TRUE);
        hdr.code = TCN_SELCHANGE;
        if (parent) SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
        return 0;
    }
    case WM_PAINT:
        PaintWith(hwnd, [&](HDC dc, RECT client) {
            FillRect(dc, &client, SysColorBrush(COLOR_BTNFACE));
            if (s->items.empty()) return;
            int width = static_cast<int>(client.right) / static_cast<int>(s->items.size());
            SetBkMode(dc, TRANSPARENT);
            for (std::size_t i = 0; i < s->items.size(); ++i) {
                RECT tab{static_cast<LONG>(i) * width, 0, static_cast<LONG>(i + 1) * width, client.bottom};
                DrawEdge(dc, &tab, static_cast<int>(i) == s->cur ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
                DrawText(dc, reinterpret_cast<LPCTSTR>(s->items[i].c_str()), -1, &tab,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
        });
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::ui
