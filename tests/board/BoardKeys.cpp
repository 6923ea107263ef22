// A keypad for the emulated board where the emulator's keyboard cannot send a
// key code (F13 and F14 have no key of the emulator's): a Linux input device
// made through uinput, whose key codes go through the kernel, udev, libinput
// and xkbcommon as a board's keypad driver's do.
//
//   board-keys FIFO
// makes the device "r8 board keypad", prints its event node's name
// ("event5") and then takes lines from FIFO, opened again after each writer:
//   key CODE     a press and a release of the Linux key code CODE
//   down CODE    a press;  up CODE  a release
// A line "quit" removes the device and ends the tool.
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

bool Emit(int fd, int type, int code, int value)
{
    input_event event{};
    event.type = static_cast<unsigned short>(type);
    event.code = static_cast<unsigned short>(code);
    event.value = value;
    return write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

bool Key(int fd, int code, int value)
{
    return Emit(fd, EV_KEY, code, value) && Emit(fd, EV_SYN, SYN_REPORT, 0);
}

std::string EventNode(int fd)
{
    char name[64] = {};
    if (ioctl(fd, UI_GET_SYSNAME(sizeof name), name) < 0) return {};
    const std::string folder = std::string("/sys/devices/virtual/input/") + name;
    for (int n = 0; n < 64; ++n) {
        const std::string node = "event" + std::to_string(n);
        if (access((folder + "/" + node).c_str(), F_OK) == 0) return node;
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: board-keys FIFO\n");
        return 2;
    }
    const int fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        std::perror("board-keys: /dev/uinput");
        return 1;
    }
    ioctl(fd, UI_SET_EVBIT, EV_KEY);
    ioctl(fd, UI_SET_EVBIT, EV_SYN);
    for (int code = 1; code < 256; ++code)
        ioctl(fd, UI_SET_KEYBIT, code);
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x5238; // "R8"
    setup.id.product = 1;
    std::snprintf(setup.name, sizeof setup.name, "r8 board keypad");
    if (ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ioctl(fd, UI_DEV_CREATE) < 0) {
        std::perror("board-keys: making the device");
        return 1;
    }
    std::printf("%s\n", EventNode(fd).c_str());
    std::fflush(stdout);
    for (;;) {
        FILE* in = std::fopen(argv[1], "r");
        if (!in) {
            std::perror("board-keys: FIFO");
            break;
        }
        char line[128];
        bool quit = false;
        while (std::fgets(line, sizeof line, in)) {
            char word[16] = {};
            int code = 0;
            if (std::sscanf(line, "%15s %d", word, &code) < 1) continue;
            const std::string what = word;
            if (what == "quit") {
                quit = true;
                break;
            }
            bool sent = code > 0 && code < 256;
            if (sent && (what == "key" || what == "down")) sent = Key(fd, code, 1);
            if (sent && (what == "key" || what == "up")) sent = Key(fd, code, 0);
            if (!sent) std::fprintf(stderr, "board-keys: not sent: %s", line);
        }
        std::fclose(in);
        if (quit) break;
    }
    ioctl(fd, UI_DEV_DESTROY);
    close(fd);
    return 0;
}
