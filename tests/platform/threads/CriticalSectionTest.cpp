/*
 * Tests the platform's CRITICAL_SECTION calls: recursive entry, release after matching leaves,
 * re-entry from a nested message loop while another thread waits, use after delete, and a leave by
 * a thread that does not own the section. TryFromOtherThread probes the lock from a new thread,
 * because the owner itself would always get it again. The frame test shares a FrameScene through
 * g_scene with a CWinThread subclass. The UI thread's handler holds the section while a worker
 * blocks and a second posted message re-enters inside the nested loop. The shared log then fixes
 * the order of these events.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads/CriticalSection.h"
#include "platform/threads/WinThread.h"

namespace
{

// If the probe gets the section it leaves at once, so the owner's entry count is the same
// afterwards.
BOOL TryFromOtherThread(CRITICAL_SECTION* cs)
{
    return std::async(std::launch::async,
                      [cs] {
                          BOOL got = TryEnterCriticalSection(cs);
                          if (got) LeaveCriticalSection(cs);
                          return got;
                      })
        .get();
}

} // namespace

// Worked example, depth 5: enters at i 0, 2, 4 and tries at 1, 3, giving a count of 5. After four
// leaves another thread still fails; after the fifth it succeeds.
TEST(CriticalSection, ReleasedOnlyAfterAsManyLeavesAsEnters)
{
    for (int depth : {1, 2, 5}) {
        CRITICAL_SECTION cs;
        InitializeCriticalSection(&cs);
        for (int i = 0; i < depth; ++i) {
            if (i % 2)
                EXPECT_TRUE(TryEnterCriticalSection(&cs));
            else
                EnterCriticalSection(&cs);
        }
        for (int i = 0; i < depth; ++i) {
            EXPECT_FALSE(TryFromOtherThread(&cs)) << "depth " << depth << " after " << i << " leaves";
            LeaveCriticalSection(&cs);
        }
        EXPECT_TRUE(TryFromOtherThread(&cs)) << "depth " << depth;
        DeleteCriticalSection(&cs);
    }
}

namespace
{

constexpr UINT WM_FRAME_READY = 0x6C6;

// The frame lock scenario: the UI thread holds the lock in its frame handler and
// runs a nested loop (a modal box) in which another frame message enters again,
// while the acquisition thread waits for the same lock.
struct FrameScene {
    // The single lock every handler call and the worker contend for.
    CRITICAL_SECTION cs;
    // Guards log, which both the UI thread and the worker append to.
    std::mutex logLock;
    std::vector<std::string> log;
    std::promise<void> outerHeld;
    std::shared_future<void> workerWaiting;
    bool innerDone = false;

    void Add(const char* e)
    {
        std::lock_guard<std::mutex> g(logLock);
        log.push_back(e);
    }
};
// The message-map handler has no other path to the test's scene, so the test sets this before
// starting the thread.
FrameScene* g_scene = nullptr;

class CFrameThread : public CWinThread
{
    DECLARE_DYNCREATE(CFrameThread)
public:
    BOOL InitInstance() override { return TRUE; }
    void OnFrameReady(WPARAM nested, LPARAM)
    {
        // The nested call enters here a second time on the same thread, so it must succeed while
        // the outer call still holds the section.
        EnterCriticalSection(&g_scene->cs);
        if (!nested) {
            g_scene->Add("outer enter");
            g_scene->outerHeld.set_value();
            // Pumps only after the worker has failed its try and is about to block, so the inner
            // entry happens with a waiter present.
            g_scene->workerWaiting.wait();
            // PumpMessage returns FALSE on WM_QUIT, which also ends this loop.
            while (!g_scene->innerDone && PumpMessage()) {
            }
            g_scene->Add("outer leave");
        } else {
            g_scene->Add("inner enter");
            g_scene->innerDone = true;
        }
        LeaveCriticalSection(&g_scene->cs);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFrameThread, CWinThread)
BEGIN_MESSAGE_MAP(CFrameThread, CWinThread)
ON_THREAD_MESSAGE(WM_FRAME_READY, OnFrameReady)
END_MESSAGE_MAP()

} // namespace

TEST(CriticalSection, ReentryInNestedLoopWhileWorkerWaits)
{
    FrameScene scene;
    g_scene = &scene;
    InitializeCriticalSection(&scene.cs);
    std::promise<void> workerWaiting;
    scene.workerWaiting = workerWaiting.get_future().share();

    CWinThread* ui = AfxBeginThread(RUNTIME_CLASS(CFrameThread));
    ASSERT_NE(ui, nullptr);
    // Keeps the thread object after its thread ends, so m_hThread can be waited on and the delete
    // below is the only one.
    ui->m_bAutoDelete = FALSE;
    ASSERT_TRUE(ui->PostThreadMessage(WM_FRAME_READY, 0, 0));
    ASSERT_EQ(scene.outerHeld.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    auto worker = std::async(std::launch::async, [&] {
        // Held by the UI thread: the worker cannot get it now and must wait.
        EXPECT_FALSE(TryEnterCriticalSection(&scene.cs));
        workerWaiting.set_value();
        EnterCriticalSection(&scene.cs);
        scene.Add("worker enter");
        LeaveCriticalSection(&scene.cs);
    });
    // Runs inside the outer handler's pump; the worker can only get the section after the outer
    // call leaves.
    ASSERT_TRUE(ui->PostThreadMessage(WM_FRAME_READY, 1, 0));
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "deadlock";
    worker.get();

    ui->PostThreadMessage(WM_QUIT, 0, 0);
    ASSERT_EQ(WaitForSingleObject(ui->m_hThread, 10000), WAIT_OBJECT_0);
    delete ui;
    // The worker's entry comes last: neither the inner re-entry nor the outer leave waited behind
    // it.
    EXPECT_EQ(scene.log, (std::vector<std::string>{"outer enter", "inner enter", "outer leave", "worker enter"}));
    DeleteCriticalSection(&scene.cs);
}

// After DeleteCriticalSection the section still excludes other threads; debug builds report the
// use on stderr, and release builds print nothing.
TEST(CriticalSection, DeletedSectionStillExcludesAndIsReportedInDebugBuilds)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    DeleteCriticalSection(&cs);
    ::testing::internal::CaptureStderr();
    EnterCriticalSection(&cs);
    const std::string report = ::testing::internal::GetCapturedStderr();
#ifndef NDEBUG
    EXPECT_NE(report.find("after DeleteCriticalSection"), std::string::npos) << report;
#else
    EXPECT_EQ(report, "");
#endif
    EXPECT_FALSE(TryFromOtherThread(&cs));
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(TryFromOtherThread(&cs));
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, LeaveByAThreadThatDoesNotOwnItChangesNothing)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    ::testing::internal::CaptureStderr();
    // Stderr is captured only to keep any report out of the test output; the leave itself must be
    // ignored.
    std::async(std::launch::async, [&cs] { LeaveCriticalSection(&cs); }).get();
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(TryFromOtherThread(&cs));
    // The owner's own leave is still needed to release the section.
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}
