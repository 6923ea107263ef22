// PostThreadMessage to a CWinThread and dispatch through its message map: the
// round trip of 10 000 messages, against a plain mutex + condition variable queue
// carrying the same payload to a thread that calls a function per item. Also the
// cost of posting alone into a queue that already holds 1 000 or 16 000 messages:
// it must not grow with the backlog.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "bench/support/Ratios.h"
#include "platform/threads/Event.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/threads/WinThread.h"

namespace
{

constexpr int kMessages = 10000;
constexpr UINT WM_BENCH_ITEM = 0x6D0;
constexpr UINT WM_BENCH_BATCH_DONE = 0x6D1;

// Counts items; at the end of a batch sets the event the poster waits on.
class CBenchThread : public CWinThread
{
    DECLARE_DYNCREATE(CBenchThread)
public:
    BOOL InitInstance() override { return TRUE; }
    void OnItem(WPARAM, LPARAM lParam) { m_sum += lParam; }
    void OnBatchDone(WPARAM, LPARAM event) { SetEvent(reinterpret_cast<HANDLE>(event)); }
    LPARAM m_sum = 0;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBenchThread, CWinThread)
BEGIN_MESSAGE_MAP(CBenchThread, CWinThread)
ON_THREAD_MESSAGE(WM_BENCH_ITEM, OnItem)
ON_THREAD_MESSAGE(WM_BENCH_BATCH_DONE, OnBatchDone)
END_MESSAGE_MAP()

void PostThreadMessageRoundTrip(benchmark::State& state)
{
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CBenchThread));
    thread->m_bAutoDelete = FALSE;
    HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i)
            thread->PostThreadMessage(WM_BENCH_ITEM, 0, i);
        thread->PostThreadMessage(WM_BENCH_BATCH_DONE, 0, reinterpret_cast<LPARAM>(done));
        WaitForSingleObject(done, INFINITE);
    }
    thread->PostThreadMessage(WM_QUIT, 0, 0);
    WaitForSingleObject(thread->m_hThread, INFINITE);
    delete thread;
    CloseHandle(done);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
// Both threads' processor time: the taking thread dispatches each message.
BENCHMARK(PostThreadMessageRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Reference: the least a thread queue can do with std primitives.
struct PlainQueue {
    std::mutex lock;
    std::condition_variable cv;
    std::deque<std::pair<int, long>> items;
};

void PlainQueueRoundTrip(benchmark::State& state)
{
    PlainQueue q;
    std::atomic<long> sum{0};
    std::mutex doneLock;
    std::condition_variable doneCv;
    bool batchDone = false;
    std::thread consumer([&] {
        for (;;) {
            std::pair<int, long> item;
            {
                std::unique_lock<std::mutex> l(q.lock);
                q.cv.wait(l, [&] { return !q.items.empty(); });
                item = q.items.front();
                q.items.pop_front();
            }
            if (item.first == 2) return;
            if (item.first == 1) {
                std::lock_guard<std::mutex> l(doneLock);
                batchDone = true;
                doneCv.notify_one();
                continue;
            }
            sum.fetch_add(item.second, std::memory_order_relaxed);
        }
    });
    auto post = [&](int kind, long value) {
        {
            std::lock_guard<std::mutex> l(q.lock);
            q.items.emplace_back(kind, value);
        }
        q.cv.notify_one();
    };
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i)
            post(0, i);
        post(1, 0);
        std::unique_lock<std::mutex> l(doneLock);
        doneCv.wait(l, [&] { return batchDone; });
        batchDone = false;
    }
    post(2, 0);
    consumer.join();
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(PlainQueueRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Posts a batch of thread messages to this thread's own queue while it already
// holds a backlog of N (filled once, before the timing): every post of the batch
// meets the whole backlog. The batch is taken off again outside the timing, from
// the front, so the backlog is the same at every iteration.
constexpr int kBatch = 4000;

void PostIntoBacklog(benchmark::State& state)
{
    const int backlog = static_cast<int>(state.range(0));
    const DWORD self = GetCurrentThreadId();
    MSG msg;
    for (int i = 0; i < backlog; ++i)
        ::PostThreadMessage(self, WM_BENCH_ITEM, 0, i);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            ::PostThreadMessage(self, WM_BENCH_ITEM, 0, i);
        state.PauseTiming();
        for (int i = 0; i < kBatch; ++i)
            ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        state.ResumeTiming();
    }
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(PostIntoBacklog)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {
            {"posting per message, 16k/1k backlog", "PostIntoBacklog/16000/real_time", "PostIntoBacklog/1000/real_time",
             1.5},
            {"CWinThread messages / plain queue", "PostThreadMessageRoundTrip/process_time/real_time",
             "PlainQueueRoundTrip/process_time/real_time", 2.5},
        });
}
