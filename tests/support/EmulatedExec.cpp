// Under emulation (the armhf build's tests on an x86-64 host, run by the
// emulator that R8_EMULATOR names) the host's kernel cannot start a test
// program again: GoogleTest's death tests in the "threadsafe" style do so with
// execv. This definition takes the C library's place in the test programs of
// such a build and starts the program through the emulator, with its argv[0],
// as the layer's own program starts do.
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

extern "C" int execv(const char* path, char* const argv[])
{
    const char* emulator = getenv("R8_EMULATOR");
    if (!emulator || !*emulator) return execve(path, argv, environ);
    std::string program = path;
    if (program == "/proc/self/exe") {
        char self[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) program.assign(self, static_cast<std::size_t>(n));
    }
    std::string zero = "-0";
    std::vector<char*> through{const_cast<char*>(emulator), zero.data(),
                               argv && argv[0] ? argv[0] : program.data(), program.data()};
    for (int i = 1; argv && argv[i]; ++i) through.push_back(argv[i]);
    through.push_back(nullptr);
    return execve(emulator, through.data(), environ);
}
