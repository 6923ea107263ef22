// What the launcher tests leave behind when they fail: the launcher and the
// programs it started, ended by process id (they would otherwise keep the
// test's output open).
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

namespace r8test
{

struct Leftovers {
    std::vector<long> pids;
    ~Leftovers()
    {
        for (long pid : pids)
            if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
        for (long pid : pids)
            if (pid > 0) waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
    }
};

inline bool Running(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return in >> pidText >> name >> state && state != "Z";
}

} // namespace r8test
