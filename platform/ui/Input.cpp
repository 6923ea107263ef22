#include "platform/ui/Input.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/base/VirtualClock.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

#include <Qt>

namespace platform::ui
{
namespace
{

// The keyboard as input arrives (GetAsyncKeyState) and as the thread has taken
// its key messages (GetKeyState), so a character made from a queued key-down sees
// the shift state of its own time, not a later one.
std::atomic<bool> g_asyncKeys[256];
std::atomic<bool> g_keys[256];

struct StylusState {
    bool down = false;
    HWND lastTapWindow = nullptr;
    std::uint64_t lastTapTick = 0;
    QPoint lastTapPoint;
};

StylusState& Stylus_()
{
    static StylusState s;
    return s;
}

struct InputHold {
    HWND box;
    HWND focusAfter; // where the keys go once the box is answered
};

// The boxes that hold the input, the last shown last (UI thread); the last one
// also where any thread can read it.
std::vector<InputHold>& Holds()
{
    static std::vector<InputHold> holds;
    return holds;
}
std::atomic<HWND> g_holder{nullptr};

HWND KeyTarget()
{
    auto& wm = WindowManager::Get();
    HWND target = wm.focus ? wm.focus : wm.active;
    // Whatever has the focus, a box that holds the input takes the keys; its
    // own keys (Enter, Esc, Tab) then work as in any dialog.
    if (HWND holder = g_holder.load(); holder && wm.TopLevelOf(target) != holder) target = holder;
    return target;
}

bool TakesKeys(HWND hwnd)
{
    const Window* w = WindowManager::Get().Find(hwnd);
    return w && WindowManager::Get().IsEnabledForInput(*w);
}

// Where a key goes now on the UI thread: the focus window, else the active
// one, when it takes keys; under a modal window, which disables the windows
// beneath it, the innermost modal window, where its keys were last (its
// first tab stop, else itself), so that its Esc is its Cancel and no key
// reaches the screen beneath (Esc there asked to end the program over the
// dialog). NULL when no window takes them.
HWND KeysNow()
{
    const HWND target = KeyTarget();
    if (TakesKeys(target)) return target;
    const HWND modal = SafeOwner(nullptr);
    if (modal && CanTakeFocus(modal)) return FocusWithin(modal);
    return nullptr;
}

// The last of the stylus's (mouse) messages, WM_MOUSEMOVE the first.
constexpr UINT kLastStylusMessage = 0x020E;

// WM_KEYDOWN to WM_SYSCHAR.
bool IsKeyMessage(UINT message)
{
    return message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

// Each key's last press as the UI thread took it, so that the window that
// took the press has its release, wherever the keys are by then. A screen acts
// on a key until its release (its own repeat of a held arrow or gain key), and
// the release of a key pressed there before a modal window opened went to the
// modal window: the repeat ran on beneath it and after it. Now the window is
// told the key is up as the keys leave it (a modal window or a worker's box
// takes them), as the screen does for the keys held when it loses the
// keyboard, and the key's own release, when it comes, reaches nobody: the
// window over it never saw the press. A release already on its way when the
// keys leave goes to the window of the press. UI thread only.
enum class Press : unsigned char {
    None,    // no press outstanding
    Down,    // taken for `window`; its release not yet taken
    Told,    // the release posted to `window` as the keys left it is the next one taken
    Released // `window` had its release; the key's own one goes to nobody
};

struct KeyPress {
    HWND window = nullptr;
    Press state = Press::None;
};

KeyPress g_presses[256];

bool SameTopLevel(HWND a, HWND b)
{
    const auto& wm = WindowManager::Get();
    return a && b && wm.TopLevelOf(a) == wm.TopLevelOf(b);
}

// A key-down or key-up taken on the UI thread for `msg.hwnd` (a key-down
// already handed to the window that has the keys): the press noted, a release
// sent to the press's window. True when the release's window is settled.
bool PairKeyMessage(MSG& msg)
{
    if (msg.wParam == 0 || msg.wParam >= 256) return false;
    KeyPress& press = g_presses[msg.wParam];
    if (msg.message == WM_KEYDOWN) {
        press = msg.hwnd ? KeyPress{msg.hwnd, Press::Down} : KeyPress{};
        return true;
    }
    if (msg.message != WM_KEYUP) return false;
    const KeyPress was = std::exchange(press, KeyPress{});
    switch (was.state) {
    case Press::None:
        return false;
    case Press::Told:
        press = {was.window, Press::Released};
        msg.hwnd = was.window;
        return true;
    case Press::Released:
        msg.message = WM_NULL;
        msg.wParam = 0;
        msg.lParam = 0;
        return true;
    case Press::Down:
        if (!WindowManager::Get().Find(was.window)) return false;
        // Where the keys are still in the press's window, the release goes to
        // whichever of its windows has them, as any key does.
        if (SameTopLevel(msg.hwnd, was.window) && TakesKeys(msg.hwnd)) return false;
        msg.hwnd = was.window;
        return true;
    }
    return false;
}

} // namespace

void KeysMoved()
{
    if (GetCurrentThreadId() != GuiThreadId()) return;
    const HWND now = KeysNow();
    for (int vk = 1; vk < 256; ++vk) {
        KeyPress& press = g_presses[vk];
        if (press.state != Press::Down) continue;
        if (!WindowManager::Get().Find(press.window)) {
            press = KeyPress{};
            continue;
        }
        if (SameTopLevel(now, press.window)) continue;
        // A key let go before the keys left has its release on the way, and it
        // goes to the press's window as it is taken.
        if (!g_asyncKeys[vk].load()) continue;
        // A button the key holds down as a stylus press (the programs' tap
        // key) lets go without a click: its release is no tap on it now.
        if (GetCapture() == press.window) ReleaseCapture();
        if (PostMessage(press.window, WM_KEYUP, static_cast<WPARAM>(vk), 1)) press.state = Press::Told;
    }
}

void HoldInput(HWND box, HWND keys)
{
    auto& wm = WindowManager::Get();
    Holds().push_back({box, wm.focus});
    g_holder.store(box);
    // A press begun under the box ends here: its release must not click what lies beneath.
    if (wm.capture && wm.TopLevelOf(wm.capture) != box) ReleaseCapture();
    ::SetFocus(keys ? keys : box);
}

void ReleaseInput(HWND box)
{
    auto& holds = Holds();
    auto it = std::find_if(holds.begin(), holds.end(), [box](const InputHold& h) { return h.box == box; });
    if (it == holds.end()) return;
    auto& wm = WindowManager::Get();
    const HWND focusAfter = it->focusAfter;
    if (it + 1 != holds.end()) {
        // A box shown later still holds the input; when it is answered the keys
        // go where they would have gone after this one.
        HWND& next = (it + 1)->focusAfter;
        if (!wm.Find(next) || wm.TopLevelOf(next) == box) next = focusAfter;
        holds.erase(it);
        return;
    }
    holds.erase(it);
    const HWND holder = holds.empty() ? nullptr : holds.back().box;
    g_holder.store(holder);
    if (CanTakeFocus(focusAfter) && (!holder || wm.TopLevelOf(focusAfter) == holder)) {
        ::SetFocus(focusAfter);
        return;
    }
    // Gone, hidden or disabled meanwhile: the box still up, else the innermost
    // modal window or the main window, where the keys were last in it.
    HWND fallback = holder ? holder : SafeOwner(nullptr);
    if (fallback && CanTakeFocus(fallback))
        ::SetFocus(FocusWithin(fallback));
    else if (HWND next = FocusAfter(box, nullptr, false))
        ::SetFocus(next);
}

bool TakesInputNow(HWND hwnd)
{
    HWND holder = g_holder.load();
    return !holder || WindowManager::Get().TopLevelOf(hwnd) == holder;
}

bool DeferFocus(HWND hwnd)
{
    auto& holds = Holds();
    if (holds.empty() || WindowManager::Get().TopLevelOf(hwnd) == holds.back().box) return false;
    holds.back().focusAfter = hwnd;
    return true;
}

HWND FocusToCome()
{
    const auto& holds = Holds();
    return holds.empty() ? WindowManager::Get().focus : holds.back().focusAfter;
}

void SetKeyDown(int vk, bool down)
{
    if (vk > 0 && vk < 256) g_asyncKeys[vk].store(down);
}

void TakeKeyMessage(MSG& msg)
{
    if (!IsKeyMessage(msg.message)) return;
    const bool uiThread = GetCurrentThreadId() == GuiThreadId();
    const WPARAM vk = msg.wParam;
    // The release posted to a window as the keys left it changes nothing in
    // the thread's key state: the key is still down until its own release.
    const bool told = uiThread && msg.message == WM_KEYUP && vk > 0 && vk < 256 && g_presses[vk].state == Press::Told;
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && vk > 0 && vk < 256 && !told)
        g_keys[vk].store(msg.message == WM_KEYDOWN);
    if (!uiThread) return;
    if (msg.message == WM_KEYUP && PairKeyMessage(msg)) return;
    const bool keyDown = msg.message == WM_KEYDOWN;
    // A key queued for a window that a modal window has disabled since (the
    // grid tapped, then Esc while the tap's dialog opens) goes where the keys
    // are now; with no window to take it, nowhere. A gone window's key is
    // dropped by the dispatch as before.
    if (msg.hwnd && WindowManager::Get().Find(msg.hwnd) && !TakesKeys(msg.hwnd)) {
        if (const HWND now = KeysNow()) {
            msg.hwnd = now;
        } else {
            msg.message = WM_NULL;
            msg.wParam = 0;
            msg.lParam = 0;
        }
    }
    // A press dropped for want of a window is no press.
    if (keyDown) {
        MSG press = msg;
        press.message = WM_KEYDOWN;
        press.wParam = vk;
        if (msg.message != WM_KEYDOWN) press.hwnd = nullptr;
        PairKeyMessage(press);
    }
}

void TakeStylusMessage(MSG& msg)
{
    if (msg.message < WM_MOUSEMOVE || msg.message > kLastStylusMessage || !msg.hwnd) return;
    if (GetCurrentThreadId() != GuiThreadId()) return;
    auto& wm = WindowManager::Get();
    const Window* w = wm.Find(msg.hwnd);
    // A gone window's message is dropped by the dispatch as before.
    if (!w || (wm.IsEnabledForInput(*w) && TakesInputNow(msg.hwnd))) return;
    // Queued before a modal window disabled the window (a tap just as a frame
    // brings up a message over the screen) or before a worker's box came over
    // it: a tap that lands there now is taken by nobody, and neither is this
    // one. The window let go of any press it held as that happened.
    msg.message = WM_NULL;
    msg.wParam = 0;
    msg.lParam = 0;
}

int VirtualKeyOf(int key, bool keypad, unsigned scanCode)
{
    // The keypad's F keys by the codes it sends (the kernel's key code + 8, as X
    // and Qt's framebuffer input give them), whatever symbol the keymap gives
    // them: the usual keymaps call F13 and F14 "XF86Tools" and "XF86Launch5".
    static constexpr unsigned kFunctionKeyCodes[] = {67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 95, 96, 191, 192};
    for (int i = 0; i < static_cast<int>(std::size(kFunctionKeyCodes)); ++i)
        if (scanCode == kFunctionKeyCodes[i]) return VK_F1 + i;
    // A board's own power button (KEY_POWER) is the keypad's power key: it asks
    // before the instrument switches off.
    constexpr unsigned kPowerButtonCode = 124;
    if (scanCode == kPowerButtonCode) return VK_F14;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_F13:
    case Qt::Key_Tools:
    case Qt::Key_Insert:
        return VK_F13;
    case Qt::Key_F14:
    case Qt::Key_Launch5:
    case Qt::Key_PowerOff:
    case Qt::Key_Pause:
        return VK_F14;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Period:
        return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Plus:
        return VK_ADD;
    default:
        return 0;
    }
}

void KeyInput(int vk, bool down)
{
    SetKeyDown(vk, down);
    HWND target = KeyTarget();
    // Input arrives on the UI thread, where the modal windows are known.
    if (target && GetCurrentThreadId() == GuiThreadId() && !TakesKeys(target))
        if (const HWND now = KeysNow()) target = now;
    if (!target) {
        // No message will carry the change to a loop: the thread's state takes it
        // now, so a shift pressed before any window has the focus still counts.
        if (vk > 0 && vk < 256) g_keys[vk].store(down);
        return;
    }
    // lParam 1 on both edges: the device's transition bits are read by no code.
    PostMessage(target, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), 1);
}

void CharInput(char16_t c)
{
    HWND target = KeyTarget();
    if (target && GetCurrentThreadId() == GuiThreadId() && !TakesKeys(target))
        if (const HWND now = KeysNow()) target = now;
    if (target) PostMessage(target, WM_CHAR, c, 1);
}

void StylusInput(Stylus kind, QPoint screen)
{
    auto& wm = WindowManager::Get();
    auto& st = Stylus_();
    POINT pt{screen.x(), screen.y()};
    SetLastCursorPos(pt);
    if (kind == Stylus::Move && !st.down) return;
    if (kind == Stylus::Down) st.down = true;
    if (kind == Stylus::Up) st.down = false;
    SetKeyDown(VK_LBUTTON, st.down);
    g_keys[VK_LBUTTON].store(st.down);

    HWND target = wm.capture ? wm.capture : wm.HitTest(screen);
    if (!target) return;
    // Under a box that holds the input nothing takes a tap.
    if (!TakesInputNow(target)) return;
    Window* w = wm.Find(target);
    if (!w) return;
    QPoint client = screen - wm.ClientOriginOnScreen(*w);
    if (!wm.capture && kind == Stylus::Down &&
        !wm.ClientInWindow(*w).translated(-wm.ClientInWindow(*w).topLeft()).contains(client))
        return; // the frame takes no taps
    LPARAM lParam = MAKELPARAM(static_cast<WORD>(client.x()), static_cast<WORD>(client.y()));
    UINT message = WM_MOUSEMOVE;
    WPARAM wParam = MK_LBUTTON;
    if (kind == Stylus::Down) {
        message = WM_LBUTTONDOWN;
        std::uint64_t now = clock::TickMs();
        // Two taps within 500 ms and 2 pixels are a double tap, for classes that ask.
        if ((w->cls->style & CS_DBLCLKS) && st.lastTapWindow == target && now - st.lastTapTick <= kDoubleTapMs &&
            std::abs(screen.x() - st.lastTapPoint.x()) <= kDoubleTapDistance &&
            std::abs(screen.y() - st.lastTapPoint.y()) <= kDoubleTapDistance) {
            message = WM_LBUTTONDBLCLK;
            st.lastTapWindow = nullptr;
        } else {
            st.lastTapWindow = target;
            st.lastTapTick = now;
            st.lastTapPoint = screen;
        }
    } else if (kind == Stylus::Up) {
        message = WM_LBUTTONUP;
        wParam = 0;
    }
    if (message != WM_MOUSEMOVE) {
        PostMessage(target, message, wParam, lParam);
        return;
    }
    const DWORD owner = wm.OwnerThread(target);
    if (auto queue = owner ? platform::FindQueue(owner) : nullptr) queue->PostMouseMove(target, wParam, lParam);
}

} // namespace platform::ui

SHORT GetKeyState(int vk)
{
    return (vk > 0 && vk < 256 && platform::ui::g_keys[vk].load()) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk)
{
    return (vk > 0 && vk < 256 && platform::ui::g_asyncKeys[vk].load()) ? static_cast<SHORT>(0x8000) : 0;
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR)
{
    platform::ui::KeyInput(vk, !(flags & KEYEVENTF_KEYUP));
}
