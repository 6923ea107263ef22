#include "platform/devices/EventLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"

namespace platform::devices
{
namespace
{

// The program's file name as it was started (argv[0]): the kernel's name of
// the process is the emulator's under emulation, and cut to 15 characters.
std::string ProgramName()
{
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    for (auto& c : name)
        if (c == ' ') c = '_';
    return name.empty() ? std::string("?") : name;
}

} // namespace

std::string EventLogPath()
{
    std::string dir = PlatformStateDir();
    return dir.empty() ? std::string() : dir + "/events.log";
}

void LogEvent(std::string_view event, std::string_view arguments)
{
    std::string path = EventLogPath();
    if (path.empty()) return;
    // Never destroyed: threads of the simulated devices log until the process
    // has ended its static objects, and the first of them to log may make it.
    static const std::string& program = *new const std::string(ProgramName());
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    std::string line = std::to_string(ms) + " " + std::to_string(getpid()) + " " + program + " " + std::string(event);
    if (!arguments.empty()) line += " " + std::string(arguments);
    line += "\n";
    EntryKind kind = EntryKind::Unknown;
    if (!AppendRegular(path.c_str(), line, 0644, &kind) && kind == EntryKind::Other) NoteLeftAlone(path);
}

} // namespace platform::devices
