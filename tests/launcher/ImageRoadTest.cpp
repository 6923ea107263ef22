// The installed instrument measuring, as processes: the launcher started from
// its CE path in an image laid out by the image tool, each testing program
// started from the menu with a tap on its button, driven through its control
// channel to sample, take points with the keypad's Save and stop, which writes
// the component to the card; the test then opens the written file with the
// program's data layer. Once on Qt's offscreen platform and once on its
// framebuffer platform (linuxfb), as on a device. This machine has no
// framebuffer device: a plain file stands for it, and a library preloaded into
// every program (tests/support/FramebufferShim.c) answers the device's
// questions for it, so the programs draw into the file, which the test reads as
// a picture and holds against the program's own screen.
//
// Built for another processor, the programs run under the build's emulator
// (R8_EMULATOR), and so does everything they start.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "crack/data/CrackDoc.h"
#include "flaw/data/FlawDoc.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/system/Shell.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"
#include "platform/text/Codepage.h"
#include "records/ReadState.h"
#include "strength/data/ProjectDoc.h"
#include "tests/launcher/ImageScreens.h"
#include "tests/launcher/Leftovers.h"
#include "tests/support/TempImage.h"

namespace
{

namespace fs = std::filesystem;
namespace pt = platform::testing;
using r8test::Screen;
using Clock = std::chrono::steady_clock;

// Under an emulator on a loaded two-core machine a program takes tens of
// seconds to start; the limits are for that, a native build meets them at once.
constexpr int kWaitMs = 180000;
// How long a screen may take to reach the framebuffer once drawn.
constexpr int kScreenWaitMs = 60000;
constexpr const char* kLauncher = "\\Flash Disk\\V8Uzoz\\R8Main.exe";
constexpr int kMenu = 102;
constexpr int kMenuPrompt = 127;
constexpr int kClockLabel = 1075;
constexpr int kMainDialog = 102;
constexpr int kGrid = 100;
constexpr int kSoundTimeColumn = 2;
constexpr int kSampleButton = 1000;
constexpr int kExitButton = 1007;
constexpr int kPrompt = 110;
constexpr int kVkSave = 122; // F11, the keypad's Save
constexpr int kPointsTaken = 3;
constexpr double kIntervalUs = 0.4; // the programs' default sampling interval
constexpr int kScreenWidth = 640;   // the image's bench [screen]
constexpr int kScreenHeight = 480;

enum class Kind { Strength, Flaw, Crack };

struct Program {
    const char* name;      // names the control socket
    int button;            // on the launcher's menu
    const char* extension; // of the component file it writes
    Kind kind;
    double velocityKmS; // of the concrete under the transducers
};

// Each program measures concrete of its own velocity, 200 mm through.
constexpr Program kPrograms[] = {
    {"R8X00Strength", 1062, ".QSW", Kind::Strength, 4.0},
    {"R8X00Flaw", 1063, ".QFW", Kind::Flaw, 4.4},
    {"R8X00Crack", 1064, ".QCW", Kind::Crack, 3.8},
};
constexpr double kPathMm = 200.0;

bool Until(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The framebuffer file as the picture on the screen (32-bit pixels, 0x00RRGGBB).
QImage FramebufferPicture(const std::string& path)
{
    const std::string bytes = r8test::ReadHostFile(path);
    const std::size_t size = static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 4;
    if (bytes.size() < size) return {};
    QImage picture(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    for (int y = 0; y < kScreenHeight; ++y)
        std::memcpy(picture.scanLine(y), bytes.data() + static_cast<std::size_t>(y) * kScreenWidth * 4,
                    static_cast<std::size_t>(kScreenWidth) * 4);
    return picture;
}

struct Compared {
    int differing = -1; // pixels of the screen that differ (-1: no picture)
    QPoint first;
    int colours = 0; // distinct colours in the framebuffer
};

// The framebuffer against a program's own screen, pixel for pixel.
Compared Compare(const QImage& framebuffer, const QImage& shot)
{
    Compared c;
    if (framebuffer.isNull() || shot.isNull() || shot.width() < kScreenWidth || shot.height() < kScreenHeight) return c;
    c.differing = 0;
    QList<QRgb> seen;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const QRgb f = framebuffer.pixel(x, y) & 0xFFFFFF;
            if (seen.size() < 64 && !seen.contains(f)) seen.append(f);
            if (f != (shot.pixel(x, y) & 0xFFFFFF) && c.differing++ == 0) c.first = QPoint(x, y);
        }
    }
    c.colours = static_cast<int>(seen.size());
    return c;
}

// The screen of the program at the other end of `control` is what the
// framebuffer shows, pixel for pixel, once the program has put it there; on a
// mismatch both pictures are kept as `saved`-screen.png and -framebuffer.png.
void ExpectOnTheFramebuffer(pt::ControlClient& control, const std::string& framebuffer, const std::string& saved)
{
    const std::string shot = saved + "-screen.png";
    Compared seen;
    const bool same = Until(
        [&] {
            if (control.Command("screenshot " + shot) != "ok") return false;
            seen = Compare(FramebufferPicture(framebuffer), QImage(QString::fromStdString(shot)));
            return seen.differing == 0 && seen.colours > 8;
        },
        kScreenWaitMs);
    if (!same) FramebufferPicture(framebuffer).save(QString::fromStdString(saved + "-framebuffer.png"));
    EXPECT_TRUE(same) << seen.differing << " pixels differ from the screen of " << saved << " (the first at "
                      << seen.first.x() << "," << seen.first.y() << "); " << seen.colours
                      << " colours in the framebuffer";
}

// The host paths of the component files of that extension on the card.
std::vector<std::string> ComponentFiles(const std::string& root, const std::string& extension)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root + "/Storage Card", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == extension) found.push_back(it->path().string());
    return found;
}

// The sound times of the points a written component counts, read with the
// program's own data layer; empty when the file does not open.
std::vector<float> ReadSoundTimes(const std::string& root, const std::string& hostPath, Kind kind)
{
    std::string relative = hostPath.substr(root.size());
    for (char& c : relative)
        if (c == '/') c = '\\';
    CFile file;
    if (!file.Open(CString(platform::text::Utf8ToWide(relative)), CFile::modeRead)) return {};
    CArchive ar(&file, CArchive::load);
    CReadState state;
    std::vector<float> times;
    auto take = [&](const CSonicComponent& c) {
        for (int k = 0; k < c.m_nPointCount && k < c.m_arrPoints.GetSize(); ++k)
            times.push_back(c.m_arrPoints[k].m_fSoundTime);
    };
    switch (kind) {
    case Kind::Strength: {
        CProjectDoc doc;
        if (doc.Load(ar, state) && doc.m_SonicFile.m_arrComponents.GetSize() > 0)
            take(doc.m_SonicFile.m_arrComponents[0]);
        break;
    }
    case Kind::Flaw: {
        CFlawDoc doc;
        if (doc.Load(ar, state) && doc.CurrentSonic()) take(*doc.CurrentSonic());
        break;
    }
    case Kind::Crack: {
        CCrackDoc doc;
        if (doc.Load(ar, state) && doc.m_sonicFile.m_arrComponents.GetSize() > 0)
            take(doc.m_sonicFile.m_arrComponents[0]);
        break;
    }
    }
    ar.Close();
    file.Close();
    return times;
}

class ImageRoad : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ImageRoad, TheLauncherStartsEachProgramWhichMeasuresAndSavesAComponent)
{
    pt::TestImage image(pt::TestImage::Options{true, false, true});
    const std::string root = image.Root();
    const Screen screen = std::string(GetParam()) == "linuxfb"
                              ? r8test::Framebuffer(root + "/fb0", kScreenWidth, kScreenHeight)
                              : r8test::Offscreen();
    if (!screen.framebuffer.empty()) r8test::WriteHostFile(screen.framebuffer, "");
    SCOPED_TRACE(screen.name);

    r8test::Leftovers leftovers;
    const pid_t launcher = r8test::StartImageProgram(root, kLauncher, screen);
    ASSERT_GT(launcher, 0);
    leftovers.pids.push_back(launcher);
    pt::ControlClient menu;
    ASSERT_TRUE(menu.ConnectToProgram("R8Main", kWaitMs)) << "the launcher did not come up";
    // A fresh image: the overdue calibration is shown first.
    ASSERT_EQ(menu.Command("wait " + std::to_string(kMenuPrompt) + " " + std::to_string(kWaitMs)), "ok");
    ASSERT_EQ(menu.Command("tap " + std::to_string(kMenuPrompt) + " 1"), "ok");
    ASSERT_EQ(menu.Command("wait " + std::to_string(kMenu) + " " + std::to_string(kWaitMs)), "ok");

    int placement = 10;
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        // The transducers on the program's concrete, still: every frame the same.
        pt::PlacementSpec still;
        still.pathMm = kPathMm;
        still.velocityKmS = program.velocityKmS;
        still.noiseCounts = 0.0;
        pt::DefinePlacement(++placement, still);
        pt::SetPlacement(placement);
        const double soundTime = kPathMm / program.velocityKmS;

        ASSERT_EQ(menu.Command("tap " + std::to_string(kMenu) + " " + std::to_string(program.button)), "ok");
        pt::ControlClient p;
        ASSERT_TRUE(p.ConnectToProgram(program.name, kWaitMs)) << "not started from the menu";
        leftovers.pids.push_back(p.Pid());
        ASSERT_EQ(p.Command("wait " + std::to_string(kMainDialog) + " " + std::to_string(kWaitMs)), "ok");
        const std::string sample = "tap " + std::to_string(kMainDialog) + " " + std::to_string(kSampleButton);
        const std::string caption = "text " + std::to_string(kMainDialog) + " " + std::to_string(kSampleButton);
        const std::string idle = p.Value(caption);
        ASSERT_EQ(p.Command(sample), "ok");
        ASSERT_TRUE(Until([&] { return p.Value(caption) != idle; }, kWaitMs)) << "Sample did not start sampling";

        // Save takes the next frame once the run shows an arrival; before that
        // it takes nothing, and the operator presses it again.
        for (int k = 1; k <= kPointsTaken; ++k) {
            SCOPED_TRACE(k);
            const std::string cell = "gridtext " + std::to_string(kMainDialog) + " " + std::to_string(kGrid) + " " +
                                     std::to_string(k) + " " + std::to_string(kSoundTimeColumn);
            auto shown = [&] { return p.Value(cell); };
            const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
            while (shown().empty() && Clock::now() < deadline) {
                ASSERT_EQ(p.Command("key " + std::to_string(kVkSave)), "ok");
                Until([&] { return !shown().empty(); }, 5000);
            }
            const std::string text = shown();
            ASSERT_FALSE(text.empty()) << "no point taken";
            EXPECT_NEAR(std::atof(text.c_str()), soundTime, 3 * kIntervalUs) << text;
        }
        // Sample again stops and writes the component to the card.
        ASSERT_EQ(p.Command(sample), "ok");
        ASSERT_TRUE(Until([&] { return p.Value(caption) == idle; }, kWaitMs)) << "sampling did not stop";
        std::vector<float> times;
        std::vector<std::string> files;
        const bool written = Until(
            [&] {
                files = ComponentFiles(root, program.extension);
                times = files.size() == 1 ? ReadSoundTimes(root, files[0], program.kind) : std::vector<float>{};
                return times.size() == kPointsTaken;
            },
            kWaitMs);
        ASSERT_TRUE(written) << files.size() << " " << program.extension << " files on the card, the first with "
                             << times.size() << " points";
        for (float t : times)
            EXPECT_NEAR(t, soundTime, 3 * kIntervalUs);

        if (!screen.framebuffer.empty()) {
            // The launcher behind the program goes on: its clock, due once a
            // minute, shows the next minute. The screen stays the program's.
            const std::string clock = "text " + std::to_string(kMenu) + " " + std::to_string(kClockLabel);
            const std::string shown = menu.Value(clock);
            ASSERT_EQ(menu.Command("advance 61000"), "ok");
            ASSERT_TRUE(Until([&] { return menu.Value(clock) != shown; }, kWaitMs)) << "the clock stays at " << shown;
            ExpectOnTheFramebuffer(p, screen.framebuffer, root + "/screenshots/" + program.name);
        }

        // Exit, answered Yes, ends the program; the menu is there again.
        const long pid = p.Pid();
        ASSERT_EQ(p.Command("tap " + std::to_string(kMainDialog) + " " + std::to_string(kExitButton)), "ok");
        if (p.Command("wait " + std::to_string(kPrompt) + " " + std::to_string(kWaitMs)) == "ok")
            p.Command("tap " + std::to_string(kPrompt) + " 1");
        ASSERT_TRUE(Until([&] { return !r8test::Running(pid); }, kWaitMs)) << "Exit did not end the program";
        // The menu shows again.
        if (!screen.framebuffer.empty())
            ExpectOnTheFramebuffer(menu, screen.framebuffer, root + "/screenshots/R8Main-after-" + program.name);
    }
}

// The unit that runs the launcher on a board stops it with SIGTERM (a power-off,
// systemctl stop): the launcher ends as after its own exit, with status 0, and
// the unit's stop is a clean one. On the framebuffer platform Qt's console
// handler would end it with 1 on that signal.
TEST_P(ImageRoad, TheLauncherEndsWithZeroWhenItsUnitStopsIt)
{
    pt::TestImage image(pt::TestImage::Options{true, false, true});
    const std::string root = image.Root();
    const Screen screen = std::string(GetParam()) == "linuxfb"
                              ? r8test::Framebuffer(root + "/fb0", kScreenWidth, kScreenHeight)
                              : r8test::Offscreen();
    if (!screen.framebuffer.empty()) r8test::WriteHostFile(screen.framebuffer, "");
    SCOPED_TRACE(screen.name);

    r8test::Leftovers leftovers;
    const pid_t launcher = r8test::StartImageProgram(root, kLauncher, screen);
    ASSERT_GT(launcher, 0);
    leftovers.pids.push_back(launcher);
    pt::ControlClient menu;
    ASSERT_TRUE(menu.ConnectToProgram("R8Main", kWaitMs)) << "the launcher did not come up";
    // Stopped while the calibration reminder is up over the menu, as at a
    // power-off soon after the start: every loop ends, the modal one too.
    ASSERT_EQ(menu.Command("wait " + std::to_string(kMenuPrompt) + " " + std::to_string(kWaitMs)), "ok");
    ASSERT_EQ(kill(launcher, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(Until([&] { return waitpid(launcher, &status, WNOHANG) == launcher; }, kWaitMs))
        << "the launcher did not end on SIGTERM";
    leftovers.pids.clear();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ImageRoad, ::testing::Values("offscreen", "linuxfb"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
