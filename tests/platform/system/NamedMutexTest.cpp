/*
 * Tests CreateMutex names across processes of one image. A child holds a name and reports through
 * a pipe the error its CreateMutex saw, while this process probes the name with TryName. A name
 * stays taken while any handle of a live process holds it and is free once that process dies, even
 * by SIGKILL. Names match by exact case and only within one image root, and each is a 0600 lock
 * file under .platform/locks that is never reached through a link.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/DeviceImage.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/system/NamedMutex.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempImage.h"

namespace
{

// Args: the name (UTF-8), the pipe's ends, the image's root ("": the test's).
const r8test::ChildRole kNameHolder("named-mutex.holder", [](const r8test::ChildArgs& args) {
    // The child only writes, so it closes its copy of the read end.
    close(std::stoi(args.at(1)));
    // An empty root keeps the image this test set up; otherwise the child works in the given
    // image.
    if (!args.at(3).empty()) platform::SetDeviceRoot(args.at(3));
    // Each byte is widened one for one, so the name must be ASCII.
    const std::u16string name(args.at(0).begin(), args.at(0).end());
    HANDLE h = CreateMutex(nullptr, FALSE, name.c_str());
    // 0xFFFFFFFE is sent in place of an error when no handle came back.
    DWORD e = h ? GetLastError() : 0xFFFFFFFE;
    if (write(std::stoi(args.at(2)), &e, sizeof e) != sizeof e) return 5;
    // Waiting forever keeps the handle, and so the name, until the parent kills the child.
    for (;;)
        pause();
    return 0;
});

// A child process of the same image that takes the name, reports the error it
// saw through a pipe and then waits until it is killed.
struct Holder {
    // pid stays -1 if the pipe cannot be made; error keeps its initial value until the child
    // reports.
    pid_t pid = -1;
    DWORD error = 0xFFFFFFFF;

    // `name` in ASCII.
    explicit Holder(const char16_t* name, const std::string& root = {})
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::u16string wide(name);
        pid = r8test::StartChildRole("named-mutex.holder", {std::string(wide.begin(), wide.end()),
                                                            std::to_string(fds[0]), std::to_string(fds[1]), root});
        // The write end is closed before reading, so a child that dies without writing gives end
        // of file and error 0xFFFFFFFD instead of a blocked read.
        close(fds[1]);
        // The constructor returns only after the child has reported, so the name is already held
        // when a test probes it.
        if (read(fds[0], &error, sizeof error) != sizeof error) error = 0xFFFFFFFD;
        close(fds[0]);
    }
    int End(int sig)
    {
        // Returns the wait status, so a caller can check that the child ended by the signal.
        kill(pid, sig);
        return r8test::WaitChild(pid);
    }
};

DWORD TryName(const char16_t* name)
{
    // The handle is closed at once, so the probe itself never keeps the name taken.
    HANDLE h = CreateMutex(nullptr, FALSE, name);
    if (!h) return 0xFFFFFFFE;
    DWORD e = GetLastError();
    CloseHandle(h);
    return e;
}

} // namespace

TEST(NamedMutex, SecondStartSeesAlreadyExistsAndACrashReleasesTheName)
{
    r8test::TempImage image;
    Holder first(u"R8X00Strength.exe");
    ASSERT_EQ(first.error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(TryName(u"R8X00Strength.exe"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(TryName(u"R8X00Flaw.exe"), static_cast<DWORD>(ERROR_SUCCESS)) << "names are separate";
    EXPECT_EQ(TryName(u"r8x00strength.exe"), static_cast<DWORD>(ERROR_SUCCESS)) << "names are case-sensitive";

    int status = first.End(SIGKILL); // a crash: no code of the program runs any more
    ASSERT_TRUE(WIFSIGNALED(status));
    // Presetting ERROR_ALREADY_EXISTS shows that a free name sets ERROR_SUCCESS itself.
    SetLastError(ERROR_ALREADY_EXISTS);
    EXPECT_EQ(TryName(u"R8X00Strength.exe"), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(NamedMutex, CloseHandleReleasesAfterTheLastHandleOfTheProcess)
{
    r8test::TempImage image;
    HANDLE a = CreateMutex(nullptr, FALSE, u"R8X00Crack.exe");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // A second handle in the same process, even one asking for initial ownership, opens the
    // existing mutex.
    HANDLE b = CreateMutex(nullptr, TRUE, u"R8X00Crack.exe");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(CloseHandle(a));
    // One handle of this process still holds the name after the first close.
    Holder whileOneLeft(u"R8X00Crack.exe");
    EXPECT_EQ(whileOneLeft.error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    whileOneLeft.End(SIGKILL);
    ASSERT_TRUE(CloseHandle(b));
    Holder afterClose(u"R8X00Crack.exe");
    EXPECT_EQ(afterClose.error, static_cast<DWORD>(ERROR_SUCCESS));
    afterClose.End(SIGKILL);
}

TEST(NamedMutex, NamesBelongToOneImage)
{
    r8test::TempImage other;
    std::string otherRoot = other.Root();
    r8test::TempImage image;
    // The other image is made first and its root passed to the child, so the name is held under
    // that root only.
    Holder elsewhere(u"R8X00Strength.exe", otherRoot);
    ASSERT_EQ(elsewhere.error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(TryName(u"R8X00Strength.exe"), static_cast<DWORD>(ERROR_SUCCESS));
    elsewhere.End(SIGKILL);
}

TEST(NamedMutex, LockFileIsPrivateAndNeverASymbolicLink)
{
    r8test::TempImage image;
    // A name with ".." and separators still gives exactly one lock file directly in the locks
    // folder, with no '/' in its file name.
    EXPECT_EQ(TryName(u"..\\..\\evil/name"), static_cast<DWORD>(ERROR_SUCCESS));
    namespace fs = std::filesystem;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(image.Host(".platform/locks"))) {
        ++count;
        struct stat st {
        };
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(entry.path().filename().string().find('/'), std::string::npos);
    }
    EXPECT_EQ(count, 1);

    std::string target = image.Host("elsewhere");
    r8test::WriteHostFile(target, "");
    // Lock files are named "mutex-" plus the mutex name; a link already in that place makes
    // CreateMutex fail with ERROR_ACCESS_DENIED instead of following it.
    fs::create_symlink(target, image.Host(".platform/locks/mutex-R8X00Flaw.exe"));
    EXPECT_EQ(CreateMutex(nullptr, FALSE, u"R8X00Flaw.exe"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // An unnamed mutex is refused with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(CreateMutex(nullptr, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}
