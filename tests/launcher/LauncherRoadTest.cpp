// The installed instrument as a person meets it: the launcher started from its
// CE path in an image laid out by the image tool (with a USB disk), driven with
// keypad keys through its control channel. It reminds of the calibration, starts
// the pile-testing stand-in and the strength program with the battery level,
// starts the signed updater, and the power key switches the whole instrument off.
// Every program that rewrites the system INI stores a WiFi key that an older
// version left there in clear protected as soon as it starts.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/bench/BenchControl.h"
#include "platform/system/DataProtection.h"
#include "platform/testing/harness/ControlChannel.h"
#include "tests/support/StartedProcess.h"
#include "tests/launcher/Leftovers.h"
#include "platform/testing/harness/ImageFixtures.h"
#include "platform/testing/harness/TestImage.h"
#include "tests/support/TempImage.h"

extern char** environ;

namespace {

namespace pt = platform::testing;

constexpr int kWaitMs = 60000;
constexpr const char* kLauncher = "\\Flash Disk\\V8Uzoz\\R8Main.exe";

// The argument a running program was started with ("" when it has none). Under
// emulation the process is the emulator's, started as "EMULATOR -0 ARGV0
// PROGRAM ARGUMENTS".
std::string ArgumentOf(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    std::size_t first = 1;
    const char* emulator = std::getenv("R8_EMULATOR");
    if (emulator && *emulator && words.size() >= 4 && words[0] == emulator && words[1] == "-0") first = 4;
    return first < words.size() ? words[first] : "";
}

using r8test::Leftovers;
using r8test::Running;

}  // namespace

TEST(LauncherRoad, MenuStartsTheProgramsAndThePowerKeySwitchesOff)
{
    pt::TestImage image(pt::TestImage::Options{true, true, true});
    ASSERT_TRUE(pt::Bench::Set("shell", "taskbar", "1"));  // the shell's task bar is there
    Leftovers leftovers;
    pid_t launcher = pt::StartProgram(kLauncher);
    ASSERT_GT(launcher, 0);
    leftovers.pids.push_back(launcher);
    pt::ControlClient menu;
    ASSERT_TRUE(menu.ConnectToProgram("R8Main", kWaitMs));

    // A first start: the defaults are written and the overdue calibration shown.
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok");
    EXPECT_EQ(menu.Command("text 127 1054"), "ok 已过检定日期，请重新检定!");
    ASSERT_EQ(menu.Command("tap 127 1"), "ok");
    ASSERT_EQ(menu.Command("wait 102 60000"), "ok");
    ASSERT_EQ(menu.Command("focus"), "ok 1061");
    // The task bar is disabled and hidden for good.
    const std::string windows = menu.Value("windows");
    const std::size_t bar = windows.find("HHTaskBar ");
    ASSERT_NE(bar, std::string::npos) << windows;
    std::istringstream line(windows.substr(bar, windows.find('\n', bar) - bar));
    std::string cls, id, idd, rect, visible, enabled;
    line >> cls >> id >> idd >> rect >> visible >> enabled;
    EXPECT_EQ(visible + enabled, "00") << windows;

    // F9 on the focused button, then the started program reached once its page is up.
    auto start = [&](pt::ControlClient& program, const char* name, const char* page) {
        ASSERT_EQ(menu.Command("key 120"), "ok");
        ASSERT_TRUE(program.ConnectToProgram(name, kWaitMs)) << name;
        leftovers.pids.push_back(program.Pid());
        ASSERT_EQ(program.Command(std::string("wait ") + page + " 60000"), "ok") << name;
    };

    // The pile-testing stand-in on its button, named in the system INI's language.
    pt::ControlClient pile;
    start(pile, "Z8Iviz", "100");
    if (HasFatalFailure()) return;
    EXPECT_EQ(pile.Command("text 100 1000"), "ok Z8Iviz 测桩程序\\n电池电量：5");
    EXPECT_EQ(ArgumentOf(pile.Pid()), "5");
    pile.Command("key 27");  // Esc ends it
    ASSERT_TRUE(pt::WaitForEvent("launch", "Z8Iviz.exe", 1000));

    // Down to the strength program, started as a tap would, with the battery level.
    ASSERT_EQ(menu.Command("key 116"), "ok");  // F5
    ASSERT_EQ(menu.Command("focus"), "ok 1062");
    pt::ControlClient strength;
    start(strength, "R8X00Strength", "102");
    if (HasFatalFailure()) return;
    EXPECT_EQ(ArgumentOf(strength.Pid()), "5");

    // The updater on the USB disk, signed by the image tool, starts too.
    // Down past the flaw and crack buttons (disabled while not built, then skipped).
    for (int i = 0; i < 3 && menu.Command("focus") != "ok 1065"; ++i) ASSERT_EQ(menu.Command("key 116"), "ok");
    ASSERT_EQ(menu.Command("focus"), "ok 1065");
    pt::ControlClient updater;
    start(updater, "Update", "100");
    if (HasFatalFailure()) return;

    // The power key: the question, Yes, and every program of the image ends.
    const long strengthPid = strength.Pid();
    const long updaterPid = updater.Pid();
    ASSERT_EQ(menu.Command("key 125"), "ok");  // F14
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok");
    EXPECT_EQ(menu.Command("text 127 1054"), "ok 是否选择关机？");
    menu.Command("tap 127 6");  // the switch may end the launcher before it answers
    EXPECT_EQ(WaitExit(launcher, kWaitMs), 0);
    EXPECT_TRUE(pt::WaitForEvent("power-off", "", 1000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((Running(strengthPid) || Running(updaterPid)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Running(strengthPid));
    EXPECT_FALSE(Running(updaterPid));
}

TEST(LauncherRoad, ACrashLeavesItsCallStackInTheErrorLogBesideTheProgram)
{
    pt::TestImage image(pt::TestImage::Options{true, false, true});
    Leftovers leftovers;
    pid_t launcher = pt::StartProgram(kLauncher);
    ASSERT_GT(launcher, 0);
    leftovers.pids.push_back(launcher);
    pt::ControlClient menu;
    ASSERT_TRUE(menu.ConnectToProgram("R8Main", kWaitMs));
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok");  // up and running, its handler registered

    kill(launcher, SIGSEGV);
    EXPECT_EQ(WaitExit(launcher, kWaitMs), 128 + SIGSEGV);  // ended by its signal
    std::ifstream in(image.Root() + "/Flash Disk/V8Uzoz/errorLog.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(log.rfind("EX:0x", 0), 0u) << log;
    const std::string end = "-----------core dump end-----------  ";
    const std::size_t at = log.rfind(end);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.size() - 2, log.find("\r\n", at)) << "the end record is the last";
}

// The updater's private copies that a killed launcher left behind (one whole,
// one cut off while written) go when the launcher starts again; the copy that a
// still running updater runs from stays.
TEST(LauncherRoad, AStartRemovesTheUpdatersLeftoverCopiesButNotOneStillRunning)
{
    pt::TestImage image(pt::TestImage::Options{true, false, true});
    const std::string folder = image.Root() + "/.platform/verified";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    r8test::WriteHostFile(folder + "/program-whole", "#!/bin/sh\nexit 0\n");
    chmod((folder + "/program-whole").c_str(), 0700);
    r8test::WriteHostFile(folder + "/program-cut", "\x7f" "EL");
    std::filesystem::copy_file("/bin/sleep", folder + "/program-running");
    ASSERT_EQ(chmod((folder + "/program-running").c_str(), 0700), 0);
    Leftovers leftovers;
    std::string running = folder + "/program-running";
    std::string seconds = "600";
    char* argv[] = {running.data(), seconds.data(), nullptr};
    pid_t updater = -1;
    ASSERT_EQ(posix_spawn(&updater, running.c_str(), nullptr, nullptr, argv, environ), 0);
    leftovers.pids.push_back(updater);

    pid_t launcher = pt::StartProgram(kLauncher);
    ASSERT_GT(launcher, 0);
    leftovers.pids.push_back(launcher);
    pt::ControlClient menu;
    ASSERT_TRUE(menu.ConnectToProgram("R8Main", kWaitMs));
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok");  // past its start-up

    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"program-running"});
    EXPECT_TRUE(Running(updater));
}

TEST(LauncherRoad, EveryProgramStoresAKeyLeftInClearProtectedWhenItStarts)
{
    const struct {
        const char* cePath;
        const char* name;
        const char* firstWindow;  // up once the system INI has been read
    } programs[] = {
        {kLauncher, "R8Main", "127"},  // the fixture's 2012 certificate: the reminder
        {"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe", "R8X00Flaw", "102"},
        {"\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe", "R8X00Crack", "102"},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        pt::TestImage image(pt::TestImage::Options{true, false, true});
        pt::SysIniOptions old;
        old.layout = pt::SysIniLayout::Short;
        old.wifiPassword = u"legacy-key-7";
        const std::string ini = pt::WriteSystemIni(image.Root(), old);
        Leftovers leftovers;
        const pid_t pid = pt::StartProgram(p.cePath);
        ASSERT_GT(pid, 0);
        leftovers.pids.push_back(pid);
        pt::ControlClient program;
        ASSERT_TRUE(program.ConnectToProgram(p.name, kWaitMs));
        ASSERT_EQ(program.Command(std::string("wait ") + p.firstWindow + " 60000"), "ok");

        const std::string bytes = r8test::ReadHostFile(ini);
        std::u16string text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        EXPECT_EQ(text.find(u"legacy-key-7"), std::u16string::npos) << "never in clear";
        const std::u16string marker = u"\nm_strPassword=";
        const std::size_t at = text.find(marker);
        ASSERT_NE(at, std::u16string::npos);
        const std::size_t from = at + marker.size();
        CString clear;
        ASSERT_TRUE(UnprotectFromText(CString(text.substr(from, text.find(u'\n', from) - from).c_str()), clear));
        EXPECT_EQ(clear, u"legacy-key-7");
    }
}
