#include "platform/devices/BenchWatcher.h"

#include <atomic>
#include <chrono>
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
    std::atomic<bool> stop{false};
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
    std::uint64_t seen = bench::Generation();
    for (;;) {
        const std::string generation = bench::Get("bench", "generation");
        if (!generation.empty() && generation != reported) {
            reported = generation;
            LogEvent("bench-applied", generation);
        }
        // Woken by a change of the file, a switch of image or the stop; nothing
        // else is due.
        seen = bench::WaitForChange(seen, std::chrono::milliseconds::max(), &w.stop);
        if (w.stop.load()) return;
    }
}

void StopWatcher()
{
    auto& w = TheWatcher();
    w.stop.store(true);
    bench::WakeWaiters();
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
