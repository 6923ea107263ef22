// A program started by the shell tests. It writes what it was given into
// "<image>/child-<argv[1]>.txt": the argument count, argv[1], R8_CE_PATH and
// R8_DEVICE_ROOT, one per line. With the argument "hold" it then waits until the
// FIFO "<image>/release" is opened for writing and closed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    const char* root = std::getenv("R8_DEVICE_ROOT");
    const char* ce = std::getenv("R8_CE_PATH");
    if (!root) return 2;
    std::string arg = argc > 1 ? argv[1] : "";
    {
        std::ofstream out(std::string(root) + "/child-" + (arg.empty() ? "none" : arg) + ".txt.tmp");
        out << argc << "\n" << arg << "\n" << (ce ? ce : "") << "\n" << root << "\n";
    }
    std::string done = std::string(root) + "/child-" + (arg.empty() ? "none" : arg) + ".txt";
    std::rename((done + ".tmp").c_str(), done.c_str());
    if (arg == "hold") {
        int fd = open((std::string(root) + "/release").c_str(), O_RDONLY);
        char c;
        while (fd >= 0 && read(fd, &c, 1) > 0) {
        }
        if (fd >= 0) close(fd);
    }
    return 0;
}
