#include "platform/gdi/GdiObjectTable.h"

#include <array>
#include <atomic>
#include <unordered_map>

namespace platform::gdi
{
namespace
{

constexpr int kKinds = 16;

std::array<std::atomic<int>, kKinds>& Counts()
{
    static auto* counts = new std::array<std::atomic<int>, kKinds>{};
    return *counts;
}

struct Table {
    std::mutex lock;
    // Above the kernel handle range, so a GDI handle never looks like a file.
    std::uintptr_t next = 0x02000000;
    std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObjectData>> objects;
    std::array<HGDIOBJ, 20> stock{};
    HBITMAP defaultBitmap = nullptr;
    void (*deletedHook)(HGDIOBJ) = nullptr;
};

Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

std::uintptr_t Key(HGDIOBJ handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

HGDIOBJ RegisterLocked(Table& t, std::shared_ptr<GdiObjectData> object)
{
    std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObjectData> MakeStock(int index)
{
    auto pen = [](UINT style, COLORREF c) { return std::make_shared<PenData>(LOGPEN{style, {0, 0}, c}, true); };
    auto brush = [](UINT style, COLORREF c) { return std::make_shared<BrushData>(LOGBRUSH{style, c, 0}, true); };
    switch (index) {
    case WHITE_BRUSH:
        return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH:
        return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH:
        return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH:
        return brush(BS_NULL, 0);
    case WHITE_PEN:
        return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
        return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN:
        return pen(PS_NULL, 0);
    case SYSTEM_FONT: {
        // The device's system font: the song face at a 16-pixel cell.
        LOGFONT lf{};
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = GB2312_CHARSET;
        const char16_t face[] = u"\u5B8B\u4F53";
        for (std::size_t i = 0; i < std::size(face); ++i)
            lf.lfFaceName[i] = face[i];
        return std::make_shared<FontData>(lf, true);
    }
    default:
        return nullptr;
    }
}

} // namespace

GdiObjectData::GdiObjectData(DWORD t, bool s) : type(t), stock(s)
{
    if (!stock && type < kKinds) ++Counts()[type];
}

GdiObjectData::~GdiObjectData()
{
    if (!stock && type < kKinds) --Counts()[type];
}

std::uintptr_t NextHandleValue()
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    std::uintptr_t value = t.next;
    t.next += 4;
    return value;
}

HGDIOBJ RegisterObject(std::shared_ptr<GdiObjectData> object)
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    return RegisterLocked(t, std::move(object));
}

std::shared_ptr<GdiObjectData> LookupObject(HGDIOBJ handle)
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(Key(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool UnregisterObject(HGDIOBJ handle)
{
    Table& t = TheTable();
    std::shared_ptr<GdiObjectData> doomed; // released outside the lock
    void (*hook)(HGDIOBJ) = nullptr;
    {
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(Key(handle));
        if (it == t.objects.end()) return false;
        if (it->second->stock) return true;
        doomed = std::move(it->second);
        t.objects.erase(it);
        hook = t.deletedHook;
    }
    if (hook) hook(handle);
    return true;
}

void SetObjectDeletedHook(void (*hook)(HGDIOBJ))
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    t.deletedHook = hook;
}

HGDIOBJ StockObject(int index)
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    if (index < 0 || index >= static_cast<int>(t.stock.size())) return nullptr;
    if (!t.stock[index]) {
        auto object = MakeStock(index);
        if (!object) return nullptr;
        t.stock[index] = RegisterLocked(t, std::move(object));
    }
    return t.stock[index];
}

HBITMAP DefaultBitmap()
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    if (!t.defaultBitmap) {
        // A new memory DC holds a 1 x 1 black bitmap until the program selects its own.
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(0xFF000000u);
        t.defaultBitmap = static_cast<HBITMAP>(RegisterLocked(t, std::make_shared<BitmapData>(one, true)));
    }
    return t.defaultBitmap;
}

int LiveObjectCount(DWORD type)
{
    return type < kKinds ? Counts()[type].load() : 0;
}

} // namespace platform::gdi
