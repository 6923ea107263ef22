/*
 * Keeps every window by handle, links the windows into stacking trees, and turns their state into
 * screen pixels. Add and Remove give out and retire handles under m_lock. Link, Unlink and Restack
 * edit the top-level list and each parent's children and zorder lists under the recursive m_tree
 * lock, and each bumps m_generation. FrameOf, ClientInWindow and the origin helpers work out
 * frames and screen positions by walking parent chains, and HitTest, painting and composing build
 * on them. A paint runs NextToPaint, then PrepareSurface and DrawFrame, and Compose or
 * ComposeIntoStore later lays the surfaces onto a screen image from the top down.
 */
#include "platform/ui/WindowManager.h"

#include <QPainter>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/gdi/WindowSurface.h"
#include "platform/ui/UiMetrics.h"

namespace platform::ui
{

// The handle is stored in the window before it enters the map. m_creation keeps creation order,
// which All, OwnedBy and the timer scans walk.
HWND WindowManager::Add(std::unique_ptr<Window> window)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Handles are never reused, so a stale HWND fails instead of reaching a newer window.
    m_next += 4;
    HWND hwnd = reinterpret_cast<HWND>(m_next);
    window->hwnd = hwnd;
    m_creation.push_back(hwnd);
    m_windows[hwnd] = std::move(window);
    return hwnd;
}

// Each successful FindKept copies its answer here, one copy per thread.
constinit thread_local WindowManager::Found WindowManager::t_lastFound;

namespace
{
// How many recent look-ups each thread keeps in FindKept; they are replaced round robin.
constexpr int kFoundKept = 4;
} // namespace

// Answers from a small per-thread cache before taking m_lock. An entry counts only for this
// manager and for the m_removals count it was stored under. Any Remove bumps that count, so every
// kept entry goes stale at once, even entries for windows that still exist. On a miss, the map is
// searched under m_lock and the answer goes into slot t_next % 4, so the fifth miss overwrites
// slot 0. A null hwnd fails without locking.
bool WindowManager::FindKept(HWND hwnd, Window** window, DWORD* owner) const
{
    thread_local Found t_found[kFoundKept];
    thread_local unsigned t_next = 0;
    if (!hwnd) return false;
    // Read before the look-up: a removal after it makes the answer kept here old.
    const std::uint64_t removals = m_removals.load(std::memory_order_acquire);
    for (const Found& f : t_found) {
        if (f.hwnd == hwnd && f.removals == removals && f.manager == this) {
            *window = f.window;
            *owner = f.owner;
            t_lastFound = f;
            return true;
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return false;
        *window = it->second.get();
        *owner = it->second->threadId;
    }
    // t_next is unsigned and 2^32 is a multiple of kFoundKept, so wrapping past 2^32 keeps the
    // round robin in step.
    t_lastFound = t_found[t_next++ % kFoundKept] = Found{this, hwnd, removals, *window, *owner};
    return true;
}

// Takes m_tree before m_lock, the same order NextToPaint and the timer calls use. An unknown
// handle returns with nothing changed. The window object is moved into `dead` and is destroyed at
// the end of this function, after both locks are released.
void WindowManager::Remove(HWND hwnd)
{
    std::unique_ptr<Window> dead;
    {
        std::lock_guard<std::recursive_mutex> tree(m_tree);
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return;
        // Before the window goes: no thread's kept answer reaches it afterwards.
        m_removals.fetch_add(1, std::memory_order_acq_rel);
        dead = std::move(it->second);
        m_windows.erase(it);
        m_creation.erase(std::remove(m_creation.begin(), m_creation.end(), hwnd), m_creation.end());
    }
    // The region is marked as no longer the window's before DeleteObject is called on it.
    if (dead->region) {
        gdi::SetRegionOwnedByWindow(dead->region, false);
        DeleteObject(dead->region);
    }
    if (dead->ownedFont) DeleteObject(dead->ownedFont);
    // Focus, capture and active handles that name the dead window are cleared, so none of them
    // keeps a handle that Find no longer knows.
    if (focus == hwnd) focus = nullptr;
    if (capture == hwnd) capture = nullptr;
    if (active == hwnd) active = nullptr;
    ++m_generation;
}

std::vector<HWND> WindowManager::All() const
{
    // Returns a copy, so callers can walk it while windows are added or removed.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_creation;
}

std::vector<HWND> WindowManager::OwnedBy(HWND owner) const
{
    // m_tree is held across the whole scan, so no window's links change between All's snapshot and
    // the Find calls.
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    std::vector<HWND> owned;
    for (HWND h : All()) {
        const Window* w = Find(h);
        if (w && w->owner == owner) owned.push_back(h);
    }
    return owned;
}

// A child goes to the end of its parent's children. In zorder it goes to the front when onTop,
// else to the back; the front is the top, as HitTest and ComposeWindow scan from the front. A
// child whose parent is not found is linked nowhere.
void WindowManager::Link(Window* w, bool onTop)
{
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    if (w->style & WS_CHILD) {
        Window* parent = Find(w->parent);
        if (parent) {
            parent->children.push_back(w->hwnd);
            if (onTop)
                parent->zorder.insert(parent->zorder.begin(), w->hwnd);
            else
                parent->zorder.push_back(w->hwnd);
        }
    } else {
        // New top-level windows go on top of their band.
        auto pos = m_topLevel.begin();
        // Only a window without WS_EX_TOPMOST skips the leading run of topmost windows. For
        // example, in [T1, T2, A] where only the T windows are topmost, a new B lands at index 2,
        // giving [T1, T2, B, A]; a new topmost window goes to index 0.
        if (!(w->exStyle & WS_EX_TOPMOST))
            while (pos != m_topLevel.end() && Find(*pos) && (Find(*pos)->exStyle & WS_EX_TOPMOST))
                ++pos;
        m_topLevel.insert(pos, w->hwnd);
    }
    ++m_generation;
}

void WindowManager::Unlink(Window* w)
{
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    // Removes every occurrence of the handle. A child whose parent is already gone leaves nothing
    // to remove.
    auto drop = [&](std::vector<HWND>& v) { v.erase(std::remove(v.begin(), v.end(), w->hwnd), v.end()); };
    if (w->style & WS_CHILD) {
        if (Window* parent = Find(w->parent)) {
            drop(parent->children);
            drop(parent->zorder);
        }
    } else {
        drop(m_topLevel);
    }
    ++m_generation;
}

std::vector<HWND>* WindowManager::SiblingsOf(Window* w)
{
    // Returns the list that orders w among its siblings, top first. It is null for a child whose
    // parent is not found.
    if (w->style & WS_CHILD) {
        Window* parent = Find(w->parent);
        return parent ? &parent->zorder : nullptr;
    }
    return &m_topLevel;
}

void WindowManager::Restack(Window* w, HWND insertAfter)
{
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    std::vector<HWND>* list = SiblingsOf(w);
    if (!list) return;
    list->erase(std::remove(list->begin(), list->end(), w->hwnd), list->end());
    bool topLevel = !(w->style & WS_CHILD);
    // The topmost bit changes only for top-level windows. A child given HWND_TOPMOST or
    // HWND_NOTOPMOST simply goes to the front.
    if (topLevel && insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (topLevel && insertAfter == HWND_NOTOPMOST) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    auto isTopmost = [&](HWND h) {
        Window* s = Find(h);
        return topLevel && s && (s->exStyle & WS_EX_TOPMOST);
    };
    auto pos = list->begin();
    if (insertAfter == HWND_BOTTOM) {
        pos = list->end();
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        if (topLevel && !(w->exStyle & WS_EX_TOPMOST))
            while (pos != list->end() && isTopmost(*pos))
                ++pos;
    } else {
        auto it = std::find(list->begin(), list->end(), insertAfter);
        // An insertAfter that is not in the list puts the window at the very front, ahead of any
        // topmost windows.
        pos = it == list->end() ? list->begin() : it + 1;
    }
    list->insert(pos, w->hwnd);
    ++m_generation;
}

HWND WindowManager::TopLevelOf(HWND hwnd) const
{
    // Climbs while the window is a child and its parent exists. A child whose parent is gone
    // counts as its own top-level window, and an unknown handle gives NULL.
    Window* w = Find(hwnd);
    while (w && (w->style & WS_CHILD) && Find(w->parent))
        w = Find(w->parent);
    return w ? w->hwnd : nullptr;
}

bool WindowManager::IsDescendant(HWND ancestor, HWND hwnd) const
{
    // Only proper descendants count, not hwnd itself. The walk stops at the first window that is
    // not a child, so an owned top-level window is never a descendant of its owner.
    for (Window* w = Find(hwnd); w && (w->style & WS_CHILD); w = Find(w->parent))
        if (w->parent == ancestor) return true;
    return false;
}

NonClient WindowManager::FrameOf(const Window& w)
{
    NonClient nc;
    int border = 0;
    // The widths add up. For example, WS_BORDER with WS_EX_CLIENTEDGE gives kBorderWidth +
    // kClientEdgeWidth on every side.
    if ((w.style & (WS_BORDER | WS_DLGFRAME)) || (w.exStyle & WS_EX_DLGMODALFRAME)) border = kBorderWidth;
    border += (w.exStyle & WS_EX_CLIENTEDGE) ? kClientEdgeWidth : 0;
    border += (w.exStyle & WS_EX_STATICEDGE) ? kStaticEdgeWidth : 0;
    nc.left = nc.right = nc.top = nc.bottom = border;
    // WS_CAPTION is WS_BORDER | WS_DLGFRAME, so a caption needs both bits; either bit alone gives
    // only the border.
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        nc.caption = kCaptionHeight;
        nc.top += kCaptionHeight;
    }
    if (w.style & WS_VSCROLL) nc.right += kScrollBarWidth;
    if (w.style & WS_HSCROLL) nc.bottom += kScrollBarWidth;
    return nc;
}

QRect WindowManager::ClientInWindow(const Window& w) const
{
    NonClient nc = FrameOf(w);
    // The sizes are clamped, so a window smaller than its frame gets an empty client area at the
    // frame's offset instead of a negative size.
    int cw = std::max(0, w.rect.Width() - nc.left - nc.right);
    int ch = std::max(0, w.rect.Height() - nc.top - nc.bottom);
    return QRect(nc.left, nc.top, cw, ch);
}

// A child's rect is relative to its parent's client area, and a top-level window's rect is in
// screen coordinates; the recursion adds up the chain. For example, a child at (10,20) in a parent
// at (100,50) with border 1 and caption 20 has its parent's client area at (101,71), so the child
// lies at (111,91).
QPoint WindowManager::WindowOriginOnScreen(const Window& w) const
{
    QPoint p(w.rect.left, w.rect.top);
    if (w.style & WS_CHILD) {
        if (Window* parent = Find(w.parent)) p += ClientOriginOnScreen(*parent);
    }
    return p;
}

QPoint WindowManager::ClientOriginOnScreen(const Window& w) const
{
    return WindowOriginOnScreen(w) + ClientInWindow(w).topLeft();
}

CRect WindowManager::WindowRectOnScreen(const Window& w) const
{
    QPoint o = WindowOriginOnScreen(w);
    return CRect(o.x(), o.y(), o.x() + w.rect.Width(), o.y() + w.rect.Height());
}

bool WindowManager::IsVisible(const Window& w) const
{
    const Window* p = &w;
    // Every window from w up to its top-level window needs WS_VISIBLE. A chain broken by a missing
    // parent ends the loop and counts as hidden.
    while (p) {
        if (!(p->style & WS_VISIBLE)) return false;
        if (!(p->style & WS_CHILD)) return true;
        p = Find(p->parent);
    }
    return false;
}

bool WindowManager::IsEnabledForInput(const Window& w) const
{
    const Window* p = &w;
    // Any WS_DISABLED window from w up to its top-level window disables it. A missing parent also
    // counts as not enabled.
    while (p) {
        if (p->style & WS_DISABLED) return false;
        if (!(p->style & WS_CHILD)) return true;
        p = Find(p->parent);
    }
    return false;
}

namespace
{

// inWindow is relative to the window's top-left. A window without a region takes its whole
// rectangle.
bool InRegion(const Window& w, QPoint inWindow)
{
    if (!w.region) return true;
    return gdi::RegionOf(w.region).contains(inWindow);
}

} // namespace

// Tests top-level windows from the top. The first visible one whose rectangle and region hold the
// point wins. If that window is disabled, the answer is NULL rather than a window beneath it.
HWND WindowManager::HitTest(QPoint screen) const
{
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    for (HWND top : m_topLevel) {
        const Window* w = Find(top);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        QPoint origin = WindowOriginOnScreen(*w);
        QRect area(origin, QSize(w->rect.Width(), w->rect.Height()));
        if (!area.contains(screen) || !InRegion(*w, screen - origin)) continue;
        if (w->style & WS_DISABLED) return nullptr;
        // Descend through the children under the point.
        for (;;) {
            QPoint client = ClientOriginOnScreen(*w);
            if (!QRect(client, ClientInWindow(*w).size()).contains(screen)) break;
            const Window* hit = nullptr;
            for (HWND c : w->zorder) {
                const Window* child = Find(c);
                if (!child || !(child->style & WS_VISIBLE)) continue;
                QPoint co = client + QPoint(child->rect.left, child->rect.top);
                if (!QRect(co, QSize(child->rect.Width(), child->rect.Height())).contains(screen)) continue;
                if (!InRegion(*child, screen - co)) continue;
                hit = child;
                break;
            }
            if (!hit || (hit->style & WS_DISABLED)) break;
            w = hit;
        }
        return w->hwnd;
    }
    return nullptr;
}

void WindowManager::Invalidate(Window* w, const QRegion* clientArea, bool erase)
{
    // The update region is kept in client coordinates and clipped to the client area. A null area
    // means the whole client area. erase is only ever set here, never cleared.
    QRect client(QPoint(0, 0), ClientInWindow(*w).size());
    w->update += clientArea ? (*clientArea & client) : QRegion(client);
    if (erase) w->erase = true;
}

void WindowManager::InvalidateTree(Window* w, bool erase)
{
    // Marks w and every descendant found through the children lists: the whole client area and the
    // frame.
    Invalidate(w, nullptr, erase);
    w->frameDirty = true;
    for (HWND c : w->children)
        if (Window* child = Find(c)) InvalidateTree(child, erase);
}

// Walks the top-level list from the back (the bottom). Each tree is walked depth first with an
// explicit stack. Children are pushed top first, so the bottom sibling is popped first. Hidden
// windows and everything inside them are skipped.
HWND WindowManager::NextToPaint(DWORD threadId) const
{
    // Bottom of the stack first, each parent before its children.
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    std::lock_guard<std::mutex> guard(m_lock);
    // The stack is thread_local so its storage is reused. assign resets it for each tree, so
    // entries left behind by an early return do no harm.
    thread_local std::vector<const Window*> stack;
    for (auto it = m_topLevel.rbegin(); it != m_topLevel.rend(); ++it) {
        const Window* top = FindLocked(*it);
        if (!top || !(top->style & WS_VISIBLE)) continue;
        stack.assign(1, top);
        while (!stack.empty()) {
            const Window* w = stack.back();
            stack.pop_back();
            // Returns the first window of this thread that has a pending update region or a dirty
            // frame and is not being destroyed.
            if (w->threadId == threadId && (!w->update.isEmpty() || w->frameDirty) && !w->destroying) return w->hwnd;
            for (HWND c : w->zorder) {
                const Window* child = FindLocked(c);
                if (child && (child->style & WS_VISIBLE)) stack.push_back(child);
            }
        }
    }
    stack.clear();
    return nullptr;
}

void WindowManager::PrepareSurface(Window* w)
{
    WillDraw(*w);
    // The surface covers the whole window rectangle, frame included.
    QSize size(std::max(0, static_cast<int>(w->rect.Width())), std::max(0, static_cast<int>(w->rect.Height())));
    if (w->surface.size() != size) {
        // An empty window still gets a 1×1 image, because ComposeWindow treats a null surface as a
        // window with no pixels of its own. After a resize nothing old is kept: the new image is
        // filled with the button face colour and then repainted whole.
        w->surface = QImage(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_RGB32);
        w->surface.fill(gdi::PixelOf(GetSysColor(COLOR_BTNFACE)));
        w->frameDirty = true;
        Invalidate(w, nullptr, true);
    }
    if (w->frameDirty) DrawFrame(w);
}

void WindowManager::DrawFrame(Window* w)
{
    // The flag is cleared first, so a window with no frame at all is not marked dirty again.
    w->frameDirty = false;
    NonClient nc = FrameOf(*w);
    // The parts are drawn in the order and widths FrameOf counts them. r shrinks after each part
    // and ends as the client rectangle.
    if (nc.left == 0 && nc.top == 0 && nc.right == 0 && nc.bottom == 0) return;
    gdi::WindowSurface s;
    s.image = &w->surface;
    s.clip = QRegion(w->surface.rect());
    HDC dc = gdi::CreateSurfaceDC(s);
    CRect r(0, 0, w->rect.Width(), w->rect.Height());
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    if ((w->style & (WS_BORDER | WS_DLGFRAME)) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
        FrameRect(dc, &r, frame);
        r.DeflateRect(kBorderWidth, kBorderWidth);
    }
    if (nc.caption) {
        CRect bar(r.left, r.top, r.right, r.top + nc.caption);
        HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
        FillRect(dc, &bar, fill);
        DeleteObject(fill);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        HGDIOBJ old = SelectObject(dc, CaptionFont());
        CRect text = bar;
        text.left += 4;
        DrawText(dc, reinterpret_cast<LPCTSTR>(w->text.c_str()), -1, &text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old);
        r.top += nc.caption;
    }
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        r.DeflateRect(kClientEdgeWidth, kClientEdgeWidth);
    }
    if (w->exStyle & WS_EX_STATICEDGE) {
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        r.DeflateRect(kStaticEdgeWidth, kStaticEdgeWidth);
    }
    // Handles SB_HORZ, then SB_VERT. When both bars are present, each track stops short of the
    // other, and the corner square is left unpainted.
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        if (!(w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) continue;
        CRect track = r;
        if (bar == SB_VERT) {
            track.left = r.right - kScrollBarWidth;
            if (w->style & WS_HSCROLL) track.bottom -= kScrollBarWidth;
        } else {
            track.top = r.bottom - kScrollBarWidth;
            if (w->style & WS_VSCROLL) track.right -= kScrollBarWidth;
        }
        HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR));
        FillRect(dc, &track, back);
        DeleteObject(back);
        const SCROLLINFO& si = w->scroll[bar];
        // For example, nMin 0, nMax 99, nPage 10 and a 200-pixel track give thumb = 200·10/100 =
        // 20 and travel = 100 − 9 − 1 = 90. nPos 45 then gives offset 180·45/90 = 90, and nPos 90,
        // the last reachable position, puts the thumb at the far end.
        int range = si.nMax - si.nMin + 1;
        int length = bar == SB_VERT ? track.Height() : track.Width();
        if (range > 0 && length > 0) {
            // An nPage of 0 counts as one unit. The thumb is never shorter than 6 pixels.
            int page = si.nPage ? static_cast<int>(si.nPage) : 1;
            int thumb = std::max(6, static_cast<int>(static_cast<long long>(length) * std::min(page, range) / range));
            int travel = std::max(1, range - std::max(page - 1, 0) - 1);
            int offset = static_cast<int>(static_cast<long long>(length - thumb) * (si.nPos - si.nMin) / travel);
            // The clamp keeps the thumb inside the track when nPos lies outside the range.
            offset = std::clamp(offset, 0, std::max(0, length - thumb));
            CRect t = track;
            if (bar == SB_VERT) {
                t.top += offset;
                t.bottom = t.top + thumb;
            } else {
                t.left += offset;
                t.right = t.left + thumb;
            }
            HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
            FillRect(dc, &t, fill);
            DeleteObject(fill);
        }
    }
    DeleteObject(frame);
    DeleteDC(dc);
}

// Copies the parent's pixels that lie under the child's client area into the child's surface,
// clipped to clientArea (given in the child's client coordinates). A child that paints only part
// of its area then shows its parent behind the rest. Top-level windows and parents without a
// surface are left alone.
void WindowManager::UnderlayParent(Window* w, const QRegion& clientArea)
{
    if (!(w->style & WS_CHILD)) return;
    Window* parent = Find(w->parent);
    if (!parent || parent->surface.isNull()) return;
    WillDraw(*w);
    // inParent is the child's window origin inside the parent's surface. Drawing the parent at
    // −inParent lines the two images up.
    QPoint inParent = ClientInWindow(*parent).topLeft() + QPoint(w->rect.left, w->rect.top);
    QPoint client = ClientInWindow(*w).topLeft();
    QPainter p(&w->surface);
    p.setClipRegion(clientArea.translated(client));
    p.drawImage(-inParent, parent->surface);
}

void WindowManager::TakeUnderlay(Window* w, bool needed)
{
    // The pending underlay region is cleared whether or not it is used.
    const QRegion area = std::exchange(w->underlay, QRegion());
    if (needed && !area.isEmpty()) UnderlayParent(w, area);
}

// Gives the part of w's own surface that its ancestors let show, in surface coordinates. Only its
// region, its client area when clientOnly, and each ancestor's client area clip it; siblings and
// windows above are not taken into account.
QRegion WindowManager::VisibleInSurface(const Window& w, bool clientOnly) const
{
    QRegion area(QRect(QPoint(0, 0), QSize(w.rect.Width(), w.rect.Height())));
    if (w.region) area &= gdi::RegionOf(w.region);
    if (clientOnly) area &= ClientInWindow(w);
    // Parents clip their children to their client areas.
    QPoint offset(w.rect.left, w.rect.top);
    const Window* c = &w;
    while (c->style & WS_CHILD) {
        const Window* parent = Find(c->parent);
        if (!parent) break;
        QRect pc = ClientInWindow(*parent);
        // offset is w's origin relative to the current ancestor's client area. Each step moves it
        // out one level.
        area &= QRect(QPoint(0, 0), pc.size()).translated(-offset);
        offset += pc.topLeft() + QPoint(parent->rect.left, parent->rect.top);
        c = parent;
    }
    return area;
}

QImage WindowManager::Compose(QSize screen) const
{
    QImage out;
    Compose(out, screen);
    return out;
}

void WindowManager::Compose(QImage& out, QSize screen, const QRegion* area) const
{
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    QRegion clip(QRect(QPoint(0, 0), screen));
    // The image is reused only when it has the same size and format and is not shared with another
    // copy. Only a reused image is limited to `area`; a new one is composed whole, because its
    // pixels are undefined.
    if (out.size() != screen || out.format() != QImage::Format_RGB32 || !out.isDetached())
        out = QImage(screen, QImage::Format_RGB32);
    else if (area)
        clip &= *area;
    if (clip.isEmpty()) return;
    QPainter p(&out);
    ComposeArea(p, std::move(clip));
}

void WindowManager::Compose(QPainter& painter, QSize screen, const QRegion& area) const
{
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    QRegion clip = area & QRect(QPoint(0, 0), screen);
    if (clip.isEmpty()) return;
    // ComposeArea changes the painter's clip and composition mode, so the caller's state is saved
    // and restored around it.
    painter.save();
    ComposeArea(painter, std::move(clip));
    painter.restore();
}

// skip lists windows whose pixels already lie in the target. Their area counts as covered, but
// nothing is drawn there.
void WindowManager::ComposeArea(QPainter& p, QRegion uncovered, const std::vector<SharedSurface>* skip) const
{
    // Every window covers its area (rectangle and window region) with its
    // surface, drawn opaque: from the top down, each is drawn only where none
    // above it has been (the parent's pixels under a view that covers them are
    // never copied), and black goes where no window's pixels go.
    for (HWND h : m_topLevel) {
        const Window* w = Find(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        ComposeWindow(p, *w, QPoint(w->rect.left, w->rect.top), uncovered, skip);
        // Once the whole area is covered, the windows below and the black fill are skipped.
        if (uncovered.isEmpty()) return;
    }
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : uncovered)
        p.fillRect(r, Qt::black);
}

// origin is w's top-left in the target. uncovered shrinks by everything this window and its
// children take.
void WindowManager::ComposeWindow(QPainter& screen, const Window& w, QPoint origin, QRegion& uncovered,
                                  const std::vector<SharedSurface>* skip) const
{
    QRegion area = QRegion(QRect(origin, QSize(w.rect.Width(), w.rect.Height())));
    if (w.region) area &= gdi::RegionOf(w.region).translated(origin);
    area &= uncovered;
    if (area.isEmpty()) return;
    if (skip && std::any_of(skip->begin(), skip->end(), [&](const SharedSurface& s) { return s.hwnd == w.hwnd; })) {
        uncovered -= area;
        return;
    }
    // The children first, topmost first, inside the client area.
    const QRect client = ClientInWindow(w).translated(origin);
    // The children are composed against childArea, which they shrink. clientArea − childArea is
    // therefore what the children drew.
    QRegion childArea = area & client;
    const QRegion clientArea = childArea;
    for (HWND h : w.zorder) {
        if (childArea.isEmpty()) break;
        const Window* child = Find(h);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        ComposeWindow(screen, *child, client.topLeft() + QPoint(child->rect.left, child->rect.top), childArea, skip);
    }
    // A window without pixels of its own shows what lies beneath it.
    if (w.surface.isNull()) {
        // A window without a surface gives up only the client parts its children drew. Its frame
        // and the rest stay uncovered for the windows below it.
        uncovered -= clientArea - childArea;
        return;
    }
    const QRegion own = area - (clientArea - childArea);
    if (!own.isEmpty()) {
        screen.setClipRegion(own);
        screen.drawImage(origin, w.surface);
    }
    uncovered -= area;
}

bool WindowManager::ShownWhole(const Window& w, const QRect& bounds) const
{
    // True only when w's whole rectangle reaches the screen as it is. That requires a visible
    // child with a surface, no region and no visible children, lying inside `bounds` and inside
    // each ancestor's client area, with no ancestor having a region. Top-level windows never
    // qualify.
    if (!(w.style & WS_CHILD) || w.region || w.surface.isNull() || !IsVisible(w)) return false;
    for (HWND h : w.children) {
        const Window* child = Find(h);
        if (child && (child->style & WS_VISIBLE)) return false;
    }
    const CRect rc = WindowRectOnScreen(w);
    const QRect r(rc.left, rc.top, rc.Width(), rc.Height());
    if (r.isEmpty() || !bounds.contains(r)) return false;
    // Overlap is tested on rectangles, ignoring window regions.
    auto overlaps = [&](HWND h) {
        const Window* o = Find(h);
        if (!o || !(o->style & WS_VISIBLE)) return false;
        const CRect orc = WindowRectOnScreen(*o);
        return QRect(orc.left, orc.top, orc.Width(), orc.Height()).intersects(r);
    };
    const Window* c = &w;
    while (c->style & WS_CHILD) {
        const Window* parent = Find(c->parent);
        if (!parent || parent->region) return false;
        if (!QRect(ClientOriginOnScreen(*parent), ClientInWindow(*parent).size()).contains(r)) return false;
        // Siblings above, topmost first down to this one.
        for (HWND h : parent->zorder) {
            if (h == c->hwnd) break;
            if (overlaps(h)) return false;
        }
        c = parent;
    }
    // Finally, no top-level window above w's top-level window may overlap it.
    for (HWND h : m_topLevel) {
        if (h == c->hwnd) break;
        if (overlaps(h)) return false;
    }
    return true;
}

// store is the screen image with `margin` spare pixels on every side. shared lists windows whose
// surfaces point into the store. The steps are: release the entries that no longer hold, compose
// whatever the shared windows do not cover, then take in new large windows. Returns area clipped
// to the screen, plus the rectangles of released windows. With a null store, every entry is
// released and area is returned with their rectangles added.
QRegion WindowManager::ComposeIntoStore(QImage* store, int margin, QRegion area, std::vector<SharedSurface>& shared,
                                        DWORD thread, bool storeMoved)
{
    // A large rectangle repainted at every frame is worth a surface of its own
    // inside the store; small controls are not (each is checked at every call).
    constexpr int kSharedMinPixels = 128 * 128;
    constexpr std::size_t kSharedMax = 4;
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    // For example, a 500×340 store with margin 10 gives a 480×320 screen at (0,0), and bounds from
    // (−10,−10) to (490,330).
    const QRect screen = store ? QRect(0, 0, store->width() - 2 * margin, store->height() - 2 * margin) : QRect();
    const QRect bounds = screen.adjusted(-margin, -margin, margin, margin);
    // Gives the address in the store of w's top-left pixel, at 4 bytes per RGB32 pixel.
    auto placeOf = [&](const Window& w) {
        const QPoint o = WindowOriginOnScreen(w) + QPoint(margin, margin);
        return store->constBits() + static_cast<qsizetype>(o.y()) * store->bytesPerLine() + o.x() * 4;
    };
    // First the surfaces that no longer may lie in the store get their pixels
    // back: nothing but their own paints wrote there since they were given it.
    for (auto it = shared.begin(); it != shared.end();) {
        Window* w = Find(it->hwnd);
        // inPlace means the surface still wraps the store at the recorded address. When the store
        // has moved, that address belongs to the old buffer.
        bool inPlace = w && w->surface.constBits() == it->bits;
        if (inPlace && storeMoved) {
            // Nothing left to take back: a new surface, painted whole.
            w->surface = QImage();
            PrepareSurface(w);
            inPlace = false;
        }
        // An entry is kept only while the surface matches the window's size, the window still lies
        // where its pixels sit in the store, and it is still shown whole.
        if (inPlace && store && w->surface.size() == QSize(w->rect.Width(), w->rect.Height()) &&
            it->bits == placeOf(*w) && ShownWhole(*w, bounds)) {
            ++it;
            continue;
        }
        if (w) {
            // The copy gives the window pixels of its own before the store is written over, and
            // its rectangle is added to area so the store is composed again there.
            if (inPlace) w->surface = w->surface.copy();
            const CRect r = WindowRectOnScreen(*w);
            area += QRect(r.left, r.top, r.Width(), r.Height());
        }
        it = shared.erase(it);
    }
    if (!store) return area;
    area &= screen;
    if (area.isEmpty()) return area;
    // What the windows in the store cover is there already (nothing lies above
    // them): a frame of the view alone needs no painter at all.
    QRegion rest = area;
    for (const SharedSurface& s : shared) {
        if (const Window* w = Find(s.hwnd)) {
            const CRect r = WindowRectOnScreen(*w);
            rest -= QRect(r.left, r.top, r.Width(), r.Height());
        }
    }
    if (!rest.isEmpty()) {
        QPainter p(store);
        p.translate(margin, margin);
        // Shared windows inside `rest` are marked covered by ComposeArea without being drawn.
        ComposeArea(p, rest, &shared);
    }
    // Then a window whose whole rectangle was composed now (it repainted it)
    // may paint into the store from its next paint on.
    if (shared.size() >= kSharedMax) return area;
    // Only rectangles of at least 16384 pixels are tried: 100×200 = 20000 qualifies, 120×120 =
    // 14400 does not. The window taken is the one at the centre of the rectangle. It must belong
    // to this thread, have an RGB32 surface of its own size, be shown whole, not be shared yet,
    // and have had its whole on-screen rectangle composed in this call.
    for (const QRect& r : area) {
        if (static_cast<long long>(r.width()) * r.height() < kSharedMinPixels) continue;
        const HWND h = HitTest(r.center());
        Window* w = Find(h);
        if (!w || w->threadId != thread || w->surface.format() != QImage::Format_RGB32) continue;
        const CRect rc = WindowRectOnScreen(*w);
        if (!area.contains(QRect(rc.left, rc.top, rc.Width(), rc.Height()) & screen)) continue;
        if (w->surface.size() != QSize(rc.Width(), rc.Height()) || !ShownWhole(*w, bounds)) continue;
        if (std::any_of(shared.begin(), shared.end(), [&](const SharedSurface& s) { return s.hwnd == h; })) continue;
        // Its pixels outside the screen (within the margin) are not composed:
        // they come from its own surface, as nothing shows them.
        const QRect hidden = QRect(rc.left, rc.top, rc.Width(), rc.Height());
        const QImage own = w->surface;
        uchar* bits =
            store->bits() + static_cast<qsizetype>(rc.top + margin) * store->bytesPerLine() + (rc.left + margin) * 4;
        // Qt's external-buffer QImage neither owns nor copies these bytes, so from now on the
        // window's paints land straight in the store, with the store's stride.
        w->surface = QImage(bits, rc.Width(), rc.Height(), store->bytesPerLine(), QImage::Format_RGB32);
        if (!screen.contains(hidden)) {
            QPainter p(&w->surface);
            // The clip is the surface minus the screen, in surface coordinates.
            p.setClipRegion(QRegion(w->surface.rect()) - QRegion(screen.translated(-hidden.topLeft())));
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, own);
        }
        shared.push_back(SharedSurface{h, w->surface.constBits()});
        if (shared.size() >= kSharedMax) break;
    }
    return area;
}

// Scans the thread's windows in creation order and picks the earliest timer with dueTick <=
// nowTick. On a tie, the first one found wins. Destroyed-in-progress windows are skipped.
bool WindowManager::TakeDueTimer(DWORD threadId, std::uint64_t nowTick, HWND* hwnd, UINT_PTR* id, bool rearm)
{
    Window* best = nullptr;
    UINT_PTR bestId = 0;
    std::uint64_t bestTick = std::numeric_limits<std::uint64_t>::max();
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    std::unique_lock<std::mutex> guard(m_lock);
    for (HWND h : m_creation) {
        Window* w = FindLocked(h);
        if (!w || w->threadId != threadId || w->destroying || w->timers.empty()) continue;
        for (auto& [tid, t] : w->timers) {
            if (t.dueTick <= nowTick && t.dueTick < bestTick) {
                best = w;
                bestId = tid;
                bestTick = t.dueTick;
            }
        }
    }
    guard.unlock();
    if (!best) return false;
    *hwnd = best->hwnd;
    *id = bestId;
    if (!rearm) return true;
    // The change is made after m_lock is released but while m_tree is still held. Without rearm
    // the timer stays due.
    Timer& t = best->timers[bestId];
    // One pending WM_TIMER per timer: the next one is counted from now, so a slow
    // handler of a fast timer is not flooded.
    t.dueTick = nowTick + std::max<UINT>(t.periodMs, 1);
    return true;
}

// Gives the earliest dueTick among the thread's windows that are not being destroyed, or the
// maximum uint64 when there is none. The answer can lie in the past for an overdue timer.
std::uint64_t WindowManager::NextTimerTick(DWORD threadId) const
{
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    std::lock_guard<std::recursive_mutex> tree(m_tree);
    std::lock_guard<std::mutex> guard(m_lock);
    for (HWND h : m_creation) {
        const Window* w = FindLocked(h);
        if (!w || w->threadId != threadId || w->destroying) continue;
        for (const auto& [tid, t] : w->timers)
            next = std::min(next, t.dueTick);
    }
    return next;
}

} // namespace platform::ui
