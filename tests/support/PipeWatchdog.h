// Test helper: a step that must end at once although named pipes lie where it
// reads or writes. Made before the step and ended after it, on the step's own
// thread. A step still running after a second while a thread of the process
// waits in the open of a named pipe for its other end fails the test; the
// pipes are then opened and closed from the other end until it ends, so the
// test ends too (SIGPIPE is ignored meanwhile: a writer let through meets no
// reader). A step that is only slow (a loaded machine's syncs) fails only
// after ten seconds; where the kernel does not say where threads wait, any step
// still running after a second fails. A failure, not a timed assertion: a step
// that ends in time checks nothing here.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace r8test {

class PipeWatchdog {
public:
    PipeWatchdog(std::string what, std::vector<std::string> pipes)
        : m_what(std::move(what)), m_pipes(std::move(pipes)), m_pipeAction(::signal(SIGPIPE, SIG_IGN))
    {
        m_thread = std::thread([this] { Watch(); });
    }
    ~PipeWatchdog()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
        ::signal(SIGPIPE, m_pipeAction);
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

private:
    // Whether a thread of this process waits in the open of a named pipe for
    // its other end (the kernel's wait_for_partner); `known` is false when the
    // kernel names no thread's wait at all.
    static bool WaitsForAPipe(bool& known)
    {
        known = false;
        DIR* tasks = ::opendir("/proc/self/task");
        if (!tasks) return false;
        bool waits = false;
        while (const dirent* e = ::readdir(tasks)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/wchan");
            std::string wchan;
            std::getline(in, wchan);
            known = known || (!wchan.empty() && wchan != "0");
            waits = waits || wchan == "wait_for_partner";
        }
        ::closedir(tasks);
        return waits;
    }

    void Watch()
    {
        const auto started = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_ended.wait_for(guard, std::chrono::seconds(1), [this] { return m_done; })) return;
        bool failed = false;
        do {
            if (!failed) {
                bool known = false;
                const bool waits = WaitsForAPipe(known);
                const bool overdue = std::chrono::steady_clock::now() - started > std::chrono::seconds(10);
                if (waits || !known || overdue) {
                    ADD_FAILURE() << m_what << (waits ? ": waits on a named pipe after a second" : ": still running");
                    failed = true;
                }
            }
            if (failed) {
                for (const std::string& pipe : m_pipes) {
                    const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) ::close(fd);
                }
            }
        } while (!m_ended.wait_for(guard, std::chrono::milliseconds(20), [this] { return m_done; }));
    }

    std::string m_what;
    std::vector<std::string> m_pipes;
    sighandler_t m_pipeAction;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

}  // namespace r8test
