// What Qt itself costs a frame on a platform: a minimal Qt Widgets program,
// one 580 x 400 widget updated whole at the board's frame rate (every 50 ms),
// each frame a new 580-point polyline, the widget filled white and the line
// drawn over it in its paint event. It runs on the same event loop as the programs (GLib's
// left out) and is the reference of bench_main_screen_frame, which starts it
// on each platform beside its own process and talks to it over its standard
// input and output:
//
//   ready                       (written once frames are shown)
//   span MS                     -> FRAMES UI_SECONDS PAINT_SECONDS
//
// A span measures MS milliseconds: the frames painted in it, the UI thread's
// processor time over it and the part of it spent in the paint events. Ends
// at the end of its input. Run by the other bench, not by hand.
#include <pthread.h>
#include <time.h>

#include <QApplication>
#include <QPainter>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kWidth = 580;
constexpr int kHeight = 400;
constexpr int kFramePeriodMs = 50;

double ThreadSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class Frame : public QWidget
{
public:
    std::atomic<long> painted{0};
    std::atomic<long long> paintNs{0};

    Frame() : m_points(kWidth)
    {
        setFixedSize(kWidth, kHeight);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Next(); });
        m_timer.start(kFramePeriodMs);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double from = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID);
        QPainter p(this);
        p.fillRect(m_area, Qt::white);
        p.setPen(QPen(Qt::black, 1));
        p.drawPolyline(m_points.data(), static_cast<int>(m_points.size()));
        p.end();
        paintNs.fetch_add(static_cast<long long>((ThreadSeconds(CLOCK_THREAD_CPUTIME_ID) - from) * 1e9));
        painted.fetch_add(1);
    }

private:
    // A new trace: a burst after a quiet stretch, with some noise.
    void Next()
    {
        ++m_frame;
        const double centre = m_area.top() + kHeight / 2.0;
        for (int i = 0; i < kWidth; ++i) {
            m_noise = m_noise * 1103515245u + 12345u;
            const double noise = static_cast<double>((m_noise >> 16) % 7) - 3.0;
            const double t = i - 200 - (m_frame % 5);
            const double burst = t < 0 ? 0 : 150.0 * std::exp(-t / 120.0) * std::sin(t / 8.0);
            m_points[static_cast<std::size_t>(i)] = QPointF(m_area.left() + i, centre - burst + noise);
        }
        update(m_area);
    }

    const QRect m_area{0, 0, kWidth, kHeight};
    std::vector<QPointF> m_points;
    QTimer m_timer;
    unsigned m_noise = 1;
    long m_frame = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // The programs' own loop (their main() sets it too).
    setenv("QT_NO_GLIB", "1", 0);
    QApplication app(argc, argv);
    Frame frame;
    frame.move(0, 0);
    frame.show();
    clockid_t uiClock{};
    pthread_getcpuclockid(pthread_self(), &uiClock);

    std::thread control([&] {
        // Shown once a few frames are painted.
        while (frame.painted.load() < 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(kFramePeriodMs));
        std::cout << "ready" << std::endl;
        for (std::string word; std::cin >> word;) {
            int ms = 0;
            if (word != "span" || !(std::cin >> ms) || ms <= 0) break;
            const long frames0 = frame.painted.load();
            const long long paint0 = frame.paintNs.load();
            const double cpu0 = ThreadSeconds(uiClock);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            const double cpu = ThreadSeconds(uiClock) - cpu0;
            const long frames = frame.painted.load() - frames0;
            const double paint = static_cast<double>(frame.paintNs.load() - paint0) * 1e-9;
            std::cout << frames << ' ' << cpu << ' ' << paint << std::endl;
        }
        QMetaObject::invokeMethod(
            &app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    const int result = app.exec();
    control.join();
    return result;
}
