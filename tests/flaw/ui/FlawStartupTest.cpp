// Start-up of R8X00Flaw as a real process in an image laid out by the image
// tool: started from its CE path, it writes its language files and R8Flaw.ini
// with an unnamed component and shows its main dialog; a second start ends at
// once and leaves the first one running; an edited language file is kept. The
// missing system INI is written with the installation's key protected.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"
#include "platform/text/Codepage.h"
#include "tests/support/StartedProcess.h"
#include "tests/support/TempImage.h"

namespace
{

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr const char* kCePath = "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe";
constexpr const char* kProgram = "R8X00Flaw";
constexpr int kWaitMs = 60000;

TEST(FlawStartup, StartsSingleWithItsFilesAndMainDialog)
{
    pt::TestImage image({.card = true, .installed = true});
    const std::string folder = image.Root() + "/Flash Disk/V8Uzoz/R8X00Flaw/";
    KillOnLeave first;
    first.pid = pt::StartProgram(kCePath);
    ASSERT_GT(first.pid, 0);
    pt::ControlClient control;
    ASSERT_TRUE(control.ConnectToProgram(kProgram, kWaitMs));
    ASSERT_EQ(control.Command("wait 102 " + std::to_string(kWaitMs)), "ok");
    EXPECT_EQ(control.Value("text 102 1000"), "采样");
    EXPECT_EQ(control.Value("enabled 102 1003"), "0") << "Retest waits for data";

    EXPECT_TRUE(fs::exists(folder + "lang_Ch.ini"));
    EXPECT_TRUE(fs::exists(folder + "lang_Eng.ini"));
    const std::string para = r8test::ReadHostFile(folder + "R8Flaw.ini");
    ASSERT_EQ(para.size(), 450u);
    EXPECT_EQ(para.substr(202, 6), platform::text::WideToGbk(u"未命名")) << "every run starts unnamed";
    EXPECT_EQ(para[208], '\0');

    // The image has no system INI: the defaults are written, owner-only, with the
    // installation's WiFi key in its protected form, never in clear.
    const std::string iniHost = image.Root() + "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini";
    const std::string ini = r8test::ReadHostFile(iniHost);
    auto utf16 = [](const std::string& text) {
        std::string bytes;
        for (char c : text)
            bytes += std::string{c, '\0'};
        return bytes;
    };
    EXPECT_EQ(ini.find(utf16("[System_Parameter]=")), 0u);
    EXPECT_NE(ini.find(utf16("\nm_strPassword=")), std::string::npos);
    EXPECT_EQ(ini.find(utf16("qfw90817263")), std::string::npos) << "the image tool's shipped key";
    EXPECT_EQ(fs::status(iniHost).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A second start leaves at once; the first keeps the screen.
    KillOnLeave second;
    second.pid = pt::StartProgram(kCePath);
    ASSERT_GT(second.pid, 0);
    EXPECT_EQ(WaitExit(second.pid, kWaitMs), 0) << "a second start leaves cleanly";
    EXPECT_EQ(control.Value("text 102 1000"), "采样");

    // An edited language file is never written again.
    kill(first.pid, SIGKILL);
    waitpid(first.pid, nullptr, 0);
    r8test::WriteHostFile(folder + "lang_Eng.ini", "[MSG_CE]\r\nMSG_30=Go\r\n");
    KillOnLeave third;
    third.pid = pt::StartProgram(kCePath);
    pt::ControlClient again;
    ASSERT_TRUE(again.ConnectToProgram(kProgram, kWaitMs, {static_cast<long>(first.pid)}));
    ASSERT_EQ(again.Command("wait 102 " + std::to_string(kWaitMs)), "ok");
    EXPECT_EQ(r8test::ReadHostFile(folder + "lang_Eng.ini"), "[MSG_CE]\r\nMSG_30=Go\r\n");
}

} // namespace
