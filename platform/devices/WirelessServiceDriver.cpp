#include "platform/devices/WirelessServiceDriver.h"

#include "platform/base/LastError.h"
#include "platform/devices/WirelessAdapter.h"

namespace platform::devices
{

std::shared_ptr<KernelObject> WirelessServiceDriver::Open()
{
    if (!WirelessAdapter::Present()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return std::make_shared<WirelessServiceDriver>();
}

BOOL WirelessServiceDriver::IoControl(DWORD, void*, DWORD, void*, DWORD, DWORD* returned)
{
    if (returned) *returned = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace platform::devices
