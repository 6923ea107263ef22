/*
 * Splits the build's emulator command, compiled in as words joined by "|", and puts those words
 * before each program a bench starts, so that in a cross build the child runs under the same
 * emulator; in a native build the list is empty and programs start as they are. SpawnBuilt passes
 * the child an explicit environment, usually one built by EnvironmentWithout, and can redirect the
 * child's standard input and output.
 */
#include "bench/support/BenchSpawn.h"

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/system/Shell.h"

extern char** environ;

namespace bench
{

namespace
{

std::vector<std::string> EmulatorWords()
{
    std::vector<std::string> words;
#ifdef R8_BENCH_EMULATOR
    const std::string joined = R8_BENCH_EMULATOR;
    std::size_t from = 0;
    // Splits on "|" and skips empty pieces: "qemu-arm||-L|/sys" gives qemu-arm, -L and /sys. A
    // missing bar counts as the string's end, and from then passes the size, which ends the loop.
    while (from <= joined.size()) {
        const std::size_t bar = std::min(joined.find('|', from), joined.size());
        if (bar > from) words.push_back(joined.substr(from, bar - from));
        from = bar + 1;
    }
#endif
    return words;
}

} // namespace

std::string SelfPath()
{
    char path[PATH_MAX];
    // readlink does not end the text with a null, so only the n bytes it reports are kept; a
    // failed read gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

void StartProgramsUnderBuildEmulator()
{
    // The layer's variable names one program: an emulator given with options
    // of its own cannot be named there.
    const std::vector<std::string> words = EmulatorWords();
    // Only a single word fits the variable; overwrite 0 keeps a value that is already set.
    if (words.size() == 1) ::setenv(platform::shell::kEmulatorVariable, words.front().c_str(), 0);
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        // Names are matched as prefixes, so "PATH=" removes PATH but keeps PATHEXT.
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return entry.rfind(n, 0) == 0; }))
            env.push_back(entry);
    }
    return env;
}

pid_t SpawnBuilt(const std::vector<std::string>& args, const std::vector<std::string>& env, int in, int out)
{
    std::vector<std::string> words = EmulatorWords();
    words.insert(words.end(), args.begin(), args.end());
    // Without an emulator and without args there is no program to start.
    if (words.empty()) return -1;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // posix_spawnp needs non-const char pointers, so it points into a local copy and the caller's
    // vector stays untouched.
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (std::string& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = -1;
    // A word without a slash (the emulator's name) is looked up on PATH.
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

} // namespace bench
