// Posted window messages through the whole UI-thread path: PostMessage, the
// queue, the application's and the window chain's pre-translation, dispatch to
// a message-map handler. One iteration is 10 000 messages. The second case
// posts from a worker thread, so every message also crosses threads and wakes
// the Qt event loop that waits for them. The reference is Qt's own posting of
// the same number of events to an object of the same thread, on Qt's own event
// loop (the faster of its two on this platform).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdlib>
#include <thread>

#include "bench/support/Ratios.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace
{

constexpr int kMessages = 10000;
constexpr UINT kMessage = WM_USER + 1;

class CountingApp : public CWinApp
{
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == kMessage) ++seen;
        return CWinApp::PreTranslateMessage(pMsg);
    }
    long seen = 0;
};

class Target : public CWnd
{
public:
    LRESULT OnMessage(WPARAM, LPARAM)
    {
        ++handled;
        return 0;
    }
    long handled = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Target, CWnd)
ON_MESSAGE(kMessage, OnMessage)
END_MESSAGE_MAP()

struct Setup {
    Setup()
    {
        platform::testing::EnsureGui();
        target.CreateEx(0, AfxRegisterWndClass(0), u"bench", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    }
    CountingApp app;
    Target target;
};

Setup& Shared()
{
    static Setup* s = new Setup;
    return *s;
}

void PumpUntil(Target& t, long goal)
{
    while (t.handled < goal)
        AfxPumpMessage();
}

void BM_PostedMessagesSameThread(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        long goal = s.target.handled + kMessages;
        for (int i = 0; i < kMessages; ++i)
            ::PostMessage(s.target.GetSafeHwnd(), kMessage, i, 0);
        PumpUntil(s.target, goal);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PostedMessagesSameThread)->Unit(benchmark::kMillisecond);

void BM_PostedMessagesFromWorker(benchmark::State& state)
{
    Setup& s = Shared();
    HWND hwnd = s.target.GetSafeHwnd();
    for (auto _ : state) {
        long goal = s.target.handled + kMessages;
        std::thread worker([hwnd] {
            for (int i = 0; i < kMessages; ++i)
                ::PostMessage(hwnd, kMessage, i, 0);
        });
        PumpUntil(s.target, goal);
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PostedMessagesFromWorker)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Qt's posted events: the least a UI-thread round trip can cost on this toolkit.
class CountingObject : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == kBenchEvent) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
    static constexpr QEvent::Type kBenchEvent = static_cast<QEvent::Type>(QEvent::User + 1);
    long handled = 0;
};

void BM_QtPostedEventsSameThread(benchmark::State& state)
{
    Shared();
    CountingObject object;
    for (auto _ : state) {
        long goal = object.handled + kMessages;
        for (int i = 0; i < kMessages; ++i)
            QCoreApplication::postEvent(&object, new QEvent(CountingObject::kBenchEvent));
        while (object.handled < goal)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_QtPostedEventsSameThread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt's own event loop, not the GLib one: GLib's posting writes an eventfd at
    // every event, which would flatter the comparison. Both sides run on it.
    setenv("QT_NO_GLIB", "1", 1);
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"same-thread round trip / Qt posted events", "BM_PostedMessagesSameThread", "BM_QtPostedEventsSameThread",
          1.5},
         {"from a worker / Qt posted events, same thread", "BM_PostedMessagesFromWorker/process_time",
          "BM_QtPostedEventsSameThread", 0}});
}
