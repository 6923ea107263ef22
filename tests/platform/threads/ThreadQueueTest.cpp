/*
 * Checks the per-thread message queue behind PostThreadMessage, PeekMessage and GetMessage. Each
 * test body runs on a fresh thread, so it starts with an empty queue of its own. Posted messages
 * must keep their numbers, parameters and order, along with the cursor point and tick stamped when
 * they were posted. Hooks installed through SetHooks stand in for the window system: they supply
 * synthesized paint and timer messages, and a wait and a wake that let a thread block until a post
 * arrives. Further tests cover window and range filters, dropping one window's messages, many
 * posters at once, timed waits, and posts to unknown thread ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/threads/Clock.h"
#include "platform/threads/ThreadQueue.h"

using platform::ThreadQueue;

namespace
{

// Runs `body` on a fresh thread (and so a fresh queue) and waits for it.
template <class F> void OnFreshThread(F body)
{
    // Joining before returning keeps stack variables captured by reference alive while the body
    // runs, and gtest still counts failures recorded on the other thread for the calling test.
    std::thread t(body);
    t.join();
}

// One expected post: the message number and the two raw parameters, compared field by field after
// retrieval.
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

} // namespace

TEST(ThreadQueue, SystemMessageNumbersPassThroughUntouchedInOrder)
{
    // The system's private numbers and extreme parameters: the queue neither
    // interprets nor narrows them.
    const std::vector<Posted> posted = {
        {0x478, 1, -1},         {0x69A, ~static_cast<WPARAM>(0), INTPTR_MIN},
        {0x69D, 0, INTPTR_MAX}, {0x6BC, 0x12345678u, 0x7FFFFFFF},
        {0x6CB, 2, 3},          {0x6D7, 0, 0},
        {0x720, 4, 5},          {0x7E9, 6, 7},
        {0x808, 8, 9},          {0xB08, 10, 11},
        {0xC03, 12, 13},        {0x2B0A, 14, 15},
        {0x407, 16, 17},        {200, 18, 19},
        {WM_USER, 20, 21},
    };
    // The cursor point is set before posting and reset to 0,0 before retrieval, so each message
    // must still carry 123,-45 from its posting.
    OnFreshThread([&] {
        const DWORD self = GetCurrentThreadId();
        platform::SetLastCursorPos(POINT{123, -45});
        // Brackets the posts in ticks: each retrieved message's time must lie between before and
        // after.
        const DWORD before = GetTickCount();
        for (const auto& p : posted)
            ASSERT_TRUE(PostThreadMessage(self, p.message, p.wParam, p.lParam));
        const DWORD after = GetTickCount();
        platform::SetLastCursorPos(POINT{0, 0});
        for (const auto& p : posted) {
            MSG m{};
            ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
            EXPECT_EQ(m.hwnd, nullptr);
            EXPECT_EQ(m.message, p.message);
            EXPECT_EQ(m.wParam, p.wParam);
            EXPECT_EQ(m.lParam, p.lParam);
            // Stamped when queued, not when taken.
            EXPECT_EQ(m.pt.x, 123);
            EXPECT_EQ(m.pt.y, -45);
            EXPECT_GE(m.time, before);
            EXPECT_LE(m.time, after);
            // GetMessagePos packs the last retrieved message's point as MAKELONG(x, y), with 123
            // in the low word and -45 in the high word, compared as a DWORD.
            EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELONG(123, -45)));
        }
        MSG m;
        // All fifteen posts have been taken, so the empty queue makes PeekMessage return false.
        EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    });
}

TEST(ThreadQueue, PeekWithoutRemoveLeavesTheMessageFirst)
{
    OnFreshThread([] {
        PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 1, 0);
        PostThreadMessage(GetCurrentThreadId(), WM_USER + 2, 2, 0);
        MSG m{};
        // PM_NOREMOVE copies out the head message but leaves it in place, so the next GetMessage
        // still returns WM_USER+1 before WM_USER+2.
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    });
}

namespace
{

// What the window system would make: a paint and a timer while they are pending.
struct FakeWindows {
    // The test sets these to make a paint or a timer pending, and the hook clears them only when
    // it hands the message out with remove.
    bool paint = false;
    bool timer = false;
    int synthesizeCalls = 0;

    ThreadQueue::Hooks Hooks()
    {
        ThreadQueue::Hooks h;
        // Fills msg and returns true while something is pending, with paint ahead of timer. With
        // remove false, as in a non-removing peek, the flag stays set and the same message is
        // offered again. A nextDue of max says no timer comes due by time alone.
        h.synthesize = [this](MSG* msg, bool remove, ThreadQueue::RealTime* nextDue) {
            ++synthesizeCalls;
            *nextDue = ThreadQueue::RealTime::max();
            *msg = MSG{};
            if (paint) {
                msg->message = WM_PAINT;
                if (remove) paint = false;
                return true;
            }
            if (timer) {
                msg->message = WM_TIMER;
                msg->wParam = 1;
                if (remove) timer = false;
                return true;
            }
            return false;
        };
        return h;
    }
};

struct OrderCase {
    const char* name;
    // 'a'/'b' post WM_USER+'a'/'b', 'q' PostQuitMessage, 'p' paint due, 't' timer due.
    const char* actions;
    // Expected retrievals: 'a', 'b', 'q' (WM_QUIT), 'p' (WM_PAINT), 't' (WM_TIMER).
    const char* expected;
};

// Worked case "tpab": timer and paint are made pending, then a and b are posted. Retrieval gives a
// and b first, then p, then t. In "paqb" both posts come before WM_QUIT, and the pending paint is
// never read because only three messages are taken.
const OrderCase kOrderCases[] = {
    {"PostedBeforePaintBeforeTimer", "tpab", "abpt"},
    {"QuitAfterPostedBeforePaint", "paqb", "abq"},
    {"TimerAloneIsRetrieved", "t", "t"},
};

class QueueOrder : public ::testing::TestWithParam<OrderCase>
{
};

// Maps a retrieved message back to the letter of the action that made it; a post of WM_USER+'a'
// gives 'a' once WM_USER is subtracted.
char Letter(const MSG& m)
{
    switch (m.message) {
    case WM_QUIT:
        return 'q';
    case WM_PAINT:
        return 'p';
    case WM_TIMER:
        return 't';
    default:
        return static_cast<char>(m.message - WM_USER);
    }
}

} // namespace

TEST_P(QueueOrder, RetrievalOrder)
{
    const OrderCase& c = GetParam();
    OnFreshThread([&] {
        FakeWindows windows;
        // Hooks go on this thread's own queue, which is fresh because the thread is new.
        ThreadQueue& q = platform::CurrentQueue();
        q.SetHooks(windows.Hooks());
        platform::SetLastCursorPos(POINT{7, 9});
        for (const char* a = c.actions; *a; ++a) {
            if (*a == 'q')
                PostQuitMessage(3);
            else if (*a == 'p')
                windows.paint = true;
            else if (*a == 't')
                windows.timer = true;
            else
                PostThreadMessage(GetCurrentThreadId(), WM_USER + *a, 0, 0);
        }
        std::string got;
        // Reads exactly as many messages as there are expected letters, so anything still pending
        // afterwards is never asked for.
        for (size_t i = 0; i < std::strlen(c.expected); ++i) {
            MSG m{};
            const bool more = GetMessage(&m, nullptr, 0, 0);
            got += Letter(m);
            // PostQuitMessage(3) arrives as WM_QUIT with wParam 3, and GetMessage returns false
            // for it.
            if (m.message == WM_QUIT) {
                EXPECT_FALSE(more);
                EXPECT_EQ(m.wParam, 3u);
            }
            // Paint and timer carry the point and time of their retrieval too.
            EXPECT_EQ(m.pt.x, 7);
            EXPECT_EQ(m.pt.y, 9);
        }
        EXPECT_EQ(got, c.expected);
        platform::SetLastCursorPos(POINT{0, 0});
    });
}

INSTANTIATE_TEST_SUITE_P(ThreadQueue, QueueOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadQueue, GuiHooksBlockInWaitUntilAPostWakesThem)
{
    std::mutex lock;
    std::condition_variable cv;
    bool woken = false;
    int nonBlockingWaits = 0;
    std::promise<DWORD> idPromise;
    std::promise<void> waiting;
    bool waitingSet = false;

    std::thread gui([&] {
        ThreadQueue::Hooks h;
        // A deadline already past means only a non-blocking check is wanted, and it is counted.
        // Otherwise the hook blocks on the condition variable until wake sets woken or the
        // deadline passes, then clears woken for the next wait.
        h.wait = [&](ThreadQueue::RealTime deadline) {
            std::unique_lock<std::mutex> l(lock);
            if (deadline <= std::chrono::steady_clock::now()) {
                ++nonBlockingWaits;
                return;
            }
            // The first blocking wait tells the main thread that this thread is asleep. The post
            // then has to go through wake, instead of being found before any wait.
            if (!waitingSet) {
                waitingSet = true;
                waiting.set_value();
            }
            cv.wait_until(l, deadline, [&] { return woken; });
            woken = false;
        };
        // Setting woken under the lock means a waiter that checks its predicate later still sees
        // the wake.
        h.wake = [&] {
            std::lock_guard<std::mutex> l(lock);
            woken = true;
            cv.notify_all();
        };
        platform::CurrentQueue().SetHooks(h);
        idPromise.set_value(GetCurrentThreadId());
        MSG m{};
        // Nothing queued: the hook gets its chance without blocking.
        EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.message, 0x69Au);
        EXPECT_EQ(m.lParam, 42);
    });
    // The id is handed out only after the hooks are set, so no post can come before them.
    const DWORD id = idPromise.get_future().get();
    // Bounded, so a queue that never blocks in the wait hook fails here instead of hanging.
    ASSERT_EQ(waiting.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(PostThreadMessage(id, 0x69A, 0, 42));
    gui.join();
    // Only the PeekMessage is expected to make a non-blocking wait; every wait made by GetMessage
    // had a future deadline.
    EXPECT_EQ(nonBlockingWaits, 1);
}

TEST(ThreadQueue, DueTimerEndsTheWaitWithoutAPost)
{
    OnFreshThread([] {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        ThreadQueue::Hooks h;
        // Reports the due time through nextDue on every call and supplies nothing before it.
        // GetMessage must therefore wait until about 30 ms later and ask again, rather than block
        // for ever.
        h.synthesize = [due](MSG* msg, bool, ThreadQueue::RealTime* nextDue) {
            *nextDue = due;
            if (std::chrono::steady_clock::now() < due) return false;
            *msg = MSG{};
            msg->message = WM_TIMER;
            *nextDue = ThreadQueue::RealTime::max();
            return true;
        };
        platform::CurrentQueue().SetHooks(h);
        MSG m{};
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    });
}

TEST(ThreadQueue, ManyPostersLoseNothingAndKeepEachPostersOrder)
{
    constexpr int kPosters = 4;
    constexpr int kEach = 2000;
    std::promise<DWORD> idPromise;
    std::thread consumer([&] {
        idPromise.set_value(GetCurrentThreadId());
        // The last lParam seen from each poster starts at -1, so each poster's first message must
        // carry 0 and every later one the next number.
        std::vector<LPARAM> last(kPosters, -1);
        int total = 0;
        MSG m{};
        while (GetMessage(&m, nullptr, 0, 0)) {
            // wParam carries the poster's index, 0 to 3.
            ASSERT_LT(m.wParam, static_cast<WPARAM>(kPosters));
            EXPECT_EQ(m.lParam, last[m.wParam] + 1) << "poster " << m.wParam;
            last[m.wParam] = m.lParam;
            // After all 4 × 2000 = 8000 messages the consumer posts WM_QUIT to itself, which ends
            // the loop; a lost message would leave it waiting.
            if (++total == kPosters * kEach) PostQuitMessage(0);
        }
        EXPECT_EQ(total, kPosters * kEach);
    });
    // Posters start only once the consumer's id is known.
    const DWORD id = idPromise.get_future().get();
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([id, p] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(PostThreadMessage(id, 0x6D0, p, i));
        });
    for (auto& t : posters)
        t.join();
    consumer.join();
}

TEST(ThreadQueue, FiltersSelectByWindowAndRange)
{
    OnFreshThread([] {
        ThreadQueue& q = platform::CurrentQueue();
        HWND w1 = reinterpret_cast<HWND>(0x1000);
        HWND w2 = reinterpret_cast<HWND>(0x2000);
        // Queued in this order: w1's WM_USER+1, a thread message, w2's keydown, then the quit.
        q.Post(w1, WM_USER + 1, 0, 0);
        q.Post(nullptr, WM_USER + 2, 0, 0);
        q.Post(w2, WM_KEYDOWN, 0, 0);
        q.PostQuit(0);
        MSG m{};
        // The window filter picks w2's message out from behind the two earlier ones.
        ASSERT_TRUE(PeekMessage(&m, w2, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
        // A window of -1 selects only thread messages, whose hwnd is null, so w1's message is
        // passed over.
        ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
        // Nothing of that range is left but WM_QUIT passes any filter.
        ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN + 8, PM_NOREMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
        // With the quit only peeked, an unfiltered GetMessage still returns w1's message first,
        // and the quit last.
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.hwnd, w1);
        EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    });
}

TEST(ThreadQueue, RemoveWindowMessagesDropsOnlyThatWindow)
{
    OnFreshThread([] {
        ThreadQueue& q = platform::CurrentQueue();
        HWND dying = reinterpret_cast<HWND>(0x3000);
        HWND other = reinterpret_cast<HWND>(0x4000);
        q.Post(dying, WM_USER + 1, 0, 0);
        q.Post(other, WM_USER + 2, 0, 0);
        q.Post(dying, WM_USER + 3, 0, 0);
        // Drops both of dying's posts, including the one queued after other's, and keeps other's.
        q.RemoveWindowMessages(dying);
        MSG m{};
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.hwnd, other);
        EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    });
}

TEST(ThreadQueue, WaitForMessageSeesPostsAndTimesOut)
{
    OnFreshThread([] {
        ThreadQueue& q = platform::CurrentQueue();
        // The timeout is in milliseconds: 0 only checks and INFINITE has no limit. The call
        // reports whether a message is there and leaves it queued, as the PeekMessage that follows
        // shows.
        EXPECT_FALSE(q.WaitForMessage(0));
        EXPECT_FALSE(q.WaitForMessage(20));
        const DWORD self = GetCurrentThreadId();
        std::thread poster([self] { PostThreadMessage(self, WM_USER, 0, 0); });
        EXPECT_TRUE(q.WaitForMessage(INFINITE));
        poster.join();
        MSG m{};
        EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    });
}

// A filtered GetMessage with other messages queued sleeps until a new one comes;
// it looked at the queue again and again while it waited.
TEST(ThreadQueue, FilteredGetSleepsWhileOnlyOtherMessagesWait)
{
    std::promise<DWORD> idPromise;
    std::thread worker([&] {
        const DWORD self = GetCurrentThreadId();
        // Queued before the id is handed out, so this message is already waiting when the filtered
        // GetMessage starts and must be passed over.
        ASSERT_TRUE(PostThreadMessage(self, WM_USER + 1, 0, 0));
        idPromise.set_value(self);
        timespec cpu0{}, cpu1{};
        // The thread's CPU time, not wall time, shows whether the wait sleeps.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        MSG m{};
        ASSERT_TRUE(GetMessage(&m, nullptr, WM_USER + 2, WM_USER + 2));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
        // Combines the seconds and nanoseconds differences into milliseconds; a negative
        // nanosecond difference is offset by the seconds part.
        const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
        // 200 ms of waiting: a looking loop spends most of it on the processor.
        EXPECT_LT(cpuMs, 40.0);
        // The message that was passed over stayed queued.
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    });
    const DWORD id = idPromise.get_future().get();
    // The span the worker is measured over, not a hand-over: the post below wakes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(PostThreadMessage(id, WM_USER + 2, 0, 0));
    worker.join();
}

TEST(ThreadQueue, PostToUnknownOrEndedThreadFailsWith1444)
{
    DWORD ended = 0;
    OnFreshThread([&] { ended = GetCurrentThreadId(); });
    // Three ids to try: 0, an arbitrary high number, and the id of a thread already joined.
    const DWORD ids[] = {0, 0xFFFFFFF0u, ended};
    for (DWORD id : ids) {
        // Cleared first, so the check proves that the failed post set the error.
        SetLastError(0);
        EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0)) << id;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID)) << id;
    }
}

TEST(ThreadQueue, ThreadIdsAreOwnAndUnique)
{
    // Eight other threads plus this one. After sorting, adjacent_find finds any repeated id, and
    // the count check rules out an id of 0.
    std::vector<DWORD> ids(8);
    std::vector<std::thread> threads;
    for (auto& id : ids)
        threads.emplace_back([&id] { id = GetCurrentThreadId(); });
    for (auto& t : threads)
        t.join();
    ids.push_back(GetCurrentThreadId());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
    // Stable for the thread's life.
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}
