// A settings OK with nothing typed, in a program started afresh as the
// instrument starts it: each testing program runs as a process of its own in an
// installed image, opens through File a component file whose stored results
// are not what this build computes (an older build's or another instrument's),
// and Para. is closed with OK, once straight away and once after Advanced was
// opened and closed with OK; Exit is answered with Yes. The results shown after
// opening stay on the screen, the file keeps every byte, and so do the
// program's parameter file and (strength) its user parameters as the opening
// left them, but for what the strength program's confirmed advanced dialog
// stores by itself: the rule's own curve that its calculation page shows, and
// the zero time it shows as the zero time of the channel shown.
//
// Start-up leaves the parameter block with fields no settings page shows (the
// model class fitted to the device, a measured baseline): a program that
// measured and opened in one test process never meets them.
//
// The strength program is also started in English on factory settings, its
// user parameters remembering the component of an earlier Chinese session.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"
#include "tests/strength/data/RecordBytes.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/StartedProcess.h"
#include "tests/support/TempImage.h"
#include "tests/support/UnchangedSettings.h"

namespace
{

namespace pt = platform::testing;

constexpr int kWaitMs = 60000;
constexpr int kOk = 1; // the OK button of every dialog
// The main screen, the settings dialog, the advanced settings, the question.
constexpr int kMain = 102;
constexpr int kSettings = 134;
constexpr int kAdvanced = 137;
constexpr int kQuestion = 110;
constexpr int kGrid = 100;
constexpr int kParam = 1001;
constexpr int kFile = 1005;
constexpr int kExit = 1007;
constexpr int kAdvancedButton = 1024;
// What lies above the command row and below the battery: the waveform, the
// grid, the result pane and the map.
constexpr int kResultsTop = 27;
constexpr int kResultsBottom = 431;

// TRUE once `done` holds, polled until `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The little-endian numbers of a stored file.
std::size_t Word(const std::string& bytes, std::size_t at)
{
    return r8test::U16(bytes, at);
}

// ---- the stored files with results this build does not compute ----

// Strength: the first test area with a rebound value and, stored beside it,
// strengths of many digits that the curve does not give for it.
void StaleStrength(std::string& bytes)
{
    const std::size_t points = Word(bytes, 1096 + 22);
    const std::size_t buffer = Word(bytes, 1096 + 32);
    // Behind the sampling record and its points: the curve record, the
    // strength record, then the areas of 16 point slots each.
    const std::size_t area = 1198 + points * (104 + 2 * buffer) + 170 + 454;
    const std::size_t behindSlots = area + 10 * 16;
    r8test::PutF32(bytes, behindSlots + 58, 35.0f); // the mean rebound
    for (std::size_t strength : {74u, 82u, 86u})
        r8test::PutF32(bytes, behindSlots + strength, 99.87654f);
}

// Flaw: point 001-01 flagged abnormal although its velocity lies above the
// others', and a velocity mean and deviation of many digits.
void StaleFlaw(std::string& bytes)
{
    const std::size_t points = Word(bytes, 1096 + 22);
    const std::size_t firstPoint = bytes.size() - 102 - points * 58;
    const std::size_t record = firstPoint - 338;
    r8test::PutU16(bytes, firstPoint + 20, 1);
    r8test::PutF32(bytes, record + 250, 3.3312345f);
    r8test::PutF32(bytes, record + 254, 0.51234567f);
}

// Crack: the calibration line's fit and the crack's depths, of many digits.
void StaleCrack(std::string& bytes)
{
    std::size_t at = 1096;
    const std::size_t components = Word(bytes, 22);
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < components; ++i) {
        counts.push_back(Word(bytes, at + 22));
        at += 102 + counts.back() * (104 + 2 * Word(bytes, at + 32));
    }
    r8test::PutF32(bytes, at + 2, -1.2345678f);
    r8test::PutF32(bytes, at + 6, 4.3456789f);
    r8test::PutF32(bytes, at + 10, 0.98765432f);
    at += 14;
    for (std::size_t i = 0; i < components; ++i) {
        for (std::size_t k = 0; k < counts[i]; ++k)
            r8test::PutF32(bytes, at + 328 + 44 * k + 26, 12.345678f + static_cast<float>(k));
        at += 328 + 44 * counts[i];
    }
}

struct FreshCase {
    const char* program; // the process's name
    const char* folder;  // its data folder under the card's R8Data
    const char* stored;  // the stored copy of a file it writes (tests/data/written)
    const char* extension;
    const char* paraFile; // the parameter file in the program's folder
    bool userFile;        // the program keeps "myPara.set" beside it
    void (*stale)(std::string&);
    // A grid cell that shows a stale result, and its text (row, column; -1 none).
    int row, column;
    const char* shown;
};

const FreshCase kCases[] = {
    {"R8X00Strength", "R8Strength", "strength.QSW", "QSW", "R8Strength.ini", true, StaleStrength, 1, 8, "99.9"},
    {"R8X00Flaw", "R8Flaw", "flaw.QFW", "QFW", "R8Flaw.ini", false, StaleFlaw, -1, -1, ""},
    {"R8X00Crack", "R8Crack", "crack.QCW", "QCW", "R8Crack.ini", false, StaleCrack, -1, -1, ""},
};

// A command line of the channel: the verb and its numbers.
std::string Line(const char* verb, std::initializer_list<int> numbers)
{
    std::string line = verb;
    for (int n : numbers)
        line += " " + std::to_string(n);
    return line;
}

// Whether a dialog of template `idd` is on the screen ("windows" lists one a
// line: class, id, template, rectangle, visible, enabled, text).
bool DialogShown(pt::ControlClient& program, int idd)
{
    std::istringstream windows(program.Value("windows"));
    std::string line;
    while (std::getline(windows, line)) {
        std::istringstream fields(line);
        std::string cls, rect;
        int id = -1, templateId = -1, visible = 0;
        if (fields >> cls >> id >> templateId >> rect >> visible && cls == "#32770" && templateId == idd && visible)
            return true;
    }
    return false;
}

// Every cell of the main grid, row by row.
std::vector<std::string> GridTexts(pt::ControlClient& program)
{
    std::vector<std::string> texts;
    const std::string rows = program.Value(Line("gridrows", {kMain, kGrid}));
    for (int r = 0; r < std::stoi(rows.empty() ? "0" : rows); ++r)
        for (int c = 0; c < 9; ++c)
            texts.push_back(program.Value(Line("gridtext", {kMain, kGrid, r, c})));
    return texts;
}

// The screen between the battery and the command row, as it shows now.
QImage ResultsOnScreen(pt::ControlClient& program, const std::string& path)
{
    if (!program.Ok("screenshot " + path)) return QImage();
    const QImage screen(QString::fromStdString(path));
    return screen.copy(0, kResultsTop, screen.width(), kResultsBottom - kResultsTop);
}

// A strength parameter file as a confirmed advanced dialog with nothing typed
// leaves it: the curve the calculation page shows for the block's rule (0 on
// factory settings, 7 in the stored file; both rows alike for either type) in
// place of the block's, the zero time shown stored as the zero time of the
// channel shown; every other byte as it was.
std::string StrengthAfterAdvancedOk(std::string para)
{
    constexpr std::size_t kZeroTime = 310, kChannel = 314, kZeroTime1 = 316, kZeroTime2 = 320, kRule = 368,
                          kCurveFile = 370, kCoefficients = 392;
    EXPECT_EQ(para.size(), 474u);
    if (para.size() != 474u) return para;
    const struct {
        int rule;
        const char* file;
        float row[4];
    } curves[] = {{0, "China2020.cve", {0.0286f, 1.999f, 1.155f, 0.0f}},
                  {7, "Shandong.cve", {0.00913f, 2.3476f, 1.313f, -0.0113f}}};
    const int rule = static_cast<unsigned char>(para[kRule]) | static_cast<unsigned char>(para[kRule + 1]) << 8;
    const auto* curve =
        std::find_if(std::begin(curves), std::end(curves), [&](const auto& c) { return c.rule == rule; });
    EXPECT_NE(curve, std::end(curves)) << "rule " << rule;
    if (curve == std::end(curves)) return para;
    std::string file = curve->file;
    file.resize(20, '\0');
    para.replace(kCurveFile, 20, file);
    for (std::size_t i = 0; i < 4; ++i)
        r8test::PutF32(para, kCoefficients + 4 * i, curve->row[i]);
    para.replace(para[kChannel] == 1 ? kZeroTime1 : kZeroTime2, 4, para.substr(kZeroTime, 4));
    return para;
}

// The case's program started anew in the installed image: File, Para. (with
// Advanced), OK, Exit and Yes, on a file of its own (`title`).
void RunFreshStart(const pt::TestImage& image, const FreshCase& c, bool advanced, const std::string& title)
{
    const std::string folder = image.Root() + "/Storage Card/R8Data/" + c.folder + "/SITE";
    std::filesystem::create_directories(folder);
    const std::string file = title + "." + c.extension;
    const std::string host = folder + "/" + file;
    std::string stale = r8test::ReadHostFile(SourceDir() + "/tests/data/written/" + c.stored);
    ASSERT_GT(stale.size(), 1096u);
    c.stale(stale);
    r8test::WriteHostFile(host, stale);
    ASSERT_TRUE(pt::Bench::Set("folderpane", "next", "open:SITE\\" + file));

    KillOnLeave started;
    started.pid = pt::StartProgram(std::string("\\Flash Disk\\V8Uzoz\\") + c.program + "\\" + c.program + ".exe");
    ASSERT_GT(started.pid, 0);
    pt::ControlClient program;
    ASSERT_TRUE(program.ConnectToProgram(c.program, kWaitMs));
    ASSERT_EQ(program.Command(Line("wait", {kMain, kWaitMs})), "ok");

    // File: the browser answers with the stored file.
    ASSERT_TRUE(program.Ok(Line("tap", {kMain, kFile})));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return program.Value(Line("gridtext", {kMain, kGrid, 1, 0})) == "001-01";
        },
        kWaitMs))
        << "the component is shown";
    const std::vector<std::string> opened = GridTexts(program);
    const QImage shownOpened = ResultsOnScreen(program, image.Screenshots() + "/" + title + "-opened.png");
    ASSERT_FALSE(shownOpened.isNull());
    if (c.row >= 0) {
        EXPECT_EQ(program.Value(Line("gridtext", {kMain, kGrid, c.row, c.column})), c.shown) << "the file's own result";
    }
    // The parameter file and the user parameters as the opening left them.
    const std::string programFolder = image.Root() + "/Flash Disk/V8Uzoz/" + c.program + "/";
    const std::string paraFile = programFolder + c.paraFile;
    const std::string userFile = programFolder + "myPara.set";
    const std::string paraOpened = r8test::ReadHostFile(paraFile);
    ASSERT_FALSE(paraOpened.empty());
    const std::string userOpened = c.userFile ? r8test::ReadHostFile(userFile) : std::string();
    if (c.userFile) {
        ASSERT_FALSE(userOpened.empty());
    }

    // Para., OK with nothing typed (after Advanced and its OK).
    ASSERT_TRUE(program.Ok(Line("tap", {kMain, kParam})));
    ASSERT_EQ(program.Command(Line("wait", {kSettings, kWaitMs})), "ok");
    if (advanced) {
        ASSERT_TRUE(program.Ok(Line("tap", {kSettings, kAdvancedButton})));
        ASSERT_EQ(program.Command(Line("wait", {kAdvanced, kWaitMs})), "ok");
        ASSERT_TRUE(program.Ok(Line("tap", {kAdvanced, kOk})));
        ASSERT_TRUE(WaitUntil([&] { return !DialogShown(program, kAdvanced); }, kWaitMs));
    }
    ASSERT_TRUE(program.Ok(Line("tap", {kSettings, kOk})));
    ASSERT_TRUE(WaitUntil([&] { return !DialogShown(program, kSettings); }, kWaitMs));

    EXPECT_EQ(GridTexts(program), opened) << "the grid shows what the file holds";
    EXPECT_TRUE(ResultsOnScreen(program, image.Screenshots() + "/" + title + "-after-ok.png") == shownOpened)
        << "the results on the screen (grid, result pane, map) stay as the file gave them";

    // Exit, Yes: the component is completed and the program ends.
    ASSERT_TRUE(program.Ok(Line("tap", {kMain, kExit})));
    ASSERT_EQ(program.Command(Line("wait", {kQuestion, kWaitMs})), "ok");
    program.Command(Line("tap", {kQuestion, kOk})); // the program may end before it answers
    EXPECT_EQ(WaitExit(started.pid, kWaitMs), 0);
    EXPECT_EQ(r8test::FirstDifference(stale, r8test::ReadHostFile(host)), "");
    const bool derived = advanced && std::string(c.program) == "R8X00Strength";
    EXPECT_EQ(r8test::FirstDifference(derived ? StrengthAfterAdvancedOk(paraOpened) : paraOpened,
                                      r8test::ReadHostFile(paraFile)),
              "")
        << c.paraFile;
    if (c.userFile) {
        EXPECT_EQ(r8test::FirstDifference(userOpened, r8test::ReadHostFile(userFile)), "") << "myPara.set";
    }
}

} // namespace

TEST(SettingsOkFreshStart, AnOkWithNothingTypedKeepsTheOpenedFilesResultsOnTheScreenAndEveryByte)
{
    pt::TestImage image({.card = true, .installed = true});
    for (const FreshCase& c : kCases) {
        for (const bool advanced : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.program << (advanced ? ", Advanced opened" : ""));
            RunFreshStart(image, c, advanced, advanced ? "ADVANCED" : "STALE");
        }
    }
}

// The strength program started afresh in English on factory settings (no
// parameter file: start-up writes the defaults, component "unnamed") whose user
// parameters remember "未命名" from an earlier Chinese session: the settings
// page shows that name, and OK with nothing typed, on the page alone and after
// Advanced, then Exit, leave "R8Strength.ini" as start-up wrote it (after
// Advanced but for the curve its calculation page shows, which the English
// screen never shows) and the remembered name as it was.
TEST(SettingsOkFreshStart, TheRememberedComponentOfAChineseSessionLeavesTheEnglishParameterFile)
{
    pt::TestImage image({.card = true, .installed = true});
    const std::string folder = image.Root() + "/Flash Disk/V8Uzoz/R8X00Strength/";
    const std::string unnamedGbk = "\xCE\xB4\xC3\xFC\xC3\xFB"; // 未命名
    const std::string remembered = "\"lasttOpendFile\":\"" + unnamedGbk + "\"";
    r8test::WriteHostFile(folder + "myPara.set",
                          "{\"bUpLoadByApp\":\"0\",\"lastOpendProject\":\"\"," + remembered +
                              ",\"m_bRemember\":\"0\",\"m_nSelSystem\":\"0\",\"m_strKeyWord\":\"\","
                              "\"m_strUserName\":\"\",\"m_strUserPwd\":\"\"}\n");
    std::filesystem::remove(folder + "R8Strength.ini");
    // The system parameters in English; every other key takes its default.
    std::string system = "\xFF\xFE";
    for (char c : std::string("[System_Parameter]=******************\r\nm_nLanguage=1\r\n")) {
        system += c;
        system += '\0';
    }
    std::filesystem::create_directories(image.Root() + "/Flash Disk/V8Uzoz/Z8Urerir");
    r8test::WriteHostFile(image.Root() + "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini", system);

    KillOnLeave started;
    started.pid = pt::StartProgram("\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe");
    ASSERT_GT(started.pid, 0);
    pt::ControlClient program;
    ASSERT_TRUE(program.ConnectToProgram("R8X00Strength", kWaitMs));
    ASSERT_EQ(program.Command(Line("wait", {kMain, kWaitMs})), "ok");
    const std::string atStart = r8test::ReadHostFile(folder + "R8Strength.ini");
    ASSERT_EQ(atStart.size(), 474u);
    ASSERT_EQ(atStart.substr(202, 8), std::string("unnamed\0", 8)) << "start-up names the component in English";

    constexpr int kPage = 135, kComponent = 1023;
    std::string expected = atStart;
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "Advanced opened" : "the page alone");
        ASSERT_TRUE(program.Ok(Line("tap", {kMain, kParam})));
        ASSERT_EQ(program.Command(Line("wait", {kSettings, kWaitMs})), "ok");
        EXPECT_EQ(program.Value(Line("text", {kPage, kComponent})), "未命名") << "the remembered component is shown";
        if (advanced) {
            ASSERT_TRUE(program.Ok(Line("tap", {kSettings, kAdvancedButton})));
            ASSERT_EQ(program.Command(Line("wait", {kAdvanced, kWaitMs})), "ok");
            ASSERT_TRUE(program.Ok(Line("tap", {kAdvanced, kOk})));
            ASSERT_TRUE(WaitUntil([&] { return !DialogShown(program, kAdvanced); }, kWaitMs));
            expected = StrengthAfterAdvancedOk(atStart);
        }
        ASSERT_TRUE(program.Ok(Line("tap", {kSettings, kOk})));
        ASSERT_TRUE(WaitUntil([&] { return !DialogShown(program, kSettings); }, kWaitMs));
        EXPECT_EQ(r8test::FirstDifference(expected, r8test::ReadHostFile(folder + "R8Strength.ini")), "");
    }

    ASSERT_TRUE(program.Ok(Line("tap", {kMain, kExit})));
    ASSERT_EQ(program.Command(Line("wait", {kQuestion, kWaitMs})), "ok");
    program.Command(Line("tap", {kQuestion, kOk})); // the program may end before it answers
    EXPECT_EQ(WaitExit(started.pid, kWaitMs), 0);
    EXPECT_EQ(r8test::FirstDifference(expected, r8test::ReadHostFile(folder + "R8Strength.ini")), "");
    EXPECT_NE(r8test::ReadHostFile(folder + "myPara.set").find(remembered), std::string::npos);
}
