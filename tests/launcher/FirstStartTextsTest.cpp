// A testing program's very first start with the layer's share table already in
// the way (a folder or a pipe where the table belongs): no file opens, so its
// language files, which start-up writes from the program's own tables, stay
// missing. It is started from its CE path in an image laid out by the image
// tool, as a process of its own driven through its control channel, as a
// person meets it: the first box says what is wrong, every later box and the
// main screen have their words, the same as a start whose language files were
// written shows, and the Exit question ends it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/ImageFixtures.h"
#include "platform/testing/harness/TestImage.h"
#include "tests/launcher/Leftovers.h"
#include "tests/support/ShareTableInTheWay.h"
#include "tests/support/StartedProcess.h"

namespace
{

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr int kStartWaitMs = 60000;
constexpr int kMain = 102;
constexpr int kExitQuestion = 110;

// One line of the channel's window listing.
struct Listed {
    std::string cls;
    int id = 0;
    int idd = 0;
    bool visible = false;
    std::string text; // its line breaks as "\n"
};

std::vector<Listed> Windows(pt::ControlClient& program)
{
    std::vector<Listed> out;
    std::istringstream lines(program.Value("windows"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        Listed w;
        std::string rect, visible, enabled;
        words >> w.cls >> w.id >> w.idd >> rect >> visible >> enabled;
        w.visible = visible == "1";
        std::getline(words, w.text);
        if (!w.text.empty() && w.text[0] == ' ') w.text.erase(0, 1);
        out.push_back(w);
    }
    return out;
}

// A message box on screen: its text and its buttons' captions, in order.
struct Box {
    std::string text;
    std::vector<std::string> buttons;
    bool operator==(const Box&) const = default;
};

// The topmost shown message box (the layer's: a dialog without a template,
// whose children follow it in the listing); none when `found` is false.
Box ShownBox(const std::vector<Listed>& windows, bool& found)
{
    found = false;
    Box box;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].cls != "#32770" || windows[i].idd != 0 || !windows[i].visible) continue;
        found = true;
        box = Box{};
        for (std::size_t c = i + 1; c < windows.size() && windows[c].cls != "#32770"; ++c) {
            if (windows[c].cls == "static" && windows[c].visible) box.text += windows[c].text;
            if (windows[c].cls == "Button" && windows[c].visible) box.buttons.push_back(windows[c].text);
        }
    }
    return box;
}

bool MainScreenUp(const std::vector<Listed>& windows)
{
    for (const Listed& w : windows)
        if (w.cls == "#32770" && w.idd == kMain && w.visible) return true;
    return false;
}

// What a start shows up to its main screen, each box answered with its first
// button; and then the main screen's words and the Exit question's.
struct Shown {
    std::vector<Box> boxes;
    std::map<std::string, std::string> screen; // what -> text
    int exitCode = -1;
};

Shown StartAndExit(const char* cePath, const char* program, const std::string& shot)
{
    const char* dir = std::getenv("R8_BUILD_DIR");
    const std::string folder = std::string(dir ? dir : ".") + "/screenshots";
    fs::create_directories(folder);
    Shown shown;
    r8test::Leftovers leftovers;
    const pid_t pid = pt::StartProgram(cePath);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return shown;
    leftovers.pids.push_back(pid);
    pt::ControlClient p;
    EXPECT_TRUE(p.ConnectToProgram(program, kStartWaitMs));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    std::string answered; // the box last answered, until it is gone
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "no main screen";
            return shown;
        }
        const std::vector<Listed> windows = Windows(p);
        bool isBox = false;
        const Box box = ShownBox(windows, isBox);
        if (isBox && box.text != answered) {
            shown.boxes.push_back(box);
            answered = box.text;
            if (shown.boxes.size() == 1) {
                EXPECT_TRUE(p.Ok("screenshot " + folder + "/" + shot + "-box.png"));
            }
            EXPECT_EQ(p.Command("answer 1"), "ok");
            continue;
        }
        if (!isBox && MainScreenUp(windows)) break;
        if (!isBox) answered.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 1007})
        if (p.Value("visible 102 " + std::to_string(id)) == "1")
            shown.screen["button " + std::to_string(id)] = p.Value("text 102 " + std::to_string(id));
    // The grid's column headings, up to the first without words.
    for (int col = 0; col < 16; ++col) {
        const std::string heading = p.Value("gridtext 102 100 0 " + std::to_string(col));
        if (heading.empty()) break;
        shown.screen["heading " + std::to_string(col)] = heading;
    }
    EXPECT_TRUE(p.Ok("screenshot " + folder + "/" + shot + ".png"));

    // Esc: the Exit question, its words, and Yes.
    EXPECT_TRUE(p.Ok("key 27"));
    EXPECT_EQ(p.Command("wait " + std::to_string(kExitQuestion) + " " + std::to_string(kStartWaitMs)), "ok");
    for (const Listed& w : Windows(p))
        if (w.visible && w.cls == "#32770" && w.idd == kExitQuestion) shown.screen["question title"] = w.text;
    for (int id : {1, 2, 1097})
        shown.screen["question " + std::to_string(id)] = p.Value("text 110 " + std::to_string(id));
    EXPECT_TRUE(p.Ok("screenshot " + folder + "/" + shot + "-exit.png"));
    p.Command("tap 110 1"); // it may end before it answers
    shown.exitCode = WaitExit(pid, kStartWaitMs);
    leftovers.pids.clear();
    return shown;
}

struct Program {
    const char* name;
    const char* cePath;
    const char* folder;
};

constexpr Program kStrength{"R8X00Strength", "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe",
                            "Flash Disk/V8Uzoz/R8X00Strength"};
constexpr Program kFlaw{"R8X00Flaw", "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe", "Flash Disk/V8Uzoz/R8X00Flaw"};
constexpr Program kCrack{"R8X00Crack", "\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe",
                         "Flash Disk/V8Uzoz/R8X00Crack"};

std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The system INI of the image with the language the user chose.
void ChooseLanguage(const pt::TestImage& image, int language)
{
    const std::string path = pt::WriteSystemIni(image.Root());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = Utf16("m_nLanguage=0\n");
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size(), Utf16("m_nLanguage=" + std::to_string(language) + "\n"));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TEST(FirstStart, WithTheShareTableInTheWayEveryBoxAndButtonHasWords)
{
    const struct {
        const char* name;
        const char* cePath;
        const char* folder;
    } programs[] = {
        {"R8X00Strength", "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe", "Flash Disk/V8Uzoz/R8X00Strength"},
        {"R8X00Crack", "\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe", "Flash Disk/V8Uzoz/R8X00Crack"},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        // A first start with the table in order: the language files written from
        // the program's own tables, and the words they give.
        Shown written;
        {
            pt::TestImage image({.card = true, .installed = true});
            written = StartAndExit(program.cePath, program.name, std::string("first-start-") + program.name);
            ASSERT_TRUE(fs::exists(image.Root() + "/" + program.folder + "/lang_Ch.ini"));
        }
        EXPECT_EQ(written.exitCode, 0);
        EXPECT_TRUE(written.boxes.empty());
        ASSERT_GT(written.screen.size(), 10u); // the buttons, four headings at least, the question
        for (const auto& [what, text] : written.screen)
            EXPECT_NE(text, "") << what;

        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(pipe ? "the share table a pipe" : "the share table a folder");
            pt::TestImage image({.card = true, .installed = true});
            const std::string table = image.Root() + "/.platform/locks/share.table";
            ASSERT_TRUE(r8test::PutShareTableInTheWay(table, pipe));

            const Shown shown = StartAndExit(program.cePath, program.name,
                                             std::string("first-start-") + program.name + (pipe ? "-pipe" : "-folder"));
            EXPECT_EQ(shown.exitCode, 0);
            EXPECT_FALSE(fs::exists(image.Root() + "/" + program.folder + "/lang_Ch.ini"));
            EXPECT_FALSE(fs::exists(image.Root() + "/" + program.folder + "/lang_Eng.ini"));
            ASSERT_FALSE(shown.boxes.empty());
            EXPECT_NE(shown.boxes[0].text.find(".platform/locks/share.table不是文件,请移走!"), std::string::npos)
                << shown.boxes[0].text;
            for (const Box& box : shown.boxes) {
                EXPECT_NE(box.text, "");
                EXPECT_EQ(box.buttons, std::vector<std::string>{"确定"}) << box.text;
            }
            EXPECT_EQ(shown.screen, written.screen);
        }
    }
}

// A language file that cannot be read as a file (a folder or a named pipe under
// its name, there before the program starts) leaves no button, heading or
// question without words in any of the three programs, in either language:
// each shows the words its written files give, and says nothing about it.
TEST(FirstStart, LanguageFilesThatAreNotFilesGiveEveryButtonAndQuestionItsWords)
{
    const char* languages[] = {"zh", "en"};
    for (const Program& program : {kStrength, kFlaw, kCrack}) {
        for (int language : {0, 1}) {
            SCOPED_TRACE(std::string(program.name) + " " + languages[language]);
            const std::string shot = std::string("lang-not-a-file-") + program.name + "-" + languages[language];
            Shown written;
            {
                pt::TestImage image({.card = true, .installed = true});
                ChooseLanguage(image, language);
                written = StartAndExit(program.cePath, program.name, shot);
                ASSERT_TRUE(fs::is_regular_file(image.Root() + "/" + program.folder + "/lang_Eng.ini"));
            }
            EXPECT_EQ(written.exitCode, 0);
            EXPECT_TRUE(written.boxes.empty());
            ASSERT_GT(written.screen.size(), 5u);
            for (const auto& [what, text] : written.screen)
                EXPECT_NE(text, "") << what;

            for (const bool pipe : {false, true}) {
                SCOPED_TRACE(pipe ? "named pipes" : "folders");
                pt::TestImage image({.card = true, .installed = true});
                ChooseLanguage(image, language);
                for (const char* file : {"/lang_Ch.ini", "/lang_Eng.ini"}) {
                    const std::string host = image.Root() + "/" + program.folder + file;
                    fs::remove(host);
                    if (pipe)
                        ASSERT_EQ(::mkfifo(host.c_str(), 0600), 0);
                    else
                        ASSERT_TRUE(fs::create_directory(host));
                }
                const Shown shown = StartAndExit(program.cePath, program.name, shot + (pipe ? "-pipes" : "-folders"));
                EXPECT_EQ(shown.exitCode, 0);
                EXPECT_TRUE(shown.boxes.empty()) << shown.boxes.front().text;
                EXPECT_EQ(shown.screen, written.screen);
            }
        }
    }
}

// An English instrument (English chosen in the system INI, or the English
// edition) whose share table is not a file: no file opens, the system INI
// included, yet the first box names what to remove in English, and every box,
// button and question after it is English, as a start with the table in order
// shows.
TEST(FirstStart, WithTheShareTableInTheWayAnEnglishInstrumentSpeaksEnglish)
{
    for (const Program& program : {kStrength, kCrack}) {
        SCOPED_TRACE(program.name);
        Shown written;
        {
            pt::TestImage image({.card = true, .installed = true});
            ChooseLanguage(image, 1);
            written = StartAndExit(program.cePath, program.name, std::string("english-start-") + program.name);
        }
        EXPECT_EQ(written.exitCode, 0);
        ASSERT_GT(written.screen.size(), 5u);
        const struct {
            const char* what;
            int language; // chosen in the system INI
            bool englishEdition;
        } english[] = {{"English chosen", 1, false}, {"the English edition", 0, true}};
        for (const auto& e : english) {
            for (const bool pipe : {false, true}) {
                SCOPED_TRACE(std::string(e.what) + (pipe ? ", the share table a pipe" : ", the share table a folder"));
                pt::TestImage image({.card = true, .installed = true});
                ChooseLanguage(image, e.language);
                pt::WriteVersionIni(image.Root(), e.englishEdition);
                ASSERT_TRUE(r8test::PutShareTableInTheWay(image.Root() + "/.platform/locks/share.table", pipe));
                const Shown shown =
                    StartAndExit(program.cePath, program.name,
                                 std::string("english-share-table-") + program.name + (pipe ? "-pipe" : "-folder"));
                EXPECT_EQ(shown.exitCode, 0);
                ASSERT_FALSE(shown.boxes.empty());
                EXPECT_NE(shown.boxes[0].text.find(".platform/locks/share.table is not a file. Remove it!"),
                          std::string::npos)
                    << shown.boxes[0].text;
                for (const Box& box : shown.boxes)
                    EXPECT_EQ(box.text.find("不是文件"), std::string::npos) << box.text;
                EXPECT_EQ(shown.screen, written.screen);
            }
        }
    }
}
