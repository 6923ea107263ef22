// A process of the image that holds the acquisition board open, as another
// testing program's acquisition thread does, until it is killed. It makes
// "<image>/board-held" once it holds the board; it ends with 4 when it cannot.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/KernelObject.h"
#include "platform/devices/DeviceNames.h"

int main()
{
    const char* root = std::getenv("R8_DEVICE_ROOT");
    if (!root) return 2;
    if (platform::devices::OpenDevice(u"FPG1:", 0xC0000000u, 0) == INVALID_HANDLE_VALUE) return 4;
    const std::string ready = std::string(root) + "/board-held";
    if (FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
    for (;;)
        pause();
}
