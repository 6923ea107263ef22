// A preferred-list entry as the tests hand it to the simulated service.
#pragma once

#include <cstring>

#include "platform/devices/WirelessApi.h"

namespace r8test
{

inline WZC_WLAN_CONFIG PreferredConfig(const char* ssid, ULONG privacy = 1, ULONG auth = 0)
{
    WZC_WLAN_CONFIG c{};
    c.Length = sizeof c;
    c.Ssid.SsidLength = static_cast<ULONG>(std::strlen(ssid));
    std::memcpy(c.Ssid.Ssid, ssid, c.Ssid.SsidLength);
    c.Privacy = privacy;
    c.AuthenticationMode = auth;
    c.InfrastructureMode = 1;
    return c;
}

} // namespace r8test
