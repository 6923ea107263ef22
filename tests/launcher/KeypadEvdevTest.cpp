// The keypad on a board whose touch screen is read through tslib: Qt's
// framebuffer platform reads the keypad through its evdev keyboard handler, with
// the keymap the image's power-on unit names (QT_QPA_EVDEV_KEYBOARD_PARAMETERS,
// laid into the image by tools/make-image). This machine has no input device
// and no uinput: the keypad is a named pipe under /dev (where Qt takes device
// names from that list), into which the test writes the records a Linux input
// device gives (struct input_event: a key's press and release, each followed by
// a report); Qt's handler reads them as it reads a device, through the image's
// keymap. The programs run on linuxfb over a file standing for the framebuffer
// (tests/launcher/ImageScreens.h). Built for another processor, they run under
// the build's emulator, and the records are that processor's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"
#include "tests/launcher/ImageScreens.h"
#include "tests/launcher/Leftovers.h"
#include "tests/support/TempImage.h"

namespace
{

namespace pt = platform::testing;
using Clock = std::chrono::steady_clock;

// A start under an emulator on a loaded two-core machine takes tens of seconds.
constexpr int kBoardWaitMs = 180000;
constexpr int kBenchScreenWidth = 640; // the image's bench [screen]
constexpr int kBenchScreenHeight = 480;

bool UntilDone(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The value of `name` among the Environment= lines of the systemd unit
// `unit`, as systemd reads it (quotes, backslashes and "%%" undone); "" when
// the unit sets none.
std::string UnitEnvironment(const std::string& unit, const std::string& name)
{
    std::istringstream lines(r8test::ReadHostFile(unit));
    for (std::string line; std::getline(lines, line);) {
        const std::string key = "Environment=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value;
        const std::string quoted = line.substr(key.size(), line.size() - key.size() - 1);
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 1 < quoted.size())
                ++i;
            else if (quoted[i] == '%' && i + 1 < quoted.size() && quoted[i + 1] == '%')
                ++i;
            value += quoted[i];
        }
        if (value.rfind(name + "=", 0) == 0) return value.substr(name.size() + 1);
    }
    return {};
}

// The keypad: a named pipe under /dev/shm that the programs' evdev handler
// opens as its device, and the test writes key records into.
class Keypad
{
public:
    Keypad()
    {
        // A program gone while the test still writes must not end the test.
        signal(SIGPIPE, SIG_IGN);
        char folder[] = "/dev/shm/r8-keypad-XXXXXX";
        if (!mkdtemp(folder)) return;
        m_folder = folder;
        if (mkfifo((m_folder + "/event0").c_str(), 0600) == 0) m_path = m_folder + "/event0";
    }
    ~Keypad()
    {
        if (m_fd >= 0) close(m_fd);
        if (!m_path.empty()) unlink(m_path.c_str());
        if (!m_folder.empty()) rmdir(m_folder.c_str());
    }
    Keypad(const Keypad&) = delete;
    Keypad& operator=(const Keypad&) = delete;

    // The device's path ("" when it could not be made).
    const std::string& Path() const { return m_path; }

    // Writes the key `code`'s change (1 press, 0 release), and the report that
    // ends it, once a program has the device open; false when none opened it
    // within the wait or the write failed.
    bool Send(unsigned code, int value)
    {
        if (!Open()) return false;
        input_event records[2] = {};
        records[0].type = EV_KEY;
        records[0].code = static_cast<unsigned short>(code);
        records[0].value = value;
        records[1].type = EV_SYN;
        records[1].code = SYN_REPORT;
        return write(m_fd, records, sizeof records) == static_cast<ssize_t>(sizeof records);
    }
    bool Tap(unsigned code) { return Send(code, 1) && Send(code, 0); }

private:
    bool Open()
    {
        if (m_fd >= 0) return true;
        if (m_path.empty()) return false;
        // Without a reader the pipe does not open for writing: the program has
        // not started its input yet.
        UntilDone(
            [&] {
                m_fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return m_fd >= 0 || errno != ENXIO;
            },
            kBoardWaitMs);
        if (m_fd < 0) return false;
        // Records are written whole, as a device gives them.
        return fcntl(m_fd, F_SETFL, 0) == 0;
    }

    std::string m_folder;
    std::string m_path;
    int m_fd = -1;
};

// The screen of a board read through tslib (the README's resistive touch
// screen): linuxfb with Qt's own input, no libinput, the keypad read by the
// evdev keyboard handler with the image's keyboard parameters and `keypad`.
r8test::Screen BoardScreenWithTslib(const std::string& root, const Keypad& keypad)
{
    r8test::Screen s = r8test::Framebuffer(root + "/fb0", kBenchScreenWidth, kBenchScreenHeight, true);
    const std::string parameters =
        UnitEnvironment(root + "/.platform/r8-launcher.service", "QT_QPA_EVDEV_KEYBOARD_PARAMETERS");
    s.environment.push_back("QT_QPA_FB_NO_LIBINPUT=1");
    s.environment.push_back("QT_QPA_FB_TSLIB=1");
    s.environment.push_back("QT_QPA_EVDEV_KEYBOARD_PARAMETERS=" + parameters + (parameters.empty() ? "" : ":") +
                            keypad.Path());
    r8test::WriteHostFile(root + "/fb0", "");
    return s;
}

// The kernel's key codes (linux/input-event-codes.h) and the virtual keys.
constexpr unsigned kLeftShift = 42, kLeftCtrl = 29, kNumLock = 69;
constexpr unsigned kF13 = 183, kF14 = 184, kPowerButton = 116, kEsc = 1;
constexpr int kVkShift = 16, kVkControl = 17;

struct KeyCase {
    const char* key;
    unsigned code;
    int vk; // 0: the key gives no key message
};

// Every key of the keypad's tables (F1 to F14, the arrows, Enter, Esc, Insert,
// Pause, Backspace, Tab), the digits and signs the input pads take, a PC
// keyboard's letters and its numeric pad, in a row.
std::vector<KeyCase> KeyRow()
{
    std::vector<KeyCase> row = {
        {"F1", 59, 112},
        {"F2", 60, 113},
        {"F3", 61, 114},
        {"F4", 62, 115},
        {"F5", 63, 116},
        {"F6", 64, 117},
        {"F7", 65, 118},
        {"F8", 66, 119},
        {"F9", 67, 120},
        {"F10", 68, 121},
        {"F11", 87, 122},
        {"F12", 88, 123},
        {"F13 (Sample)", kF13, 124},
        {"F14 (power)", kF14, 125},
        {"power button", kPowerButton, 125},
        {"Insert", 110, 124},
        {"Pause", 119, 125},
        {"Up", 103, 38},
        {"Down", 108, 40},
        {"Left", 105, 37},
        {"Right", 106, 39},
        {"Enter", 28, 13},
        {"pad's Enter", 96, 13},
        {"Esc", kEsc, 27},
        {"Backspace", 14, 8},
        {"Tab", 15, 9},
        {"Space", 57, 32},
        {"Delete", 111, 46},
        {"Home", 102, 36},
        {"End", 107, 35},
        {"Page Up", 104, 33},
        {"Page Down", 109, 34},
        {".", 52, 0xBE},
        {"-", 12, 0xBD},
        // Without Num Lock the numeric pad's 8 is its arrow.
        {"pad's 8 without Num Lock", 72, 38},
        {"Num Lock", kNumLock, 0},
        {"pad's .", 83, 0x6E},
        {"pad's -", 74, 0x6D},
        {"pad's +", 78, 0x6B},
    };
    const char* digits = "1234567890";
    for (unsigned i = 0; i < 10; ++i)
        row.push_back({"digit", 2 + i, digits[i]});
    const unsigned padDigits[] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73}; // the pad's 0 to 9
    for (unsigned i = 0; i < 10; ++i)
        row.push_back({"pad's digit", padDigits[i], '0' + static_cast<int>(i)});
    row.push_back({"Num Lock off", kNumLock, 0});
    const std::pair<unsigned, const char*> letterRows[] = {{16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};
    for (const auto& [first, letters] : letterRows)
        for (unsigned i = 0; letters[i]; ++i)
            row.push_back({"letter", first + i, letters[i]});
    return row;
}

std::string Line(bool down, int vk)
{
    return std::string(down ? "down " : "up ") + std::to_string(vk) + "\n";
}

// The probe's log from the first line `from` on ("" before it is there).
std::string From(const std::string& log, const std::string& from)
{
    const auto at = log.find(from);
    return at == std::string::npos ? std::string() : log.substr(at);
}

} // namespace

// Each key comes through Qt's evdev handler with the image's keymap as the
// virtual key of the tables: one key-down per press, one key-up per release, to
// the window with the focus of a program on the layer (the layer's own test
// program, which logs them). Qt's own keymap has no F13 or F14.
TEST(KeypadOnEvdev, EveryKeyComesThroughWithTheImagesKeymap)
{
    pt::TestImage image(pt::TestImage::Options{.card = true, .hardDisk = false, .installed = true});
    const std::string root = image.Root();
    Keypad keypad;
    ASSERT_FALSE(keypad.Path().empty()) << "no named pipe under /dev/shm";
    const std::string parameters =
        UnitEnvironment(root + "/.platform/r8-launcher.service", "QT_QPA_EVDEV_KEYBOARD_PARAMETERS");
    EXPECT_EQ(parameters, "keymap=" + std::filesystem::canonical(root).string() + "/.platform/keypad.qmap")
        << "the unit's keyboard parameters";
    const r8test::Screen screen = BoardScreenWithTslib(root, keypad);

    r8test::Leftovers leftovers;
    const std::string log = root + "/keys.log";
    const pid_t probe = r8test::StartOnScreen(root, R8_KEYS_PROBE, "", {"keys", log}, screen);
    ASSERT_GT(probe, 0);
    leftovers.pids.push_back(probe);
    auto logged = [&] { return r8test::ReadHostFile(log); };

    // Shift until the window has the keys (a key before it is there goes
    // nowhere), then Ctrl: what follows it is the row's.
    ASSERT_TRUE(UntilDone(
        [&] {
            if (!keypad.Tap(kLeftShift)) return false;
            return UntilDone([&] { return logged().find(Line(true, kVkShift)) != std::string::npos; }, 2000);
        },
        kBoardWaitMs))
        << "no key came through: " << logged();
    ASSERT_TRUE(keypad.Tap(kLeftCtrl));

    std::string expected = Line(true, kVkControl) + Line(false, kVkControl);
    for (const KeyCase& k : KeyRow()) {
        ASSERT_TRUE(keypad.Tap(k.code)) << k.key;
        if (k.vk) expected += Line(true, k.vk) + Line(false, k.vk);
    }
    // A shifted letter: the letter's key between Shift's.
    ASSERT_TRUE(keypad.Send(kLeftShift, 1) && keypad.Tap(30) && keypad.Send(kLeftShift, 0));
    expected += Line(true, kVkShift) + Line(true, 'A') + Line(false, 'A') + Line(false, kVkShift);
    // Ctrl again ends the row.
    ASSERT_TRUE(keypad.Tap(kLeftCtrl));
    expected += Line(true, kVkControl) + Line(false, kVkControl);

    const std::string end = Line(false, kVkControl);
    UntilDone(
        [&] {
            const std::string row = From(logged(), Line(true, kVkControl));
            return row.size() > end.size() && row.find(end) != row.rfind(end);
        },
        kBoardWaitMs);
    EXPECT_EQ(From(logged(), Line(true, kVkControl)), expected);
}

// The testing program on the board: the keypad's Sample key (F13) starts and
// stops sampling, and its power key (F14) and a board's own power button ask
// before the instrument switches off (Esc answers No).
TEST(KeypadOnEvdev, SampleAndThePowerKeysWorkInATestingProgram)
{
    pt::TestImage image(pt::TestImage::Options{.card = true, .hardDisk = false, .installed = true});
    const std::string root = image.Root();
    Keypad keypad;
    ASSERT_FALSE(keypad.Path().empty()) << "no named pipe under /dev/shm";
    const r8test::Screen screen = BoardScreenWithTslib(root, keypad);

    r8test::Leftovers leftovers;
    const pid_t started = r8test::StartImageProgram(root, "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe", screen);
    ASSERT_GT(started, 0);
    leftovers.pids.push_back(started);
    pt::ControlClient flaw;
    ASSERT_TRUE(flaw.ConnectToProgram("R8X00Flaw", kBoardWaitMs));
    ASSERT_EQ(flaw.Command("wait 102 " + std::to_string(kBoardWaitMs)), "ok");

    // Shift held until the program has the keys, then let go.
    ASSERT_TRUE(UntilDone(
        [&] {
            if (!keypad.Send(kLeftShift, 1)) return false;
            return UntilDone([&] { return flaw.Value("keystate 16") == "1"; }, 2000);
        },
        kBoardWaitMs))
        << "no key came through";
    ASSERT_TRUE(keypad.Send(kLeftShift, 0));
    ASSERT_TRUE(UntilDone([&] { return flaw.Value("keystate 16") == "0"; }, kBoardWaitMs));

    const std::string caption = "text 102 1000";
    const std::string idle = flaw.Value(caption);
    ASSERT_TRUE(keypad.Tap(kF13));
    EXPECT_TRUE(UntilDone([&] { return flaw.Value(caption) != idle; }, kBoardWaitMs)) << "F13 did not sample";
    ASSERT_TRUE(keypad.Tap(kF13));
    EXPECT_TRUE(UntilDone([&] { return flaw.Value(caption) == idle; }, kBoardWaitMs)) << "F13 did not stop";

    auto questions = [&] {
        const std::string windows = flaw.Value("windows");
        int count = 0;
        for (auto at = windows.find("是否选择关机"); at != std::string::npos; at = windows.find("是否选择关机", at + 1))
            ++count;
        return count;
    };
    for (unsigned power : {kF14, kPowerButton}) {
        SCOPED_TRACE(power);
        ASSERT_TRUE(keypad.Tap(power));
        ASSERT_TRUE(UntilDone([&] { return questions() == 1; }, kBoardWaitMs)) << "the power key asked nothing";
        ASSERT_TRUE(keypad.Tap(kEsc));
        ASSERT_TRUE(UntilDone([&] { return questions() == 0; }, kBoardWaitMs)) << "Esc did not answer the question";
    }
    EXPECT_TRUE(r8test::Running(started)) << "the program ended";
}
