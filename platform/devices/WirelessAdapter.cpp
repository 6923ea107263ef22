#include "platform/devices/WirelessAdapter.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/VirtualClock.h"

// Our service's mask; the system's masking uses the same table through this header.
const BYTE WZC_KEY_MATERIAL_MASK[13] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x08, 0x6B, 0xF4, 0x3D, 0xA2, 0x77, 0xE9, 0x40};

namespace platform::devices
{
namespace
{

constexpr int kMaxNetworks = 16;

std::string PreferredPath()
{
    std::string dir = PlatformStateDir();
    return dir.empty() ? std::string() : dir + "/wifi.preferred";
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
    std::vector<WirelessNetwork> out;
    for (int n = 1; n <= kMaxNetworks; ++n) {
        std::string s = "wifi.net." + std::to_string(n);
        std::string ssid = bench::Get(s, "ssid");
        if (ssid.empty() || ssid.size() > 32) continue;
        WirelessNetwork net;
        net.index = n;
        net.ssid = ssid;
        net.privacy = static_cast<int>(bench::GetInt(s, "privacy", 1));
        net.auth = static_cast<int>(bench::GetInt(s, "auth", 0));
        net.infrastructure = static_cast<int>(bench::GetInt(s, "infrastructure", 1));
        net.rssi = static_cast<int>(bench::GetInt(s, "rssi", -50));
        std::string bssid = bench::Get(s, "bssid");
        std::string digits;
        for (char c : bssid)
            if (HexDigit(c) >= 0) digits += c;
        if (!FromHex(digits, net.bssid, 6)) {
            BYTE derived[6] = {0x02, 0x52, 0x38, 0x00, 0x00, static_cast<BYTE>(n)};
            std::memcpy(net.bssid, derived, 6);
        }
        net.key = bench::Get(s, "key");
        net.keyIndex = static_cast<int>(bench::GetInt(s, "key_index", 1));
        net.ip = bench::Get(s, "ip");
        net.dhcpServer = bench::Get(s, "dhcp_server");
        out.push_back(net);
    }
    return out;
}

// One configuration per line: the fields the service keeps, as hex or numbers.
std::vector<WZC_WLAN_CONFIG> WirelessAdapter::PreferredList()
{
    std::vector<WZC_WLAN_CONFIG> list;
    std::ifstream in(PreferredPath());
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
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << out.str();
    }
    std::rename(tmp.c_str(), path.c_str());
}

void WirelessAdapter::Unmask(BYTE keyMaterial[32])
{
    for (int i = 0; i < 32; ++i)
        keyMaterial[i] ^= WZC_KEY_MATERIAL_MASK[(7 * i) % 13];
}

namespace {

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

}  // namespace

void WirelessAdapter::PassPhraseToKey(const std::string& phrase, const BYTE* ssid, std::size_t ssidLength, BYTE key[32])
{
    const auto pbkdf2 = Pbkdf2HmacSha1();
    // Without the library no key is made: all zero, it fits no network's.
    if (!pbkdf2 || pbkdf2(phrase.data(), static_cast<int>(phrase.size()), ssid, static_cast<int>(ssidLength), 4096, 32,
                          key) != 1)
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

std::optional<WirelessNetwork> WirelessAdapter::Association()
{
    if (!Present()) return std::nullopt;
    std::vector<WirelessNetwork> inRange = NetworksInRange();
    std::ifstream in(PreferredPath());
    long long setAt = 0;
    if (in >> setAt) {
        long long delay = bench::GetInt("wifi", "associate_delay_ms", 2000);
        if (clock::UnixTimeMs() < setAt + delay) return std::nullopt;
        for (const auto& config : PreferredList()) {
            for (const auto& net : inRange) {
                if (config.Ssid.SsidLength != net.ssid.size() ||
                    std::memcmp(config.Ssid.Ssid, net.ssid.data(), net.ssid.size()) != 0 ||
                    static_cast<int>(config.InfrastructureMode) != net.infrastructure)
                    continue;
                if (KeyFits(config, net)) return net;
            }
        }
        return std::nullopt;
    }
    std::string initial = bench::Get("wifi", "initial_ssid");
    for (const auto& net : inRange)
        if (!initial.empty() && net.ssid == initial) return net;
    return std::nullopt;
}

} // namespace platform::devices
