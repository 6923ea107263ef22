// Starting this build's own programs from a bench: natively as they are, under
// the emulator a cross build runs its programs with (the build's
// CMAKE_CROSSCOMPILING_EMULATOR, given as R8_BENCH_EMULATOR with its words
// joined by "|"), since an emulated process cannot start another program of
// the build by itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench
{

// This program's path (under an emulator, the emulated program's).
std::string SelfPath();

// In a cross build, names the build's emulator in the layer's emulator variable
// (unless one is named already), so that the programs a bench starts through
// the layer or the test harness (from a device image, by their CE paths) run
// under it as this bench does; without it their start fails in the child,
// after the start was reported. Nothing in a native build.
void StartProgramsUnderBuildEmulator();

// Starts `args` (args[0] a program of this build) with the environment `env`,
// under the emulator if there is one, its standard input and output from and
// to the descriptors given (-1: this process's own). The child's pid, -1 when
// it could not be started.
pid_t SpawnBuilt(const std::vector<std::string>& args, const std::vector<std::string>& env, int in = -1, int out = -1);

// This process's environment without the variables named (each "NAME=").
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

} // namespace bench
