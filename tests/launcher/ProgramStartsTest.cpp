// Each of the four programs started once as the instrument starts it: from its
// CE path in an image laid out by the image tool from this build, as a process
// of its own (through the emulator in a build for another processor). It shows
// its main screen, drawn, and ends with status 0 through the keys a person
// presses: Pause and Yes in the launcher, Esc (Exit) and Yes in the testing
// programs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QImage>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"
#include "tests/launcher/Leftovers.h"
#include "tests/support/StartedProcess.h"

namespace
{

namespace pt = platform::testing;

constexpr int kWaitMs = 120000; // a start under an emulator, on a loaded machine
constexpr int kMain = 102;
constexpr int kQuestion = 127; // the launcher's question and reminder
constexpr int kExitQuestion = 110;

// How many colours the screen shows: a screen the program never drew is one.
std::size_t Colours(const QImage& screen)
{
    std::set<QRgb> colours;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            colours.insert(screen.pixel(x, y));
    return colours.size();
}

struct Start {
    const char* name;
    const char* cePath;
    // The main screen's control and what it shows.
    const char* shownLine;
    const char* shown;
};

const Start kStarts[] = {
    // The menu's button of the strength program, which every image here has.
    {"R8Main", "\\Flash Disk\\V8Uzoz\\R8Main.exe", "enabled 102 1062", "1"},
    {"R8X00Strength", "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe", "text 102 1000", "采样"},
    {"R8X00Flaw", "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe", "text 102 1000", "采样"},
    {"R8X00Crack", "\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe", "text 102 1000", "采样"},
};

} // namespace

TEST(ProgramStarts, EachProgramShowsItsMainScreenAndEndsCleanly)
{
    for (const Start& s : kStarts) {
        SCOPED_TRACE(s.name);
        pt::TestImage image({.card = true, .installed = true});
        r8test::Leftovers leftovers;
        const pid_t pid = pt::StartProgram(s.cePath);
        ASSERT_GT(pid, 0);
        leftovers.pids.push_back(pid);
        pt::ControlClient program;
        ASSERT_TRUE(program.ConnectToProgram(s.name, kWaitMs));

        const bool launcher = std::string(s.name) == "R8Main";
        if (launcher) {
            // A first start reminds of the calibration; its OK leads to the menu.
            ASSERT_EQ(program.Command("wait " + std::to_string(kQuestion) + " " + std::to_string(kWaitMs)), "ok");
            ASSERT_TRUE(program.Ok("tap " + std::to_string(kQuestion) + " 1"));
        }
        ASSERT_EQ(program.Command("wait " + std::to_string(kMain) + " " + std::to_string(kWaitMs)), "ok");
        EXPECT_EQ(program.Value(s.shownLine), s.shown);
        const std::string shot = image.Screenshots() + "/" + s.name + ".png";
        ASSERT_TRUE(program.Ok("screenshot " + shot));
        const QImage screen(QString::fromStdString(shot));
        ASSERT_FALSE(screen.isNull());
        EXPECT_GT(Colours(screen), 2u) << "the main screen is drawn";

        if (launcher) {
            ASSERT_TRUE(program.Ok("key 125")); // Pause: the power key
            ASSERT_EQ(program.Command("wait " + std::to_string(kQuestion) + " " + std::to_string(kWaitMs)), "ok");
            program.Command("tap " + std::to_string(kQuestion) + " 6"); // Yes; it may end before it answers
        } else {
            ASSERT_TRUE(program.Ok("key 27")); // Esc: Exit
            ASSERT_EQ(program.Command("wait " + std::to_string(kExitQuestion) + " " + std::to_string(kWaitMs)), "ok");
            program.Command("tap " + std::to_string(kExitQuestion) + " 1"); // Yes
        }
        EXPECT_EQ(WaitExit(pid, kWaitMs), 0);
    }
}
