#include "platform/ui/ScreenWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/ui/GuiThread.h"
#include "platform/ui/Input.h"

namespace platform::ui {

ScreenWidget::ScreenWidget(QSize size)
{
    setFixedSize(size);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("R8"));
}

void ScreenWidget::paintEvent(QPaintEvent* event)
{
    // Qt clips the painter to the area asked for: only that is composed, from
    // the windows' pixels straight into the backing store.
    QPainter p(this);
    ShowScreen(p, event->region());
}

void ScreenWidget::keyPressEvent(QKeyEvent* event)
{
    // The programs run their own repeat timers; a held key is one press.
    if (event->isAutoRepeat()) return;
    if (int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier)) KeyInput(vk, true);
}

void ScreenWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) return;
    if (int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier)) KeyInput(vk, false);
}

void ScreenWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) StylusInput(Stylus::Down, event->position().toPoint());
}

void ScreenWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) StylusInput(Stylus::Move, event->position().toPoint());
}

void ScreenWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) StylusInput(Stylus::Up, event->position().toPoint());
}

bool ScreenWidget::focusNextPrevChild(bool)
{
    // Tab is a key of the device, not Qt's focus chain.
    return false;
}

}  // namespace platform::ui
