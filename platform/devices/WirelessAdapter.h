// The simulated wireless adapter and what its configuration service knows: the
// networks in range (bench.ini [wifi.net.N], N = 1..16, live), the preferred list
// (".platform/wifi.preferred", kept across program runs, duplicates allowed) and
// the association that follows from them.
//
// Association: after the preferred list is set, the service tries it in order;
// the first entry whose SSID (length and bytes) and infrastructure mode match a
// network in range and whose key fits associates [wifi] associate_delay_ms
// (default 2000, virtual time) after the list was set. Key fit, after removing
// the mask: privacy must be the network's; open needs nothing; WEP needs control
// flag 0x1, the network's key index (bench key_index 1..4 as typed, the record's
// KeyIndex 0..3) and the key bytes (5 or 13; "0x..." hex keys compare as bytes);
// WPA (4/6) needs flags 0x13, length 32 and PBKDF2-HMAC-SHA1(pass phrase, SSID,
// 4096, 32). Without a set list, [wifi] initial_ssid (if in range) is associated.
// An associated adapter holds the network's lease (ip, dhcp_server).
//
// The service's own settings live in ".platform/wifi.service" and survive the
// program, as on the device: whether it configures the adapter (switched off, it
// joins nothing), the PMK cache's settings and keys, its four timers, and when
// the association was last started over (a refresh, or the service switched
// on): no network is joined until associate_delay_ms after that. A WPA network
// (privacy 4 or 6) joined while the cache is on leaves its BSSID's key in the
// cache (at most one per BSSID) until a flush; a flushed key comes back only
// with the next association (a new list, a refresh, the service switched on).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/devices/WirelessApi.h"

namespace platform::devices
{

struct WirelessNetwork {
    int index = 0; // N of [wifi.net.N]
    std::string ssid;
    int privacy = 1;
    int auth = 0;
    int infrastructure = 1;
    int rssi = -50;
    BYTE bssid[6] = {};
    std::string key;
    int keyIndex = 1;
    std::string ip;
    std::string dhcpServer;
    ULONG frequencyKhz = 2437000; // frequency_khz: the channel's centre
    std::vector<BYTE> rates;      // rates: bytes as the beacon gives them (at most 8)
};

// What the configuration service keeps of its own.
struct WirelessServiceState {
    bool enabled = true;
    DWORD pmkCacheFlags = PMKCACHE_ENABLED;
    std::vector<std::string> pmkCache; // BSSIDs (6 bytes each) whose key is cached
    DWORD tmTr = 3000;
    DWORD tmTp = 2000;
    DWORD tmTc = 60000;
    DWORD tmTf = 60000;
    long long restartedAt = 0;             // virtual wall time, ms
    DWORD association = 0;                 // counts the associations started (list set, refresh, switched on)
    DWORD cachedAssociation = 0xFFFFFFFFu; // the association whose key the cache took last (none)
};

class WirelessAdapter
{
public:
    static bool Present();
    // The adapter's name for the service, "UIO1:" and the IP helper ([wifi] adapter).
    static std::string Name();
    static std::vector<WirelessNetwork> NetworksInRange();

    static std::vector<WZC_WLAN_CONFIG> PreferredList();
    static void SetPreferredList(const std::vector<WZC_WLAN_CONFIG>& list);

    // The network the adapter is associated with now, if any.
    static std::optional<WirelessNetwork> Association();
    static bool KeyFits(const WZC_WLAN_CONFIG& config, const WirelessNetwork& network);

    static WirelessServiceState ServiceState();
    static void SetServiceEnabled(bool enabled);
    // Settings bits of `flags` (PMKCACHE_...); PMKCACHE_FLUSH empties the cache first.
    static void SetPmkCache(DWORD flags);
    // The timers `fields` names (WZC_CONTEXT_CTL_TIMER_...) from `context`.
    static void SetTimers(DWORD fields, const WZC_CONTEXT& context);
    // Drops the association and starts it over (a new scan).
    static void Restart();

    static void Unmask(BYTE keyMaterial[32]);
    // PBKDF2-HMAC-SHA1 with 4096 rounds, 32 bytes (the 802.11i pre-shared key).
    static void PassPhraseToKey(const std::string& phrase, const BYTE* ssid, std::size_t ssidLength, BYTE key[32]);
};

} // namespace platform::devices
