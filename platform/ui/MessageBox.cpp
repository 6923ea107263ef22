// Message boxes in the device style: a captioned pop-up with the text and the
// buttons of the type, centred on its owner (or the screen). On the UI thread a
// box is modal (its owner and the pop-ups it owns are disabled while a nested
// loop runs, as for a dialog's DoModal). From another
// thread the UI thread shows it modelessly and on top, without disabling
// anything or entering a loop of its own, and the calling thread waits for the
// answer; while it is up it holds the process's input (HoldInput): it has the
// keys, the windows under it take no key or tap, and the focus goes back when
// it is answered. A box destroyed without a button answers as Esc would (IDOK when it
// only has OK, else IDCANCEL). Without a GUI (also when the QApplication goes
// before the queued box is shown) the box goes to the debug log and answers
// IDOK. Every box is recorded in the event log with its text.
#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "platform/devices/EventLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/resources/Resources.h"
#include "platform/text/Codepage.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/LayerTexts.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

namespace platform::ui
{
namespace
{

struct ButtonSpec {
    int id;
    UINT text;
};

std::vector<ButtonSpec> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, kTextOk}, {IDCANCEL, kTextCancel}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, kTextAbort}, {IDRETRY, kTextRetry}, {IDIGNORE, kTextIgnore}};
    case MB_YESNOCANCEL:
        return {{IDYES, kTextYes}, {IDNO, kTextNo}, {IDCANCEL, kTextCancel}};
    case MB_YESNO:
        return {{IDYES, kTextYes}, {IDNO, kTextNo}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, kTextRetry}, {IDCANCEL, kTextCancel}};
    default:
        return {{IDOK, kTextOk}};
    }
}

class MessageBoxWindow : public CDialog
{
public:
    std::function<void(int)> onClose; // modeless: called with the answer, then the object goes

    bool Build(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type, bool modeless)
    {
        m_buttons = ButtonsOf(type);
        m_modeless = modeless;
        if (!modeless) m_nFlags |= WF_CONTINUEMODAL;
        HFONT font = CaptionFont();
        HDC dc = ::GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        QSize screen = ScreenSize();
        const int margin = 16, buttonW = 80, buttonH = 28, gap = 10;
        RECT measure{0, 0, screen.width() - 4 * margin, 0};
        DrawText(dc, reinterpret_cast<LPCTSTR>(text.c_str()), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
        int buttonsW = static_cast<int>(m_buttons.size()) * buttonW + (static_cast<int>(m_buttons.size()) - 1) * gap;
        int clientW = std::max({200, static_cast<int>(measure.right) + 2 * margin, buttonsW + 2 * margin});
        int clientH = margin + static_cast<int>(measure.bottom) + margin + buttonH + 12;
        DWORD style = WS_POPUP | WS_CAPTION;
        DWORD exStyle = WS_EX_DLGMODALFRAME | (modeless ? WS_EX_TOPMOST : 0);
        Window probe;
        probe.style = style;
        probe.exStyle = exStyle;
        NonClient nc = WindowManager::FrameOf(probe);
        int w = clientW + nc.left + nc.right, h = clientH + nc.top + nc.bottom;
        CreatingWnd() = this;
        HWND hwnd =
            CreateWindowEx(exStyle, u"#32770", caption.c_str(), style, 0, 0, w, h, owner, nullptr, nullptr, nullptr);
        CreatingWnd() = nullptr;
        if (!hwnd) return false;
        if (Window* win = WindowManager::Get().Find(hwnd)) win->messageBox = true;
        ::SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        HWND label = CreateWindowEx(0, u"static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, margin,
                                    margin, clientW - 2 * margin, measure.bottom, hwnd,
                                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(0xFFFF)), nullptr, nullptr);
        ::SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        int x = (clientW - buttonsW) / 2, y = clientH - 12 - buttonH;
        int defIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
        if (defIndex >= static_cast<int>(m_buttons.size())) defIndex = 0;
        HWND defButton = nullptr;
        for (std::size_t i = 0; i < m_buttons.size(); ++i) {
            bool isDefault = static_cast<int>(i) == defIndex;
            HWND b = CreateWindowEx(
                0, u"Button", LayerText(m_buttons[i].text).GetString(),
                WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x, y, buttonW,
                buttonH, hwnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(m_buttons[i].id)), nullptr, nullptr);
            ::SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            if (isDefault) defButton = b;
            x += buttonW + gap;
        }
        if (defButton) ::SendMessage(hwnd, DM_SETDEFID, static_cast<WPARAM>(::GetDlgCtrlID(defButton)), 0);
        CenterWindow();
        ::ShowWindow(hwnd, modeless ? SW_SHOWNA : SW_SHOW);
        if (modeless) {
            // The box on screen is the one the keys are for, as it is for a box
            // of the UI thread: Enter must not press the button that had the focus
            // under it.
            HoldInput(hwnd, defButton);
            m_holding = hwnd;
        } else if (defButton) {
            ::SetFocus(defButton);
        }
        return true;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        int id = LOWORD(wParam);
        bool known = false;
        for (const auto& b : m_buttons)
            known = known || b.id == id;
        if (!known && id == IDCANCEL && m_buttons.size() == 1 && m_buttons[0].id == IDOK) {
            // Esc closes a box that only has OK.
            id = IDOK;
            known = true;
        }
        if (!known) return TRUE;
        Finish(id);
        return TRUE;
    }

    // The answer of a box closed without a button: as Esc would answer (IDOK for
    // a box with only OK, IDCANCEL otherwise).
    int CloseAnswer() const { return m_buttons.size() == 1 && m_buttons[0].id == IDOK ? IDOK : IDCANCEL; }

protected:
    void PostNcDestroy() override
    {
        // Destroyed without an answer (DestroyWindow by someone else, the harness
        // closing what is left): the waiting side is answered all the same.
        if (!m_modeless) {
            if (ContinueModal()) EndModalLoop(CloseAnswer());
            return;
        }
        ReleaseHold();
        if (auto callback = std::move(onClose)) callback(CloseAnswer());
        delete this;
    }

private:
    // The focus goes back before the box goes, so the window that had it gets it
    // again and no other takes the activation meanwhile.
    void ReleaseHold()
    {
        if (HWND box = std::exchange(m_holding, nullptr)) ReleaseInput(box);
    }

    void Finish(int id)
    {
        if (!m_modeless) {
            EndModalLoop(id);
            return;
        }
        auto callback = std::move(onClose);
        ReleaseHold();
        DestroyWindow(); // deletes this
        if (callback) callback(id);
    }

    std::vector<ButtonSpec> m_buttons;
    bool m_modeless = false;
    HWND m_holding = nullptr; // the box's window while it holds the input
};

// The answer a worker thread waits for. A queued box that never ran (the
// QApplication went first) answers IDOK, as a box without a GUI does.
struct PendingAnswer {
    std::promise<int> promise;
    std::atomic<bool> given{false};

    void Give(int id)
    {
        if (!given.exchange(true)) promise.set_value(id);
    }
    ~PendingAnswer() { Give(IDOK); }
};

int ShowModal(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)
{
    owner = SafeOwner(owner);
    HWND focusBefore = GetFocus();
    const std::vector<HWND> disabled = DisableBeneath(owner);
    MessageBoxWindow box;
    int result = IDOK;
    if (box.Build(owner, text, caption, type, false)) {
        // Open like a modal dialog: a box or dialog opened from this loop without
        // a parent is owned by this box.
        HWND self = box.GetSafeHwnd();
        PlaceAboveBeneath(self, owner);
        EnterModal(self);
        result = static_cast<int>(box.RunModalLoop());
        LeaveModal(self);
    }
    EnableBeneath(disabled);
    if (box.GetSafeHwnd()) box.DestroyWindow();
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    if (focusBefore && CanTakeFocus(focusBefore)) SetFocus(focusBefore);
    return result;
}

} // namespace
} // namespace platform::ui

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type)
{
    using namespace platform::ui;
    std::u16string body = text ? text : u"";
    std::u16string title = caption ? caption : AfxGetAppName();
    platform::devices::LogEvent("message-box", platform::text::WideToUtf8(body));
    if (!HaveGui()) {
        std::fprintf(stderr, "message box: %s\n", platform::text::WideToUtf8(body).c_str());
        return IDOK;
    }
    if (GetCurrentThreadId() == GuiThreadId()) return ShowModal(owner, body, title, type);
    // The answer is shared by the queued call and the box; whichever goes last
    // without having answered answers, so the caller never waits for ever.
    auto pending = std::make_shared<PendingAnswer>();
    auto future = pending->promise.get_future();
    PostToGuiThread([pending, body, title, type] {
        auto* box = new MessageBoxWindow;
        box->onClose = [pending](int id) { pending->Give(id); };
        if (!box->Build(nullptr, body, title, type, true)) {
            delete box;
            pending->Give(IDOK);
        }
    });
    pending.reset();
    return future.get();
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    return ::MessageBox(nullptr, lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    TCHAR buf[1024];
    buf[0] = 0;
    ::LoadString(AfxGetResourceHandle(), nIDPrompt, buf, 1024);
    return ::MessageBox(nullptr, buf, nullptr, nType);
}
