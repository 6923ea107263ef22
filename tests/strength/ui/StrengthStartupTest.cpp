// Start-up of R8X00Strength as a real process on a fresh device image: the
// program (with an operator thread, StrengthProbe.cpp) installed at its CE path,
// started with the launcher's argument, its report and the files it leaves.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/DataNames.h"
#include "framework/SysPara.h"
#include "platform/files/FileApi.h"
#include "platform/text/Codepage.h"
#include "strength/data/TestPara.h"
#include "tests/support/TempImage.h"

extern char** environ;

namespace
{

namespace fs = std::filesystem;

constexpr const char* kProgramFolder = "Flash Disk/V8Uzoz/R8X00Strength";
constexpr const char* kCePath = "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe";
constexpr const TCHAR* kParaFile = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8Strength.ini";
constexpr int kTimeoutMs = 120000;

std::string BuildDir()
{
    const char* dir = std::getenv("R8_BUILD_DIR");
    return dir ? dir : ".";
}

std::string SourceDir()
{
    const char* dir = std::getenv("R8_SOURCE_DIR");
    return dir ? dir : ".";
}

using Report = std::map<std::string, std::string>;

// A device image with the program (and its operator) installed at its CE path.
class ProgramImage
{
public:
    explicit ProgramImage(bool withCard = true) : m_image(withCard)
    {
        fs::create_directories(Host(kProgramFolder));
        fs::create_directories(Host("Flash Disk/V8Uzoz/Z8Urerir"));
        fs::copy_file(BuildDir() + "/tests/strength/ui/r8x00strength_probe",
                      Host(std::string(kProgramFolder) + "/R8X00Strength.exe"));
        m_report = m_image.Root() + ".report";
    }
    ~ProgramImage() { fs::remove(m_report); }

    std::string Host(const std::string& relative) const { return m_image.Host(relative); }
    r8test::TempImage& Image() { return m_image; }

    // Starts `binary` (default: the installed program) as the launcher does,
    // with `extra` environment entries.
    pid_t Start(const std::string& argument, const std::vector<std::string>& extra = {},
                std::string binary = std::string())
    {
        if (binary.empty()) binary = Host(std::string(kProgramFolder) + "/R8X00Strength.exe");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("R8_PROBE_", 0) != 0) env.push_back(entry);
        }
        env.push_back("R8_DEVICE_ROOT=" + m_image.Root());
        env.push_back(std::string("R8_CE_PATH=") + kCePath);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("R8_PROBE_OUT=" + m_report);
        for (const auto& e : extra)
            env.push_back(e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args{binary};
        if (!argument.empty()) args.push_back(argument);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        return pid;
    }

    // The exit code; -1 (and the process killed) when it has not ended in time,
    // -2 when a signal ended it. The code itself is the last message's, as the
    // framework's ExitInstance gives it, so tests only ask for a clean end.
    static int WaitExit(pid_t pid, int timeoutMs = kTimeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            pid_t got = waitpid(pid, &status, WNOHANG);
            if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool WaitForReport(int timeoutMs = kTimeoutMs) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!fs::exists(m_report)) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    Report ReadReport() const
    {
        Report r;
        std::ifstream in(m_report);
        for (std::string line; std::getline(in, line);) {
            auto eq = line.find('=');
            if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return r;
    }

    // Runs the program to its end and gives its report, with the exit code.
    Report Run(const std::string& argument, const std::vector<std::string>& extra = {})
    {
        fs::remove(m_report);
        int code = WaitExit(Start(argument, extra));
        Report r = ReadReport();
        r["ended"] = code >= 0 ? "1" : code == -1 ? "timeout" : "signal";
        return r;
    }

private:
    r8test::TempImage m_image;
    std::string m_report;
};

void WriteSystemIni(const TCHAR* deviceType, int language)
{
    CSysPara sys;
    sys.strDeviceType = deviceType;
    sys.m_nLanguage = language;
    ASSERT_TRUE(sys.Write());
}

CTestPara ReadTestPara()
{
    CTestPara para;
    EXPECT_TRUE(para.Load(kParaFile));
    return para;
}

TEST(StrengthStartup, BatteryLevelComesFromTheCommandLine)
{
    struct Case {
        const char* argument;
        const char* level;
    } cases[] = {{"", "5"}, {"3", "3"}, {"abc", "0"}, {"-2", "-2"}};
    for (const auto& c : cases) {
        ProgramImage image;
        Report r = image.Run(c.argument);
        EXPECT_EQ(r["ended"], "1") << c.argument;
        EXPECT_EQ(r["folderpane-box"], "1") << c.argument;
        EXPECT_EQ(r["main-dialog"], "1") << c.argument;
        EXPECT_EQ(r["battery"], c.level) << c.argument;
        // Full screen, the command row's Sample button focused.
        EXPECT_EQ(r["main-rect"], "-1,-1,641,481");
        EXPECT_EQ(r["focus-is-sample"], "1");
        // Missing language files are written from the program's own tables.
        for (const char* file : {"lang_Ch.ini", "lang_Eng.ini"}) {
            EXPECT_EQ(r8test::ReadHostFile(image.Host(std::string(kProgramFolder) + "/" + file)),
                      r8test::ReadHostFile(SourceDir() + "/resources/R8X00Strength/" + file))
                << file;
        }
    }
}

// The event log without the lines every program start adds: its bench watcher
// announcing itself and reporting the bench it found.
std::string EventsBesideTheBenchWatcher(const std::string& text)
{
    std::string kept;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(" bench-watching") == std::string::npos && line.find(" bench-applied") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// Every file of the image with its bytes and time, but the layer's record of
// which processes run in it and the board's published registers, which the
// first instance's acquisition thread goes on programming while it starts.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (rel.rfind(".platform/procs", 0) == 0 || rel == ".platform/board.state") continue;
        if (entry.is_directory()) {
            files[rel] = "folder";
            continue;
        }
        if (rel == ".platform/events.log") {
            files[rel] = EventsBesideTheBenchWatcher(r8test::ReadHostFile(entry.path().string()));
            continue;
        }
        const auto time = fs::last_write_time(entry.path()).time_since_epoch().count();
        files[rel] = std::to_string(time) + ":" + r8test::ReadHostFile(entry.path().string());
    }
    return files;
}

TEST(StrengthStartup, SecondInstanceEndsAtOnceAndWritesNothing)
{
    ProgramImage image;
    // Beside the image, so that creating it changes nothing inside.
    const std::string hold = image.Image().Root() + ".hold";
    pid_t first = image.Start("4", {"R8_PROBE_HOLD=" + hold});
    ASSERT_TRUE(image.WaitForReport());
    EXPECT_EQ(image.ReadReport()["main-dialog"], "1");

    const auto before = Snapshot(image.Host(""));
    pid_t second = image.Start("2", {}, BuildDir() + "/strength/R8X00Strength");
    EXPECT_GE(ProgramImage::WaitExit(second, 30000), 0);
    const auto after = Snapshot(image.Host(""));
    EXPECT_EQ(before.size(), after.size());
    for (const auto& [path, content] : after) {
        auto it = before.find(path);
        ASSERT_NE(it, before.end()) << "new file " << path;
        EXPECT_TRUE(it->second == content) << "changed " << path;
    }
    // Nor does it stay listed among the image's processes.
    EXPECT_FALSE(fs::exists(image.Host(".platform/procs/" + std::to_string(second))));
    EXPECT_TRUE(fs::exists(image.Host(".platform/procs/" + std::to_string(first))));

    std::ofstream(hold) << "";
    EXPECT_GE(ProgramImage::WaitExit(first), 0);
    fs::remove(hold);
    // With the first instance gone, the program starts again.
    Report again = image.Run("1");
    EXPECT_EQ(again["battery"], "1");
}

TEST(StrengthStartup, ModelClassFollowsTheDeviceType)
{
    struct Case {
        const TCHAR* deviceType;
        WORD storedClass;
        WORD storedChannel;
        WORD modelClass;
        WORD channel;
    } cases[] = {
        {u"V8100", 3, 2, 1, 1},                                                // the one-channel model
        {u"V8100", 1, 2, 1, 2},                                                // already right: the channel stays
        {u"Z870", 1, 2, 2, 2},  {u"Z870", 3, 2, 3, 2}, {u"v8100", 1, 2, 2, 2}, // compared exactly, case included
    };
    for (const auto& c : cases) {
        ProgramImage image;
        WriteSystemIni(c.deviceType, 0);
        CTestPara stored;
        stored.m_nModelClass = c.storedClass;
        stored.m_nChannel = c.storedChannel;
        ASSERT_TRUE(stored.Save(kParaFile));
        Report r = image.Run("");
        EXPECT_EQ(r["ended"], "1");
        CTestPara para = ReadTestPara();
        EXPECT_EQ(para.m_nModelClass, c.modelClass) << c.storedClass;
        EXPECT_EQ(para.m_nChannel, c.channel) << c.storedClass;
        EXPECT_EQ(r["model-class"], std::to_string(c.modelClass));
    }
}

TEST(StrengthStartup, DataGoesToTheCardWhenItsFolderIsThereOrCanBeMade)
{
    struct Case {
        const char* what;
        bool card;
        bool folder;
        bool writable;
        const char* storage;
        bool folderAfter;
    } cases[] = {
        {"no card", false, false, true, "1", false},
        {"card with R8Data", true, true, true, "0", true},
        {"card without R8Data", true, false, true, "0", true},
        {"read-only card without R8Data", true, false, false, "1", false},
        {"read-only card with R8Data", true, true, false, "0", true},
    };
    for (const auto& c : cases) {
        ProgramImage image(c.card);
        if (c.folder) fs::create_directories(image.Host("Storage Card/R8Data"));
        if (!c.writable) image.Image().SetBench("storage", "card_writable", "0");
        Report r = image.Run("");
        EXPECT_EQ(r["ended"], "1") << c.what;
        EXPECT_EQ(r["storage"], c.storage) << c.what;
        EXPECT_EQ(fs::is_directory(image.Host("Storage Card/R8Data")), c.folderAfter) << c.what;
        // The parameter file keeps the choice (its first field).
        const std::string bytes = r8test::ReadHostFile(image.Host(std::string(kProgramFolder) + "/R8Strength.ini"));
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(CTestPara::kImageSize)) << c.what;
        EXPECT_EQ(std::to_string(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8),
                  c.storage)
            << c.what;
    }
}

TEST(StrengthStartup, LanguageNamesTheComponentAndTheScreen)
{
    struct Case {
        int language;
        const char* edition; // first line of ver.ini; nullptr: no file
        const char* component;
        const char* sample;
        const char* exit;
        const char* promptTitle;
        const char* promptFirst;
        const char* promptSecond;
        int storedLanguage;
        int autoUpload;
    } cases[] = {
        {0, nullptr, "未命名", "采样", "退出", "提示信息", "是", "否", 0, 1},
        {1, nullptr, "unnamed", "Sample", "Exit", "Message", "Yes", "No", 1, 0},
        // The English edition always starts in English and never uploads by itself.
        {0, "V8EN-2.1", "unnamed", "Sample", "Exit", "Message", "Yes", "No", 1, 0},
        {0, "EN-2.1", "未命名", "采样", "退出", "提示信息", "是", "否", 0, 1},
    };
    for (const auto& c : cases) {
        ProgramImage image;
        WriteSystemIni(u"Z870", c.language);
        if (c.edition) r8test::WriteHostFile(image.Host("Flash Disk/V8Uzoz/ver.ini"), std::string(c.edition) + "\r\n");
        Report r = image.Run("", {"R8_PROBE_PROMPT=4"});
        const std::string what = std::to_string(c.language) + " " + (c.edition ? c.edition : "-");
        EXPECT_EQ(r["ended"], "1") << what;
        EXPECT_EQ(r["component"], c.component) << what;
        EXPECT_EQ(ReadGbkField(ReadTestPara().m_szComponent, 20), CString(platform::text::Utf8ToWide(c.component)))
            << what;
        EXPECT_EQ(r["sample-caption"], c.sample) << what;
        EXPECT_EQ(r["exit-caption"], c.exit) << what;
        EXPECT_EQ(r["prompt-title"], c.promptTitle) << what;
        EXPECT_EQ(r["prompt-first"], c.promptFirst) << what;
        EXPECT_EQ(r["prompt-second"], c.promptSecond) << what;
        EXPECT_EQ(r["prompt-second-visible"], "1") << what;
        EXPECT_EQ(r["prompt-result"], "6") << what;
        CSysPara sys;
        ASSERT_TRUE(sys.Read());
        EXPECT_EQ(sys.m_nLanguage, c.storedLanguage) << what;
        EXPECT_EQ(sys.m_bAutoUploadFile, c.autoUpload) << what;
    }
}

} // namespace
