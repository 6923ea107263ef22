// Helpers of the system tests: installing built files into a test image and
// running a piece of a test in a child process.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace r8test {

// Copies a built file to a host path of the image with the given mode, making
// the folders (0755) on the way.
void InstallFile(const std::string& from, const std::string& to, unsigned mode);

// Forks; the child runs `body` and ends with _exit(0) (or by the signal that ends
// it). Returns the child's pid.
pid_t StartChild(const std::function<void()>& body);
// Waits for a child; a child still running after the generous limit is killed
// and the test fails. Returns the wait status.
int WaitChild(pid_t pid, int limitSeconds = 60);

}  // namespace r8test
