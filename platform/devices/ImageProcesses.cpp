#include "platform/devices/ImageProcesses.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/base/DeviceImage.h"

namespace platform::devices
{
namespace
{

std::string ProcsDir()
{
    std::string dir = PlatformStateDir();
    return dir.empty() ? std::string() : dir + "/procs";
}

} // namespace

// The command name (field 2) may hold spaces and parentheses, so counting starts
// after its closing parenthesis.
std::string ProcessStartTime(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && (fields >> field); ++i)
        if (i == 22) return field;
    return {};
}

void RegisterImageProcess()
{
    static std::mutex lock;
    static std::string registeredIn;
    std::lock_guard<std::mutex> guard(lock);
    std::string dir = ProcsDir();
    if (dir.empty() || dir == registeredIn) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::ofstream out(dir + "/" + std::to_string(getpid()), std::ios::trunc);
    out << ProcessStartTime(getpid()) << "\n";
    if (out.good()) registeredIn = dir;
}

bool ImageProcessRunning(long pid)
{
    std::string dir = ProcsDir();
    if (dir.empty() || pid <= 0) return false;
    std::ifstream record(dir + "/" + std::to_string(pid));
    std::string recorded;
    if (!std::getline(record, recorded) || recorded.empty() || recorded != ProcessStartTime(pid)) return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

void PowerOffImage()
{
    std::string dir = ProcsDir();
    long self = getpid();
    std::error_code ec;
    if (!dir.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            std::string name = entry.path().filename().string();
            char* end = nullptr;
            long pid = std::strtol(name.c_str(), &end, 10);
            if (!end || *end || pid <= 0) continue;
            std::ifstream in(entry.path());
            std::string recorded;
            std::getline(in, recorded);
            std::string now = ProcessStartTime(pid);
            if (pid != self && !now.empty() && now == recorded) kill(static_cast<pid_t>(pid), SIGKILL);
            std::error_code rm;
            std::filesystem::remove(entry.path(), rm);
        }
    }
    _exit(0);
}

} // namespace platform::devices
