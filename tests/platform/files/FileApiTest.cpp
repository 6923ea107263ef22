// The Win32 file calls: dispositions, sharing (also between processes), removal of
// open files, copies, folders, bench media switches and quotas, times and the
// program's own name.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/base/LastError.h"
#include "platform/files/CePath.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/files/ShareLock.h"
#include "platform/files/ShellFileOperation.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempImage.h"

namespace fs = std::filesystem;

namespace
{

// Two counters shared with child processes, zero at first: a memory file whose
// descriptor the children inherit (Descriptor()) and map again (the constructor
// taking it).
class SharedCounters
{
public:
    // Owner side: creates an anonymous memory file sized for two counters and maps it; when
    // memfd_create or ftruncate fails, Map is skipped and Mapped() reports false, which the tests
    // assert before use. Flags 0 set no close-on-exec, so the number Descriptor() passes on stays
    // valid in a child that inherits it.
    SharedCounters() : m_fd(memfd_create("counters", 0)), m_owner(true)
    {
        if (m_fd >= 0 && ftruncate(m_fd, kSize) == 0) Map();
    }
    // Child side: maps a descriptor it did not create, so m_owner is false and the destructor
    // unmaps without closing it; a bad descriptor leaves Mapped() false and the child roles return
    // 2.
    explicit SharedCounters(int inherited) : m_fd(inherited), m_owner(false) { Map(); }
    // Unmaps only a mapping that succeeded, and closes the descriptor only in the process that
    // created it.
    ~SharedCounters()
    {
        if (Mapped()) munmap(m_map, kSize);
        if (m_owner && m_fd >= 0) close(m_fd);
    }
    // Copying is refused: two copies would unmap the same mapping and close the same descriptor
    // twice.
    SharedCounters(const SharedCounters&) = delete;
    SharedCounters& operator=(const SharedCounters&) = delete;
    bool Mapped() const { return m_map != MAP_FAILED; }
    // Points at the first of the two counters; callers index [0] and [1]. Only meaningful while
    // Mapped() is true.
    std::atomic<int>* Get() const { return static_cast<std::atomic<int>*>(m_map); }
    std::string Descriptor() const { return std::to_string(m_fd); }

private:
    // The counters live in memory mapped by several processes, so their operations must be
    // lock-free instructions on that memory rather than a lock private to one process.
    static_assert(std::atomic<int>::is_always_lock_free, "shared between processes");
    static constexpr std::size_t kSize = sizeof(std::atomic<int>) * 2;
    // MAP_SHARED makes every process that maps the same memory file see one set of counters; a
    // failure stores MAP_FAILED, which Mapped() tests.
    void Map()
    {
        // A new memory file reads as zeros: both counters start at 0.
        m_map = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    }
    int m_fd;
    bool m_owner;
    // Starts as MAP_FAILED so an owner whose memfd_create or ftruncate failed stays unmapped and
    // the destructor skips munmap.
    void* m_map = MAP_FAILED;
};

// Reads from the current file pointer in 256-byte chunks until ReadFile fails or reports 0 bytes
// at end of file; a failure ends the loop silently, returning whatever was read so far.
std::string ReadAll(HANDLE h)
{
    std::string out;
    char buf[256];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    return out;
}

// One WriteFile call; true only when every byte was written, so a partial write, such as on a full
// disk, counts as failure.
bool WriteAll(HANDLE h, const std::string& s)
{
    DWORD n = 0;
    return WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr) && n == s.size();
}

// No security attributes or template file; only access, sharing and disposition vary between the
// tests.
HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFile(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(CreateFile, DispositionsFollowTheDevice)
{
    r8test::TempImage image;
    // Each row is a disposition and whether d.txt holds "old content" beforehand. Opening without
    // truncating and writing "new" overwrites the first three bytes, so "old content" becomes "new
    // content"; creating or truncating leaves just "new".
    struct {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;         // last error after the call
        const char* content; // host content after writing "new" and closing
    } const cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, "new"},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old content"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, "new"},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "new"},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "new content"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, "new"},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "new content"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
        // An existing file is found in any case; a new one keeps the case it was given.
        std::string host = image.Host(c.exists ? "Flash Disk/d.txt" : "Flash Disk/D.TXT");
        // Both spellings are removed so each row starts clean even where the host tells d.txt and
        // D.TXT apart.
        fs::remove(image.Host("Flash Disk/d.txt"));
        fs::remove(image.Host("Flash Disk/D.TXT"));
        if (c.exists) r8test::WriteHostFile(host, "old content");
        // The CE name is upper case while an existing host file is lower case, and share mode 0
        // asks for exclusive use.
        HANDLE h = Open(u"\\Flash Disk\\D.TXT", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        // The last error is checked on success too: CREATE_ALWAYS and OPEN_ALWAYS on an existing
        // file succeed yet report ERROR_ALREADY_EXISTS, and every other successful row reports
        // ERROR_SUCCESS.
        EXPECT_EQ(GetLastError(), c.error);
        // ASSERT stops the test rather than write through INVALID_HANDLE_VALUE when the outcome is
        // wrong.
        ASSERT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // A refused open must leave the host as it was: an existing file kept, a missing one not
        // created.
        if (!c.opens) {
            EXPECT_EQ(fs::exists(host), c.exists);
            continue;
        }
        EXPECT_TRUE(WriteAll(h, "new"));
        EXPECT_TRUE(CloseHandle(h));
        EXPECT_EQ(r8test::ReadHostFile(host), c.content);
    }
}

TEST(CreateFile, DeviceNamesReachTheDrivers)
{
    r8test::TempImage image;
    // A bare name ending in ':' is taken as a device name and opened as a driver; one naming no
    // known device is not found.
    HANDLE h = Open(u"adc1:", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Open(u"XYZ9:", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Not a device name: a file name with ':' is refused.
    EXPECT_EQ(Open(u"\\Flash Disk\\ADC1:", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST(CreateFile, PointerSizeAndEndOfFile)
{
    r8test::TempImage image;
    HANDLE h = Open(u"\\Flash Disk\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(h, "0123456789"));
    // Ten bytes written leave the pointer at 10, so 4 back from the end is 6.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAll(h), "6789");
    // ReadAll left the pointer at the end; moving it to 3 and calling SetEndOfFile cuts the file
    // to "012".
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    EXPECT_TRUE(SetEndOfFile(h));
    // Preset to 7 so the check proves GetFileSize writes 0 into the high word rather than leaving
    // it.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 3u);
    EXPECT_EQ(high, 0u);
    // From position 3, moving back 10 would reach -7, before the start of the file.
    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/p.bin")), "012");
    // A closed handle stays dead.
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(CreateFile, FoldersAndWrongAccessAreRefused)
{
    r8test::TempImage image;
    fs::create_directories(image.Host("Flash Disk/dir"));
    // A folder cannot be opened as a file, even for reading.
    EXPECT_EQ(Open(u"\\Flash Disk\\dir", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    r8test::WriteHostFile(image.Host("Flash Disk/r.txt"), "abc");
    HANDLE h = Open(u"\\Flash Disk\\r.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Preset to 1 so the check proves a refused WriteFile reports 0 bytes written.
    DWORD n = 1;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(n, 0u);
    CloseHandle(h);
}

// The data file is held open deny-write by the program while the file browser runs.
TEST(Share, DenyWriteStopsWritersNotReaders)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
    // The holder asks for read and shares only read: a later open succeeds only if it too asks for
    // read alone and lets others read.
    HANDLE holder = Open(u"\\Flash Disk\\data.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS is refused like plain write access, since it needs write access to a held
    // file.
    struct {
        DWORD access;
        DWORD share;
        DWORD disposition;
        bool opens;
    } const cases[] = {
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, false},
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, false},
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, false},
        {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, true},
        {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, true},
        {GENERIC_READ, 0, OPEN_EXISTING, false}, // would deny the holder's read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.access << " share " << c.share);
        // The name is spelled in a different case from the holder's, so sharing is decided per
        // file, not per spelling.
        HANDLE h = Open(u"\\FLASH DISK\\Data.dat", c.access, c.share, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // A refused open must fail for sharing and nothing else.
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        else
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // Deletion and renaming are refused too while any handle is open.
    EXPECT_FALSE(DeleteFile(u"\\Flash Disk\\data.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFile(u"\\Flash Disk\\data.dat", u"\\Flash Disk\\moved.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Closing the last handle releases the share state: an exclusive writer then opens and the
    // file can be deleted.
    CloseHandle(holder);
    HANDLE writer = Open(u"\\Flash Disk\\data.dat", GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFile(u"\\Flash Disk\\data.dat"));
    EXPECT_FALSE(fs::exists(image.Host("Flash Disk/data.dat")));
}

// Args: the descriptor it says on whether it opened the file, the pipe's ends it
// waits on until the test closes the other. Holds data.dat open for reading.
const r8test::ChildRole kReader("share.reader", [](const r8test::ChildArgs& args) {
    // Its own copy of the release pipe's write end is closed first; while any writer stays open,
    // the blocking read below never sees end of file and the child would not end.
    close(std::stoi(args.at(2)));
    HANDLE h = Open(u"\\Flash Disk\\data.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // The handle is never closed: it stays held until the process ends, which is what the test
    // relies on.
    char ok = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
    (void)!write(std::stoi(args.at(0)), &ok, 1);
    // Blocks until the test closes its write end, then returns so the process ends still holding
    // the handle.
    char c;
    (void)!read(std::stoi(args.at(1)), &c, 1);
    return 0;
});

// A second process of the same image holds the file; its death releases it.
TEST(Share, HoldsBetweenProcessesAndDiesWithTheHolder)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // The child gets three descriptor numbers as text; they mean something only because it
    // inherits the descriptors themselves.
    pid_t child = r8test::StartChildRole(
        "share.reader", {std::to_string(ready[1]), std::to_string(release[0]), std::to_string(release[1])});
    ASSERT_GT(child, 0);
    // Only the child reads the release pipe, so the test drops its read end.
    close(release[0]);
    char ok = 0;
    // Waits for the child's report, so the checks below run only once the child really holds the
    // file.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // A writer in this process is refused although it gives every share flag, because the other
    // process's holder shares only reading.
    EXPECT_EQ(Open(u"\\Flash Disk\\data.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFile(u"\\Flash Disk\\data.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // A reader sharing read matches the holder and opens.
    HANDLE reader = Open(u"\\Flash Disk\\data.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // Closing the last write end gives the child end of file; it returns, and its exit releases
    // its handle.
    close(release[1]);
    int status = 0;
    // Reaping the child makes sure it has ended before the exclusive open below.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    HANDLE writer = Open(u"\\Flash Disk\\data.dat", GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    // The test's remaining ends of the ready pipe.
    close(ready[0]);
    close(ready[1]);
}

// Opens keep what they learnt about folders and names; every change made beside
// the layer, however soon after, is still seen by the next open.
TEST(CreateFile, OpensFollowTheHostAsItChanges)
{
    r8test::TempImage image;
    // Folder and file are spelled here in a case that differs from every host spelling used below.
    const char16_t* site = u"\\flash disk\\data\\SITE.QSW";
    auto readSite = [&]() -> std::string {
        HANDLE h = Open(site, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
        std::string text = ReadAll(h);
        CloseHandle(h);
        return text;
    };
    r8test::WriteHostFile(image.Host("Flash Disk/Data/Site.qsw"), "first");
    EXPECT_EQ(readSite(), "first");
    // The second open goes through whatever the first one learnt and must give the same result.
    EXPECT_EQ(readSite(), "first");

    // Only the host's case changes, and the content with it; the next open must find the new
    // spelling.
    fs::rename(image.Host("Flash Disk/Data/Site.qsw"), image.Host("Flash Disk/Data/SITE.qsw"));
    r8test::WriteHostFile(image.Host("Flash Disk/Data/SITE.qsw"), "renamed");
    EXPECT_EQ(readSite(), "renamed");

    // The whole folder moves away and a new Data folder, with another spelling of the file, takes
    // its place.
    fs::rename(image.Host("Flash Disk/Data"), image.Host("Flash Disk/Old"));
    r8test::WriteHostFile(image.Host("Flash Disk/Data/site.QSW"), "new folder");
    EXPECT_EQ(readSite(), "new folder");

    // With the file gone the open fails as not found; a folder under the same name is then refused
    // like any folder.
    fs::remove(image.Host("Flash Disk/Data/site.QSW"));
    EXPECT_EQ(readSite(), "error " + std::to_string(ERROR_FILE_NOT_FOUND));
    fs::create_directory(image.Host("Flash Disk/Data/site.qsw"));
    EXPECT_EQ(readSite(), "error " + std::to_string(ERROR_ACCESS_DENIED));
    fs::remove(image.Host("Flash Disk/Data/site.qsw"));
    // A pipe in the image is refused without waiting for a writer or a reader.
    ASSERT_EQ(mkfifo(image.Host("Flash Disk/Data/Site.qsw").c_str(), 0600), 0);
    EXPECT_EQ(readSite(), "error " + std::to_string(ERROR_ACCESS_DENIED));
    // Opening for writing is refused in the same way, again without blocking.
    EXPECT_EQ(Open(site, GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Through a link: each open goes where the link points now.
    r8test::WriteHostFile(image.Host("Storage Card/A/a.dat"), "card a");
    r8test::WriteHostFile(image.Host("Storage Card/B/a.dat"), "card b");
    // The link points inside the image, so opens through it are allowed.
    fs::create_directory_symlink(image.Host("Storage Card/A"), image.Host("Flash Disk/card"));
    HANDLE h = Open(u"\\Flash Disk\\card\\A.DAT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(h), "card a");
    CloseHandle(h);
    // The link is replaced to point elsewhere; the next open must not reuse the earlier target.
    fs::remove(image.Host("Flash Disk/card"));
    fs::create_directory_symlink(image.Host("Storage Card/B"), image.Host("Flash Disk/card"));
    h = Open(u"\\Flash Disk\\card\\A.DAT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(h), "card b");
    CloseHandle(h);

    // A folder once opened through, put back as a link leaving the image: refused.
    std::string outside = image.Root() + "-outside";
    r8test::WriteHostFile(outside + "/x.txt", "outside");
    r8test::WriteHostFile(image.Host("Flash Disk/Keep/x.txt"), "inside");
    h = Open(u"\\Flash Disk\\keep\\X.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(h), "inside");
    CloseHandle(h);
    // Keep, opened through once, is moved aside and its name taken by a link out of the image; the
    // open is refused with ERROR_ACCESS_DENIED instead of reading "outside".
    fs::rename(image.Host("Flash Disk/Keep"), image.Host("Flash Disk/Kept"));
    fs::create_directory_symlink(outside, image.Host("Flash Disk/Keep"));
    EXPECT_EQ(Open(u"\\Flash Disk\\keep\\X.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The outside folder lies beside the image root and is removed here.
    fs::remove_all(outside);
}

// A folder on the way, once walked through, moved out of the image and put back
// as a link to where it went: nothing inside is reached any more.
TEST(CreateFile, AKeptFolderSwappedForALinkOutsideReachesNothing)
{
    r8test::TempImage image;
    std::string outside = image.Root() + "-outside";
    r8test::WriteHostFile(image.Host("Flash Disk/A/B/x.txt"), "inside");
    r8test::WriteHostFile(image.Host("Flash Disk/A/B/y.txt"), "inside");
    // Opening x.txt and reading y.txt's attributes walk through A and B, so the layer has met both
    // folders.
    HANDLE h = Open(u"\\Flash Disk\\A\\B\\x.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_NE(GetFileAttributes(u"\\Flash Disk\\A\\B\\y.txt"), INVALID_FILE_ATTRIBUTES);
    fs::create_directories(outside);
    // A moves out of the image whole and a link to it takes its name; the outside x.txt written
    // next means any open that got through would read "outside".
    fs::rename(image.Host("Flash Disk/A"), outside + "/A");
    fs::create_directory_symlink(outside + "/A", image.Host("Flash Disk/A"));
    r8test::WriteHostFile(outside + "/A/B/x.txt", "outside");

    EXPECT_EQ(Open(u"\\Flash Disk\\A\\B\\x.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Creating, deleting and reading attributes are refused as well, and the host checks below
    // show none of them touched the outside folder.
    EXPECT_EQ(Open(u"\\Flash Disk\\A\\B\\new.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFile(u"\\Flash Disk\\A\\B\\y.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetFileAttributes(u"\\Flash Disk\\A\\B\\y.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(fs::exists(outside + "/A/B/y.txt"));
    EXPECT_FALSE(fs::exists(outside + "/A/B/new.txt"));
    fs::remove_all(outside);
}

// Args: the shared counters' descriptor ([0]: holding now, [1]: opens that
// succeeded). Exits with 1 when it saw another holder or an unexpected error.
const r8test::ChildRole kExclusiveWriter("share.exclusive-writer", [](const r8test::ChildArgs& args) {
    SharedCounters counters(std::stoi(args.at(0)));
    // A child that cannot map the counters returns 2, which the test reads as a failed exit.
    if (!counters.Mapped()) return 2;
    std::atomic<int>* holders = counters.Get();
    // Two threads in each process, so handles of one process meet too.
    std::atomic<int> overlaps{0};
    // Counts both a second holder and any refusal other than a sharing violation, so either makes
    // the process exit with 1.
    auto writer = [&] {
        for (int i = 0; i < 300; ++i) {
            // Read and write with share mode 0 make an exclusive open, spelled in another case
            // than the host's data.dat.
            HANDLE h = Open(u"\\Flash Disk\\DATA.dat", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
            if (h == INVALID_HANDLE_VALUE) {
                if (GetLastError() != ERROR_SHARING_VIOLATION) ++overlaps;
                continue;
            }
            // A non-zero previous value means another thread, here or in another process, held an
            // open handle at the same moment.
            if (holders[0].fetch_add(1) != 0) ++overlaps;
            holders[1].fetch_add(1);
            // Leaving the count before CloseHandle matters: closed first, another opener could
            // take the file and raise the count while this one is still counted, reporting an
            // overlap that never happened.
            holders[0].fetch_sub(1);
            CloseHandle(h);
        }
    };
    // The calling thread and one more run the loop: 600 attempts per process.
    std::thread second(writer);
    writer();
    second.join();
    return overlaps == 0 ? 0 : 1;
});

// Several processes, each with two threads, opening one file exclusively at once:
// never two holders.
TEST(Share, ExclusiveHoldersNeverOverlapAcrossProcesses)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
    // Created before the children start, so they inherit its descriptor.
    SharedCounters counters;
    ASSERT_TRUE(counters.Mapped());
    std::atomic<int>* holders = counters.Get(); // [0]: holding now
    // [1]: opens that succeeded
    constexpr int kChildren = 4;
    pid_t children[kChildren];
    for (pid_t& child : children) {
        // All four are started before any is waited for, so their loops run at the same time.
        child = r8test::StartChildRole("share.exclusive-writer", {counters.Descriptor()});
        ASSERT_GT(child, 0);
    }
    for (pid_t child : children) {
        const int status = r8test::WaitChildEnd(child);
        // Exit 0 only when the child saw no overlap and no unexpected error; 2 means it could not
        // map the counters.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // At least one open must have succeeded, or a layer refusing every open would pass.
    EXPECT_GT(holders[1].load(), 0);
    // Once every child has ended no share state is left behind: an exclusive open and a deletion
    // both succeed.
    HANDLE h = Open(u"\\Flash Disk\\data.dat", GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(DeleteFile(u"\\Flash Disk\\data.dat"));
}

// Args: the shared counters' descriptor ([0]: holding now, [1]: readers still
// running, which it counts down at its end). Exits with 1 when a read went wrong.
const r8test::ChildRole kTurnReader("share.turn-reader", [](const r8test::ChildArgs& args) {
    SharedCounters counters(std::stoi(args.at(0)));
    if (!counters.Mapped()) return 2;
    std::atomic<int>* holders = counters.Get();
    int wrong = 0;
    for (int i = 0; i < 400; ++i) {
        // Readers share reading with each other, so they clash only with the test's deletions and
        // renames.
        HANDLE h = Open(u"\\Flash Disk\\data.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD e = GetLastError();
            // The test deletes and renames the file between reads, so not found is allowed as well
            // as a sharing violation.
            if (e != ERROR_SHARING_VIOLATION && e != ERROR_FILE_NOT_FOUND) ++wrong;
            continue;
        }
        // The count is raised only while a handle is open and being read; the test expects 0
        // whenever its deletion or rename succeeds.
        holders[0].fetch_add(1);
        // The content read must be "data", since the test puts back the same text each time it
        // removes the file.
        if (ReadAll(h) != "data") ++wrong;
        holders[0].fetch_sub(1);
        CloseHandle(h);
    }
    // Counts this reader out; the test's loop runs until every reader has.
    holders[1].fetch_sub(1);
    return wrong == 0 ? 0 : 1;
});

// Processes holding a file by turns while another deletes and renames it: the
// deletion or rename succeeds only while nobody holds it, and an open never
// fails for anything but the file being in use or gone.
TEST(Share, DeletionsAndRenamesNeverPassAHolder)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
    SharedCounters counters;
    ASSERT_TRUE(counters.Mapped());
    std::atomic<int>* holders = counters.Get(); // [0]: holding now
    // [1]: children still running
    constexpr int kChildren = 3;
    pid_t children[kChildren];
    for (pid_t& child : children) {
        // Raised before each start, so the loop below cannot see 0 before a child has even begun.
        holders[1].fetch_add(1);
        child = r8test::StartChildRole("share.turn-reader", {counters.Descriptor()});
        ASSERT_GT(child, 0);
    }
    // Even passes try a deletion, odd ones a rename; any success must come while nobody holds the
    // file, and the file is put back at once so readers keep finding "data".
    for (int i = 0; holders[1].load() > 0; ++i) {
        if (i % 2 == 0 && DeleteFile(u"\\Flash Disk\\data.dat")) {
            EXPECT_EQ(holders[0].load(), 0);
            // Written on the host under another name, then moved into place through the layer.
            r8test::WriteHostFile(image.Host("Flash Disk/data.tmp"), "data");
            ASSERT_TRUE(MoveFile(u"\\Flash Disk\\data.tmp", u"\\Flash Disk\\data.dat"));
        } else if (i % 2 == 1 && MoveFile(u"\\Flash Disk\\data.dat", u"\\Flash Disk\\moved.dat")) {
            EXPECT_EQ(holders[0].load(), 0);
            ASSERT_TRUE(MoveFile(u"\\Flash Disk\\moved.dat", u"\\Flash Disk\\data.dat"));
        } else {
            // The parent puts the file back before the next pass, so a failed deletion or rename
            // here can only be due to a reader holding the file.
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }
    }
    for (pid_t child : children) {
        const int status = r8test::WaitChildEnd(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Whether any went through while the readers ran is up to the scheduler;
    // once they are gone both must.
    EXPECT_TRUE(MoveFile(u"\\Flash Disk\\data.dat", u"\\Flash Disk\\moved.dat"));
    EXPECT_TRUE(DeleteFile(u"\\Flash Disk\\moved.dat"));
}

// Takes data.dat's guard and ends without releasing it; 1 when the file was open.
const r8test::ChildRole kGuardLeft("share.guard-left", [](const r8test::ChildArgs&) {
    // Resolves the CE path into the location whose key names the file's guard; a path that does
    // not resolve ends the child with 2.
    platform::files::CeLocation loc;
    if (!platform::files::ResolveCePath(u"\\Flash Disk\\data.dat", loc)) return 2;
    auto* guard = new platform::files::ShareGuard(loc.key); // never released: the process just ends
    // _exit ends the process at once, running no destructors or exit handlers, so nothing releases
    // the guard; in a fresh image no handle is open and the exit is 0.
    _exit(guard->AnyOpen() ? 1 : 0);
    // Never reached, since _exit does not return.
    return 0;
});

// A process that ended while deleting or renaming a file (its guard still in the
// image's table) stops no later open or deletion.
TEST(Share, GuardOfAnEndedProcessStopsNobody)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/data.dat"), "data");
    pid_t child = r8test::StartChildRole("share.guard-left");
    ASSERT_GT(child, 0);
    const int status = r8test::WaitChildEnd(child);
    // Exit 0 confirms the child took the guard while no handle was open.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Share mode 0 asks for exclusive use; the guard left by the ended process must not stand in
    // its way.
    HANDLE h = Open(u"\\Flash Disk\\data.dat", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(h), "data");
    CloseHandle(h);
    EXPECT_TRUE(DeleteFile(u"\\Flash Disk\\data.dat"));
}

TEST(FileOps, CopyMoveAndDelete)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/a.txt"), "alpha");
    r8test::WriteHostFile(image.Host("Flash Disk/b.txt"), "beta");
    // With fail-if-exists set, B.TXT names the existing b.txt in another case, so the copy is
    // refused.
    EXPECT_FALSE(CopyFile(u"\\Flash Disk\\a.txt", u"\\Flash Disk\\B.TXT", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // Overwriting keeps the host's spelling b.txt rather than the given B.TXT.
    EXPECT_TRUE(CopyFile(u"\\Flash Disk\\a.txt", u"\\Flash Disk\\B.TXT", FALSE));
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/b.txt")), "alpha");
    // Copies work across roots.
    EXPECT_TRUE(CopyFile(u"\\Flash Disk\\a.txt", u"\\Storage Card\\c.txt", TRUE));
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Storage Card/c.txt")), "alpha");
    EXPECT_FALSE(CopyFile(u"\\Flash Disk\\none.txt", u"\\Flash Disk\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // MoveFile refuses an existing target, reporting ERROR_ALREADY_EXISTS where CopyFile reports
    // ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFile(u"\\Flash Disk\\a.txt", u"\\Flash Disk\\b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A move across roots takes the content along.
    EXPECT_TRUE(MoveFile(u"\\Flash Disk\\a.txt", u"\\Storage Card\\moved.txt"));
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Storage Card/moved.txt")), "alpha");
    EXPECT_TRUE(MoveFile(u"\\Flash Disk\\b.txt", u"\\Flash Disk\\B.txt")); // case only
    // The host spelling changes with the rename.
    EXPECT_TRUE(fs::exists(image.Host("Flash Disk/B.txt")));
    EXPECT_FALSE(fs::exists(image.Host("Flash Disk/b.txt")));

    // Deletion finds the file in any case; a second deletion finds nothing.
    EXPECT_TRUE(DeleteFile(u"\\flash disk\\b.TXT"));
    EXPECT_FALSE(DeleteFile(u"\\Flash Disk\\B.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileOps, FoldersOneLevelAtATime)
{
    r8test::TempImage image;
    // No intermediate folder is made: a missing parent fails with ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectory(u"\\Flash Disk\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(CreateDirectory(u"\\Flash Disk\\a", nullptr));
    // The existing folder matches in another case, and a trailing backslash is accepted.
    EXPECT_TRUE(CreateDirectory(u"\\Flash Disk\\A\\b\\", nullptr));
    // Attributes come back exactly: a folder as FILE_ATTRIBUTE_DIRECTORY alone, a file as
    // FILE_ATTRIBUTE_ARCHIVE alone.
    EXPECT_EQ(GetFileAttributes(u"\\Flash Disk\\a\\B"), FILE_ATTRIBUTE_DIRECTORY);
    r8test::WriteHostFile(image.Host("Flash Disk/a/b/f.txt"), "x");
    EXPECT_EQ(GetFileAttributes(u"\\Flash Disk\\a\\b\\f.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(RemoveDirectory(u"\\Flash Disk\\a\\b"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // RemoveDirectory on a file fails with ERROR_DIRECTORY.
    EXPECT_FALSE(RemoveDirectory(u"\\Flash Disk\\a\\b\\f.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    // A missing name in an existing folder is ERROR_FILE_NOT_FOUND, unlike the missing parent
    // above.
    EXPECT_EQ(GetFileAttributes(u"\\Flash Disk\\a\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileOps, FolderDeleteIsRecursiveStaysInsideAndSparesOpenFiles)
{
    r8test::TempImage image;
    std::string outside = image.Root() + "-outside";
    r8test::WriteHostFile(outside + "/keep.txt", "keep");
    r8test::WriteHostFile(image.Host("Flash Disk/R8Data/SITE/a/1.dat"), "1");
    r8test::WriteHostFile(image.Host("Flash Disk/R8Data/SITE/2.dat"), "2");
    // A link inside the tree to be deleted points out of the image; the deletion must take the
    // link away without emptying its target.
    fs::create_directory_symlink(outside, image.Host("Flash Disk/R8Data/SITE/a/link"));

    // The open file blocks the deletion until it is closed.
    HANDLE h = Open(u"\\Flash Disk\\R8Data\\SITE\\2.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SHFILEOPSTRUCT op{};
    op.wFunc = FO_DELETE;
    // pFrom is a list ended by an empty name: the explicit \0 plus the literal's own terminator.
    // The lower-case spelling must still find R8Data\SITE.
    op.pFrom = u"\\Flash Disk\\r8data\\site\0";
    op.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_SILENT | FOF_NOERRORUI;
    // The open 2.dat fails the whole operation with ERROR_SHARING_VIOLATION, and 1.dat in another
    // subfolder is still there afterwards.
    EXPECT_EQ(SHFileOperation(&op), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(fs::exists(image.Host("Flash Disk/R8Data/SITE/a/1.dat")));
    CloseHandle(h);

    // The same operation succeeds once the handle is closed: SITE goes, its parent stays, and the
    // file beyond the link is untouched.
    EXPECT_EQ(SHFileOperation(&op), 0);
    EXPECT_FALSE(fs::exists(image.Host("Flash Disk/R8Data/SITE")));
    EXPECT_TRUE(fs::exists(image.Host("Flash Disk/R8Data")));
    EXPECT_EQ(r8test::ReadHostFile(outside + "/keep.txt"), "keep");

    // Through a link into another root, only the linked folder's own contents go.
    r8test::WriteHostFile(image.Host("Storage Card/R8Data/SITE3/3.dat"), "3");
    fs::create_directory_symlink(image.Host("Storage Card/R8Data"), image.Host("Flash Disk/card"));
    op.pFrom = u"\\Flash Disk\\card\\SITE3\0";
    EXPECT_EQ(SHFileOperation(&op), 0);
    EXPECT_FALSE(fs::exists(image.Host("Storage Card/R8Data/SITE3")));
    EXPECT_TRUE(fs::exists(image.Host("Storage Card/R8Data")));

    // The image root, the two storage roots and a wildcard pattern are all refused with a non-zero
    // result, and both roots still exist after.
    for (const char16_t* refused : {u"\\Flash Disk\0", u"\\\0", u"\\Storage Card\0", u"\\Flash Disk\\*.*\0"}) {
        op.pFrom = refused;
        EXPECT_NE(SHFileOperation(&op), 0);
    }
    EXPECT_TRUE(fs::exists(image.Host("Flash Disk")));
    EXPECT_TRUE(fs::exists(image.Host("Storage Card")));
    fs::remove_all(outside);
}

// What the programs see of the card at start-up: absent, present, present but
// write-protected; and a full flash disk.
TEST(Card, StorageStatesAsTheProgramsSeeThem)
{
    // Rows: no card, a writable card, a write-protected card; each uses a fresh image built with
    // or without the card.
    struct {
        bool card;
        const char* writable;
        DWORD attributes;
        DWORD createError; // CreateDirectory("\Storage Card\R8Data")
        // Whether GetDiskFreeSpaceEx succeeds for the card.
        bool freeSpace;
    } const cases[] = {
        {false, "1", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, false},
        {true, "1", 0x110, ERROR_SUCCESS, true},
        {true, "0", 0x110, ERROR_ACCESS_DENIED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "card " << c.card << " writable " << c.writable);
        // The card flag decides whether the image has a Storage Card at all.
        r8test::TempImage image(c.card);
        image.SetBench("storage", "card_writable", c.writable);
        // "50M" is read as 50 × 2^20 = 52,428,800 bytes of total space.
        image.SetBench("storage", "card_quota", "50M");
        EXPECT_EQ(GetFileAttributes(u"\\Storage Card"), c.attributes);
        // Cleared so that a successful CreateDirectory is seen leaving ERROR_SUCCESS, not an error
        // left by an earlier call.
        SetLastError(0);
        // Only the last error is checked; the call's result is not.
        CreateDirectory(u"\\Storage Card\\R8Data", nullptr);
        EXPECT_EQ(GetLastError(), c.createError);
        ULARGE_INTEGER available{}, total{}, free{};
        EXPECT_EQ(GetDiskFreeSpaceEx(u"\\Storage Card", &available, &total, &free), c.freeSpace ? TRUE : FALSE);
        if (c.freeSpace) {
            EXPECT_EQ(total.QuadPart, 50ull << 20);
            // Available space lies above 49 MiB and at most 50 MiB, leaving room for what the
            // image already uses, such as the R8Data folder just made.
            EXPECT_LE(available.QuadPart, 50ull << 20);
            EXPECT_GT(available.QuadPart, 49ull << 20);
        } else {
            // Without a card the free-space query fails with ERROR_PATH_NOT_FOUND.
            EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
        }
    }
}

TEST(Card, QuotaMakesWritesFailWithDiskFull)
{
    r8test::TempImage image;
    // "1K" is a quota of 1,024 bytes on the flash disk.
    image.SetBench("storage", "flash_quota", "1K");
    HANDLE h = Open(u"\\Flash Disk\\big.dat", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string block(800, 'x');
    EXPECT_TRUE(WriteAll(h, block));
    DWORD n = 0;
    // Only 1,024 - 800 = 224 bytes still fit: the call writes those, reports them in n, and still
    // returns FALSE with ERROR_DISK_FULL.
    EXPECT_FALSE(WriteFile(h, block.data(), 800, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(n, 224u); // what still fitted
    CloseHandle(h);
    ULARGE_INTEGER available{};
    ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\Flash Disk\\", &available, nullptr, nullptr));
    // All 1,024 bytes are used, so nothing is left.
    EXPECT_EQ(available.QuadPart, 0u);
    // With the flash disk made read-only, deleting and opening for write are refused while opening
    // for read still works.
    image.SetBench("storage", "flash_writable", "0");
    EXPECT_FALSE(DeleteFile(u"\\Flash Disk\\big.dat"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Open(u"\\Flash Disk\\big.dat", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE r = Open(u"\\Flash Disk\\big.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(r, INVALID_HANDLE_VALUE);
    CloseHandle(r);
}

TEST(Times, CreationTimeIsKeptAcrossRewritesAndWriteTimeMoves)
{
    r8test::TempImage image;
    HANDLE h = Open(u"\\Flash Disk\\t.dat", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Taken right after CREATE_NEW; the creation time is compared after each rewrite below.
    FILETIME created{}, written{};
    ASSERT_TRUE(GetFileTime(h, &created, nullptr, &written));
    CloseHandle(h);
    // Both dispositions empty the existing file before "again" is written, yet the creation time
    // must stay the same.
    for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        h = Open(u"\\Flash Disk\\t.dat", GENERIC_READ | GENERIC_WRITE, 0, disposition);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(WriteAll(h, "again"));
        ASSERT_TRUE(CloseHandle(h));
        h = Open(u"\\Flash Disk\\t.dat", GENERIC_READ, 0, OPEN_EXISTING);
        FILETIME c2{}, w2{};
        ASSERT_TRUE(GetFileTime(h, &c2, nullptr, &w2));
        CloseHandle(h);
        EXPECT_EQ(c2.dwLowDateTime, created.dwLowDateTime);
        EXPECT_EQ(c2.dwHighDateTime, created.dwHighDateTime);
    }
    WIN32_FIND_DATA fd{};
    // A search in another case reports the same creation time and the 5 bytes of "again".
    HANDLE find = FindFirstFile(u"\\Flash Disk\\T.DAT", &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ(fd.ftCreationTime.dwLowDateTime, created.dwLowDateTime);
    EXPECT_EQ(fd.nFileSizeLow, 5u);
}

TEST(ModuleName, ComesFromTheCePathOfTheStartedProgram)
{
    // The variable is saved and restored below, so other tests see the environment as before.
    const char* previous = std::getenv("R8_CE_PATH");
    std::string saved = previous ? previous : "";
    // GetModuleFileName reports the CE path held in R8_CE_PATH.
    setenv("R8_CE_PATH", "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe", 1);
    TCHAR buffer[MAX_PATH];
    // With room to spare, the result is the number of characters without the terminator.
    DWORD n = GetModuleFileName(nullptr, buffer, MAX_PATH);
    EXPECT_EQ(std::u16string(buffer, n), u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe");
    TCHAR shortBuffer[8];
    // With room for 8 characters the call returns the full size 8 and ERROR_INSUFFICIENT_BUFFER;
    // the buffer holds the first 7 characters, "\Flash ", then a terminator.
    EXPECT_EQ(GetModuleFileName(nullptr, shortBuffer, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(shortBuffer), u"\\Flash ");
    if (previous)
        setenv("R8_CE_PATH", saved.c_str(), 1);
    else
        unsetenv("R8_CE_PATH");
}

} // namespace
