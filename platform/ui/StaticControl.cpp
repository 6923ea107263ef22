// The "static" class: texts (left, centred, right; "\n" breaks lines; '&'
// prefixes unless SS_NOPREFIX), frames and rectangles, and bitmaps (SS_BITMAP:
// the control takes the bitmap's size, as on the device).
#include "platform/gdi/Gdi.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace platform::ui
{
namespace
{

struct StaticState : ControlState {
    HBITMAP bitmap = nullptr;
};

void PaintStatic(HWND hwnd, StaticState* s)
{
    PaintWith(hwnd, [&](HDC dc, RECT client) {
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        UINT type = static_cast<UINT>(style) & SS_TYPEMASK;
        HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
        auto frame = [&](int color) {
            HBRUSH b = CreateSolidBrush(GetSysColor(color));
            FrameRect(dc, &client, b);
            DeleteObject(b);
        };
        auto fill = [&](int color) {
            HBRUSH b = CreateSolidBrush(GetSysColor(color));
            FillRect(dc, &client, b);
            DeleteObject(b);
        };
        switch (type) {
        case SS_BLACKRECT:
            fill(COLOR_WINDOWFRAME);
            return;
        case SS_GRAYRECT:
            fill(COLOR_BTNSHADOW);
            return;
        case SS_WHITERECT:
            fill(COLOR_WINDOW);
            return;
        case SS_BLACKFRAME:
            frame(COLOR_WINDOWFRAME);
            return;
        case SS_GRAYFRAME:
            frame(COLOR_BTNSHADOW);
            return;
        case SS_WHITEFRAME:
            frame(COLOR_WINDOW);
            return;
        case SS_ETCHEDFRAME:
            DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
            return;
        default:
            break;
        }
        FillRect(dc, &client, brush);
        if (type == SS_BITMAP) {
            if (!s->bitmap) return;
            BITMAP bm{};
            GetObject(s->bitmap, sizeof bm, &bm);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, s->bitmap);
            BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
            return;
        }
        UINT format = DT_WORDBREAK;
        if (type == SS_CENTER) format |= DT_CENTER;
        if (type == SS_RIGHT) format |= DT_RIGHT;
        if (type == SS_LEFTNOWORDWRAP) format = DT_SINGLELINE;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        std::u16string text = DrawableText(TextOf(hwnd));
        DrawText(dc, reinterpret_cast<LPCTSTR>(text.c_str()), -1, &client, format);
    });
}

} // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    StaticState* s = StateOf<StaticState>(hwnd);
    if (!s) return 0;
    switch (message) {
    case WM_PAINT:
        PaintStatic(hwnd, s);
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case STM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP) return 0;
        HBITMAP old = s->bitmap;
        s->bitmap = reinterpret_cast<HBITMAP>(lParam);
        if (s->bitmap && (static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE)) & SS_TYPEMASK) == SS_BITMAP) {
            BITMAP bm{};
            GetObject(s->bitmap, sizeof bm, &bm);
            SetWindowPos(hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->bitmap);
    case WM_LBUTTONDOWN:
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::ui
