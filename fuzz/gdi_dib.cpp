// Random bytes as a bitmap resource: decoding either refuses them or gives a
// bitmap of the size its header states, whose every pixel can be read and blitted.
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HBITMAP bmp = platform::CreateBitmapFromDib(data, size);
    if (!bmp) return 0;
    BITMAP bm{};
    if (::GetObject(bmp, sizeof(bm), &bm) != static_cast<int>(sizeof(bm)) || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
        bm.bmWidth > 16384 || bm.bmHeight > 16384)
        std::abort();
    const QImage image = platform::gdi::ImageOf(bmp);
    if (image.width() != bm.bmWidth || image.height() != bm.bmHeight) std::abort();
    HDC src = ::CreateCompatibleDC(nullptr);
    HDC dst = ::CreateCompatibleDC(nullptr);
    HBITMAP target = ::CreateCompatibleBitmap(dst, 8, 8);
    HGDIOBJ oldSrc = ::SelectObject(src, bmp);
    HGDIOBJ oldDst = ::SelectObject(dst, target);
    ::BitBlt(dst, 0, 0, 8, 8, src, bm.bmWidth / 2, bm.bmHeight / 2, SRCCOPY);
    ::SelectObject(src, oldSrc);
    ::SelectObject(dst, oldDst);
    ::DeleteDC(src);
    ::DeleteDC(dst);
    ::DeleteObject(target);
    ::DeleteObject(bmp);
    return 0;
}
