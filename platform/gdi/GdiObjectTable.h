// Internal: what a GDI handle stands for, and the process-wide table of handles.
//
// Pens, brushes and fonts are plain descriptions (no Qt object until a font is
// first realised for drawing), so they may be made during static initialisation.
// The table is created on first use and never destroyed, so global CPen/CFont
// objects destroyed at exit still find it.
#pragma once

#include <QImage>
#include <QRegion>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/base/Win32Types.h"
#include "platform/gdi/GdiTypes.h"

namespace platform::gdi
{

class FontFace;

struct GdiObjectData {
    GdiObjectData(DWORD type, bool stock);
    virtual ~GdiObjectData();
    GdiObjectData(const GdiObjectData&) = delete;
    GdiObjectData& operator=(const GdiObjectData&) = delete;

    const DWORD type;
    const bool stock;
};

struct PenData : GdiObjectData {
    PenData(const LOGPEN& pen, bool stock = false) : GdiObjectData(OBJ_PEN, stock), logPen(pen) {}
    // Pixels across; 0 (cosmetic) draws one pixel.
    int Width() const { return logPen.lopnWidth.x < 1 ? 1 : logPen.lopnWidth.x; }
    bool IsNull() const { return logPen.lopnStyle == PS_NULL; }
    LOGPEN logPen;
};

struct BrushData : GdiObjectData {
    BrushData(const LOGBRUSH& brush, bool stock = false) : GdiObjectData(OBJ_BRUSH, stock), logBrush(brush) {}
    bool IsNull() const { return logBrush.lbStyle == BS_NULL; }
    LOGBRUSH logBrush;
};

struct FontData : GdiObjectData {
    FontData(const LOGFONT& font, bool stock = false) : GdiObjectData(OBJ_FONT, stock), logFont(font) {}
    // The realised face; NULL while no GUI application exists.
    std::shared_ptr<const FontFace> Face();
    const LOGFONT logFont;

private:
    std::mutex m_lock;
    std::shared_ptr<const FontFace> m_face;
};

struct BitmapData : GdiObjectData {
    BitmapData(QImage pixels, bool stock = false) : GdiObjectData(OBJ_BITMAP, stock), image(std::move(pixels)) {}
    QImage image;
    // The memory DC it is selected into: a bitmap lives in one DC at a time.
    HDC selectedInto = nullptr;
};

struct RgnData : GdiObjectData {
    explicit RgnData(QRegion r = QRegion()) : GdiObjectData(OBJ_REGION, false), region(std::move(r)) {}
    QRegion region;
    std::atomic<bool> ownedByWindow{false};
};

// Handle values come from one counter shared with DCs and are never reused.
std::uintptr_t NextHandleValue();
HGDIOBJ RegisterObject(std::shared_ptr<GdiObjectData> object);
std::shared_ptr<GdiObjectData> LookupObject(HGDIOBJ handle);
template <class T> std::shared_ptr<T> LookupObjectAs(HGDIOBJ handle, DWORD type)
{
    auto object = LookupObject(handle);
    if (!object || object->type != type) return nullptr;
    return std::static_pointer_cast<T>(object);
}
// Removes the handle; FALSE for an unknown handle. Stock objects stay.
bool UnregisterObject(HGDIOBJ handle);
// Called when a handle disappears, so wrappers made for it can go too.
void SetObjectDeletedHook(void (*hook)(HGDIOBJ));

HBITMAP DefaultBitmap();
HGDIOBJ StockObject(int index);
int LiveObjectCount(DWORD type);

} // namespace platform::gdi
