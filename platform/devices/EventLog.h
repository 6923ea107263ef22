// The simulator's record of what it did, for tests: ".platform/events.log" in the
// device image, one line per observable action:
//   <monotonic ms> <pid> <program> <event> <arguments>
// Lines are appended with one write each (O_APPEND), so the processes of one
// image can share the file without interleaving inside a line. Nothing is
// written when the process has no device image. Never holds secrets.
#pragma once

#include <string>
#include <string_view>

namespace platform::devices
{

void LogEvent(std::string_view event, std::string_view arguments = {});
// Host path of the log of the current image ("" without an image).
std::string EventLogPath();

} // namespace platform::devices
