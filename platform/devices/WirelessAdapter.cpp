#include "platform/devices/WirelessAdapter.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/base/VirtualClock.h"
#include "platform/base/WrittenAside.h"

// Our service's mask; the system's masking uses the same table through this header.
const BYTE WZC_KEY_MATERIAL_MASK[13] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x08, 0x6B, 0xF4, 0x3D, 0xA2, 0x77, 0xE9, 0x40};

namespace platform::devices
{
namespace
{

constexpr int kMaxNetworks = 16;
// Beyond any time the clock gives (the year 33658): a larger stored time is damage.
constexpr long long kLatestTimeMs = 1000000000000000LL;

std::string PreferredPath()
{
    std::string dir = PlatformStateDir();
    return dir.empty() ? std::string() : dir + "/wifi.preferred";
}

std::string ServicePath()
{
    std::string dir = PlatformStateDir();
    return dir.empty() ? std::string() : dir + "/wifi.service";
}

// The service's settings change by read, change, write; one program at a time.
std::mutex& ServiceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string Hex(const BYTE* p, std::size_t n)
{
    std::string s;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool FromHex(const std::string& text, BYTE* out, std::size_t n)
{
    if (text.size() != 2 * n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    return true;
}

// The WEP key bytes of a network's key text: 5 or 13 characters, or "0x" + 10 or 26 hex digits.
std::string WepKeyBytes(const std::string& key)
{
    if (key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X')) {
        std::string hex = key.substr(2);
        std::string bytes(hex.size() / 2, '\0');
        if (!FromHex(hex, reinterpret_cast<BYTE*>(bytes.data()), bytes.size())) return {};
        return bytes;
    }
    return key;
}

// "rates" of a network: up to 8 byte values (decimal or 0x..) separated by
// commas or blanks; 0 and what does not read as a byte end the list.
std::vector<BYTE> RatesOf(const std::string& text)
{
    std::vector<BYTE> rates;
    std::string item;
    std::istringstream in(text);
    while (rates.size() < 8 && std::getline(in, item, ',')) {
        std::istringstream words(item);
        std::string word;
        while (rates.size() < 8 && words >> word) {
            char* end = nullptr;
            const long value = std::strtol(word.c_str(), &end, 0);
            if (*end != '\0' || value <= 0 || value > 255) return rates;
            rates.push_back(static_cast<BYTE>(value));
        }
    }
    return rates;
}

// 1, 2, 5.5 and 11 Mbit/s basic, 6 to 54 Mbit/s further.
const std::vector<BYTE> kDefaultRates = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x18, 0x30, 0x6C};

WirelessServiceState LoadServiceState()
{
    WirelessServiceState state;
    std::istringstream in(ReadStateFile(ServicePath()));
    std::string name;
    std::string value;
    while (in >> name >> value) {
        char* end = nullptr;
        const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
        const bool numeric = *end == '\0' && number <= 0xFFFFFFFFull;
        if (name == "pmk") {
            std::string bssid(6, '\0');
            if (state.pmkCache.size() < kMaxNetworks && FromHex(value, reinterpret_cast<BYTE*>(bssid.data()), 6))
                state.pmkCache.push_back(bssid);
        } else if (name == "restarted") {
            const long long at = std::strtoll(value.c_str(), &end, 10);
            if (*end == '\0' && at >= 0 && at < kLatestTimeMs) state.restartedAt = at;
        } else if (name == "association" && numeric) {
            state.association = static_cast<DWORD>(number);
        } else if (name == "pmk_association" && numeric) {
            state.cachedAssociation = static_cast<DWORD>(number);
        } else if (numeric) {
            const auto n = static_cast<DWORD>(number);
            if (name == "enabled")
                state.enabled = n != 0;
            else if (name == "pmk_flags")
                state.pmkCacheFlags = n & (PMKCACHE_ENABLED | PMKCACHE_OPPORTUNISTIC | PMKCACHE_PREAUTH);
            else if (name == "tmTr")
                state.tmTr = n;
            else if (name == "tmTp")
                state.tmTp = n;
            else if (name == "tmTc")
                state.tmTc = n;
            else if (name == "tmTf")
                state.tmTf = n;
        }
    }
    return state;
}

void StoreServiceState(const WirelessServiceState& state)
{
    const std::string path = ServicePath();
    if (path.empty()) return;
    std::ostringstream out;
    out << "enabled " << (state.enabled ? 1 : 0) << "\n"
        << "pmk_flags " << state.pmkCacheFlags << "\n";
    for (const std::string& bssid : state.pmkCache)
        out << "pmk " << Hex(reinterpret_cast<const BYTE*>(bssid.data()), bssid.size()) << "\n";
    out << "tmTr " << state.tmTr << "\n"
        << "tmTp " << state.tmTp << "\n"
        << "tmTc " << state.tmTc << "\n"
        << "tmTf " << state.tmTf << "\n"
        << "restarted " << state.restartedAt << "\n"
        << "association " << state.association << "\n"
        << "pmk_association " << state.cachedAssociation << "\n";
    WriteStateFile(path, out.str());
}

template <typename Change> void ChangeServiceState(Change change)
{
    std::lock_guard<std::mutex> lock(ServiceMutex());
    WirelessServiceState state = LoadServiceState();
    change(state);
    StoreServiceState(state);
}

} // namespace

bool WirelessAdapter::Present()
{
    return bench::GetBool("wifi", "present", true);
}

std::string WirelessAdapter::Name()
{
    return bench::Get("wifi", "adapter", "RT28701");
}

std::vector<WirelessNetwork> WirelessAdapter::NetworksInRange()
{
    // Read again only when bench.ini's content changed: the service answers
    // the status strip's association query every second.
    static std::mutex mutex;
    static std::uint64_t generation = ~0ull;
    static std::vector<WirelessNetwork> kept;
    std::lock_guard<std::mutex> lock(mutex);
    // The generation before the values: a change in between makes the next
    // call read them again.
    const std::uint64_t now = bench::CurrentGeneration();
    if (now == generation) return kept;
    std::vector<WirelessNetwork> out;
    for (int n = 1; n <= kMaxNetworks; ++n) {
        const auto s = bench::Section("wifi.net." + std::to_string(n));
        std::string ssid = bench::ValueOf(s, "ssid");
        if (ssid.empty() || ssid.size() > 32) continue;
        WirelessNetwork net;
        net.index = n;
        net.ssid = ssid;
        net.privacy = static_cast<int>(bench::IntOf(s, "privacy", 1));
        net.auth = static_cast<int>(bench::IntOf(s, "auth", 0));
        net.infrastructure = static_cast<int>(bench::IntOf(s, "infrastructure", 1));
        net.rssi = static_cast<int>(bench::IntOf(s, "rssi", -50));
        std::string bssid = bench::ValueOf(s, "bssid");
        std::string digits;
        for (char c : bssid)
            if (HexDigit(c) >= 0) digits += c;
        if (!FromHex(digits, net.bssid, 6)) {
            BYTE derived[6] = {0x02, 0x52, 0x38, 0x00, 0x00, static_cast<BYTE>(n)};
            std::memcpy(net.bssid, derived, 6);
        }
        net.key = bench::ValueOf(s, "key");
        net.keyIndex = static_cast<int>(bench::IntOf(s, "key_index", 1));
        net.ip = bench::ValueOf(s, "ip");
        net.dhcpServer = bench::ValueOf(s, "dhcp_server");
        net.frequencyKhz = static_cast<ULONG>(bench::IntOf(s, "frequency_khz", 2437000));
        const std::string rates = bench::ValueOf(s, "rates");
        net.rates = rates.empty() ? kDefaultRates : RatesOf(rates);
        out.push_back(net);
    }
    generation = now;
    kept = out;
    return out;
}

// One configuration per line: the fields the service keeps, as hex or numbers.
std::vector<WZC_WLAN_CONFIG> WirelessAdapter::PreferredList()
{
    std::vector<WZC_WLAN_CONFIG> list;
    std::istringstream in(ReadStateFile(PreferredPath()));
    std::string line;
    std::getline(in, line); // the time the list was set
    while (std::getline(in, line)) {
        std::istringstream f(line);
        WZC_WLAN_CONFIG c{};
        c.Length = sizeof(WZC_WLAN_CONFIG);
        std::string ssid, key, mac;
        unsigned long flags = 0, privacy = 0, infra = 0, keyIndex = 0, keyLength = 0, auth = 0, onex = 0, eapFlags = 0,
                      eapType = 0, cipher = 0;
        long rssi = 0;
        if (!(f >> flags >> mac >> ssid >> privacy >> rssi >> infra >> keyIndex >> keyLength >> key >> auth >> onex >>
              eapFlags >> eapType >> cipher))
            continue;
        if (ssid == "-") ssid.clear();
        c.dwCtlFlags = static_cast<DWORD>(flags);
        FromHex(mac, c.MacAddress, 6);
        if (ssid.size() > 64 || !FromHex(ssid, c.Ssid.Ssid, ssid.size() / 2)) continue;
        c.Ssid.SsidLength = static_cast<ULONG>(ssid.size() / 2);
        c.Privacy = static_cast<ULONG>(privacy);
        c.Rssi = static_cast<LONG>(rssi);
        c.InfrastructureMode = static_cast<ULONG>(infra);
        c.KeyIndex = static_cast<ULONG>(keyIndex);
        c.KeyLength = static_cast<ULONG>(keyLength);
        FromHex(key, c.KeyMaterial, 32);
        c.AuthenticationMode = static_cast<ULONG>(auth);
        c.EapolParams.bEnable8021x = static_cast<BOOL>(onex);
        c.EapolParams.dwEapFlags = static_cast<DWORD>(eapFlags);
        c.EapolParams.dwEapType = static_cast<DWORD>(eapType);
        c.WPAMCastCipher = static_cast<DWORD>(cipher);
        list.push_back(c);
    }
    return list;
}

void WirelessAdapter::SetPreferredList(const std::vector<WZC_WLAN_CONFIG>& list)
{
    std::string path = PreferredPath();
    if (path.empty()) return;
    std::ostringstream out;
    out << clock::UnixTimeMs() << "\n";
    for (const auto& c : list) {
        std::size_t ssidLength = std::min<std::size_t>(c.Ssid.SsidLength, 32);
        std::string ssid = ssidLength ? Hex(c.Ssid.Ssid, ssidLength) : "-";
        out << c.dwCtlFlags << " " << Hex(c.MacAddress, 6) << " " << ssid << " " << c.Privacy << " " << c.Rssi << " "
            << c.InfrastructureMode << " " << c.KeyIndex << " " << c.KeyLength << " " << Hex(c.KeyMaterial, 32) << " "
            << c.AuthenticationMode << " " << c.EapolParams.bEnable8021x << " " << c.EapolParams.dwEapFlags << " "
            << c.EapolParams.dwEapType << " " << c.WPAMCastCipher << "\n";
    }
    // Written aside under a name of this process's own: two programs of the
    // image may set the list at once.
    WriteStateFile(path, out.str());
    // A new list is a new association for the service.
    ChangeServiceState([](WirelessServiceState& state) { ++state.association; });
}

void WirelessAdapter::Unmask(BYTE keyMaterial[32])
{
    for (int i = 0; i < 32; ++i)
        keyMaterial[i] ^= WZC_KEY_MATERIAL_MASK[(7 * i) % 13];
}

namespace
{

// OpenSSL's PBKDF2, from libcrypto loaded at the first call: every program links
// this adapter, and loading the library at each start cost more than anything
// else the programs load beside Qt.
decltype(&PKCS5_PBKDF2_HMAC_SHA1) Pbkdf2HmacSha1()
{
    static const auto function = []() -> decltype(&PKCS5_PBKDF2_HMAC_SHA1) {
        for (const char* name : {R8_LIBCRYPTO_SONAME, "libcrypto.so"}) {
            if (void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
                if (void* symbol = ::dlsym(library, "PKCS5_PBKDF2_HMAC_SHA1"))
                    return reinterpret_cast<decltype(&PKCS5_PBKDF2_HMAC_SHA1)>(symbol);
                ::dlclose(library);
            }
        }
        std::fprintf(stderr, "wireless: cannot load %s\n", R8_LIBCRYPTO_SONAME);
        return nullptr;
    }();
    return function;
}

} // namespace

void WirelessAdapter::PassPhraseToKey(const std::string& phrase, const BYTE* ssid, std::size_t ssidLength, BYTE key[32])
{
    const auto pbkdf2 = Pbkdf2HmacSha1();
    // Without the library no key is made: all zero, it fits no network's.
    if (!pbkdf2 ||
        pbkdf2(phrase.data(), static_cast<int>(phrase.size()), ssid, static_cast<int>(ssidLength), 4096, 32, key) != 1)
        std::memset(key, 0, 32);
}

bool WirelessAdapter::KeyFits(const WZC_WLAN_CONFIG& config, const WirelessNetwork& network)
{
    if (static_cast<int>(config.Privacy) != network.privacy) return false;
    BYTE key[32];
    std::memcpy(key, config.KeyMaterial, 32);
    Unmask(key);
    switch (network.privacy) {
    case Ndis802_11WEPDisabled:
        return true;
    case Ndis802_11WEPEnabled: {
        std::string want = WepKeyBytes(network.key);
        return (config.dwCtlFlags & WZCCTL_WEPK_PRESENT) && static_cast<int>(config.KeyIndex) == network.keyIndex - 1 &&
               (want.size() == 5 || want.size() == 13) && config.KeyLength == want.size() &&
               std::memcmp(key, want.data(), want.size()) == 0;
    }
    case Ndis802_11Encryption2Enabled:
    case Ndis802_11Encryption3Enabled: {
        const DWORD flags = WZCCTL_WEPK_PRESENT | WZCCTL_WEPK_XFORMAT | WZCCTL_ONEX_ENABLED;
        if ((config.dwCtlFlags & flags) != flags || config.KeyLength != 32) return false;
        BYTE want[32];
        PassPhraseToKey(network.key, reinterpret_cast<const BYTE*>(network.ssid.data()), network.ssid.size(), want);
        return std::memcmp(key, want, 32) == 0;
    }
    default:
        return false;
    }
}

namespace
{

// The network the preferred list (or, without a list, the initial SSID) joins.
std::optional<WirelessNetwork> JoinedNetwork(const std::vector<WirelessNetwork>& inRange)
{
    std::istringstream in(ReadStateFile(PreferredPath()));
    long long setAt = 0;
    if (in >> setAt) {
        long long delay = bench::GetInt("wifi", "associate_delay_ms", 2000);
        if (clock::UnixTimeMs() < setAt + delay) return std::nullopt;
        for (const auto& config : WirelessAdapter::PreferredList()) {
            for (const auto& net : inRange) {
                if (config.Ssid.SsidLength != net.ssid.size() ||
                    std::memcmp(config.Ssid.Ssid, net.ssid.data(), net.ssid.size()) != 0 ||
                    static_cast<int>(config.InfrastructureMode) != net.infrastructure)
                    continue;
                if (WirelessAdapter::KeyFits(config, net)) return net;
            }
        }
        return std::nullopt;
    }
    std::string initial = bench::Get("wifi", "initial_ssid");
    for (const auto& net : inRange)
        if (!initial.empty() && net.ssid == initial) return net;
    return std::nullopt;
}

// A WPA association leaves its key in the cache while the cache is on. The key
// is made when the association is: the association's number tells one from the
// next, so a flushed key stays out until the adapter joins again.
void CacheKeyOf(const WirelessNetwork& net)
{
    if (net.privacy != Ndis802_11Encryption2Enabled && net.privacy != Ndis802_11Encryption3Enabled) return;
    const std::string bssid(reinterpret_cast<const char*>(net.bssid), 6);
    std::lock_guard<std::mutex> lock(ServiceMutex());
    WirelessServiceState state = LoadServiceState();
    if (state.cachedAssociation == state.association) return;
    state.cachedAssociation = state.association;
    if ((state.pmkCacheFlags & PMKCACHE_ENABLED) &&
        std::find(state.pmkCache.begin(), state.pmkCache.end(), bssid) == state.pmkCache.end())
        state.pmkCache.push_back(bssid);
    StoreServiceState(state);
}

} // namespace

std::optional<WirelessNetwork> WirelessAdapter::Association()
{
    if (!Present()) return std::nullopt;
    const WirelessServiceState service = ServiceState();
    if (!service.enabled) return std::nullopt;
    if (clock::UnixTimeMs() < service.restartedAt + bench::GetInt("wifi", "associate_delay_ms", 2000))
        return std::nullopt;
    std::optional<WirelessNetwork> joined = JoinedNetwork(NetworksInRange());
    if (joined) CacheKeyOf(*joined);
    return joined;
}

WirelessServiceState WirelessAdapter::ServiceState()
{
    std::lock_guard<std::mutex> lock(ServiceMutex());
    return LoadServiceState();
}

void WirelessAdapter::SetServiceEnabled(bool enabled)
{
    ChangeServiceState([enabled](WirelessServiceState& state) {
        // Switched on again, the service starts the association over.
        if (enabled && !state.enabled) {
            state.restartedAt = clock::UnixTimeMs();
            ++state.association;
        }
        state.enabled = enabled;
    });
}

void WirelessAdapter::SetPmkCache(DWORD flags)
{
    ChangeServiceState([flags](WirelessServiceState& state) {
        if (flags & PMKCACHE_FLUSH) state.pmkCache.clear();
        state.pmkCacheFlags = flags & (PMKCACHE_ENABLED | PMKCACHE_OPPORTUNISTIC | PMKCACHE_PREAUTH);
    });
}

void WirelessAdapter::SetTimers(DWORD fields, const WZC_CONTEXT& context)
{
    ChangeServiceState([fields, &context](WirelessServiceState& state) {
        if (fields & WZC_CONTEXT_CTL_TIMER_TR) state.tmTr = context.tmTr;
        if (fields & WZC_CONTEXT_CTL_TIMER_TP) state.tmTp = context.tmTp;
        if (fields & WZC_CONTEXT_CTL_TIMER_TC) state.tmTc = context.tmTc;
        if (fields & WZC_CONTEXT_CTL_TIMER_TF) state.tmTf = context.tmTf;
    });
}

void WirelessAdapter::Restart()
{
    ChangeServiceState([](WirelessServiceState& state) {
        state.restartedAt = clock::UnixTimeMs();
        ++state.association;
    });
}

} // namespace platform::devices
