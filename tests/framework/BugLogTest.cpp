// The strength program's log: entry stamps, appending, the dump's chunks of 256
// frames, and a real crash of a child process leaving its stack in the log.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/BugLog.h"
#include "platform/base/CTime.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/system/Module.h"
#include "tests/support/TempImage.h"

extern char** environ;

namespace
{

const char kStart[] = "-----------core dump start-----------\r\n\r\n";
const char kEnd[] = "-----------core dump end-----------\r\n\r\n";
const std::regex kStamp(R"(\[\d\d/\d\d   \d\d:\d\d:\d\d\] )");

std::string LogBytes(const r8test::TempImage& image)
{
    return r8test::ReadHostFile(image.Host("Flash Disk/StrBugLog.txt"));
}

// Entries of the log without their stamps; every entry must start with one.
std::vector<std::string> Entries(const std::string& log)
{
    std::vector<std::string> entries;
    std::size_t pos = 0;
    std::smatch m;
    while (pos < log.size()) {
        std::string rest = log.substr(pos);
        EXPECT_TRUE(std::regex_search(rest, m, kStamp, std::regex_constants::match_continuous)) << rest.substr(0, 40);
        if (m.empty()) break;
        std::size_t next = rest.find('[', m.length());
        entries.push_back(rest.substr(m.length(), next == std::string::npos ? std::string::npos : next - m.length()));
        pos += next == std::string::npos ? rest.size() : next;
    }
    return entries;
}

std::vector<DWORD_PTR> g_stack;
std::vector<std::pair<ULONG, DWORD>> g_calls;

ULONG FakeWalker(HANDLE, ULONG maxFrames, CallSnapshot* frames, DWORD flags, DWORD skip)
{
    g_calls.emplace_back(maxFrames, skip);
    EXPECT_EQ(flags, 0u);
    ULONG n = 0;
    for (std::size_t i = skip; i < g_stack.size() && n < maxFrames; ++i)
        frames[n++].dwReturnAddr = g_stack[i];
    return n;
}

TEST(BugLog, EntryStartsWithTheStampAndKeepsItsTextLiterally)
{
    r8test::TempImage image;
    ASSERT_TRUE(WriteBugLog(u"50% done %d %s\r\n"));
    ASSERT_TRUE(WriteBugLog(CString(u'x', 300)));
    std::vector<std::string> entries = Entries(LogBytes(image));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "50% done %d %s\r\n");
    EXPECT_EQ(entries[1], std::string(300, 'x'));
}

TEST(BugLog, DumpAsksInChunksOf256WhileAChunkComesBackFull)
{
    struct Case {
        std::size_t frames;
        std::vector<DWORD> skips;
    };
    const Case cases[] = {
        {0, {0}}, {1, {0}}, {255, {0}}, {256, {0, 256}}, {300, {0, 256}}, {512, {0, 256, 512}}, {513, {0, 256, 512}},
    };
    for (const Case& c : cases) {
        r8test::TempImage image;
        ASSERT_TRUE(PrepareBugLog());
        g_stack.clear();
        g_calls.clear();
        for (std::size_t i = 0; i < c.frames; ++i)
            g_stack.push_back(static_cast<DWORD_PTR>(0x7f12a0000000ull + i * 0x10));
        EXPECT_EQ(WriteCallStackDump(&FakeWalker), c.frames);
        std::vector<DWORD> skips;
        for (auto& call : g_calls) {
            EXPECT_EQ(call.first, 256u);
            skips.push_back(call.second);
        }
        EXPECT_EQ(skips, c.skips) << c.frames;
        std::vector<std::string> entries = Entries(LogBytes(image));
        ASSERT_EQ(entries.size(), c.frames + 2);
        EXPECT_EQ(entries.front(), kStart);
        EXPECT_EQ(entries.back(), kEnd);
        for (std::size_t i = 0; i < c.frames; ++i) {
            std::ostringstream expected;
            // The address as the process holds it: the host's width, 32 bits on the device.
            expected << "0x" << std::hex << static_cast<ULONGLONG>(g_stack[i]) << "\r\n";
            EXPECT_EQ(entries[i + 1], expected.str());
        }
    }
}

TEST(BugLog, DumpsAppendAndTheLogNeverShrinks)
{
    r8test::TempImage image;
    ASSERT_TRUE(PrepareBugLog());
    g_stack = {0x1234, 0xabcdef};
    WriteCallStackDump(&FakeWalker);
    std::string first = LogBytes(image);
    WriteCallStackDump(&FakeWalker);
    std::string both = LogBytes(image);
    ASSERT_EQ(both.size(), 2 * first.size());
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_EQ(Entries(both).size(), 8u);
}

// Runs only as the child of CrashWritesTheStackIntoTheLog.
// Kept out of line so that every level is a frame of its own in optimised builds.
// The crash is SIGABRT raised here rather than through abort(): the armhf C
// library's abort has no unwind entry, so no walk gets past it on the device
// (the crash handler's notes), while raise has one.
[[gnu::noinline]] int Recurse(int depth)
{
    if (depth < 0) return 0;
    if (depth == 0) std::raise(SIGABRT);
    volatile int keep = Recurse(depth - 1);
    return keep + 1;
}

TEST(BugLogCrashChild, Crash)
{
    if (!std::getenv("R8_BUGLOG_CRASH_CHILD")) GTEST_SKIP() << "runs as a child only";
    auto reg = reinterpret_cast<PFN_REGISTER_CRASH_HANDLER>(
        GetProcAddress(LoadLibrary(u"coredll.dll"), MAKEINTRESOURCE(R8_CRASH_HANDLER_ORDINAL)));
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(PrepareBugLog());
    ASSERT_TRUE(reg(1, &CrashDumpHandler));
    Recurse(300);
}

// Spawns this test program as the child running `childTest` (`flag` set in its
// environment) and waits for it to end: its wait status.
int RunCrashChild(const char* flag, const char* childTest)
{
    ::setenv(flag, "1", 1);
    std::string self = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + childTest;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ);
    ::unsetenv(flag);
    EXPECT_EQ(rc, 0);
    if (rc != 0) return 0;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
}

// A dump of a stack at least 302 frames deep, start and end lines included,
// every line between them an address. Empty when it is whole, else what is wrong.
std::string DumpFault(const std::vector<std::string>& entries)
{
    if (entries.size() < 302) return "only " + std::to_string(entries.size()) + " entries";
    if (entries.front() != kStart) return "no start line";
    if (entries.back() != kEnd) return "no end line after " + std::to_string(entries.size()) + " entries";
    const std::regex address("0x[0-9a-f]+\r\n");
    for (std::size_t i = 1; i + 1 < entries.size(); ++i)
        if (!std::regex_match(entries[i], address)) return "entry " + std::to_string(i) + " is no address";
    return {};
}

// Runs only as the child of CrashWithOtherThreadsBusyLeavesAWholeDump: the
// process crashes while other threads work the file layer, the heap and the
// clock's local time, so that at the moment of the crash one of them may hold
// a lock of any of them.
TEST(BugLogCrashChild, CrashWhileOthersWork)
{
    if (!std::getenv("R8_BUGLOG_BUSY_CHILD")) GTEST_SKIP() << "runs as a child only";
    auto reg = reinterpret_cast<PFN_REGISTER_CRASH_HANDLER>(
        GetProcAddress(LoadLibrary(u"coredll.dll"), MAKEINTRESOURCE(R8_CRASH_HANDLER_ORDINAL)));
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(PrepareBugLog());
    ASSERT_TRUE(reg(1, &CrashDumpHandler));
    static std::atomic<int> rounds[3];
    const auto files = [](int n) {
        const CString name = CString(u"\\flash disk\\busy") + CString(static_cast<char16_t>(u'0' + n)) + u".txt";
        for (;;) {
            HANDLE f = CreateFile(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
            if (f != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                SetFilePointer(f, 0, nullptr, FILE_END);
                WriteFile(f, "busy\r\n", 6, &written, nullptr);
                CloseHandle(f);
            }
            WIN32_FIND_DATA data;
            HANDLE find = FindFirstFile(u"\\flash disk\\*", &data);
            if (find != INVALID_HANDLE_VALUE) FindClose(find);
            DeleteFile(name);
            ++rounds[0];
        }
    };
    const auto heap = [](int n) {
        for (std::size_t i = static_cast<std::size_t>(n);; ++i) {
            std::vector<std::unique_ptr<char[]>> blocks;
            for (std::size_t size = 8; size < 70000; size = size * 3 + i % 7)
                blocks.emplace_back(new char[size]);
            CString text;
            text.Format(u"0x%llx\r\n", static_cast<ULONGLONG>(i));
            volatile std::size_t keep = text.ToAnsi().size();
            (void)keep;
            ++rounds[1];
        }
    };
    const auto clock = [] {
        for (;;) {
            volatile std::size_t keep = CTime::GetCurrentTime().Format(u"[%m/%d   %H:%M:%S] ").ToAnsi().size();
            (void)keep;
            ++rounds[2];
        }
    };
    for (int n = 0; n < 2; ++n) {
        std::thread(files, n).detach();
        std::thread(heap, n).detach();
    }
    std::thread(clock).detach();
    // Crash once every kind of work is under way.
    while (rounds[0] < 20 || rounds[1] < 20 || rounds[2] < 20)
        std::this_thread::yield();
    Recurse(300);
}

TEST(BugLog, CrashWithOtherThreadsBusyLeavesAWholeDump)
{
    constexpr int kCrashes = 12;
    for (int round = 0; round < kCrashes; ++round) {
        r8test::TempImage image;
        // The crashed process waits this long for the dump: one that has not
        // ended by then is stuck, for it takes well under a second.
        image.SetBench("crash", "handler_timeout_ms", "20000");
        const int status = RunCrashChild("R8_BUGLOG_BUSY_CHILD", "BugLogCrashChild.CrashWhileOthersWork");
        ASSERT_TRUE(WIFSIGNALED(status)) << "crash " << round;
        ASSERT_EQ(WTERMSIG(status), SIGABRT) << "crash " << round;
        const std::string fault = DumpFault(Entries(LogBytes(image)));
        ASSERT_EQ(fault, "") << "crash " << round;
    }
}

TEST(BugLog, CrashWritesTheStackIntoTheLog)
{
    r8test::TempImage image;
    // The crashed process waits the programs' own 5 s for the dump. Its stamps
    // are the device's local time.
    image.SetBench("clock", "start_time", "2026-03-02 09:05:03");
    image.SetBench("clock", "timezone", "CST-8");
    const int status = RunCrashChild("R8_BUGLOG_CRASH_CHILD", "BugLogCrashChild.Crash");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    const std::string log = LogBytes(image);
    EXPECT_EQ(log.substr(0, 13), "[03/02   09:0") << "the stamp of the first entry";
    std::vector<std::string> entries = Entries(log);
    ASSERT_GE(entries.size(), 302u); // 300 levels of recursion, more frames around them
    EXPECT_EQ(entries.front(), kStart);
    EXPECT_EQ(entries.back(), kEnd);
    const std::regex address("0x[0-9a-f]+\r\n");
    for (std::size_t i = 1; i + 1 < entries.size(); ++i)
        EXPECT_TRUE(std::regex_match(entries[i], address)) << i;
}

} // namespace
