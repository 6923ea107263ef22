#include "platform/threads/CriticalSection.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

constexpr DWORD kLive = 0x4C534352u;    // initialised
constexpr DWORD kDeleted = 0xDE1C5EC7u; // after DeleteCriticalSection

struct SectionLock {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;
    unsigned depth = 0;
    unsigned waiters = 0;
};

// Lock objects are pooled and never freed: a section used after its deletion, or
// raced against it, still touches a valid lock rather than freed memory.
struct Pool {
    std::mutex lock;
    std::vector<SectionLock*> all;
    std::vector<SectionLock*> idle;

    SectionLock* Acquire()
    {
        if (!idle.empty()) {
            SectionLock* s = idle.back();
            idle.pop_back();
            return s;
        }
        all.push_back(new SectionLock);
        return all.back();
    }
};

Pool& Locks()
{
    static Pool* pool = new Pool;
    return *pool;
}

void Report([[maybe_unused]] const char* call, [[maybe_unused]] const void* section, [[maybe_unused]] const char* what)
{
#ifndef NDEBUG
    std::fprintf(stderr, "%s(%p): %s\n", call, section, what);
#endif
}

std::atomic_ref<DWORD> StateOf(LPCRITICAL_SECTION cs)
{
    return std::atomic_ref<DWORD>(cs->State);
}

std::atomic_ref<void*> ImplOf(LPCRITICAL_SECTION cs)
{
    return std::atomic_ref<void*>(cs->LockImpl);
}

// The section's lock; a section that is not live is reported and brought to life.
SectionLock* LockOf(LPCRITICAL_SECTION cs, const char* call)
{
    // Read the lock before the state: a racing delete clears the state first.
    if (void* p = ImplOf(cs).load(std::memory_order_acquire); p && StateOf(cs).load() == kLive)
        return static_cast<SectionLock*>(p);
    Report(call, cs,
           StateOf(cs).load() == kDeleted ? "section used after DeleteCriticalSection"
                                          : "section used without InitializeCriticalSection");
    auto& pool = Locks();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (StateOf(cs).load() != kLive) {
        ImplOf(cs).store(pool.Acquire(), std::memory_order_release);
        StateOf(cs).store(kLive, std::memory_order_release);
    }
    return static_cast<SectionLock*>(ImplOf(cs).load());
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    if (!section) return;
    auto& pool = Locks();
    std::lock_guard<std::mutex> guard(pool.lock);
    ImplOf(section).store(pool.Acquire(), std::memory_order_release);
    StateOf(section).store(kLive, std::memory_order_release);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (!section) return;
    auto& pool = Locks();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (StateOf(section).load() != kLive) {
        Report("DeleteCriticalSection", section, "section not initialised or already deleted");
        return;
    }
    auto* s = static_cast<SectionLock*>(ImplOf(section).load());
    bool busy;
    {
        std::lock_guard<std::mutex> held(s->m);
        busy = s->depth != 0 || s->waiters != 0;
    }
    StateOf(section).store(kDeleted, std::memory_order_release);
    ImplOf(section).store(nullptr, std::memory_order_release);
    // A held lock stays with its holder and waiters and is never handed out again.
    if (busy)
        Report("DeleteCriticalSection", section, "section deleted while held");
    else
        pool.idle.push_back(s);
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    SectionLock* s = LockOf(section, "EnterCriticalSection");
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(s->m);
    if (s->depth != 0 && s->owner == me) {
        ++s->depth;
        return;
    }
    ++s->waiters;
    s->cv.wait(lock, [s] { return s->depth == 0; });
    --s->waiters;
    s->owner = me;
    s->depth = 1;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    SectionLock* s = LockOf(section, "TryEnterCriticalSection");
    const auto me = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(s->m);
    if (s->depth != 0 && s->owner != me) return FALSE;
    s->owner = me;
    ++s->depth;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    auto* s = static_cast<SectionLock*>(ImplOf(section).load(std::memory_order_acquire));
    if (!s || StateOf(section).load() != kLive) {
        Report("LeaveCriticalSection", section, "section not initialised or already deleted");
        return;
    }
    std::lock_guard<std::mutex> guard(s->m);
    if (s->depth == 0 || s->owner != std::this_thread::get_id()) {
        Report("LeaveCriticalSection", section, "section not held by this thread");
        return;
    }
    if (--s->depth == 0) {
        s->owner = std::thread::id();
        if (s->waiters != 0) s->cv.notify_one();
    }
}
