// A program started as a process of its own in the test's device image, driven
// through its control channel: waits, texts, taps on controls and grid cells,
// the clock moved on, a screenshot, and Esc ending it with its dialog's result.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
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

std::string SocketOf(const platform::testing::TestImage& image)
{
    return image.Root() + "/.platform/control.sock";
}

// The probe started in `image` and reached through `control` once its dialog is up.
::testing::AssertionResult StartProbeAndReach(const platform::testing::TestImage& image,
                                              platform::testing::ControlClient& control, pid_t& pid)
{
    pid = StartProbe(SocketOf(image));
    if (pid <= 0) return ::testing::AssertionFailure() << "the probe did not start";
    if (!control.Connect(SocketOf(image), 20000)) return ::testing::AssertionFailure() << "no control channel";
    const std::string reply = control.Command("wait 240 20000");
    if (reply != "ok") return ::testing::AssertionFailure() << "dialog 240: " << reply;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ControlChannel, DrivesAProgramInAnotherProcess)
{
    platform::testing::TestImage image;
    platform::testing::ControlClient control;
    pid_t pid = -1;
    ASSERT_TRUE(StartProbeAndReach(image, control, pid));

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

// A bench change returns once every running program of the image has taken it:
// a stopped program holds it up, an ended one (even before it is reaped) does not.
TEST(BenchChange, WaitsForEveryRunningProgramOfTheImage)
{
    namespace pt = platform::testing;
    pt::TestImage image;
    pt::ControlClient control;
    pid_t pid = -1;
    ASSERT_TRUE(StartProbeAndReach(image, control, pid));
    ASSERT_TRUE(pt::WaitForEvent("bench-watching", "", 10000));

    ASSERT_TRUE(pt::Bench::Set("specimen", "placement", "2"));
    const std::string generation = pt::Bench::Get("bench", "generation");
    EXPECT_EQ(pt::Events("bench-applied", generation).size(), 1u) << "reported by the probe, the only watcher";
    EXPECT_EQ(pt::Bench::Get("specimen", "placement"), "2");

    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    EXPECT_FALSE(pt::Bench::Set("specimen", "placement", "3", 300));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(pt::Bench::Set("battery", "raw", "480"));
    EXPECT_EQ(pt::Bench::Get("specimen", "placement"), "3") << "the earlier value stays written";

    control.Command("key 27");
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(pt::Bench::Set("specimen", "placement", "1", 300)) << "an ended program is not waited for";
    EXPECT_EQ(WaitExit(pid, 20000), 2);
}

namespace {

enum IntruderResult { kServed = 0, kRefusedByMode = 1, kDropped = 2, kOtherError = 3 };

// What a process of user `uid` gets when it sends one command to the socket.
int AsOtherUser(uid_t uid, const std::string& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.size() >= sizeof address.sun_path) return kOtherError;
    std::memcpy(address.sun_path, socket.c_str(), socket.size());
    const pid_t child = fork();
    if (child < 0) return kOtherError;
    if (child == 0) {
        // Only async-signal-safe calls: the test process has threads.
        if (setgid(uid) != 0 || setuid(uid) != 0) _exit(kOtherError);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) _exit(kOtherError);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(errno == EACCES ? kRefusedByMode : kOtherError);
        const char command[] = "focus\n";
        if (send(fd, command, sizeof command - 1, MSG_NOSIGNAL) < 0) _exit(kDropped);
        char reply[64];
        _exit(recv(fd, reply, sizeof reply, 0) > 0 ? kServed : kDropped);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kOtherError;
    return WEXITSTATUS(status);
}

}  // namespace

// Only the user running the program drives it: the socket is owner-only, and a
// peer of another user is dropped even where the socket's mode would let it in.
TEST(ControlChannel, RefusesAPeerOfAnotherUser)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    platform::testing::TestImage image;
    const std::string socket = SocketOf(image);
    pid_t pid = -1;
    {
        platform::testing::ControlClient control;
        ASSERT_TRUE(StartProbeAndReach(image, control, pid));
    }  // the server serves one client at a time: this one leaves
    struct stat st {};
    ASSERT_EQ(stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const uid_t nobody = 65534;
    ASSERT_EQ(chmod(image.Root().c_str(), 0711), 0);
    ASSERT_EQ(chmod((image.Root() + "/.platform").c_str(), 0711), 0);
    EXPECT_EQ(AsOtherUser(nobody, socket), kRefusedByMode);
    ASSERT_EQ(chmod(socket.c_str(), 0666), 0);
    EXPECT_EQ(AsOtherUser(nobody, socket), kDropped);

    platform::testing::ControlClient control;
    ASSERT_TRUE(control.Connect(socket, 20000));
    EXPECT_EQ(control.Command("text 240 1006"), "ok F9") << "the program's own user is still served";
    control.Command("key 27");
    EXPECT_EQ(WaitExit(pid, 20000), 2);
}
