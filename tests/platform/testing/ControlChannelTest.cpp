// A program started as a process of its own in the test's device image, driven
// through its control channel: waits, texts, taps on controls and grid cells,
// the clock moved on, a screenshot, and Esc ending it with its dialog's result;
// a program it starts listening on a socket of its own; the observation commands.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/ImageProcesses.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"

namespace
{

// How long the test waits for the probe to start, answer, log or end: a wait for
// something sure to come, not a measure. Under the emulator beside a busy
// machine a start alone took over 20 s; a program that never comes up still
// fails the test, as in the other tests that start programs.
constexpr int kWaitMs = 60000;

constexpr const char* kProbeCePath = "\\Flash Disk\\Probe\\ControlProbe.exe";
constexpr const char* kProbeName = "ControlProbe";

// The probe installed in `image` at its CE path, owner-only writable as programs are.
bool InstallProbe(const platform::testing::TestImage& image)
{
    namespace fs = std::filesystem;
    const char* dir = std::getenv("R8_BUILD_DIR");
    const std::string from = std::string(dir ? dir : ".") + "/tests/platform/testing/control_probe";
    const fs::path to = fs::path(image.Root()) / "Flash Disk" / "Probe" / "ControlProbe.exe";
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    fs::permissions(to,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);
    return !ec;
}

// Ends the probe when a failed assertion leaves the test early (a reaped one is left alone).
struct KillOnLeave {
    const pid_t& pid;
    ~KillOnLeave()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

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

// The probe started in `image` and reached through `control` once its dialog is up.
::testing::AssertionResult StartProbeAndReach(const platform::testing::TestImage& image,
                                              platform::testing::ControlClient& control, pid_t& pid)
{
    if (!InstallProbe(image)) return ::testing::AssertionFailure() << "the probe is not installed";
    pid = platform::testing::StartProgram(kProbeCePath);
    if (pid <= 0) return ::testing::AssertionFailure() << "the probe did not start";
    if (!control.ConnectToProgram(kProbeName, kWaitMs)) return ::testing::AssertionFailure() << "no control channel";
    if (control.Pid() != pid) return ::testing::AssertionFailure() << "reached " << control.Pid() << ", not " << pid;
    const std::string reply = control.Command("wait 240 " + std::to_string(kWaitMs));
    if (reply != "ok") return ::testing::AssertionFailure() << "dialog 240: " << reply;
    return ::testing::AssertionSuccess();
}

// The screen rectangle of the probe dialog's control `id`, from the window list.
QRect BoxRect(platform::testing::ControlClient& control, unsigned id)
{
    std::istringstream windows(control.Value("windows"));
    for (std::string line; std::getline(windows, line);) {
        std::istringstream fields(line);
        std::string cls, rect;
        unsigned controlId = 0, idd = 0;
        fields >> cls >> controlId >> idd >> rect;
        int l = 0, t = 0, r = 0, b = 0;
        if (controlId == id && idd == 0 && std::sscanf(rect.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4)
            return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    }
    return {};
}

} // namespace

TEST(ControlChannel, DrivesAProgramInAnotherProcess)
{
    platform::testing::TestImage image;
    platform::testing::ControlClient control;
    pid_t pid = -1;
    KillOnLeave reaper{pid};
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
    for (const auto& r : replies)
        EXPECT_EQ(control.Command(r.command), r.reply) << r.command;

    EXPECT_EQ(control.Command("tap 240 1006"), "ok");
    EXPECT_TRUE(platform::testing::WaitForEvent("probe-command", "1006", kWaitMs));
    EXPECT_EQ(control.Command("tapcell 240 2000 3 2"), "ok");
    EXPECT_TRUE(platform::testing::WaitForEvent("probe-grid", "click 3 2", kWaitMs));

    // The probe's 50 s timer fires once its own clock has moved on.
    EXPECT_TRUE(platform::testing::Events("probe-timer").empty());
    EXPECT_EQ(control.Command("advance 50000"), "ok");
    EXPECT_TRUE(platform::testing::WaitForEvent("probe-timer", "5", kWaitMs));

    const std::string shot = image.Root() + "/shot.png";
    EXPECT_EQ(control.Command("screenshot " + shot), "ok");
    EXPECT_TRUE(std::filesystem::exists(shot));
    // The program composes the screen's picture only when asked: a screenshot
    // right after a change shows it (the box checked), and only it.
    EXPECT_EQ(control.Command("checked 240 1007"), "ok 0");
    EXPECT_EQ(control.Command("tap 240 1007"), "ok");
    EXPECT_EQ(control.Command("checked 240 1007"), "ok 1");
    const std::string checkedShot = image.Root() + "/checked.png";
    EXPECT_EQ(control.Command("screenshot " + checkedShot), "ok");
    const QImage before(QString::fromStdString(shot)), after(QString::fromStdString(checkedShot));
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(after.size(), before.size());
    QRect changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    EXPECT_FALSE(changed.isEmpty()) << "the box checked";
    EXPECT_TRUE(BoxRect(control, 1007).adjusted(-2, -2, 2, 2).contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();

    // The program may end before it answers: the reply is not looked at.
    control.Command("key 27");
    EXPECT_EQ(WaitExit(pid, kWaitMs), 2) << "Esc ends the dialog with IDCANCEL, the probe's exit code";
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
    KillOnLeave reaper{pid};
    ASSERT_TRUE(StartProbeAndReach(image, control, pid));
    ASSERT_TRUE(pt::WaitForEvent("bench-watching", "", kWaitMs));

    ASSERT_TRUE(pt::Bench::Set("specimen", "placement", "2"));
    const std::string generation = pt::Bench::Get("bench", "generation");
    EXPECT_EQ(pt::Events("bench-applied", generation).size(), 1u) << "reported by the probe, the only watcher";
    EXPECT_EQ(pt::Bench::Get("specimen", "placement"), "2");

    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    // The signal is sent, not yet taken: until every thread has stopped, the
    // program's watcher may still take the change. Waiting for the stop makes the
    // held-up change certain.
    siginfo_t stopped{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &stopped, WSTOPPED), 0);
    ASSERT_EQ(stopped.si_code, CLD_STOPPED);
    EXPECT_FALSE(pt::Bench::Set("specimen", "placement", "3", 300));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(pt::Bench::Set("battery", "raw", "480"));
    EXPECT_EQ(pt::Bench::Get("specimen", "placement"), "3") << "the earlier value stays written";

    control.Command("key 27");
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(pt::Bench::Set("specimen", "placement", "1", 300)) << "an ended program is not waited for";
    EXPECT_EQ(WaitExit(pid, kWaitMs), 2);
}

namespace
{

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

} // namespace

// Only the user running the program drives it: the socket is owner-only, and a
// peer of another user is dropped even where the socket's mode would let it in.
TEST(ControlChannel, RefusesAPeerOfAnotherUser)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    platform::testing::TestImage image;
    pid_t pid = -1;
    KillOnLeave reaper{pid};
    {
        platform::testing::ControlClient control;
        ASSERT_TRUE(StartProbeAndReach(image, control, pid));
    } // the server serves one client at a time: this one leaves
    const std::string socket = platform::testing::ControlSocketPath(kProbeName, pid);
    struct stat folder {
    };
    ASSERT_EQ(stat(platform::testing::ControlFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    struct stat st {
    };
    ASSERT_EQ(stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const uid_t nobody = 65534;
    ASSERT_EQ(chmod(image.Root().c_str(), 0711), 0);
    ASSERT_EQ(chmod((image.Root() + "/.platform").c_str(), 0711), 0);
    ASSERT_EQ(chmod(platform::testing::ControlFolder().c_str(), 0711), 0);
    EXPECT_EQ(AsOtherUser(nobody, socket), kRefusedByMode);
    ASSERT_EQ(chmod(socket.c_str(), 0666), 0);
    EXPECT_EQ(AsOtherUser(nobody, socket), kDropped);

    platform::testing::ControlClient control;
    ASSERT_TRUE(control.Connect(socket, kWaitMs));
    EXPECT_EQ(control.Command("text 240 1006"), "ok F9") << "the program's own user is still served";
    control.Command("key 27");
    EXPECT_EQ(WaitExit(pid, kWaitMs), 2);
}

namespace
{

// The probe's own socket (of a process that ran in the image).
bool SocketExists(long pid)
{
    struct stat st {
    };
    return stat(platform::testing::ControlSocketPath(kProbeName, pid).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Waits until the process has ended in the image (a zombie has ended).
bool WaitEnded(long pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (platform::devices::ImageProcessRunning(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

// A program started by a driven program inherits the test-control variable and
// listens on a socket of its own: the first keeps its channel and answers on.
TEST(ControlChannel, AStartedProgramListensOnItsOwnSocket)
{
    namespace pt = platform::testing;
    pt::TestImage image;
    pt::ControlClient first;
    pid_t pid = -1;
    KillOnLeave reaper{pid};
    ASSERT_TRUE(StartProbeAndReach(image, first, pid));

    EXPECT_EQ(first.Command("tap 240 1009"), "ok");
    ASSERT_TRUE(pt::WaitForEvent("probe-started", "1", kWaitMs));
    long secondPid = 0;
    struct KillSecond {
        const long& pid;
        ~KillSecond()
        {
            if (pid > 0 && platform::devices::ImageProcessRunning(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
        }
    } secondReaper{secondPid};
    {
        pt::ControlClient second;
        ASSERT_TRUE(second.ConnectToProgram(kProbeName, kWaitMs, {pid}));
        secondPid = second.Pid();
        EXPECT_NE(secondPid, pid);
        EXPECT_EQ(second.Command("waitname Probe second " + std::to_string(kWaitMs)), "ok");
        EXPECT_EQ(second.Command("checked 240 1007"), "ok 1");
        EXPECT_EQ(second.Command("combotext 240 1008"), "ok 超声法");

        // The first still answers on its own socket, and only for its own windows.
        EXPECT_EQ(first.Command("text 240 1006"), "ok F9");
        EXPECT_EQ(first.Command("checked 240 1007"), "ok 0");
        EXPECT_EQ(first.Command("waitname Probe second 50"), "err timeout");
        EXPECT_TRUE(SocketExists(pid));
        EXPECT_TRUE(SocketExists(secondPid));
    }
    {
        pt::ControlClient newest;
        ASSERT_TRUE(newest.ConnectToProgram("controlprobe", kWaitMs)) << "names are compared as CE names are";
        EXPECT_EQ(newest.Pid(), secondPid) << "the newest of two";
        newest.Command("key 27");
    }
    // The second's socket may stay behind (programs end with _exit): it is passed over.
    ASSERT_TRUE(WaitEnded(secondPid, kWaitMs));
    {
        pt::ControlClient again; // waits in the backlog: the first one serves `first`
        ASSERT_TRUE(again.ConnectToProgram(kProbeName, kWaitMs));
        EXPECT_EQ(again.Pid(), pid);
    }
    EXPECT_EQ(first.Command("text 240 1006"), "ok F9");
    first.Command("key 27");
    EXPECT_EQ(WaitExit(pid, kWaitMs), 2);
}

// Started without the channel, as a benchmark times a start: the program shows
// its dialog and listens on nothing, as on the device.
TEST(ControlChannel, AProgramStartedWithoutTheChannelListensOnNothing)
{
    namespace pt = platform::testing;
    pt::TestImage image;
    ASSERT_TRUE(InstallProbe(image));
    pid_t pid = pt::StartProgram(kProbeCePath, {}, false);
    KillOnLeave reaper{pid};
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pt::WaitForEvent("window-shown", "240", kWaitMs));
    EXPECT_FALSE(SocketExists(pid));
    pt::ControlClient control;
    EXPECT_FALSE(control.ConnectToProgram(kProbeName, 200));
}

// The observation commands against the probe's dialog, and a held key.
TEST(ControlChannel, ObservesChecksCombosGridsAndWindows)
{
    namespace pt = platform::testing;
    pt::TestImage image;
    pt::ControlClient control;
    pid_t pid = -1;
    KillOnLeave reaper{pid};
    ASSERT_TRUE(StartProbeAndReach(image, control, pid));

    const struct {
        const char* command;
        const char* reply;
    } replies[] = {
        {"checked 240 1007", "ok 0"},
        {"checked 240 4242", "err no such window"},
        {"comboitems 240 1008", "ok 回弹法\\n超声法\\n综合法"},
        {"comboitems 240 4242", "err no such window"},
        {"combotext 240 1008", "ok "},
        {"gridrows 240 2000", "ok 5"},
        {"gridrows 240 4242", "err no such window"},
        {"waitname Probe 5000", "ok"},
        {"waitname CProbeDlg 5000", "ok"},
        {"waitname CInputDlg 50", "err timeout"},
        {"waitname 50", "err bad command"},
        {"key 116 -1", "err bad command"},
        {"tap 240 1007", "ok"},
        {"checked 240 1007", "ok 1"},
    };
    for (const auto& r : replies)
        EXPECT_EQ(control.Command(r.command), r.reply) << r.command;

    // One line per window: class, id, template (the dialog's only), screen rectangle, visible, enabled, text.
    std::istringstream windows(control.Value("windows"));
    std::string line;
    bool checkBox = false, disabledEdit = false, dialog = false;
    while (std::getline(windows, line)) {
        std::istringstream fields(line);
        std::string cls, rect, text;
        unsigned id = 0, idd = 0;
        int visible = -1, enabled = -1;
        fields >> cls >> id >> idd >> rect >> visible >> enabled;
        std::getline(fields >> std::ws, text);
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(rect.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4) << line;
        if (id == 1007 && idd == 0)
            checkBox = cls == "Button" && visible == 1 && enabled == 1 && text == "Auto" && r > l;
        if (id == 1005 && idd == 0) disabledEdit = cls == "Edit" && visible == 1 && enabled == 0 && text == "disabled";
        if (id == 0 && idd == 240) dialog = text == "Probe" && visible == 1;
    }
    EXPECT_TRUE(checkBox);
    EXPECT_TRUE(disabledEdit);
    EXPECT_TRUE(dialog);

    // F5 held 300 ms on the probe's clock before it is let go: the channel moves
    // the clock on only once the program has handled the press (its handler
    // returned), so all 300 ms lie between the end of that handling and the
    // release. On a clock standing nearly still the hold is those steps alone,
    // with no real time to make up for a step taken while the press was still
    // being handled (the probe's press handling takes 100 ms of real time).
    ASSERT_TRUE(pt::WaitForEvent("bench-watching", "", kWaitMs));
    ASSERT_TRUE(pt::Bench::Set("clock", "rate", "0.001"));
    EXPECT_EQ(control.Command("key 116 300"), "ok");
    ASSERT_TRUE(pt::WaitForEvent("probe-held", "", kWaitMs));
    const auto held = pt::Events("probe-held");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_GE(std::stol(held.front()), 300);
    ASSERT_TRUE(pt::Bench::Set("clock", "rate", "1"));

    control.Command("key 27");
    EXPECT_EQ(WaitExit(pid, kWaitMs), 2);
}
