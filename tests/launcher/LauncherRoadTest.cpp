// The installed instrument as a person meets it: the launcher started from its
// CE path in an image laid out by the image tool (with a USB disk), driven with
// keypad keys through its control channel. It reminds of the calibration, starts
// the pile-testing stand-in and the strength program with the battery level,
// starts the signed updater, and the power key switches the whole instrument off.
// Every program that rewrites the system INI stores a WiFi key that an older
// version left there in clear protected as soon as it starts. The image holds no
// private key, and its power-on unit is one that systemd reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/DataProtection.h"
#include "platform/system/Registry.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/ImageFixtures.h"
#include "platform/testing/harness/TestImage.h"
#include "tests/launcher/Leftovers.h"
#include "tests/support/StartedProcess.h"
#include "tests/support/TempImage.h"

extern char** environ;

namespace
{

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
    for (std::string word; std::getline(in, word, '\0');)
        words.push_back(word);
    std::size_t first = 1;
    const char* emulator = std::getenv("R8_EMULATOR");
    if (emulator && *emulator && words.size() >= 4 && words[0] == emulator && words[1] == "-0") first = 4;
    return first < words.size() ? words[first] : "";
}

using r8test::Leftovers;
using r8test::Running;

} // namespace

TEST(LauncherRoad, MenuStartsTheProgramsAndThePowerKeySwitchesOff)
{
    pt::TestImage image(pt::TestImage::Options{true, true, true});
    ASSERT_TRUE(pt::Bench::Set("shell", "taskbar", "1")); // the shell's task bar is there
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
    pile.Command("key 27"); // Esc ends it
    ASSERT_TRUE(pt::WaitForEvent("launch", "Z8Iviz.exe", 1000));

    // Down to the strength program, started as a tap would, with the battery level.
    ASSERT_EQ(menu.Command("key 116"), "ok"); // F5
    ASSERT_EQ(menu.Command("focus"), "ok 1062");
    pt::ControlClient strength;
    start(strength, "R8X00Strength", "102");
    if (HasFatalFailure()) return;
    EXPECT_EQ(ArgumentOf(strength.Pid()), "5");

    // The updater on the USB disk, signed by the image tool, starts too.
    // Down past the flaw and crack buttons (disabled while not built, then skipped).
    for (int i = 0; i < 3 && menu.Command("focus") != "ok 1065"; ++i)
        ASSERT_EQ(menu.Command("key 116"), "ok");
    ASSERT_EQ(menu.Command("focus"), "ok 1065");
    pt::ControlClient updater;
    start(updater, "Update", "100");
    if (HasFatalFailure()) return;

    // The power key: the question, Yes, and every program of the image ends.
    const long strengthPid = strength.Pid();
    const long updaterPid = updater.Pid();
    ASSERT_EQ(menu.Command("key 125"), "ok"); // F14
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok");
    EXPECT_EQ(menu.Command("text 127 1054"), "ok 是否选择关机？");
    menu.Command("tap 127 6"); // the switch may end the launcher before it answers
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
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok"); // up and running, its handler registered

    kill(launcher, SIGSEGV);
    EXPECT_EQ(WaitExit(launcher, kWaitMs), 128 + SIGSEGV); // ended by its signal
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
    r8test::WriteHostFile(folder + "/program-cut", "\x7f"
                                                   "EL");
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
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok"); // past its start-up

    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"program-running"});
    EXPECT_TRUE(Running(updater));
}

TEST(LauncherRoad, EveryProgramStoresAKeyLeftInClearProtectedWhenItStarts)
{
    const struct {
        const char* cePath;
        const char* name;
        const char* firstWindow; // up once the system INI has been read
    } programs[] = {
        {kLauncher, "R8Main", "127"}, // the fixture's 2012 certificate: the reminder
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

namespace
{

// A folder of the test's own outside every image, removed at the end.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "r8keys-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// The builder's key folder for the image tool while it lives.
struct SigningDir {
    std::optional<std::string> before;
    explicit SigningDir(const std::string& dir)
    {
        if (const char* old = std::getenv("R8_SIGNING_DIR")) before = old;
        setenv("R8_SIGNING_DIR", dir.c_str(), 1);
    }
    ~SigningDir()
    {
        if (before)
            setenv("R8_SIGNING_DIR", before->c_str(), 1);
        else
            unsetenv("R8_SIGNING_DIR");
    }
};

// Runs a program to its end (within the deadline), its output into `output`
// when one is named; its exit code, or -1.
int RunToEnd(std::vector<std::string> args, const std::string& output = "")
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? WaitExit(pid, kWaitMs) : -1;
}

std::string Tool(const char* name)
{
    return std::string(std::getenv("R8_SOURCE_DIR")) + "/tools/" + name;
}

// The 32 secret bytes of an Ed25519 key file ("" when it cannot be read).
std::string SeedOf(const std::string& pem)
{
    std::string seed;
    FILE* file = std::fopen(pem.c_str(), "r");
    if (!file) return seed;
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    unsigned char bytes[32];
    std::size_t size = sizeof bytes;
    if (key && EVP_PKEY_get_raw_private_key(key, bytes, &size) == 1 && size == sizeof bytes)
        seed.assign(reinterpret_cast<char*>(bytes), size);
    EVP_PKEY_free(key);
    return seed;
}

std::string Hex(const std::string& bytes, const char* digits)
{
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The files of the image that hold a private key: a PEM private key, or the
// secret bytes of one of `seeds` (raw, as in a 64-byte secret key, or in hex).
std::vector<std::string> FilesWithAPrivateKey(const std::string& root, const std::vector<std::string>& seeds)
{
    std::vector<std::string> patterns{"PRIVATE KEY-----"};
    for (const auto& seed : seeds) {
        if (seed.empty()) continue;
        patterns.push_back(seed);
        patterns.push_back(Hex(seed, "0123456789abcdef"));
        patterns.push_back(Hex(seed, "0123456789ABCDEF"));
    }
    std::vector<std::string> found;
    std::vector<char> bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        FILE* file = std::fopen(entry.path().c_str(), "rb");
        if (!file) {
            found.push_back(entry.path().string() + " (unread)");
            continue;
        }
        bytes.resize(entry.file_size());
        const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        for (const auto& pattern : patterns) {
            if (!memmem(bytes.data(), size, pattern.data(), pattern.size())) continue;
            found.push_back(entry.path().string());
            break;
        }
    }
    return found;
}

// The image's HKLM "Install" "UpdatePublicKey" as text ("" when unread).
std::string UpdatePublicKey()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
    char16_t text[80] = {};
    DWORD size = sizeof text - sizeof text[0];
    DWORD type = 0;
    const LONG read = RegQueryValueEx(key, u"UpdatePublicKey", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    std::string value;
    for (const char16_t* c = text; read == ERROR_SUCCESS && type == REG_SZ && *c; ++c)
        value += static_cast<char>(*c);
    return value;
}

} // namespace

// The maker's update key stays with whoever builds the images: an image the tool
// lays out, fresh or over one that kept its key inside, holds no private key and
// trusts the builder's key; its launcher starts only an updater that the
// builder's key signed with the signing tool.
TEST(LauncherRoad, TheImageHoldsNoPrivateKeyAndItsUpdaterRunsOnlyWithTheBuildersSignature)
{
    TempFolder builder, other, earlier;
    ASSERT_FALSE(builder.path.empty() || other.path.empty() || earlier.path.empty());
    auto publicHalf = [&](const std::string& keys) {
        EXPECT_EQ(RunToEnd({Tool("update-signing"), "public", keys}, other.path + "/public"), 0);
        const std::string text = r8test::ReadHostFile(other.path + "/public");
        return text.substr(0, text.find('\n'));
    };
    std::optional<SigningDir> signing;
    signing.emplace(earlier.path);
    pt::TestImage image(pt::TestImage::Options{.card = true, .hardDisk = true, .installed = true});
    const std::string root = image.Root();
    const std::string earlierSeed = SeedOf(earlier.path + "/update-signing.pem");
    EXPECT_EQ(FilesWithAPrivateKey(root, {earlierSeed}), std::vector<std::string>{}) << "fresh";
    EXPECT_EQ(UpdatePublicKey(), publicHalf(earlier.path)) << "fresh";

    // Laid out again over the layout of before, which kept the key in the
    // image's state folder (the registry trusting it), with another builder's key.
    std::filesystem::rename(earlier.path + "/update-signing.pem", root + "/.platform/update-signing.pem");
    signing.emplace(builder.path);
    ASSERT_EQ(RunToEnd({Tool("make-image"), std::getenv("R8_BUILD_DIR"), root, "--usb-disk"}, other.path + "/out"), 0);
    const std::string builderSeed = SeedOf(builder.path + "/update-signing.pem");
    EXPECT_EQ(FilesWithAPrivateKey(root, {earlierSeed, builderSeed}), std::vector<std::string>{}) << "laid out again";
    ASSERT_EQ(earlierSeed.size(), 32u) << "the earlier key read";
    ASSERT_EQ(builderSeed.size(), 32u) << "the builder's key read";
    EXPECT_EQ(UpdatePublicKey(), publicHalf(builder.path)) << "laid out again";

    Leftovers leftovers;
    pid_t launcher = pt::StartProgram(kLauncher);
    ASSERT_GT(launcher, 0);
    leftovers.pids.push_back(launcher);
    pt::ControlClient menu;
    ASSERT_TRUE(menu.ConnectToProgram("R8Main", kWaitMs));
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok"); // the calibration reminder
    ASSERT_EQ(menu.Command("tap 127 1"), "ok");
    ASSERT_EQ(menu.Command("wait 102 60000"), "ok");
    for (int i = 0; i < 6 && menu.Command("focus") != "ok 1065"; ++i)
        ASSERT_EQ(menu.Command("key 116"), "ok");
    ASSERT_EQ(menu.Command("focus"), "ok 1065");

    const std::string updater = root + "/\xE7\xA1\xAC\xE7\x9B\x98/V8Uzoz/Update/Update.exe"; // 硬盘
    publicHalf(other.path);                                                                  // another builder's key
    const struct {
        const char* name;
        std::string keys; // "" : no signature
    } signings[] = {{"unsigned", ""}, {"signed by another builder", other.path}};
    for (const auto& s : signings) {
        std::filesystem::remove(updater + ".sig");
        if (!s.keys.empty()) {
            ASSERT_EQ(RunToEnd({Tool("update-signing"), "sign", s.keys, updater}, other.path + "/out"), 0) << s.name;
        }
        ASSERT_EQ(menu.Command("key 120"), "ok"); // F9
        ASSERT_EQ(menu.Command("wait 127 60000"), "ok") << s.name;
        EXPECT_EQ(menu.Command("text 127 1054"), "ok U盘上的升级程序没有有效签名,不能运行!") << s.name;
        ASSERT_EQ(menu.Command("tap 127 1"), "ok") << s.name;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (menu.Command("focus") != "ok 1065" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(menu.Command("focus"), "ok 1065") << s.name;
    }

    ASSERT_EQ(RunToEnd({Tool("update-signing"), "sign", builder.path, updater}, other.path + "/out"), 0);
    ASSERT_EQ(menu.Command("key 120"), "ok");
    pt::ControlClient started;
    ASSERT_TRUE(started.ConnectToProgram("Update", kWaitMs));
    leftovers.pids.push_back(started.Pid());
    EXPECT_EQ(started.Command("wait 100 60000"), "ok");
}

// The image's power-on unit starts the launcher of the image at its real path,
// a folder name with a blank and "%" too, as systemd reads it.
TEST(LauncherRoad, ThePowerOnUnitNamesTheImagesLauncher)
{
    if (RunToEnd({"systemd-analyze", "--version"}, "/dev/null") != 0) GTEST_SKIP() << "no systemd-analyze here";
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    SigningDir signing(folder.path + "/keys");
    const std::string root = folder.path + "/image 100%";
    ASSERT_EQ(RunToEnd({Tool("make-image"), std::getenv("R8_BUILD_DIR"), root}, folder.path + "/make-image.out"), 0);
    const std::string unit = root + "/.platform/r8-launcher.service";
    const std::string output = folder.path + "/verify.out";
    EXPECT_EQ(RunToEnd({"systemd-analyze", "verify", "--man=no", unit}, output), 0);
    // A line it cannot read is only reported.
    const std::string said = r8test::ReadHostFile(output);
    EXPECT_EQ(said.find("r8-launcher.service"), std::string::npos) << said;
}

// The unit names the keypad's keymap in Qt's list of keyboard parameters, which
// ":" parts: an image whose path on the board holds one gets no unit (asked for
// with --board-root, the tool refuses), never one whose keymap Qt cannot find.
TEST(LauncherRoad, AnImagePathOnTheBoardWithAColonGetsNoPowerOnUnit)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    SigningDir signing(folder.path + "/keys");
    const struct {
        const char* name;
        std::string root;
        std::vector<std::string> options;
        int exitCode;
    } cases[] = {
        {"the image folder's own path", folder.path + "/image:1", {}, 0},
        {"--board-root", folder.path + "/image", {"--board-root", "/srv/r8:1"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{Tool("make-image"), std::getenv("R8_BUILD_DIR"), c.root};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string output = folder.path + "/make-image.out";
        EXPECT_EQ(RunToEnd(args, output), c.exitCode);
        EXPECT_NE(r8test::ReadHostFile(output).find("\":\""), std::string::npos) << r8test::ReadHostFile(output);
        EXPECT_FALSE(std::filesystem::exists(c.root + "/.platform/r8-launcher.service"));
    }
}
