// CWnd's members that call the window functions on its handle: family, focus,
// texts, state, styles, placing, painting, timers and scroll bars.
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/ui/UiGdiBridge.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

using platform::ui::SafeHandle;
using platform::ui::Window;
using platform::ui::WindowManager;

// ---- Identity and family -------------------------------------------------------------------------

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

int CWnd::SetDlgCtrlID(int nID)
{
    // SetWindowLong returns the former value, so this answers the previous ID.
    return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, nID));
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    // FromHandle gives null for a missing item and otherwise the permanent object or a cached
    // wrapper, which the caller does not own.
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    *phWnd = ::GetDlgItem(m_hWnd, nID);
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent)
{
    // Answers the former parent's object; a null new parent passes a null handle.
    return FromHandle(::SetParent(m_hWnd, SafeHandle(pWndNewParent)));
}

CWnd* CWnd::GetOwner() const
{
    // An owner set through SetOwner wins; without one the parent stands in.
    return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd)
{
    // Stored only on this object; the window system's own owner of the window is not changed.
    m_hWndOwner = SafeHandle(pOwnerWnd);
}

CWnd* CWnd::GetTopLevelParent() const
{
    // Through parents and owners, as the original framework walks.
    HWND h = m_hWnd;
    // Climbs until GetParent gives null, so a button in a dialog ends at the dialog, and a window
    // without a parent ends at itself.
    for (HWND next = ::GetParent(h); next; next = ::GetParent(h))
        h = next;
    // Null only when this object holds no handle.
    return h ? FromHandle(h) : nullptr;
}

CWnd* CWnd::GetWindow(UINT nCmd) const
{
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

CWnd* CWnd::GetTopWindow() const
{
    return FromHandle(::GetTopWindow(m_hWnd));
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, SafeHandle(pWndCtl), bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, SafeHandle(pWndCtl), bPrevious));
}

BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    return ::IsChild(m_hWnd, SafeHandle(pWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::SetActiveWindow()
{
    return FromHandle(::SetActiveWindow(m_hWnd));
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::GetDesktopWindow()
{
    return nullptr;
}

CWnd* CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName)
{
    // A match without an object comes back as a wrapper.
    return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
}

// ---- Texts and fonts ---------------------------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    ::SetWindowText(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    // The buffer is one longer than the reported length, for the terminator. It is then trimmed to
    // what was copied, so a 5-character title gives a 6-slot buffer and a 5-character string. If
    // the text shrinks between the two calls, the shorter count wins.
    int n = ::GetWindowTextLength(m_hWnd);
    std::u16string buf(static_cast<std::size_t>(n) + 1, u'\0');
    int got = ::GetWindowText(m_hWnd, buf.data(), n + 1);
    buf.resize(static_cast<std::size_t>(got));
    rString = CString(std::move(buf));
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLength(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    ::SetDlgItemText(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so a missing item yields an empty string and 0.
    rString.Empty();
    if (CWnd* item = GetDlgItem(nID)) item->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    // lpTrans, when given, reports whether the item's text was read as a number.
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    // The font's handle goes in wParam and the redraw flag in lParam.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(platform::ui::FontHandleOf(pFont)), bRedraw);
}

CFont* CWnd::GetFont() const
{
    // The handle answered by WM_GETFONT is turned back into a CFont through the bridge.
    return platform::ui::FontFromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    // Icons live in the window record, slot 1 for big and 0 for small, and no WM_SETICON is sent.
    // The previous icon of that slot is returned, or null for an unknown window.
    Window* w = WindowManager::Get().Find(m_hWnd);
    if (!w) return nullptr;
    HICON old = w->icons[bBigIcon ? 1 : 0];
    w->icons[bBigIcon ? 1 : 0] = hIcon;
    return old;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    Window* w = WindowManager::Get().Find(m_hWnd);
    return w ? w->icons[bBigIcon ? 1 : 0] : nullptr;
}

// ---- State, styles, geometry -------------------------------------------------------------------------

BOOL CWnd::ShowWindow(int nCmdShow)
{
    // Answers whether the window was visible before, not whether the call worked.
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    // Answers nonzero when the window was disabled before.
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = GetStyle();
    // Removal comes before addition, so a bit in both masks ends set: style 0x3 with remove 0x1
    // and add 0x1 stays 0x3.
    DWORD next = (style & ~dwRemove) | dwAdd;
    // An unchanged style returns FALSE before any write.
    if (next == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(next));
    // A nonzero nFlags adds a SetWindowPos that keeps size, place and Z order, so flags such as
    // SWP_FRAMECHANGED take effect.
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    // Same rules as ModifyStyle, on the extended style.
    DWORD style = GetExStyle();
    DWORD next = (style & ~dwRemove) | dwAdd;
    if (next == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(next));
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | nFlags);
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

// The rectangle becomes origin and size: {5,5,105,45} gives 5, 5, 100, 40.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                 bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // The insert-after object is passed by handle, so wndTop and the other markers work here; null
    // gives a null handle.
    return ::SetWindowPos(m_hWnd, SafeHandle(pWndInsertAfter), x, y, cx, cy, nFlags);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

// Converts top-left, then bottom-right, as two separate points, each corner laid out like a POINT.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

// Same two-corner walk as ClientToScreen, in the other direction.
void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

// Both corners are mapped in one call as two points; a null target passes a null handle.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, SafeHandle(pwndTo), reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
{
    ::MapWindowPoints(m_hWnd, SafeHandle(pwndTo), lpPoint, nCount);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    DWORD style = GetStyle();
    CRect self;
    GetWindowRect(&self);
    CRect area, center;
    // The choice of child or top-level window sets both the bounding area and the rectangle to
    // centre on.
    if (style & WS_CHILD) {
        // A child centres in its parent's client area and stays inside it.
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &area);
        // The window's own rectangle is then mapped from the screen into the parent's client
        // coordinates, so all three rectangles share one origin.
        center = area;
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&self), 2);
    } else {
        // An alternate owner replaces the window's own owner, and the area is the whole screen
        // from origin 0,0.
        HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
        QSize screen = platform::ui::ScreenSize();
        area = CRect(0, 0, screen.width(), screen.height());
        // A missing or hidden owner falls back to the screen.
        if (owner && ::IsWindowVisible(owner))
            ::GetWindowRect(owner, &center);
        else
            center = area;
    }
    // The original's arithmetic: the middle of the centre rectangle less half the
    // window, each halved on its own, so odd sizes round as on the device.
    int x = (center.left + center.right) / 2 - self.Width() / 2;
    // For a centre spanning 0 to 480 and a window 101 high, y = 240 - 50 = 190.
    int y = (center.top + center.bottom) / 2 - self.Height() / 2;
    // A window that would leave the screen (or its parent) is kept inside, its
    // left/top edge first.
    if (x < area.left)
        x = area.left;
    else if (x + self.Width() > area.right)
        x = area.right - self.Width();
    // A window taller than the area keeps its top edge: with an area 0 to 100 and a height of 150,
    // y starts at -25 and is set to 0.
    if (y < area.top)
        y = area.top;
    else if (y + self.Height() > area.bottom)
        y = area.bottom - self.Height();
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Painting ----------------------------------------------------------------------------------------

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect)
{
    ::ValidateRect(m_hWnd, lpRect);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags)
{
    // The region object is turned into its handle by the bridge before the call.
    return ::RedrawWindow(m_hWnd, lpRectUpdate, platform::ui::RegionHandleOf(prgnUpdate), flags);
}

int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw)
{
    return ::SetWindowRgn(m_hWnd, hRgn, bRedraw);
}

CDC* CWnd::GetDC()
{
    // The device context is wrapped as a CDC; it goes back through ReleaseDC on the same window.
    return platform::ui::DcFromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    return ::ReleaseDC(m_hWnd, platform::ui::DcHandleOf(pDC));
}

// ---- Timers, scrolling -------------------------------------------------------------------------------

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD))
{
    // Answers the window system's timer ID; with a null callback, expiry arrives as WM_TIMER.
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    // The mask argument replaces whatever fMask the caller set; cbSize is the caller's to fill.
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
    return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}

int CWnd::GetScrollPos(int nBar) const
{
    return ::GetScrollPos(m_hWnd, nBar);
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const
{
    ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}

void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect)
{
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
}

int CWnd::GetScrollLimit(int nBar)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, nBar, &si);
    // This is the highest position the thumb can reach: nMax less one under the page, with nothing
    // added for an empty page. nMax 100 with page 10 gives 91, and with page 0 it gives 100.
    return si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
}
