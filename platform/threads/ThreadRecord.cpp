#include "platform/threads/ThreadRecord.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <unordered_map>
#include <utility>

#include "platform/base/LastError.h"
#include "platform/threads/ThreadApi.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/threads/VirtualWait.h"

namespace platform
{
namespace
{

// Threads may outlive main(): the table is never destroyed.
struct Registry {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<ThreadRecord>> live;
};

Registry& Threads()
{
    static Registry* registry = new Registry;
    return *registry;
}

DWORD NewThreadId()
{
    // Never 0 (which callers use for "no thread") and never reused.
    static std::atomic<DWORD> next{0x100};
    return next.fetch_add(4);
}

std::shared_ptr<ThreadRecord> NewRecord(DWORD suspendCount)
{
    auto record = std::make_shared<ThreadRecord>(NewThreadId(), suspendCount);
    auto& r = Threads();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.emplace(record->Id(), record);
    return record;
}

// The calling thread's record. A thread the layer started binds it before its
// body runs; any other thread gets one on first use and finishes it when the
// thread ends.
// Set when the binding below is gone: on the main thread its destructor runs
// before those of global objects, and a global application object's destructor
// still asks for its thread. Trivially destructible, so it outlives the binding.
thread_local bool t_bindingGone = false;
} // namespace

// The binding's record while it holds one: asked for at almost every call of the
// layer, and a plain pointer is read without the guarded access of the binding.
constinit thread_local ThreadRecord* t_currentRecord = nullptr;

namespace
{

struct CurrentBinding {
    std::shared_ptr<ThreadRecord> record;
    bool adopted = false;
    ~CurrentBinding()
    {
        t_currentRecord = nullptr;
        if (record && adopted) record->Finish();
        t_bindingGone = true;
    }
};
thread_local CurrentBinding t_current;

struct StartBlock {
    std::shared_ptr<ThreadRecord> record;
    std::function<DWORD()> body;
};

// A thread the layer started has ended only when the C library has run its
// clean-up (the thread-local objects and the thread data of the libraries, Qt's
// among them), which happens after the thread's function has returned. Its handle
// is signalled by a joiner, a thread of the reaper's that joins the ending thread
// first: whoever waited for the handle may then return from main() without a
// thread still at its clean-up while the process's globals are destroyed.
// A join waits for that one thread's clean-up, however long it takes, so an
// ending thread that finds every joiner busy gets one more: a thread whose
// clean-up is slow holds back its own handle only, never those of threads that
// end after it. A joiner left without work for a while ends, the last excepted.
struct Reaper {
    std::mutex lock;
    std::condition_variable cv;
    std::deque<std::pair<pthread_t, std::shared_ptr<ThreadRecord>>> ending;
    int joiners = 0; // started and not ended
    int idle = 0;    // of them, waiting for an ending thread
};

std::atomic<Reaper*> g_reaper{nullptr};

constexpr auto kJoinerIdle = std::chrono::seconds(2);

void* JoinerLoop(void* arg)
{
    auto* reaper = static_cast<Reaper*>(arg);
    std::unique_lock<std::mutex> lock(reaper->lock);
    for (;;) {
        ++reaper->idle;
        const bool work = reaper->cv.wait_for(lock, kJoinerIdle, [reaper] { return !reaper->ending.empty(); });
        --reaper->idle;
        if (!work) {
            if (reaper->joiners > 1) {
                --reaper->joiners;
                return nullptr;
            }
            continue;
        }
        auto next = std::move(reaper->ending.front());
        reaper->ending.pop_front();
        lock.unlock();
        pthread_join(next.first, nullptr);
        next.second->Finish();
        next.second.reset();
        lock.lock();
    }
}

Reaper& TheReaper()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_reaper.store(new Reaper);
        // A child of fork has none of the parent's threads, the joiners included:
        // it starts its own when one of its threads ends.
        pthread_atfork(nullptr, nullptr, [] { g_reaper.store(new Reaper); });
    });
    return *g_reaper.load();
}

bool StartJoiner(Reaper& reaper)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attr, &JoinerLoop, &reaper) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

// Called by an ending thread as its last act: a joiner signals its handle once
// it has gone. When no joiner can be had at all the handle is signalled at once,
// as the thread cannot be waited for any longer; when only a further one cannot
// be started, a busy joiner takes the thread once it is free.
void HandToReaper(std::shared_ptr<ThreadRecord> record)
{
    Reaper& reaper = TheReaper();
    {
        std::lock_guard<std::mutex> guard(reaper.lock);
        reaper.ending.emplace_back(pthread_self(), std::move(record));
        if (reaper.idle >= static_cast<int>(reaper.ending.size())) {
            reaper.cv.notify_one();
            return;
        }
        if (StartJoiner(reaper)) {
            ++reaper.joiners;
            return;
        }
        if (reaper.joiners > 0) return;
        record = std::move(reaper.ending.back().second);
        reaper.ending.pop_back();
    }
    pthread_detach(pthread_self());
    record->Finish();
}

void* ThreadEntry(void* arg)
{
    std::shared_ptr<ThreadRecord> record;
    {
        std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(arg));
        record = start->record;
        t_current.record = record;
        t_currentRecord = record.get();
        record->WaitWhileSuspended();
        start->body();
    }
    // Its messages end with its body; the handle waits for the thread's end.
    record->EndQueue();
    HandToReaper(std::move(record));
    return nullptr;
}

// Below this the sanitizers and the C library's own needs are not met; a smaller
// request (the device's stacks were small) is raised to it.
constexpr std::size_t kMinStack = 1u << 20;

} // namespace

ThreadRecord::ThreadRecord(DWORD id, DWORD suspendCount)
    : m_id(id), m_queue(std::make_shared<ThreadQueue>(id)), m_suspendCount(suspendCount),
      m_priority(THREAD_PRIORITY_NORMAL)
{
}

ThreadRecord::~ThreadRecord() = default;

DWORD ThreadRecord::Wait(DWORD timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return WaitVirtual(m_cv, lock, timeoutMs, [this] { return m_ended; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool ThreadRecord::Ended() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ended;
}

DWORD ThreadRecord::Resume()
{
    std::lock_guard<std::mutex> guard(m_lock);
    DWORD previous = m_suspendCount;
    if (m_suspendCount > 0 && --m_suspendCount == 0) m_cv.notify_all();
    return previous;
}

DWORD ThreadRecord::Suspend()
{
    std::unique_lock<std::mutex> lock(m_lock);
    const bool self = t_current.record.get() == this;
    if (m_running && !self && !m_ended) {
        // A running thread can only be stopped where it stands by asynchronous
        // interruption, which the host does not offer safely; the system only
        // ever suspends a thread at its creation.
        SetLastError(ERROR_NOT_SUPPORTED);
        return static_cast<DWORD>(-1);
    }
    if (m_suspendCount >= MAXIMUM_SUSPEND_COUNT) {
        SetLastError(ERROR_SIGNAL_REFRAINED);
        return static_cast<DWORD>(-1);
    }
    DWORD previous = m_suspendCount++;
    if (self) m_cv.wait(lock, [this] { return m_suspendCount == 0; });
    return previous;
}

int ThreadRecord::Priority() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_priority;
}

void ThreadRecord::SetPriority(int priority)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_priority = priority;
}

CWinThread* ThreadRecord::Object() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_object;
}

void ThreadRecord::SetObject(CWinThread* thread)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_object = thread;
}

void ThreadRecord::WaitWhileSuspended()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_cv.wait(lock, [this] { return m_suspendCount == 0; });
    m_running = true;
}

void ThreadRecord::EndQueue()
{
    m_queue->End();
    auto& r = Threads();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.live.find(m_id);
    if (it != r.live.end() && it->second.get() == this) r.live.erase(it);
}

void ThreadRecord::Finish()
{
    // Queue first: whoever sees the thread ended must also see posting fail.
    EndQueue();
    std::lock_guard<std::mutex> guard(m_lock);
    m_ended = true;
    m_object = nullptr;
    m_cv.notify_all();
}

ThreadRecord& CurrentThreadRecordSlow()
{
    if (t_currentRecord) return *t_currentRecord;
    if (!t_current.record) {
        t_current.record = NewRecord(0);
        t_current.adopted = true;
        t_current.record->WaitWhileSuspended(); // count 0: only marks it running
    }
    if (!t_bindingGone) t_currentRecord = t_current.record.get();
    return *t_current.record;
}

ThreadRecord* CurrentThreadRecordIfBound()
{
    return t_bindingGone ? nullptr : &CurrentThreadRecord();
}

std::shared_ptr<ThreadRecord> FindThreadRecord(DWORD id)
{
    auto& r = Threads();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.live.find(id);
    return it == r.live.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadRecord> ThreadFromHandle(HANDLE handle)
{
    if (handle == GetCurrentThread()) {
        CurrentThreadRecord();
        return t_current.record;
    }
    auto record = LookupHandleAs<ThreadRecord>(handle);
    if (!record) SetLastError(ERROR_INVALID_HANDLE);
    return record;
}

HANDLE StartThread(std::function<DWORD()> body, UINT stackSize, DWORD flags, DWORD* threadId)
{
    auto record = NewRecord((flags & CREATE_SUSPENDED) ? 1 : 0);
    HANDLE handle = RegisterHandle(record);
    auto* start = new StartBlock{record, std::move(body)};

    // Joinable: the reaper joins it when it ends.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    if (stackSize > size)
        pthread_attr_setstacksize(&attr, stackSize);
    else if (size < kMinStack)
        pthread_attr_setstacksize(&attr, kMinStack);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, &ThreadEntry, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        record->Finish();
        CloseHandleEntry(handle);
        SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (threadId) *threadId = record->Id();
    return handle;
}

} // namespace platform
