// The device screen on the host: one Qt top-level widget of the device's size
// that shows the composed window images and turns the PC's keyboard and mouse
// into keypad keys and stylus taps (see Input.cpp).
#pragma once

#include <QWidget>

namespace platform::ui {

class ScreenWidget : public QWidget {
public:
    explicit ScreenWidget(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

}  // namespace platform::ui
