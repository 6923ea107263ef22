#include "platform/threads/ThreadQueue.h"

#include <algorithm>
#include <atomic>

#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"
#include "platform/threads/ThreadRecord.h"
#include "platform/threads/VirtualWait.h"

namespace platform
{
namespace
{

using Steady = std::chrono::steady_clock;

// x in the low half, y in the high half, so a position is read in one piece.
std::atomic<std::uint64_t> g_cursor{0};

// What GetMessagePos and GetMessageTime answer: the last message this thread took.
thread_local DWORD t_lastPos = 0;
thread_local DWORD t_lastTime = 0;

DWORD TickNow()
{
    return static_cast<DWORD>(clock::TickMs());
}

void Stamp(MSG* msg)
{
    msg->time = TickNow();
    msg->pt = LastCursorPos();
}

MSG Stamped(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    Stamp(&m);
    return m;
}

void Remember(const MSG& msg)
{
    t_lastPos = static_cast<DWORD>(MAKELONG(static_cast<WORD>(msg.pt.x), static_cast<WORD>(msg.pt.y)));
    t_lastTime = msg.time;
}

HWND ThreadMessagesOnly()
{
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
}

std::atomic<void (*)(MSG&)> g_takenObserver{nullptr};

void NoteTaken(MSG& msg)
{
    Remember(msg);
    if (auto observer = g_takenObserver.load()) observer(msg);
}

// Keyboard (WM_KEYFIRST..WM_KEYLAST) and mouse (WM_MOUSEFIRST..WM_MOUSELAST)
// messages: a stylus move is never coalesced across one of them.
bool IsInput(UINT message)
{
    return (message >= 0x0100 && message <= 0x0109) || (message >= 0x0200 && message <= 0x020E);
}

} // namespace

struct ThreadQueue::Filter {
    HWND hwnd = nullptr;
    UINT min = 0;
    UINT max = 0;

    bool Accepts(const MSG& m) const
    {
        if (hwnd == ThreadMessagesOnly()) {
            if (m.hwnd) return false;
        } else if (hwnd && m.hwnd != hwnd) {
            return false;
        }
        return (min == 0 && max == 0) || (m.message >= min && m.message <= max);
    }
    bool AnyNumber(UINT message) const { return (min == 0 && max == 0) || (message >= min && message <= max); }
    bool Trivial() const { return !hwnd && min == 0 && max == 0; }
};

ThreadQueue::ThreadQueue(DWORD threadId) : m_threadId(threadId) {}

bool ThreadQueue::Enqueue(const MSG& m, bool front, bool coalesceMove)
{
    bool wake = false;
    std::shared_ptr<const Hooks> hooks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended) return false;
        if (coalesceMove && m_inputCount > 0) {
            auto newest = std::lower_bound(m_posted.begin(), m_posted.end(), m_newestInput,
                                           [](const Entry& e, std::int64_t seq) { return e.seq < seq; });
            if (newest != m_posted.end() && newest->seq == m_newestInput && newest->msg.message == WM_MOUSEMOVE &&
                newest->msg.hwnd == m.hwnd) {
                // The thread was woken for that move already and finds the new position there.
                newest->msg = m;
                return true;
            }
        }
        const bool input = IsInput(m.message);
        if (front) {
            m_posted.push_front(Entry{m, --m_frontSeq});
            // At the front it is the newest input only when it is the only one.
            if (input && m_inputCount == 0) m_newestInput = m_frontSeq;
        } else {
            m_posted.push_back(Entry{m, ++m_backSeq});
            if (input) m_newestInput = m_backSeq;
        }
        if (input) ++m_inputCount;
        wake = NoteArrival(&hooks);
    }
    if (wake) WakeOwner(hooks);
    return true;
}

bool ThreadQueue::NoteArrival(std::shared_ptr<const Hooks>* hooks)
{
    ++m_arrivals;
    UpdatePostedFlag();
    if (!m_ownerWaiting) return false;
    // One wake is enough: the owner looks at everything when it wakes.
    m_ownerWaiting = false;
    *hooks = m_hooks;
    return true;
}

void ThreadQueue::WakeOwner(const std::shared_ptr<const Hooks>& hooks)
{
    m_cv.notify_one();
    if (hooks && hooks->wake) hooks->wake();
}

void ThreadQueue::Erased(const Entry& e)
{
    if (!IsInput(e.msg.message)) return;
    --m_inputCount;
    if (m_inputCount > 0 && e.seq == m_newestInput) FindNewestInput();
}

void ThreadQueue::FindNewestInput()
{
    auto it = std::find_if(m_posted.rbegin(), m_posted.rend(), [](const Entry& q) { return IsInput(q.msg.message); });
    if (it != m_posted.rend()) m_newestInput = it->seq;
}

bool ThreadQueue::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Enqueue(Stamped(hwnd, message, wParam, lParam), false, false);
}

bool ThreadQueue::PostMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    return Enqueue(Stamped(hwnd, WM_MOUSEMOVE, wParam, lParam), false, true);
}

bool ThreadQueue::PostFront(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Enqueue(Stamped(hwnd, message, wParam, lParam), true, false);
}

void ThreadQueue::PostQuit(int exitCode)
{
    bool wake = false;
    std::shared_ptr<const Hooks> hooks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended) return;
        m_quitPending = true;
        m_quitCode = exitCode;
        wake = NoteArrival(&hooks);
    }
    if (wake) WakeOwner(hooks);
}

bool ThreadQueue::Take(MSG* msg, bool remove, const Filter& filter, RealTime* nextDue, std::uint64_t* arrivals)
{
    *nextDue = RealTime::max();
    std::shared_ptr<const Hooks> hooks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = std::find_if(m_posted.begin(), m_posted.end(), [&](const Entry& e) { return filter.Accepts(e.msg); });
        if (it != m_posted.end()) {
            *msg = it->msg;
            if (remove) {
                const Entry taken = *it;
                if (it == m_posted.begin())
                    m_posted.pop_front();
                else
                    m_posted.erase(it);
                Erased(taken);
                UpdatePostedFlag();
            }
            return true;
        }
        if (m_quitPending || m_ended) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(static_cast<std::intptr_t>(m_quitCode));
            if (remove) {
                m_quitPending = false;
                UpdatePostedFlag();
            }
            Stamp(msg);
            return true;
        }
        *arrivals = m_arrivals;
        hooks = m_hooks;
    }
    if (!hooks || !hooks->synthesize) return false;
    if (!filter.AnyNumber(WM_PAINT) && !filter.AnyNumber(WM_TIMER)) return false;
    // With a filter, look first and take only what passes it.
    const bool look = remove && !filter.Trivial();
    if (!hooks->synthesize(msg, remove && !look, nextDue)) return false;
    if (!filter.Accepts(*msg)) return false;
    if (look && !hooks->synthesize(msg, true, nextDue)) return false;
    Stamp(msg);
    return true;
}

void ThreadQueue::WaitForActivity(RealTime deadline, std::uint64_t seenArrivals, std::uint64_t seenEpoch)
{
    // A timed wait of a thread without a wait hook is woken by an advance of the
    // clock or a new rate, to work its deadline out again (the UI thread's loop is
    // woken by the clock's listener instead).
    struct ClockWake {
        std::uint64_t id = 0;
        ~ClockWake()
        {
            if (id) clock::RemoveAdvanceWaiter(id);
        }
    } clockWake;
    if (deadline != RealTime::max() && !HasHooks() && deadline > Steady::now()) {
        clockWake.id = clock::AddAdvanceWaiter(
            ~0ull,
            [](void* context) {
                auto* queue = static_cast<ThreadQueue*>(context);
                {
                    std::lock_guard<std::mutex> guard(queue->m_lock);
                }
                queue->m_cv.notify_all();
            },
            this);
    }
    std::unique_lock<std::mutex> lock(m_lock);
    // Whatever came after the look may pass the caller's filter: look again first.
    auto arrived = [&] { return m_arrivals != seenArrivals || m_ended; };
    if (m_hooks && m_hooks->wait) {
        const std::shared_ptr<const Hooks> hooks = m_hooks;
        // Only a wait that may block needs posters to wake it.
        const bool blocks = deadline > Steady::now();
        // The outside events processed in the wait may run a message loop of their
        // own (a modal dialog) that waits here too: it leaves the mark as it found it.
        const bool outerWaiting = m_ownerWaiting;
        if (blocks) {
            if (arrived()) return;
            m_ownerWaiting = true;
        }
        lock.unlock();
        hooks->wait(deadline);
        if (blocks) {
            lock.lock();
            m_ownerWaiting = outerWaiting;
        }
        return;
    }
    // A poster that wakes the owner clears the flag (the posts after it need not
    // wake it again); a wake-up for nothing sets it again before waiting again.
    while (!arrived()) {
        m_ownerWaiting = true;
        if (deadline == RealTime::max()) {
            m_cv.wait(lock);
        } else if (clock::WaitEpoch() != seenEpoch || m_cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            break;
        }
    }
    m_ownerWaiting = false;
}

bool ThreadQueue::Get(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    const Filter filter{hwnd, filterMin, filterMax};
    for (;;) {
        RealTime nextDue;
        std::uint64_t arrivals = 0;
        const std::uint64_t epoch = clock::WaitEpoch();
        if (Take(msg, true, filter, &nextDue, &arrivals)) {
            NoteTaken(*msg);
            return msg->message != WM_QUIT;
        }
        // A timer's real due time moves when the clock rate changes: the wait is
        // woken then (or looks again soon where that is not told).
        if (nextDue != RealTime::max()) nextDue = LookAgainBy(nextDue);
        WaitForActivity(nextDue, arrivals, epoch);
    }
}

bool ThreadQueue::Peek(MSG* msg, UINT removeFlags, HWND hwnd, UINT filterMin, UINT filterMax)
{
    const Filter filter{hwnd, filterMin, filterMax};
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    RealTime nextDue;
    std::uint64_t arrivals = 0;
    bool found = Take(msg, remove, filter, &nextDue, &arrivals);
    if (!found && HasHooks()) {
        WaitForActivity(Steady::now(), arrivals, clock::WaitEpoch());
        found = Take(msg, remove, filter, &nextDue, &arrivals);
    }
    if (found && remove) NoteTaken(*msg);
    return found;
}

bool ThreadQueue::WaitForMessage(DWORD timeoutMs)
{
    const Filter any;
    MSG m;
    RealTime nextDue;
    std::uint64_t arrivals = 0;
    std::uint64_t epoch = clock::WaitEpoch();
    if (Take(&m, false, any, &nextDue, &arrivals)) return true;
    if (timeoutMs == 0) return false;
    const std::uint64_t end = timeoutMs == INFINITE ? ~0ull : clock::TickMs() + timeoutMs;
    for (;;) {
        const std::uint64_t now = clock::TickMs();
        if (now >= end) return false;
        RealTime deadline = nextDue;
        if (timeoutMs != INFINITE)
            deadline = std::min(deadline, clock::RealDeadline(static_cast<std::uint32_t>(end - now)));
        if (deadline != RealTime::max()) deadline = LookAgainBy(deadline);
        WaitForActivity(deadline, arrivals, epoch);
        epoch = clock::WaitEpoch();
        if (Take(&m, false, any, &nextDue, &arrivals)) return true;
    }
}

void ThreadQueue::RemoveWindowMessages(HWND hwnd)
{
    if (!hwnd) return;
    std::lock_guard<std::mutex> guard(m_lock);
    std::erase_if(m_posted, [hwnd](const Entry& e) { return e.msg.hwnd == hwnd; });
    m_inputCount = static_cast<std::size_t>(
        std::count_if(m_posted.begin(), m_posted.end(), [](const Entry& e) { return IsInput(e.msg.message); }));
    FindNewestInput();
    UpdatePostedFlag();
}

void ThreadQueue::SetHooks(Hooks hooks)
{
    auto shared = std::make_shared<const Hooks>(std::move(hooks));
    std::lock_guard<std::mutex> guard(m_lock);
    m_hooks = std::move(shared);
}

std::size_t ThreadQueue::QueuedInput() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_inputCount;
}

bool ThreadQueue::HasHooks() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hooks && m_hooks->wait;
}

bool ThreadQueue::HasAnyHooks() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hooks != nullptr;
}

void ThreadQueue::End()
{
    std::shared_ptr<const Hooks> hooks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ended = true;
        m_endedFlag.store(true);
        m_posted.clear();
        m_inputCount = 0;
        // Every look from now on finds WM_QUIT.
        m_postedFlag.store(true, std::memory_order_release);
        // Only the owning thread waits here, and it is the one ending: the hooks
        // are not called again (at process end their event loop may be gone).
        hooks = std::move(m_hooks);
    }
    m_cv.notify_all();
}

bool ThreadQueue::Ended() const
{
    return m_endedFlag.load();
}

ThreadQueue& CurrentQueue()
{
    return *CurrentThreadRecord().Queue();
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId)
{
    auto record = FindThreadRecord(threadId);
    if (!record || record->Queue()->Ended()) return nullptr;
    return record->Queue();
}

ThreadQueue* QueueForPosting(DWORD threadId)
{
    // A poster usually feeds one thread: keep its queue at hand instead of looking
    // it up in the process's thread table at every message. Ids are never reused,
    // and an ended queue is looked up again (and so let go).
    thread_local DWORD t_lastId = 0;
    thread_local std::shared_ptr<ThreadQueue> t_lastQueue;
    if (threadId != t_lastId || !t_lastQueue || t_lastQueue->Ended()) {
        t_lastQueue = FindQueue(threadId);
        t_lastId = threadId;
    }
    return t_lastQueue.get();
}

void SetTakenMessageObserver(void (*observer)(MSG& msg))
{
    g_takenObserver.store(observer);
}

void EndCurrentQueue()
{
    CurrentQueue().End();
}

void SetLastCursorPos(POINT pt)
{
    g_cursor.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(pt.x)) |
                   (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pt.y)) << 32));
}

POINT LastCursorPos()
{
    const std::uint64_t v = g_cursor.load();
    POINT pt;
    pt.x = static_cast<LONG>(static_cast<std::uint32_t>(v));
    pt.y = static_cast<LONG>(static_cast<std::uint32_t>(v >> 32));
    return pt;
}

} // namespace platform

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    return platform::CurrentQueue().Get(msg, hwnd, filterMin, filterMax) ? TRUE : FALSE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    return platform::CurrentQueue().Peek(msg, removeFlags, hwnd, filterMin, filterMax) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    platform::ThreadQueue* queue = platform::QueueForPosting(threadId);
    if (!queue || !queue->Post(nullptr, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    platform::CurrentQueue().PostQuit(exitCode);
}

DWORD GetMessagePos()
{
    return platform::t_lastPos;
}

LONG GetMessageTime()
{
    return static_cast<LONG>(platform::t_lastTime);
}
