#include "platform/ui/DeviceScreen.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/ui/GuiThread.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace platform::ui
{
namespace
{

// Qt's own connection to the X server; NULL on any other platform.
xcb_connection_t* XConnectionOfQt()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Whether `p` lies in a mapping shared with other processes (the X server's
// segment), as the process's memory map says.
bool InSharedMemory(const void* p)
{
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool shared = false;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        std::uintptr_t from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &from, &to, perms) != 3) continue;
        if (at < from || at >= to) continue;
        shared = perms[3] == 's';
        break;
    }
    std::fclose(maps);
    return shared;
}

} // namespace

DeviceScreen::DeviceScreen(QSize size) : m_store(this)
{
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    setTitle(QStringLiteral("R8"));
    const QString platform = QGuiApplication::platformName();
    m_onX = platform == QLatin1String("xcb");
    m_mayShare = m_onX || platform == QLatin1String("offscreen") || platform == QLatin1String("linuxfb");
    // The offscreen and X platforms flush the window's part of a larger store
    // (the flush says where it lies), so a main dialog standing out of the
    // screen by its border can have its views in the store too.
    m_margin = m_onX || platform == QLatin1String("offscreen") ? kStoreMargin : 0;
    if (m_onX) m_x = XConnectionOfQt();
    m_store.resize(StoreSize());
    m_releaseCheck.setSingleShot(true);
    m_releaseCheck.setInterval(kReleaseCheckMs);
    QObject::connect(&m_releaseCheck, &QTimer::timeout, this, [this] { CheckHeldBackReleases(); });
}

DeviceScreen::~DeviceScreen()
{
    if (m_asked && m_x) xcb_discard_reply(m_x, m_question);
}

QSize DeviceScreen::StoreSize() const
{
    return size() + QSize(2 * m_margin, 2 * m_margin);
}

QImage* DeviceScreen::SharedImage()
{
    if (!m_mayShare || devicePixelRatio() != 1.0) return nullptr;
    QPaintDevice* device = m_store.paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    // X keeps an opaque window's store as premultiplied ARGB: the same pixels,
    // their alpha read by nothing.
    const bool opaque = image->format() == QImage::Format_RGB32 ||
                        (image->format() == QImage::Format_ARGB32_Premultiplied && !format().hasAlpha());
    if (!opaque || image->size() != StoreSize() || image->devicePixelRatio() != 1.0) return nullptr;
    // Pixels held elsewhere too would be copied away by the next drawing into
    // them: the windows take theirs back first (the composing without sharing).
    if (!image->isDetached()) return nullptr;
    if (image->constBits() != m_checkedBits) {
        m_checkedBits = image->constBits();
        m_serverReads = m_onX && InSharedMemory(m_checkedBits);
    }
    return image;
}

void DeviceScreen::WaitForServer()
{
    if (!std::exchange(m_asked, false)) return;
    // Qt's reader thread takes the answer off the connection as it comes.
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_x, m_question, &reply, &error)) reply = xcb_wait_for_reply(m_x, m_question, &error);
    std::free(reply);
    std::free(error);
}

bool DeviceScreen::PaintsIntoStore(HWND hwnd) const
{
    return std::any_of(m_shared.begin(), m_shared.end(),
                       [hwnd](const WindowManager::SharedSurface& s) { return s.hwnd == hwnd; });
}

void DeviceScreen::WillDraw(HWND hwnd)
{
    if (m_asked && PaintsIntoStore(hwnd)) WaitForServer();
}

void DeviceScreen::SetCovered(bool covered)
{
    if (covered == m_covered) return;
    m_covered = covered;
    if (!m_covered) Show(QRect(QPoint(0, 0), size()));
}

void DeviceScreen::Show(const QRegion& area)
{
    if (!isExposed() || m_covered) return;
    QRegion onScreen = area & QRect(QPoint(0, 0), size());
    if (onScreen.isEmpty()) return;
    auto& wm = WindowManager::Get();
    if (m_store.size() != StoreSize()) {
        // The store's pixels go elsewhere: the windows painting into it first
        // take theirs back.
        wm.ComposeIntoStore(nullptr, 0, QRegion(), m_shared, GuiThreadId());
        m_store.resize(StoreSize());
        onScreen = QRect(QPoint(0, 0), size());
    }
    const QPoint offset(m_margin, m_margin);
    QImage* image = SharedImage();
    // The server reading the store's pixels: nothing is composed into them
    // before it is done.
    const bool serverReads = image && m_serverReads && m_x;
    if (serverReads) WaitForServer();
    // Every pixel of the area is composed (black where no window lies), so
    // nothing of the store's earlier content shows through; what the windows
    // in the store painted themselves is no painting of the store's.
    QRegion painted = onScreen;
    if (serverReads) {
        for (const WindowManager::SharedSurface& s : m_shared) {
            if (const auto* w = wm.Find(s.hwnd)) {
                const CRect r = wm.WindowRectOnScreen(*w);
                painted -= QRect(r.left, r.top, r.Width(), r.Height());
            }
        }
    }
    // A frame of those windows alone tells the store of nothing.
    const bool paints = !painted.isEmpty();
    if (paints) m_store.beginPaint(painted.translated(offset));
    if (image) {
        const bool moved = !m_shared.empty() && image->constBits() != m_sharedBits;
        onScreen = wm.ComposeIntoStore(image, m_margin, onScreen, m_shared, GuiThreadId(), moved);
        m_sharedBits = image->constBits();
    } else {
        onScreen = wm.ComposeIntoStore(nullptr, 0, onScreen, m_shared, GuiThreadId()) & QRect(QPoint(0, 0), size());
        QPainter p(m_store.paintDevice());
        p.translate(offset);
        wm.Compose(p, size(), onScreen);
    }
    if (paints) m_store.endPaint();
    if (onScreen.isEmpty()) return;
    m_store.flush(onScreen, this, offset);
    m_flushed = onScreen;
    // The question whose answer says the server has read the pixels flushed.
    if (serverReads && !m_shared.empty()) {
        m_question = xcb_get_input_focus(m_x).sequence;
        m_asked = true;
        xcb_flush(m_x);
    }
    if (m_flushObserver) m_flushObserver(m_flushed);
}

void DeviceScreen::exposeEvent(QExposeEvent*)
{
    // Shown, or uncovered on the desktop: the whole screen, as it is now.
    if (isExposed()) Show(QRect(QPoint(0, 0), size()));
}

void DeviceScreen::resizeEvent(QResizeEvent* event)
{
    WindowManager::Get().ComposeIntoStore(nullptr, 0, QRegion(), m_shared, GuiThreadId());
    m_store.resize(event->size() + QSize(2 * m_margin, 2 * m_margin));
}

bool DeviceScreen::HeldOnServer(unsigned code) const
{
    if (!m_x || code == 0 || code > 255) return false;
    xcb_generic_error_t* error = nullptr;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(m_x, xcb_query_keymap(m_x), &error);
    const bool held = reply && (reply->keys[code / 8] & (1u << (code % 8)));
    std::free(reply);
    std::free(error);
    return held;
}

void DeviceScreen::CheckHeldBackReleases()
{
    bool waiting = false;
    for (auto& [vk, key] : m_keys) {
        if (!key.heldBack) continue;
        if (HeldOnServer(key.code)) {
            waiting = true;
            continue;
        }
        key.heldBack = false;
        key.down = false;
        KeyInput(vk, false);
    }
    if (waiting) m_releaseCheck.start();
}

void DeviceScreen::keyPressEvent(QKeyEvent* event)
{
    // The programs run their own repeat timers; a held key is one press.
    if (event->isAutoRepeat() || m_covered) return;
    const int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier, event->nativeScanCode());
    if (!vk) {
        // A key the keypad has no code for still types what it shows (a PC
        // keyboard's comma, its shifted symbols): the focused field takes the
        // character and shows it, and a number field refuses it where it was
        // typed, rather than "1,5" becoming 15 with the comma dropped unseen.
        for (const QChar ch : event->text())
            if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F) CharInput(ch.unicode());
        return;
    }
    Key& key = m_keys[vk];
    if (event->spontaneous()) {
        if (m_onX && key.released && event->timestamp() == key.releaseTime) {
            // The press of X's pair: the key is still held.
            key.heldBack = false;
            return;
        }
        if (key.heldBack) {
            // Let go and pressed again: the release held back was a real one.
            key.heldBack = false;
            key.down = false;
            KeyInput(vk, false);
        }
        if (key.down) return;
    }
    key.down = true;
    key.code = event->nativeScanCode();
    KeyInput(vk, true);
}

void DeviceScreen::keyReleaseEvent(QKeyEvent* event)
{
    const int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier, event->nativeScanCode());
    if (!vk) return;
    Key& key = m_keys[vk];
    if (event->spontaneous()) {
        key.released = true;
        key.releaseTime = event->timestamp();
    }
    // Only a key whose press was taken is let go, covered or not.
    if (event->isAutoRepeat() || !key.down || key.heldBack) return;
    if (event->spontaneous() && m_onX) {
        key.code = event->nativeScanCode();
        if (HeldOnServer(key.code)) {
            key.heldBack = true;
            if (!m_releaseCheck.isActive()) m_releaseCheck.start();
            return;
        }
    }
    key.down = false;
    KeyInput(vk, false);
}

void DeviceScreen::focusOutEvent(QFocusEvent* event)
{
    QWindow::focusOutEvent(event);
    // The releases of the keys down now go to the window that has the keyboard.
    if (!m_onX) return;
    for (auto& [vk, key] : m_keys) {
        if (!key.down) continue;
        key.down = false;
        key.heldBack = false;
        KeyInput(vk, false);
    }
}

void DeviceScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_covered) return;
    m_stylusDown = true;
    StylusInput(Stylus::Down, event->position().toPoint());
}

void DeviceScreen::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && m_stylusDown) StylusInput(Stylus::Move, event->position().toPoint());
}

void DeviceScreen::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && std::exchange(m_stylusDown, false))
        StylusInput(Stylus::Up, event->position().toPoint());
}

} // namespace platform::ui
