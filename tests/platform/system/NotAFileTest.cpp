// What the layer meets where it keeps a file: a named pipe, a symbolic link, a
// folder or a device node under the name of a dead writer's temporary, of the
// file a program saves, of the registry and of the layer's own state files. Each
// save or read ends at once, leaves the entry as it was and says what the user
// must know: the save's failure, and the entry named for removal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/devices/Backlight.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/imaging/Imaging.h"
#include "platform/system/DataProtection.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/NamedMutex.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemInfo.h"
#include "tests/support/PipeWatchdog.h"
#include "tests/support/TempImage.h"

namespace fs = std::filesystem;

namespace
{

enum class Kind { Pipe, Link, Folder, Device };

const char* Named(Kind kind)
{
    switch (kind) {
    case Kind::Pipe:
        return "a named pipe";
    case Kind::Link:
        return "a link to a named pipe";
    case Kind::Folder:
        return "a folder";
    case Kind::Device:
        return "a device node";
    }
    return "";
}

// A process id nobody has: a child that has ended and been reaped.
pid_t DeadPid()
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Puts `kind` at `path`. A link points at `pipe` (a named pipe inside the
// image, which the CE names reach on purpose); a device node is /dev/null's, or
// a link to /dev/null where nodes cannot be made. False for the fallback link.
bool Place(Kind kind, const std::string& path, const std::string& pipe)
{
    fs::create_directories(fs::path(path).parent_path());
    switch (kind) {
    case Kind::Pipe:
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return true;
    case Kind::Link:
        EXPECT_EQ(::symlink(pipe.c_str(), path.c_str()), 0) << path;
        return true;
    case Kind::Folder:
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
        return true;
    case Kind::Device:
        if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) return true;
        EXPECT_EQ(::symlink("/dev/null", path.c_str()), 0) << path;
        return false;
    }
    return true;
}

// The entry as it stands: kind, inode, device number, link target.
std::string Entry(const std::string& path)
{
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0) return "gone";
    std::string text =
        std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_rdev);
    if (S_ISLNK(st.st_mode)) text += " -> " + fs::read_symlink(path).string();
    return text;
}

std::string Code(const char* what, unsigned long code)
{
    return std::string(what) + " " + std::to_string(code);
}

std::string SaveData(const char16_t* path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) return Code("open", error.m_lOsError);
    file.Write("new", 3);
    file.Close();
    return "saved";
}

struct Row {
    const char* name;
    // Where the entry goes, under the image root.
    std::string (*relative)(pid_t dead);
    // A name of the CE namespace, whose links inside the roots are followed on
    // purpose: a link there is refused at the pipe it names.
    bool ceName;
    // A folder where a file is opened is named as anything else in the way; one
    // where a picture is only looked for is taken for no picture.
    bool folderNamed;
    std::function<std::string(const r8test::TempImage&)> step;
    std::string expected;       // what a pipe, a link or a device node gives
    std::string expectedFolder; // what a folder gives ("" when the same)
};

const Row kRows[] = {
    {"a dead writer's temporary", [](pid_t dead) { return "Storage Card/R8Data/.~r8." + std::to_string(dead) + ".1"; },
     false, true,
     [](const r8test::TempImage& image) {
         const std::string saved = SaveData(u"\\Storage Card\\R8Data\\A.QSW");
         return saved + " " + r8test::ReadHostFile(image.Host("Storage Card/R8Data/A.QSW"));
     },
     "saved new", ""},
    {"the file a program saves", [](pid_t) { return std::string("Storage Card/R8Data/A.QSW"); }, true, true,
     [](const r8test::TempImage&) {
         const std::string saved = SaveData(u"\\Storage Card\\R8Data\\A.QSW");
         const BOOL replaced = ReplaceFileContents(u"\\Storage Card\\R8Data\\A.QSW", "new");
         const DWORD replaceError = GetLastError();
         HANDLE read = CreateFile(u"\\Storage Card\\R8Data\\A.QSW", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
         const DWORD readError = GetLastError();
         if (read != INVALID_HANDLE_VALUE) CloseHandle(read);
         return saved + ", " + (replaced ? std::string("replaced") : Code("replace", replaceError)) + ", " +
                (read != INVALID_HANDLE_VALUE ? std::string("read") : Code("read", readError));
     },
     "open 5, replace 5, read 5", ""},
    {"the registry", [](pid_t) { return std::string(".platform/registry"); }, false, true,
     [](const r8test::TempImage&) {
         HKEY key = nullptr;
         const LONG created = RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, nullptr, 0, 0, nullptr, &key, nullptr);
         if (created == ERROR_SUCCESS) RegCloseKey(key);
         const LONG opened = RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, 0, &key);
         if (opened == ERROR_SUCCESS) RegCloseKey(key);
         return Code("create", static_cast<unsigned long>(created)) + ", " +
                Code("open", static_cast<unsigned long>(opened));
     },
     "create 5, open 2", ""},
    {"the registry's lock", [](pid_t) { return std::string(".platform/registry.lock"); }, false, true,
     [](const r8test::TempImage&) {
         HKEY key = nullptr;
         const LONG opened = RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, 0, &key);
         if (opened == ERROR_SUCCESS) RegCloseKey(key);
         return Code("open", static_cast<unsigned long>(opened));
     },
     "open 5", ""},
    {"the bench settings", [](pid_t) { return std::string(".platform/bench.ini"); }, false, true,
     [](const r8test::TempImage&) {
         platform::bench::Reload();
         const std::string before = platform::bench::Get("screen", "width", "none");
         platform::bench::Set("screen", "width", "800");
         return "width " + before + " " + platform::bench::Get("screen", "width", "none");
     },
     "width none none", ""},
    {"the device key", [](pid_t) { return std::string(".platform/device.key"); }, false, true,
     [](const r8test::TempImage&) {
         BYTE secret[] = {1, 2, 3};
         DATA_BLOB in{sizeof secret, secret}, out{};
         if (CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) {
             LocalFree(out.pbData);
             return std::string("sealed");
         }
         return Code("seal", GetLastError());
     },
     "seal 5", ""},
    {"the share table", [](pid_t) { return std::string(".platform/locks/share.table"); }, false, true,
     [](const r8test::TempImage&) {
         HANDLE h = CreateFile(u"\\Flash Disk\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
         const DWORD error = GetLastError();
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return h != INVALID_HANDLE_VALUE ? std::string("made") : Code("make", error);
     },
     "make 5", ""},
    {"this process's membership", [](pid_t) { return ".platform/procs/" + std::to_string(::getpid()); }, false, true,
     [](const r8test::TempImage&) {
         platform::devices::RegisterImageProcess();
         return std::string(platform::devices::ImageProcessRunning(::getpid()) ? "member" : "no member");
     },
     "no member", ""},
    {"the event log", [](pid_t) { return std::string(".platform/events.log"); }, false, true,
     [](const r8test::TempImage&) {
         platform::devices::LogEvent("probe");
         return std::string("logged");
     },
     "logged", ""},
    {"the debug log", [](pid_t) { return std::string(".platform/debug.log"); }, false, true,
     [](const r8test::TempImage&) {
         OutputDebugString(u"probe\n");
         return std::string("logged");
     },
     "logged", ""},
    {"a program's single-instance lock", [](pid_t) { return std::string(".platform/locks/mutex-R8Main.exe"); }, false,
     true,
     [](const r8test::TempImage&) {
         HANDLE h = CreateMutex(nullptr, FALSE, u"R8Main.exe");
         const DWORD error = GetLastError();
         if (h) CloseHandle(h);
         return h ? std::string("held") : Code("hold", error);
     },
     "hold 5", ""},
    {"the backlight's level", [](pid_t) { return std::string(".platform/backlight"); }, false, true,
     [](const r8test::TempImage&) {
         // The stream driver still opens through the file call.
         HANDLE h = CreateFile(u"BKL1:", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         if (h == INVALID_HANDLE_VALUE) return Code("open", GetLastError());
         DWORD level[2] = {40, 100};
         const BOOL set = DeviceIoControl(h, platform::devices::Backlight::kIoctlSetLevel, level, sizeof level, nullptr,
                                          0, nullptr, nullptr);
         CloseHandle(h);
         return std::string(set ? "set" : "not set") + ", level " +
                std::to_string(platform::devices::Backlight::Level());
     },
     "set, level -1", ""},
    {"a picture the launcher draws", [](pid_t) { return std::string("Flash Disk/V8Uzoz/Images/Back.png"); }, true,
     false,
     [](const r8test::TempImage&) {
         CoInitializeEx(nullptr, 0);
         IImagingFactory* factory = nullptr;
         CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                          reinterpret_cast<void**>(&factory));
         IImage* picture = nullptr;
         const HRESULT hr = factory->CreateImageFromFile(u"\\Flash Disk\\V8Uzoz\\Images\\Back.png", &picture);
         if (picture) picture->Release();
         factory->Release();
         CoUninitialize();
         char text[16];
         std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<std::uint32_t>(hr)));
         return std::string(text);
     },
     "80004005", "80070002"},
};

class NotAFile : public ::testing::TestWithParam<Kind>
{
};

TEST_P(NotAFile, UnderEachNameTheSaveEndsLeavesItAndNamesIt)
{
    const Kind kind = GetParam();
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + " is " + Named(kind));
        r8test::TempImage image;
        fs::create_directories(image.Host("Storage Card/R8Data"));
        const std::string pipe = image.Host("Flash Disk/elsewhere.pipe");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const std::string path = image.Host(row.relative(DeadPid()));
        const bool node = Place(kind, path, pipe);
        const std::string before = Entry(path);

        ::testing::internal::CaptureStderr();
        std::string outcome;
        {
            r8test::PipeWatchdog watchdog(row.name, {pipe, path});
            outcome = row.step(image);
        }
        const std::string told = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(Entry(path), before);
        struct stat st {
        };
        EXPECT_TRUE(::lstat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        // A link to /dev/null in place of a node leaves the image: a CE name
        // refuses it as such, before anything is opened.
        if (row.ceName && !node) continue;
        EXPECT_EQ(outcome, kind == Kind::Folder && !row.expectedFolder.empty() ? row.expectedFolder : row.expected);
        // The entry in the way as the layer reached it: for a CE name's link, the
        // pipe it names.
        const bool followed = row.ceName && kind == Kind::Link;
        if (kind != Kind::Folder || row.folderNamed) {
            EXPECT_NE(told.find((followed ? pipe : path) + " is "), std::string::npos) << told;
            EXPECT_NE(told.find(", not a file: left as it is. Remove it"), std::string::npos) << told;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, NotAFile, ::testing::Values(Kind::Pipe, Kind::Link, Kind::Folder, Kind::Device),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             switch (info.param) {
                             case Kind::Pipe:
                                 return "Pipe";
                             case Kind::Link:
                                 return "Link";
                             case Kind::Folder:
                                 return "Folder";
                             case Kind::Device:
                                 return "Device";
                             }
                             return "";
                         });

} // namespace
