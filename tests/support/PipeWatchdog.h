// Test helper: a step that must end at once although named pipes lie where it
// reads or writes. Made before the step and ended after it, on the step's own
// thread. A step still running after a second while a thread of the process
// waits on a named pipe (in its open, for the other end, or in a read of one of
// the given pipes) fails the test; the pipes are then opened, given a byte and
// closed from the other end until it ends, so the test ends too (SIGPIPE is
// ignored meanwhile: a writer let through meets no reader). A step that is
// only slow (a loaded machine's syncs, or threads that run and wait on
// nothing) fails only after ten seconds. What a thread waits on is told by the
// kernel (its wchan); where the kernel names no thread's wait, which a thread
// of the watchdog's own that always waits shows, any step still running after
// a second fails. A failure, not a timed assertion: a step that ends in time
// checks nothing here.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace r8test
{

class PipeWatchdog
{
public:
    PipeWatchdog(std::string what, std::vector<std::string> pipes)
        : m_what(std::move(what)), m_pipes(std::move(pipes)), m_pipeAction(::signal(SIGPIPE, SIG_IGN))
    {
        m_probe = std::thread([this] {
            m_probeId = static_cast<pid_t>(::syscall(SYS_gettid));
            std::unique_lock<std::mutex> guard(m_lock);
            m_ended.wait(guard, [this] { return m_done; });
        });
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
        m_probe.join();
        ::signal(SIGPIPE, m_pipeAction);
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    // How often the watchdog has looked at the threads after the first second.
    int Looks() const { return m_looks.load(); }

private:
    struct Thread {
        char state = '?'; // 'R' running or runnable; '?' gone meanwhile
        std::string wchan;
        long firstArgument = -1; // of the system call it is in; -1 unknown
    };

    static Thread Look(const std::string& task)
    {
        Thread t;
        std::ifstream stat(task + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size()) t.state = line[close + 2];
        std::ifstream wchan(task + "/wchan");
        std::getline(wchan, t.wchan);
        std::ifstream call(task + "/syscall");
        long number = -1;
        std::string argument;
        // Any width: a 32-bit process under an emulator sees the host's words.
        if (call >> number >> argument && argument.rfind("0x", 0) == 0) {
            const unsigned long long value = std::strtoull(argument.c_str() + 2, nullptr, 16);
            if (value <= 0x7fffffffull) t.firstArgument = static_cast<long>(value);
        }
        return t;
    }

    static bool Waits(const Thread& t) { return t.state != 'R' && t.state != '?'; }
    static bool Named(const Thread& t) { return !t.wchan.empty() && t.wchan != "0"; }

    // Whether descriptor `fd` of this process is one of the watched pipes.
    bool Watched(long fd) const
    {
        struct stat open {
        };
        if (fd < 0 || ::stat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &open) != 0) return false;
        for (const std::string& pipe : m_pipes) {
            struct stat st {
            };
            if (::stat(pipe.c_str(), &st) == 0 && st.st_dev == open.st_dev && st.st_ino == open.st_ino) return true;
        }
        return false;
    }

    // Whether a thread waits on a named pipe: in an open, for its other end (the
    // kernel's wait_for_partner), or in a read or write of a watched pipe (a
    // wait of the kernel's pipe code: pipe_read, anon_pipe_read, pipe_wait...).
    // `named` tells whether the kernel names waits: the probe, which always
    // waits, shows one. Before it is seen waiting (a loaded machine), neither is
    // known.
    bool WaitsForAPipe(bool& named, bool& hidden) const
    {
        named = hidden = false;
        DIR* tasks = ::opendir("/proc/self/task");
        if (!tasks) return false;
        bool waits = false;
        while (const dirent* e = ::readdir(tasks)) {
            if (e->d_name[0] == '.') continue;
            const Thread t = Look(std::string("/proc/self/task/") + e->d_name);
            if (!Waits(t)) continue; // a running thread waits on nothing
            if (std::to_string(m_probeId.load()) == e->d_name) {
                named = Named(t);
                hidden = !named;
            }
            waits = waits || t.wchan == "wait_for_partner" ||
                    (t.wchan.find("pipe_") != std::string::npos && Watched(t.firstArgument));
        }
        ::closedir(tasks);
        return waits;
    }

    void LetThrough() const
    {
        for (const std::string& pipe : m_pipes) {
            const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            const char byte = 0;
            (void)!::write(fd, &byte, 1);
            ::close(fd);
        }
    }

    void Watch()
    {
        const auto started = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_ended.wait_for(guard, std::chrono::seconds(1), [this] { return m_done; })) return;
        bool failed = false;
        do {
            if (!failed) {
                bool named = false, hidden = false;
                const bool waits = WaitsForAPipe(named, hidden);
                const bool overdue = std::chrono::steady_clock::now() - started > std::chrono::seconds(10);
                if (waits || hidden || overdue) {
                    ADD_FAILURE() << m_what << (waits ? ": waits on a named pipe after a second" : ": still running");
                    failed = true;
                }
                ++m_looks;
            }
            if (failed) LetThrough();
        } while (!m_ended.wait_for(guard, std::chrono::milliseconds(20), [this] { return m_done; }));
    }

    std::string m_what;
    std::vector<std::string> m_pipes;
    sighandler_t m_pipeAction;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    std::atomic<pid_t> m_probeId{0};
    std::atomic<int> m_looks{0};
    std::thread m_probe;
    std::thread m_thread;
};

} // namespace r8test
