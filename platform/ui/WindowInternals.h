// Internal calls shared by the window system's files.
#pragma once

#include <functional>

#include <QRect>

#include "platform/ui/WindowManager.h"

class CWnd;

namespace platform::ui
{

// Calls the window's procedure on the calling thread: the permanent CWnd's
// WindowProc when there is one, else the class procedure.
LRESULT CallWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The CWnd being created on this thread: CreateWindowEx attaches it before the
// first message, so WM_CREATE reaches its message map.
CWnd*& CreatingWnd();
void AttachPermanent(Window* w, CWnd* wnd);
// The window of `wnd`, NULL for no object.
HWND SafeHandle(const CWnd* wnd);

// The registered window classes ("Button", "Edit", ..., "#32770" and AfxRegisterWndClass's).
const WindowClass* FindClass(const char16_t* name);
void RegisterBuiltinClasses();

// Paints `hwnd` (and its descendants) now and puts the result on the screen.
void PaintNow(HWND hwnd, bool descendants);
// Dispatch of a WM_PAINT: frame, then the window procedure, then validation.
void DispatchPaint(HWND hwnd);

// The GUI thread: the one that made the QApplication (0 before).
DWORD GuiThreadId();
bool HaveGui();
// Runs `fn` on the GUI thread and waits for it (directly when already there).
// FALSE when there is no GUI to run it.
bool RunOnGuiThread(const std::function<void()>& fn);
// A thread other than the GUI thread made a window: from now on its queue makes
// WM_TIMER for the windows it owns (never WM_PAINT: such windows stay hidden,
// message windows of a worker). Once per thread; nothing on the GUI thread.
void EnableWorkerWindowTimers();
// A window was shown or the screen content changed.
void WindowShown(HWND hwnd);
// A window is about to be hidden or destroyed: its screenshot, when still due, is taken now.
void WindowLeaving(HWND hwnd);
// The screen's pixels may have changed anywhere.
void ScreenChanged();
// They may have changed inside `area` (screen coordinates) only.
void ScreenChanged(const QRect& area);
// A window's own pixels changed (a paint, a DC released): its rectangle on the
// screen; the whole screen when the window is gone.
void WindowPixelsChanged(HWND hwnd);
// After a synchronous paint: compose and show the screen now.
void PaintNowDone();
// After a synchronous paint that painted nothing: the shots of windows whose
// paint is complete are still taken now.
void TakePendingScreenshotsOfPainted();

// A message box shown for a worker thread holds the input while it is up: the
// keys go to it, a tap on any other window of the process is dropped, and focus
// given to a window under it meanwhile is only noted, as where the keys go when
// it is answered. The windows under it stay as they were (enabled, painting,
// their timers and posted messages flowing): nothing but the input is held, so
// no loop of the UI thread has to wait for the box. Boxes shown while one is up
// hold it in turn, the last shown first. UI thread.
//
// HoldInput: `box` is up; `keys` (one of its controls) takes the focus, and a
// press begun on a window under it is cancelled. ReleaseInput: the box goes (no
// effect for a box that holds nothing); the focus goes back to where it was when
// the box came, or where it was given since, when that window can still take it.
void HoldInput(HWND box, HWND keys);
void ReleaseInput(HWND box);
// Whether the window is part of the box that holds the input (true when none
// does). Any thread.
bool TakesInputNow(HWND hwnd);
// SetFocus's check: true when `hwnd` lies under the box that holds the input, and
// the focus it asked for is then kept for the box's answer.
bool DeferFocus(HWND hwnd);
// The focus as a window being shown sees it: while a box holds the input, where
// the focus goes once it is answered.
HWND FocusToCome();

// Where the keys go when a window goes. A window that can take the focus now:
// of the UI thread, shown, it and its top-level window enabled, and not being
// destroyed. FocusWithin: where top-level window `top` takes the keys back: the
// window in it that had them last, when that one can still take them, else its
// first tab stop, else `top` itself. FocusAfter: where the keys go when the
// window that holds them (`leaving`, or one of its descendants) is hidden or
// destroyed, starting from `next`, its parent (a `child`) or owner (a top-level):
// a child's keys go to the nearest ancestor that can take them; a top-level's to
// its nearest owner that can, back where they were in it; else into the
// innermost modal dialog, else into the topmost shown top-level window. Never to
// a hidden or disabled window: NULL when none can take them. UI thread.
bool CanTakeFocus(HWND hwnd);
HWND FocusWithin(HWND top);
HWND FocusAfter(HWND leaving, HWND next, bool child);
// Where the keys go when the window that holds them is disabled: the next
// control in tab order of the dialog holding it that can take them (then of
// each dialog holding that one), as the dialog's Tab would move them; else as
// when it is hidden. UI thread.
HWND FocusAfterDisabled(HWND disabled);
// A modal window has disabled top-level window `top`: the keys held in it (by
// one of its controls) are let go, with no window until the modal window shows
// and takes them, so that nothing the modal window opens meanwhile (the soft
// keyboard, which types into the window that has the keys) takes a window
// beneath it for its own. UI thread.
void KeysLeaveDisabled(HWND top);

// Keyboard state kept from the stylus/keyboard input and keybd_event (as it
// arrives), and from the key messages as the loops take them (GetKeyState).
// TakeKeyMessage also hands a key taken for a window that no longer takes
// keys (it, its parent or its top-level window disabled: under a modal
// window) to the window that has the keys now, or makes it WM_NULL when none
// has them.
void SetKeyDown(int vk, bool down);
void TakeKeyMessage(MSG& msg);
// A stylus message taken for a window that no longer takes input (it, its
// parent or its top-level window disabled since it was queued: under a modal
// window; or lying under a worker's box that holds the input) is made WM_NULL,
// as a tap there now would reach nobody. UI thread; other threads' messages
// pass.
void TakeStylusMessage(MSG& msg);
// The keys may have gone to another window (the focus moved, a window was
// disabled): a window that took the press of a key still down, and whose
// top-level window no longer has the keys, is sent that key's release now;
// the key's own release then reaches no window. UI thread.
void KeysMoved();

// The dialog-unit base of a font (cxChar, cyChar) as MapDialogRect uses it.
SIZE DialogBaseUnits(HFONT font);

} // namespace platform::ui
