// What the kernel counts for a running process, as the by-hand benches of the
// programs' own cost read it from /proc.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace bench
{

// User plus system time of all the process's threads so far, in seconds; < 0
// when the process is gone.
double CpuSeconds(pid_t pid);

// The voluntary context switches of each of the process's threads so far, by
// thread id (with its name): each is a wake-up. Beside them the thread's user
// plus system time so far, in seconds.
struct ThreadSwitches {
    std::string name;
    unsigned long long switches = 0;
    double cpuSeconds = 0;
};
std::map<std::string, ThreadSwitches> Switches(pid_t pid);

// The time a thread of the process ran so far, in seconds, to the nanosecond
// the scheduler counts it (the tick counts above step by 10 ms); < 0 where the
// kernel does not tell it.
double ThreadRunSeconds(pid_t pid, pid_t tid);

} // namespace bench
