// The dialog manager's keyboard rules (IsDialogMessage) and its helpers. A
// child dialog keeps Tab and the arrows among its own controls and Enter on its
// own buttons; Esc and any other Enter it leaves unhandled (FALSE), so the
// pre-translation goes on to the dialog that holds it.
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

using platform::ui::Window;
using platform::ui::WindowManager;

namespace
{

// The control's own styles count, not its dialog's visibility: the first tab
// stop is chosen while the dialog is still hidden.
bool TabCandidate(HWND h)
{
    LONG style = GetWindowLong(h, GWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool GroupCandidate(HWND h)
{
    LONG style = GetWindowLong(h, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Direct children of `dialog` in creation order.
std::vector<HWND> Controls(HWND dialog)
{
    Window* w = WindowManager::Get().Find(dialog);
    return w ? w->children : std::vector<HWND>{};
}

// The direct child of `dialog` that holds `h` (h itself, or its ancestor).
HWND DirectChild(HWND dialog, HWND h)
{
    while (h && GetParent(h) != dialog) {
        if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return nullptr;
        h = GetParent(h);
    }
    return h;
}

// A dialog made as a child of another window (a settings page inside its
// dialog, a pane of a main screen) is part of the dialog that holds it.
bool HeldDialog(HWND dialog)
{
    return (GetWindowLong(dialog, GWL_STYLE) & WS_CHILD) != 0;
}

void ClickRadio(HWND h)
{
    if (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(h, BM_CLICK, 0, 0);
}

} // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> list = Controls(dialog);
    if (list.empty()) return nullptr;
    int n = static_cast<int>(list.size());
    int start = -1;
    HWND direct = control ? DirectChild(dialog, control) : nullptr;
    for (int i = 0; i < n; ++i)
        if (list[static_cast<std::size_t>(i)] == direct) start = i;
    if (start < 0) start = previous ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        int i = ((start + (previous ? -k : k)) % n + n) % n;
        if (TabCandidate(list[static_cast<std::size_t>(i)])) return list[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> list = Controls(dialog);
    HWND direct = DirectChild(dialog, control);
    auto it = std::find(list.begin(), list.end(), direct);
    if (it == list.end()) return nullptr;
    // The group: from the nearest WS_GROUP control at or before it to the next one.
    std::size_t pos = static_cast<std::size_t>(it - list.begin());
    std::size_t first = pos;
    while (first > 0 && !(GetWindowLong(list[first], GWL_STYLE) & WS_GROUP))
        --first;
    std::size_t last = pos;
    while (last + 1 < list.size() && !(GetWindowLong(list[last + 1], GWL_STYLE) & WS_GROUP))
        ++last;
    std::size_t size = last - first + 1;
    for (std::size_t k = 1; k <= size; ++k) {
        std::size_t offset = previous ? (pos - first + size - k % size) % size : (pos - first + k) % size;
        HWND h = list[first + offset];
        if (GroupCandidate(h)) return h;
    }
    return direct;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    Window* w = WindowManager::Get().Find(dialog);
    if (!w || !rect) return FALSE;
    SIZE base = platform::ui::DialogBaseUnits(w->font);
    auto conv = [](LONG v, LONG unit, int div) {
        return static_cast<LONG>((static_cast<long long>(v) * unit + div / 2) / div);
    };
    rect->left = conv(rect->left, base.cx, 4);
    rect->right = conv(rect->right, base.cx, 4);
    rect->top = conv(rect->top, base.cy, 8);
    rect->bottom = conv(rect->bottom, base.cy, 8);
    return TRUE;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    CWnd* wnd = CWnd::FromHandlePermanent(dialog);
    if (auto* dlg = dynamic_cast<CDialog*>(wnd)) {
        dlg->EndModalLoop(static_cast<int>(result));
        // A modeless dialog is only hidden.
        ShowWindow(dialog, SW_HIDE);
        return TRUE;
    }
    if (!IsWindow(dialog)) return FALSE;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg)
{
    if (!dialog || !msg || !msg->hwnd) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        UINT code =
            static_cast<UINT>(SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
        if (code & DLGC_WANTALLKEYS) {
            TranslateMessage(msg);
            DispatchMessage(msg);
            return TRUE;
        }
        HWND focus = GetFocus();
        switch (msg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) break;
            bool back = GetKeyState(VK_SHIFT) < 0;
            HWND next = GetNextDlgTabItem(dialog, focus && IsChild(dialog, focus) ? focus : nullptr, back);
            if (next) {
                SetFocus(next);
                if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
            }
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            if (!focus || !IsChild(dialog, focus)) return TRUE;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, back);
            if (next && next != focus) {
                SetFocus(next);
                ClickRadio(next);
            }
            return TRUE;
        }
        case VK_RETURN: {
            if (focus && IsChild(dialog, focus) &&
                (SendMessage(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                if (IsWindowEnabled(focus))
                    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                                reinterpret_cast<LPARAM>(focus));
                return TRUE;
            }
            // A page never ends itself on a key: Enter is its holder's.
            if (HeldDialog(dialog)) return FALSE;
            LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
            int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            HWND button = GetDlgItem(dialog, id);
            // Also a hidden default button takes Enter; a disabled one does not.
            if (!button || IsWindowEnabled(button))
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE:
            // Left to the holder as Enter is, which ends itself or asks.
            if (HeldDialog(dialog)) return FALSE;
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return TRUE;
        default:
            break;
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
