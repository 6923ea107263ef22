#include "platform/testing/harness/UiDriver.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/base/VirtualClock.h"
#include "platform/gdi/Gdi.h"
#include "platform/grid/GridCtrl.h"
#include "platform/text/Codepage.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DeviceScreen.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

namespace platform::testing
{

// Defined with the session: pumps what is queued on the UI thread.
void PumpPending();
// Waits (off the UI thread) until the UI thread has dispatched something more,
// or a short while has passed.
void WaitForProgress();

namespace
{

using ui::Window;
using ui::WindowManager;

bool OnGuiThread()
{
    return GetCurrentThreadId() == ui::GuiThreadId();
}

struct QtKey {
    int key;
    Qt::KeyboardModifiers modifiers;
};

QtKey QtKeyOf(int vk)
{
    if (vk >= VK_F1 && vk <= VK_F12) return {Qt::Key_F1 + (vk - VK_F1), Qt::NoModifier};
    if (vk >= 'A' && vk <= 'Z') return {Qt::Key_A + (vk - 'A'), Qt::NoModifier};
    if (vk >= '0' && vk <= '9') return {Qt::Key_0 + (vk - '0'), Qt::NoModifier};
    switch (vk) {
    case VK_F13:
        return {Qt::Key_F13, Qt::NoModifier};
    case VK_F14:
        return {Qt::Key_F14, Qt::NoModifier};
    case VK_LEFT:
        return {Qt::Key_Left, Qt::NoModifier};
    case VK_RIGHT:
        return {Qt::Key_Right, Qt::NoModifier};
    case VK_UP:
        return {Qt::Key_Up, Qt::NoModifier};
    case VK_DOWN:
        return {Qt::Key_Down, Qt::NoModifier};
    case VK_RETURN:
        return {Qt::Key_Return, Qt::NoModifier};
    case VK_ESCAPE:
        return {Qt::Key_Escape, Qt::NoModifier};
    case VK_BACK:
        return {Qt::Key_Backspace, Qt::NoModifier};
    case VK_TAB:
        return {Qt::Key_Tab, Qt::NoModifier};
    case VK_SHIFT:
        return {Qt::Key_Shift, Qt::NoModifier};
    case VK_SPACE:
        return {Qt::Key_Space, Qt::NoModifier};
    case VK_DELETE:
        return {Qt::Key_Delete, Qt::NoModifier};
    case VK_HOME:
        return {Qt::Key_Home, Qt::NoModifier};
    case VK_END:
        return {Qt::Key_End, Qt::NoModifier};
    case VK_PRIOR:
        return {Qt::Key_PageUp, Qt::NoModifier};
    case VK_NEXT:
        return {Qt::Key_PageDown, Qt::NoModifier};
    case VK_CONTROL:
        return {Qt::Key_Control, Qt::NoModifier};
    case VK_OEM_PERIOD:
        return {Qt::Key_Period, Qt::NoModifier};
    case VK_OEM_MINUS:
        return {Qt::Key_Minus, Qt::NoModifier};
    case VK_ADD:
        return {Qt::Key_Plus, Qt::KeypadModifier};
    case VK_SUBTRACT:
        return {Qt::Key_Minus, Qt::KeypadModifier};
    case VK_DECIMAL:
        return {Qt::Key_Period, Qt::KeypadModifier};
    default:
        return {0, Qt::NoModifier};
    }
}

void SendKey(int vk, bool down)
{
    QtKey k = QtKeyOf(vk);
    if (!k.key) return;
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, k.key, k.modifiers);
    QCoreApplication::sendEvent(reinterpret_cast<QObject*>(ui::ScreenWindow()), &e);
}

// A key that types `c`, as Qt gives it: named by the character's upper-case
// code (Qt's key codes for printable characters), the character its text.
void SendCharacterKey(char16_t c, Qt::KeyboardModifiers modifiers, bool down)
{
    const QChar ch(c);
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, ch.toUpper().unicode(), modifiers, QString(ch));
    QCoreApplication::sendEvent(reinterpret_cast<QObject*>(ui::ScreenWindow()), &e);
}

void SendMouse(QEvent::Type type, int x, int y)
{
    QPointF p(x, y);
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(reinterpret_cast<QObject*>(ui::ScreenWindow()), &e);
}

// The grid object behind a control window, on the UI thread.
CGridCtrl* GridOf(HWND h)
{
    CWnd* wnd = h ? CWnd::FromHandlePermanent(h) : nullptr;
    return wnd && wnd->IsKindOf(RUNTIME_CLASS(CGridCtrl)) ? static_cast<CGridCtrl*>(wnd) : nullptr;
}

CString WindowText(HWND h)
{
    int n = GetWindowTextLength(h);
    std::u16string buf(static_cast<std::size_t>(n) + 1, u'\0');
    int got = GetWindowText(h, buf.data(), n + 1);
    buf.resize(static_cast<std::size_t>(std::max(got, 0)));
    return CString(std::move(buf));
}

// Every window from the top of the screen down: a window's children (topmost
// first, each with its own children above it) lie above the window itself.
void AddTopmostFirst(HWND h, std::vector<HWND>& out)
{
    Window* w = WindowManager::Get().Find(h);
    if (!w) return;
    for (HWND child : w->zorder)
        AddTopmostFirst(child, out);
    out.push_back(h);
}

std::vector<HWND> TopmostFirst()
{
    std::vector<HWND> out;
    for (HWND top : WindowManager::Get().TopLevel())
        AddTopmostFirst(top, out);
    return out;
}

// The window system queues input on the UI thread at once, but the loop takes
// it only after what is queued before it, and runs the driver's calls between
// two messages whenever a message took long to handle. So a driver that looked
// right after a tap could see the screen from before it: every input call
// returns once the UI thread has taken the key and stylus messages queued and
// handled them. The queue counts a message as taken before the program has
// pre-translated and dispatched it, so a driver on another thread (a script,
// the control channel) that went on at once could move the clock on before the
// program saw the press. The UI thread runs the driver's calls only between two
// messages or from a loop that waits inside one: a call through it once the
// queue is empty returns when the handler of the last input has returned or
// waits in a loop of its own, as a finger's next move follows the press taken.
void WaitForInputTaken()
{
    if (OnGuiThread()) {
        PumpPending();
        return;
    }
    const auto queue = platform::FindQueue(ui::GuiThreadId());
    if (!queue) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (queue->QueuedInput() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "the UI thread took no input for 30 s\n");
            return;
        }
        WaitForProgress();
    }
    ui::RunOnGuiThread([] {});
}

} // namespace

void UiDriver::OnUi(const std::function<void()>& fn)
{
    if (OnGuiThread()) {
        fn();
        return;
    }
    ui::RunOnGuiThread(fn);
}

namespace
{

// Later's calls arrive as a message to a hidden window of the harness, so that
// they run from the UI thread's own loop: a modal loop run inside one keeps
// taking the driver's calls, which a loop run inside a Qt call would not.
constexpr UINT kLaterCall = WM_APP + 0x3A1;

LRESULT LaterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kLaterCall) return DefWindowProc(hwnd, message, wParam, lParam);
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lParam));
    (*fn)();
    return 0;
}

HWND LaterWindow()
{
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = LaterProc;
        wc.lpszClassName = u"R8HarnessLater";
        return RegisterClass(&wc) != FALSE;
    }();
    static HWND window = nullptr;
    // A session's clean-up destroys what a test leaves: made again when gone.
    if (registered && !IsWindow(window))
        window = CreateWindowEx(0, u"R8HarnessLater", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return window;
}

} // namespace

void UiDriver::Later(std::function<void()> fn)
{
    auto call = std::make_unique<std::function<void()>>(std::move(fn));
    OnUi([&] {
        if (::PostMessage(LaterWindow(), kLaterCall, 0, reinterpret_cast<LPARAM>(call.get()))) call.release();
    });
    if (call) std::fputs("UiDriver::Later: the call could not be handed to the UI thread\n", stderr);
}

void UiDriver::KeyDown(int vk)
{
    OnUi([&] { SendKey(vk, true); });
    WaitForInputTaken();
}

void UiDriver::KeyUp(int vk)
{
    OnUi([&] { SendKey(vk, false); });
    WaitForInputTaken();
}

void UiDriver::PressKey(int vk, int holdMs)
{
    // The release comes after the press was taken, as a finger's would.
    KeyDown(vk);
    // The hold goes by in steps of the shortest timer period in use, each
    // step's due timers taken before the next, so a repeat timer fires as
    // often as it would under a finger.
    constexpr int kHoldStepMs = 10;
    for (int held = 0; held < holdMs; held += kHoldStepMs) {
        clock::AdvanceMs(static_cast<std::uint64_t>(std::min(kHoldStepMs, holdMs - held)));
        WaitUntil([] { return WindowManager::Get().NextTimerTick(GetCurrentThreadId()) > clock::TickMs(); }, 5000,
                  "the timers due while the key is held");
    }
    KeyUp(vk);
}

void UiDriver::TypeText(const CString& text)
{
    for (char16_t c : text.Str()) {
        int vk = 0;
        bool shift = false;
        if (c >= u'a' && c <= u'z')
            vk = 'A' + (c - u'a');
        else if (c >= u'A' && c <= u'Z')
            vk = c, shift = true;
        else if (c >= u'0' && c <= u'9')
            vk = c;
        else if (c == u' ')
            vk = VK_SPACE;
        else if (c == u'.')
            vk = VK_OEM_PERIOD;
        else if (c == u'-')
            vk = VK_OEM_MINUS;
        if (!vk) {
            // The key that types it (a comma, '+', another script's
            // character) through the screen as any key.
            OnUi([c] { SendCharacterKey(c, Qt::NoModifier, true); });
            WaitForInputTaken();
            OnUi([c] { SendCharacterKey(c, Qt::NoModifier, false); });
            WaitForInputTaken();
            continue;
        }
        if (shift) KeyDown(VK_SHIFT);
        PressKey(vk);
        if (shift) KeyUp(VK_SHIFT);
    }
}

void UiDriver::TypeOnKeypad(const CString& text)
{
    for (char16_t c : text.Str()) {
        OnUi([c] { SendCharacterKey(c, Qt::KeypadModifier, true); });
        WaitForInputTaken();
        OnUi([c] { SendCharacterKey(c, Qt::KeypadModifier, false); });
        WaitForInputTaken();
    }
}

void UiDriver::StylusDown(int x, int y)
{
    OnUi([&] { SendMouse(QEvent::MouseButtonPress, x, y); });
    WaitForInputTaken();
}

void UiDriver::StylusMove(int x, int y)
{
    OnUi([&] { SendMouse(QEvent::MouseMove, x, y); });
    WaitForInputTaken();
}

void UiDriver::StylusUp(int x, int y)
{
    OnUi([&] { SendMouse(QEvent::MouseButtonRelease, x, y); });
    WaitForInputTaken();
}

void UiDriver::TapAt(int x, int y)
{
    StylusDown(x, y);
    StylusUp(x, y);
}

void UiDriver::Drag(int x1, int y1, int x2, int y2, int steps)
{
    steps = std::max(steps, 1);
    std::vector<POINT> points;
    for (int i = 0; i <= steps; ++i)
        points.push_back({x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps});
    Drag(points, 0);
}

void UiDriver::Drag(const std::vector<POINT>& points, int stepMs)
{
    if (points.empty()) return;
    StylusDown(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (stepMs > 0) clock::AdvanceMs(static_cast<std::uint64_t>(stepMs));
        const int x = points[i].x, y = points[i].y;
        StylusMove(x, y);
        if (OnGuiThread()) continue;
        // Taken once the UI thread has taken a message queued at this position
        // (moves coalesce, so the next one must not be queued before).
        WaitUntil(
            [&] {
                const DWORD pos = GetMessagePos();
                return static_cast<short>(LOWORD(pos)) == x && static_cast<short>(HIWORD(pos)) == y;
            },
            5000, "the stylus move");
    }
    StylusUp(points.back().x, points.back().y);
}

bool UiDriver::TapGridCell(UINT idd, UINT id, int row, int col)
{
    HWND h = FindControl(idd, id);
    bool inView = false;
    CPoint p;
    OnUi([&] {
        CGridCtrl* grid = GridOf(h);
        CRect cell, client;
        if (!grid || !grid->GetCellRect(row, col, cell)) return;
        grid->GetClientRect(client);
        cell.IntersectRect(cell, client);
        if (cell.IsRectEmpty()) return;
        p = cell.CenterPoint();
        grid->ClientToScreen(&p);
        inView = true;
    });
    if (inView) TapAt(p.x, p.y);
    return inView;
}

CString UiDriver::GridText(UINT idd, UINT id, int row, int col)
{
    HWND h = FindControl(idd, id);
    CString text;
    OnUi([&] {
        if (CGridCtrl* grid = GridOf(h); grid && grid->IsValid(row, col)) text = grid->GetItemText(row, col);
    });
    return text;
}

int UiDriver::GridRowCount(UINT idd, UINT id)
{
    HWND h = FindControl(idd, id);
    int rows = 0;
    OnUi([&] {
        if (CGridCtrl* grid = GridOf(h)) rows = grid->GetRowCount();
    });
    return rows;
}

bool UiDriver::Tap(UINT idd, UINT id)
{
    HWND target = id ? FindControl(idd, id) : FindDialog(idd);
    if (!target) return false;
    CRect r;
    OnUi([&] { GetWindowRect(target, &r); });
    TapAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

HWND UiDriver::FindDialog(UINT idd)
{
    HWND found = nullptr;
    OnUi([&] {
        for (HWND h : TopmostFirst()) {
            Window* w = WindowManager::Get().Find(h);
            if (w && w->templateId == idd && IsWindowVisible(h)) {
                found = h;
                return;
            }
        }
    });
    return found;
}

HWND UiDriver::FindDialog(const CString& name)
{
    HWND found = nullptr;
    OnUi([&] {
        for (HWND h : TopmostFirst()) {
            if (found) return;
            Window* w = WindowManager::Get().Find(h);
            if (!w || !IsWindowVisible(h) || (w->templateId == 0 && GetParent(h) != nullptr)) continue;
            std::u16string caption(static_cast<std::size_t>(GetWindowTextLength(h)) + 1, u'\0');
            caption.resize(
                static_cast<std::size_t>(GetWindowText(h, caption.data(), static_cast<int>(caption.size()))));
            if (!caption.empty() && CString(caption.c_str()) == name) found = h;
            if (CWnd* object = CWnd::FromHandlePermanent(h)) {
                const CRuntimeClass* type = object->GetRuntimeClass();
                if (type && type->m_lpszClassName && CString(type->m_lpszClassName) == name) found = h;
            }
        }
    });
    return found;
}

HWND UiDriver::WaitForDialog(const CString& name, int timeoutMs)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDialog(name)) != nullptr; }, timeoutMs, "dialog");
    return found;
}

HWND UiDriver::FindControl(UINT idd, UINT id)
{
    HWND dialog = FindDialog(idd);
    HWND found = nullptr;
    if (dialog) OnUi([&] { found = GetDlgItem(dialog, static_cast<int>(id)); });
    return found;
}

bool UiDriver::WaitUntil(const std::function<bool()>& predicate, int timeoutMs, const char* what)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool ok = false;
        OnUi([&] { ok = predicate(); });
        if (ok) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            DumpWindows(std::string("timed out waiting for ") + what, "windows.txt", "timeout.png", true);
            return false;
        }
        if (OnGuiThread()) {
            PumpPending();
            platform::CurrentQueue().WaitForMessage(10);
        } else {
            WaitForProgress();
        }
    }
}

HWND UiDriver::WaitForDialog(UINT idd, int timeoutMs)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDialog(idd)) != nullptr; }, timeoutMs, "dialog");
    return found;
}

HWND UiDriver::WaitForMessageBox(const CString& textPart, int timeoutMs)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND h : TopmostFirst()) {
                Window* w = WindowManager::Get().Find(h);
                if (!w || !IsMessageBox(h) || !IsWindowVisible(h)) continue;
                for (HWND c : w->children)
                    if (WindowText(c).Find(textPart) >= 0) return (found = h) != nullptr;
            }
            return false;
        },
        timeoutMs, "message box");
    return found;
}

bool UiDriver::Answer(int id)
{
    HWND button = nullptr;
    OnUi([&] {
        for (HWND h : TopmostFirst()) {
            if (IsMessageBox(h) && IsWindowVisible(h)) {
                button = GetDlgItem(h, id);
                break;
            }
        }
    });
    if (!button) return false;
    CRect r;
    OnUi([&] { GetWindowRect(button, &r); });
    TapAt(r.CenterPoint().x, r.CenterPoint().y);
    return true;
}

bool UiDriver::IsMessageBox(HWND h) const
{
    Window* w = WindowManager::Get().Find(h);
    if (!w) return false;
    if (w->messageBox) return true;
    return w->templateId &&
           std::find(m_boxTemplates.begin(), m_boxTemplates.end(), w->templateId) != m_boxTemplates.end();
}

bool UiDriver::IsChecked(UINT idd, UINT id)
{
    HWND h = FindControl(idd, id);
    bool v = false;
    if (h) OnUi([&] { v = SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED; });
    return v;
}

std::vector<CString> UiDriver::ComboItems(UINT idd, UINT id)
{
    HWND h = FindControl(idd, id);
    std::vector<CString> items;
    if (!h) return items;
    OnUi([&] {
        int n = static_cast<int>(SendMessage(h, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            int len = static_cast<int>(SendMessage(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
            std::u16string buf(static_cast<std::size_t>(std::max(len, 0)) + 1, u'\0');
            SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
            items.emplace_back(buf.c_str(), std::max(len, 0));
        }
    });
    return items;
}

CString UiDriver::ComboText(UINT idd, UINT id)
{
    return Text(idd, id);
}

CString UiDriver::Text(UINT idd, UINT id)
{
    HWND h = id ? FindControl(idd, id) : FindDialog(idd);
    CString text;
    if (h) OnUi([&] { text = WindowText(h); });
    return text;
}

bool UiDriver::IsVisible(UINT idd, UINT id)
{
    HWND h = FindControl(idd, id);
    bool v = false;
    if (h) OnUi([&] { v = IsWindowVisible(h); });
    return v;
}

bool UiDriver::IsEnabled(UINT idd, UINT id)
{
    HWND h = FindControl(idd, id);
    bool v = false;
    if (h) OnUi([&] { v = IsWindowEnabled(h); });
    return v;
}

CRect UiDriver::WindowRect(UINT idd, UINT id)
{
    HWND h = id ? FindControl(idd, id) : FindDialog(idd);
    CRect r;
    if (h) OnUi([&] { GetWindowRect(h, &r); });
    return r;
}

HWND UiDriver::FocusedControl()
{
    HWND h = nullptr;
    OnUi([&] { h = GetFocus(); });
    return h;
}

std::vector<WindowInfo> UiDriver::ListWindows()
{
    std::vector<WindowInfo> out;
    OnUi([&] {
        for (HWND h : WindowManager::Get().All()) {
            Window* w = WindowManager::Get().Find(h);
            if (!w) continue;
            const CString cls(w->cls->name);
            // ES_PASSWORD's bit means something else in other classes' styles.
            const bool password = cls.CompareNoCase(u"Edit") == 0 && (w->style & ES_PASSWORD);
            WindowInfo info{h,
                            cls,
                            w->id,
                            w->templateId,
                            CString(w->text),
                            CRect(),
                            IsWindowVisible(h) != 0,
                            IsWindowEnabled(h) != 0,
                            GetParent(h),
                            password};
            GetWindowRect(h, &info.rect);
            out.push_back(info);
        }
    });
    return out;
}

HWND ShownAt(HWND root, POINT screen)
{
    auto& wm = ui::WindowManager::Get();
    const ui::Window* w = wm.Find(root);
    if (!w) return nullptr;
    const QPoint at(screen.x, screen.y);
    for (;;) {
        const QPoint client = wm.ClientOriginOnScreen(*w);
        if (!QRect(client, wm.ClientInWindow(*w).size()).contains(at)) return w->hwnd;
        const ui::Window* hit = nullptr;
        for (HWND c : w->zorder) {
            const ui::Window* child = wm.Find(c);
            if (!child || !(child->style & WS_VISIBLE)) continue;
            const QPoint origin = client + QPoint(child->rect.left, child->rect.top);
            if (!QRect(origin, QSize(child->rect.Width(), child->rect.Height())).contains(at)) continue;
            if (child->region && !PtInRegion(child->region, at.x() - origin.x(), at.y() - origin.y())) continue;
            hit = child;
            break;
        }
        if (!hit) return w->hwnd;
        w = hit;
    }
}

UINT TemplateOf(HWND hwnd)
{
    const ui::Window* w = ui::WindowManager::Get().Find(hwnd);
    return w ? w->templateId : 0;
}

bool UiDriver::Screenshot(const std::string& pathOrName)
{
    std::string path = pathOrName;
    if (path.find('/') == std::string::npos) {
        if (m_dumpFolder.empty()) return false;
        path = m_dumpFolder + "/screenshots/" + pathOrName + ".png";
    }
    // Off the UI thread the picture readers get is saved: the harness keeps it
    // composed at every idle, so the UI thread, which may be blocked in a long
    // call right now, is not asked; a program driven through the control channel
    // composes it when asked (ScreenPicture).
    return ui::SaveScreenshot(path);
}

void UiDriver::DumpWindows(const std::string& heading, const std::string& listName, const std::string& screenName,
                           bool toStderr)
{
    std::string text = heading + "; windows:\n";
    for (const auto& w : ListWindows()) {
        char line[256];
        std::snprintf(line, sizeof line, "  %p %-18s id %-5u idd %-5u (%d,%d,%d,%d) %s %s \"",
                      static_cast<void*>(w.hwnd), text::WideToUtf8(w.className.Str()).c_str(), w.id, w.templateId,
                      w.rect.left, w.rect.top, w.rect.right, w.rect.bottom, w.visible ? "visible" : "hidden",
                      w.enabled ? "enabled" : "disabled");
        // A dump lands on the console and in the kept image: a password shows
        // there as on the screen, one '*' a character.
        const std::u16string shown = w.password ? std::u16string(static_cast<std::size_t>(w.text.GetLength()), u'*')
                                                : std::u16string(w.text.Str());
        text += line + text::WideToUtf8(shown) + "\"\n";
    }
    if (toStderr) std::fputs(text.c_str(), stderr);
    if (m_dumpFolder.empty()) return;
    std::ofstream(m_dumpFolder + "/" + listName) << text;
    Screenshot(m_dumpFolder + "/" + screenName);
}

} // namespace platform::testing
