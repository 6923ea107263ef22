// The power switch "PKD1:": switching the instrument off. Shared by the testing
// programs (through PowerOffDevice, which names the program's failure text) and
// the launcher, which has no testing program's application object.
#pragma once

#include "platform/base/Win32Types.h"

#define IOCTL_POWER_OFF 0x22183C

// Opens "PKD1:" and sends IOCTL_POWER_OFF, which ends every program of the
// device. When the switch cannot be opened, a message box with `failureText`
// and FALSE.
BOOL SwitchPowerOff(LPCTSTR failureText);
