#include "platform/ui/KeyboardFocus.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DeviceScreen.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowInternals.h"

namespace platform::ui
{
namespace
{

// Qt's own connection to the X server; NULL on any other platform.
xcb_connection_t* XConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Replies are freed with free(); a request's error is taken by its caller, so a
// window gone while it is looked at never reaches Qt's queue as an unhandled error.
// The reply call comes first, in a statement of its own: it writes the error, and
// the order in which one call's arguments are taken is the compiler's.
struct Freed {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Freed>;

template <class T> Reply<T> Answer(T* reply, xcb_generic_error_t* error)
{
    std::free(error);
    return Reply<T>(reply);
}

xcb_atom_t AtomOf(xcb_connection_t* c, const char* name)
{
    xcb_generic_error_t* error = nullptr;
    auto* answer =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), &error);
    const auto reply = Answer(answer, error);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A property of one 32-bit value of `type`: 0 when the window has none, nothing
// when the window is gone.
std::optional<std::uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_generic_error_t* error = nullptr;
    auto* answer = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), &error);
    const auto reply = Answer(answer, error);
    if (!reply) return std::nullopt;
    std::uint32_t value = 0;
    if (reply->format == 32 && reply->type == type && xcb_get_property_value_length(reply.get()) == 4)
        std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

// A running window manager leaves a window of its own on the root window and
// names it on that window too; a name left by one that has gone names nothing.
bool WindowManagerRuns(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = AtomOf(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    const std::uint32_t own = Property32(c, root, check, XCB_ATOM_WINDOW).value_or(0);
    return own != 0 && Property32(c, own, check, XCB_ATOM_WINDOW) == own;
}

// The root window over `window` (none when it is gone), and the child of the
// root that holds it.
struct Place {
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t topLevel = XCB_WINDOW_NONE;
};

Place PlaceOf(xcb_connection_t* c, xcb_window_t window)
{
    for (;;) {
        xcb_generic_error_t* error = nullptr;
        auto* answer = xcb_query_tree_reply(c, xcb_query_tree(c, window), &error);
        const auto tree = Answer(answer, error);
        if (!tree) return {};
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return {tree->root, window};
        window = tree->parent;
    }
}

// This process's screen window, when it is on the screen and no window manager
// decides the focus; 0 otherwise.
xcb_window_t ScreenToFocus(xcb_connection_t* c)
{
    DeviceScreen* screen = ScreenWindow();
    if (!screen || !screen->isVisible()) return XCB_WINDOW_NONE;
    const auto window = static_cast<xcb_window_t>(screen->winId());
    const xcb_window_t root = PlaceOf(c, window).root;
    if (root == XCB_WINDOW_NONE || WindowManagerRuns(c, root)) return XCB_WINDOW_NONE;
    return window;
}

enum class Holder { Nobody, EndedProgram, ThisScreen, Other, Gone };

// Who holds the keys now, seen from `screen` when program `pid` has ended.
Holder KeyboardHolder(xcb_connection_t* c, xcb_window_t screen, long pid)
{
    xcb_generic_error_t* error = nullptr;
    auto* answer = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &error);
    const auto reply = Answer(answer, error);
    if (!reply) return Holder::Other;
    const xcb_window_t focus = reply->focus;
    if (focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return Holder::Nobody;
    const Place place = PlaceOf(c, focus);
    if (place.root == XCB_WINDOW_NONE) return Holder::Gone;
    if (focus == place.root) return Holder::Nobody;
    if (place.topLevel == screen) return Holder::ThisScreen;
    const xcb_atom_t pidAtom = AtomOf(c, "_NET_WM_PID");
    if (pidAtom == XCB_ATOM_NONE || pid <= 0) return Holder::Other;
    const auto owner = Property32(c, place.topLevel, pidAtom, XCB_ATOM_CARDINAL);
    if (!owner) return Holder::Gone;
    return *owner == static_cast<std::uint32_t>(pid) ? Holder::EndedProgram : Holder::Other;
}

// The window in front once program `pid` has ended: the topmost viewable
// window of a program (one that names its process) other than the ended one.
// That is this process's screen unless another program started beside the
// ended one still covers it. None when none is found.
xcb_window_t WindowInFront(xcb_connection_t* c, xcb_window_t root, long pid)
{
    xcb_generic_error_t* error = nullptr;
    auto* answer = xcb_query_tree_reply(c, xcb_query_tree(c, root), &error);
    const auto tree = Answer(answer, error);
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_atom_t pidAtom = AtomOf(c, "_NET_WM_PID");
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // Children come bottom first.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        const xcb_window_t window = children[i];
        error = nullptr;
        auto* attributesAnswer = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
        const auto attributes = Answer(attributesAnswer, error);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect) continue;
        if (pidAtom == XCB_ATOM_NONE) return window;
        const std::uint32_t owner = Property32(c, window, pidAtom, XCB_ATOM_CARDINAL).value_or(0);
        if (owner == 0 || static_cast<long>(owner) == pid) continue;
        return window;
    }
    return XCB_WINDOW_NONE;
}

// The server's current time, not Qt's last event time: a window of another
// program took the focus after the last event this process saw, and the server
// ignores a focus change stamped earlier than the last one. The window's map
// went out before on the same connection, so the server has it viewable.
void Focus(xcb_connection_t* c, xcb_window_t window)
{
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    std::free(error);
}

} // namespace

void TakeKeyboardForFirstWindow()
{
    // Only the UI thread's windows are on the screen (a worker's are hidden
    // message windows), and only it may use the screen's X window.
    static bool taken = false;
    if (taken || GetCurrentThreadId() != GuiThreadId()) return;
    taken = true;
    xcb_connection_t* c = XConnection();
    if (!c) return;
    if (const xcb_window_t window = ScreenToFocus(c)) Focus(c, window);
}

void TakeKeyboardBackFrom(long pid)
{
    xcb_connection_t* c = XConnection();
    if (!c) return;
    const xcb_window_t window = ScreenToFocus(c);
    if (!window) return;
    // The ended program's window passes the focus to the root when the server
    // destroys it, which may be before or after its process is reaped; a window
    // gone while it was looked at has passed the focus on, so it is looked at
    // again.
    for (int look = 0; look < 3; ++look) {
        switch (KeyboardHolder(c, window, pid)) {
        case Holder::Nobody:
        case Holder::EndedProgram: {
            // Another program this one started may still cover the screen: the
            // keys are then that program's, not those of the screen beneath.
            const xcb_window_t front = WindowInFront(c, PlaceOf(c, window).root, pid);
            Focus(c, front != XCB_WINDOW_NONE ? front : window);
            return;
        }
        case Holder::Gone:
            continue;
        case Holder::ThisScreen:
        case Holder::Other:
            return;
        }
    }
}

} // namespace platform::ui
