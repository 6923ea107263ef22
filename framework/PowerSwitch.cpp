#include "framework/PowerSwitch.h"

#include "platform/base/KernelObject.h"
#include "platform/files/FileApi.h"
#include "platform/ui/MessageBoxApi.h"

BOOL SwitchPowerOff(LPCTSTR failureText)
{
    HANDLE power = CreateFile(u"PKD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (power == INVALID_HANDLE_VALUE) {
        AfxMessageBox(failureText, MB_OK);
        return FALSE;
    }
    // The switch cuts the power; the handle is not needed afterwards.
    DWORD returned = 0;
    DeviceIoControl(power, IOCTL_POWER_OFF, nullptr, 0, nullptr, 0, &returned, nullptr);
    return TRUE;
}
