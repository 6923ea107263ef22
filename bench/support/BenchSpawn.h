// Starting this build's own programs from a bench: natively as they are, under
// the emulator a cross build runs its programs with (the build's
// CMAKE_CROSSCOMPILING_EMULATOR, given as R8_BENCH_EMULATOR with its words
// joined by "|"), since an emulated process cannot start another program of
// the build by itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// This program's path (under an emulator, the emulated program's).
std::string SelfPath();

// Starts `args` (args[0] a program of this build) with the environment `env`,
// under the emulator if there is one, its standard input and output from and
// to the descriptors given (-1: this process's own). The child's pid, -1 when
// it could not be started.
pid_t SpawnBuilt(const std::vector<std::string>& args, const std::vector<std::string>& env, int in = -1,
                 int out = -1);

// This process's environment without the variables named (each "NAME=").
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

}  // namespace bench
