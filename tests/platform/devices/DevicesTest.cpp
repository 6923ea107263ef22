// The small drivers: name routing, the battery converter, the power switch and
// the backlight.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/base/WrittenAside.h"
#include "platform/devices/Backlight.h"
#include "platform/devices/DeviceNames.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/testing/bench/BenchControl.h"
#include "tests/support/TempImage.h"

extern char** environ;

namespace
{

using platform::devices::IsDeviceName;
using platform::devices::OpenDevice;

constexpr DWORD kGenericReadWrite = 0xC0000000u;

// The layer's state files that are written aside and renamed into place: the
// folder under .platform/, the target ("<pid>" is the writer's own) and whether
// threads of one process may write it at once (a counter in the name).
struct AsideCase {
    const char* folder;
    const char* target;
    bool counted;
};
constexpr AsideCase kAsideCases[] = {
    {"", "board.state", false},
    {"", "fpga.owner", false},
    {"", "wifi.service", false},
    {"", "wifi.preferred", false},
    {"", "registry", false},
    {"", "bench.ini", false},
    {"", "device.key", true},
    {"procs", "<pid>", false},
    {"programs", "1", false}, // a starter writes its child's record: the writer is not the target
    {"fontmetrics", "0123456789abcdef.txt", false},
    {"glyphs", "0123456789abcdef.bin", false},
    {"pictures", "0123456789abcdef.pic", true},
    {"locks", "share.table", true},
};

// A child run of this test program: the role comes from the environment, so
// the child does its part before any test (and any thread) starts.
const bool g_childRole = [] {
    const char* role = std::getenv("R8_DEVICES_CHILD");
    if (!role) return false;
    if (std::strcmp(role, "member") == 0) {
        platform::devices::RegisterImageProcess();
        for (;;)
            pause();
    }
    if (std::strcmp(role, "board-holder") == 0) {
        // Holds "FPG1:" with the share mode it is given, then says so.
        const DWORD share = static_cast<DWORD>(std::atoi(std::getenv("R8_DEVICES_SHARE")));
        if (OpenDevice(u"FPG1:", kGenericReadWrite, share) == INVALID_HANDLE_VALUE) _exit(4);
        const std::string ready = std::string(std::getenv("R8_DEVICE_ROOT")) + "/board-held";
        if (FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
        for (;;)
            pause();
    }
    const std::string root = std::getenv("R8_DEVICE_ROOT");
    if (std::strcmp(role, "writer") == 0) {
        // Leaves each state file it writes aside half done, named as the layer's
        // writers name them, as a process killed between writing and renaming
        // does; then lists them.
        const std::string pid = std::to_string(getpid());
        std::string list;
        for (const AsideCase& c : kAsideCases) {
            const std::string folder = std::string(".platform/") + c.folder;
            std::filesystem::create_directories(root + "/" + folder);
            const std::string target = root + "/" + folder + "/" + (c.target == std::string("<pid>") ? pid : c.target);
            const std::string aside = c.counted ? platform::AsideName(target, 7) : platform::AsideName(target);
            if (FILE* f = std::fopen(aside.c_str(), "w")) std::fclose(f);
            list += aside.substr(root.size() + 1) + "\n";
        }
        const std::string written = root + "/written-" + pid;
        if (FILE* f = std::fopen((written + ".part").c_str(), "w")) {
            std::fputs(list.c_str(), f);
            std::fclose(f);
        }
        std::rename((written + ".part").c_str(), written.c_str());
        for (;;)
            pause();
    }
    if (std::strcmp(role, "joiner") == 0) {
        platform::devices::RegisterImageProcess();
        if (FILE* f = std::fopen((root + "/joined-" + std::to_string(getpid())).c_str(), "w")) std::fclose(f);
        for (;;)
            pause();
    }
    if (std::strcmp(role, "logger") == 0) {
        // The kernel's name of the process is another one (the emulator's,
        // under emulation); the log still names the program as it was started.
        prctl(PR_SET_NAME, "other-name");
        platform::devices::LogEvent("probe", "named");
        _exit(0);
    }
    if (std::strcmp(role, "power-off") == 0) {
        HANDLE h = OpenDevice(u"PKD1:", kGenericReadWrite, 0);
        DWORD returned = 0;
        DeviceIoControl(h, 0x22183C, nullptr, 0, nullptr, 0, &returned, nullptr);
        _exit(3); // only reached when the switch did not end the process
    }
    return false;
}();

pid_t SpawnChild(const std::string& role, const std::string& root, const std::string& share = "0")
{
    std::vector<std::string> env = {"R8_DEVICES_CHILD=" + role, "R8_DEVICE_ROOT=" + root, "R8_DEVICES_SHARE=" + share};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "R8_DEVICE", 9) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

// Waits for a child to end (generously; the wait is on the condition, not a sleep).
bool WaitChild(pid_t pid, int* status, std::chrono::seconds limit = std::chrono::seconds(30))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(DeviceNames, RecognisesOnlyThreeLettersDigitColon)
{
    struct Case {
        std::u16string_view name;
        bool device;
    } cases[] = {
        {u"ADC1:", true}, {u"fpg1:", true},  {u"Qvx1:", true},  {u"ADC1", false},    {u"ADC12:", false},
        {u"AD1:", false}, {u"1DC1:", false}, {u"ADCx:", false}, {u"ADC1:\\", false}, {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDeviceName(c.name), c.device) << std::string(c.name.begin(), c.name.end());
}

TEST(DeviceNames, UnknownAndAbsentDevicesFailWithFileNotFound)
{
    r8test::TempImage image;
    image.SetBench("battery", "present", "0");
    image.SetBench("power", "pkd_present", "0");
    image.SetBench("power", "bkl_present", "0");
    image.SetBench("acquisition", "present", "0");
    for (auto name : {u"XYZ1:", u"ADC1:", u"PKD1:", u"BKL1:", u"FPG1:", u"QVX1:"}) {
        SetLastError(0);
        EXPECT_EQ(OpenDevice(name, kGenericReadWrite, 0), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
}

TEST(DeviceNames, SeveralOpensOfOneDeviceAndClosedHandleFailsAtOnce)
{
    r8test::TempImage image;
    HANDLE a = OpenDevice(u"ADC1:", kGenericReadWrite, 0);
    HANDLE b = OpenDevice(u"adc1:", kGenericReadWrite, 0);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_NE(a, b);
    ASSERT_TRUE(CloseHandle(a));
    BYTE in[4] = {1, 0, 0, 0}, out[4] = {};
    DWORD returned = 99;
    EXPECT_FALSE(DeviceIoControl(a, 0x221000, in, 4, out, 4, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(DeviceIoControl(b, 0x221000, in, 4, out, 4, &returned, nullptr));
    CloseHandle(b);
}

// The acquisition board serves one process of an image at a time: a handle that
// shares nothing keeps every other process out, and is kept out by any other
// process's handle; handles of one process never stand in each other's way.
TEST(DeviceNames, TheBoardIsHeldByOneProcessOfTheImageAtATime)
{
    constexpr DWORD kShareBoth = 3;
    const struct {
        DWORD holder, opener;
        bool opens;
    } cases[] = {{0, 0, false},
                 {0, kShareBoth, false},
                 {kShareBoth, 0, false},
                 {1, kShareBoth, false},
                 {kShareBoth, kShareBoth, true}};
    for (const auto& c : cases) {
        r8test::TempImage image;
        const std::string held = image.Root() + "/board-held";
        const pid_t holder = SpawnChild("board-holder", image.Root(), std::to_string(c.holder));
        ASSERT_GT(holder, 0);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(held) && std::chrono::steady_clock::now() < end &&
               waitpid(holder, &status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(std::filesystem::exists(held)) << "holder " << c.holder;

        SetLastError(0);
        HANDLE mine = OpenDevice(u"FPG1:", kGenericReadWrite, c.opener);
        EXPECT_EQ(mine != INVALID_HANDLE_VALUE, c.opens) << "holder " << c.holder << ", opener " << c.opener;
        if (mine != INVALID_HANDLE_VALUE) {
            CloseHandle(mine);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }

        // A holder that ended, however, holds nothing.
        kill(holder, SIGKILL);
        ASSERT_TRUE(WaitChild(holder, &status));
        HANDLE first = OpenDevice(u"FPG1:", kGenericReadWrite, 0);
        HANDLE second = OpenDevice(u"FPG1:", kGenericReadWrite, 0);
        EXPECT_NE(first, INVALID_HANDLE_VALUE) << "holder " << c.holder;
        EXPECT_NE(second, INVALID_HANDLE_VALUE) << "a second handle of the same process";
        CloseHandle(first);
        CloseHandle(second);
    }
}

int ReadBattery(HANDLE h)
{
    BYTE in[4] = {1, 0, 0, 0}, out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    DWORD returned = 0;
    if (!DeviceIoControl(h, 0x221000, in, 4, out, 4, &returned, nullptr) || returned != 4 || out[2] || out[3])
        return -1;
    return out[0] + 256 * out[1];
}

TEST(BatteryConverter, SteadySequenceAndLiveChanges)
{
    r8test::TempImage image;
    HANDLE h = OpenDevice(u"ADC1:", kGenericReadWrite, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadBattery(h), 500); // default
    platform::testing::SetBatteryReading(470);
    EXPECT_EQ(ReadBattery(h), 470);
    platform::testing::SetBatterySequence({520, 300, 40});
    std::vector<int> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(ReadBattery(h));
    EXPECT_EQ(got, (std::vector<int>{520, 300, 40, 40, 40})); // the last repeats
    platform::testing::SetBatterySequence({0x1F4, 600});      // a new script starts from its first value
    EXPECT_EQ(ReadBattery(h), 500);
    EXPECT_EQ(ReadBattery(h), 600);
    CloseHandle(h);
}

TEST(BatteryConverter, NoiseStaysWithinItsBoundsAndVaries)
{
    r8test::TempImage image;
    image.SetBench("battery", "raw", "480");
    image.SetBench("battery", "noise", "3");
    HANDLE h = OpenDevice(u"ADC1:", kGenericReadWrite, 0);
    int lo = 1000, hi = 0;
    for (int i = 0; i < 200; ++i) {
        int v = ReadBattery(h);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 477);
    EXPECT_EQ(hi, 483);
    CloseHandle(h);
}

TEST(BatteryConverter, RefusesAnyOtherRequest)
{
    r8test::TempImage image;
    HANDLE h = OpenDevice(u"ADC1:", kGenericReadWrite, 0);
    BYTE good[4] = {1, 0, 0, 0}, bad[4] = {2, 0, 0, 0}, out[8] = {};
    struct Case {
        DWORD code;
        BYTE* in;
        DWORD inSize;
        DWORD outSize;
    } cases[] = {
        {0x221004, good, 4, 4}, {0x221000, bad, 4, 4},  {0x221000, good, 3, 4},
        {0x221000, good, 4, 2}, {0x221000, good, 4, 8}, {0x221000, nullptr, 0, 4},
    };
    for (const auto& c : cases) {
        DWORD returned = 7;
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(h, c.code, c.in, c.inSize, out, c.outSize, &returned, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(returned, 0u);
    }
    CloseHandle(h);
}

TEST(PowerSwitch, RecordModeLogsAndContinues)
{
    r8test::TempImage image;
    image.SetBench("power", "on_off", "record");
    HANDLE h = OpenDevice(u"PKD1:", kGenericReadWrite, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD returned = 5;
    EXPECT_TRUE(DeviceIoControl(h, 0x22183C, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_NE(r8test::ReadHostFile(image.Host(".platform/events.log")).find(" power-off record"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(image.Host(".platform/power.off")));
    EXPECT_FALSE(DeviceIoControl(h, 0x221000, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Ends the children still running when a test leaves, also by a failed
// assertion: a child left waiting holds the test's output open.
struct Children {
    std::vector<pid_t> pids;
    ~Children()
    {
        for (pid_t pid : pids) {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
    }
};

TEST(PowerSwitch, AMemberRecordAppearsWhole)
{
    // A power-off reads a record the moment it is there: it must never see the
    // file before its start time is in it.
    r8test::TempImage image;
    const std::string procs = image.Host(".platform/procs");
    std::filesystem::create_directories(procs);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, procs.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    platform::devices::RegisterImageProcess();
    const std::string self = std::to_string(getpid());
    std::vector<std::pair<std::string, std::uint32_t>> events;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len && event->name == self)
                events.emplace_back(event->name, event->mask & (IN_CREATE | IN_MOVED_TO));
        }
    close(watch);
    const std::string record = r8test::ReadHostFile(procs + "/" + self);
    platform::devices::UnregisterImageProcess();
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::uint32_t>>{{self, IN_MOVED_TO}}));
    EXPECT_EQ(record, platform::devices::ProcessStartTime(getpid()) + "\n");
}

// A process joining an image removes the files that killed processes left
// half written (their writer gone, or a zombie not yet waited for), and keeps
// those of a process that still runs: two programs of one image write their
// board's state at once, and one starting must not take the other's file
// between its write and its rename.
TEST(ImageProcesses, AProcessJoiningRemovesWhatKilledWritersLeftAndKeepsALiveWritersFiles)
{
    r8test::TempImage image;
    Children children;
    auto spawn = [&](const char* role) {
        const pid_t pid = SpawnChild(role, image.Root());
        children.pids.push_back(pid);
        return pid;
    };
    auto waitForFile = [&](const std::string& path) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::filesystem::exists(path);
    };
    auto stateOf = [](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = stat.rfind(')');
        return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
    };
    const pid_t killed = spawn("writer"), zombie = spawn("writer"), live = spawn("writer");
    for (pid_t pid : {killed, zombie, live}) {
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitForFile(image.Host("written-" + std::to_string(pid)))) << pid;
    }
    int status = 0;
    kill(killed, SIGKILL);
    ASSERT_TRUE(WaitChild(killed, &status));
    kill(zombie, SIGKILL); // not waited for until the end
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (stateOf(zombie) != 'Z' && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(stateOf(zombie), 'Z');
    // Names of other forms stay, whatever number they carry, and so does every
    // file of a folder the layer never writes aside into: a named mutex's file
    // carries the program's name, the card holds the user's files.
    const std::string k = std::to_string(killed);
    const std::vector<std::string> others = {"board.state",
                                             "notes.tmp",
                                             "board.state." + k + "x.tmp",
                                             "board.state." + k + ".tmp.bak",
                                             "board.state.tmp",
                                             k + ".tmp",
                                             "pictures/0123456789abcdef.pic",
                                             "programs/" + k,
                                             "locks/mutex-notes." + k + ".tmp",
                                             "Storage Card/notes." + k + ".tmp"};
    for (const std::string& name : others)
        r8test::WriteHostFile(image.Host(".platform/" + name), "kept");

    const pid_t joiner = spawn("joiner");
    ASSERT_GT(joiner, 0);
    ASSERT_TRUE(waitForFile(image.Host("joined-" + std::to_string(joiner))));
    for (const auto& [pid, stays] : {std::pair{killed, false}, std::pair{zombie, false}, std::pair{live, true}}) {
        std::ifstream in(image.Host("written-" + std::to_string(pid)));
        std::vector<std::string> files;
        for (std::string file; std::getline(in, file);)
            files.push_back(file);
        EXPECT_EQ(files.size(), std::size(kAsideCases)) << pid;
        for (const std::string& file : files)
            EXPECT_EQ(std::filesystem::exists(image.Host(file)), stays) << file << (stays ? " of a live writer" : "");
    }
    for (const std::string& name : others)
        EXPECT_TRUE(std::filesystem::exists(image.Host(".platform/" + name))) << name;
}

TEST(PowerSwitch, SwitchingOffEndsEveryProcessOfTheImage)
{
    r8test::TempImage image;
    r8test::TempImage other; // a process of another image must survive
    Children children;
    pid_t bystander = SpawnChild("member", other.Root());
    children.pids.push_back(bystander);
    platform::SetDeviceRoot(image.Root());
    pid_t member = SpawnChild("member", image.Root());
    children.pids.push_back(member);
    ASSERT_GT(member, 0);
    ASSERT_GT(bystander, 0);
    // The member has joined once its registration file exists.
    auto registered = [&] { return std::filesystem::exists(image.Host(".platform/procs/" + std::to_string(member))); };
    for (int i = 0; i < 6000 && !registered(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(registered());

    pid_t switcher = SpawnChild("power-off", image.Root());
    children.pids.push_back(switcher);
    int status = 0;
    ASSERT_TRUE(WaitChild(switcher, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(WaitChild(member, &status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(std::filesystem::exists(image.Host(".platform/power.off")));
    EXPECT_EQ(waitpid(bystander, &status, WNOHANG), 0); // still running
    kill(bystander, SIGKILL);
    waitpid(bystander, &status, 0);
}

TEST(EventLog, NamesTheProgramAsItWasStarted)
{
    r8test::TempImage image;
    Children children;
    const pid_t logger = SpawnChild("logger", image.Root());
    children.pids.push_back(logger);
    ASSERT_GT(logger, 0);
    int status = 0;
    ASSERT_TRUE(WaitChild(logger, &status));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_NE(r8test::ReadHostFile(image.Host(".platform/events.log"))
                  .find(" " + std::to_string(logger) + " " + self + " probe named\n"),
              std::string::npos)
        << r8test::ReadHostFile(image.Host(".platform/events.log"));
}

TEST(Backlight, KeepsTheLastLevelAndRefusesOtherSizes)
{
    r8test::TempImage image;
    HANDLE h = OpenDevice(u"BKL1:", kGenericReadWrite, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::devices::Backlight::Level(), -1);
    DWORD returned = 0;
    for (DWORD level : {100u, 40u}) {
        DWORD in[2] = {level, level == 100};
        EXPECT_TRUE(DeviceIoControl(h, 0x221828, in, 8, nullptr, 0, &returned, nullptr));
        EXPECT_EQ(platform::devices::Backlight::Level(), static_cast<int>(level));
    }
    EXPECT_NE(r8test::ReadHostFile(image.Host(".platform/events.log")).find(" backlight 100 1"), std::string::npos);
    DWORD in[2] = {50, 0};
    EXPECT_FALSE(DeviceIoControl(h, 0x221828, in, 4, nullptr, 0, &returned, nullptr));
    DWORD tooBright[2] = {101, 0};
    EXPECT_FALSE(DeviceIoControl(h, 0x221828, tooBright, 8, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(platform::devices::Backlight::Level(), 40);
    CloseHandle(h);
}

} // namespace
