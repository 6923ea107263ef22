// "PKD1:", the power switch. Control code 0x22183C (no buffers) switches the
// instrument off: the event "power-off" is logged and, with bench.ini
// [power] on_off = exit (default), ".platform/power.off" is created and every
// process of the image ends at once, without running any further code of the
// program (as when the power is cut). With on_off = record the call only logs
// and returns TRUE. [power] pkd_present = 0 makes the open fail.
#pragma once

#include <memory>

#include "platform/base/KernelObject.h"

namespace platform::devices
{

class PowerSwitch : public KernelObject
{
public:
    static constexpr DWORD kIoctlPowerOff = 0x22183C;

    static std::shared_ptr<KernelObject> Open();

    BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override;
};

} // namespace platform::devices
