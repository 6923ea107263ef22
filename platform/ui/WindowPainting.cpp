// The window functions of invalidation, painting and window regions, and the
// scroll bars and scrolling.
#include "platform/ui/WindowApi.h"

#include <algorithm>

#include <QPainter>

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/ui/WindowApiInternals.h"
#include "platform/ui/WindowInternals.h"

using platform::ui::OwnWindow;
using platform::ui::Window;
using platform::ui::WM;

// ---- Painting -------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (rect) {
        // RECT's right and bottom edges are exclusive, while a QRect built from two corners
        // includes both, so one is taken off each. For example, {0, 0, 10, 5} becomes (0,0)–(9,4),
        // a 10×5 area; an empty RECT gives an empty region.
        QRegion area(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
        WM().Invalidate(w, &area, erase);
    } else {
        WM().Invalidate(w, nullptr, erase);
    }
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (rect)
        w->update -= QRegion(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
    else
        w->update = QRegion();
    // The pending erase is dropped only once nothing is left to paint; a partial validation keeps
    // it for the rest.
    if (w->update.isEmpty()) w->erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!OwnWindow(hwnd)) return FALSE;
    // True also paints the children, as RDW_ALLCHILDREN does in RedrawWindow.
    platform::ui::PaintNow(hwnd, true);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        // A region given here wins over `rect`, which is then not used for invalidation.
        if (region) {
            QRegion area = platform::gdi::RegionOf(region);
            WM().Invalidate(w, &area, (flags & RDW_ERASE) != 0);
        } else {
            InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
        }
        if (flags & RDW_FRAME) w->frameDirty = true;
        // The children are invalidated after the window itself, with the same erase choice.
        if (flags & RDW_ALLCHILDREN) WM().InvalidateTree(w, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    // Painting comes last, so it sees both the invalidation and the validation above; it includes
    // the children only with RDW_ALLCHILDREN.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) platform::ui::PaintNow(hwnd, (flags & RDW_ALLCHILDREN) != 0);
    return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return 0;
    // The window owns its region. The old one loses its window-owned mark before it is deleted.
    // Passing the handle it already holds keeps that region alive.
    if (w->region && w->region != region) {
        platform::gdi::SetRegionOwnedByWindow(w->region, false);
        DeleteObject(w->region);
    }
    w->region = region;
    if (region) platform::gdi::SetRegionOwnedByWindow(region, true);
    if (redraw) WM().Invalidate(w, nullptr, true);
    // This is called even without `redraw`, because the region clips how the window is composed on
    // the screen.
    platform::ui::ScreenChanged();
    return 1;
}

// ---- Scrolling -----------------------------------------------------------------------------------

namespace
{

void Clamp(SCROLLINFO& si)
{
    // The window's rule: nPos within [nMin, nMax - max(nPage - 1, 0)].
    int range = si.nMax - si.nMin + 1;
    if (range < 0) range = 0;
    if (si.nPage > static_cast<UINT>(range)) si.nPage = static_cast<UINT>(range);
    // For example, nMin 0, nMax 99, nPage 10 gives range 100 and maxPos 90, so nPos 95 becomes 90.
    // With nMax 4 the page is cut to 5 and maxPos is 0.
    int maxPos = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
    if (maxPos < si.nMin) maxPos = si.nMin;
    si.nPos = std::clamp(si.nPos, si.nMin, maxPos);
}

} // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    Window* w = OwnWindow(hwnd);
    if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    // Fields left out of fMask keep their stored values; Clamp then checks the merged set as a
    // whole.
    SCROLLINFO& si = w->scroll[bar];
    if (info->fMask & SIF_RANGE) {
        si.nMin = info->nMin;
        si.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
    if (info->fMask & SIF_POS) si.nPos = info->nPos;
    Clamp(si);
    // The bars belong to the frame, so `redraw` only marks the frame for drawing again; nothing is
    // invalidated.
    if (redraw) w->frameDirty = true;
    return si.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    Window* w = WM().Find(hwnd);
    if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    const SCROLLINFO& si = w->scroll[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = si.nMin;
        info->nMax = si.nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
    if (info->fMask & SIF_POS) info->nPos = si.nPos;
    // No separate drag position is kept, so the track position reports nPos.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    Window* w = WM().Find(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    int old = w->scroll[bar].nPos;
    // Only SIF_POS is read. The value returned is the position before this call, not the clamped
    // new one.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    Window* w = WM().Find(hwnd);
    return (w && (bar == SB_HORZ || bar == SB_VERT)) ? w->scroll[bar].nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    return SetScrollInfo(hwnd, bar, &si, redraw) >= 0 && IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos)
{
    Window* w = WM().Find(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    if (minPos) *minPos = w->scroll[bar].nMin;
    if (maxPos) *maxPos = w->scroll[bar].nMax;
    return TRUE;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    QRect client(QPoint(0, 0), WM().ClientInWindow(*w).size());
    auto toQt = [](const RECT* r) { return QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)); };
    QRect area = scrollRect ? toQt(scrollRect) & client : client;
    // Only pixels inside the clip rectangle change, whatever is scrolled into it.
    const QRect clip = clipRect ? toQt(clipRect) & client : client;
    // Move the pixels, then let the exposed strip repaint.
    if (!w->surface.isNull()) {
        WM().WillDraw(*w);
        // The source is copied before drawing, so overlapping source and destination do not smear.
        // The surface includes the frame, so client coordinates are shifted by the client origin.
        QImage copy = w->surface.copy(area.translated(WM().ClientInWindow(*w).topLeft()));
        QPainter p(&w->surface);
        p.setClipRect((area & clip).translated(WM().ClientInWindow(*w).topLeft()));
        p.drawImage(area.topLeft() + WM().ClientInWindow(*w).topLeft() + QPoint(dx, dy), copy);
    }
    // What was waiting to be painted inside the scrolled area moved with the
    // pixels; the part leaving the area is gone with them.
    const QRegion moving = w->update & QRegion(area & clip);
    w->update = (w->update - moving) | (moving.translated(dx, dy) & QRegion(area & clip));
    // For example, with a 100×100 area and dy = -10, the moved area covers y -10..89, leaving the
    // strip at y 90..99 exposed.
    QRegion exposed = (QRegion(area) - QRegion(area.translated(dx, dy))) & QRegion(clip);
    // This runs after `update` has moved, so the exposed strip adds to what was carried along.
    WM().Invalidate(w, &exposed, true);
    // Children move only when the whole client area scrolls. Their rectangles are in this window's
    // client coordinates, so each one is shifted and told with WM_MOVE.
    if (!scrollRect) {
        for (HWND c : w->children) {
            if (Window* child = WM().Find(c)) {
                child->rect.OffsetRect(dx, dy);
                platform::ui::CallWindow(c, WM_MOVE, 0, MAKELPARAM(child->rect.left, child->rect.top));
            }
        }
    }
    platform::ui::ScreenChanged();
    return TRUE;
}
