#include "platform/devices/NdisUioDriver.h"

#include <cstring>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/devices/WirelessAdapter.h"
#include "platform/devices/WirelessApi.h"

namespace platform::devices
{

std::shared_ptr<KernelObject> NdisUioDriver::Open()
{
    if (!WirelessAdapter::Present() || !bench::GetBool("wifi", "ndisuio", true)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return std::make_shared<NdisUioDriver>();
}

std::vector<AdapterBinding> NdisUioDriver::Bindings()
{
    std::vector<AdapterBinding> out;
    if (WirelessAdapter::Present()) {
        AdapterBinding wifi;
        wifi.name = WirelessAdapter::Name();
        wifi.description = "802.11 wireless adapter";
        wifi.wireless = true;
        wifi.ip = "0.0.0.0";
        BYTE mac[6] = {0x02, 0x52, 0x38, 0x57, 0x49, 0x01};
        std::memcpy(wifi.mac, mac, 6);
        if (auto net = WirelessAdapter::Association()) {
            if (!net->ip.empty()) wifi.ip = net->ip;
            wifi.dhcpServer = net->dhcpServer;
            wifi.connected = wifi.ip != "0.0.0.0";
        }
        out.push_back(wifi);
    }
    if (bench::GetBool("wifi", "second_adapter", false)) {
        AdapterBinding wired;
        wired.name = "DM9CE1";
        wired.description = "Ethernet adapter";
        wired.connected = true;
        wired.ip = "192.168.1.200";
        BYTE mac[6] = {0x02, 0x52, 0x38, 0x45, 0x54, 0x01};
        std::memcpy(wired.mac, mac, 6);
        out.push_back(wired);
    }
    return out;
}

BOOL NdisUioDriver::IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
{
    if (returned) *returned = 0;
    auto bindings = Bindings();
    if (code == IOCTL_NDISUIO_QUERY_BINDING) {
        if (!in || inSize < sizeof(NDISUIO_QUERY_BINDING) || !out) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        ULONG index = static_cast<const NDISUIO_QUERY_BINDING*>(in)->BindingIndex;
        if (index >= bindings.size()) {
            SetLastError(ERROR_NO_MORE_ITEMS);
            return FALSE;
        }
        const auto& b = bindings[index];
        std::u16string name(b.name.begin(), b.name.end()), descr(b.description.begin(), b.description.end());
        DWORD nameOffset = sizeof(NDISUIO_QUERY_BINDING);
        DWORD descrOffset = nameOffset + static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
        DWORD total = descrOffset + static_cast<DWORD>((descr.size() + 1) * sizeof(WCHAR));
        if (outSize < total) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        auto* bytes = static_cast<BYTE*>(out);
        std::memset(bytes, 0, total);
        NDISUIO_QUERY_BINDING record{index, nameOffset, static_cast<ULONG>(name.size() * sizeof(WCHAR)), descrOffset,
                                     static_cast<ULONG>(descr.size() * sizeof(WCHAR))};
        std::memcpy(bytes, &record, sizeof record);
        std::memcpy(bytes + nameOffset, name.data(), name.size() * sizeof(WCHAR));
        std::memcpy(bytes + descrOffset, descr.data(), descr.size() * sizeof(WCHAR));
        if (returned) *returned = total;
        return TRUE;
    }
    if (code == IOCTL_NDISUIO_NIC_STATISTICS) {
        if (!out || outSize < sizeof(NIC_STATISTICS)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        auto* stats = static_cast<NIC_STATISTICS*>(out);
        LPCWSTR asked = stats->ptcDeviceName;
        for (const auto& b : bindings) {
            if (!asked || std::u16string(asked) != std::u16string(b.name.begin(), b.name.end())) continue;
            NIC_STATISTICS answer{};
            answer.Size = sizeof(NIC_STATISTICS);
            answer.ptcDeviceName = asked;
            answer.DeviceState = 1;
            answer.MediaState = b.connected ? MEDIA_STATE_CONNECTED : MEDIA_STATE_DISCONNECTED;
            answer.PhysicalMediaType = b.wireless ? 9 : 0;
            answer.LinkSpeed = b.wireless ? 540000 : 1000000;
            *stats = answer;
            if (returned) *returned = sizeof(NIC_STATISTICS);
            return TRUE;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace platform::devices
