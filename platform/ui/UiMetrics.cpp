#include "platform/ui/UiMetrics.h"

#include "platform/base/BenchSettings.h"
#include "platform/gdi/Gdi.h"

namespace platform::ui {

QSize ScreenSize()
{
    long long w = bench::GetInt("screen", "width", 640);
    long long h = bench::GetInt("screen", "height", 480);
    if (w < 16 || w > 8192) w = 640;
    if (h < 16 || h > 8192) h = 480;
    return QSize(static_cast<int>(w), static_cast<int>(h));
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
