#include "platform/devices/BenchWatcher.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/BenchSettings.h"
#include "platform/devices/EventLog.h"

namespace platform::devices
{
namespace
{

struct Watcher {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread* thread = nullptr;
};

Watcher& TheWatcher()
{
    static Watcher* w = new Watcher;
    return *w;
}

void Watch()
{
    auto& w = TheWatcher();
    std::string reported;
    for (;;) {
        const std::string generation = bench::Get("bench", "generation");
        if (!generation.empty() && generation != reported) {
            reported = generation;
            LogEvent("bench-applied", generation);
        }
        std::unique_lock<std::mutex> guard(w.lock);
        // Real time on purpose: the virtual clock may stand still for a whole test.
        if (w.wake.wait_for(guard, std::chrono::milliseconds(5), [&] { return w.stop; })) return;
    }
}

void StopWatcher()
{
    auto& w = TheWatcher();
    {
        std::lock_guard<std::mutex> guard(w.lock);
        w.stop = true;
    }
    w.wake.notify_all();
    if (w.thread && w.thread->joinable()) w.thread->join();
}

} // namespace

void StartBenchWatcher()
{
    static std::once_flag once;
    std::call_once(once, [] {
        LogEvent("bench-watching");
        TheWatcher().thread = new std::thread(Watch);
        std::atexit(StopWatcher);
    });
}

} // namespace platform::devices
