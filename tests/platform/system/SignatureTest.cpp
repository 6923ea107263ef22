// Detached Ed25519 signatures of files in the image: a signed file verifies;
// an unsigned, a wrongly signed or a changed file, a signature of the wrong size
// and a key of the wrong size do not; a file above the limit is named too large.
// A signed program runs from a private copy in a folder of this user's own, and
// the copies a killed starter left are removed unless their program still runs.
#include "platform/system/Signature.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "tests/support/TempImage.h"

extern char** environ;

namespace
{

struct Keys {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Keys() { crypto_sign_keypair(pk, sk); }
    std::string Sign(const std::string& content) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(content.data()), content.size(), sk);
        return std::string(reinterpret_cast<char*>(sig), sizeof sig);
    }
};

namespace fs = std::filesystem;

// A program of the image that writes its one argument into "<its file>.arg",
// signed by the maker and verified.
struct SignedScript {
    r8test::TempImage& image;
    Keys maker;
    std::string host = image.Host("Flash Disk/u.exe");
    platform::SignedProgram program;

    explicit SignedScript(r8test::TempImage& i) : image(i)
    {
        const std::string bytes = "#!/bin/sh\nprintf '%s' \"$1\" > '" + host + ".arg'\n";
        r8test::WriteHostFile(host, bytes);
        chmod(host.c_str(), 0755);
        r8test::WriteHostFile(host + ".sig", maker.Sign(bytes));
        EXPECT_TRUE(program.Verify(u"\\Flash Disk\\u.exe", u"\\Flash Disk\\u.exe.sig", maker.pk, 32));
    }
    // Start with argument "7": TRUE once the program has run and ended.
    BOOL Run(DWORD& error)
    {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = u"open";
        info.lpFile = u"\\Flash Disk\\u.exe";
        info.lpParameters = u"7";
        SetLastError(0);
        const BOOL started = program.Start(&info);
        error = GetLastError();
        if (started) {
            EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
            CloseHandle(info.hProcess);
        }
        return started;
    }
};

std::string CopiesFolder(const r8test::TempImage& image)
{
    return image.Root() + "/.platform/verified";
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Signature, OnlyTheMakersSignatureOfTheWholeFileVerifies)
{
    ASSERT_GE(sodium_init(), 0);
    r8test::TempImage image;
    const Keys maker, other;
    const std::string program = "\x7f"
                                "ELF an updater";
    const struct {
        const char* name;
        std::string content;
        std::string signature; // "-": no signature file
        const unsigned char* key;
        DWORD keySize;
        bool verifies;
        DWORD error;
    } cases[] = {
        {"signed", program, maker.Sign(program), maker.pk, 32, true, 0},
        {"unsigned", program, "-", maker.pk, 32, false, ERROR_FILE_NOT_FOUND},
        {"signed by another key", program, other.Sign(program), maker.pk, 32, false, ERROR_INVALID_SIGNATURE},
        {"changed after signing", program + "!", maker.Sign(program), maker.pk, 32, false, ERROR_INVALID_SIGNATURE},
        {"short signature", program, maker.Sign(program).substr(0, 63), maker.pk, 32, false, ERROR_INVALID_DATA},
        {"key of the wrong size", program, maker.Sign(program), maker.pk, 31, false, ERROR_INVALID_DATA},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string base = "Flash Disk/u" + std::to_string(n);
        const std::u16string ce = u"\\Flash Disk\\u" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        ++n;
        r8test::WriteHostFile(image.Host(base + ".exe"), c.content);
        if (c.signature != "-") r8test::WriteHostFile(image.Host(base + ".exe.sig"), c.signature);
        SetLastError(0);
        BOOL ok = platform::VerifyFileSignature((ce + u".exe").c_str(), (ce + u".exe.sig").c_str(), c.key, c.keySize);
        EXPECT_EQ(ok != FALSE, c.verifies) << c.name;
        if (!c.verifies) {
            EXPECT_EQ(GetLastError(), c.error) << c.name;
        }
    }
}

TEST(Signature, AFileAboveTheLimitIsNamedTooLargeAndNotRead)
{
    ASSERT_GE(sodium_init(), 0);
    r8test::TempImage image;
    const Keys maker;
    // Sparse: as large as the limit says, with nothing on the disk.
    const std::string big = image.Host("Flash Disk/big.exe");
    r8test::WriteHostFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(platform::kMaxSignedFileBytes) + 1), 0);
    r8test::WriteHostFile(big + ".sig", std::string(platform::kSignatureBytes, 'x'));
    SetLastError(0);
    EXPECT_FALSE(platform::VerifyFileSignature(u"\\Flash Disk\\big.exe", u"\\Flash Disk\\big.exe.sig", maker.pk, 32));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));

    // A signature file of that size is no signature, whatever the program's size.
    const std::string small = image.Host("Flash Disk/small.exe");
    r8test::WriteHostFile(small, "program");
    r8test::WriteHostFile(small + ".sig", "");
    ASSERT_EQ(truncate((small + ".sig").c_str(), static_cast<off_t>(platform::kMaxSignedFileBytes) + 1), 0);
    SetLastError(0);
    EXPECT_FALSE(
        platform::VerifyFileSignature(u"\\Flash Disk\\small.exe", u"\\Flash Disk\\small.exe.sig", maker.pk, 32));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// Whatever sits at the copies' folder's name: a folder of this user's own is
// used (made private again when others could write it); a link, a file or
// another user's folder is refused with ERROR_DIRECTORY and left as it was.
TEST(SignedProgram, TheCopiesFolderIsUsedOnlyWhenItIsThisUsersOwn)
{
    ASSERT_GE(sodium_init(), 0);
    enum Setup { Missing, OpenToAll, LinkToFolder, DanglingLink, File, OtherUsers };
    const struct {
        const char* name;
        Setup setup;
        bool runs;
    } cases[] = {
        {"missing", Missing, true},
        {"a folder others can write", OpenToAll, true},
        {"a link to a folder", LinkToFolder, false},
        {"a link to nothing", DanglingLink, false},
        {"a file", File, false},
        {"another user's folder", OtherUsers, false},
    };
    for (const auto& c : cases) {
        r8test::TempImage image;
        SignedScript script(image);
        const std::string folder = CopiesFolder(image);
        const std::string elsewhere = image.Root() + "/elsewhere";
        fs::create_directories(image.Root() + "/.platform");
        fs::create_directories(elsewhere);
        switch (c.setup) {
        case Missing:
            break;
        case OpenToAll:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
            break;
        case LinkToFolder:
            ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
            break;
        case DanglingLink:
            ASSERT_EQ(symlink((image.Root() + "/nowhere").c_str(), folder.c_str()), 0);
            break;
        case File:
            r8test::WriteHostFile(folder, "not a folder");
            break;
        case OtherUsers:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            if (chown(folder.c_str(), geteuid() + 4242, getegid()) != 0) {
                std::printf("%s: skipped, the folder cannot be given to another user\n", c.name);
                continue;
            }
            break;
        }
        DWORD error = 0;
        const BOOL started = script.Run(error);
        EXPECT_EQ(started != FALSE, c.runs) << c.name;
        struct stat st {
        };
        if (c.runs) {
            EXPECT_EQ(r8test::ReadHostFile(script.host + ".arg"), "7") << c.name;
            ASSERT_EQ(lstat(folder.c_str(), &st), 0) << c.name;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
            EXPECT_EQ(Entries(folder), std::vector<std::string>{}) << c.name << ": the copy is gone once it ended";
            continue;
        }
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_DIRECTORY)) << c.name;
        EXPECT_FALSE(fs::exists(script.host + ".arg")) << c.name;
        // Left as it was, and nothing written through it.
        EXPECT_EQ(Entries(elsewhere), std::vector<std::string>{}) << c.name;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0) << c.name;
        if (c.setup == LinkToFolder || c.setup == DanglingLink) {
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
        }
        if (c.setup == File) {
            EXPECT_EQ(r8test::ReadHostFile(folder), "not a folder") << c.name;
        }
        if (c.setup == OtherUsers) {
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
            EXPECT_EQ(Entries(folder), std::vector<std::string>{}) << c.name;
        }
    }
}

// A copy that cannot be written whole (here the process may write no more than
// 16 bytes to a file) is named so, and nothing of it is left.
TEST(SignedProgram, ACopyThatCannotBeWrittenIsNamedSoAndLeavesNothing)
{
    ASSERT_GE(sodium_init(), 0);
    r8test::TempImage image;
    SignedScript script(image);
    struct rlimit old {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
    struct rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    DWORD error = 0;
    const BOOL started = script.Run(error);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_FALSE(started);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(Entries(CopiesFolder(image)), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(script.host + ".arg"));
}

namespace
{

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int stdinFd = -1)
{
    std::vector<char*> argv;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// True once process `pid` runs the file `path` or holds it open.
bool Uses(pid_t pid, const std::string& path)
{
    struct stat file {
    };
    if (stat(path.c_str(), &file) != 0) return false;
    const std::string base = "/proc/" + std::to_string(pid);
    struct stat st {
    };
    if (stat((base + "/exe").c_str(), &st) == 0 && st.st_ino == file.st_ino && st.st_dev == file.st_dev) return true;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base + "/fd", ec))
        if (stat(e.path().c_str(), &st) == 0 && st.st_ino == file.st_ino && st.st_dev == file.st_dev) return true;
    return false;
}

bool WaitUntil(const std::function<bool()>& done)
{
    // The limit only ends a failing run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// Copies left by a starter that was killed (whole or cut off while written) go;
// one whose program still runs stays, a program file or a script alike, until
// that program has ended. While a copy is being made nothing goes.
TEST(SignedProgram, LeftoverCopiesGoButNotOneWhoseProgramStillRuns)
{
    r8test::TempImage image;
    const std::string folder = CopiesFolder(image);
    fs::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    const auto place = [&](const std::string& name, const std::string& bytes, unsigned mode) {
        r8test::WriteHostFile(folder + "/" + name, bytes);
        chmod((folder + "/" + name).c_str(), mode);
    };
    place("program-left", "#!/bin/sh\nexit 0\n", 0700);
    place("program-cut",
          "\x7f"
          "ELF",
          0600);
    fs::copy_file("/bin/sleep", folder + "/program-binary");
    chmod((folder + "/program-binary").c_str(), 0700);
    place("program-script", "#!/bin/sh\nread line\n", 0700);
    fs::create_directories(folder + "/not-a-copy");

    const pid_t binary = Spawn(folder + "/program-binary", {"600"});
    ASSERT_GT(binary, 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t script = Spawn(folder + "/program-script", {}, pipeFds[0]);
    close(pipeFds[0]);
    const auto end = [&] {
        if (binary > 0) kill(binary, SIGKILL);
        if (script > 0) kill(script, SIGKILL);
        close(pipeFds[1]);
        waitpid(binary, nullptr, 0);
        waitpid(script, nullptr, 0);
    };
    if (!WaitUntil(
            [&] { return Uses(binary, folder + "/program-binary") && Uses(script, folder + "/program-script"); })) {
        end();
        FAIL() << "the programs did not start";
    }

    // A copy being made: its maker holds the folder's lock, and nothing goes.
    const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    platform::SignedProgram::RemoveLeftoverCopies();
    close(held);
    EXPECT_EQ(Entries(folder).size(), 5u);

    platform::SignedProgram::RemoveLeftoverCopies();
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"not-a-copy", "program-binary", "program-script"}));

    end();
    platform::SignedProgram::RemoveLeftoverCopies();
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"not-a-copy"});
}
