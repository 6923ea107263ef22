/*
 * Tests ShellExecuteEx on a program copied into a temporary image. Each test installs the test
 * child at kStrengthHost and builds its request with Launch. One group of tests checks the child's
 * output file and the arguments an emulator script records. Another feeds bad requests and expects
 * a given last error with no process in a Toolhelp Snapshot. The held-program tests start the
 * child with "hold" and release it by opening the image's "release" FIFO for writing, then check
 * the listing, the reaping and the ended listener.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/system/Shell.h"
#include "platform/system/Toolhelp.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/TempImage.h"

namespace
{

constexpr const char16_t* kStrength = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe";
constexpr const char* kStrengthHost = "Flash Disk/V8Uzoz/R8X00Strength/R8X00Strength.exe";

// SEE_MASK_NOCLOSEPROCESS makes ShellExecuteEx return hProcess, which each caller must wait on and
// close; cbSize can be overridden so both accepted sizes and a wrong one are tried.
SHELLEXECUTEINFO Launch(const char16_t* file, const char16_t* parameters, DWORD cbSize = sizeof(SHELLEXECUTEINFO))
{
    SHELLEXECUTEINFO info{};
    info.cbSize = cbSize;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOW;
    return info;
}

// Returns every process the Toolhelp snapshot lists as (id, exe name); dwSize must be set before
// Process32First reads into the entry.
std::vector<std::pair<DWORD, std::u16string>> Snapshot()
{
    std::vector<std::pair<DWORD, std::u16string>> out;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snap, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry))
        out.emplace_back(entry.th32ProcessID, entry.szExeFile);
    // The loop also ends when Process32Next fails, so ERROR_NO_MORE_FILES is what shows the list
    // ended normally and not on an error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(CloseToolhelp32Snapshot(snap));
    return out;
}

} // namespace

class ShellLaunch : public testing::TestWithParam<DWORD>
{
};

TEST_P(ShellLaunch, ChildGetsTheArgumentAndItsCePath)
{
    r8test::TempImage image;
    r8test::InstallFile(R8_TEST_SHELL_CHILD, image.Host(kStrengthHost), 0755);
    // The path is lower case while the file was installed with mixed case, so the lookup must
    // ignore case; the child still receives the path exactly as typed.
    SHELLEXECUTEINFO info = Launch(u"\\flash disk\\v8uzoz\\r8x00strength\\R8X00Strength.exe", u"3", GetParam());
    ASSERT_TRUE(ShellExecuteEx(&info)) << GetLastError();
    ASSERT_NE(info.hProcess, nullptr);
    // A value above 32 in hInstApp is the ShellExecute sign of success.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(info.hInstApp), 32u);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(info.hProcess));
    std::string out = r8test::ReadHostFile(image.Host("child-3.txt"));
    // Expected lines: "2", the argument "3", the path in the case it was passed (lower case here),
    // and the image root.
    EXPECT_EQ(out, "2\n3\n\\flash disk\\v8uzoz\\r8x00strength\\R8X00Strength.exe\n" + image.Root() + "\n");
}

// Runs the launch test with the full structure size and with SHELLEXECUTEINFO_DEVICE_SIZE; both
// must be accepted.
INSTANTIATE_TEST_SUITE_P(Sizes, ShellLaunch,
                         testing::Values(static_cast<DWORD>(sizeof(SHELLEXECUTEINFO)),
                                         static_cast<DWORD>(SHELLEXECUTEINFO_DEVICE_SIZE)));

// A build run under emulation starts its programs through the emulator the
// variable names, with the program's own argv[0]: here a script that notes how
// it was called and starts the program (through the real emulator when this
// test itself runs under one).
TEST(ShellLaunch, UnderEmulationTheProgramStartsThroughTheEmulator)
{
    r8test::TempImage image;
    r8test::InstallFile(R8_TEST_SHELL_CHILD, image.Host(kStrengthHost), 0755);
    // Empty when this test is not itself run under an emulator; the script then execs the program
    // directly.
    const std::string real = platform::shell::Emulator();
    const std::string script = image.Host("emulator");
    // The script records all its arguments, treats the second as argv[0] and the third as the
    // program, drops the first three and passes the rest on.
    r8test::WriteHostFile(script, "#!/bin/bash\n"
                                  "printf '%s\\n' \"$@\" >\"$R8_DEVICE_ROOT/emulator-args.txt\"\n"
                                  "zero=$2 program=$3; shift 3\n" +
                                      (real.empty() ? std::string("exec -a \"$zero\" \"$program\" \"$@\"\n")
                                                    : "exec '" + real + "' -0 \"$zero\" \"$program\" \"$@\"\n"));
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    // The variable is set only around ShellExecuteEx and put back before any assertion, so a
    // failing assertion cannot leave later tests using this script.
    setenv(platform::shell::kEmulatorVariable, script.c_str(), 1);
    SHELLEXECUTEINFO info = Launch(kStrength, u"3");
    const BOOL started = ShellExecuteEx(&info);
    if (real.empty())
        unsetenv(platform::shell::kEmulatorVariable);
    else
        setenv(platform::shell::kEmulatorVariable, real.c_str(), 1);
    ASSERT_TRUE(started) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    const std::string program = image.Host(kStrengthHost);
    // The launcher called the emulator with "-0", the argv[0] to give (the host path), the
    // program's host path, then the argument.
    EXPECT_EQ(r8test::ReadHostFile(image.Host("emulator-args.txt")), "-0\n" + program + "\n" + program + "\n3\n");
    EXPECT_EQ(r8test::ReadHostFile(image.Host("child-3.txt")),
              "2\n3\n\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe\n" + image.Root() + "\n");
}

// name becomes the test name suffix; arrange changes the image or the request before the call;
// error is the last error expected.
struct ShellFailure {
    const char* name;
    std::function<void(const r8test::TempImage&, SHELLEXECUTEINFO&)> arrange;
    DWORD error;
};

class ShellFailures : public testing::TestWithParam<ShellFailure>
{
};

TEST_P(ShellFailures, FailWithoutStartingAnything)
{
    r8test::TempImage image;
    r8test::InstallFile(R8_TEST_SHELL_CHILD, image.Host(kStrengthHost), 0755);
    SHELLEXECUTEINFO info = Launch(kStrength, u"3");
    GetParam().arrange(image, info);
    // Cleared first so a stale error left by setup cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), GetParam().error);
    EXPECT_EQ(info.hProcess, nullptr);
    // An empty snapshot shows that no process was started, not even one that exited.
    EXPECT_TRUE(Snapshot().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellFailures,
    testing::Values(ShellFailure{"missingProgram",
                                 [](const r8test::TempImage&, SHELLEXECUTEINFO& i) {
                                     i.lpFile = u"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe";
                                 },
                                 ERROR_FILE_NOT_FOUND},
                    ShellFailure{"missingFile",
                                 [](const r8test::TempImage&, SHELLEXECUTEINFO& i) {
                                     i.lpFile = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\Other.exe";
                                 },
                                 ERROR_FILE_NOT_FOUND},
                    ShellFailure{"notExecutable",
                                 [](const r8test::TempImage& img, SHELLEXECUTEINFO&) {
                                     // Removing the execute bits must give ERROR_ACCESS_DENIED,
                                     // not ERROR_FILE_NOT_FOUND.
                                     chmod(img.Host(kStrengthHost).c_str(), 0644);
                                 },
                                 ERROR_ACCESS_DENIED},
                    ShellFailure{"folder",
                                 [](const r8test::TempImage&, SHELLEXECUTEINFO& i) {
                                     // A folder path is refused with the same error as a
                                     // non-executable file.
                                     i.lpFile = u"\\Flash Disk\\V8Uzoz\\R8X00Strength";
                                 },
                                 ERROR_ACCESS_DENIED},
                    ShellFailure{"otherVerb",
                                 [](const r8test::TempImage&, SHELLEXECUTEINFO& i) { i.lpVerb = u"print"; },
                                 ERROR_NOT_SUPPORTED},
                    ShellFailure{"badSize", [](const r8test::TempImage&, SHELLEXECUTEINFO& i) { i.cbSize = 12; },
                                 ERROR_INVALID_PARAMETER}),
    [](const testing::TestParamInfo<ShellFailure>& info) { return std::string(info.param.name); });

TEST(Shell, RunningProgramIsListedUntilItEndsAndIsReaped)
{
    r8test::TempImage image;
    r8test::InstallFile(R8_TEST_SHELL_CHILD, image.Host(kStrengthHost), 0755);
    std::string fifo = image.Host("release");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With "hold" the child stays running until the FIFO is opened for writing.
    SHELLEXECUTEINFO info = Launch(kStrength, u"hold");
    ASSERT_TRUE(ShellExecuteEx(&info));
    auto running = Snapshot();
    // Exactly one entry: only this test's child may be listed, so earlier tests' children must all
    // have been reaped.
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].second, u"R8X00Strength.exe");
    // The Toolhelp id is used as the host pid for kill below.
    pid_t pid = static_cast<pid_t>(running[0].first);

    int fd = open(fifo.c_str(), O_WRONLY); // returns once the program waits on it
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    EXPECT_TRUE(Snapshot().empty());
    // kill(pid, 0) succeeds on a zombie, so ESRCH shows the pid was reaped entirely.
    EXPECT_EQ(kill(pid, 0), -1) << "no zombie is left";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(r8test::ReadHostFile(image.Host("child-hold.txt")).substr(0, 7), "2\nhold\n");
}

// What the listener heard: the process id, and whether that process was still
// there to be seen (not yet reaped) when it was told.
std::atomic<long> g_endedPid{0};
// Set from the listener's thread, read here, hence atomic.
std::atomic<bool> g_endedStillThere{false};

TEST(Shell, AnEndedProgramIsToldByItsProcessIdOnceReaped)
{
    r8test::TempImage image;
    r8test::InstallFile(R8_TEST_SHELL_CHILD, image.Host(kStrengthHost), 0755);
    std::string fifo = image.Host("release");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    g_endedPid.store(0); // a repeated run must not read the last run's program
    g_endedStillThere.store(false);
    // The listener stores the pid last, so once the loop below sees a nonzero pid,
    // g_endedStillThere already holds that call's answer.
    platform::shell::SetProgramEndedListener([](long pid) {
        g_endedStillThere.store(kill(static_cast<pid_t>(pid), 0) == 0);
        g_endedPid.store(pid);
    });
    SHELLEXECUTEINFO info = Launch(kStrength, u"hold");
    ASSERT_TRUE(ShellExecuteEx(&info));
    auto running = Snapshot();
    ASSERT_EQ(running.size(), 1u);
    const long pid = static_cast<long>(running[0].first);

    int fd = open(fifo.c_str(), O_WRONLY); // returns once the program waits on it
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    // Told on the reaping thread, after the handle is signalled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polled because the listener may run after WaitForSingleObject returns; the deadline only
    // ends a failing run.
    while (g_endedPid.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Cleared before the checks so children of later tests do not overwrite these globals.
    platform::shell::SetProgramEndedListener(nullptr);
    EXPECT_EQ(g_endedPid.load(), pid);
    EXPECT_FALSE(g_endedStillThere.load()) << "told before it was reaped";
}
