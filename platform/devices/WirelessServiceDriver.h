// "ZCF1:", the configuration service's driver. Programs reach the service through
// the WZC... calls of WirelessApi.h; the driver itself answers no control code
// (FALSE, ERROR_INVALID_PARAMETER). It opens while the adapter is present.
#pragma once

#include <memory>

#include "platform/base/KernelObject.h"

namespace platform::devices
{

class WirelessServiceDriver : public KernelObject
{
public:
    static std::shared_ptr<KernelObject> Open();
    BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override;
};

} // namespace platform::devices
