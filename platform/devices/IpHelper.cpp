// GetAdaptersInfo over the adapters "UIO1:" binds.
#include <cstdio>
#include <cstring>

#include "platform/devices/NdisUioDriver.h"
#include "platform/devices/WirelessApi.h"

namespace
{

void SetAddress(IP_ADDR_STRING* entry, const std::string& address, const char* mask)
{
    std::snprintf(entry->IpAddress.String, sizeof entry->IpAddress.String, "%s", address.c_str());
    std::snprintf(entry->IpMask.String, sizeof entry->IpMask.String, "%s", mask);
}

} // namespace

DWORD GetAdaptersInfo(IP_ADAPTER_INFO* info, ULONG* size)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    auto bindings = platform::devices::NdisUioDriver::Bindings();
    if (bindings.empty()) return ERROR_NO_DATA;
    ULONG needed = static_cast<ULONG>(bindings.size() * sizeof(IP_ADAPTER_INFO));
    if (!info || *size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(info, 0, needed);
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const auto& b = bindings[i];
        IP_ADAPTER_INFO& a = info[i];
        a.Next = i + 1 < bindings.size() ? &info[i + 1] : nullptr;
        a.ComboIndex = static_cast<DWORD>(i + 1);
        std::snprintf(a.AdapterName, sizeof a.AdapterName, "%s", b.name.c_str());
        std::snprintf(a.Description, sizeof a.Description, "%s", b.description.c_str());
        a.AddressLength = 6;
        std::memcpy(a.Address, b.mac, 6);
        a.Index = static_cast<DWORD>(i + 1);
        a.Type = b.wireless ? IF_TYPE_IEEE80211 : MIB_IF_TYPE_ETHERNET;
        a.DhcpEnabled = b.dhcpServer.empty() && !b.wireless ? 0 : 1;
        SetAddress(&a.IpAddressList, b.ip, b.ip == "0.0.0.0" ? "0.0.0.0" : "255.255.255.0");
        a.CurrentIpAddress = &a.IpAddressList;
        SetAddress(&a.GatewayList, "", "");
        SetAddress(&a.DhcpServer, b.dhcpServer, "255.255.255.255");
    }
    return ERROR_SUCCESS;
}
