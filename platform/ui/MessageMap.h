// The window system's message-map entries, on the entry type of CmdTarget.h. Each
// macro stores a thunk that unpacks wParam and lParam into the handler's own
// signature, as the original framework's handlers receive them.
#pragma once

#include "platform/base/CmdTarget.h"
#include "platform/base/Geometry.h"
#include "platform/ui/UiTypes.h"

class CDC;
class CWnd;
class CScrollBar;

namespace platform::ui
{
// The framework objects a thunk hands to handlers (temporary wrappers for handles).
CDC* DcFromHandle(HDC hdc);
CWnd* WndFromHandle(HWND hwnd);
} // namespace platform::ui

namespace platform::msgmap
{

template <class T> T* As(CCmdTarget* target)
{
    return static_cast<T*>(target);
}

template <class T, auto Fn> LRESULT Void(CCmdTarget* t, UINT, WPARAM, LPARAM, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)();
    return 0;
}

template <class T, auto Fn> LRESULT Create(CCmdTarget* t, UINT, WPARAM, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    return (As<T>(t)->*Fn)(reinterpret_cast<LPCREATESTRUCT>(l));
}

template <class T, auto Fn> LRESULT EraseBkgnd(CCmdTarget* t, UINT, WPARAM w, LPARAM, const AFX_MSGMAP_ENTRY*)
{
    return (As<T>(t)->*Fn)(ui::DcFromHandle(reinterpret_cast<HDC>(w)));
}

template <class T, auto Fn> LRESULT Timer(CCmdTarget* t, UINT, WPARAM w, LPARAM, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<UINT_PTR>(w));
    return 0;
}

// WM_CTLCOLORxxx: the kind comes from the message number.
template <class T, auto Fn> LRESULT CtlColor(CCmdTarget* t, UINT message, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    UINT kind =
        message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC ? message - WM_CTLCOLORMSGBOX : CTLCOLOR_DLG;
    return reinterpret_cast<LRESULT>((As<T>(t)->*Fn)(ui::DcFromHandle(reinterpret_cast<HDC>(w)),
                                                     ui::WndFromHandle(reinterpret_cast<HWND>(l)), kind));
}

template <class T, auto Fn> LRESULT Mouse(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<UINT>(w), CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
    return 0;
}

template <class T, auto Fn> LRESULT Key(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
    return 0;
}

template <class T, auto Fn> LRESULT Scroll(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(LOWORD(w), static_cast<UINT>(static_cast<short>(HIWORD(w))),
                    reinterpret_cast<CScrollBar*>(ui::WndFromHandle(reinterpret_cast<HWND>(l))));
    return 0;
}

template <class T, auto Fn> LRESULT ContextMenu(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(ui::WndFromHandle(reinterpret_cast<HWND>(w)), CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
    return 0;
}

template <class T, auto Fn> LRESULT DrawItem(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<int>(w), reinterpret_cast<LPDRAWITEMSTRUCT>(l));
    return TRUE;
}

template <class T, auto Fn> LRESULT MeasureItem(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<int>(w), reinterpret_cast<LPMEASUREITEMSTRUCT>(l));
    return TRUE;
}

template <class T, auto Fn> LRESULT Size(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<UINT>(w), static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
    return 0;
}

template <class T, auto Fn> LRESULT Move(CCmdTarget* t, UINT, WPARAM, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
    return 0;
}

template <class T, auto Fn> LRESULT ShowWindow(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<BOOL>(w), static_cast<UINT>(l));
    return 0;
}

template <class T, auto Fn> LRESULT Focus(CCmdTarget* t, UINT, WPARAM w, LPARAM, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(ui::WndFromHandle(reinterpret_cast<HWND>(w)));
    return 0;
}

template <class T, auto Fn> LRESULT Enable(CCmdTarget* t, UINT, WPARAM w, LPARAM, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<BOOL>(w));
    return 0;
}

template <class T, auto Fn> LRESULT GetDlgCode(CCmdTarget* t, UINT, WPARAM, LPARAM, const AFX_MSGMAP_ENTRY*)
{
    return static_cast<LRESULT>((As<T>(t)->*Fn)());
}

// WM_COMMAND entries: void Handler() or, for ranges, void Handler(UINT id).
template <class T, auto Fn> LRESULT Command(CCmdTarget* t, UINT, WPARAM, LPARAM, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)();
    return TRUE;
}

template <class T, auto Fn> LRESULT CommandRange(CCmdTarget* t, UINT, WPARAM w, LPARAM, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(static_cast<UINT>(LOWORD(w)));
    return TRUE;
}

// WM_NOTIFY entries: void Handler(NMHDR*, LRESULT*); the result travels in *pResult.
template <class T, auto Fn> LRESULT Notify(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    (As<T>(t)->*Fn)(reinterpret_cast<NMHDR*>(l), reinterpret_cast<LRESULT*>(w));
    return TRUE;
}

template <class T, auto Fn> LRESULT NotifyRange(CCmdTarget* t, UINT, WPARAM w, LPARAM l, const AFX_MSGMAP_ENTRY*)
{
    auto* hdr = reinterpret_cast<NMHDR*>(l);
    (As<T>(t)->*Fn)(static_cast<UINT>(hdr->idFrom), hdr, reinterpret_cast<LRESULT*>(w));
    return TRUE;
}

} // namespace platform::msgmap

#define R8_MSG_ENTRY(message, thunk, fn)                                                                               \
    {static_cast<UINT>(message), 0, 0, 0, &::platform::msgmap::thunk<ThisClass, &ThisClass::fn>},

#define ON_WM_CREATE() R8_MSG_ENTRY(WM_CREATE, Create, OnCreate)
#define ON_WM_DESTROY() R8_MSG_ENTRY(WM_DESTROY, Void, OnDestroy)
#define ON_WM_NCDESTROY() R8_MSG_ENTRY(WM_NCDESTROY, Void, OnNcDestroy)
#define ON_WM_PAINT() R8_MSG_ENTRY(WM_PAINT, Void, OnPaint)
#define ON_WM_ERASEBKGND() R8_MSG_ENTRY(WM_ERASEBKGND, EraseBkgnd, OnEraseBkgnd)
#define ON_WM_TIMER() R8_MSG_ENTRY(WM_TIMER, Timer, OnTimer)
#define ON_WM_CTLCOLOR() R8_MSG_ENTRY(WM_CTLCOLOR, CtlColor, OnCtlColor)
#define ON_WM_LBUTTONDOWN() R8_MSG_ENTRY(WM_LBUTTONDOWN, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() R8_MSG_ENTRY(WM_LBUTTONUP, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() R8_MSG_ENTRY(WM_LBUTTONDBLCLK, Mouse, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() R8_MSG_ENTRY(WM_MOUSEMOVE, Mouse, OnMouseMove)
#define ON_WM_KEYDOWN() R8_MSG_ENTRY(WM_KEYDOWN, Key, OnKeyDown)
#define ON_WM_KEYUP() R8_MSG_ENTRY(WM_KEYUP, Key, OnKeyUp)
#define ON_WM_CHAR() R8_MSG_ENTRY(WM_CHAR, Key, OnChar)
#define ON_WM_HSCROLL() R8_MSG_ENTRY(WM_HSCROLL, Scroll, OnHScroll)
#define ON_WM_VSCROLL() R8_MSG_ENTRY(WM_VSCROLL, Scroll, OnVScroll)
#define ON_WM_CONTEXTMENU() R8_MSG_ENTRY(WM_CONTEXTMENU, ContextMenu, OnContextMenu)
#define ON_WM_DRAWITEM() R8_MSG_ENTRY(WM_DRAWITEM, DrawItem, OnDrawItem)
#define ON_WM_MEASUREITEM() R8_MSG_ENTRY(WM_MEASUREITEM, MeasureItem, OnMeasureItem)
#define ON_WM_CLOSE() R8_MSG_ENTRY(WM_CLOSE, Void, OnClose)
#define ON_WM_SIZE() R8_MSG_ENTRY(WM_SIZE, Size, OnSize)
#define ON_WM_MOVE() R8_MSG_ENTRY(WM_MOVE, Move, OnMove)
#define ON_WM_SHOWWINDOW() R8_MSG_ENTRY(WM_SHOWWINDOW, ShowWindow, OnShowWindow)
#define ON_WM_SETFOCUS() R8_MSG_ENTRY(WM_SETFOCUS, Focus, OnSetFocus)
#define ON_WM_KILLFOCUS() R8_MSG_ENTRY(WM_KILLFOCUS, Focus, OnKillFocus)
#define ON_WM_ENABLE() R8_MSG_ENTRY(WM_ENABLE, Enable, OnEnable)
#define ON_WM_GETDLGCODE() R8_MSG_ENTRY(WM_GETDLGCODE, GetDlgCode, OnGetDlgCode)

#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND, 0, static_cast<UINT>(static_cast<WORD>(id)), static_cast<UINT>(static_cast<WORD>(id)),                \
     &::platform::msgmap::Command<ThisClass, &ThisClass::memberFxn>},
#define ON_CONTROL(code, id, memberFxn)                                                                                \
    {WM_COMMAND, static_cast<UINT>(static_cast<WORD>(code)), static_cast<UINT>(static_cast<WORD>(id)),                 \
     static_cast<UINT>(static_cast<WORD>(id)), &::platform::msgmap::Command<ThisClass, &ThisClass::memberFxn>},
#define ON_COMMAND_RANGE(first, last, memberFxn)                                                                       \
    {WM_COMMAND, 0, static_cast<UINT>(first), static_cast<UINT>(last),                                                 \
     &::platform::msgmap::CommandRange<ThisClass, &ThisClass::memberFxn>},
#define ON_CONTROL_RANGE(code, first, last, memberFxn)                                                                 \
    {WM_COMMAND, static_cast<UINT>(static_cast<WORD>(code)), static_cast<UINT>(first), static_cast<UINT>(last),        \
     &::platform::msgmap::CommandRange<ThisClass, &ThisClass::memberFxn>},
#define ON_NOTIFY(code, id, memberFxn)                                                                                 \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                                 \
     &::platform::msgmap::Notify<ThisClass, &ThisClass::memberFxn>},
#define ON_NOTIFY_RANGE(code, first, last, memberFxn)                                                                  \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),                            \
     &::platform::msgmap::NotifyRange<ThisClass, &ThisClass::memberFxn>},

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
