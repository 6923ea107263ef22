// The watchdog of the steps that meet named pipes: a step that waits on a pipe
// fails and is let through; a step whose threads are only busy (a loaded
// machine) is not taken for one.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/PipeWatchdog.h"
#include "tests/support/TempImage.h"

namespace
{

enum class Step { Busy, OpensAPipe, ReadsAPipe };

struct Case {
    Step step;
    const char* name;
    const char* failure; // "" when the step must pass
};

const Case kCases[] = {
    {Step::Busy, "Busy", ""},
    {Step::OpensAPipe, "OpensAPipe", "step: waits on a named pipe after a second"},
    {Step::ReadsAPipe, "ReadsAPipe", "step: waits on a named pipe after a second"},
};

// Lets a step through the pipe after twenty seconds whatever the watchdog
// does, so a watchdog that misses the wait fails the test instead of hanging it.
class Rescue
{
public:
    explicit Rescue(std::string pipe) : m_pipe(std::move(pipe))
    {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> guard(m_lock);
            if (m_ended.wait_for(guard, std::chrono::seconds(20), [this] { return m_done; })) return;
            ADD_FAILURE() << "the watchdog did not let the step through";
            const int fd = ::open(m_pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            const char byte = 0;
            if (fd < 0) return;
            (void)!::write(fd, &byte, 1);
            ::close(fd);
        });
    }
    ~Rescue()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }

private:
    std::string m_pipe;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

class PipeWatchdogSteps : public ::testing::TestWithParam<Case>
{
};

TEST_P(PipeWatchdogSteps, FailOnlyAWaitOnAPipe)
{
    r8test::TempImage image;
    const std::string pipe = image.Host("Flash Disk/step.pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ::testing::TestPartResultArray results;
    int looks = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        Rescue rescue(pipe);
        r8test::PipeWatchdog watchdog("step", {pipe});
        switch (GetParam().step) {
        case Step::Busy: {
            // Runs, never waits, until the watchdog has looked a few times.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            volatile unsigned long spins = 0;
            while (watchdog.Looks() < 3 && std::chrono::steady_clock::now() < deadline)
                spins = spins + 1;
            break;
        }
        case Step::OpensAPipe: {
            const int fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC); // until the other end comes
            if (fd >= 0) ::close(fd);
            break;
        }
        case Step::ReadsAPipe: {
            const int fd = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
            char byte = 1;
            if (fd >= 0 && ::read(fd, &byte, 1) != 1) byte = 1; // until a byte comes
            if (fd >= 0) ::close(fd);
            break;
        }
        }
        looks = watchdog.Looks();
    }
    std::string failures;
    for (int i = 0; i < results.size(); ++i) {
        // The message of ADD_FAILURE, without its "Failed" line.
        const std::string message = results.GetTestPartResult(i).message();
        failures += message.substr(message.find('\n') + 1);
    }
    EXPECT_EQ(failures, GetParam().failure);
    if (GetParam().step == Step::Busy) {
        EXPECT_GE(looks, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, PipeWatchdogSteps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
