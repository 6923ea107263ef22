// The processes of one device image, so that switching the instrument off can end
// all of them at once, as cutting the power does.
//
// A process joins by registering itself: a file ".platform/procs/<pid>" holding the
// kernel's start time of that pid, so a recycled pid is never taken for a member.
// Opening any device registers the process; the layer's program start registers it
// too; a process leaves the list when it ends. Entries of killed processes are
// skipped and removed by the next power-off.
#pragma once

#include <string>

namespace platform::devices
{

// The kernel's line of a process in /proc (/proc/<pid>/stat), empty when the
// process does not exist. A process's own line is read as every other process
// reads it: a user-mode emulator answers the paths that name the process itself
// ("/proc/self/stat", "/proc/<own pid>/stat") with a line of its own making,
// whose start time is not the kernel's.
std::string ProcessStatLine(long pid);
// The kernel's start time of a process (field 22 of /proc/<pid>/stat), empty when
// the process does not exist. Together with the pid it names one process for good.
std::string ProcessStartTime(long pid);
// True while the process `pid` started at `startTime` runs (a zombie has ended).
bool ProcessRunning(long pid, const std::string& startTime);

// Idempotent per image; cheap after the first call. The first call in an image
// sweeps the files of dead writers (SweepDeadWritersFiles).
void RegisterImageProcess();
// Removes the state files that processes of the image were writing aside when
// they were killed (named by base/WrittenAside.h, in ".platform/" and the folders
// of kAsideFolders), whose writer no longer runs (gone, or a zombie). A running
// process's file stays: it may be between writing it and renaming it into place.
void SweepDeadWritersFiles();
// Takes this process out of the image's list; a process ending normally does this
// itself (at exit, and when the layer's program start ends the program).
void UnregisterImageProcess();
// True when `pid` registered in the current image and still runs: the same
// process (its start time as recorded) and not ended (a zombie waiting for its
// parent has ended).
bool ImageProcessRunning(long pid);
// Ends every other registered process of the image with SIGKILL, then this one
// with _exit: no destructors, no ExitInstance, nothing flushed.
[[noreturn]] void PowerOffImage();

} // namespace platform::devices
