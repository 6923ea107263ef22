#include "platform/ui/Dialog.h"

#include <algorithm>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

using platform::ui::Window;
using platform::ui::WindowManager;

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

namespace platform::ui
{
namespace
{

// Open modal dialogs of the UI thread, innermost last.
std::vector<HWND>& ModalStack()
{
    static std::vector<HWND> stack;
    return stack;
}

HFONT TemplateFont(const res::DialogTemplate& t)
{
    if (!(t.style & DS_SETFONT) || !t.pointSize) return nullptr;
    // Points at the device's 96 pixels per inch, as CreatePointFont would.
    int height = -((t.pointSize * 96 + 36) / 72);
    return CreateFont(height, 0, 0, 0, t.weight ? t.weight : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                      t.faceName.GetString());
}

int MulDivRound(int a, int b, int c)
{
    long long v = static_cast<long long>(a) * b;
    return static_cast<int>(v >= 0 ? (v + c / 2) / c : (v - c / 2) / c);
}

} // namespace

SIZE DialogBaseUnits(HFONT font)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    // The original's rule: the average width of the 52 letters, rounded, and the font height.
    SIZE extent{0, 0};
    GetTextExtentPoint32(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

SIZE TemplateClientSize(const res::DialogTemplate& t)
{
    HFONT font = TemplateFont(t);
    SIZE base = DialogBaseUnits(font);
    if (font) DeleteObject(font);
    return SIZE{MulDivRound(t.cx, base.cx, 4), MulDivRound(t.cy, base.cy, 8)};
}

RECT TemplateItemRect(const res::DialogTemplate& t, std::size_t index)
{
    HFONT font = TemplateFont(t);
    SIZE base = DialogBaseUnits(font);
    if (font) DeleteObject(font);
    const auto& item = t.items.at(index);
    int x = MulDivRound(item.x, base.cx, 4), y = MulDivRound(item.y, base.cy, 8);
    return RECT{x, y, x + MulDivRound(item.cx, base.cx, 4), y + MulDivRound(item.cy, base.cy, 8)};
}

HWND SafeOwner(HWND parent)
{
    if (parent) return WindowManager::Get().TopLevelOf(parent);
    auto& stack = ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (::IsWindow(*it)) return *it;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

void EnterModal(HWND hwnd)
{
    ModalStack().push_back(hwnd);
}

void LeaveModal(HWND hwnd)
{
    auto& stack = ModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), hwnd), stack.end());
}

namespace
{

// The owner, then what it owns, then what those own; `self` and what it owns
// (a modal window's own keyboard, made as it initialised) are not beneath it.
std::vector<HWND> WindowsBeneath(HWND owner, HWND self = nullptr)
{
    std::vector<HWND> beneath;
    if (!owner || owner == self) return beneath;
    auto& wm = WindowManager::Get();
    beneath.push_back(owner);
    for (std::size_t i = 0; i < beneath.size(); ++i)
        for (HWND owned : wm.OwnedBy(beneath[i]))
            if (owned != self && std::find(beneath.begin(), beneath.end(), owned) == beneath.end())
                beneath.push_back(owned);
    return beneath;
}

} // namespace

void PlaceAboveBeneath(HWND modal, HWND owner)
{
    if (!modal) return;
    auto& wm = WindowManager::Get();
    for (HWND h : WindowsBeneath(owner, modal)) {
        const Window* w = wm.Find(h);
        if (!w || (w->style & WS_CHILD) || !(w->exStyle & WS_EX_TOPMOST) || !::IsWindowVisible(h)) continue;
        ::SetWindowPos(modal, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
}

std::vector<HWND> DisableBeneath(HWND owner)
{
    std::vector<HWND> disabled;
    if (!owner) return disabled;
    auto& wm = WindowManager::Get();
    // A pop-up the owner owns stays enabled when the owner is disabled, and
    // took taps and kept a press beneath the dialog (the button panel over a
    // main screen).
    const std::vector<HWND> beneath = WindowsBeneath(owner);
    for (HWND h : beneath) {
        // A worker's window made with a parent here is its own thread's to
        // enable or not.
        if (!::IsWindow(h) || !::IsWindowEnabled(h) || wm.OwnerThread(h) != GetCurrentThreadId()) continue;
        // Disabling lets go of the press and of the keys held in the window.
        ::EnableWindow(h, FALSE);
        disabled.push_back(h);
    }
    for (HWND h : beneath)
        KeysLeaveDisabled(h);
    return disabled;
}

void EnableBeneath(const std::vector<HWND>& disabled)
{
    for (HWND h : disabled)
        if (::IsWindow(h)) ::EnableWindow(h, TRUE);
}

} // namespace platform::ui

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    if (m_hWnd) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(const platform::res::DialogTemplate& t, HWND parent)
{
    using namespace platform::ui;
    HFONT font = TemplateFont(t);
    SIZE base = DialogBaseUnits(font);
    auto dlu = [&](int v, bool horizontal) {
        return MulDivRound(v, horizontal ? base.cx : base.cy, horizontal ? 4 : 8);
    };

    DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE | DS_SETFONT);
    DWORD exStyle = t.exStyle;
    if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if (!(style & WS_CHILD)) style |= WS_POPUP;

    // The template gives the client area; the frame comes around it.
    Window probe;
    probe.style = style;
    probe.exStyle = exStyle;
    NonClient nc = WindowManager::FrameOf(probe);
    int width = dlu(t.cx, true) + nc.left + nc.right;
    int height = dlu(t.cy, false) + nc.top + nc.bottom;
    int x = dlu(t.x, true), y = dlu(t.y, false);
    if (!(style & WS_CHILD) && parent && !(t.style & DS_ABSALIGN)) {
        // A pop-up's position counts from its owner's client area (the window
        // layer then keeps it on the screen).
        POINT origin{0, 0};
        ::ClientToScreen(parent, &origin);
        x += origin.x;
        y += origin.y;
    }

    CreatingWnd() = this;
    HWND hwnd = ::CreateWindowEx(exStyle, u"#32770", t.caption.GetString(), style, x, y, width, height, parent, nullptr,
                                 AfxGetResourceHandle(), nullptr);
    CreatingWnd() = nullptr;
    if (!hwnd) {
        if (font) DeleteObject(font);
        return FALSE;
    }
    if (Window* w = WindowManager::Get().Find(hwnd)) w->templateId = t.id;
    ::SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (Window* w = WindowManager::Get().Find(hwnd)) w->ownedFont = font;

    for (const auto& item : t.items) {
        HWND c =
            ::CreateWindowEx(item.exStyle, item.className.GetString(), item.text.GetString(), item.style | WS_CHILD,
                             dlu(item.x, true), dlu(item.y, false), dlu(item.cx, true), dlu(item.cy, false), hwnd,
                             reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), nullptr, nullptr);
        if (!c) {
            ::DestroyWindow(hwnd);
            return FALSE;
        }
        ::SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        for (const auto& s : item.initStrings) {
            UINT add = item.className.CompareNoCase(u"ListBox") == 0 ? LB_ADDSTRING : CB_ADDSTRING;
            ::SendMessage(c, add, 0, reinterpret_cast<LPARAM>(s.GetString()));
        }
    }
    HWND first = ::GetNextDlgTabItem(hwnd, nullptr, FALSE);
    if (::SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && ::IsWindow(hwnd)) {
        // TRUE: the focus goes to the first tab stop (now that the dialog may have changed them).
        HWND target = ::GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (target) {
            ::SetFocus(target);
            if (::SendMessage(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessage(target, EM_SETSEL, 0, -1);
        }
    }
    if (::IsWindow(hwnd) && (t.style & WS_VISIBLE)) ::ShowWindow(hwnd, SW_SHOW);
    return ::IsWindow(hwnd);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_nIDHelp = nIDTemplate;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    const auto* t = platform::res::FindDialogTemplate(AfxGetResourceHandle(), nIDTemplate);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!(t->style & WS_CHILD)) {
        const bool chosen = parent != nullptr;
        parent = platform::ui::SafeOwner(parent);
        // A worker thread's pop-up made without a parent has no owner: the main
        // window belongs to the UI thread, and windows here never span threads.
        if (!chosen && parent && WindowManager::Get().OwnerThread(parent) != GetCurrentThreadId()) parent = nullptr;
    }
    return CreateFromTemplate(*t, parent);
}

INT_PTR CDialog::DoModal()
{
    const auto* t = platform::res::FindDialogTemplate(AfxGetResourceHandle(), m_nIDTemplate);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    HWND owner = platform::ui::SafeOwner(m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr);
    HWND focusBefore = ::GetFocus();
    const std::vector<HWND> disabled = platform::ui::DisableBeneath(owner);

    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    platform::res::DialogTemplate modal = *t;
    modal.style &= ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    if (CreateFromTemplate(modal, owner)) {
        HWND self = m_hWnd;
        platform::ui::PlaceAboveBeneath(self, owner);
        platform::ui::EnterModal(self);
        if (m_nFlags & WF_CONTINUEMODAL) {
            ::ShowWindow(self, SW_SHOW);
            RunModalLoop();
        }
        platform::ui::LeaveModal(self);
    } else {
        m_nFlags &= ~static_cast<UINT>(WF_CONTINUEMODAL);
    }
    // The owner comes back before the dialog goes, so activation returns to it.
    platform::ui::EnableBeneath(disabled);
    if (m_hWnd) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
        DestroyWindow();
    }
    if (owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
    // Back where it was when that window can still take it; else the dialog's
    // going has given it on (never to a hidden window).
    if (focusBefore && platform::ui::CanTakeFocus(focusBefore)) ::SetFocus(focusBefore);
    return m_nModalResult;
}

INT_PTR CDialog::RunModalLoop(DWORD)
{
    m_nFlags |= WF_MODALLOOP;
    while (ContinueModal()) {
        if (!AfxPumpMessage()) {
            // WM_QUIT ends every loop; it was posted again for the outer one.
            EndModalLoop(-1);
            break;
        }
    }
    m_nFlags &= ~static_cast<UINT>(WF_MODALLOOP);
    return m_nModalResult;
}

BOOL CDialog::ContinueModal()
{
    return (m_nFlags & WF_CONTINUEMODAL) ? TRUE : FALSE;
}

void CDialog::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~static_cast<UINT>(WF_CONTINUEMODAL);
        // Wake the loop so it sees the end at once.
        ::PostMessage(nullptr, WM_NULL, 0, 0);
    }
}

void CDialog::EndDialog(int nResult)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    else
        ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
    bool key = pMsg->message >= WM_KEYDOWN && pMsg->message <= WM_SYSCHAR;
    bool mouse = pMsg->message >= WM_MOUSEMOVE && pMsg->message <= WM_RBUTTONUP;
    if (!key && !mouse) return FALSE;
    return IsDialogMessage(pMsg);
}

BOOL CDialog::IsDialogMessage(LPMSG lpMsg)
{
    return ::IsDialogMessage(m_hWnd, lpMsg);
}

void CDialog::NextDlgCtrl() const
{
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl ? pWndCtrl->GetSafeHwnd() : nullptr), 1);
}

void CDialog::SetDefID(UINT nID)
{
    ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0);
}

DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    ::MapDialogRect(m_hWnd, lpRect);
}
