#include "platform/base/DeviceImage.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace platform {
namespace {

struct RootState {
    std::mutex lock;
    bool loaded = false;
    std::string root;
};

std::atomic<unsigned long> g_rootGeneration{0};

RootState& State()
{
    static RootState* s = new RootState;
    return *s;
}

std::string Normalise(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

const std::string& DeviceRoot()
{
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.loaded) {
        const char* env = std::getenv("R8_DEVICE_ROOT");
        if (env && *env) s.root = Normalise(std::filesystem::absolute(env).lexically_normal().string());
        s.loaded = true;
    }
    return s.root;
}

std::string PlatformStateDir()
{
    const std::string& root = DeviceRoot();
    if (root.empty()) return {};
    std::string dir = root + "/.platform";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

void SetDeviceRoot(const std::string& hostPath)
{
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.root = hostPath.empty() ? std::string()
                              : Normalise(std::filesystem::absolute(hostPath).lexically_normal().string());
    s.loaded = true;
    g_rootGeneration.fetch_add(1);
}

unsigned long DeviceRootGeneration()
{
    return g_rootGeneration.load();
}

}  // namespace platform
