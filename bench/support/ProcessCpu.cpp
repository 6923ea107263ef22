/*
 * Reads what the kernel counts for a process from /proc. Times in stat files are in clock ticks
 * and are turned into seconds: utime 250 plus stime 50 at 100 ticks a second gives 3.0 s. Switches
 * lists the task folder once and reads each thread's status and stat files. ThreadRunSeconds takes
 * the first number of schedstat, which is given in nanoseconds.
 */
#include "bench/support/ProcessCpu.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bench
{

namespace
{

// User plus system time from a /proc stat file (a process's or a thread's).
double StatCpuSeconds(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The name in parentheses may hold spaces: count fields after its end.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    // Skipping ") " makes the first word the state, field 3, so the counter n matches the field
    // numbers.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3.. of the line: state is field 3, utime 14, stime 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (n == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

} // namespace

double CpuSeconds(pid_t pid)
{
    return StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
}

std::map<std::string, ThreadSwitches> Switches(pid_t pid)
{
    std::map<std::string, ThreadSwitches> threads;
    std::error_code ec;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    // The error code turns a process that has gone into an empty map instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream status(entry.path() / "status");
        ThreadSwitches t;
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) t.name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                t.switches = std::strtoull(line.c_str() + 24, nullptr, 10);
        }
        // A thread that ends between the listing and this read gives -1, which is shown as 0.
        t.cpuSeconds = std::max(StatCpuSeconds((entry.path() / "stat").string()), 0.0);
        // The key is the task folder's name, which is the thread id.
        threads[entry.path().filename().string()] = t;
    }
    return threads;
}

double ThreadRunSeconds(pid_t pid, pid_t tid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long ns = 0;
    // -1 when the file is missing or holds no number.
    return in >> ns ? static_cast<double>(ns) * 1e-9 : -1;
}

} // namespace bench
