// A program started as a process of its own in the test's device image, driven
// through its control channel: waits, texts, taps on controls and grid cells,
// the clock moved on, a screenshot, and Esc ending it with its dialog's result.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"

extern char** environ;

namespace {

// The probe with the socket named in its environment; its pid.
pid_t StartProbe(const std::string& socket)
{
    const char* dir = std::getenv("R8_BUILD_DIR");
    const std::string exe = std::string(dir ? dir : ".") + "/tests/platform/testing/control_probe";
    std::vector<std::string> env = {"R8_CONTROL_SOCKET=" + socket, "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("R8_CONTROL_SOCKET=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = exe;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// The exit code once the process has ended; -1 after `timeoutMs` (it is then killed).
int WaitExit(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

TEST(ControlChannel, DrivesAProgramInAnotherProcess)
{
    platform::testing::TestImage image;
    const std::string socket = image.Root() + "/.platform/control.sock";
    const pid_t pid = StartProbe(socket);
    ASSERT_GT(pid, 0);
    platform::testing::ControlClient control;
    ASSERT_TRUE(control.Connect(socket, 20000));
    ASSERT_EQ(control.Command("wait 240 20000"), "ok");

    const struct {
        const char* command;
        const char* reply;
    } replies[] = {
        {"text 240 1006", "ok F9"},
        {"gridtext 240 2000 2 1", "ok 2,1"},
        {"visible 240 1005", "ok 1"},
        {"enabled 240 1005", "ok 0"},
        {"enabled 240 1006", "ok 1"},
        {"tap 240 4242", "err no such window"},
        {"tapcell 240 2000 9 1", "err no such cell in view"},
        {"wait 241 50", "err timeout"},
        {"frobnicate", "err bad command"},
    };
    for (const auto& r : replies) EXPECT_EQ(control.Command(r.command), r.reply) << r.command;

    EXPECT_EQ(control.Command("tap 240 1006"), "ok");
    EXPECT_TRUE(platform::testing::WaitForEvent("probe-command", "1006", 10000));
    EXPECT_EQ(control.Command("tapcell 240 2000 3 2"), "ok");
    EXPECT_TRUE(platform::testing::WaitForEvent("probe-grid", "click 3 2", 10000));

    // The probe's 50 s timer fires once its own clock has moved on.
    EXPECT_TRUE(platform::testing::Events("probe-timer").empty());
    EXPECT_EQ(control.Command("advance 50000"), "ok");
    EXPECT_TRUE(platform::testing::WaitForEvent("probe-timer", "5", 10000));

    const std::string shot = image.Root() + "/shot.png";
    EXPECT_EQ(control.Command("screenshot " + shot), "ok");
    EXPECT_TRUE(std::filesystem::exists(shot));

    // The program may end before it answers: the reply is not looked at.
    control.Command("key 27");
    EXPECT_EQ(WaitExit(pid, 20000), 2) << "Esc ends the dialog with IDCANCEL, the probe's exit code";
    EXPECT_EQ(control.Command("text 240 1006"), "err closed");
}
