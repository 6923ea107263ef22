// Helpers of the system tests: installing built files into a test image and
// waiting for a child process (started by tests/support/ChildProcess.h).
#pragma once

#include <sys/types.h>

#include <string>

namespace r8test
{

// Copies a built file to a host path of the image with the given mode, making
// the folders (0755) on the way.
void InstallFile(const std::string& from, const std::string& to, unsigned mode);

// Waits for a child; a child still running after the generous limit is killed
// and the test fails. Returns the wait status.
int WaitChild(pid_t pid, int limitSeconds = 60);

} // namespace r8test
