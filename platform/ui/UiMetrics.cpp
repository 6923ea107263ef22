#include "platform/ui/UiMetrics.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/base/BenchSettings.h"
#include "platform/gdi/Gdi.h"

namespace platform::ui
{

QSize ScreenSize()
{
    // Asked several times for every change of the screen: the settings are read
    // again only when they are another generation (a change written by this
    // process counts at once, one by another as soon as it is noticed).
    static std::mutex lock;
    static std::uint64_t known = 0;
    static bool have = false;
    static QSize size;
    const std::uint64_t generation = bench::Generation();
    {
        std::lock_guard<std::mutex> guard(lock);
        if (have && known == generation) return size;
    }
    // One look at the settings for both values.
    const auto screen = bench::Section("screen");
    long long w = bench::IntOf(screen, "width", 640);
    long long h = bench::IntOf(screen, "height", 480);
    if (w < 16 || w > 8192) w = 640;
    if (h < 16 || h > 8192) h = 480;
    const QSize read(static_cast<int>(w), static_cast<int>(h));
    std::lock_guard<std::mutex> guard(lock);
    have = true;
    known = generation;
    size = read;
    return read;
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

} // namespace platform::ui
