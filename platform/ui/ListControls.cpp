// The "ComboBox" class (drop-down lists and drop-down combos, with the dropped
// list as a pop-up of the "ComboLBox" class) and the "ListBox" class. Item
// strings are kept with their data; CBS_SORT/LBS_SORT insert in case-insensitive
// order; FindString matches the beginning of an item, case-insensitively,
// starting after the given index and wrapping.
#include <algorithm>
#include <utility>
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

struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
};

struct ListState : ControlState {
    std::vector<Item> items;
    int cur = -1;
    int top = 0;
    int itemHeight = 0;
};

struct ComboState : ListState {
    HWND list = nullptr; // the dropped list while it shows
    int closedHeight = 0;
    // The edit part's selection (caret at its end); -1: at the end of the text,
    // where a new text puts it, so typing after SetWindowText appends.
    int editStart = -1;
    int editEnd = -1;
};

// The edit part's selection clamped to the text, start <= end.
std::pair<int, int> EditSel(const ComboState* s, const std::u16string& text)
{
    const int len = static_cast<int>(text.size());
    if (s->editStart < 0) return {len, len};
    const int a = std::clamp(s->editStart, 0, len);
    const int b = s->editEnd < 0 ? len : std::clamp(s->editEnd, 0, len);
    return {std::min(a, b), std::max(a, b)};
}

// Replaces the edit part's selection; the caret ends after what was put in.
void EditReplace(HWND combo, ComboState* s, int a, int b, const std::u16string& with)
{
    std::u16string& t = WindowManager::Get().Find(combo)->text;
    t.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), with);
    s->editStart = s->editEnd = a + static_cast<int>(with.size());
    InvalidateRect(combo, nullptr, TRUE);
    NotifyParent(combo, CBN_EDITCHANGE);
}

struct DropState : ControlState {
    HWND combo = nullptr;
};

char16_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

int CompareNoCase(const std::u16string& a, const std::u16string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix)
{
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i])) return false;
    return true;
}

int Find(const ListState* s, int start, const std::u16string& text, bool exact)
{
    int n = static_cast<int>(s->items.size());
    if (n == 0) return -1;
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        const auto& t = s->items[static_cast<std::size_t>(i)].text;
        if (exact ? CompareNoCase(t, text) == 0 : StartsWithNoCase(t, text)) return i;
    }
    return -1;
}

int Insert(ListState* s, int index, std::u16string text, bool sorted)
{
    int n = static_cast<int>(s->items.size());
    if (sorted) {
        index = 0;
        while (index < n && CompareNoCase(s->items[static_cast<std::size_t>(index)].text, text) <= 0)
            ++index;
    } else if (index < 0 || index > n) {
        if (index > n) return -1;
        index = n;
    }
    s->items.insert(s->items.begin() + index, Item{std::move(text), 0});
    if (s->cur >= index) ++s->cur;
    return index;
}

int ItemHeight(HWND hwnd)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight + 2;
}

void DrawItems(HWND hwnd, HDC dc, RECT area, ListState* s, UINT ctlType, HWND notify, bool focusedList)
{
    int h = s->itemHeight ? s->itemHeight : ItemHeight(hwnd);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool ownerDraw = (ctlType == ODT_LISTBOX && (style & LBS_OWNERDRAWFIXED)) ||
                     (ctlType == ODT_COMBOBOX && (GetWindowLong(notify, GWL_STYLE) & CBS_OWNERDRAWFIXED));
    for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
        int y = area.top + (i - s->top) * h;
        if (y >= area.bottom) break;
        RECT r{area.left, y, area.right, y + h};
        bool selected = i == s->cur;
        if (ownerDraw) {
            DRAWITEMSTRUCT dis{ctlType,
                               static_cast<UINT>(GetDlgCtrlID(notify)),
                               static_cast<UINT>(i),
                               ODA_DRAWENTIRE,
                               selected ? static_cast<UINT>(ODS_SELECTED) : 0u,
                               notify,
                               dc,
                               r,
                               s->items[static_cast<std::size_t>(i)].data};
            SendMessage(GetParent(notify), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (selected && focusedList) {
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &r, hl);
            DeleteObject(hl);
        }
        COLORREF old = SetTextColor(dc, selected && focusedList ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetTextColor(dc));
        SetBkMode(dc, TRANSPARENT);
        RECT t{r.left + 2, r.top, r.right - 2, r.bottom};
        DrawText(dc, reinterpret_cast<LPCTSTR>(s->items[static_cast<std::size_t>(i)].text.c_str()), -1, &t,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(dc, old);
    }
}

// ---- The drop-down combo ------------------------------------------------------------------------

int ClosedHeight(HWND combo)
{
    return ItemHeight(combo) + 6;
}

void Reshape(HWND combo, ComboState* s)
{
    // The window may be as tall as its dropped list, but only the closed part
    // shows and takes taps.
    RECT r{};
    GetClientRect(combo, &r);
    s->closedHeight = std::min<int>(ClosedHeight(combo), r.bottom);
    SetWindowRgn(combo, CreateRectRgn(0, 0, r.right, s->closedHeight), FALSE);
}

void CloseList(HWND combo, ComboState* s, bool notify)
{
    if (!s->list) return;
    HWND list = s->list;
    s->list = nullptr;
    if (GetCapture() == list) ReleaseCapture();
    DestroyWindow(list);
    InvalidateRect(combo, nullptr, TRUE);
    if (notify) NotifyParent(combo, CBN_CLOSEUP);
}

void OpenList(HWND combo, ComboState* s)
{
    if (s->list) return;
    NotifyParent(combo, CBN_DROPDOWN);
    RECT wr{};
    GetWindowRect(combo, &wr);
    int h = s->itemHeight ? s->itemHeight : ItemHeight(combo);
    int room = std::max(h, static_cast<int>(wr.bottom - wr.top) - s->closedHeight);
    int height = std::min(room, std::max(1, static_cast<int>(s->items.size())) * h + 2);
    HWND top = WindowManager::Get().TopLevelOf(combo);
    s->list = CreateWindowEx(WS_EX_TOPMOST, u"ComboLBox", u"", WS_POPUP | WS_BORDER, wr.left, wr.top + s->closedHeight,
                             wr.right - wr.left, height, top, nullptr, nullptr, nullptr);
    if (!s->list) return;
    StateOf<DropState>(s->list)->combo = combo;
    ShowWindow(s->list, SW_SHOWNA);
    SetCapture(s->list);
}

void Select(HWND combo, ComboState* s, int index, bool notify)
{
    if (index < 0 || index >= static_cast<int>(s->items.size())) return;
    if (s->cur != index) {
        s->cur = index;
        WindowManager::Get().Find(combo)->text = s->items[static_cast<std::size_t>(index)].text;
        s->editStart = s->editEnd = -1;
        InvalidateRect(combo, nullptr, TRUE);
        if (notify) NotifyParent(combo, CBN_SELCHANGE);
    }
}

void PaintCombo(HWND combo, ComboState* s)
{
    PaintWith(combo, [&](HDC dc, RECT client) {
        RECT closed{0, 0, client.right, s->closedHeight};
        LONG style = GetWindowLong(combo, GWL_STYLE);
        // The edit part asks the combo first, which forwards to its parent.
        HBRUSH brush = ControlColors(combo, dc, WM_CTLCOLOREDIT, combo);
        FillRect(dc, &closed, brush);
        if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawEdge(dc, &closed, EDGE_SUNKEN, BF_RECT);
        int button = s->closedHeight - 4;
        RECT arrow{closed.right - 2 - button, 2, closed.right - 2, closed.bottom - 2};
        FillRect(dc, &arrow, SysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &arrow, s->list ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2 - 1;
        for (int i = 0; i < 4; ++i) {
            MoveToEx(dc, cx - 3 + i, cy + i, nullptr);
            LineTo(dc, cx + 4 - i, cy + i);
        }
        SelectObject(dc, oldPen);
        RECT text{closed.left + 3, closed.top + 2, arrow.left - 1, closed.bottom - 2};
        bool ownerDraw = (style & CBS_OWNERDRAWFIXED) != 0;
        if (ownerDraw && s->cur >= 0) {
            DRAWITEMSTRUCT dis{ODT_COMBOBOX,
                               static_cast<UINT>(GetDlgCtrlID(combo)),
                               static_cast<UINT>(s->cur),
                               ODA_DRAWENTIRE,
                               GetFocus() == combo ? static_cast<UINT>(ODS_FOCUS) : 0u,
                               combo,
                               dc,
                               text,
                               s->items[static_cast<std::size_t>(s->cur)].data};
            SendMessage(GetParent(combo), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        if (GetFocus() == combo && (style & 0x3) == CBS_DROPDOWNLIST) {
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &text, hl);
            DeleteObject(hl);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        SetBkMode(dc, TRANSPARENT);
        DrawText(dc, reinterpret_cast<LPCTSTR>(TextOf(combo).c_str()), -1, &text,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    });
}

LRESULT ListMessages(HWND hwnd, ListState* s, UINT message, WPARAM wParam, LPARAM lParam, bool combo, bool sorted,
                     bool* handled)
{
    *handled = true;
    int n = static_cast<int>(s->items.size());
    auto text = [&]() { return lParam ? std::u16string(reinterpret_cast<LPCTSTR>(lParam)) : std::u16string(); };
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < n; };
    switch (combo ? message : message) {
    case CB_ADDSTRING:
    case LB_ADDSTRING:
        InvalidateRect(hwnd, nullptr, TRUE);
        return Insert(s, -1, text(), sorted);
    case CB_INSERTSTRING:
    case LB_INSERTSTRING:
        InvalidateRect(hwnd, nullptr, TRUE);
        return Insert(s, static_cast<int>(wParam), text(), false);
    case CB_DELETESTRING:
    case LB_DELETESTRING:
        if (!valid(wParam)) return -1;
        s->items.erase(s->items.begin() + static_cast<int>(wParam));
        if (s->cur == static_cast<int>(wParam))
            s->cur = -1;
        else if (s->cur > static_cast<int>(wParam))
            --s->cur;
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(s->items.size());
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
        s->items.clear();
        s->cur = -1;
        s->top = 0;
        if (combo) WindowManager::Get().Find(hwnd)->text.clear();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
        return n;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
        return s->cur;
    case CB_SETCURSEL:
    case LB_SETCURSEL:
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!valid(wParam)) {
            s->cur = -1;
            if (combo) WindowManager::Get().Find(hwnd)->text.clear();
            return -1;
        }
        s->cur = static_cast<int>(wParam);
        if (combo) WindowManager::Get().Find(hwnd)->text = s->items[wParam].text;
        return s->cur;
    case CB_GETLBTEXT:
    case LB_GETTEXT: {
        if (!valid(wParam) || !lParam) return -1;
        const auto& t = s->items[wParam].text;
        auto* out = reinterpret_cast<LPTSTR>(lParam);
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
        return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN:
        return valid(wParam) ? static_cast<LRESULT>(s->items[wParam].text.size()) : -1;
    case CB_FINDSTRING:
    case LB_FINDSTRING:
        return Find(s, static_cast<int>(wParam), text(), false);
    case CB_FINDSTRINGEXACT:
    case LB_FINDSTRINGEXACT:
        return Find(s, static_cast<int>(wParam), text(), true);
    case CB_SELECTSTRING:
    case LB_SELECTSTRING: {
        int i = Find(s, static_cast<int>(wParam), text(), false);
        if (i < 0) return -1;
        s->cur = i;
        if (combo) WindowManager::Get().Find(hwnd)->text = s->items[static_cast<std::size_t>(i)].text;
        InvalidateRect(hwnd, nullptr, TRUE);
        return i;
    }
    case CB_GETITEMDATA:
    case LB_GETITEMDATA:
        return valid(wParam) ? static_cast<LRESULT>(s->items[wParam].data) : -1;
    case CB_SETITEMDATA:
    case LB_SETITEMDATA:
        if (!valid(wParam)) return -1;
        s->items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return 0;
    default:
        *handled = false;
        return 0;
    }
}

} // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComboState* s = StateOf<ComboState>(hwnd);
    if (!s) return 0;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool dropdownList = (style & 0x3) == CBS_DROPDOWNLIST;
    bool handled = false;
    LRESULT r = ListMessages(hwnd, s, message, wParam, lParam, true, (style & CBS_SORT) != 0, &handled);
    if (handled) return r;
    switch (message) {
    case WM_CREATE:
        Reshape(hwnd, s);
        return 0;
    case WM_SIZE:
    case WM_SETFONT:
        if (message == WM_SETFONT) DefWindowProc(hwnd, message, wParam, lParam);
        Reshape(hwnd, s);
        return 0;
    case WM_PAINT:
        PaintCombo(hwnd, s);
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!IsWindowEnabled(hwnd)) return 0;
        if (GetFocus() != hwnd) SetFocus(hwnd);
        if (s->list)
            CloseList(hwnd, s, true);
        else
            OpenList(hwnd, s);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            int next = s->cur < 0 ? 0 : s->cur + (wParam == VK_DOWN ? 1 : -1);
            Select(hwnd, s, std::clamp(next, 0, static_cast<int>(s->items.size()) - 1), true);
            if (s->list) InvalidateRect(s->list, nullptr, TRUE);
        } else if ((wParam == VK_RETURN || wParam == VK_ESCAPE) && s->list) {
            CloseList(hwnd, s, true);
        } else if (!dropdownList) {
            // The edit part's caret: Left/Right/Home/End move it, Delete takes the
            // selection or the character after it.
            const std::u16string& t = TextOf(hwnd);
            auto [a, b] = EditSel(s, t);
            const int len = static_cast<int>(t.size());
            int caret = -1;
            if (wParam == VK_LEFT) caret = a < b ? a : std::max(a - 1, 0);
            if (wParam == VK_RIGHT) caret = a < b ? b : std::min(b + 1, len);
            if (wParam == VK_HOME) caret = 0;
            if (wParam == VK_END) caret = len;
            if (caret >= 0) {
                s->editStart = s->editEnd = caret;
                InvalidateRect(hwnd, nullptr, TRUE);
            } else if (wParam == VK_DELETE && (a < b || b < len)) {
                EditReplace(hwnd, s, a, a < b ? b : b + 1, {});
            }
        }
        return 0;
    case WM_CHAR:
        if (dropdownList) {
            // A typed letter selects the next item that begins with it.
            int i = Find(s, s->cur, std::u16string(1, static_cast<char16_t>(wParam)), false);
            if (i >= 0) Select(hwnd, s, i, true);
        } else if (wParam == 8) {
            auto [a, b] = EditSel(s, TextOf(hwnd));
            if (a < b || a > 0) EditReplace(hwnd, s, a < b ? a : a - 1, b, {});
        } else if (wParam >= 32) {
            auto [a, b] = EditSel(s, TextOf(hwnd));
            EditReplace(hwnd, s, a, b, std::u16string(1, static_cast<char16_t>(wParam)));
        }
        return 0;
    case CB_SETEDITSEL: {
        if (dropdownList) return CB_ERR;
        // Start -1 removes the selection (caret at the end); end -1 selects to the end.
        const int start = static_cast<short>(LOWORD(lParam)), end = static_cast<short>(HIWORD(lParam));
        const int len = static_cast<int>(TextOf(hwnd).size());
        s->editStart = start < 0 ? len : start;
        s->editEnd = start < 0 ? len : (end < 0 ? len : end);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case CB_GETEDITSEL: {
        if (dropdownList) return CB_ERR;
        auto [a, b] = EditSel(s, TextOf(hwnd));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
        return MAKELONG(a, b);
    }
    case WM_SETTEXT:
        if (dropdownList) {
            int i = Find(s, -1, lParam ? reinterpret_cast<LPCTSTR>(lParam) : u"", true);
            if (i < 0) return CB_ERR;
            s->cur = i;
        }
        DefWindowProc(hwnd, message, wParam, lParam);
        s->editStart = s->editEnd = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (message == WM_KILLFOCUS) CloseList(hwnd, s, true);
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case CB_SHOWDROPDOWN:
        if (wParam)
            OpenList(hwnd, s);
        else
            CloseList(hwnd, s, true);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->list ? TRUE : FALSE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
        // The parts ask the combo; unhandled there, the combo's parent answers.
        HWND parent = GetParent(hwnd);
        LRESULT b = parent ? SendMessage(parent, message, wParam, lParam) : 0;
        return b ? b : reinterpret_cast<LRESULT>(DefaultControlColors(reinterpret_cast<HDC>(wParam), message));
    }
    case WM_DESTROY:
        CloseList(hwnd, s, false);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->list ? DLGC_WANTALLKEYS : 0);
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DropState* d = StateOf<DropState>(hwnd);
    if (!d) return 0;
    ComboState* s = d->combo ? StateOf<ComboState>(d->combo) : nullptr;
    switch (message) {
    case WM_PAINT:
        if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
        PaintWith(hwnd, [&](HDC dc, RECT client) {
            SelectObject(dc, FontOf(d->combo));
            HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORLISTBOX, d->combo);
            FillRect(dc, &client, brush);
            DrawItems(d->combo, dc, client, s, ODT_COMBOBOX, d->combo, true);
        });
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN: {
        if (!s) return 0;
        RECT r{};
        GetClientRect(hwnd, &r);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        HWND combo = d->combo;
        if (p.x < 0 || p.y < 0 || p.x >= r.right || p.y >= r.bottom) {
            CloseList(combo, s, true);
            return 0;
        }
        int h = s->itemHeight ? s->itemHeight : ItemHeight(combo);
        int index = s->top + p.y / std::max(1, h);
        Select(combo, s, index, true);
        if (IsWindow(combo)) {
            NotifyParent(combo, CBN_SELENDOK);
            if (IsWindow(combo)) CloseList(combo, StateOf<ComboState>(combo), true);
        }
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListState* s = StateOf<ListState>(hwnd);
    if (!s) return 0;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool handled = false;
    LRESULT r = ListMessages(hwnd, s, message, wParam, lParam, false, (style & LBS_SORT) != 0, &handled);
    if (handled) return r;
    switch (message) {
    case WM_CREATE:
        if (style & LBS_OWNERDRAWFIXED) {
            MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0,
                                  0,           static_cast<UINT>(ItemHeight(hwnd)),   0};
            SendMessage(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            s->itemHeight = static_cast<int>(mis.itemHeight);
        }
        return 0;
    case WM_PAINT:
        PaintWith(hwnd, [&](HDC dc, RECT client) {
            HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORLISTBOX);
            FillRect(dc, &client, brush);
            DrawItems(hwnd, dc, client, s, ODT_LISTBOX, hwnd, true);
        });
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        int h = s->itemHeight ? s->itemHeight : ItemHeight(hwnd);
        int index = s->top + GET_Y_LPARAM(lParam) / std::max(1, h);
        if (index >= 0 && index < static_cast<int>(s->items.size()) && index != s->cur) {
            s->cur = index;
            InvalidateRect(hwnd, nullptr, TRUE);
            if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
        }
        if (message == WM_LBUTTONDBLCLK && (style & LBS_NOTIFY)) NotifyParent(hwnd, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            int next = std::clamp(s->cur + (wParam == VK_DOWN ? 1 : -1), 0, static_cast<int>(s->items.size()) - 1);
            if (next != s->cur && next >= 0) {
                s->cur = next;
                InvalidateRect(hwnd, nullptr, TRUE);
                if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
            }
        }
        return 0;
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        s->top = std::clamp(static_cast<int>(wParam), 0, std::max(0, static_cast<int>(s->items.size()) - 1));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::ui
