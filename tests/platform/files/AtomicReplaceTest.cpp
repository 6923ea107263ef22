// Atomic replace: the old file survives a writer that dies, aborts or throws;
// creation time and permission bits survive a re-save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/files/WideStdio.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempImage.h"

namespace fs = std::filesystem;

namespace
{

int HostEntries(const std::string& dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

FILETIME Created(const char16_t* path)
{
    WIN32_FIND_DATA fd{};
    HANDLE h = FindFirstFile(path, &fd);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    return fd.ftCreationTime;
}

unsigned Mode(const std::string& host)
{
    struct stat st {
    };
    ::stat(host.c_str(), &st);
    return st.st_mode & 0777;
}

// The ways a truncating writer is opened by the system.
enum class Writer { CFileCreate, CreateAlways, WfopenW };

void StartWriter(Writer w, const char16_t* path, const std::string& bytes)
{
    switch (w) {
    case Writer::CFileCreate: {
        auto* f = new CFile(path, CFile::modeCreate | CFile::modeWrite); // left open on purpose
        f->Write(bytes.data(), static_cast<UINT>(bytes.size()));
        break;
    }
    case Writer::CreateAlways: {
        HANDLE h = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        break;
    }
    case Writer::WfopenW: {
        FILE* f = _wfopen(path, u"wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        break;
    }
    }
}

// Args: the writer (its number), the descriptor it says it has written on.
const r8test::ChildRole kWriterKilledWhileWriting("files.killed-writer", [](const r8test::ChildArgs& args) {
    StartWriter(static_cast<Writer>(std::stoi(args.at(0))), u"\\Flash Disk\\myPara.set", std::string(100000, 'n'));
    char c = 'w';
    (void)!write(std::stoi(args.at(1)), &c, 1);
    for (;;)
        pause();
    return 0;
});

class KilledWriter : public ::testing::TestWithParam<Writer>
{
};

TEST_P(KilledWriter, LeavesTheOldFileWhole)
{
    r8test::TempImage image;
    std::string host = image.Host("Flash Disk/myPara.set");
    r8test::WriteHostFile(host, "old parameters");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = r8test::StartChildRole("files.killed-writer",
                                         {std::to_string(static_cast<int>(GetParam())), std::to_string(ready[1])});
    ASSERT_GT(child, 0);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    close(ready[1]);

    EXPECT_EQ(r8test::ReadHostFile(host), "old parameters");
    // The dead writer's temporary is never listed, and the next writer sweeps it away.
    WIN32_FIND_DATA fd{};
    HANDLE find = FindFirstFile(u"\\Flash Disk\\*", &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(fd.cFileName), u"myPara.set");
    EXPECT_FALSE(FindNextFile(find, &fd));
    FindClose(find);
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\myPara.set", "new parameters"));
    EXPECT_EQ(r8test::ReadHostFile(host), "new parameters");
    EXPECT_EQ(HostEntries(image.Host("Flash Disk")), 1);
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledWriter,
                         ::testing::Values(Writer::CFileCreate, Writer::CreateAlways, Writer::WfopenW));

TEST(AtomicReplace, AbortAndExceptionKeepTheOldFile)
{
    r8test::TempImage image;
    std::string host = image.Host("Flash Disk/a.dat");
    r8test::WriteHostFile(host, "old");
    {
        CFile f(u"\\Flash Disk\\a.dat", CFile::modeCreate | CFile::modeWrite);
        f.Write("new", 3);
        f.Abort();
    }
    EXPECT_EQ(r8test::ReadHostFile(host), "old");
    try {
        CFile f(u"\\Flash Disk\\a.dat", CFile::modeCreate | CFile::modeWrite);
        f.Write("half", 4);
        AfxThrowFileException(CFileException::hardIO);
    } catch (CFileException* e) {
        e->Delete();
    }
    EXPECT_EQ(r8test::ReadHostFile(host), "old");
    {
        CFile f(u"\\Flash Disk\\a.dat", CFile::modeCreate | CFile::modeWrite);
        f.Write("new", 3);
        // Until the close, readers see the old content.
        EXPECT_EQ(r8test::ReadHostFile(host), "old");
    }
    EXPECT_EQ(r8test::ReadHostFile(host), "new");
}

TEST(AtomicReplace, FailedWriteIsNeverCommitted)
{
    r8test::TempImage image;
    std::string host = image.Host("Flash Disk/a.dat");
    r8test::WriteHostFile(host, std::string(600, 'o'));
    image.SetBench("storage", "flash_quota", "1K");
    CFile f(u"\\Flash Disk\\a.dat", CFile::modeCreate | CFile::modeWrite);
    std::string block(700, 'n');
    f.Write(block.data(), 700); // fits: the old 600 bytes go with the replace
    try {
        f.Write(block.data(), 700);
        ADD_FAILURE() << "write past the quota did not throw";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        EXPECT_EQ(e->m_lOsError, ERROR_DISK_FULL);
        e->Delete();
    }
    f.Close();
    EXPECT_EQ(r8test::ReadHostFile(host), std::string(600, 'o'));
}

TEST(AtomicReplace, ResaveKeepsCreationTimeAndOwnerOnlyMode)
{
    r8test::TempImage image;
    std::string host = image.Host("Flash Disk/R8Strength.ini");
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\R8Strength.ini", "a=1", true));
    EXPECT_EQ(Mode(host), 0600u);
    FILETIME created = Created(u"\\Flash Disk\\R8Strength.ini");
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\r8strength.ini", "a=2"));
    {
        CFile f(u"\\Flash Disk\\R8Strength.ini", CFile::modeCreate | CFile::modeWrite);
        f.Write("a=3", 3);
    }
    FILE* w = _wfopen(u"\\Flash Disk\\R8Strength.ini", u"w");
    ASSERT_NE(w, nullptr);
    std::fputs("a=4\n", w);
    ASSERT_EQ(std::fclose(w), 0);
    EXPECT_EQ(r8test::ReadHostFile(host), "a=4\r\n");
    EXPECT_EQ(Mode(host), 0600u);
    FILETIME after = Created(u"\\Flash Disk\\R8Strength.ini");
    EXPECT_EQ(after.dwLowDateTime, created.dwLowDateTime);
    EXPECT_EQ(after.dwHighDateTime, created.dwHighDateTime);
    // A plain file keeps whatever mode it had.
    std::string other = image.Host("Flash Disk/plain.txt");
    r8test::WriteHostFile(other, "x");
    ::chmod(other.c_str(), 0640);
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\plain.txt", "y"));
    EXPECT_EQ(Mode(other), 0640u);
}

// The programs save their settings unchanged at every start: the same bytes
// leave the file in place (no new inode), anything else still replaces it, and
// a file that would not end up owner-only is rewritten.
TEST(AtomicReplace, TheSameBytesLeaveTheFileInPlace)
{
    r8test::TempImage image;
    const std::string host = image.Host("Flash Disk/R8Strength.ini");
    auto inode = [&] {
        struct stat st {
        };
        return ::stat(host.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\R8Strength.ini", "a=1"));
    const auto first = inode();
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\R8Strength.ini", "a=1"));
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\R8Strength.ini", "a=1", true));
    EXPECT_NE(inode(), first) << "0644 is not owner-only";
    EXPECT_EQ(Mode(host), 0600u);
    const auto ownerOnly = inode();
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\R8Strength.ini", "a=1", true));
    EXPECT_EQ(inode(), ownerOnly);
    // Kept open so that no rewrite below can be given its inode number again.
    const int kept = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    for (const std::string& other : {std::string("a=2"), std::string("a=1\r\n"), std::string("a=")}) {
        ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\R8Strength.ini", other, true));
        EXPECT_EQ(r8test::ReadHostFile(host), other);
    }
    EXPECT_NE(inode(), ownerOnly);
    ::close(kept);
    // A handle that denies writing still refuses the save, even of the same bytes.
    HANDLE h =
        CreateFile(u"\\Flash Disk\\R8Strength.ini", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(ReplaceFileContents(u"\\Flash Disk\\R8Strength.ini", "a="));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
}

TEST(AtomicReplace, ReplaceRespectsSharingAndMedia)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/x.ini"), "old");
    HANDLE h = CreateFile(u"\\Flash Disk\\x.ini", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(ReplaceFileContents(u"\\Flash Disk\\x.ini", "new"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
    image.SetBench("storage", "flash_writable", "0");
    EXPECT_FALSE(ReplaceFileContents(u"\\Flash Disk\\x.ini", "new"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReplaceFileContents(u"\\Flash Disk\\no\\x.ini", "new"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/x.ini")), "old");
}

// Writers in one folder (the UI thread saving a component while the network
// thread rewrites upload.ini; two programs sharing a project folder) must never
// sweep away each other's temporaries.
int SaveRepeatedly(const char16_t* path, int times)
{
    int failures = 0;
    for (int i = 0; i < times; ++i)
        if (!ReplaceFileContents(path, "save " + std::to_string(i))) ++failures;
    return failures;
}

// The number of the next temporary this process will name in `hostDir`: a
// replacement is begun there, its temporary looked up and dropped.
unsigned long NextTemporaryNumber(const std::string& hostDir)
{
    platform::files::AtomicFile probe;
    EXPECT_TRUE(probe.Begin(hostDir + "/probe.dat", false));
    const std::string own = ".~r8." + std::to_string(getpid()) + ".";
    unsigned long next = 0;
    for (const auto& e : fs::directory_iterator(hostDir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(own, 0) == 0) next = std::stoul(name.substr(own.size())) + 1;
    }
    probe.Discard();
    return next;
}

// What lies under this process's next temporary names, left by an earlier
// process that had the same id (a power cut during a save, then the same boot
// order).
enum class Leftover { File, Pipe };

class OwnIdLeftovers : public ::testing::TestWithParam<Leftover>
{
};

TEST_P(OwnIdLeftovers, NeverFailASave)
{
    r8test::TempImage image;
    const std::string dir = image.Host("Flash Disk");
    r8test::WriteHostFile(dir + "/myPara.set", "old parameters");
    const unsigned long next = NextTemporaryNumber(dir);
    std::vector<std::string> planted;
    for (unsigned long n = next; n < next + 20; ++n) {
        planted.push_back(dir + "/.~r8." + std::to_string(getpid()) + "." + std::to_string(n));
        if (GetParam() == Leftover::File)
            r8test::WriteHostFile(planted.back(), "half a save");
        else
            ASSERT_EQ(mkfifo(planted.back().c_str(), 0600), 0);
        // A pipe is nobody's temporary and stays; a few of them are stepped over.
        if (GetParam() == Leftover::Pipe && planted.size() == 3) break;
    }

    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\myPara.set", "new parameters")) << GetLastError();
    EXPECT_EQ(r8test::ReadHostFile(dir + "/myPara.set"), "new parameters");
    for (const std::string& path : planted)
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), GetParam() == Leftover::Pipe) << path;
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnIdLeftovers, ::testing::Values(Leftover::File, Leftover::Pipe));

TEST(AtomicReplace, AnotherSaveInTheFolderKeepsThisProcessesOpenTemporary)
{
    r8test::TempImage image;
    const std::string dir = image.Host("Flash Disk");
    platform::files::AtomicFile open;
    ASSERT_TRUE(open.Begin(dir + "/GJ-1.QSW", false));
    ASSERT_EQ(write(open.Fd(), "points", 6), 6);
    ASSERT_TRUE(ReplaceFileContents(u"\\Flash Disk\\upload.ini", "queue"));
    ASSERT_TRUE(open.Commit()) << GetLastError();
    EXPECT_EQ(r8test::ReadHostFile(dir + "/GJ-1.QSW"), "points");
    EXPECT_EQ(HostEntries(dir), 2);
}

constexpr int kSaves = 1000;

TEST(AtomicReplace, TwoThreadsSavingInOneFolderNeverFail)
{
    r8test::TempImage image;
    int failures[2] = {-1, -1};
    std::thread other([&] { failures[1] = SaveRepeatedly(u"\\Flash Disk\\upload.ini", kSaves); });
    failures[0] = SaveRepeatedly(u"\\Flash Disk\\GJ-1.QSW", kSaves);
    other.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    EXPECT_EQ(HostEntries(image.Host("Flash Disk")), 2);
}

const char16_t* const kSavedPaths[2] = {u"\\Flash Disk\\GJ-1.QSW", u"\\Flash Disk\\upload.ini"};

// Args: which of the two files it saves. Exits with its failed saves (at most 100).
const r8test::ChildRole kSaver("files.saver", [](const r8test::ChildArgs& args) {
    return std::min(SaveRepeatedly(kSavedPaths[std::stoi(args.at(0))], kSaves), 100);
});

TEST(AtomicReplace, TwoProcessesSavingInOneFolderNeverFail)
{
    r8test::TempImage image;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = r8test::StartChildRole("files.saver", {std::to_string(c)});
        ASSERT_GT(children[c], 0);
    }
    for (pid_t child : children) {
        const int status = r8test::WaitChildEnd(child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed saves";
    }
    EXPECT_EQ(HostEntries(image.Host("Flash Disk")), 2);
}

} // namespace
