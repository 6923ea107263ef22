// The window tree of the process: one record per HWND with its class, styles,
// texts, geometry, children in creation order and in stacking order, timers,
// update region and backing image. Internal to the window system.
//
// Geometry: a child's rectangle is in its parent's client coordinates, a
// top-level window's (pop-ups, owned or not) in screen coordinates. Screen =
// device pixels. The non-client frame follows the styles (see NonClient).
//
// Painting: every window draws into its own image; the screen is composed from
// those images in stacking order (children above their parent, earlier
// siblings above later ones), clipped to each parent's client area and to
// window regions. So the order in which windows paint never matters, and a
// child that does not erase shows what its parent drew beneath it.
//
// Threading: any thread may make and destroy windows of its own (a worker's
// hidden window for its timers and port). The table is guarded, so any thread
// may ask whether a window exists and which thread owns it. The tree (the
// top-level list, each window's children and stacking lists) and the records
// themselves change under the tree lock: linking, unlinking, restacking and
// removing a record take it, and every walk that looks at windows of other
// threads (painting order, composing, hit-testing, timers, the top-level list)
// holds it, so no list moves and no record goes under a walk. Nothing that calls
// a window procedure runs while it is held. A window's other fields are touched
// by its own thread.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/ui/UiTypes.h"

class CWnd;
struct AFX_MODULE_STATE;

namespace platform::ui
{

// The per-window state of a class procedure (a button's check, an edit's text).
struct ControlState {
    virtual ~ControlState() = default;
};

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
};

struct Timer {
    UINT periodMs = 0;
    std::uint64_t dueTick = 0; // virtual milliseconds
    // Called by DispatchMessage instead of the window procedure (WM_TIMER's lParam).
    TIMERPROC proc = nullptr;
};

struct Window {
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    const WindowClass* cls = nullptr;
    WNDPROC classProc = nullptr;
    CWnd* permanent = nullptr;
    // The module state current when `permanent` was attached: its messages are
    // handled in it, as each module's own window procedure does on the device.
    AFX_MODULE_STATE* moduleState = nullptr;
    CWnd* temporary = nullptr; // FromHandle's wrapper when there is no permanent object
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    std::u16string text;
    HWND parent = nullptr;      // WS_CHILD windows
    HWND owner = nullptr;       // top-level windows
    CRect rect;                 // parent client (child) or screen (top-level) coordinates
    std::vector<HWND> children; // creation order
    std::vector<HWND> zorder;   // stacking order of the children, topmost first
    HFONT font = nullptr;
    HRGN region = nullptr; // window coordinates, owned
    HICON icons[2] = {nullptr, nullptr};
    SCROLLINFO scroll[2] = {};
    LONG_PTR userData = 0;
    LRESULT dialogResult = 0; // DWL_MSGRESULT
    std::map<UINT_PTR, Timer> timers;
    QImage surface; // the whole window, non-client part included
    QRegion update; // client coordinates
    // The part of the paint under way that still waits for the parent's pixels
    // beneath it (client coordinates); see UnderlayParent.
    QRegion underlay;
    bool erase = false;
    bool frameDirty = true;
    bool destroying = false;
    UINT templateId = 0;       // the dialog template the window was made from
    bool messageBox = false;   // made by MessageBox
    UINT defId = 0;            // a dialog's default button set by DM_SETDEFID
    HFONT ownedFont = nullptr; // a dialog's template font, deleted with it
    // A top-level window: the window in it that had the focus last, where the
    // keys go back to when the window on top of it goes.
    HWND lastFocus = nullptr;
    std::unique_ptr<ControlState> state;
};

struct NonClient {
    int left = 0, top = 0, right = 0, bottom = 0;
    int caption = 0; // part of `top`
};

class WindowManager
{
public:
    // Asked for several times for every message: read in place.
    static WindowManager& Get()
    {
        // Never destroyed: threads left running at exit may still ask about windows.
        static WindowManager* manager = new WindowManager;
        return *manager;
    }

    // ---- Table ----
    HWND Add(std::unique_ptr<Window> window);
    Window* Find(HWND hwnd) const
    {
        Window* window = nullptr;
        DWORD owner = 0;
        return FindKnown(hwnd, &window, &owner) ? window : nullptr;
    }
    DWORD OwnerThread(HWND hwnd) const
    {
        Window* window = nullptr;
        DWORD owner = 0;
        return FindKnown(hwnd, &window, &owner) ? owner : 0;
    }
    // Unlinks and deletes the record (the last step of destruction).
    void Remove(HWND hwnd);
    // Every live window in creation order (for the harness and screenshots).
    std::vector<HWND> All() const;

    // ---- Tree ----
    // At the end of the creation order; a new child goes to the bottom of its
    // siblings' stacking (so earlier siblings lie above later ones), a re-parented
    // one (`onTop`) and a new top-level window to the top.
    void Link(Window* w, bool onTop = false);
    void Unlink(Window* w);
    // Top-level windows, topmost first (WS_EX_TOPMOST band above the others).
    std::vector<HWND> TopLevel() const
    {
        std::lock_guard<std::recursive_mutex> tree(m_tree);
        return m_topLevel;
    }
    // Top-level windows owned by `owner`, in creation order.
    std::vector<HWND> OwnedBy(HWND owner) const;
    // Held while looking at windows of other threads outside this class.
    std::unique_lock<std::recursive_mutex> LockTree() const { return std::unique_lock<std::recursive_mutex>(m_tree); }
    void Restack(Window* w, HWND insertAfter);
    HWND TopLevelOf(HWND hwnd) const;
    bool IsDescendant(HWND ancestor, HWND hwnd) const;

    // ---- Geometry ----
    static NonClient FrameOf(const Window& w);
    QRect ClientInWindow(const Window& w) const; // client area in window coordinates
    QPoint WindowOriginOnScreen(const Window& w) const;
    QPoint ClientOriginOnScreen(const Window& w) const;
    CRect WindowRectOnScreen(const Window& w) const;
    bool IsVisible(const Window& w) const; // with all ancestors
    bool IsEnabledForInput(const Window& w) const;
    // The window that takes a stylus event at a screen point, or NULL: topmost
    // visible window containing it; a disabled child passes it to its parent; a
    // window disabled as a whole (under a modal dialog) takes nothing.
    HWND HitTest(QPoint screen) const;

    // ---- Painting ----
    void Invalidate(Window* w, const QRegion* clientArea, bool erase);
    void InvalidateTree(Window* w, bool erase);
    // A window of `threadId` that needs WM_PAINT (parents before children).
    HWND NextToPaint(DWORD threadId) const;
    // Makes the surface match the window size; draws the frame when needed.
    void PrepareSurface(Window* w);
    void DrawFrame(Window* w);
    // Copies the parent's pixels under the window into its surface (before a
    // paint that may not cover everything).
    void UnderlayParent(Window* w, const QRegion& clientArea);
    // The paint's pending underlay (`w->underlay`) done, or with `needed` false
    // dropped: the paint covered it all.
    void TakeUnderlay(Window* w, bool needed);
    // Clip of the window's pixels in its own surface coordinates.
    QRegion VisibleInSurface(const Window& w, bool clientOnly) const;
    // Composes the device screen from the window images.
    QImage Compose(QSize screen) const;
    // The same into `out`, whose pixels are reused when it is of the screen's
    // size and held nowhere else (no new image, and only what no window covers
    // is filled black). With `area` only the screen's pixels inside it are
    // composed again: `out` already holds the screen as it is elsewhere. A new
    // image is always composed whole.
    void Compose(QImage& out, QSize screen, const QRegion* area = nullptr) const;
    // The screen's pixels inside `area` drawn straight through `painter` (the
    // screen window's backing store): no picture of the screen in between.
    void Compose(QPainter& painter, QSize screen, const QRegion& area) const;
    // The screen window's backing store `store` (of the screen's size, keeping
    // its pixels between calls, written by nothing else) brought up to date in
    // `area`. A window of `thread` that repaints a large rectangle of the screen
    // whole, with nothing over it (no window above, no visible child, no window
    // region, inside every parent's client area) can be given pixels inside the
    // store itself (`shared`): its paint is then on the screen without a copy.
    // Each call first takes its own pixels back for a window that no longer
    // qualifies (moved, covered, resized, or given a surface of its own), while
    // the store still holds them, and composes it again; with `store` null
    // every window gets its pixels back and nothing is composed. With
    // `storeMoved` the store's pixels went elsewhere behind the layer's back:
    // the windows in it get a new surface and are painted again. Returns the
    // area composed (without `store`: `area` and the rectangles of the windows
    // that took their pixels back, still to be composed).
    struct SharedSurface {
        HWND hwnd = nullptr;
        const uchar* bits = nullptr;
    };
    // The store may reach `margin` pixels beyond each edge of the screen (the
    // screen's pixel (x, y) is the store's (x + margin, y + margin)): a window
    // standing out of the screen by up to that much can lie in it too.
    QRegion ComposeIntoStore(QImage* store, int margin, QRegion area, std::vector<SharedSurface>& shared, DWORD thread,
                             bool storeMoved = false);
    // Told before anything draws into a window's surface (UI thread): a
    // surface may lie in the screen window's store, whose pixels the platform
    // may still be reading (DeviceScreen::WillDraw).
    void SetDrawingHook(void (*hook)(HWND)) { m_drawingHook.store(hook); }
    void WillDraw(const Window& w) const
    {
        if (auto* hook = m_drawingHook.load(std::memory_order_relaxed)) hook(w.hwnd);
    }
    std::uint64_t Generation() const { return m_generation; }
    void Touched() { ++m_generation; }

    // ---- Focus, capture, activation (UI thread) ----
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;

    // ---- Timers ----
    // The earliest timer due at or before `nowTick`; with `rearm` it is counted
    // again from now (taken), without it only looked at. False when none is due.
    bool TakeDueTimer(DWORD threadId, std::uint64_t nowTick, HWND* hwnd, UINT_PTR* id, bool rearm = true);
    std::uint64_t NextTimerTick(DWORD threadId) const; // UINT64_MAX when none

private:
    // Draws `w` and its children where `uncovered` lets it and takes what they
    // cover out of `uncovered`.
    // `skip`: windows whose pixels are already where they go (their own
    // surface lies in the image composed into).
    void ComposeWindow(QPainter& screen, const Window& w, QPoint origin, QRegion& uncovered,
                       const std::vector<SharedSurface>* skip = nullptr) const;
    void ComposeArea(QPainter& screen, QRegion uncovered, const std::vector<SharedSurface>* skip = nullptr) const;
    // Whether `w`'s whole rectangle, inside `bounds` on the screen, shows as its
    // surface holds it: nothing above it, no visible child, no window region on
    // it or a parent, inside each parent's client area.
    bool ShownWhole(const Window& w, const QRect& bounds) const;
    // Stacking list holding `w` (its parent's children or the top-level list).
    std::vector<HWND>* SiblingsOf(Window* w);

    std::atomic<void (*)(HWND)> m_drawingHook{nullptr};
    // Taken before m_lock, never the other way round.
    mutable std::recursive_mutex m_tree;
    mutable std::mutex m_lock;
    std::unordered_map<HWND, std::unique_ptr<Window>> m_windows;
    std::vector<HWND> m_creation; // all windows, creation order
    std::vector<HWND> m_topLevel;
    std::uintptr_t m_next = 0x10000;
    std::uint64_t m_generation = 0;
    // Windows removed so far. Handles are never reused, so a thread's last few
    // answers stay good while no window was removed (Find and OwnerThread are
    // asked several times for the same window for every message).
    std::atomic<std::uint64_t> m_removals{0};
    // The calling thread's last answer, valid while no window was removed since it
    // was looked up (the owner copied under the lock: a window another thread
    // removes is never read through an old answer); a few more in FindKept.
    struct Found {
        const WindowManager* manager = nullptr;
        HWND hwnd = nullptr;
        std::uint64_t removals = 0;
        Window* window = nullptr;
        DWORD owner = 0;
    };
    static constinit thread_local Found t_lastFound;
    bool FindKnown(HWND hwnd, Window** window, DWORD* owner) const
    {
        const Found& f = t_lastFound;
        if (hwnd && f.hwnd == hwnd && f.manager == this && f.removals == m_removals.load(std::memory_order_acquire)) {
            *window = f.window;
            *owner = f.owner;
            return true;
        }
        return FindKept(hwnd, window, owner);
    }
    bool FindKept(HWND hwnd, Window** window, DWORD* owner) const;
    // The table's window with m_lock held (the walks over every window at each
    // look for a paint or a timer: one lock for the walk, no kept answers
    // pushed out by it).
    Window* FindLocked(HWND hwnd) const
    {
        auto it = m_windows.find(hwnd);
        return it == m_windows.end() ? nullptr : it->second.get();
    }
};

} // namespace platform::ui
