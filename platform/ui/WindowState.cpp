// The window functions of visibility, enabling, position and size, window longs,
// focus, capture and activation.
#include "platform/ui/WindowApi.h"

#include <algorithm>
#include <cstring>

#include "platform/base/LastError.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WindowApiInternals.h"
#include "platform/ui/WindowInternals.h"

using platform::ui::OwnWindow;
using platform::ui::SendSize;
using platform::ui::Window;
using platform::ui::WM;

namespace
{

int CopyText(const std::u16string& text, LPTSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) return 0;
    int n = std::min(static_cast<int>(text.size()), bufferMax - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n) * sizeof(TCHAR));
    buffer[n] = 0;
    return n;
}

} // namespace

// ---- Showing, enabling, placing ------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (!hwnd) return FALSE; // harmless on NULL, as the programs rely on
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    bool was = (w->style & WS_VISIBLE) != 0;
    bool show = cmd != SW_HIDE;
    if (show == was) return was ? TRUE : FALSE;
    platform::ui::CallWindow(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = WM().Find(hwnd);
    if (!w) return was ? TRUE : FALSE;
    if (show) {
        w->style |= WS_VISIBLE;
        w->frameDirty = true;
        WM().Invalidate(w, nullptr, true);
        if (!(w->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
            WM().active = hwnd;
            HWND focus = platform::ui::FocusToCome();
            if (!focus || (focus != hwnd && !WM().IsDescendant(hwnd, focus))) SetFocus(hwnd);
            platform::ui::TakeKeyboardForFirstWindow();
        }
        platform::ui::WindowShown(hwnd);
    } else {
        platform::ui::WindowLeaving(hwnd);
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (WM().focus == hwnd || WM().IsDescendant(hwnd, WM().focus)) {
            // The keys never stay with a hidden window: a child's go to its parent,
            // a top-level's back to where they were in its owner (which takes
            // activation too), else to the window on top.
            const bool child = (w->style & WS_CHILD) != 0;
            SetFocus(platform::ui::FocusAfter(hwnd, child ? w->parent : w->owner, child));
        }
        if (WM().active == hwnd) WM().active = (w->style & WS_CHILD) ? WM().active : w->owner;
    }
    platform::ui::ScreenChanged();
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    return (w && WM().IsVisible(*w)) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    if (!hwnd) return FALSE;
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable == !wasDisabled) return wasDisabled ? TRUE : FALSE;
    if (enable) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
        if (WM().focus == hwnd) {
            // The keys never stay with a disabled window, nor go nowhere (a key
            // would then reach whatever window was active last, perhaps one
            // under the dialog): they go on in its dialog.
            if (GetCurrentThreadId() == platform::ui::GuiThreadId()) SetFocus(platform::ui::FocusAfterDisabled(hwnd));
            if (WM().focus == hwnd) SetFocus(nullptr);
        }
        // A disabled window holds no press: a button held down in it by the
        // stylus or by the tap key as a modal window opens over it lets go
        // without a click, and the taps on the modal window are its own.
        const HWND capture = WM().capture;
        if (capture && (capture == hwnd || WM().IsDescendant(hwnd, capture))) ReleaseCapture();
        if (GetCurrentThreadId() == platform::ui::GuiThreadId()) platform::ui::KeysMoved();
    }
    platform::ui::CallWindow(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if ((w = WM().Find(hwnd))) WM().Invalidate(w, nullptr, true);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    CRect old = w->rect;
    CRect r = old;
    if (!(flags & SWP_NOMOVE)) r.MoveToXY(x, y);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    if (!(w->style & WS_CHILD)) r = platform::ui::KeptOnScreen(r, platform::ui::ScreenSize());
    w->rect = r;
    if (!(flags & SWP_NOZORDER)) WM().Restack(w, insertAfter);
    bool sized = r.Width() != old.Width() || r.Height() != old.Height();
    if (sized) {
        w->frameDirty = true;
        // Children that lay outside the old rectangle were never painted there:
        // a grown window repaints its whole tree.
        WM().InvalidateTree(w, true);
        SendSize(w);
        if (!IsWindow(hwnd)) return TRUE;
    }
    if (r.left != old.left || r.top != old.top) platform::ui::CallWindow(hwnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    platform::ui::ScreenChanged();
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) return FALSE;
    if (repaint)
        if (Window* w = WM().Find(hwnd)) WM().Invalidate(w, nullptr, true);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    Window* w = WM().Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = WM().WindowRectOnScreen(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    Window* w = WM().Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QRect c = WM().ClientInWindow(*w);
    *rect = RECT{0, 0, c.width(), c.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    Window* w = WM().Find(hwnd);
    if (!w || !point) return FALSE;
    QPoint o = WM().ClientOriginOnScreen(*w);
    point->x += o.x();
    point->y += o.y();
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    Window* w = WM().Find(hwnd);
    if (!w || !point) return FALSE;
    QPoint o = WM().ClientOriginOnScreen(*w);
    point->x -= o.x();
    point->y -= o.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    QPoint a, b;
    if (Window* f = WM().Find(from)) a = WM().ClientOriginOnScreen(*f);
    if (Window* t = WM().Find(to)) b = WM().ClientOriginOnScreen(*t);
    int dx = a.x() - b.x(), dy = a.y() - b.y();
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

LONG GetWindowLong(HWND hwnd, int index)
{
    Window* w = WM().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_ID:
        return static_cast<LONG>(w->id);
    case GWL_USERDATA:
        return static_cast<LONG>(w->userData);
    case DWL_MSGRESULT:
        return static_cast<LONG>(w->dialogResult);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_STYLE: {
        // Visibility changes only through ShowWindow; scroll information stays
        // when the bars are removed.
        DWORD keep = w->style & WS_VISIBLE;
        w->style = (static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE)) | keep;
        w->frameDirty = true;
        WM().Invalidate(w, nullptr, true);
        break;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        w->frameDirty = true;
        break;
    case GWL_ID:
        w->id = static_cast<UINT>(value);
        break;
    case GWL_USERDATA:
        w->userData = value;
        break;
    case DWL_MSGRESULT:
        w->dialogResult = value;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return old;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int bufferMax)
{
    Window* w = WM().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CopyText(w->cls->name, buffer, bufferMax);
}

// ---- Focus, capture, activation ----------------------------------------------------------------

HWND SetFocus(HWND hwnd)
{
    // The keyboard focus belongs to the UI thread's windows: a worker's hidden
    // windows neither take it nor take it away (nor may it call into the UI
    // thread's windows to tell them).
    if (platform::ui::GuiThreadId() != 0 && GetCurrentThreadId() != platform::ui::GuiThreadId()) return nullptr;
    HWND old = WM().focus;
    if (hwnd) {
        Window* w = OwnWindow(hwnd);
        if (!w) return nullptr;
        // A disabled window takes no keys, nor does one in a disabled window
        // (the screen beneath a modal dialog).
        if (!WM().IsEnabledForInput(*w)) return nullptr;
        // Under a worker's box the keys stay with the box: the window gets them once it is answered.
        if (platform::ui::DeferFocus(hwnd)) return old;
    }
    if (old == hwnd) return old;
    WM().focus = hwnd;
    if (old && IsWindow(old)) platform::ui::CallWindow(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsWindow(hwnd) && WM().focus == hwnd) {
        HWND top = WM().TopLevelOf(hwnd);
        if (top) WM().active = top;
        if (Window* t = WM().Find(top)) t->lastFocus = hwnd;
        platform::ui::CallWindow(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    platform::ui::KeysMoved();
    return old;
}

HWND GetFocus()
{
    return WM().focus;
}

namespace platform::ui
{

bool CanTakeFocus(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    if (!w || w->threadId != GuiThreadId() || !WM().IsVisible(*w) || !WM().IsEnabledForInput(*w)) return false;
    for (Window* p = w; p; p = (p->style & WS_CHILD) ? WM().Find(p->parent) : nullptr)
        if (p->destroying) return false;
    return true;
}

HWND FocusWithin(HWND top)
{
    Window* t = WM().Find(top);
    if (!t) return nullptr;
    const HWND last = t->lastFocus;
    if (last && (last == top || WM().IsDescendant(top, last)) && CanTakeFocus(last)) return last;
    if (HWND first = GetNextDlgTabItem(top, nullptr, FALSE); first && CanTakeFocus(first)) return first;
    return top;
}

HWND FocusAfterDisabled(HWND disabled)
{
    auto inside = [disabled](HWND h) { return h == disabled || WM().IsDescendant(disabled, h); };
    // The next control of its dialog in tab order, then of each dialog holding that one.
    HWND from = disabled;
    for (int depth = 0; depth < 64; ++depth) {
        Window* w = WM().Find(from);
        if (!w || !(w->style & WS_CHILD)) break;
        const HWND dialog = w->parent;
        const HWND first = GetNextDlgTabItem(dialog, from, FALSE);
        HWND next = first;
        do {
            if (next && !inside(next) && CanTakeFocus(next)) return next;
            next = next ? GetNextDlgTabItem(dialog, next, FALSE) : nullptr;
        } while (next && next != first);
        from = dialog;
    }
    Window* w = WM().Find(disabled);
    if (!w) return nullptr;
    const bool child = (w->style & WS_CHILD) != 0;
    return FocusAfter(disabled, child ? w->parent : w->owner, child);
}

void KeysLeaveDisabled(HWND top)
{
    const HWND focus = WM().focus;
    if (!top || !focus || WM().TopLevelOf(focus) != top) return;
    const Window* w = WM().Find(focus);
    if (w && !WM().IsEnabledForInput(*w)) SetFocus(nullptr);
}

HWND FocusAfter(HWND leaving, HWND next, bool child)
{
    auto inside = [leaving](HWND h) { return h == leaving || WM().IsDescendant(leaving, h); };
    // The window's own family first: a child's keys go to the window holding
    // it, a top-level window's back to where they were in the window that was
    // there before this one came over it.
    for (int depth = 0; next && depth < 64; ++depth) {
        Window* n = WM().Find(next);
        if (!n) break;
        if (!inside(next) && CanTakeFocus(next)) return (child || (n->style & WS_CHILD)) ? next : FocusWithin(next);
        next = (n->style & WS_CHILD) ? n->parent : n->owner;
    }
    HWND modal = SafeOwner(nullptr);
    if (modal && !inside(modal) && CanTakeFocus(modal)) return FocusWithin(modal);
    for (HWND top : WM().TopLevel())
        if (!inside(top) && CanTakeFocus(top)) return FocusWithin(top);
    return nullptr;
}

} // namespace platform::ui

HWND SetCapture(HWND hwnd)
{
    HWND old = WM().capture;
    if (hwnd && !OwnWindow(hwnd)) return old;
    WM().capture = hwnd;
    if (old && old != hwnd && IsWindow(old))
        platform::ui::CallWindow(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = WM().capture;
    WM().capture = nullptr;
    if (old && IsWindow(old)) platform::ui::CallWindow(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return WM().capture;
}

HWND GetActiveWindow()
{
    return WM().active;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = WM().active;
    if (hwnd && !OwnWindow(hwnd)) return nullptr;
    WM().active = hwnd ? WM().TopLevelOf(hwnd) : nullptr;
    return old;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    return SetActiveWindow(hwnd) || hwnd ? TRUE : FALSE;
}

HWND GetForegroundWindow()
{
    return WM().active;
}
