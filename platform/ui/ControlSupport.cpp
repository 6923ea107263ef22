#include "platform/ui/ControlSupport.h"

#include "platform/gdi/Gdi.h"
#include "platform/ui/UiGdiBridge.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WindowApi.h"

namespace platform::ui
{

HBRUSH DefaultControlColors(HDC dc, UINT message)
{
    bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    return SysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

HBRUSH ControlColors(HWND hwnd, HDC dc, UINT message, HWND target)
{
    HWND to = target ? target : GetParent(hwnd);
    HBRUSH brush = nullptr;
    if (to)
        brush = reinterpret_cast<HBRUSH>(
            SendMessage(to, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    if (!brush) brush = DefaultControlColors(dc, message);
    return brush;
}

void NotifyParent(HWND hwnd, WORD code)
{
    HWND parent = GetParent(hwnd);
    if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

HFONT FontOf(HWND hwnd)
{
    Window* w = WindowManager::Get().Find(hwnd);
    return (w && w->font) ? w->font : DefaultGuiFont();
}

std::u16string TextOf(HWND hwnd)
{
    Window* w = WindowManager::Get().Find(hwnd);
    return w ? w->text : std::u16string();
}

std::u16string DrawableText(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        out += text[i];
    }
    return out;
}

} // namespace platform::ui
