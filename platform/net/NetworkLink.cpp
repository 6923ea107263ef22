#include "platform/net/NetworkLink.h"

#include "platform/base/BenchSettings.h"
#include "platform/devices/WirelessAdapter.h"

namespace platform::net
{

bool NetworkAvailable()
{
    if (!bench::GetBool("net", "require_association", false)) return true;
    return devices::WirelessAdapter::Association().has_value();
}

} // namespace platform::net
