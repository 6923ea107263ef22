#include "platform/base/DeviceImage.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/VirtualClock.h"

namespace platform
{
namespace
{

// Every root the process was pointed at stays: DeviceRoot hands out a reference,
// and a thread of the process (a settings watcher, a device thread) may still be
// reading the old root while a test moves the process to its next image.
struct RootState {
    std::mutex lock;
    bool loaded = false;
    std::vector<std::unique_ptr<const std::string>> roots{};
    const std::string* root = nullptr;

    void Set(std::string path)
    {
        roots.push_back(std::make_unique<const std::string>(std::move(path)));
        root = roots.back().get();
    }
};

std::atomic<unsigned long> g_rootGeneration{0};
std::atomic<unsigned long long> g_imageFileChanges{0};

RootState& State()
{
    static RootState* s = new RootState;
    return *s;
}

std::string Normalise(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

const std::string& DeviceRoot()
{
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.loaded) {
        const char* env = std::getenv("R8_DEVICE_ROOT");
        s.Set(env && *env ? Normalise(std::filesystem::absolute(env).lexically_normal().string()) : std::string());
        s.loaded = true;
    }
    return *s.root;
}

std::string PlatformStateDir()
{
    const std::string& root = DeviceRoot();
    if (root.empty()) return {};
    std::string dir = root + "/.platform";
    // Made private, whatever the umask: it holds the device key and the registry
    // with the update key, and whoever could write here could put their own
    // there. One that is there already keeps its mode: the registry refuses to
    // vouch for a key kept where others could write.
    const int callerErrno = errno; // a caller may be about to report its own
    if (::mkdir(dir.c_str(), 0700) != 0 && errno == ENOENT) {
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        ::mkdir(dir.c_str(), 0700);
    }
    errno = callerErrno;
    return dir;
}

void SetDeviceRoot(const std::string& hostPath)
{
    {
        auto& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.Set(hostPath.empty() ? std::string()
                               : Normalise(std::filesystem::absolute(hostPath).lexically_normal().string()));
        s.loaded = true;
        g_rootGeneration.fetch_add(1);
    }
    // Another image has its own bench.ini: whoever waits for a change of the
    // settings or on the clock (whose rate may be another now) looks again.
    bench::WakeWaiters();
    clock::WakeTimedWaits();
}

unsigned long DeviceRootGeneration()
{
    return g_rootGeneration.load();
}

void NoteImageFileChange()
{
    g_imageFileChanges.fetch_add(1, std::memory_order_acq_rel);
}

unsigned long long ImageFileChanges()
{
    return g_imageFileChanges.load(std::memory_order_acquire);
}

} // namespace platform
