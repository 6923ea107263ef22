#include "platform/devices/BatteryStateNotifier.h"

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

std::atomic<MainWindowPoster> g_poster{nullptr};

struct Seen {
    std::mutex lock;
    std::string value;
};

Seen& LastSeen()
{
    static Seen* s = new Seen;
    return *s;
}

} // namespace

bool PollBatteryState()
{
    std::string now = bench::Get("battery", "state");
    auto& seen = LastSeen();
    {
        std::lock_guard<std::mutex> guard(seen.lock);
        if (now == seen.value) return false;
        seen.value = now;
    }
    if (now.empty()) return false;
    char* end = nullptr;
    long state = std::strtol(now.c_str(), &end, 0);
    if (end == now.c_str()) return false;
    MainWindowPoster poster = g_poster.load();
    if (!poster || !poster(kBatteryStateMessage, static_cast<WPARAM>(state), 0)) return false;
    LogEvent("battery-state", std::to_string(state));
    return true;
}

void SetMainWindowPoster(MainWindowPoster poster)
{
    g_poster.store(poster);
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            // The state is looked at whenever the settings change (or the process
            // moves to another image), not on a clock: an idle program sleeps here.
            for (;;) {
                const std::uint64_t seen = bench::Generation();
                PollBatteryState();
                bench::WaitForChange(seen, std::chrono::milliseconds::max());
            }
        }).detach();
    });
}

} // namespace platform::devices
