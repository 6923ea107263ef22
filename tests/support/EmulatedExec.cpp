// Under emulation (the armhf build's tests on an x86-64 host, run by the
// emulator that R8_EMULATOR names) the host's kernel cannot start a program of
// the build: GoogleTest's death tests start the test program again with execv,
// and tests start their helper programs and the test program itself with
// posix_spawn. These definitions take the C library's place in the test
// programs of such a build and start the build's programs through the emulator,
// with their argv[0], as the layer's own program start does; scripts and host
// programs (the image tool, an X server, the emulator itself) start as they are.
#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/system/Shell.h"

extern "C" int execv(const char* path, char* const argv[])
{
    std::vector<std::string> storage;
    const std::vector<char*> through = platform::shell::EmulatedArguments(path, argv, storage);
    if (through.empty()) return execve(path, argv, environ);
    return execve(storage.front().c_str(), through.data(), environ);
}

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                          char* const[], char* const[]);
    static const auto spawn = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawn"));
    std::vector<std::string> storage;
    const std::vector<char*> through = platform::shell::EmulatedArguments(path, argv, storage);
    if (through.empty()) return spawn(pid, path, actions, attributes, argv, envp);
    return spawn(pid, storage.front().c_str(), actions, attributes, through.data(), envp);
}
