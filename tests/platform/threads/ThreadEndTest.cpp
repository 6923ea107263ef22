// A thread handle is signalled when the thread has ended: its clean-up by the C
// library (thread-local objects, the libraries' thread data) is over.
#include <gtest/gtest.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/threads/ThreadApi.h"

extern char** environ;

namespace
{

std::atomic<int> g_cleanedUp{0};

// The last user code a thread runs: a library's per-thread data is freed here.
// It takes a moment, as freeing a library's data does, so a waiter woken before
// it ran would find it not done.
void SlowCleanUp(void*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    g_cleanedUp.fetch_add(1);
}

TEST(ThreadEnd, TheHandleIsSignalledOnlyAfterTheThreadsCleanUp)
{
    static pthread_key_t key;
    static const int made = pthread_key_create(&key, &SlowCleanUp);
    ASSERT_EQ(made, 0);
    const int before = g_cleanedUp.load();
    for (int round = 1; round <= 3; ++round) {
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID) -> DWORD {
                pthread_setspecific(key, &g_cleanedUp);
                return 0;
            },
            nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(g_cleanedUp.load(), before + round) << "the handle was signalled before the thread's clean-up";
        CloseHandle(thread);
    }
}

// A clean-up that runs until the test lets it end, and says when it has begun.
struct HeldCleanUpGate {
    std::mutex lock;
    std::condition_variable cv;
    bool begun = false;
    bool open = false;
    bool done = false;
};
HeldCleanUpGate g_gate;

void HeldCleanUp(void*)
{
    std::unique_lock<std::mutex> lock(g_gate.lock);
    g_gate.begun = true;
    g_gate.cv.notify_all();
    g_gate.cv.wait(lock, [] { return g_gate.open; });
    g_gate.done = true;
}

// One thread's slow clean-up holds back its own handle only: the threads that
// end after it are waited for while it is still at its clean-up.
TEST(ThreadEnd, ASlowCleanUpHoldsBackOnlyItsOwnThreadsHandle)
{
    static pthread_key_t key;
    static const int made = pthread_key_create(&key, &HeldCleanUp);
    ASSERT_EQ(made, 0);
    {
        std::lock_guard<std::mutex> guard(g_gate.lock);
        g_gate.begun = g_gate.open = g_gate.done = false;
    }
    HANDLE slow = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            pthread_setspecific(key, &g_gate);
            return 0;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(slow, nullptr);
    {
        std::unique_lock<std::mutex> lock(g_gate.lock);
        g_gate.cv.wait(lock, [] { return g_gate.begun; });
    }
    constexpr int kQuick = 20;
    std::vector<HANDLE> quick;
    for (int i = 0; i < kQuick; ++i) {
        quick.push_back(CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr));
        ASSERT_NE(quick.back(), nullptr);
    }
    // The bound only ends a failing run: the slow clean-up goes on until released.
    int signalled = 0;
    while (signalled < kQuick && WaitForSingleObject(quick[signalled], 20000) == WAIT_OBJECT_0)
        ++signalled;
    EXPECT_EQ(signalled, kQuick) << "the quick threads' handles waited for another thread's clean-up";
    EXPECT_EQ(WaitForSingleObject(slow, 0), WAIT_TIMEOUT) << "signalled before its own clean-up ended";
    {
        std::lock_guard<std::mutex> guard(g_gate.lock);
        g_gate.open = true;
        g_gate.cv.notify_all();
    }
    ASSERT_EQ(WaitForSingleObject(slow, INFINITE), WAIT_OBJECT_0);
    {
        std::lock_guard<std::mutex> guard(g_gate.lock);
        EXPECT_TRUE(g_gate.done) << "the handle was signalled before the thread's clean-up";
    }
    for (HANDLE h : quick)
        CloseHandle(h);
    CloseHandle(slow);
}

// A process that waits for its thread and returns from main(), while Qt's data of
// that thread is freed at the thread's end: it must never die at its exit.
TEST(ThreadEnd, AProcessThatWaitedForItsThreadsEndsCleanly)
{
    constexpr int kRuns = 200;
    constexpr int kAtOnce = 4;
    std::string child = R8_THREAD_END_CHILD;
    char* argv[] = {child.data(), nullptr};
    // The child's leaks are not what is looked at here: its exit is, and the
    // leak check would only make each run slower.
    std::vector<std::string> env{"ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int died = 0;
    std::string statuses;
    for (int run = 0; run < kRuns; run += kAtOnce) {
        std::vector<pid_t> pids;
        for (int i = 0; i < kAtOnce; ++i) {
            pid_t pid = -1;
            ASSERT_EQ(posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv, envp.data()), 0);
            pids.push_back(pid);
        }
        for (pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++died;
                statuses += " " + std::to_string(status);
            }
        }
    }
    EXPECT_EQ(died, 0) << "of " << kRuns << " runs; wait statuses:" << statuses;
}

} // namespace
