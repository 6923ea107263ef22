// The programs of the image started through ShellExecuteEx, recorded in
// ".platform/programs/<pid>" (first line: the kernel's start time of that pid,
// second line: the program's CE path as UTF-8), so that any process of the image
// can list them. An entry counts only while that pid has that start time: a
// recycled pid or an entry left by a crashed starter is never taken for a member.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace platform::programs
{

struct Entry {
    pid_t pid = 0;
    pid_t parent = 0;
    int threads = 0;
    std::u16string cePath;
};

// Start time of a live (or not yet reaped) process; "" when it is gone.
std::string StartTime(pid_t pid);
// Returns the entry's host path for Remove ("" when nothing could be recorded);
// the image may have changed by the time the program ends.
std::string Record(pid_t pid, const std::u16string& cePath);
void Remove(const std::string& entryPath);
// The live entries in pid order.
std::vector<Entry> List();

} // namespace platform::programs
