// The "Edit" class. The text lives in the window's text; typing arrives as
// WM_CHAR (from TranslateMessage, so keybd_event input types too) and replaces
// the selection; Backspace deletes. Disabled and read-only edits ask their
// parent for WM_CTLCOLORSTATIC, others WM_CTLCOLOREDIT.
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace platform::ui {
namespace {

struct EditState : ControlState {
    int selStart = 0;
    int selEnd = 0;
    int caret = 0;
    int scroll = 0;  // pixels the text is shifted left
    int limit = 0x7FFFFFFE;
    bool modified = false;
    char16_t password = u'*';
};

std::u16string& Text(HWND hwnd)
{
    return WindowManager::Get().Find(hwnd)->text;
}

std::u16string Shown(HWND hwnd, EditState* s)
{
    const std::u16string& t = Text(hwnd);
    if (GetWindowLong(hwnd, GWL_STYLE) & ES_PASSWORD) return std::u16string(t.size(), s->password);
    return t;
}

int Width(HDC dc, const std::u16string& text, int count)
{
    if (count <= 0) return 0;
    SIZE sz{};
    GetTextExtentPoint32(dc, reinterpret_cast<LPCTSTR>(text.c_str()), count, &sz);
    return sz.cx;
}

HDC MeasureDC(HWND hwnd, HGDIOBJ* old)
{
    HDC dc = GetDC(nullptr);
    *old = SelectObject(dc, FontOf(hwnd));
    return dc;
}

void EndMeasure(HDC dc, HGDIOBJ old)
{
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

void ScrollToCaret(HWND hwnd, EditState* s)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    int visible = std::max(1, static_cast<int>(r.right - r.left) - 4);
    HGDIOBJ old;
    HDC dc = MeasureDC(hwnd, &old);
    int x = Width(dc, Shown(hwnd, s), s->caret);
    EndMeasure(dc, old);
    if (x - s->scroll > visible) s->scroll = x - visible;
    if (x - s->scroll < 0) s->scroll = x;
}

void Changed(HWND hwnd, EditState* s)
{
    s->modified = true;
    ScrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
}

void ReplaceSelection(HWND hwnd, EditState* s, const std::u16string& with)
{
    std::u16string& t = Text(hwnd);
    int a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
    a = std::clamp(a, 0, static_cast<int>(t.size()));
    b = std::clamp(b, 0, static_cast<int>(t.size()));
    std::u16string insert = with;
    int room = s->limit - (static_cast<int>(t.size()) - (b - a));
    if (room < static_cast<int>(insert.size())) {
        insert.resize(static_cast<std::size_t>(std::max(room, 0)));
        NotifyParent(hwnd, EN_MAXTEXT);
    }
    t.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), insert);
    s->caret = s->selStart = s->selEnd = a + static_cast<int>(insert.size());
}

void PaintEdit(HWND hwnd, EditState* s)
{
    PaintWith(hwnd, [&](HDC dc, RECT client) {
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        bool grey = (style & WS_DISABLED) || (style & ES_READONLY);
        HBRUSH brush = ControlColors(hwnd, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
        FillRect(dc, &client, brush);
        if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        std::u16string shown = Shown(hwnd, s);
        RECT area{client.left + 2, client.top + 1, client.right - 2, client.bottom - 1};
        if (style & ES_MULTILINE) {
            DrawText(dc, reinterpret_cast<LPCTSTR>(shown.c_str()), -1, &area, DT_WORDBREAK | DT_NOPREFIX);
            return;
        }
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        int top = area.top + std::max(0, static_cast<int>((area.bottom - area.top) - tm.tmHeight) / 2);
        int x0 = area.left - s->scroll;
        if (!(style & ES_AUTOHSCROLL) && (style & (ES_CENTER | ES_RIGHT))) {
            int w = Width(dc, shown, static_cast<int>(shown.size()));
            int room = area.right - area.left;
            x0 = area.left + ((style & ES_RIGHT) ? room - w : (room - w) / 2);
        }
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, x0, top, reinterpret_cast<LPCTSTR>(shown.c_str()), static_cast<int>(shown.size()));
        bool focused = GetFocus() == hwnd;
        int a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
        if (focused && a != b) {
            int xa = x0 + Width(dc, shown, a), xb = x0 + Width(dc, shown, b);
            RECT sel{xa, top, xb, top + tm.tmHeight};
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &sel, hl);
            DeleteObject(hl);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::u16string part = shown.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
            TextOut(dc, xa, top, reinterpret_cast<LPCTSTR>(part.c_str()), static_cast<int>(part.size()));
        } else if (focused) {
            int xc = x0 + Width(dc, shown, s->caret);
            RECT caret{xc, top, xc + 1, top + tm.tmHeight};
            FillRect(dc, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    });
}

int CaretFromX(HWND hwnd, EditState* s, int x)
{
    std::u16string shown = Shown(hwnd, s);
    HGDIOBJ old;
    HDC dc = MeasureDC(hwnd, &old);
    int target = x - 2 + s->scroll;
    int best = 0;
    for (int i = 0; i <= static_cast<int>(shown.size()); ++i) {
        int w = Width(dc, shown, i);
        int prev = Width(dc, shown, best);
        if (std::abs(w - target) < std::abs(prev - target)) best = i;
    }
    EndMeasure(dc, old);
    return best;
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditState* s = StateOf<EditState>(hwnd);
    if (!s) return 0;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    int length = static_cast<int>(Text(hwnd).size());
    switch (message) {
    case WM_PAINT: PaintEdit(hwnd, s); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_SETTEXT: {
        DefWindowProc(hwnd, message, wParam, lParam);
        s->selStart = s->selEnd = s->caret = 0;
        s->scroll = 0;
        s->modified = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, EN_UPDATE);
        NotifyParent(hwnd, EN_CHANGE);
        return TRUE;
    }
    case WM_CHAR: {
        if (style & ES_READONLY) return 0;
        char16_t ch = static_cast<char16_t>(wParam);
        if (ch == 8) {
            if (s->selStart == s->selEnd) {
                if (s->caret == 0) return 0;
                s->selStart = s->caret - 1;
                s->selEnd = s->caret;
            }
            ReplaceSelection(hwnd, s, u"");
            Changed(hwnd, s);
            return 0;
        }
        if (ch < 32) return 0;
        if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return 0;
        if (style & ES_UPPERCASE) ch = (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;
        if (style & ES_LOWERCASE) ch = (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 32) : ch;
        ReplaceSelection(hwnd, s, std::u16string(1, ch));
        Changed(hwnd, s);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT: s->caret = std::max(0, std::min(s->caret, std::min(s->selStart, s->selEnd)) - (s->selStart == s->selEnd ? 1 : 0)); break;
        case VK_RIGHT: s->caret = std::min(length, std::max(s->caret, std::max(s->selStart, s->selEnd)) + (s->selStart == s->selEnd ? 1 : 0)); break;
        case VK_HOME: s->caret = 0; break;
        case VK_END: s->caret = length; break;
        case VK_DELETE:
            if (style & ES_READONLY) return 0;
            if (s->selStart == s->selEnd) {
                if (s->caret >= length) return 0;
                s->selStart = s->caret;
                s->selEnd = s->caret + 1;
            }
            ReplaceSelection(hwnd, s, u"");
            Changed(hwnd, s);
            return 0;
        default: return 0;
        }
        s->selStart = s->selEnd = s->caret;
        ScrollToCaret(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd) SetFocus(hwnd);
        s->caret = CaretFromX(hwnd, s, GET_X_LPARAM(lParam));
        s->selStart = s->selEnd = s->caret;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case EM_SETSEL: {
        int a = static_cast<int>(static_cast<LONG>(wParam)), b = static_cast<int>(lParam);
        if (a == -1) {
            s->selStart = s->selEnd = s->caret;
        } else {
            if (b < 0 || b > length) b = length;
            a = std::clamp(a, 0, length);
            s->selStart = a;
            s->selEnd = b;
            s->caret = b;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(std::min(s->selStart, s->selEnd));
        DWORD b = static_cast<DWORD>(std::max(s->selStart, s->selEnd));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
        return MAKELRESULT(a, b);
    }
    case EM_REPLACESEL:
        ReplaceSelection(hwnd, s, lParam ? std::u16string(reinterpret_cast<LPCTSTR>(lParam)) : std::u16string());
        Changed(hwnd, s);
        return 0;
    case EM_SCROLLCARET: ScrollToCaret(hwnd, s); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case EM_LIMITTEXT: s->limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return s->limit;
    case EM_SETREADONLY:
        SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        return TRUE;
    case EM_SETPASSWORDCHAR:
        s->password = wParam ? static_cast<char16_t>(wParam) : u'*';
        SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
        return 0;
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = wParam != 0; return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | ((style & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace platform::ui
