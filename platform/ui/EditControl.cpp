// The "Edit" class. The text lives in the window's text; typing arrives as
// WM_CHAR (from TranslateMessage, so keybd_event input types too) and replaces
// the selection; Backspace deletes. Disabled and read-only edits ask their
// parent for WM_CTLCOLORSTATIC, others WM_CTLCOLOREDIT.
//
// Multi-line edits break lines at line feeds only ("\r\n" or "\n"; no word
// wrap): the caret moves by lines with Up/Down (keeping its x), Home/End go to
// the ends of its line, Enter types "\r\n" with ES_WANTRETURN, and the text
// scrolls by whole lines so that the caret's line shows.
#include <algorithm>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace platform::ui
{
namespace
{

struct EditState : ControlState {
    int selStart = 0;
    int selEnd = 0;
    int caret = 0;
    int scroll = 0;    // pixels the text is shifted left
    int firstLine = 0; // multi-line: the line shown at the top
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

bool Multiline(HWND hwnd)
{
    return (GetWindowLong(hwnd, GWL_STYLE) & ES_MULTILINE) != 0;
}

// Where each line starts and ends (its break not included).
struct Line {
    int start;
    int end;
};

std::vector<Line> Lines(const std::u16string& t, bool multiline)
{
    std::vector<Line> lines;
    int start = 0;
    const int n = static_cast<int>(t.size());
    for (int i = 0; multiline && i < n; ++i) {
        if (t[static_cast<std::size_t>(i)] != u'\n') continue;
        const int end = (i > start && t[static_cast<std::size_t>(i - 1)] == u'\r') ? i - 1 : i;
        lines.push_back({start, end});
        start = i + 1;
    }
    lines.push_back({start, n});
    return lines;
}

int LineOf(const std::vector<Line>& lines, int pos)
{
    for (int i = static_cast<int>(lines.size()) - 1; i > 0; --i)
        if (pos >= lines[static_cast<std::size_t>(i)].start) return i;
    return 0;
}

int LineHeight(HWND hwnd)
{
    HGDIOBJ old;
    HDC dc = MeasureDC(hwnd, &old);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    EndMeasure(dc, old);
    return std::max(1, static_cast<int>(tm.tmHeight));
}

int VisibleLines(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return std::max(1, static_cast<int>(r.bottom - r.top - 2) / LineHeight(hwnd));
}

// The x of `pos` within its line, in pixels from the line's start.
int XInLine(HWND hwnd, EditState* s, const std::vector<Line>& lines, int pos)
{
    const std::u16string shown = Shown(hwnd, s);
    const Line& line = lines[static_cast<std::size_t>(LineOf(lines, pos))];
    HGDIOBJ old;
    HDC dc = MeasureDC(hwnd, &old);
    const std::u16string part = shown.substr(static_cast<std::size_t>(line.start));
    const int x = Width(dc, part, pos - line.start);
    EndMeasure(dc, old);
    return x;
}

// The position in `line` nearest to `x` pixels from its start.
int PosAtX(HWND hwnd, EditState* s, const Line& line, int x)
{
    const std::u16string shown = Shown(hwnd, s);
    const std::u16string part =
        shown.substr(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.end - line.start));
    HGDIOBJ old;
    HDC dc = MeasureDC(hwnd, &old);
    int best = 0;
    for (int i = 0; i <= static_cast<int>(part.size()); ++i)
        if (std::abs(Width(dc, part, i) - x) < std::abs(Width(dc, part, best) - x)) best = i;
    EndMeasure(dc, old);
    return line.start + best;
}

void ScrollToCaret(HWND hwnd, EditState* s)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    int visible = std::max(1, static_cast<int>(r.right - r.left) - 4);
    const std::vector<Line> lines = Lines(Text(hwnd), Multiline(hwnd));
    int x = XInLine(hwnd, s, lines, s->caret);
    if (x - s->scroll > visible) s->scroll = x - visible;
    if (x - s->scroll < 0) s->scroll = x;
    if (!Multiline(hwnd)) return;
    const int line = LineOf(lines, s->caret), rows = VisibleLines(hwnd);
    if (line < s->firstLine) s->firstLine = line;
    if (line >= s->firstLine + rows) s->firstLine = line - rows + 1;
    s->firstLine = std::clamp(s->firstLine, 0, static_cast<int>(lines.size()) - 1);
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

void PaintLines(HWND hwnd, EditState* s, HDC dc, RECT area, const std::u16string& shown, int height)
{
    const std::vector<Line> lines = Lines(shown, true);
    const bool focused = GetFocus() == hwnd;
    const int a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
    const COLORREF text = GetTextColor(dc);
    SetBkMode(dc, TRANSPARENT);
    for (int i = s->firstLine; i < static_cast<int>(lines.size()); ++i) {
        const int y = area.top + (i - s->firstLine) * height;
        if (y >= area.bottom) break;
        const Line& line = lines[static_cast<std::size_t>(i)];
        const std::u16string part =
            shown.substr(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.end - line.start));
        const int x0 = area.left - s->scroll;
        SetTextColor(dc, text);
        TextOut(dc, x0, y, reinterpret_cast<LPCTSTR>(part.c_str()), static_cast<int>(part.size()));
        const int sa = std::max(a, line.start), sb = std::min(b, line.end);
        if (focused && a != b && sa < sb) {
            const int xa = x0 + Width(dc, part, sa - line.start), xb = x0 + Width(dc, part, sb - line.start);
            RECT sel{xa, y, xb, y + height};
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &sel, hl);
            DeleteObject(hl);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            const std::u16string selected =
                part.substr(static_cast<std::size_t>(sa - line.start), static_cast<std::size_t>(sb - sa));
            TextOut(dc, xa, y, reinterpret_cast<LPCTSTR>(selected.c_str()), static_cast<int>(selected.size()));
        } else if (focused && a == b && LineOf(lines, s->caret) == i) {
            const int xc = x0 + Width(dc, part, s->caret - line.start);
            RECT caret{xc, y, xc + 1, y + height};
            FillRect(dc, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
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
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        if (style & ES_MULTILINE) {
            PaintLines(hwnd, s, dc, area, shown, tm.tmHeight);
            return;
        }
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

int CaretFromPoint(HWND hwnd, EditState* s, int x, int y)
{
    const std::vector<Line> lines = Lines(Text(hwnd), true);
    const int line = std::clamp(s->firstLine + (y - 1) / LineHeight(hwnd), 0, static_cast<int>(lines.size()) - 1);
    return PosAtX(hwnd, s, lines[static_cast<std::size_t>(line)], x - 2 + s->scroll);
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

} // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditState* s = StateOf<EditState>(hwnd);
    if (!s) return 0;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    int length = static_cast<int>(Text(hwnd).size());
    switch (message) {
    case WM_PAINT:
        PaintEdit(hwnd, s);
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SETTEXT: {
        DefWindowProc(hwnd, message, wParam, lParam);
        s->selStart = s->selEnd = s->caret = 0;
        s->scroll = 0;
        s->firstLine = 0;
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
        if (ch == 13 && (style & ES_MULTILINE) && (style & ES_WANTRETURN)) {
            ReplaceSelection(hwnd, s, u"\r\n");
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
        if ((style & ES_MULTILINE) && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_HOME || wParam == VK_END)) {
            const std::vector<Line> lines = Lines(Text(hwnd), true);
            const int line = LineOf(lines, s->caret);
            const Line& here = lines[static_cast<std::size_t>(line)];
            if (wParam == VK_HOME) s->caret = here.start;
            if (wParam == VK_END) s->caret = here.end;
            const int to = line + (wParam == VK_DOWN ? 1 : (wParam == VK_UP ? -1 : 0));
            if (to != line && to >= 0 && to < static_cast<int>(lines.size()))
                s->caret = PosAtX(hwnd, s, lines[static_cast<std::size_t>(to)], XInLine(hwnd, s, lines, s->caret));
            s->selStart = s->selEnd = s->caret;
            ScrollToCaret(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        switch (wParam) {
        case VK_LEFT:
            s->caret =
                std::max(0, std::min(s->caret, std::min(s->selStart, s->selEnd)) - (s->selStart == s->selEnd ? 1 : 0));
            break;
        case VK_RIGHT:
            s->caret = std::min(length, std::max(s->caret, std::max(s->selStart, s->selEnd)) +
                                            (s->selStart == s->selEnd ? 1 : 0));
            break;
        case VK_HOME:
            s->caret = 0;
            break;
        case VK_END:
            s->caret = length;
            break;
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
        default:
            return 0;
        }
        s->selStart = s->selEnd = s->caret;
        ScrollToCaret(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd) SetFocus(hwnd);
        s->caret = (style & ES_MULTILINE) ? CaretFromPoint(hwnd, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))
                                          : CaretFromX(hwnd, s, GET_X_LPARAM(lParam));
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
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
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
    case EM_SCROLLCARET:
        ScrollToCaret(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case EM_LIMITTEXT:
        s->limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return s->limit;
    case EM_SETREADONLY:
        SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        return TRUE;
    case EM_SETPASSWORDCHAR:
        s->password = wParam ? static_cast<char16_t>(wParam) : u'*';
        SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
        return 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(Lines(Text(hwnd), Multiline(hwnd)).size());
    case EM_LINEFROMCHAR:
        return LineOf(Lines(Text(hwnd), Multiline(hwnd)),
                      static_cast<int>(wParam) < 0 ? s->caret : static_cast<int>(wParam));
    case EM_LINEINDEX: {
        const std::vector<Line> lines = Lines(Text(hwnd), Multiline(hwnd));
        const int line = static_cast<int>(wParam) < 0 ? LineOf(lines, s->caret) : static_cast<int>(wParam);
        return line < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(line)].start : -1;
    }
    case EM_GETFIRSTVISIBLELINE:
        return s->firstLine;
    case EM_LINESCROLL:
        if (!(style & ES_MULTILINE)) return FALSE;
        s->firstLine = std::clamp(s->firstLine + static_cast<int>(lParam), 0,
                                  static_cast<int>(Lines(Text(hwnd), true).size()) - 1);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case EM_GETMODIFY:
        return s->modified;
    case EM_SETMODIFY:
        s->modified = wParam != 0;
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | ((style & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::ui
