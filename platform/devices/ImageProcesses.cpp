#include "platform/devices/ImageProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WrittenAside.h"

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

std::string ProcessStatLine(long pid)
{
    // Opened below a descriptor of /proc by a path that names no process folder
    // from the root, which is what an emulator looks for.
    static const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0 || pid <= 0) return {};
    const int fd = ::openat(proc, (std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string stat;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        stat.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return stat;
}

// The command name (field 2) may hold spaces and parentheses, so counting starts
// after its closing parenthesis.
std::string ProcessStartTime(long pid)
{
    const std::string stat = ProcessStatLine(pid);
    auto close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && (fields >> field); ++i)
        if (i == 22) return field;
    return {};
}

namespace
{

std::mutex g_registrationLock;
// The list this process is in ("" when in none), with the pid that wrote it: a
// child forked after registering is not the member.
std::string g_registeredIn;
pid_t g_registeredPid = 0;

} // namespace

void RegisterImageProcess()
{
    std::lock_guard<std::mutex> guard(g_registrationLock);
    std::string dir = ProcsDir();
    if (dir.empty() || (dir == g_registeredIn && g_registeredPid == getpid())) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The record is written aside and renamed into place: a power-off that reads
    // it a moment after it appears must find the start time, or it spares the
    // process and drops the record.
    const std::string record = dir + "/" + std::to_string(getpid());
    if (!WriteStateFile(record, ProcessStartTime(getpid()) + "\n")) return;
    static bool atExit = (std::atexit(UnregisterImageProcess), true);
    (void)atExit;
    g_registeredIn = dir;
    g_registeredPid = getpid();
    SweepDeadWritersFiles();
}

void SweepDeadWritersFiles()
{
    const std::string state = PlatformStateDir();
    if (state.empty()) return;
    const long self = getpid();
    for (const AsideFolder& folder : kAsideFolders) {
        const std::string dir = *folder.folder ? state + "/" + folder.folder : state;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (folder.onlyTarget && name.rfind(std::string(folder.onlyTarget) + ".", 0) != 0) continue;
            const long pid = AsideWriter(name);
            // A live writer may be between writing its file and renaming it.
            if (pid <= 0 || pid == self || ProcessRunning(pid, ProcessStartTime(pid))) continue;
            // Only a file is a writer's leftover: anything else under such a name stays.
            EntryKind kind = EntryKind::Unknown;
            if (!RemoveRegular(entry.path().string(), &kind) && kind == EntryKind::Other)
                NoteLeftAlone(entry.path().string());
        }
    }
}

void UnregisterImageProcess()
{
    std::lock_guard<std::mutex> guard(g_registrationLock);
    if (g_registeredIn.empty() || g_registeredPid != getpid()) return;
    RemoveRegular(g_registeredIn + "/" + std::to_string(getpid()));
    g_registeredIn.clear();
    g_registeredPid = 0;
}

bool ProcessRunning(long pid, const std::string& startTime)
{
    if (pid <= 0 || startTime.empty() || startTime != ProcessStartTime(pid)) return false;
    const std::string stat = ProcessStatLine(pid);
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

bool ImageProcessRunning(long pid)
{
    std::string dir = ProcsDir();
    if (dir.empty() || pid <= 0) return false;
    std::istringstream record(ReadStateFile(dir + "/" + std::to_string(pid)));
    std::string recorded;
    return std::getline(record, recorded) && ProcessRunning(pid, recorded);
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
            std::istringstream in(ReadStateFile(entry.path().string()));
            std::string recorded;
            std::getline(in, recorded);
            std::string now = ProcessStartTime(pid);
            if (pid != self && !now.empty() && now == recorded) kill(static_cast<pid_t>(pid), SIGKILL);
            RemoveRegular(entry.path().string());
        }
    }
    _exit(0);
}

} // namespace platform::devices
