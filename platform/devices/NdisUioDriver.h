// "UIO1:", the NDIS user-mode driver: the adapters bound to the protocol stack and
// their media state. Present with the wireless adapter unless [wifi] ndisuio = 0.
//   IOCTL_NDISUIO_QUERY_BINDING: NDISUIO_QUERY_BINDING in (its BindingIndex), out
//     the record followed by the NUL-ended UTF-16 device name and description, at
//     most the output's size; an index past the bindings gives FALSE
//     ERROR_NO_MORE_ITEMS, a too small output ERROR_INSUFFICIENT_BUFFER.
//   IOCTL_NDISUIO_NIC_STATISTICS: out NIC_STATISTICS whose ptcDeviceName the caller
//     set; MediaState 0 for an adapter associated and holding an address, else 1;
//     an unknown name gives FALSE ERROR_INVALID_PARAMETER.
// Bindings: the wireless adapter, then with [wifi] second_adapter = 1 a wired
// adapter "DM9CE1" with the fixed address 192.168.1.200 and no DHCP server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/KernelObject.h"

namespace platform::devices
{

struct AdapterBinding {
    std::string name;
    std::string description;
    bool wireless = false;
    bool connected = false;
    std::string ip;         // "0.0.0.0" without an address
    std::string dhcpServer; // "" for a fixed address
    BYTE mac[6] = {};
};

class NdisUioDriver : public KernelObject
{
public:
    static std::shared_ptr<KernelObject> Open();
    // The adapters as they are now (also used by the IP helper).
    static std::vector<AdapterBinding> Bindings();

    BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override;
};

} // namespace platform::devices
