// The device screen on the host: one Qt top-level window of the device's size
// that shows the composed window images and turns the PC's keyboard and mouse
// into keypad keys and stylus taps (see Input.cpp).
//
// A plain window with a backing store of its own rather than a widget: the
// layer knows what changed on the screen and when the UI thread goes idle, so
// it composes the changed area into the store and flushes it itself, without
// Qt's repaint manager and the posted update request of every frame. A large
// window repainted at every frame (the waveform view) paints straight into
// the store while nothing covers it, so its frames are shown without a copy
// (see WindowManager::ComposeIntoStore).
#pragma once

#include <QBackingStore>
#include <QRegion>
#include <QWindow>

#include <vector>

#include "platform/ui/WindowManager.h"

namespace platform::ui {

class DeviceScreen : public QWindow {
public:
    explicit DeviceScreen(QSize size);

    // Composes `area` of the screen from the windows' pixels into the backing
    // store and flushes it (UI thread). While the window is not exposed the area
    // waits for the exposure, which shows the whole screen.
    void Show(const QRegion& area);

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The store's image when windows may paint into it: only where the layer's
    // window is the only one drawn to the screen and nothing but the layer
    // moves the store's pixels (the offscreen and framebuffer platforms), at
    // the window's own size and pixel format.
    QImage* SharedImage();
    QSize StoreSize() const;

    static constexpr int kStoreMargin = 2;
    QBackingStore m_store;
    bool m_mayShare = false;
    int m_margin = 0;  // the store's pixels beyond each edge of the window
    const uchar* m_sharedBits = nullptr;  // the store's pixels when windows were given some
    std::vector<WindowManager::SharedSurface> m_shared;
};

}  // namespace platform::ui
