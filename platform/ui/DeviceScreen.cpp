#include "platform/ui/DeviceScreen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "platform/ui/GuiThread.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowManager.h"

namespace platform::ui {

DeviceScreen::DeviceScreen(QSize size) : m_store(this)
{
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    setTitle(QStringLiteral("R8"));
    m_store.resize(size);
}

void DeviceScreen::Show(const QRegion& area)
{
    if (!isExposed()) return;
    const QRegion onScreen = area & QRect(QPoint(0, 0), size());
    if (onScreen.isEmpty()) return;
    if (m_store.size() != size()) m_store.resize(size());
    m_store.beginPaint(onScreen);
    {
        // Every pixel of the area is composed (black where no window lies), so
        // nothing of the store's earlier content shows through.
        QPainter p(m_store.paintDevice());
        WindowManager::Get().Compose(p, size(), onScreen);
    }
    m_store.endPaint();
    m_store.flush(onScreen);
}

void DeviceScreen::exposeEvent(QExposeEvent*)
{
    // Shown, or uncovered on the desktop: the whole screen, as it is now.
    if (isExposed()) Show(QRect(QPoint(0, 0), size()));
}

void DeviceScreen::resizeEvent(QResizeEvent* event)
{
    m_store.resize(event->size());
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
