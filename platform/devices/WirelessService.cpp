// The configuration service's client calls over the simulated adapter.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/WirelessAdapter.h"
#include "platform/devices/WirelessApi.h"

using platform::devices::WirelessAdapter;

namespace
{

// Implements the configuration service's client calls over the simulated adapter. Each interface
// call first checks the record and its wszGuid through NamesAdapter, then reads or changes the
// shared state only through WirelessAdapter's static methods. Queries copy that state into C-heap
// blocks that the caller later hands to WZCDeleteIntfObjEx, which releases them with free. Set
// calls validate their input before changing anything, and log each change with LogEvent. Wide
// turns each byte of a string into one UTF-16 unit.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// calloc zeroes the block, so the copied name is always NUL-ended. It returns null if allocation
// fails, and the result is released with free.
LPWSTR CopyWide(const std::u16string& s)
{
    auto* p = static_cast<LPWSTR>(std::calloc(s.size() + 1, sizeof(WCHAR)));
    if (p) std::memcpy(p, s.data(), s.size() * sizeof(WCHAR));
    return p;
}

// False for a null name or an absent adapter; otherwise the whole name must equal the adapter's
// name unit for unit, with case counting.
bool NamesAdapter(LPCWSTR guid)
{
    if (!guid || !WirelessAdapter::Present()) return false;
    return std::u16string(guid) == Wide(WirelessAdapter::Name());
}

// Sizes the block by the header's rule, e.g. 3 configs take sizeof(list) + 2 * sizeof(config). An
// empty vector still gets the header with NumberOfItems 0. Allocation failure gives {0, null}.
RAW_DATA ConfigList(const std::vector<WZC_WLAN_CONFIG>& configs)
{
    std::size_t n = configs.size();
    std::size_t bytes = sizeof(WZC_802_11_CONFIG_LIST) + (n ? n - 1 : 0) * sizeof(WZC_WLAN_CONFIG);
    auto* list = static_cast<WZC_802_11_CONFIG_LIST*>(std::calloc(1, bytes));
    if (!list) return RAW_DATA{0, nullptr};
    list->NumberOfItems = static_cast<ULONG>(n);
    for (std::size_t i = 0; i < n; ++i)
        list->Config[i] = configs[i];
    return RAW_DATA{static_cast<DWORD>(bytes), reinterpret_cast<LPBYTE>(list)};
}

// Copies a network into the record the visible list uses. BeaconPeriod is fixed at 100 and
// KeyMaterial stays zero. At most 8 rate bytes are copied, and a shorter list leaves zero bytes
// that end it.
WZC_WLAN_CONFIG Visible(const platform::devices::WirelessNetwork& net)
{
    WZC_WLAN_CONFIG c{};
    c.Length = sizeof(WZC_WLAN_CONFIG);
    std::memcpy(c.MacAddress, net.bssid, 6);
    c.Ssid.SsidLength = static_cast<ULONG>(net.ssid.size());
    std::memcpy(c.Ssid.Ssid, net.ssid.data(), net.ssid.size());
    c.Privacy = static_cast<ULONG>(net.privacy);
    c.Rssi = net.rssi;
    c.InfrastructureMode = static_cast<ULONG>(net.infrastructure);
    c.AuthenticationMode = static_cast<ULONG>(net.auth);
    c.Configuration.Length = sizeof(NDIS_802_11_CONFIGURATION);
    c.Configuration.BeaconPeriod = 100;
    c.Configuration.DSConfig = net.frequencyKhz;
    std::copy_n(net.rates.begin(), std::min<std::size_t>(net.rates.size(), sizeof c.SupportedRates), c.SupportedRates);
    return c;
}

// The preferred list of a set request; 0 or the error (nothing kept then).
DWORD SetPreferred(const INTF_ENTRY_EX& entry)
{
    // A null or empty rdStSSIDList reaches SetPreferredList as an empty list, which clears the
    // preferred list.
    std::vector<WZC_WLAN_CONFIG> list;
    const RAW_DATA& raw = entry.rdStSSIDList;
    if (raw.pData && raw.dwDataLen != 0) {
        // The count must fit the bytes handed over: a list is never read past its end.
        if (raw.dwDataLen < offsetof(WZC_802_11_CONFIG_LIST, Config)) return ERROR_INVALID_PARAMETER;
        auto* l = reinterpret_cast<const WZC_802_11_CONFIG_LIST*>(raw.pData);
        // Whole records that fit after the header, e.g. dwDataLen = offset + 2 * sizeof(config) +
        // 10 gives room 2, so NumberOfItems 3 is refused.
        std::size_t room = (raw.dwDataLen - offsetof(WZC_802_11_CONFIG_LIST, Config)) / sizeof(WZC_WLAN_CONFIG);
        if (l->NumberOfItems > room) return ERROR_INVALID_PARAMETER;
        for (ULONG i = 0; i < l->NumberOfItems; ++i) {
            WZC_WLAN_CONFIG c = l->Config[i];
            // One bad SSID length refuses the whole request; records already copied are dropped
            // because the early return comes before SetPreferredList.
            if (c.Ssid.SsidLength > 32) return ERROR_INVALID_PARAMETER;
            list.push_back(c);
        }
    }
    // Records are kept as handed over, their key material still masked.
    WirelessAdapter::SetPreferredList(list);
    platform::devices::LogEvent("wifi-preferred", std::to_string(list.size()));
    return ERROR_SUCCESS;
}

} // namespace

// On every path past the null check the table starts out empty, so an error or a missing adapter
// leaves nothing to free.
DWORD WZCEnumInterfaces(LPWSTR, INTFS_KEY_TABLE* table)
{
    if (!table) return ERROR_INVALID_PARAMETER;
    table->dwNumIntfs = 0;
    table->pIntfs = nullptr;
    // A nonzero [wifi] enum_error is returned as the call's own result, ahead of any adapter
    // check.
    if (long long error = platform::bench::GetInt("wifi", "enum_error", 0)) return static_cast<DWORD>(error);
    if (!WirelessAdapter::Present()) return ERROR_SUCCESS;
    std::u16string name = Wide(WirelessAdapter::Name());
    // One block: the entry, then its name, so one LocalFree releases both.
    std::size_t bytes = sizeof(INTF_KEY_ENTRY) + (name.size() + 1) * sizeof(WCHAR);
    auto* block = static_cast<BYTE*>(std::calloc(1, bytes));
    if (!block) return ERROR_NOT_ENOUGH_MEMORY;
    auto* entry = reinterpret_cast<INTF_KEY_ENTRY*>(block);
    entry->wszGuid = reinterpret_cast<LPWSTR>(block + sizeof(INTF_KEY_ENTRY));
    std::memcpy(entry->wszGuid, name.data(), name.size() * sizeof(WCHAR));
    table->dwNumIntfs = 1;
    table->pIntfs = entry;
    return ERROR_SUCCESS;
}

// INTF_MEDIASTATE is always reported, and wszDescr is allocated whatever inFlags asks.
// Association-dependent fields (mode, auth, privacy, BSSID, SSID) are filled only while
// associated. A failed allocation leaves its field's flag clear.
DWORD WZCQueryInterfaceEx(LPWSTR, DWORD inFlags, INTF_ENTRY_EX* entry, LPDWORD outFlags)
{
    if (outFlags) *outFlags = 0;
    if (!entry) return ERROR_INVALID_PARAMETER;
    if (!NamesAdapter(entry->wszGuid)) return ERROR_FILE_NOT_FOUND;
    DWORD flags = INTF_MEDIASTATE;
    entry->wszDescr = CopyWide(u"802.11 wireless adapter");
    const platform::devices::WirelessServiceState service = WirelessAdapter::ServiceState();
    if (inFlags & INTF_ENABLED) {
        entry->dwCtlFlags = service.enabled ? INTFCTL_ENABLED : 0;
        flags |= INTF_ENABLED;
    }
    if (inFlags & INTF_PMKCACHE) {
        entry->dwPMKCacheFlags = service.pmkCacheFlags;
        entry->ulPMKCacheEntries = static_cast<ULONG>(service.pmkCache.size());
        flags |= INTF_PMKCACHE;
    }
    auto association = WirelessAdapter::Association();
    entry->ulMediaState = association ? MEDIA_STATE_CONNECTED : MEDIA_STATE_DISCONNECTED;
    entry->ulMediaType = 0;
    entry->ulPhysicalMediaType = 9; // wireless LAN
    if (association) {
        entry->nInfraMode = association->infrastructure;
        entry->nAuthMode = association->auth;
        entry->nWepStatus = association->privacy;
        if (inFlags & INTF_BSSID) {
            auto* bssid = static_cast<BYTE*>(std::malloc(6));
            if (bssid) {
                std::memcpy(bssid, association->bssid, 6);
                entry->rdBSSID = RAW_DATA{6, bssid};
                flags |= INTF_BSSID;
            }
        }
        if (inFlags & INTF_SSID) {
            auto* ssid = static_cast<NDIS_802_11_SSID*>(std::calloc(1, sizeof(NDIS_802_11_SSID)));
            if (ssid) {
                ssid->SsidLength = static_cast<ULONG>(association->ssid.size());
                std::memcpy(ssid->Ssid, association->ssid.data(), association->ssid.size());
                entry->rdSSID = RAW_DATA{sizeof(NDIS_802_11_SSID), reinterpret_cast<LPBYTE>(ssid)};
                flags |= INTF_SSID;
            }
        }
    }
    if (inFlags & INTF_BSSIDLIST) {
        std::vector<WZC_WLAN_CONFIG> visible;
        for (const auto& net : WirelessAdapter::NetworksInRange())
            visible.push_back(Visible(net));
        entry->rdBSSIDList = ConfigList(visible);
        flags |= INTF_BSSIDLIST;
    }
    if (inFlags & INTF_PREFLIST) {
        auto preferred = WirelessAdapter::PreferredList();
        // An empty preferred list leaves rdStSSIDList untouched and INTF_PREFLIST unreported.
        if (!preferred.empty()) {
            entry->rdStSSIDList = ConfigList(preferred);
            flags |= INTF_PREFLIST;
        }
    }
    if (outFlags) *outFlags = flags;
    return ERROR_SUCCESS;
}

// Fields apply in order: preferred list, then enabled, then PMK cache. A preferred-list error
// returns before the later two run.
DWORD WZCSetInterfaceEx(LPWSTR, DWORD inFlags, INTF_ENTRY_EX* entry, LPDWORD outFlags)
{
    if (outFlags) *outFlags = 0;
    if (!entry) return ERROR_INVALID_PARAMETER;
    if (!NamesAdapter(entry->wszGuid)) return ERROR_FILE_NOT_FOUND;
    constexpr DWORD kPmkSettings = PMKCACHE_ENABLED | PMKCACHE_OPPORTUNISTIC | PMKCACHE_PREAUTH | PMKCACHE_FLUSH;
    // Unknown PMK bits are checked before anything is applied, so a request carrying them changes
    // nothing at all.
    if ((inFlags & INTF_PMKCACHE) && (entry->dwPMKCacheFlags & ~kPmkSettings)) return ERROR_INVALID_PARAMETER;
    DWORD set = 0;
    if (inFlags & INTF_PREFLIST) {
        if (DWORD error = SetPreferred(*entry)) return error;
        set |= INTF_PREFLIST;
    }
    if (inFlags & INTF_ENABLED) {
        const bool enabled = (entry->dwCtlFlags & INTFCTL_ENABLED) != 0;
        WirelessAdapter::SetServiceEnabled(enabled);
        platform::devices::LogEvent("wifi-service", enabled ? "on" : "off");
        set |= INTF_ENABLED;
    }
    if (inFlags & INTF_PMKCACHE) {
        WirelessAdapter::SetPmkCache(entry->dwPMKCacheFlags);
        set |= INTF_PMKCACHE;
    }
    if (outFlags) *outFlags = set;
    return ERROR_SUCCESS;
}

// inFlags is ignored, and outFlags stays 0 on success.
DWORD WZCRefreshInterfaceEx(LPWSTR, DWORD, INTF_ENTRY_EX* entry, LPDWORD outFlags)
{
    if (outFlags) *outFlags = 0;
    if (!entry) return ERROR_INVALID_PARAMETER;
    if (!NamesAdapter(entry->wszGuid)) return ERROR_FILE_NOT_FOUND;
    WirelessAdapter::Restart();
    platform::devices::LogEvent("wifi-refresh", "");
    return ERROR_SUCCESS;
}

// Frees only what queries put in and resets each field to null, so a second call frees nothing
// twice. wszGuid stays the caller's.
void WZCDeleteIntfObjEx(INTF_ENTRY_EX* entry)
{
    if (!entry) return;
    std::free(entry->wszDescr);
    entry->wszDescr = nullptr;
    // rdCtrlData is released as well, though no query in this file fills it.
    for (RAW_DATA* raw :
         {&entry->rdSSID, &entry->rdBSSID, &entry->rdBSSIDList, &entry->rdStSSIDList, &entry->rdCtrlData}) {
        std::free(raw->pData);
        *raw = RAW_DATA{0, nullptr};
    }
}

// dwFlags always reads WZC_CTXT_LOGGING_ON, and all four timers are filled whatever inFlags asks.
// outFlags stays 0.
DWORD WZCQueryContext(LPWSTR, DWORD, WZC_CONTEXT* context, LPDWORD outFlags)
{
    if (outFlags) *outFlags = 0;
    if (!context) return ERROR_INVALID_PARAMETER;
    const platform::devices::WirelessServiceState service = WirelessAdapter::ServiceState();
    *context = WZC_CONTEXT{WZC_CTXT_LOGGING_ON, service.tmTr, service.tmTp, service.tmTc, service.tmTf};
    return ERROR_SUCCESS;
}

DWORD WZCSetContext(LPWSTR, DWORD inFlags, const WZC_CONTEXT* context, LPDWORD outFlags)
{
    if (outFlags) *outFlags = 0;
    if (!context) return ERROR_INVALID_PARAMETER;
    // Bits other than the four timer flags are dropped, so outFlags reports only the timers passed
    // to SetTimers.
    const DWORD timers = inFlags & (WZC_CONTEXT_CTL_TIMER_TR | WZC_CONTEXT_CTL_TIMER_TP | WZC_CONTEXT_CTL_TIMER_TC |
                                    WZC_CONTEXT_CTL_TIMER_TF);
    WirelessAdapter::SetTimers(timers, *context);
    if (outFlags) *outFlags = timers;
    return ERROR_SUCCESS;
}

// A null record or pass phrase leaves the record untouched.
void WZCPassword2Key(WZC_WLAN_CONFIG* config, const char* passPhrase)
{
    if (!config || !passPhrase) return;
    // SsidLength is clamped to the 32 bytes of Ssid before it serves as the salt.
    std::size_t ssidLength = std::min<std::size_t>(config->Ssid.SsidLength, 32);
    // KeyMaterial receives the unmasked key; it is masked only if the caller masks it before
    // handing the configuration over.
    WirelessAdapter::PassPhraseToKey(passPhrase, config->Ssid.Ssid, ssidLength, config->KeyMaterial);
    config->KeyLength = 32;
}
