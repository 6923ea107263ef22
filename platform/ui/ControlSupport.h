// Helpers shared by the built-in window classes: their per-window state, the
// colours a parent chooses through WM_CTLCOLOR, notifications to the parent.
#pragma once

#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

namespace platform::ui
{

template <class T> T* StateOf(HWND hwnd)
{
    Window* w = WindowManager::Get().Find(hwnd);
    if (!w) return nullptr;
    if (!w->state) w->state = std::make_unique<T>();
    return static_cast<T*>(w->state.get());
}

// Sends WM_CTLCOLORxxx to the parent (or to `target`) with the DC; a NULL
// answer means the default colours and brush of that kind.
HBRUSH ControlColors(HWND hwnd, HDC dc, UINT message, HWND target = nullptr);
// The default colours and brush of a WM_CTLCOLORxxx kind (DefWindowProc's answer).
HBRUSH DefaultControlColors(HDC dc, UINT message);

void NotifyParent(HWND hwnd, WORD code);
HFONT FontOf(HWND hwnd);
std::u16string TextOf(HWND hwnd);
// "\r\n" -> "\n" for drawing.
std::u16string DrawableText(const std::u16string& text);

// Paints a whole window through BeginPaint/EndPaint with the class's drawing.
template <class Fn> void PaintWith(HWND hwnd, Fn draw)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT client{};
        GetClientRect(hwnd, &client);
        HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
        draw(dc, client);
        SelectObject(dc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

} // namespace platform::ui
