// Answers of the wireless configuration service as the WiFi commands read them:
// the visible and preferred lists (a count and configurations), the association
// record (SSID and BSSID), the whole record as the details command writes it,
// and the bound adapter's name from "UIO1:". Nothing
// reads beyond the bytes an answer came with, every SSID holds at most 32
// bytes' worth of text, and the list of networks never holds more entries than
// the answer has room for.
//
// Input: one selector byte, then the answer's bytes. The selector's low bits
// say how the association record is split and which field flags it carries.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/SysPara.h"
#include "framework/UiState.h"
#include "network/wifi/NetManager.h"
#include "network/wifi/WifiCommands.h"

// The program's globals the WiFi commands read (the language file of their messages).
CSysPara g_SysPara;
CUiState g_UiState(u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\");

namespace
{

// A block as the service hands one out: on the heap, exactly the answer's
// bytes (a read past its end meets the allocator's guard at once), aligned for
// its records as the allocator aligns every block.
struct Block {
    explicit Block(const std::uint8_t* data, std::size_t size) : bytes(size)
    {
        if (size) {
            owned.reset(new BYTE[size]);
            std::memcpy(owned.get(), data, size);
        }
    }
    BYTE* Data() { return owned.get(); }
    std::unique_ptr<BYTE[]> owned;
    std::size_t bytes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const unsigned selector = data[0];
    ++data;
    --size;

    // The lists of visible and preferred networks.
    Block list(data, size);
    RAW_DATA raw{static_cast<DWORD>(list.bytes), list.bytes ? list.Data() : nullptr};
    const std::size_t count = ConfigCount(raw);
    if (count && (count - 1) * sizeof(WZC_WLAN_CONFIG) + sizeof(WZC_802_11_CONFIG_LIST) > list.bytes) std::abort();
    g_mapWifiNetworks.clear();
    WzcAddConfigsToMap(raw);
    if (g_mapWifiNetworks.size() > count) std::abort();
    for (const auto& [ssid, value] : g_mapWifiNetworks)
        if (ssid.GetLength() > 32 || value.Find(u"Privacy=") != 0) std::abort();

    // The association record: SSID and BSSID from the two halves.
    const std::size_t half = size / 2;
    Block ssidBlock(data, half);
    Block bssidBlock(data + half, size - half);
    INTF_ENTRY_EX entry{};
    entry.rdSSID = RAW_DATA{static_cast<DWORD>(ssidBlock.bytes), (selector & 4) ? nullptr : ssidBlock.Data()};
    entry.rdBSSID = RAW_DATA{static_cast<DWORD>(bssidBlock.bytes), (selector & 8) ? nullptr : bssidBlock.Data()};
    const DWORD flags = ((selector & 1) ? INTF_SSID : 0) | ((selector & 2) ? INTF_BSSID : 0);
    CString ssid = u"before";
    int associated = 7;
    WzcReadAssociation(entry, flags, ssid, associated);
    if (associated != 0 && associated != 1) std::abort();
    if (!(flags & INTF_SSID) && ssid != CString(u"before")) std::abort();
    if (ssid.GetLength() > 32 && ssid != CString(u"before")) std::abort();

    // The details of the same record with both lists.
    entry.rdBSSIDList = raw;
    entry.rdStSSIDList = raw;
    WzcWriteInterface(entry, flags | INTF_BSSIDLIST | ((selector & 16) ? INTF_PREFLIST : 0));

    // An SSID of any stated length reads at most its 32 bytes.
    if (size >= 32) {
        const CString text = SsidFromBytes(data, 0xFFFFFFFFu);
        if (text.GetLength() > 32) std::abort();
    }

    // The bound adapter's name in the driver's answer.
    const CString bound = BoundAdapterName(list.Data(), list.bytes);
    if (static_cast<std::size_t>(bound.GetLength()) * 2 > list.bytes) std::abort();
    return 0;
}
