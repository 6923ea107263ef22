// The image's table of open files as an outside hand may leave it: cut short, of
// another size, overwritten, its mutex left locked by a thread that is gone, its
// entries garbage or its room used up, or a pipe in its place. Opens never crash
// or hang, share modes still hold between processes (once a pipe is gone), and
// nothing is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/files/FileApi.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempImage.h"

namespace
{

// The table's layout as the layer writes it (x86-64 glibc).
constexpr std::size_t kMutexAt = 56;
constexpr std::size_t kEntriesAt = 128;
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kEntryCount = 8192;

struct RawEntry {
    std::uint64_t key;
    std::uint64_t start;
    std::int32_t pid;
    std::uint32_t check;
    std::uint16_t bits;
    std::uint16_t count;
    std::uint32_t unused;
};
static_assert(sizeof(RawEntry) == kEntrySize);

HANDLE Open(const char16_t* path, DWORD access, DWORD share)
{
    return CreateFile(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string TablePath(const r8test::TempImage& image)
{
    return image.Host(".platform/locks/share.table");
}

// Has the layer make the image's table.
void FreshTableIn(const r8test::TempImage& image)
{
    r8test::WriteHostFile(image.Host("Flash Disk/a.dat"), "a");
    HANDLE h = Open(u"\\Flash Disk\\a.dat", GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(DeleteFile(u"\\Flash Disk\\a.dat"));
}

// A table as the layer makes it, taken from a scratch image.
std::string FreshTable()
{
    r8test::TempImage image;
    FreshTableIn(image);
    return r8test::ReadHostFile(TablePath(image));
}

pid_t DeadPid()
{
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// 0 when its open of data.dat is refused as shared with a holder.
const r8test::ChildRole kRefusedReader("share-table.refused-reader", [](const r8test::ChildArgs&) {
    HANDLE other = Open(u"\\Flash Disk\\data.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    return other == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1;
});

// Share modes hold within this process and against another one.
void ExpectShareModesHold()
{
    HANDLE h = Open(u"\\Flash Disk\\data.dat", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(Open(u"\\Flash Disk\\data.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    pid_t child = r8test::StartChildRole("share-table.refused-reader");
    ASSERT_GT(child, 0);
    const int status = r8test::WaitChildEnd(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CloseHandle(h);
    EXPECT_TRUE(DeleteFile(u"\\Flash Disk\\data.dat"));
}

TEST(ShareTable, ABadTableIsRebuiltAndModesStillHold)
{
    const std::string good = FreshTable();
    ASSERT_GT(good.size(), kEntriesAt + kEntrySize * kEntryCount - 1);
    std::mt19937 random(7);
    std::string noise(good.size(), '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string lockedByTheDead = good;
    const std::int32_t dead = DeadPid();
    std::memcpy(&lockedByTheDead[kMutexAt], &dead, sizeof dead);     // the lock word
    std::memcpy(&lockedByTheDead[kMutexAt + 8], &dead, sizeof dead); // its owner
    std::string garbageEntries = good;
    for (std::size_t i = kEntriesAt; i < garbageEntries.size(); ++i)
        garbageEntries[i] = static_cast<char>(random());
    struct {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, 100)},
        {"cut in the entries", good.substr(0, good.size() / 2)},
        {"longer", good + std::string(4096, '\0')},
        {"noise", noise},
        {"mutex held by a thread that is gone", lockedByTheDead},
        {"garbage entries", garbageEntries},
    };
    {
        // Not the layer's to replace: it stays, every open is refused at once
        // and the pipe is named, until it is gone.
        SCOPED_TRACE("a pipe in its place");
        r8test::TempImage image;
        r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
        std::filesystem::create_directories(image.Host(".platform/locks"));
        ASSERT_EQ(mkfifo(TablePath(image).c_str(), 0600), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Open(u"\\Flash Disk\\data.dat", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(TablePath(image) + " is a named pipe, not a file"), std::string::npos) << told;
        struct stat st {
        };
        EXPECT_TRUE(::lstat(TablePath(image).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        ASSERT_EQ(::unlink(TablePath(image).c_str()), 0);
        ExpectShareModesHold();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r8test::TempImage image;
        r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
        r8test::WriteHostFile(TablePath(image), c.bytes);
        ExpectShareModesHold();
    }
}

// While the table cannot be had no file opens, but a file replaced only whole
// is read without it (what a program must know to say so in the user's words);
// while it can be had that read is refused, so share modes hold for every open.
TEST(ShareTable, AWholeFileIsReadWithoutTheTableOnlyWhileTheTableCannotBeHad)
{
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe in its place" : "a folder in its place");
        r8test::TempImage image;
        r8test::WriteHostFile(image.Host("Flash Disk/sys.ini"), std::string("m_nLanguage=1\n"));
        std::filesystem::create_directories(image.Host("Flash Disk/folder.ini"));
        ASSERT_EQ(::mkfifo(image.Host("Flash Disk/pipe.ini").c_str(), 0600), 0);
        std::string bytes = "left";
        // The table as it should be: the ordinary open is the way.
        FreshTableIn(image);
        EXPECT_FALSE(platform::files::ReadWholeFileWithoutShareTable(u"\\Flash Disk\\sys.ini", bytes, 1024));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(bytes, "");

        std::filesystem::remove(TablePath(image));
        if (pipe)
            ASSERT_EQ(::mkfifo(TablePath(image).c_str(), 0600), 0);
        else
            ASSERT_TRUE(std::filesystem::create_directory(TablePath(image)));
        platform::SetDeviceRoot(platform::DeviceRoot()); // as a program starting so
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Open(u"\\Flash Disk\\sys.ini", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE),
                  INVALID_HANDLE_VALUE);
        EXPECT_TRUE(platform::files::ReadWholeFileWithoutShareTable(u"\\Flash Disk\\sys.ini", bytes, 1024));
        EXPECT_EQ(bytes, "m_nLanguage=1\n");
        const struct {
            const char16_t* path;
            std::size_t limit;
            DWORD error;
        } refused[] = {
            {u"\\Flash Disk\\sys.ini", 5, ERROR_NOT_ENOUGH_MEMORY}, // larger than asked for
            {u"\\Flash Disk\\folder.ini", 1024, ERROR_ACCESS_DENIED},
            {u"\\Flash Disk\\pipe.ini", 1024, ERROR_ACCESS_DENIED}, // not waited on
            {u"\\Flash Disk\\none.ini", 1024, ERROR_FILE_NOT_FOUND},
            {u"\\Flash Disk\\none\\none.ini", 1024, ERROR_PATH_NOT_FOUND},
        };
        for (const auto& r : refused) {
            bytes = "left";
            EXPECT_FALSE(platform::files::ReadWholeFileWithoutShareTable(r.path, bytes, r.limit));
            EXPECT_EQ(GetLastError(), r.error);
            EXPECT_EQ(bytes, "");
        }
        ::testing::internal::GetCapturedStderr();
        std::filesystem::remove(TablePath(image));
        platform::SetDeviceRoot(platform::DeviceRoot());
        bytes = "left";
        EXPECT_FALSE(platform::files::ReadWholeFileWithoutShareTable(u"\\Flash Disk\\sys.ini", bytes, 1024));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "the table made again";
    }
}

// A file's neighbourhood in the table taken by live holders of other files:
// ERROR_TOO_MANY_OPEN_FILES, nothing left behind, and room again once they end.
TEST(ShareTable, FullNeighbourhoodRefusesThenRecovers)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
    HANDLE reader = Open(u"\\Flash Disk\\data.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    int fd = ::open(TablePath(image).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {
    };
    ASSERT_EQ(fstat(fd, &st), 0);
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(map, MAP_FAILED);
    auto* entries = reinterpret_cast<RawEntry*>(static_cast<char*>(map) + kEntriesAt);
    RawEntry* mine = nullptr;
    for (std::size_t i = 0; i < kEntryCount; ++i)
        if (entries[i].key != 0 && entries[i].pid == getpid()) mine = &entries[i];
    ASSERT_NE(mine, nullptr);
    const std::uint64_t key = mine->key;
    const std::uint64_t start = std::stoull(platform::devices::ProcessStartTime(getpid()));
    std::vector<RawEntry*> fakes;
    for (std::size_t i = 0; i < 32; ++i) {
        RawEntry& e = entries[(key + i) % kEntryCount];
        if (e.key != 0) continue;
        e = RawEntry{key ^ 0x100, start, getpid(), 1, 1, 1, 0};
        fakes.push_back(&e);
    }

    HANDLE writer = Open(u"\\Flash Disk\\data.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_OPEN_FILES);
    // The refused open took no place and the reader's handle still counts alone.
    for (RawEntry* e : fakes)
        EXPECT_EQ(e->key, key ^ 0x100);
    EXPECT_EQ(mine->count, 1);

    // A deletion or a rename needs a place too, and says why it cannot have one.
    CloseHandle(reader);
    ASSERT_EQ(mine->key, 0u);
    *mine = RawEntry{key ^ 0x100, start, getpid(), 1, 1, 1, 0};
    fakes.push_back(mine);
    EXPECT_FALSE(DeleteFile(u"\\Flash Disk\\data.dat"));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_OPEN_FILES);
    EXPECT_FALSE(MoveFile(u"\\Flash Disk\\data.dat", u"\\Flash Disk\\moved.dat"));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_OPEN_FILES);
    EXPECT_TRUE(std::filesystem::exists(image.Host("Flash Disk/data.dat")));

    const pid_t dead = DeadPid();
    for (RawEntry* e : fakes)
        e->pid = dead;
    writer = Open(u"\\Flash Disk\\data.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    std::size_t left = 0;
    for (std::size_t i = 0; i < kEntryCount; ++i)
        if (entries[i].key != 0 && entries[i].pid == getpid()) ++left;
    EXPECT_EQ(left, 0u);
    munmap(map, static_cast<std::size_t>(st.st_size));
    EXPECT_TRUE(DeleteFile(u"\\Flash Disk\\data.dat"));
}

// Args: the three pipes' ends (go, done, release; reading end first). Opens
// data.dat exclusively once go is closed, says on done how it went ('y', 'n' for
// a sharing violation, 'e' for another error) and holds it until release is closed.
const r8test::ChildRole kExclusiveOpener("share-table.exclusive-opener", [](const r8test::ChildArgs& args) {
    const int go = std::stoi(args.at(0)), done = std::stoi(args.at(3)), release = std::stoi(args.at(4));
    // The ends it does not use, or no read of it would ever see the pipe closed.
    for (int unused : {1, 2, 5})
        close(std::stoi(args.at(unused)));
    char c;
    (void)!read(go, &c, 1); // all start when the parent closes the pipe
    HANDLE h = Open(u"\\Flash Disk\\data.dat", GENERIC_READ | GENERIC_WRITE, 0);
    char got = h != INVALID_HANDLE_VALUE ? 'y' : GetLastError() == ERROR_SHARING_VIOLATION ? 'n' : 'e';
    (void)!write(done, &got, 1);
    (void)!read(release, &c, 1); // holds until the parent closes the pipe
    return 0;
});

// Processes starting together on a table that needs rebuilding all end up on one
// table: of those opening a file exclusively at once, exactly one gets it.
TEST(ShareTable, ProcessesRebuildingAtOnceShareOneTable)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        r8test::TempImage image;
        r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
        r8test::WriteHostFile(TablePath(image), "old");
        int go[2], done[2], release[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(done), 0);
        ASSERT_EQ(pipe(release), 0);
        constexpr int kChildren = 6;
        pid_t children[kChildren];
        const r8test::ChildArgs pipes = {std::to_string(go[0]),      std::to_string(go[1]),
                                         std::to_string(done[0]),    std::to_string(done[1]),
                                         std::to_string(release[0]), std::to_string(release[1])};
        for (pid_t& child : children) {
            child = r8test::StartChildRole("share-table.exclusive-opener", pipes);
            ASSERT_GT(child, 0);
        }
        close(go[0]);
        close(done[1]);
        close(release[0]);
        close(go[1]);
        std::string got;
        char c;
        while (got.size() < kChildren && read(done[0], &c, 1) == 1)
            got += c;
        close(release[1]);
        for (pid_t child : children)
            waitpid(child, nullptr, 0);
        close(done[0]);
        EXPECT_EQ(std::count(got.begin(), got.end(), 'y'), 1) << got;
        EXPECT_EQ(std::count(got.begin(), got.end(), 'e'), 0) << got;
    }
}

// Args: the table's host path, the descriptor it says on whether it holds the
// table's mutex. Then waits to be killed.
const r8test::ChildRole kMutexHolder("share-table.mutex-holder", [](const r8test::ChildArgs& args) {
    int fd = ::open(args.at(0).c_str(), O_RDWR);
    void* map = mmap(nullptr, kEntriesAt, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    char ok = map != MAP_FAILED &&
                      pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(map) + kMutexAt)) == 0
                  ? 'y'
                  : 'n';
    (void)!write(std::stoi(args.at(1)), &ok, 1);
    for (;;)
        pause();
    return 0;
});

// A process killed while it holds the table's mutex stops nobody.
TEST(ShareTable, MutexOfAKilledHolderIsTakenOver)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
    FreshTableIn(image);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = r8test::StartChildRole("share-table.mutex-holder", {TablePath(image), std::to_string(ready[1])});
    ASSERT_GT(child, 0);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ExpectShareModesHold();
    close(ready[0]);
    close(ready[1]);
}

} // namespace
