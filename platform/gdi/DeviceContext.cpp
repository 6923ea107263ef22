#include "platform/gdi/DeviceContext.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "platform/base/LastError.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/gdi/TextFormatter.h"

namespace platform::gdi
{
namespace
{

// Binary raster operations: code - 1 is the truth table over (pen, destination) bits.
inline QRgb Rop2(int rop, QRgb pen, QRgb dst)
{
    if (rop == R2_COPYPEN) return pen | 0xFF000000u;
    const unsigned t = static_cast<unsigned>(rop - 1);
    const QRgb p = pen & 0xFFFFFFu, d = dst & 0xFFFFFFu;
    QRgb r = 0;
    if (t & 8) r |= p & d;
    if (t & 4) r |= p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 1) r |= ~p & ~d;
    return 0xFF000000u | (r & 0xFFFFFFu);
}

// A cosmetic pen's style: on/off runs in pixels, starting with "on", taken
// apart into whether the pen is down at each step of one period.
struct LineStyle {
    static constexpr int kLongest = 24;
    int period = 0;
    std::array<bool, kLongest> on{};

    LineStyle(std::initializer_list<int> runs)
    {
        bool down = true;
        for (int run : runs) {
            for (int i = 0; i < run; ++i)
                on[static_cast<std::size_t>(period++)] = down;
            down = !down;
        }
    }
};

const LineStyle* StyleOf(UINT style)
{
    static const LineStyle dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style & 0x0F) {
    case PS_DASH:
        return &dash;
    case PS_DOT:
        return &dot;
    case PS_DASHDOT:
        return &dashDot;
    case PS_DASHDOTDOT:
        return &dashDotDot;
    default:
        return nullptr;
    }
}

QRect QRectOf(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

RECT Normalized(RECT r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

struct DcTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::unique_ptr<DeviceContext>> dcs;
    void (*deletedHook)(HDC) = nullptr;
};

DcTable& TheDcTable()
{
    static DcTable* table = new DcTable;
    return *table;
}

template <class T> Selected<T> SelectStock(int index, DWORD type)
{
    HGDIOBJ h = StockObject(index);
    return {h, LookupObjectAs<T>(h, type)};
}

} // namespace

// ---- Table ------------------------------------------------------------------------------

HDC RegisterDC(std::unique_ptr<DeviceContext> dc)
{
    const std::uintptr_t value = NextHandleValue();
    HDC hdc = reinterpret_cast<HDC>(value);
    dc->handle = hdc;
    if (dc->kind == DeviceContext::Kind::Memory) dc->Select(DefaultBitmap());
    DcTable& t = TheDcTable();
    std::lock_guard guard(t.lock);
    t.dcs.emplace(value, std::move(dc));
    return hdc;
}

DeviceContext* LookupDC(HDC hdc)
{
    DcTable& t = TheDcTable();
    std::lock_guard guard(t.lock);
    auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
    return it == t.dcs.end() ? nullptr : it->second.get();
}

bool DestroyDC(HDC hdc)
{
    DcTable& t = TheDcTable();
    std::unique_ptr<DeviceContext> doomed;
    void (*hook)(HDC) = nullptr;
    {
        std::lock_guard guard(t.lock);
        auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
        if (it == t.dcs.end()) return false;
        doomed = std::move(it->second);
        t.dcs.erase(it);
        hook = t.deletedHook;
    }
    if (hook) hook(hdc);
    return true;
}

void SetDcDeletedHook(void (*hook)(HDC))
{
    DcTable& t = TheDcTable();
    std::lock_guard guard(t.lock);
    t.deletedHook = hook;
}

// ---- State ------------------------------------------------------------------------------

DeviceContext::DeviceContext(Kind k, HWND w, SurfaceKind sk) : kind(k), hwnd(w), surfaceKind(sk)
{
    state.pen = SelectStock<PenData>(BLACK_PEN, OBJ_PEN);
    state.brush = SelectStock<BrushData>(WHITE_BRUSH, OBJ_BRUSH);
    state.font = SelectStock<FontData>(SYSTEM_FONT, OBJ_FONT);
}

DeviceContext::~DeviceContext()
{
    if (state.bitmap.data && state.bitmap.data->selectedInto == handle) state.bitmap.data->selectedInto = nullptr;
}

void DeviceContext::SetSurface(const WindowSurface& surface)
{
    SetClip(surface.image, surface.origin, surface.clip);
    m_underlay = surface.underlay;
}

void DeviceContext::Underlay(const QRect* opaque) const
{
    if (!m_underlay) return;
    const auto underlay = std::move(m_underlay);
    m_underlay = nullptr;
    // A paint that covers its whole area first would only hide what lies beneath.
    const bool covered = opaque && std::all_of(m_clip.begin(), m_clip.end(), [&](const QRect& c) {
                             return opaque->translated(m_origin).contains(c);
                         });
    underlay(!covered);
}

void DeviceContext::SetClip(QImage* image, QPoint origin, const QRegion& clip)
{
    m_image = image && !image->isNull() && image->depth() == 32 ? image : nullptr;
    m_origin = origin;
    m_clip.clear();
    m_clipBounds = QRect();
    if (!m_image) return;
    const QRegion visible = clip & QRegion(m_image->rect());
    for (const QRect& r : visible)
        m_clip.push_back(r);
    m_clipBounds = visible.boundingRect();
}

void DeviceContext::UseBitmap(const Selected<BitmapData>& bitmap)
{
    if (state.bitmap.data && state.bitmap.data != bitmap.data && state.bitmap.data->selectedInto == handle)
        state.bitmap.data->selectedInto = nullptr;
    state.bitmap = bitmap;
    if (bitmap.data && !bitmap.data->stock) bitmap.data->selectedInto = handle;
    // The whole picture, as SetClip gives it for the picture's rectangle: a
    // bitmap is selected in and out around every drawing of a frame.
    QImage* image = bitmap.data ? &bitmap.data->image : nullptr;
    m_image = image && !image->isNull() && image->depth() == 32 ? image : nullptr;
    m_origin = QPoint(0, 0);
    m_clip.clear();
    m_clipBounds = QRect();
    if (!m_image) return;
    m_clipBounds = m_image->rect();
    m_clip.push_back(m_clipBounds);
}

HGDIOBJ DeviceContext::Select(HGDIOBJ object)
{
    auto data = LookupObject(object);
    if (!data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    switch (data->type) {
    case OBJ_PEN:
        previous = state.pen.handle;
        state.pen = {object, std::static_pointer_cast<PenData>(data)};
        return previous;
    case OBJ_BRUSH:
        previous = state.brush.handle;
        state.brush = {object, std::static_pointer_cast<BrushData>(data)};
        return previous;
    case OBJ_FONT:
        previous = state.font.handle;
        state.font = {object, std::static_pointer_cast<FontData>(data)};
        return previous;
    case OBJ_BITMAP: {
        auto bitmap = std::static_pointer_cast<BitmapData>(data);
        // Only memory DCs hold bitmaps, and a bitmap lives in one DC at a time.
        if (kind != Kind::Memory || (bitmap->selectedInto && bitmap->selectedInto != handle)) return nullptr;
        previous = state.bitmap.handle;
        UseBitmap({object, bitmap});
        return previous;
    }
    default:
        return nullptr;
    }
}

HGDIOBJ DeviceContext::Current(UINT type) const
{
    switch (type) {
    case OBJ_PEN:
        return state.pen.handle;
    case OBJ_BRUSH:
        return state.brush.handle;
    case OBJ_FONT:
        return state.font.handle;
    case OBJ_BITMAP:
        return state.bitmap.handle;
    default:
        return nullptr;
    }
}

int DeviceContext::Save()
{
    m_saved.push_back(state);
    return static_cast<int>(m_saved.size());
}

bool DeviceContext::Restore(int savedDC)
{
    const int depth = static_cast<int>(m_saved.size());
    const int level = savedDC < 0 ? depth + 1 + savedDC : savedDC;
    if (level < 1 || level > depth) return false;
    DcState restored = m_saved[level - 1];
    m_saved.resize(level - 1);
    if (kind == Kind::Memory && restored.bitmap.data != state.bitmap.data) {
        if (restored.bitmap.data && restored.bitmap.data->selectedInto && restored.bitmap.data->selectedInto != handle)
            restored.bitmap = {DefaultBitmap(), LookupObjectAs<BitmapData>(DefaultBitmap(), OBJ_BITMAP)};
        UseBitmap(restored.bitmap);
    }
    state = restored;
    return true;
}

std::shared_ptr<const FontFace> DeviceContext::Face()
{
    return state.font.data ? state.font.data->Face() : nullptr;
}

// ---- Pixels -------------------------------------------------------------------------------

void DeviceContext::FillDevice(QRect r, QRgb color, int rop, const QRect* limit)
{
    if (!m_image || r.isEmpty()) return;
    if (limit) r &= *limit;
    r.translate(m_origin);
    r &= m_clipBounds;
    if (r.isEmpty()) return;
    uchar* bits = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    for (const QRect& c : m_clip) {
        const QRect part = r & c;
        if (part.isEmpty()) continue;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
            if (rop == R2_COPYPEN) {
                std::fill(row + part.left(), row + part.right() + 1, color | 0xFF000000u);
            } else {
                for (int x = part.left(); x <= part.right(); ++x)
                    row[x] = Rop2(rop, color, row[x]);
            }
        }
    }
}

inline void DeviceContext::Plot(QRgb* bits, qsizetype stride, int x, int y, QRgb color, int rop)
{
    const int ix = x + m_origin.x(), iy = y + m_origin.y();
    // Compared here rather than asked of the rectangle: a line asks for each
    // of its pixels, and a frame of the waveform view draws thousands.
    if (ix < m_clipBounds.left() || ix > m_clipBounds.right() || iy < m_clipBounds.top() || iy > m_clipBounds.bottom())
        return;
    if (m_clip.size() > 1 &&
        std::none_of(m_clip.begin(), m_clip.end(), [&](const QRect& c) { return c.contains(ix, iy); }))
        return;
    QRgb& px = bits[static_cast<qsizetype>(iy) * stride + ix];
    px = Rop2(rop, color, px);
}

void DeviceContext::ApplyMask(const QImage& mask, QPoint topLeft, QRgb color, int rop, const QRect* limit)
{
    if (!m_image) return;
    QRect area(topLeft, mask.size());
    if (limit) area &= *limit;
    area.translate(m_origin);
    area &= m_clipBounds;
    if (area.isEmpty()) return;
    uchar* bits = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    const QPoint maskOffset = topLeft + m_origin;
    for (const QRect& c : m_clip) {
        const QRect part = area & c;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y - maskOffset.y())) - maskOffset.x();
            QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
            for (int x = part.left(); x <= part.right(); ++x) {
                // Coverage is thresholded: no pixel is ever blended.
                if (qAlpha(m[x]) >= 128) row[x] = Rop2(rop, color, row[x]);
            }
        }
    }
}

// ---- Lines ----------------------------------------------------------------------------------

struct DeviceContext::LineInk {
    QRgb* bits = nullptr;
    qsizetype stride = 0;
    QRgb color = 0;
    QRgb gap = 0;
    const LineStyle* style = nullptr;
};

bool DeviceContext::TakeLineInk(LineInk& ink)
{
    const PenData& pen = *state.pen.data;
    if (!m_image || pen.IsNull()) return false;
    ink.bits = reinterpret_cast<QRgb*>(m_image->bits());
    ink.stride = m_image->bytesPerLine() / 4;
    ink.color = PixelOf(pen.logPen.lopnColor);
    ink.gap = PixelOf(state.bkColor);
    ink.style = StyleOf(pen.logPen.lopnStyle);
    return true;
}

void DeviceContext::ThinLine(QPoint a, QPoint b)
{
    LineInk ink;
    if (TakeLineInk(ink)) ThinLine(ink, a, b);
}

void DeviceContext::ThinLine(const LineInk& ink, QPoint a, QPoint b)
{
    QRgb* const bits = ink.bits;
    const qsizetype stride = ink.stride;
    const QRgb color = ink.color, gap = ink.gap;
    const LineStyle* const style = ink.style;
    const int rop = state.rop2;
    // Gaps of a styled line take the background colour in OPAQUE mode.
    const bool gaps = style && state.bkMode == OPAQUE;

    // Bresenham stepping along the major axis; the end point is not drawn.
    const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    const int steps = std::max(dx, dy);
    if (steps <= 0) return;
    // Where the style's period stands at the first pixel; it goes on by one a
    // pixel, drawn or clipped.
    const int period = style ? style->period : 1;
    int step = style ? state.styleStep % period : 0;
    if (style) state.styleStep = static_cast<int>((static_cast<long long>(step) + steps) % period);

    if ((dx == 0 || dy == 0) && m_clip.size() <= 1) {
        // Along a row or a column the pixels inside the clip are a run of the
        // steps, found once instead of each pixel being held against the clip.
        const long long x0 = static_cast<long long>(a.x()) + m_origin.x();
        const long long y0 = static_cast<long long>(a.y()) + m_origin.y();
        const bool alongRow = dy == 0;
        const long long across = alongRow ? y0 : x0, along = alongRow ? x0 : y0;
        const int dir = alongRow ? sx : sy;
        const long long acrossLow = alongRow ? m_clipBounds.top() : m_clipBounds.left();
        const long long acrossHigh = alongRow ? m_clipBounds.bottom() : m_clipBounds.right();
        const long long alongLow = alongRow ? m_clipBounds.left() : m_clipBounds.top();
        const long long alongHigh = alongRow ? m_clipBounds.right() : m_clipBounds.bottom();
        if (across < acrossLow || across > acrossHigh) return;
        // Steps i with along + i * dir inside [alongLow, alongHigh].
        long long first = dir > 0 ? alongLow - along : along - alongHigh;
        long long last = dir > 0 ? alongHigh - along : along - alongLow;
        first = std::max(first, 0LL);
        last = std::min(last, static_cast<long long>(steps) - 1);
        if (first > last) return;
        const qsizetype move = alongRow ? dir : dir * stride;
        QRgb* px = bits + static_cast<qsizetype>(alongRow ? y0 : y0 + first * dir) * stride +
                   static_cast<qsizetype>(alongRow ? x0 + first * dir : x0);
        const int n = static_cast<int>(last - first + 1);
        if (!style) {
            for (int i = 0; i < n; ++i, px += move)
                *px = Rop2(rop, color, *px);
            return;
        }
        int s = static_cast<int>((step + first) % period);
        for (int i = 0; i < n; ++i, px += move) {
            if (style->on[static_cast<std::size_t>(s)])
                *px = Rop2(rop, color, *px);
            else if (gaps)
                *px = Rop2(rop, gap, *px);
            if (++s == period) s = 0;
        }
        return;
    }

    int err = dx - dy;
    int x = a.x(), y = a.y();
    for (int i = 0; i < steps; ++i) {
        if (!style) {
            Plot(bits, stride, x, y, color, rop);
        } else {
            if (style->on[static_cast<std::size_t>(step)])
                Plot(bits, stride, x, y, color, rop);
            else if (gaps)
                Plot(bits, stride, x, y, gap, rop);
            if (++step == period) step = 0;
        }
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

namespace
{

// A wide pen covers every point within half its width of the polyline: each
// segment a band with a disc at each of its points (round caps and joins). A
// pixel is covered when its centre, moved up and left by a hair so that a
// centre on the outline is decided one way, lies inside; the points' pixel
// centres are the points themselves. Qt's stroker outlines the same shape with
// curves and decides the pixels on its outline its own way, so the two differ
// only there (at most two pixels in a column of a trace); at 640 x 480 nobody
// can tell them apart, and this costs a tenth of outlining and filling a
// stroke of hundreds of points.
constexpr double kHair = 1.0 / 1024;

struct Span {
    int y, left, right; // right inclusive
};

// n pixels of one colour from p on, four at a time.
inline void FillPixels(QRgb* p, int n, QRgb color)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        p[i] = color;
        p[i + 1] = color;
        p[i + 2] = color;
        p[i + 3] = color;
    }
    for (; i < n; ++i)
        p[i] = color;
}

// The floor of a double inside the int range, exactly: the library's floor is
// a call where the processor has no rounding instruction.
inline int FloorToInt(double v)
{
    const int t = static_cast<int>(v);
    return t - (v < t ? 1 : 0);
}

// Coordinates up to this far from the origin are stroked with the shortcuts
// below: their products and quotients are off by less than a thousandth of a
// pixel, against gaps of half a pixel or more that the shortcuts rely on.
constexpr long long kNear = 1 << 20;

// Where a row crosses a wide pen's segment, relative to the segment's first
// point: columns over lo up to hi, or none. `whole`: lo and hi (with the hair)
// lie far enough from whole numbers that placed at any point near the origin
// they fall in the columns from `left` to `right` moved by the point.
struct Crossing {
    double lo, hi;
    bool any;
    bool whole = false;
    int left = 0, right = 0;
};

// The rows of the segments of each extent (dx, dy) one stroke met, on the
// thread that strokes: a table of extents over one store of rows, both kept
// from stroke to stroke so that a stroke allocates nothing once warm.
class ExtentRows
{
public:
    static ExtentRows& OfThisThread()
    {
        thread_local ExtentRows kept;
        return kept;
    }
    // A new stroke (another width): nothing kept stands for it.
    void Begin()
    {
        ++m_stroke;
        m_rows.clear();
    }
    // The `count` rows from offset `first` of the extent (dx, dy), decided by
    // decide(k) for offset k the first time it is asked for in this stroke;
    // null when there is no room (a segment too long or too many extents):
    // the caller decides the rows itself.
    template <class Decide> const Crossing* Find(int dx, int dy, int first, int count, Decide&& decide)
    {
        if (std::abs(dx) > kLongest || std::abs(dy) > kLongest) return nullptr;
        const std::uint32_t key =
            (static_cast<std::uint32_t>(dx + kLongest) << 16) | static_cast<std::uint32_t>(dy + kLongest);
        std::size_t at = (key * 2654435761u) >> (32 - kBits);
        for (int probe = 0; probe < kProbes; ++probe, at = (at + 1) & (kEntries - 1)) {
            Entry& e = m_entries[at];
            if (e.stroke == m_stroke && e.key == key)
                return e.first == first && e.count == count ? m_rows.data() + e.at : nullptr;
            if (e.stroke == m_stroke) continue;
            if (m_rows.size() + static_cast<std::size_t>(count) > kMostRows) return nullptr;
            e = Entry{m_stroke, key, first, count, m_rows.size()};
            for (int k = 0; k < count; ++k)
                m_rows.push_back(decide(first + k));
            return m_rows.data() + e.at;
        }
        return nullptr;
    }

private:
    struct Entry {
        std::uint64_t stroke = 0;
        std::uint32_t key = 0;
        int first = 0, count = 0;
        std::size_t at = 0;
    };
    static constexpr int kLongest = 1024; // pixels an extent spans at most
    static constexpr int kBits = 10;
    static constexpr std::size_t kEntries = std::size_t{1} << kBits;
    static constexpr int kProbes = 8;
    static constexpr std::size_t kMostRows = 1 << 16;
    std::uint64_t m_stroke = 0;
    std::array<Entry, kEntries> m_entries{};
    std::vector<Crossing> m_rows;
};

// Calls put(y, left, right) for the pixels of each row of the stroke inside
// rows [top, bottom], row by row within each disc and segment; a pixel may be
// put more than once.
template <class Put> void StrokeSpans(const std::vector<QPoint>& points, int width, int top, int bottom, Put&& put)
{
    const double r = width / 2.0;
    // In 64 bits: points and widths may lie anywhere an int reaches.
    const long long reach = width / 2 + 1;
    auto rowsOf = [&](long long from, long long to, int& y0, int& y1) {
        y0 = static_cast<int>(std::max<long long>(top, from));
        y1 = static_cast<int>(std::min<long long>(bottom, to));
    };
    auto columns = [](double lo, double hi, double x, int& left, int& right) {
        // Pixel centres c with lo < c - hair <= hi, as whole columns; far
        // outside any surface they are clamped (the caller clips).
        lo = std::clamp(x + lo + kHair, -1e9, 1e9);
        hi = std::clamp(x + hi + kHair, -1e9, 1e9);
        left = FloorToInt(lo) + 1;
        right = FloorToInt(hi);
        return left <= right;
    };
    // The disc's rows about a point, the same at every point.
    auto disc = [&](int dy, int& left, int& right) {
        const double v = dy - kHair;
        const double s2 = r * r - v * v;
        if (s2 < 0) return false;
        const double s = std::sqrt(s2);
        return columns(-s, s, 0, left, right);
    };
    constexpr int kTabled = 32;
    struct Row {
        bool any;
        int left, right;
    };
    std::array<Row, 2 * kTabled + 1> rows{};
    // The disc's rows with pixels, a run about its centre.
    long long firstRow = -reach, lastRow = reach;
    if (reach <= kTabled) {
        firstRow = reach + 1;
        lastRow = -reach - 1;
        for (int dy = static_cast<int>(-reach); dy <= reach; ++dy) {
            Row& row = rows[static_cast<std::size_t>(dy + kTabled)];
            row.any = disc(dy, row.left, row.right);
            if (row.any) {
                firstRow = std::min<long long>(firstRow, dy);
                lastRow = std::max<long long>(lastRow, dy);
            }
        }
    }
    for (const QPoint& p : points) {
        int y0, y1;
        rowsOf(p.y() + firstRow, p.y() + lastRow, y0, y1);
        // A disc row's columns placed at a point not far out are whole
        // numbers plus the hair: the row's own columns moved by the point.
        const bool near = std::abs(static_cast<long long>(p.x())) <= kNear;
        if (near && reach <= kTabled) {
            for (int y = y0; y <= y1; ++y) {
                const Row& row = rows[static_cast<std::size_t>(y - p.y() + kTabled)];
                if (row.any) put(y, p.x() + row.left, p.x() + row.right);
            }
            continue;
        }
        for (int y = y0; y <= y1; ++y) {
            Row row{};
            if (reach <= kTabled)
                row = rows[static_cast<std::size_t>(y - p.y() + kTabled)];
            else
                row.any = disc(y - p.y(), row.left, row.right);
            // The row's columns placed at the point, clamped as a segment's are.
            if (row.any && columns(row.left - 1, row.right, p.x(), row.left, row.right)) put(y, row.left, row.right);
        }
    }
    // A row of a segment crosses the band (within r of the segment's line)
    // and the slab between the perpendiculars at its ends. `slab` false: the
    // row is known to cross the band between the perpendiculars.
    auto cross = [r](double dx, double dy, double len2, double len, double v, bool slab) {
        Crossing c{-1e18, 1e18, false};
        if (dy != 0) {
            const double p = (dx * v - r * len) / dy, q = (dx * v + r * len) / dy;
            c.lo = std::max(c.lo, std::min(p, q));
            c.hi = std::min(c.hi, std::max(p, q));
        } else if (std::fabs(v) > r) {
            return c;
        }
        if (slab) {
            if (dx != 0) {
                const double p = -dy * v / dx, q = (len2 - dy * v) / dx;
                c.lo = std::max(c.lo, std::min(p, q));
                c.hi = std::min(c.hi, std::max(p, q));
            } else if (v < std::min(0.0, dy) || v > std::max(0.0, dy)) {
                return c;
            }
        }
        c.any = c.lo <= c.hi;
        return c;
    };
    // A segment's rows depend on its extent alone, not on where it lies: a
    // trace has few extents, so each one's rows are decided once a stroke and
    // placed at every segment of that extent.
    ExtentRows& kept = ExtentRows::OfThisThread();
    kept.Begin();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPoint a = points[i - 1], b = points[i];
        if (a == b) continue;
        const double dx = static_cast<double>(b.x()) - a.x(), dy = static_cast<double>(b.y()) - a.y();
        const long long low = std::min(a.y(), b.y()), high = std::max(a.y(), b.y());
        const bool near =
            std::abs(static_cast<long long>(a.x())) <= kNear && std::abs(static_cast<long long>(a.y())) <= kNear &&
            std::abs(static_cast<long long>(b.x())) <= kNear && std::abs(static_cast<long long>(b.y())) <= kNear;
        // Every pixel of the segment lies within r of it, so the rows `reach`
        // beyond its ends (r + 1/2 or more, less the hair) have none: their
        // band and slab part by half a pixel and more.
        const long long slack = near ? reach - 1 : reach;
        int y0, y1;
        rowsOf(low - slack, high + slack, y0, y1);
        if (y0 > y1) continue;
        if (near) {
            // Near the origin a row's offset from the segment's first point
            // less the hair is exact, whichever way it is worked out.
            const int first = static_cast<int>(low - slack - a.y()),
                      count = static_cast<int>(high - low + 2 * slack + 1);
            double len2 = 0, len = 0;
            if (const Crossing* rows = kept.Find(b.x() - a.x(), b.y() - a.y(), first, count, [&](int k) {
                    if (len2 == 0) {
                        len2 = dx * dx + dy * dy;
                        len = std::sqrt(len2);
                    }
                    Crossing c = cross(dx, dy, len2, len, k - kHair, true);
                    // Placed at a point, lo and hi take the point's column
                    // first, then the hair, each sum rounded: off by less
                    // than 2^-29 within 2^21 of the origin, so a fraction at
                    // least 2^-20 from 0 and 1 is floored the same wherever
                    // the segment lies.
                    const double lo = c.lo + kHair, hi = c.hi + kHair;
                    constexpr double kClear = 1.0 / (1 << 20);
                    auto clear = [&](double v) {
                        const double f = v - std::floor(v);
                        return std::fabs(v) < (1 << 21) && f > kClear && f < 1 - kClear;
                    };
                    if (c.any && clear(lo) && clear(hi)) {
                        c.whole = true;
                        c.left = static_cast<int>(std::floor(lo)) + 1;
                        c.right = static_cast<int>(std::floor(hi));
                    }
                    return c;
                })) {
                for (int y = y0; y <= y1; ++y) {
                    const Crossing& c = rows[y - a.y() - first];
                    if (!c.any) continue;
                    if (c.whole) {
                        if (c.left <= c.right) put(y, a.x() + c.left, a.x() + c.right);
                        continue;
                    }
                    int left, right;
                    if (columns(c.lo, c.hi, a.x(), left, right)) put(y, left, right);
                }
                continue;
            }
        }
        // Rows at least `reach` inside both ends cross the band between the
        // perpendiculars at the ends, half a pixel or more from either.
        const long long inLow = near && dy != 0 ? low + reach : 1, inHigh = near && dy != 0 ? high - reach : 0;
        const double len2 = dx * dx + dy * dy, len = std::sqrt(len2);
        for (int y = y0; y <= y1; ++y) {
            const Crossing c = cross(dx, dy, len2, len, y - kHair - a.y(), y < inLow || y > inHigh);
            int left, right;
            if (c.any && columns(c.lo, c.hi, a.x(), left, right)) put(y, left, right);
        }
    }
}

} // namespace

void DeviceContext::WidePolyline(const std::vector<QPoint>& points)
{
    const PenData& pen = *state.pen.data;
    if (!m_image || pen.IsNull() || points.size() < 2) return;
    // A polyline of one point, however often repeated, draws nothing.
    if (std::all_of(points.begin(), points.end(), [&](const QPoint& p) { return p == points.front(); })) return;
    const QRect bounds = DeviceClipBounds();
    if (bounds.isEmpty()) return;
    const QRgb color = PixelOf(pen.logPen.lopnColor);
    if (state.rop2 == R2_COPYPEN) {
        // The pen's colour replaces what it covers: a pixel put twice is the same.
        uchar* bits = m_image->bits();
        const qsizetype stride = m_image->bytesPerLine();
        const QRgb pixel = color | 0xFF000000u;
        if (m_clip.size() == 1) {
            // One rectangle (a picture, a window nothing covers): the rows lie
            // inside it already, the columns are cut to it.
            const int ox = m_origin.x(), oy = m_origin.y(), cl = m_clip.front().left(), cr = m_clip.front().right();
            StrokeSpans(points, pen.Width(), bounds.top(), bounds.bottom(), [&](int y, int left, int right) {
                const int l = std::max(left + ox, cl), r = std::min(right + ox, cr);
                if (l <= r) FillPixels(reinterpret_cast<QRgb*>(bits + (y + oy) * stride) + l, r - l + 1, pixel);
            });
            return;
        }
        StrokeSpans(points, pen.Width(), bounds.top(), bounds.bottom(), [&](int y, int left, int right) {
            y += m_origin.y();
            left += m_origin.x();
            right += m_origin.x();
            QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
            for (const QRect& c : m_clip) {
                if (y < c.top() || y > c.bottom()) continue;
                const int l = std::max(left, c.left()), r = std::min(right, c.right());
                if (l <= r) std::fill(row + l, row + r + 1, pixel);
            }
        });
        return;
    }
    // Any other operation meets each pixel once: the rows' spans merged first.
    std::vector<Span> spans;
    StrokeSpans(points, pen.Width(), bounds.top(), bounds.bottom(), [&](int y, int left, int right) {
        spans.push_back({y, left, right});
    });
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.left < b.left; });
    for (std::size_t i = 0; i < spans.size();) {
        Span run = spans[i++];
        while (i < spans.size() && spans[i].y == run.y && spans[i].left <= run.right + 1)
            run.right = std::max(run.right, spans[i++].right);
        FillDevice(QRect(run.left, run.y, run.right - run.left + 1, 1), color, state.rop2);
    }
}

void DeviceContext::MoveTo(int x, int y)
{
    state.position = {x, y};
    state.styleStep = 0;
}

void DeviceContext::LineTo(int x, int y)
{
    const QPoint from(state.position.x, state.position.y), to(x, y);
    state.position = {x, y};
    if (from == to) return;
    Underlay();
    if (state.pen.data->Width() <= 1)
        ThinLine(from, to);
    else
        WidePolyline({from, to});
}

void DeviceContext::Polyline(const POINT* points, int count)
{
    if (count < 2) return;
    Underlay();
    if (state.pen.data->Width() > 1) {
        std::vector<QPoint> pts;
        pts.reserve(count);
        for (int i = 0; i < count; ++i)
            pts.emplace_back(points[i].x, points[i].y);
        WidePolyline(pts);
        return;
    }
    // Polyline neither uses nor moves the current position.
    const int savedStep = state.styleStep;
    state.styleStep = 0;
    LineInk ink;
    if (TakeLineInk(ink))
        for (int i = 1; i < count; ++i)
            ThinLine(ink, QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y));
    state.styleStep = savedStep;
}

// ---- Shapes --------------------------------------------------------------------------------

void DeviceContext::Rectangle(RECT r)
{
    r = Normalized(r);
    if (r.right <= r.left || r.bottom <= r.top) return;
    Underlay();
    const PenData& pen = *state.pen.data;
    const BrushData& brush = *state.brush.data;
    const QRgb fill = PixelOf(brush.logBrush.lbColor);
    if (pen.IsNull()) {
        // Without a pen the filled area is one pixel narrower and shorter, as on the original.
        if (!brush.IsNull())
            FillDevice(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1), fill, state.rop2);
        return;
    }
    const int w = std::min<int>(pen.Width(), std::min(r.right - r.left, r.bottom - r.top));
    if (!brush.IsNull())
        FillDevice(QRect(r.left + w, r.top + w, r.right - r.left - 2 * w, r.bottom - r.top - 2 * w), fill, state.rop2);
    if (pen.Width() <= 1) {
        // The frame as one closed path of lines, so every border pixel is drawn exactly once.
        const POINT saved = state.position;
        MoveTo(r.left, r.top);
        LineTo(r.right - 1, r.top);
        LineTo(r.right - 1, r.bottom - 1);
        LineTo(r.left, r.bottom - 1);
        LineTo(r.left, r.top);
        state.position = saved;
        if (r.right - r.left == 1 || r.bottom - r.top == 1)
            FillDevice(QRectOf(r), PixelOf(pen.logPen.lopnColor), state.rop2);
        return;
    }
    // A wide pen lies inside the box.
    const QRgb c = PixelOf(pen.logPen.lopnColor);
    const int width = r.right - r.left, height = r.bottom - r.top;
    FillDevice(QRect(r.left, r.top, width, w), c, state.rop2);
    FillDevice(QRect(r.left, r.bottom - w, width, w), c, state.rop2);
    FillDevice(QRect(r.left, r.top + w, w, height - 2 * w), c, state.rop2);
    FillDevice(QRect(r.right - w, r.top + w, w, height - 2 * w), c, state.rop2);
}

void DeviceContext::Ellipse(RECT r)
{
    r = Normalized(r);
    if (!m_image || r.right <= r.left || r.bottom <= r.top) return;
    Underlay();
    const PenData& pen = *state.pen.data;
    const BrushData& brush = *state.brush.data;
    const int w = pen.IsNull() ? 0 : pen.Width();
    RECT box = r;
    if (pen.IsNull()) {
        box.right -= 1;
        box.bottom -= 1;
    }
    QRect bounds = QRectOf(box) & DeviceClipBounds();
    if (bounds.isEmpty()) return;
    // Our own sampling at pixel centres, so the ellipse is symmetric inside its box.
    auto coverage = [&](const QRectF& e) {
        QImage mask(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(0);
        if (e.width() <= 0 || e.height() <= 0) return mask;
        const double cx = e.center().x(), cy = e.center().y(), rx = e.width() / 2, ry = e.height() / 2;
        for (int y = 0; y < mask.height(); ++y) {
            const double dy = (bounds.y() + y + 0.5 - cy) / ry;
            if (dy * dy > 1) continue;
            const double half = rx * std::sqrt(1 - dy * dy);
            QRgb* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
            for (int x = 0; x < mask.width(); ++x)
                if (std::abs(bounds.x() + x + 0.5 - cx) <= half) row[x] = 0xFFFFFFFFu;
        }
        return mask;
    };
    const QRectF outerRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
    const QImage outer = coverage(outerRect);
    const QImage inner = w > 0 ? coverage(outerRect.adjusted(w, w, -w, -w)) : outer;
    if (!brush.IsNull()) ApplyMask(inner, bounds.topLeft(), PixelOf(brush.logBrush.lbColor), state.rop2);
    if (w > 0) {
        QImage ring = outer;
        for (int y = 0; y < ring.height(); ++y) {
            QRgb* o = reinterpret_cast<QRgb*>(ring.scanLine(y));
            const QRgb* i = reinterpret_cast<const QRgb*>(inner.constScanLine(y));
            for (int x = 0; x < ring.width(); ++x)
                if (qAlpha(i[x]) >= 128) o[x] = 0;
        }
        ApplyMask(ring, bounds.topLeft(), PixelOf(pen.logPen.lopnColor), state.rop2);
    }
}

void DeviceContext::Fill(const RECT& r, COLORREF color)
{
    const RECT n = Normalized(r);
    const QRect area(n.left, n.top, n.right - n.left, n.bottom - n.top);
    Underlay(&area);
    FillDevice(area, PixelOf(color), R2_COPYPEN);
}

void DeviceContext::Frame(const RECT& r, COLORREF color)
{
    const RECT n = Normalized(r);
    const int w = n.right - n.left, h = n.bottom - n.top;
    if (w <= 0 || h <= 0) return;
    Underlay();
    const QRgb c = PixelOf(color);
    FillDevice(QRect(n.left, n.top, w, 1), c, R2_COPYPEN);
    FillDevice(QRect(n.left, n.bottom - 1, w, 1), c, R2_COPYPEN);
    FillDevice(QRect(n.left, n.top, 1, h), c, R2_COPYPEN);
    FillDevice(QRect(n.right - 1, n.top, 1, h), c, R2_COPYPEN);
}

void DeviceContext::FillRegion(const QRegion& region, COLORREF color)
{
    const QRect whole = region.rectCount() == 1 ? region.boundingRect() : QRect();
    Underlay(&whole);
    for (const QRect& r : region)
        FillDevice(r, PixelOf(color), R2_COPYPEN);
}

void DeviceContext::Edge(RECT& r, UINT edge, UINT flags)
{
    Underlay();
    // Each ring: (top-left colour, bottom-right colour); the bottom-right lines own the two
    // far corners, so the light and dark lines meet as on the original's 3-D borders.
    struct Ring {
        UINT raised, sunken;
        int raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
    };
    static const std::array<Ring, 2> rings = {{
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHILIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    }};
    RECT cur = Normalized(r);
    for (const Ring& ring : rings) {
        int tl, br;
        if (edge & ring.raised) {
            tl = ring.raisedTopLeft;
            br = ring.raisedBottomRight;
        } else if (edge & ring.sunken) {
            tl = ring.sunkenTopLeft;
            br = ring.sunkenBottomRight;
        } else {
            continue;
        }
        const int w = cur.right - cur.left, h = cur.bottom - cur.top;
        if (w <= 0 || h <= 0) break;
        const QRgb light = PixelOf(GetSysColor(tl)), dark = PixelOf(GetSysColor(br));
        if (flags & BF_LEFT) FillDevice(QRect(cur.left, cur.top, 1, h - 1), light, R2_COPYPEN);
        if (flags & BF_TOP) FillDevice(QRect(cur.left, cur.top, w - 1, 1), light, R2_COPYPEN);
        if (flags & BF_RIGHT) FillDevice(QRect(cur.right - 1, cur.top, 1, h), dark, R2_COPYPEN);
        if (flags & BF_BOTTOM) FillDevice(QRect(cur.left, cur.bottom - 1, w, 1), dark, R2_COPYPEN);
        if (flags & BF_LEFT) ++cur.left;
        if (flags & BF_TOP) ++cur.top;
        if (flags & BF_RIGHT) --cur.right;
        if (flags & BF_BOTTOM) --cur.bottom;
    }
    if ((flags & BF_MIDDLE) && cur.right > cur.left && cur.bottom > cur.top) Fill(cur, GetSysColor(COLOR_BTNFACE));
    if (flags & BF_ADJUST) r = cur;
}

// ---- Text ----------------------------------------------------------------------------------

namespace
{
std::function<void(const DrawnText&)>& TextObserver()
{
    static std::function<void(const DrawnText&)> observer;
    return observer;
}
} // namespace

void SetTextObserver(std::function<void(const DrawnText&)> observer)
{
    TextObserver() = std::move(observer);
}

void DeviceContext::DrawTextLine(int x, int y, std::u16string_view text, int underline, const QRect* limit)
{
    auto face = Face();
    const TEXTMETRIC& tm = face->Metrics();
    const std::vector<int> advances = face->Advances(text);
    int width = 0;
    for (int a : advances)
        width += a;
    if (TextObserver() && m_image && !text.empty()) {
        const QRect box(x, y, width, tm.tmHeight);
        QRect shown = box & DeviceClipBounds() & m_image->rect().translated(-m_origin);
        if (limit) shown &= *limit;
        auto rect = [](const QRect& r) {
            return r.isEmpty() ? RECT{0, 0, 0, 0} : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        };
        TextObserver()(DrawnText{std::u16string(text), rect(box), rect(shown), m_image});
    }
    if (state.bkMode == OPAQUE) FillDevice(QRect(x, y, width, tm.tmHeight), PixelOf(state.bkColor), R2_COPYPEN, limit);
    if (!m_image || text.empty()) return;
    // Room for glyphs that reach past their advance (italic, synthetic bold).
    const int margin = face->EmPixels();
    QRect box(x - margin, y, width + 2 * margin, tm.tmHeight);
    box &= DeviceClipBounds();
    if (limit) box &= *limit;
    if (box.isEmpty()) return;
    // The glyphs' kept pixels, cut to the box as a mask of the box's size cut
    // Qt's drawing of the whole line (no pixel is blended: the text's colour
    // replaces what a glyph covers). Drawing each line through Qt into a mask
    // cost most of a frame's readouts.
    thread_local std::vector<FontFace::Run> runs;
    runs.clear();
    face->Runs(text, runs);
    if (underline >= 0 && underline < static_cast<int>(advances.size()) && advances[underline] > 0) {
        int ux = 0;
        for (int i = 0; i < underline; ++i)
            ux += advances[i];
        for (int row = 0; row < face->UnderlineThickness(); ++row)
            runs.push_back({face->UnderlineOffset() + row, ux, ux + advances[underline] - 1});
    }
    const QRgb ink = PixelOf(state.textColor) | 0xFF000000u;
    uchar* bits = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    for (const FontFace::Run& run : runs) {
        const int row = y + run.row;
        if (row < box.top() || row > box.bottom()) continue;
        const int left = std::max(x + run.left, box.left()), right = std::min(x + run.right, box.right());
        if (left > right) continue;
        const int iy = row + m_origin.y();
        QRgb* line = reinterpret_cast<QRgb*>(bits + iy * stride);
        for (const QRect& c : m_clip) {
            if (iy < c.top() || iy > c.bottom()) continue;
            const int l = std::max(left + m_origin.x(), c.left()), r = std::min(right + m_origin.x(), c.right());
            if (l <= r) std::fill(line + l, line + r + 1, ink);
        }
    }
}

bool DeviceContext::TextOut(int x, int y, std::u16string_view text)
{
    if (!Face()) return false;
    Underlay();
    DrawTextLine(x, y, text, -1, nullptr);
    return true;
}

int DeviceContext::DrawText(std::u16string_view text, RECT& r, UINT format)
{
    auto face = Face();
    if (!face) return 0;
    const int lineHeight = face->Metrics().tmHeight;
    const int width = r.right - r.left;
    const auto lines = FormatText(text, format, width, [&](std::u16string_view s) { return face->Advances(s); });
    const int total = static_cast<int>(lines.size()) * lineHeight;
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& l : lines)
            widest = std::max(widest, l.width);
        r.right = r.left + widest;
        r.bottom = r.top + total;
        return total;
    }
    Underlay();
    int y = r.top;
    const bool single = (format & DT_SINGLELINE) != 0;
    // Vertical placement acts only on single-line text.
    if (single && (format & DT_VCENTER))
        y = r.top + (r.bottom - r.top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = r.bottom - lineHeight;
    const QRect limit(r.left, r.top, width, r.bottom - r.top);
    for (const auto& line : lines) {
        int x = r.left;
        if (format & DT_CENTER)
            x = r.left + (width - line.width) / 2;
        else if (format & DT_RIGHT)
            x = r.right - line.width;
        DrawTextLine(x, y, line.text, line.underline, &limit);
        y += lineHeight;
    }
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return y - r.top;
    return total;
}

bool DeviceContext::TextExtent(std::u16string_view text, SIZE& size)
{
    auto face = Face();
    if (!face) return false;
    size.cx = face->TextWidth(text);
    size.cy = face->Metrics().tmHeight;
    return true;
}

bool DeviceContext::TextMetrics(TEXTMETRIC& tm)
{
    auto face = Face();
    if (!face) return false;
    tm = face->Metrics();
    return true;
}

// ---- Blits ---------------------------------------------------------------------------------

bool DeviceContext::BitBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy)
{
    if (w <= 0 || h <= 0 || !m_image || !src.m_image) return true;
    src.Underlay();
    // Only source pixels that exist are copied; the rest of the destination stays.
    const QRect wanted(sx + src.m_origin.x(), sy + src.m_origin.y(), w, h);
    const QRect available = wanted & src.m_image->rect();
    const QRect copied(x + (available.x() - wanted.x()), y + (available.y() - wanted.y()), available.width(),
                       available.height());
    Underlay(&copied);
    if (available.isEmpty()) return true;
    // Within one image the source is copied first, so overlapping blits read the original pixels.
    QImage block;
    const QImage* from = src.m_image;
    QPoint fromTopLeft = available.topLeft();
    if (src.m_image == m_image || src.m_image->format() != QImage::Format_RGB32) {
        block = src.m_image->copy(available).convertToFormat(QImage::Format_RGB32);
        from = &block;
        fromTopLeft = QPoint(0, 0);
    }
    const QPoint destTopLeft(x + (available.x() - wanted.x()) + m_origin.x(),
                             y + (available.y() - wanted.y()) + m_origin.y());
    const QRect dest(destTopLeft, available.size());
    uchar* bits = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    for (const QRect& c : m_clip) {
        const QRect part = dest & c;
        if (part.isEmpty()) continue;
        for (int row = part.top(); row <= part.bottom(); ++row) {
            const QRgb* s = reinterpret_cast<const QRgb*>(from->constScanLine(fromTopLeft.y() + row - dest.top())) +
                            fromTopLeft.x() + (part.left() - dest.left());
            QRgb* d = reinterpret_cast<QRgb*>(bits + row * stride) + part.left();
            // Format_RGB32 pixels carry alpha 0xFF already.
            std::memcpy(d, s, static_cast<std::size_t>(part.width()) * sizeof(QRgb));
        }
    }
    return true;
}

void DeviceContext::DrawScaled(const QImage& image, const RECT& dest)
{
    if (!m_image || image.isNull() || m_clip.empty()) return;
    Underlay();
    const RECT n = Normalized(dest);
    QRegion clip;
    for (const QRect& c : m_clip)
        clip += c;
    QPainter p(m_image);
    p.setClipRegion(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRect(n.left + m_origin.x(), n.top + m_origin.y(), n.right - n.left, n.bottom - n.top), image);
}

} // namespace platform::gdi
