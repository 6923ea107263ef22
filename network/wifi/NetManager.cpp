/*
 * Decides whether the first adapter bound to the "UIO1:" device has a working link.
 * IsNetworkConnected reads that adapter's name from a binding query and checks its media state
 * through the same handle. It then asks GetAdapterAddresses for the adapter's IP and DHCP server
 * addresses and compares their prefixes. The handle is opened on the first test and kept in
 * m_hNdisUio until the object is destroyed. BoundAdapterName and the two unnamed-namespace helpers
 * read the driver's and the IP helper's fixed-size answers without going past their ends.
 */
#include "network/wifi/NetManager.h"

#include <cstring>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/devices/WirelessApi.h"
#include "platform/files/FileApi.h"

namespace
{

// Room for the binding record plus the adapter name that follows it at DeviceNameOffset.
constexpr DWORD kBindingBytes = 1024;

// The text before the last '.', "" when there is none.
CString Prefix(const CString& address)
{
    const int dot = address.ReverseFind(u'.');
    return dot < 0 ? CString() : address.Left(dot);
}

CString AddressText(const IP_ADDRESS_STRING& address)
{
    // The field may fill its whole array with no NUL; strnlen then stops at the array's end.
    const std::size_t n = strnlen(address.String, sizeof address.String);
    return CString(std::string(address.String, n).c_str());
}

} // namespace

CNetManager::CNetManager() : m_hNdisUio(INVALID_HANDLE_VALUE) {}

CNetManager::~CNetManager()
{
    // Only a handle that a link test opened is closed here.
    if (m_hNdisUio != INVALID_HANDLE_VALUE) CloseHandle(m_hNdisUio);
}

CString BoundAdapterName(const BYTE* answer, std::size_t size)
{
    NDISUIO_QUERY_BINDING binding{};
    if (!answer || size < sizeof binding) return CString();
    // Copied out rather than cast, so the record is read whole from a byte buffer of any
    // alignment.
    std::memcpy(&binding, answer, sizeof binding);
    if (binding.DeviceNameOffset >= size) return CString();
    // The name runs to its NUL or the answer's end, whichever comes first.
    std::u16string name;
    for (std::size_t at = binding.DeviceNameOffset; at + 1 < size; at += 2) {
        // Little-endian byte pairs: 0x41 then 0x00 gives u'A'.
        const char16_t ch = static_cast<char16_t>(answer[at] | (answer[at + 1] << 8));
        if (ch == 0) break;
        name.push_back(ch);
    }
    return CString(name);
}

bool CNetManager::IsNetworkConnected(CString adapterName)
{
    // 1. The first binding.
    if (m_hNdisUio == INVALID_HANDLE_VALUE)
        m_hNdisUio = CreateFile(u"UIO1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    // A failed open leaves the member invalid, so the next call tries the open again.
    if (m_hNdisUio == INVALID_HANDLE_VALUE) return false;
    std::vector<BYTE> buffer(kBindingBytes, 0);
    NDISUIO_QUERY_BINDING query{};
    query.BindingIndex = 0;
    DWORD returned = 0;
    if (!DeviceIoControl(m_hNdisUio, IOCTL_NDISUIO_QUERY_BINDING, &query, sizeof query, buffer.data(), kBindingBytes,
                         &returned, nullptr))
        return false;
    const CString bound = BoundAdapterName(buffer.data(), buffer.size());

    // 2. A named adapter must be the first binding.
    if (!adapterName.IsEmpty() && adapterName != bound) return false;

    // 3. Media state.
    NIC_STATISTICS statistics{};
    // Points into bound, which stays alive until the call returns.
    statistics.ptcDeviceName = bound.GetString();
    returned = 0;
    if (!DeviceIoControl(m_hNdisUio, IOCTL_NDISUIO_NIC_STATISTICS, nullptr, 0, &statistics, sizeof statistics,
                         &returned, nullptr) ||
        returned == 0 || statistics.MediaState != MEDIA_STATE_CONNECTED)
        return false;

    // 4. and 5. A lease in the DHCP server's own /24 range.
    CString ip;
    CString server;
    GetAdapterAddresses(bound, ip, server);
    // The outputs start empty, so a missing adapter or a failed lookup ends here as not connected.
    if (ip.IsEmpty() || ip == CString(u"0.0.0.0") || server.IsEmpty()) return false;
    return Prefix(ip) == Prefix(server);
}

void CNetManager::GetAdapterAddresses(const CString& adapterName, CString& ipAddress, CString& serverAddress)
{
    ULONG size = 0;
    // First call with no buffer only learns the size the list needs.
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return;
    // Whole records, so the list's own pointers stay aligned.
    std::vector<IP_ADAPTER_INFO> list((size + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO));
    size = static_cast<ULONG>(list.size() * sizeof(IP_ADAPTER_INFO));
    if (GetAdaptersInfo(list.data(), &size) != ERROR_SUCCESS) return;
    const std::string wanted = adapterName.ToAnsi();
    // Walks every record, so when several records carry the wanted name, the last one's server
    // address stays.
    for (const IP_ADAPTER_INFO* a = list.data(); a; a = a->Next) {
        const std::size_t n = strnlen(a->AdapterName, sizeof a->AdapterName);
        if (std::string(a->AdapterName, n) != wanted) continue;
        if (a->CurrentIpAddress) {
            const CString ip = AddressText(a->CurrentIpAddress->IpAddress);
            // An all-zero address leaves ipAddress as the caller passed it.
            if (ip != CString(u"0.0.0.0")) ipAddress = ip;
        }
        serverAddress = AddressText(a->DhcpServer.IpAddress);
    }
}

CNetManager& GetNetManager()
{
    // Built on first use and shared by every caller.
    static CNetManager manager;
    return manager;
}
