// The reference of bench/board_power_on.py: the least a Qt Widgets program
// does before its first frame on the board's screen. One window over the whole
// screen, filled grey in its one paint, on the same platform plugin, user and
// environment as the launcher (the bench starts it in the launcher's own unit
// in place of the launcher). It stays up until it is stopped, as the launcher
// does; the unit would otherwise start it again.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace
{

class Frame : public QWidget
{
protected:
    void paintEvent(QPaintEvent* event) override { QPainter(this).fillRect(event->rect(), QColor(96, 96, 96)); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Frame frame;
    frame.showFullScreen();
    return app.exec();
}
