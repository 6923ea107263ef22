#include "platform/ui/UiMetrics.h"

#include <algorithm>

#include "platform/base/BenchSettings.h"
#include "platform/gdi/Gdi.h"

namespace platform::ui {

QSize ScreenSize()
{
    // Asked at every move, show and paint of a window: one look at the settings
    // for both values.
    const auto screen = bench::Section("screen");
    long long w = bench::IntOf(screen, "width", 640);
    long long h = bench::IntOf(screen, "height", 480);
    if (w < 16 || w > 8192) w = 640;
    if (h < 16 || h > 8192) h = 480;
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

CRect KeptOnScreen(const CRect& r, QSize screen)
{
    auto axis = [](int low, int size, int room) {
        if (size > room) return low;
        return std::clamp(low, 0, room - size);
    };
    const int x = axis(r.left, r.Width(), screen.width());
    const int y = axis(r.top, r.Height(), screen.height());
    return CRect(x, y, x + r.Width(), y + r.Height());
}

HFONT CaptionFont()
{
    static HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"宋体");
    return font;
}

HFONT DefaultGuiFont()
{
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

}  // namespace platform::ui
