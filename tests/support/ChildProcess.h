// Other processes of a test: the test program started anew (fork and exec,
// through the emulator where the build runs under one) to play a role that the
// test registered, never a bare fork of the test process. A forked copy of a
// process with threads holds whatever lock another thread held at the fork and,
// under user-mode emulation, cannot start a thread of its own; a started
// program has neither problem, so the same test runs on every host.
//
//   const r8test::ChildRole kHolder("files.holder", [](const r8test::ChildArgs& args) {
//       ...                  // runs in the child, before any test; args as given
//       return 0;            // the child's exit status
//   });
//   pid_t child = r8test::StartChildRole("files.holder", {image.Root(), std::to_string(fd)});
//
// The child inherits the environment (the device image the test points at) and
// every descriptor opened without close-on-exec (pipe(), memfd_create() without
// MFD_CLOEXEC) under the same number, so pipes and shared counters pass as they
// did to a forked child.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace r8test
{

using ChildArgs = std::vector<std::string>;
using ChildBody = int (*)(const ChildArgs& args);

// Registers a role at start-up (a namespace-scope object). A process started for
// it runs the body once the program has started, before any test, and ends with
// the body's result as its exit status (stdout and stderr flushed first).
struct ChildRole {
    ChildRole(const char* name, ChildBody body);
};

// Starts this test program to play `role` with `args`. The child's pid, -1 when it
// could not be started.
pid_t StartChildRole(const std::string& role, const ChildArgs& args = {});

// Waits for the child's end: its wait status, -1 when waitpid failed.
int WaitChildEnd(pid_t pid);

} // namespace r8test
