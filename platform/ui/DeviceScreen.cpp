#include "platform/ui/DeviceScreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "platform/ui/GuiThread.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace platform::ui {

DeviceScreen::DeviceScreen(QSize size) : m_store(this)
{
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    setTitle(QStringLiteral("R8"));
    const QString platform = QGuiApplication::platformName();
    m_mayShare = platform == QLatin1String("offscreen") || platform == QLatin1String("linuxfb");
    // The offscreen platform keeps the window's part of a larger store (the
    // flush says where it lies), so a main dialog standing out of the screen by
    // its border can have its views in the store too.
    m_margin = platform == QLatin1String("offscreen") ? kStoreMargin : 0;
    m_store.resize(StoreSize());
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
    if (image->format() != QImage::Format_RGB32 || image->size() != StoreSize() || image->devicePixelRatio() != 1.0)
        return nullptr;
    // Pixels held elsewhere too would be copied away by the next drawing into
    // them: the windows take theirs back first (the composing without sharing).
    if (!image->isDetached()) return nullptr;
    return image;
}

void DeviceScreen::Show(const QRegion& area)
{
    if (!isExposed()) return;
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
    m_store.beginPaint(onScreen.translated(offset));
    // Every pixel of the area is composed (black where no window lies), so
    // nothing of the store's earlier content shows through.
    if (QImage* image = SharedImage()) {
        const bool moved = !m_shared.empty() && image->constBits() != m_sharedBits;
        onScreen = wm.ComposeIntoStore(image, m_margin, onScreen, m_shared, GuiThreadId(), moved);
        m_sharedBits = image->constBits();
    } else {
        onScreen = wm.ComposeIntoStore(nullptr, 0, onScreen, m_shared, GuiThreadId()) & QRect(QPoint(0, 0), size());
        QPainter p(m_store.paintDevice());
        p.translate(offset);
        wm.Compose(p, size(), onScreen);
    }
    m_store.endPaint();
    if (!onScreen.isEmpty()) m_store.flush(onScreen, this, offset);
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

void DeviceScreen::keyPressEvent(QKeyEvent* event)
{
    // The programs run their own repeat timers; a held key is one press.
    if (event->isAutoRepeat()) return;
    if (int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier)) KeyInput(vk, true);
}

void DeviceScreen::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) return;
    if (int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier)) KeyInput(vk, false);
}

void DeviceScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) StylusInput(Stylus::Down, event->position().toPoint());
}

void DeviceScreen::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) StylusInput(Stylus::Move, event->position().toPoint());
}

void DeviceScreen::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) StylusInput(Stylus::Up, event->position().toPoint());
}

}  // namespace platform::ui
