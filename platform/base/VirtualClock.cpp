#include "platform/base/VirtualClock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "platform/base/BenchSettings.h"
#include "platform/base/SystemTime.h"

namespace platform::clock
{
namespace
{

using Steady = std::chrono::steady_clock;

struct State {
    std::mutex lock;
    bool started = false;
    Steady::time_point real0;
    double virt0 = 0; // virtual ms since start at real0
    double rate = 1;
    std::uint64_t startTick = 0;
    std::int64_t startUnixMs = 0;
    std::uint64_t generation = ~0ull;
    std::condition_variable advanced; // SleepMs waits here; notified on every advance
};

struct Waiter {
    std::uint64_t deadline;
    AdvanceWakeFn wake;
    void* context;
};

struct Waiters {
    std::mutex lock;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, Waiter> byId;
};

Waiters& W()
{
    static Waiters* w = new Waiters;
    return *w;
}

State& S()
{
    static State* s = new State;
    return *s;
}

// The clock's state as last seen under its lock, for readers that may take no
// lock (a crash report, and every tick read while bench.ini stays as it was): a
// sequence count, odd while the fields change.
struct Published {
    std::atomic<unsigned> seq{0};
    std::atomic<std::int64_t> real0Ns{0};
    std::atomic<double> virt0{0};
    std::atomic<double> rate{1};
    std::atomic<std::int64_t> startUnixMs{0};
    std::atomic<std::uint64_t> startTick{0};
    std::atomic<std::uint64_t> generation{~0ull};
    std::atomic<bool> started{false};
};
Published g_published;

// Caller holds the state's lock; EndPublish follows.
void BeginPublish()
{
    g_published.seq.fetch_add(1, std::memory_order_seq_cst);
}

void EndPublish(const State& s)
{
    g_published.real0Ns.store(std::chrono::duration_cast<std::chrono::nanoseconds>(s.real0.time_since_epoch()).count(),
                              std::memory_order_relaxed);
    g_published.virt0.store(s.virt0, std::memory_order_relaxed);
    g_published.rate.store(s.rate, std::memory_order_relaxed);
    g_published.startUnixMs.store(s.startUnixMs, std::memory_order_relaxed);
    g_published.startTick.store(s.startTick, std::memory_order_relaxed);
    g_published.generation.store(s.generation, std::memory_order_relaxed);
    g_published.started.store(s.started, std::memory_order_relaxed);
    g_published.seq.fetch_add(1, std::memory_order_seq_cst);
}

void Publish(const State& s)
{
    BeginPublish();
    EndPublish(s);
}

// The steady clock, read neither before the loads above it nor after the load
// below it (the processor may run a time-stamp read out of order).
Steady::time_point FencedNow()
{
#if defined(__x86_64__) || defined(__i386__)
    // The vDSO's read is ordered after earlier loads; keep later ones after it.
    const auto now = Steady::now();
    __builtin_ia32_lfence();
    return now;
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const auto now = Steady::now();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return now;
#endif
}

std::int64_t ParseStartTime(const std::string& text, std::int64_t fallback)
{
    if (text.empty()) return fallback;
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec) >= 3) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = sec;
        tm.tm_isdst = -1;
        std::int64_t t = 0;
        if (MakeLocal(tm, t)) return t * 1000; // in the device's zone, [clock] timezone
    }
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() ? v * 1000 : fallback;
}

// Caller holds the lock. Returns virtual ms since start.
double Advance(State& s)
{
    auto now = Steady::now();
    bool changed = false;
    if (!s.started) {
        changed = true;
        s.started = true;
        s.real0 = now;
        s.virt0 = 0;
        auto realUnix =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        s.startUnixMs = ParseStartTime(bench::Get("clock", "start_time"), realUnix);
        // Like the device: the tick count is the uptime, which we start at the
        // bench value (default: a small uptime, so nothing is near the wrap).
        s.startTick = static_cast<std::uint64_t>(bench::GetInt("clock", "start_tick", 60000));
    }
    double virt = s.virt0 + std::chrono::duration<double, std::milli>(now - s.real0).count() * s.rate;
    std::uint64_t gen = bench::Generation(now);
    if (gen != s.generation) {
        s.generation = gen;
        changed = true;
        double rate = bench::GetDouble("clock", "rate", 1.0);
        if (!(rate > 0)) rate = 1.0;
        if (rate != s.rate) {
            // A reader without the lock answers with the old rate for any moment
            // before the change is opened: take the moment of the change after
            // opening it, so no reader answers for a later one with the old rate.
            BeginPublish();
            now = FencedNow();
            virt = s.virt0 + std::chrono::duration<double, std::milli>(now - s.real0).count() * s.rate;
            s.virt0 = virt;
            s.real0 = now;
            s.rate = rate;
            EndPublish(s);
            return virt;
        }
    }
    if (changed) Publish(s);
    return virt;
}

// The tick from the published state, when it is whole and bench.ini has not
// changed since (a new rate is taken under the lock). With `until`, also the
// virtual milliseconds left to the next tick, the rate, the sequence count and
// the bench generation it was read at.
struct TickRead {
    double untilNextMs = 0;
    double rate = 1;
    unsigned seq = 0;
    std::uint64_t generation = 0;
};

bool PublishedTick(std::uint64_t* tick, TickRead* read = nullptr)
{
    const unsigned before = g_published.seq.load(std::memory_order_seq_cst);
    if (before & 1) return false;
    const bool started = g_published.started.load(std::memory_order_relaxed);
    const std::int64_t real0Ns = g_published.real0Ns.load(std::memory_order_relaxed);
    const double virt0 = g_published.virt0.load(std::memory_order_relaxed);
    const double rate = g_published.rate.load(std::memory_order_relaxed);
    const std::uint64_t startTick = g_published.startTick.load(std::memory_order_relaxed);
    const std::uint64_t generation = g_published.generation.load(std::memory_order_relaxed);
#if defined(__x86_64__) || defined(__i386__)
    // The vDSO's read is ordered after the loads above. The second look at the
    // count must not be done before the clock is read: its address is made to
    // depend on the time read (no load runs before its address is known), which
    // costs far less than a fence at every tick.
    const auto now = Steady::now();
    std::uintptr_t dependency = static_cast<std::uintptr_t>(now.time_since_epoch().count());
    asm volatile("and $0, %0" : "+r"(dependency));
    const auto* seq =
        reinterpret_cast<const std::atomic<unsigned>*>(reinterpret_cast<const char*>(&g_published.seq) + dependency);
#else
    const auto now = FencedNow();
    const auto* seq = &g_published.seq;
#endif
    std::atomic_thread_fence(std::memory_order_acquire);
    if (seq->load(std::memory_order_relaxed) != before || !started) return false;
    if (bench::Generation(now) != generation) return false;
    const Steady::time_point real0{std::chrono::duration_cast<Steady::duration>(std::chrono::nanoseconds(real0Ns))};
    const double virt = virt0 + std::chrono::duration<double, std::milli>(now - real0).count() * rate;
    *tick = startTick + static_cast<std::uint64_t>(virt);
    if (read)
        *read = TickRead{static_cast<double>(static_cast<std::uint64_t>(virt)) + 1.0 - virt, rate, before, generation};
    return true;
}

#if defined(__x86_64__)
// A thread's last tick and the span of the time-stamp counter in which it still
// holds: messages are stamped with the tick at every post, and most posts fall
// within the same millisecond as the one before. The span ends early (by an
// eighth of what is left of the millisecond, beyond any error of the counter's
// measured rate) and holds only while the published state and the bench are
// those the tick was read with.
struct KeptTick {
    std::uint64_t tick = 0;
    std::uint64_t from = 0;
    std::uint64_t until = 0;
    unsigned seq = 1;
    std::uint64_t generation = 0;
};
thread_local KeptTick t_keptTick;

// Counter ticks per nanosecond (0 until measured), from two readings of the
// counter beside the steady clock at least 20 ms apart.
std::atomic<double> g_counterPerNs{0};
std::atomic<std::uint64_t> g_firstCounter{0};
std::atomic<std::int64_t> g_firstNs{0};

void MeasureCounter()
{
    // The counter read on both sides of the clock, close together: a reading
    // interrupted between them is not used.
    const std::uint64_t before = __rdtsc();
    const std::int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
    const std::uint64_t after = __rdtsc();
    if (after < before || after - before > 20000) return;
    const std::uint64_t counter = before / 2 + after / 2;
    // The first reading is a pair: only the thread that claims the counter's
    // slot writes the time beside it, and the time is published last, so a
    // thread never pairs one thread's counter with another's time.
    const std::int64_t firstNs = g_firstNs.load(std::memory_order_acquire);
    if (firstNs == 0) {
        std::uint64_t unclaimed = 0;
        if (g_firstCounter.compare_exchange_strong(unclaimed, counter, std::memory_order_acq_rel))
            g_firstNs.store(ns, std::memory_order_release);
        return;
    }
    const std::uint64_t first = g_firstCounter.load(std::memory_order_relaxed);
    if (ns - firstNs < 20'000'000 || counter <= first) return;
    g_counterPerNs.store(static_cast<double>(counter - first) / static_cast<double>(ns - firstNs),
                         std::memory_order_release);
}

bool KeptTickHolds(std::uint64_t* tick)
{
    const KeptTick& kept = t_keptTick;
    const std::uint64_t counter = __rdtsc();
    if (counter < kept.from || counter >= kept.until) return false;
    // The look at the published count must not be done before the counter is
    // read (a rate changed at a moment before the reading would be missed): its
    // address depends on the counter's value.
    std::uintptr_t dependency = static_cast<std::uintptr_t>(counter);
    asm volatile("and $0, %0" : "+r"(dependency));
    const auto* seq =
        reinterpret_cast<const std::atomic<unsigned>*>(reinterpret_cast<const char*>(&g_published.seq) + dependency);
    if (seq->load(std::memory_order_acquire) != kept.seq) return false;
    std::uint64_t generation = 0;
    if (!bench::NotifiedGeneration(&generation) || generation != kept.generation) return false;
    *tick = kept.tick;
    return true;
}

void KeepTick(std::uint64_t tick, std::uint64_t counter, const TickRead& read)
{
    const double perNs = g_counterPerNs.load(std::memory_order_acquire);
    if (perNs <= 0) {
        MeasureCounter();
        return;
    }
    const double counts = read.untilNextMs * 1e6 / read.rate * perNs * 0.875;
    if (!(counts >= 1) || counts > 1e12) return;
    t_keptTick = KeptTick{tick, counter, counter + static_cast<std::uint64_t>(counts), read.seq, read.generation};
}
#endif

} // namespace

std::uint64_t TickMs()
{
    std::uint64_t tick;
#if defined(__x86_64__)
    if (KeptTickHolds(&tick)) return tick;
    // Read before the clock: the span kept starts no later than the tick's moment.
    const std::uint64_t counter = __rdtsc();
    TickRead read;
    if (PublishedTick(&tick, &read)) {
        KeepTick(tick, counter, read);
        return tick;
    }
#else
    if (PublishedTick(&tick)) return tick;
#endif
    auto& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    double v = Advance(s);
    return s.startTick + static_cast<std::uint64_t>(v);
}

std::int64_t UnixTimeMs()
{
    auto& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    double v = Advance(s);
    return s.startUnixMs + static_cast<std::int64_t>(v);
}

std::int64_t UnixTimeMsSignalSafe()
{
    std::int64_t real0Ns = 0, startUnixMs = 0;
    double virt0 = 0, rate = 1;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned before = g_published.seq.load(std::memory_order_acquire);
        real0Ns = g_published.real0Ns.load(std::memory_order_relaxed);
        virt0 = g_published.virt0.load(std::memory_order_relaxed);
        rate = g_published.rate.load(std::memory_order_relaxed);
        startUnixMs = g_published.startUnixMs.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!(before & 1) && g_published.seq.load(std::memory_order_relaxed) == before) break;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double realMs =
        (static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec) - static_cast<double>(real0Ns)) / 1e6;
    return startUnixMs + static_cast<std::int64_t>(virt0 + realMs * rate);
}

namespace
{
std::atomic<void (*)()> g_advanceListener{nullptr};
std::atomic<std::uint64_t> g_waitEpoch{0};

// Every timed wait looks at its deadline again. The epoch moves first, so a
// waiter that read the clock before it and has not yet blocked sees it moved.
void WakeAll()
{
    g_waitEpoch.fetch_add(1, std::memory_order_acq_rel);
    {
        // A sleeper holds the clock's lock from its look at the clock to its
        // wait: taken here, the notification cannot fall between the two.
        std::lock_guard<std::mutex> guard(S().lock);
    }
    S().advanced.notify_all();
    {
        // Earliest deadline first: a waiter woken earlier runs earlier, which is
        // as much order as threads woken at the same moment can be given.
        auto& w = W();
        std::lock_guard<std::mutex> guard(w.lock);
        std::vector<const Waiter*> order;
        order.reserve(w.byId.size());
        for (auto& [id, waiter] : w.byId)
            order.push_back(&waiter);
        std::stable_sort(order.begin(), order.end(),
                         [](const Waiter* a, const Waiter* b) { return a->deadline < b->deadline; });
        for (const Waiter* waiter : order)
            waiter->wake(waiter->context);
    }
    if (auto listener = g_advanceListener.load()) listener();
}
} // namespace

void AdvanceMs(std::uint64_t ms)
{
    {
        auto& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        Advance(s);
        s.virt0 += static_cast<double>(ms);
        Publish(s);
    }
    WakeAll();
}

void WakeTimedWaits()
{
    WakeAll();
}

std::uint64_t WaitEpoch()
{
    return g_waitEpoch.load(std::memory_order_acquire);
}

bool RateChangesNotified()
{
    std::uint64_t generation = 0;
    return bench::NotifiedGeneration(&generation);
}

void SetAdvanceListener(void (*listener)())
{
    g_advanceListener.store(listener);
}

std::uint64_t AddAdvanceWaiter(std::uint64_t deadlineTick, AdvanceWakeFn wake, void* context)
{
    auto& w = W();
    std::lock_guard<std::mutex> guard(w.lock);
    std::uint64_t id = w.nextId++;
    w.byId.emplace(id, Waiter{deadlineTick, wake, context});
    return id;
}

void RemoveAdvanceWaiter(std::uint64_t id)
{
    auto& w = W();
    std::lock_guard<std::mutex> guard(w.lock);
    w.byId.erase(id);
}

double Rate()
{
    auto& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    Advance(s);
    return s.rate;
}

std::chrono::steady_clock::time_point RealDeadline(std::uint32_t ms)
{
    double rate = Rate();
    return Steady::now() +
           std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double, std::milli>(ms / rate));
}

void SleepMs(std::uint32_t ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    double target;
    {
        auto& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        target = Advance(s) + ms;
    }
    // An advance or a new rate notifies `advanced`, so the deadline is rechecked
    // at once; where a new rate is not told, the sleep is cut into slices so it
    // takes effect mid-sleep.
    auto& s = S();
    std::unique_lock<std::mutex> guard(s.lock);
    while (true) {
        double now = Advance(s);
        if (now >= target) return;
        double realMs = (target - now) / s.rate;
        if (realMs > 100 && !RateChangesNotified()) realMs = 100;
        s.advanced.wait_for(guard, std::chrono::duration<double, std::milli>(realMs));
    }
}

} // namespace platform::clock
