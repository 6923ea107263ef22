#include "platform/testing/harness/TestImage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/base/DeviceImage.h"
#include "platform/devices/EventLog.h"
#include "platform/system/DataProtection.h"
#include "platform/system/LocalMemory.h"

namespace fs = std::filesystem;

namespace platform::testing
{
namespace
{

std::atomic<bool (*)()> g_failedTestQuery{nullptr};

std::string Required(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) throw std::runtime_error(std::string("an installed device image needs ") + name);
    return value;
}

// The image tool lays the image out; run it without a shell, so the paths stay
// arguments and never become command text.
void RunMakeImage(const std::string& root, bool card, bool usbDisk)
{
    std::string tool = Required("R8_SOURCE_DIR") + "/tools/make-image";
    std::string build = Required("R8_BUILD_DIR");
    std::string image = root;
    std::string noCard = "--no-card";
    std::string usb = "--usb-disk";
    std::vector<char*> argv{tool.data(), build.data(), image.data()};
    if (!card) argv.push_back(noCard.data());
    if (usbDisk) argv.push_back(usb.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + tool);
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("tools/make-image failed for " + root);
}

// The device key is made by the first protection call of the image; make it now
// so every program of the image starts with the same one already in place.
void MakeDeviceKey()
{
    BYTE byte = 0;
    DATA_BLOB in{1, &byte};
    DATA_BLOB out{0, nullptr};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw std::runtime_error("no device key in the test image");
    LocalFree(out.pbData);
}

void MakeEmptyEventLog()
{
    std::string path = platform::devices::EventLogPath();
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("no event log in the test image");
    ::close(fd);
}

} // namespace

bool (*SetFailedTestQuery(bool (*query)()))()
{
    return g_failedTestQuery.exchange(query);
}

bool CurrentTestFailed()
{
    bool (*query)() = g_failedTestQuery.load();
    return query && query();
}

TestImage::TestImage(bool withCard) : TestImage(Options{withCard, false, false}) {}

TestImage::TestImage(const Options& options)
{
    std::string pattern = (fs::temp_directory_path() / "r8ui-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary device image");
    m_root = pattern;
    try {
        if (options.installed) RunMakeImage(m_root, options.card, options.hardDisk);
        for (const char* dir : {"Flash Disk", "Windows", "screenshots"})
            fs::create_directories(m_root + "/" + dir);
        // Private, as the layer and the image tool make it, whatever the umask.
        ::mkdir((m_root + "/.platform").c_str(), 0700);
        if (options.card) fs::create_directories(m_root + "/Storage Card");
        if (options.hardDisk) fs::create_directories(m_root + "/\xE7\xA1\xAC\xE7\x9B\x98"); // 硬盘
    } catch (...) {
        std::error_code ec;
        fs::remove_all(m_root, ec);
        throw;
    }

    if (const char* env = std::getenv("R8_DEVICE_ROOT")) m_previousEnv = env;
    m_previousRoot = DeviceRoot();
    setenv("R8_DEVICE_ROOT", m_root.c_str(), 1);
    SetDeviceRoot(m_root);

    if (options.installed) {
        try {
            MakeDeviceKey();
            MakeEmptyEventLog();
        } catch (...) {
            Restore();
            std::error_code ec;
            fs::remove_all(m_root, ec);
            throw;
        }
    }
}

void TestImage::Restore()
{
    if (m_previousEnv)
        setenv("R8_DEVICE_ROOT", m_previousEnv->c_str(), 1);
    else
        unsetenv("R8_DEVICE_ROOT");
    SetDeviceRoot(m_previousRoot);
}

TestImage::~TestImage()
{
    // Nothing of this process may write into the image after this (a late
    // event would bring a removed folder back).
    Restore();
    if (m_keep || CurrentTestFailed()) {
        std::fprintf(stderr, "device image kept: %s\n", m_root.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

} // namespace platform::testing
