// The "Button" class: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons. Buttons act on the Win32 mouse messages dispatched to them
// (from the stylus or from a key remapped into a click): a press takes the focus
// and the capture, a release inside clicks. A disabled button never clicks.
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace platform::ui
{
namespace
{

struct ButtonState : ControlState {
    int check = 0;
    bool pressed = false;
    bool tracking = false;
    HBITMAP image = nullptr;
};

UINT TypeOf(HWND hwnd)
{
    return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsRadio(UINT type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Click(HWND hwnd)
{
    if (!IsWindowEnabled(hwnd)) return;
    ButtonState* s = StateOf<ButtonState>(hwnd);
    UINT type = TypeOf(hwnd);
    if (type == BS_AUTOCHECKBOX) {
        s->check = s->check ? 0 : 1;
        Redraw(hwnd);
    } else if (type == BS_AUTO3STATE) {
        s->check = (s->check + 1) % 3;
        Redraw(hwnd);
    } else if (type == BS_AUTORADIOBUTTON) {
        // Check this one, clear the other automatic radio buttons of its group.
        HWND parent = GetParent(hwnd);
        HWND first = hwnd;
        while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
            HWND prev = GetWindow(first, GW_HWNDPREV);
            if (!prev) break;
            first = prev;
        }
        for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c != first && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
            if (c != hwnd && GetParent(c) == parent && TypeOf(c) == BS_AUTORADIOBUTTON &&
                (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        if (s->check != 1) {
            s->check = 1;
            Redraw(hwnd);
        }
    }
    NotifyParent(hwnd, BN_CLICKED);
}

void DrawCaption(HDC dc, HWND hwnd, RECT r, UINT format)
{
    std::u16string text = DrawableText(TextOf(hwnd));
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (style & BS_MULTILINE) {
        RECT calc = r;
        int h = DrawText(dc, reinterpret_cast<LPCTSTR>(text.c_str()), -1, &calc,
                         (format & ~DT_SINGLELINE & ~DT_VCENTER) | DT_WORDBREAK | DT_CALCRECT);
        int top = r.top + ((r.bottom - r.top) - h) / 2;
        RECT place{r.left, top, r.right, top + h};
        DrawText(dc, reinterpret_cast<LPCTSTR>(text.c_str()), -1, &place,
                 (format & ~DT_SINGLELINE & ~DT_VCENTER) | DT_WORDBREAK);
    } else {
        DrawText(dc, reinterpret_cast<LPCTSTR>(text.c_str()), -1, &r, format | DT_SINGLELINE | DT_VCENTER);
    }
}

void PaintButton(HWND hwnd)
{
    ButtonState* s = StateOf<ButtonState>(hwnd);
    PaintWith(hwnd, [&](HDC dc, RECT client) {
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        UINT type = static_cast<UINT>(style) & BS_TYPEMASK;
        bool disabled = (style & WS_DISABLED) != 0;
        bool focused = GetFocus() == hwnd;
        if (type == BS_OWNERDRAW) {
            DRAWITEMSTRUCT dis{
                ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, 0, hwnd, dc, client, 0};
            if (s->pressed) dis.itemState |= ODS_SELECTED;
            if (disabled) dis.itemState |= ODS_DISABLED;
            if (focused) dis.itemState |= ODS_FOCUS;
            SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE);
        HBRUSH brush = ControlColors(hwnd, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
        FillRect(dc, &client, brush);
        if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        if (push) {
            bool down = s->pressed || ((style & BS_PUSHLIKE) && s->check);
            RECT r = client;
            if (type == BS_DEFPUSHBUTTON) {
                HBRUSH frame = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
                FrameRect(dc, &r, frame);
                r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
            }
            DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            RECT text{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            if (down) text.left += 1, text.top += 1, text.right += 1, text.bottom += 1;
            if (s->image) {
                BITMAP bm{};
                GetObject(s->image, sizeof bm, &bm);
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(mem, s->image);
                BitBlt(dc, text.left + (text.right - text.left - bm.bmWidth) / 2,
                       text.top + (text.bottom - text.top - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0,
                       SRCCOPY);
                SelectObject(mem, old);
                DeleteDC(mem);
            }
            // The caption lies transparent on whatever brush the parent chose.
            SetBkMode(dc, TRANSPARENT);
            DrawCaption(dc, hwnd, text, DT_CENTER);
            if (focused) {
                RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
                HBRUSH grey = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
                FrameRect(dc, &f, grey);
                DeleteObject(grey);
            }
            return;
        }
        if (type == BS_GROUPBOX) {
            SIZE sz{};
            GetTextExtentPoint32(dc, u"A", 1, &sz);
            RECT frame{client.left, client.top + sz.cy / 2, client.right, client.bottom};
            DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
            RECT text{client.left + 6, client.top, client.right - 6, client.top + sz.cy};
            std::u16string caption = DrawableText(TextOf(hwnd));
            DrawText(dc, reinterpret_cast<LPCTSTR>(caption.c_str()), -1, &text, DT_LEFT | DT_SINGLELINE | DT_TOP);
            return;
        }
        // Check boxes and radio buttons: a 13-pixel mark, the caption beside it
        // with the text background the parent asked for.
        const int box = 13;
        int top = client.top + ((client.bottom - client.top) - box) / 2;
        RECT mark{client.left, top, client.left + box, top + box};
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        if (IsRadio(type)) {
            HGDIOBJ oldBrush = SelectObject(dc, white);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
            Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
            if (s->check) {
                SelectObject(dc, black);
                Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
            }
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
        } else {
            FillRect(dc, &mark, white);
            FrameRect(dc, &mark, black);
            if (s->check) {
                HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
                for (int d = 0; d < 2; ++d) {
                    MoveToEx(dc, mark.left + 3, mark.top + 6 + d, nullptr);
                    LineTo(dc, mark.left + 5, mark.top + 8 + d);
                    LineTo(dc, mark.left + 10, mark.top + 3 + d);
                }
                SelectObject(dc, oldPen);
            }
        }
        RECT text{client.left + box + 4, client.top, client.right, client.bottom};
        DrawCaption(dc, hwnd, text, DT_LEFT);
        if (focused) {
            HBRUSH grey = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
            FrameRect(dc, &text, grey);
            DeleteObject(grey);
        }
    });
}

// A group box is a frame around other controls: only its outline and caption
// belong to it, so the controls inside show and take taps.
void ShapeGroupBox(HWND hwnd)
{
    if (TypeOf(hwnd) != BS_GROUPBOX) return;
    RECT r{};
    GetClientRect(hwnd, &r);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    HRGN outline = CreateRectRgn(0, 0, r.right, r.bottom);
    HRGN inside =
        CreateRectRgn(2, tm.tmHeight, std::max<LONG>(2, r.right - 2), std::max<LONG>(tm.tmHeight, r.bottom - 2));
    CombineRgn(outline, outline, inside, RGN_DIFF);
    DeleteObject(inside);
    SetWindowRgn(hwnd, outline, TRUE);
}

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ButtonState* s = StateOf<ButtonState>(hwnd);
    if (!s) return 0;
    switch (message) {
    case WM_CREATE:
    case WM_SIZE:
        ShapeGroupBox(hwnd);
        return 0;
    case WM_SETFONT:
        DefWindowProc(hwnd, message, wParam, lParam);
        ShapeGroupBox(hwnd);
        return 0;
    case WM_PAINT:
        PaintButton(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return TRUE; // painted whole in WM_PAINT
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!IsWindowEnabled(hwnd)) return 0;
        if (TypeOf(hwnd) == BS_GROUPBOX) return 0;
        if (GetFocus() != hwnd) SetFocus(hwnd);
        SetCapture(hwnd);
        s->tracking = true;
        s->pressed = true;
        Redraw(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            RECT r{};
            GetClientRect(hwnd, &r);
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            bool inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            if (inside != s->pressed) {
                s->pressed = inside;
                Redraw(hwnd);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            RECT r{};
            GetClientRect(hwnd, &r);
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            bool inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            s->tracking = false;
            s->pressed = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            Redraw(hwnd);
            if (inside) Click(hwnd);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            s->tracking = false;
            s->pressed = false;
            Redraw(hwnd);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && IsWindowEnabled(hwnd)) {
            s->pressed = true;
            Redraw(hwnd);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s->pressed) {
            s->pressed = false;
            Redraw(hwnd);
            Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // A press by Space ends without a click when the keys go: its release
        // is no longer this button's.
        if (message == WM_KILLFOCUS && s->pressed && !s->tracking) s->pressed = false;
        Redraw(hwnd);
        if (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY)
            NotifyParent(hwnd, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        Redraw(hwnd);
        return 0;
    case BM_CLICK:
        Click(hwnd);
        return 0;
    case BM_GETCHECK:
        return s->check;
    case BM_SETCHECK:
        if (s->check != static_cast<int>(wParam)) {
            s->check = static_cast<int>(wParam);
            Redraw(hwnd);
        }
        return 0;
    case BM_GETSTATE:
        return s->check | (s->pressed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        s->pressed = wParam != 0;
        Redraw(hwnd);
        return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        style = (style & ~0xFFFFL) | static_cast<LONG>(wParam & 0xFFFF);
        SetWindowLong(hwnd, GWL_STYLE, style);
        if (lParam) Redraw(hwnd);
        return 0;
    }
    case BM_SETIMAGE: {
        HBITMAP old = s->image;
        s->image = reinterpret_cast<HBITMAP>(lParam);
        Redraw(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->image);
    case WM_GETDLGCODE: {
        UINT type = TypeOf(hwnd);
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::ui
