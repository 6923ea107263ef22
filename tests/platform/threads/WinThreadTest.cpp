/*
 * Tests the thread layer behind CWinThread, AfxBeginThread, CreateThread and the suspend, resume,
 * wait, close and priority calls. While one of the thread classes runs, g_record points at the
 * test's Record, and those classes write what they saw into it. The test reads the Record only
 * after waiting on the thread's handle. Class threads dispatch posted messages through their
 * message maps, and the tests check that messages posted before resume and during InitInstance are
 * kept and delivered in order. Worker and plain threads are checked for their ids, priorities,
 * suspend counts, closed handles and timed-out waits.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/threads/Clock.h"
#include "platform/threads/WinThread.h"
#include "tests/support/TempImage.h"

namespace
{

// Thread message numbers routed by CSampleBase's message map.
constexpr UINT WM_SAMPLE_READ = 0x69A;
constexpr UINT WM_SAMPLE_STOP = 0x69B;

// What the thread classes below saw, read by the tests after the thread ended.
struct Record {
    // Guards events only; frames is pushed to without it, from the sample thread alone.
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<LPARAM> frames;
    DWORD idSeen = 0;
    CWinThread* objectSeen = nullptr;
    // Set once InitInstance begins, so the test can post while initialization is still running.
    std::promise<void> initStarted;
    // InitInstance blocks on this until the test releases it.
    std::shared_future<void> initRelease;

    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> g(lock);
        events.push_back(e);
    }
};
// Each test points this at its own Record before starting a thread.
Record* g_record = nullptr;

// A base thread class whose map names a virtual handler, as the acquisition
// thread's base does; the subclass answers by overriding it.
class CSampleBase : public CWinThread
{
    DECLARE_DYNCREATE(CSampleBase)
public:
    // Records the id and the CWinThread object the new thread sees, then holds initialization
    // until released, so that posts arrive during it.
    BOOL InitInstance() override
    {
        g_record->idSeen = GetCurrentThreadId();
        g_record->objectSeen = AfxGetThread();
        g_record->initStarted.set_value();
        g_record->initRelease.wait();
        return TRUE;
    }
    virtual void ReadFrame(WPARAM, LPARAM lParam)
    {
        g_record->Add("base");
        g_record->frames.push_back(lParam);
    }
    // PostQuitMessage(7) ends the thread's message loop; ExitInstance then records "exit".
    void Stop(WPARAM, LPARAM) { PostQuitMessage(7); }
    int ExitInstance() override
    {
        g_record->Add("exit");
        return CWinThread::ExitInstance();
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSampleBase, CWinThread)
BEGIN_MESSAGE_MAP(CSampleBase, CWinThread)
ON_THREAD_MESSAGE(WM_SAMPLE_READ, ReadFrame)
ON_THREAD_MESSAGE(WM_SAMPLE_STOP, Stop)
END_MESSAGE_MAP()

class CSampleDerived : public CSampleBase
{
    DECLARE_DYNCREATE(CSampleDerived)
public:
    // Overriding the virtual handler is enough: the base map's entry reaches this version, so
    // "base" is never recorded.
    void ReadFrame(WPARAM, LPARAM lParam) override { g_record->frames.push_back(lParam); }
    // Swallows one frame number, as a pre-translation that consumes a message.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Returning TRUE consumes frame 99 before dispatch, which is why 99 is missing from the
        // frames.
        if (pMsg->message == WM_SAMPLE_READ && pMsg->lParam == 99) return TRUE;
        return CSampleBase::PreTranslateMessage(pMsg);
    }
};
IMPLEMENT_DYNCREATE(CSampleDerived, CSampleBase)

class CRefusingThread : public CWinThread
{
    DECLARE_DYNCREATE(CRefusingThread)
public:
    // Refusing here must skip Run and go straight to ExitInstance; the events would contain "run"
    // if Run were called.
    BOOL InitInstance() override
    {
        g_record->Add("init");
        return FALSE;
    }
    int Run() override
    {
        g_record->Add("run");
        return 0;
    }
    int ExitInstance() override
    {
        g_record->Add("exit");
        return 5;
    }
};
IMPLEMENT_DYNCREATE(CRefusingThread, CWinThread)

} // namespace

TEST(CWinThread, PostsBeforeResumeAndDuringInitArriveFirstAndInOrder)
{
    Record record;
    g_record = &record;
    std::promise<void> release;
    record.initRelease = release.get_future().share();

    // Created suspended, so the posts below are queued before the thread runs at all.
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CSampleDerived), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->IsKindOf(RUNTIME_CLASS(CSampleBase)));
    // Keeps the object after the thread ends so its handle and fields can still be read; the test
    // deletes it at the end.
    t->m_bAutoDelete = FALSE;
    ASSERT_NE(t->m_nThreadID, 0u);
    ASSERT_NE(t->m_hThread, nullptr);
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_NORMAL);

    // The driver and the dialog post at once, before the thread has run at all.
    for (LPARAM i = 1; i <= 3; ++i)
        ASSERT_TRUE(t->PostThreadMessage(WM_SAMPLE_READ, 0, i));
    // ResumeThread returns the previous suspend count, which is 1 from CREATE_SUSPENDED.
    EXPECT_EQ(t->ResumeThread(), 1u);
    ASSERT_EQ(record.initStarted.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Posted while InitInstance is held: 4, 99 and 5 queue behind 1 to 3, and 99 is swallowed,
    // leaving frames 1 to 5.
    for (LPARAM i : {LPARAM{4}, LPARAM{99}, LPARAM{5}})
        ASSERT_TRUE(PostThreadMessage(t->m_nThreadID, WM_SAMPLE_READ, 0, i));
    release.set_value();
    // STOP is queued last, so every frame is handled before the quit.
    ASSERT_TRUE(t->PostThreadMessage(WM_SAMPLE_STOP, 0, 0));

    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(record.frames, (std::vector<LPARAM>{1, 2, 3, 4, 5}));
    EXPECT_EQ(record.events, std::vector<std::string>{"exit"}); // never the base handler
    EXPECT_EQ(record.idSeen, t->m_nThreadID);
    EXPECT_EQ(record.objectSeen, t);

    // Ended: its queue is gone.
    SetLastError(0);
    EXPECT_FALSE(t->PostThreadMessage(WM_SAMPLE_READ, 0, 6));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    delete t;
}

TEST(CWinThread, InitInstanceFalseRunsExitInstanceAndEnds)
{
    Record record;
    g_record = &record;
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CRefusingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(record.events, (std::vector<std::string>{"init", "exit"}));
    delete t;
}

TEST(CWinThread, RefusesClassesThatAreNotThreads)
{
    SetLastError(0);
    // CCmdTarget does not derive from CWinThread, so no thread is made and the error is
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CCmdTarget)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

namespace
{

struct WorkerSeen {
    DWORD id = 0;
    long hostTid = 0;
    int priority = 0;
    CWinThread* object = nullptr;
};

// Runs on the new thread and records what it sees there: the layer's id, the host's kernel tid,
// its own priority and AfxGetThread's object.
UINT Worker(LPVOID param)
{
    auto* seen = static_cast<WorkerSeen*>(param);
    seen->id = GetCurrentThreadId();
    seen->hostTid = static_cast<long>(syscall(SYS_gettid));
    seen->priority = GetThreadPriority(GetCurrentThread());
    seen->object = AfxGetThread();
    return 0;
}

} // namespace

TEST(CWinThread, WorkerFunctionsRunWithOwnIdsAndPriority)
{
    const int priorities[] = {THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_IDLE};
    WorkerSeen seen[3];
    CWinThread* threads[3];
    for (int i = 0; i < 3; ++i) {
        // Each worker gets a different priority. It is created suspended so that m_bAutoDelete can
        // be cleared before the thread can end and delete its object.
        threads[i] = AfxBeginThread(Worker, &seen[i], priorities[i], 0, CREATE_SUSPENDED);
        ASSERT_NE(threads[i], nullptr);
        threads[i]->m_bAutoDelete = FALSE;
        threads[i]->ResumeThread();
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(WaitForSingleObject(threads[i]->m_hThread, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(seen[i].id, threads[i]->m_nThreadID);
        // The layer's thread id is its own numbering, not the host's tid.
        EXPECT_NE(static_cast<long>(seen[i].id), seen[i].hostTid);
        EXPECT_EQ(seen[i].priority, priorities[i]);
        EXPECT_EQ(seen[i].object, threads[i]);
        EXPECT_NE(seen[i].id, GetCurrentThreadId());
    }
    EXPECT_NE(seen[0].id, seen[1].id);
    EXPECT_NE(seen[1].id, seen[2].id);
    for (auto* t : threads)
        delete t;
}

namespace
{

// Holds a started thread until the test opens it; runs counts entries into a body and finished
// counts exits.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
};

DWORD GatedBody(LPVOID param)
{
    auto* gate = static_cast<Gate*>(param);
    gate->runs.fetch_add(1);
    gate->opened.wait();
    gate->finished.fetch_add(1);
    return 0;
}

DWORD CountingBody(LPVOID param)
{
    static_cast<Gate*>(param)->runs.fetch_add(1);
    return 0;
}

} // namespace

TEST(CreateThread, SuspendCountsMustReachZeroBeforeTheThreadRuns)
{
    Gate gate;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, CountingBody, &gate, CREATE_SUSPENDED, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    // Posting works while suspended: the queue exists from creation.
    EXPECT_TRUE(PostThreadMessage(id, WM_USER, 0, 0));
    // SuspendThread returns the previous count, 1, and raises it to 2. ResumeThread then returns 2
    // and leaves 1, so the thread still must not run.
    EXPECT_EQ(SuspendThread(h), 1u);
    EXPECT_EQ(ResumeThread(h), 2u);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(gate.runs.load(), 0);
    // The count drops from 1 to 0 and the thread starts.
    EXPECT_EQ(ResumeThread(h), 1u);
    ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(gate.runs.load(), 1);
    // Resuming a thread that has ended reports 0.
    EXPECT_EQ(ResumeThread(h), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(CreateThread, SuspendingAnotherRunningThreadIsRefused)
{
    Gate gate;
    HANDLE h = CreateThread(nullptr, 0, GatedBody, &gate, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // Waits until the body has started, so the thread is running and not still suspended.
    while (gate.runs.load() == 0)
        std::this_thread::yield();
    SetLastError(0);
    // Suspending a running thread other than the caller is refused with 0xFFFFFFFF and
    // ERROR_NOT_SUPPORTED.
    EXPECT_EQ(SuspendThread(h), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    gate.open.set_value();
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
}

namespace
{

DWORD SelfSuspending(LPVOID param)
{
    auto* gate = static_cast<Gate*>(param);
    gate->runs.fetch_add(1);
    // The thread suspends itself; the second increment happens only after the test resumes it.
    SuspendThread(GetCurrentThread());
    gate->runs.fetch_add(1);
    return 0;
}

} // namespace

TEST(CreateThread, ThreadCanSuspendItselfUntilResumed)
{
    Gate gate;
    HANDLE h = CreateThread(nullptr, 0, SelfSuspending, &gate, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // Resume only counts once the thread has suspended itself.
    while (ResumeThread(h) != 1u)
        std::this_thread::yield();
    ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(gate.runs.load(), 2);
    CloseHandle(h);
}

namespace
{

struct SelfClose {
    HANDLE handle = nullptr;
    std::promise<void> handleKnown;
    BOOL closed = FALSE;
    std::promise<void> done;
};

// Waits until the creator has stored the handle, then closes its own thread handle from inside the
// thread.
DWORD ClosesOwnHandle(LPVOID param)
{
    auto* s = static_cast<SelfClose*>(param);
    s->handleKnown.get_future().wait();
    s->closed = CloseHandle(s->handle);
    s->done.set_value();
    return 0;
}

} // namespace

TEST(CreateThread, ClosingTheHandleLeavesTheThreadRunning)
{
    Gate gate;
    HANDLE h = CreateThread(nullptr, 0, GatedBody, &gate, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(CloseHandle(h));
    // The stale handle reaches nothing, not even after new handles are made.
    HANDLE other = CreateThread(nullptr, 0, CountingBody, &gate, CREATE_SUSPENDED, nullptr);
    EXPECT_NE(other, h);
    SetLastError(0);
    // The closed handle fails the wait with ERROR_INVALID_HANDLE, although the thread it named is
    // still running and a new handle has since been made.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    gate.open.set_value();
    ResumeThread(other);
    EXPECT_EQ(WaitForSingleObject(other, 10000), WAIT_OBJECT_0);
    CloseHandle(other);
    // The first thread ran on past its closed handle and finished by itself.
    while (gate.finished.load() < 1)
        std::this_thread::yield();

    SelfClose s;
    s.handle = CreateThread(nullptr, 0, ClosesOwnHandle, &s, 0, nullptr);
    ASSERT_NE(s.handle, nullptr);
    s.handleKnown.set_value();
    ASSERT_EQ(s.done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(s.closed);
}

namespace
{

// read blocks until the write end is closed, then returns 0 at end of file.
DWORD ReadsPipe(LPVOID param)
{
    char c;
    // Blocks until the write end is closed.
    return static_cast<DWORD>(read(*static_cast<int*>(param), &c, 1));
}

} // namespace

TEST(WaitForSingleObject, ThreadStuckInBlockingCallEndsWhenWokenLater)
{
    r8test::TempImage image;
    // The bench clock rate stays at 20 through the loop and is set back to 1 before the checks.
    image.SetBench("clock", "rate", "20");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    HANDLE h = CreateThread(nullptr, 0, ReadsPipe, &fds[0], 0, nullptr);
    ASSERT_NE(h, nullptr);
    // The shutdown loop: up to six waits of 1000 ms; the call is ended after two.
    std::vector<DWORD> results;
    // Two waits time out, and the write end is closed after the second, so a later wait sees the
    // thread end: results then reads timeout, timeout, then object.
    for (int attempt = 0; attempt < 6; ++attempt) {
        const DWORD before = GetTickCount();
        const DWORD r = WaitForSingleObject(h, 1000);
        results.push_back(r);
        if (r == WAIT_OBJECT_0) break;
        // A timed-out wait must have lasted the full 1000 ticks of GetTickCount; the unsigned
        // subtraction stays correct across a wraparound.
        EXPECT_GE(GetTickCount() - before, 1000u);
        if (attempt == 1) close(fds[1]);
    }
    image.SetBench("clock", "rate", "1");
    ASSERT_GE(results.size(), 3u);
    EXPECT_EQ(results[0], WAIT_TIMEOUT);
    EXPECT_EQ(results[1], WAIT_TIMEOUT);
    EXPECT_EQ(results.back(), WAIT_OBJECT_0);
    close(fds[0]);
    CloseHandle(h);
}

struct PriorityCase {
    int value;
    BOOL accepted;
};

TEST(SetThreadPriority, AcceptsTheDeviceLevelsOnly)
{
    // 0 through 7 are accepted and read back. -1, 8, -15 and 15 are refused with
    // ERROR_INVALID_PARAMETER, on the suspended thread and on the calling one alike.
    const PriorityCase cases[] = {{0, TRUE}, {1, TRUE}, {2, TRUE},   {3, TRUE},  {4, TRUE},    {5, TRUE},
                                  {6, TRUE}, {7, TRUE}, {-1, FALSE}, {8, FALSE}, {-15, FALSE}, {15, FALSE}};
    Gate gate;
    HANDLE h = CreateThread(nullptr, 0, CountingBody, &gate, CREATE_SUSPENDED, nullptr);
    for (HANDLE target : {h, GetCurrentThread()}) {
        for (const auto& c : cases) {
            SetLastError(0);
            EXPECT_EQ(SetThreadPriority(target, c.value), c.accepted) << c.value;
            if (c.accepted)
                EXPECT_EQ(GetThreadPriority(target), c.value);
            else
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
    }
    // Puts the caller's priority back, so later tests do not inherit it.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    ResumeThread(h);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    // After CloseHandle, h names nothing: setting the priority fails and reading it gives
    // THREAD_PRIORITY_ERROR_RETURN.
    EXPECT_FALSE(SetThreadPriority(h, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN);
}
