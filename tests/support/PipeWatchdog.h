// Test helper: a step that must end at once although named pipes lie where it
// reads or writes. Made before the step and ended after it, on the step's own
// thread: a step still running after a second fails the test, and the pipes
// are then opened and closed from the other end until it ends, so the test
// ends too (SIGPIPE is ignored meanwhile: a writer let through meets no
// reader). A failure, not a timed assertion: a step that ends in time checks
// nothing here.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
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
    void Watch()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_ended.wait_for(guard, std::chrono::seconds(1), [this] { return m_done; })) return;
        ADD_FAILURE() << m_what << ": still waiting after a second";
        while (!m_ended.wait_for(guard, std::chrono::milliseconds(20), [this] { return m_done; })) {
            for (const std::string& pipe : m_pipes) {
                const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
        }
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
