// The wireless configuration commands against the simulated adapter: the
// network map's order and numbers, the key rules, the preferred list the
// connect builds and what the service then joins.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "network/wifi/WifiCommands.h"
#include "platform/devices/WirelessAdapter.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/text/Codepage.h"
#include "tests/network/wifi/PreferredConfig.h"
#include "tests/support/TempImage.h"

namespace
{

namespace bench = platform::testing;
using platform::devices::WirelessAdapter;

// Converts through the wide text to UTF-8, so gtest can compare and print the result as a
// `std::string`.
std::string Utf8(const CString& text)
{
    return platform::text::WideToUtf8(text.Str());
}

// Keeps the global map's own iteration order, so comparing the result checks how the listing
// sorted the names.
std::vector<std::string> NetworkKeys()
{
    std::vector<std::string> keys;
    for (const auto& [ssid, value] : g_mapWifiNetworks)
        keys.push_back(Utf8(ssid));
    return keys;
}

// Gives the position in the map's iteration order, which is the index `WzcConnectNetwork` takes,
// or -1 when the name is absent. With Alpha, alpha and beta listed, "alpha" is 1.
int IndexOf(const CString& ssid)
{
    int i = 0;
    for (const auto& [key, value] : g_mapWifiNetworks) {
        if (key == ssid) return i;
        ++i;
    }
    return -1;
}

// Uses `SsidLength` rather than a terminator, since the SSID bytes are not NUL-terminated and may
// hold GBK bytes.
std::string Ssid(const WZC_WLAN_CONFIG& c)
{
    return std::string(reinterpret_cast<const char*>(c.Ssid.Ssid), c.Ssid.SsidLength);
}

// Works on a copy of all 32 bytes. The tests rely on `MaskKeyMaterial` over the stored bytes
// giving back the plain key, tail included.
std::string Unmasked(const WZC_WLAN_CONFIG& c)
{
    BYTE key[32];
    std::memcpy(key, c.KeyMaterial, 32);
    MaskKeyMaterial(key);
    return std::string(reinterpret_cast<const char*>(key), 32);
}

// Reads the debug log from the host side of the temporary image. Tests search it both for
// diagnostics and for leaked keys.
std::string DebugLog(const r8test::TempImage& image)
{
    return r8test::ReadHostFile(image.Host(".platform/debug.log"));
}

class WifiCommands : public ::testing::Test
{
protected:
    // The adapter and network maps are globals that the commands fill and that outlive a test, so
    // each test starts from empty maps. A zero association delay makes joins take effect at once.
    void SetUp() override
    {
        m_image.SetBench("wifi", "associate_delay_ms", "0");
        g_mapWifiAdapters.clear();
        g_mapWifiNetworks.clear();
    }
    // Lists, then connects to the network of that name with `key`.
    void Connect(const CString& ssid, const char* key)
    {
        // The "l" listing runs first so the index matches the current map. The ASSERT only leaves
        // this helper, not the calling test.
        WzcCommand(0, "l");
        const int index = IndexOf(ssid);
        ASSERT_GE(index, 0) << Utf8(ssid);
        WzcConnectNetwork(index, key);
    }
    r8test::TempImage m_image;
};

// "e" enumerates the single bench adapter. "l" orders names by code unit, so "Alpha" (0x41) sorts
// before "alpha" (0x61). Each map value records the numbers as "Privacy=N Auth=N ".
TEST_F(WifiCommands, NetworksAreOrderedByCodeUnitsAndThePreferredNumbersWin)
{
    bench::SetNetwork(1, {.ssid = "beta"});
    bench::SetNetwork(2, {.ssid = "alpha", .privacy = 0});
    bench::SetNetwork(3, {.ssid = "Alpha", .privacy = 4, .auth = 4, .key = "qfw90817"});
    WzcCommand(0, "e");
    ASSERT_EQ(g_mapWifiAdapters.size(), 1u);
    EXPECT_EQ(Utf8(g_mapWifiAdapters.begin()->first), "RT28701");

    WzcCommand(0, "l");
    EXPECT_EQ(NetworkKeys(), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(Utf8(g_mapWifiNetworks[u"alpha"]), "Privacy=0 Auth=0 ");
    EXPECT_EQ(Utf8(g_mapWifiNetworks[u"Alpha"]), "Privacy=4 Auth=4 ");

    // "alpha" in the preferred list as a WPA network: its numbers win, and a
    // connect from the list uses them.
    WirelessAdapter::SetPreferredList({r8test::PreferredConfig("alpha", 4, 4)});
    WzcCommand(0, "l");
    EXPECT_EQ(NetworkKeys(), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(Utf8(g_mapWifiNetworks[u"alpha"]), "Privacy=4 Auth=4 ");
    // Index 1 is "alpha" in the order Alpha, alpha, beta. The new entry goes in front of the one
    // already preferred, making two. Its control flags of 0x13 match what a WPA pass phrase gives
    // in the test below.
    WzcConnectNetwork(1, "12345678");
    const auto list = WirelessAdapter::PreferredList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Ssid(list[0]), "alpha");
    EXPECT_EQ(list[0].Privacy, 4u);
    EXPECT_EQ(list[0].AuthenticationMode, 4u);
    EXPECT_EQ(list[0].dwCtlFlags, 0x13u);
}

// Privacy 0 is WEP, 1 is open, and 4 and 6 are WPA. A WEP key is "index/key" with index 1 to 4,
// stored as 0 to 3. The key part is 5 or 13 characters, or "0x" and 10 or 26 hex digits. Anything
// else is refused and leaves every field zero. "auto" in any case is accepted without key material
// and sets `needsEap`, and for WPA also EAP type 13. WPA phrases must be 8 to 63 characters, so 7
// and 64 fail.
TEST_F(WifiCommands, KeyRulesByPrivacy)
{
    const std::string zeros(32, '\0');
    const std::u16string longPhrase(64, u'k');
    struct Case {
        const char* what;
        ULONG privacy;
        const char16_t* key;
        BOOL accepted;
        BOOL needsEap;
        DWORD flags;
        ULONG keyIndex;
        std::string keyBytes; // unmasked, the first KeyLength bytes; the rest must be 0
        DWORD eapType;
    } cases[] = {
        {"WEP text", 0, u"1/abcde", TRUE, FALSE, 0x1, 0, "abcde", 0},
        {"WEP 13 text", 0, u"3/abcdefghijklm", TRUE, FALSE, 0x1, 2, "abcdefghijklm", 0},
        {"WEP hex, mixed case", 0, u"2/0xA1b2C3d4E5", TRUE, FALSE, 0x1, 1, "\xa1\xb2\xc3\xd4\xe5", 0},
        {"WEP 26 hex", 0, u"4/0x000102030405060708090a0b0c", TRUE, FALSE, 0x1, 3,
         std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 13), 0},
        // From 'G' on a digit reads as its code - 87: "0g" is 0x10.
        {"WEP hex past 'f'", 0, u"1/0x0g00000000", TRUE, FALSE, 0x1, 0, std::string("\x10\0\0\0\0", 5), 0},
        {"WEP without index", 0, u"abcde", FALSE, FALSE, 0, 0, "", 0},
        {"WEP index 5", 0, u"5/abcde", FALSE, FALSE, 0, 0, "", 0},
        {"WEP 4 characters", 0, u"1/abcd", FALSE, FALSE, 0, 0, "", 0},
        {"WEP 9 hex digits", 0, u"1/0x123456789", FALSE, FALSE, 0, 0, "", 0},
        {"WEP auto", 0, u"AuTo", TRUE, TRUE, 0, 0, "", 0},
        {"WPA 7 characters", 4, u"1234567", FALSE, FALSE, 0, 0, "", 0},
        {"WPA 64 characters", 6, longPhrase.c_str(), FALSE, FALSE, 0, 0, "", 0},
        {"WPA auto", 4, u"AUTO", TRUE, TRUE, 0, 0, "", 13},
        {"open ignores the key", 1, u"whatever", TRUE, FALSE, 0, 0, "", 0},
    };
    // Each case starts from a zeroed config with only the privacy set, so every field checked
    // below comes from `WzcSetKey` alone.
    for (const Case& c : cases) {
        WZC_WLAN_CONFIG config{};
        config.Privacy = c.privacy;
        BOOL needsEap = FALSE;
        EXPECT_EQ(WzcSetKey(config, c.key, needsEap), c.accepted) << c.what;
        EXPECT_EQ(needsEap, c.needsEap) << c.what;
        EXPECT_EQ(config.dwCtlFlags, c.flags) << c.what;
        EXPECT_EQ(config.KeyIndex, c.keyIndex) << c.what;
        EXPECT_EQ(config.KeyLength, c.keyBytes.size()) << c.what;
        EXPECT_EQ(config.EapolParams.dwEapType, c.eapType) << c.what;
        // The mask runs over all 32 bytes, the tail beyond the key included.
        const bool masked = c.flags != 0;
        // The expected buffer is the key padded with zeros to 32 bytes. Where no flags are set
        // (refused, auto and open cases), the raw buffer must stay all zero, untouched by any
        // mask.
        std::string want = c.keyBytes + std::string(32 - c.keyBytes.size(), '\0');
        EXPECT_EQ(masked ? Unmasked(config) : std::string(reinterpret_cast<char*>(config.KeyMaterial), 32),
                  masked ? want : zeros)
            << c.what;
    }
}

TEST_F(WifiCommands, PassPhraseGivesTheDerivedKeyAndTheEapFields)
{
    // An 8- and a 63-character phrase, the two ends of the accepted WPA range.
    for (const char16_t* phrase : {u"qfw90817", u"123456789012345678901234567890123456789012345678901234567890123"}) {
        WZC_WLAN_CONFIG config{};
        config.Privacy = 6;
        config.Ssid.SsidLength = 6;
        std::memcpy(config.Ssid.Ssid, "Office", 6);
        // Starts TRUE, so the check below shows that a real phrase clears it.
        BOOL needsEap = TRUE;
        ASSERT_TRUE(WzcSetKey(config, phrase, needsEap));
        EXPECT_FALSE(needsEap);
        BYTE want[32];
        const std::string ansi = CString(phrase).ToAnsi();
        // The expected key comes from the same derivation over the phrase's ANSI bytes, salted
        // with the six SSID bytes.
        WirelessAdapter::PassPhraseToKey(ansi, config.Ssid.Ssid, 6, want);
        EXPECT_EQ(Unmasked(config), std::string(reinterpret_cast<char*>(want), 32));
        EXPECT_EQ(config.KeyLength, 32u);
        EXPECT_EQ(config.dwCtlFlags, 0x13u);
        EXPECT_EQ(config.EapolParams.bEnable8021x, 1);
        EXPECT_EQ(config.EapolParams.dwEapFlags, 0x80000000u);
        EXPECT_EQ(config.EapolParams.dwEapType, 13u);
        EXPECT_EQ(config.WPAMCastCipher, 4u);
    }
}

// The published WPA pass-phrase vectors: the key is PBKDF2-HMAC-SHA1 of the
// phrase over the network name, 4096 rounds, 32 bytes.
TEST(WirelessKeys, PassPhraseGivesThePublishedKeys)
{
    // Each expected key is 64 lowercase hex digits, two per byte of the 32-byte result.
    struct Case {
        const char* phrase;
        const char* ssid;
        const char* key;
    } cases[] = {
        {"password", "IEEE", "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91"},
        {"ThisIsAPassword", "ThisIsASSID", "0dc6e368c20ad8b091d39484626366da2481302443ee8419b473201c1b64a0b6"},
    };
    for (const Case& c : cases) {
        BYTE key[32];
        WirelessAdapter::PassPhraseToKey(c.phrase, reinterpret_cast<const BYTE*>(c.ssid), std::strlen(c.ssid), key);
        // `%02x` gives two lowercase digits per byte, matching the expected strings. `digits`
        // holds those two plus the terminator.
        std::string hex;
        char digits[3];
        for (BYTE b : key) {
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        EXPECT_EQ(hex, c.key) << c.phrase;
    }
}

// The steps share state, so each `listSize` counts everything added so far. A wrong phrase is
// still added but not joined, "auto" in any case returns before the list is touched, and a WEP key
// without an index is added without key material. A key reading "l" is not taken as the listing
// command.
TEST_F(WifiCommands, ConnectJoinsWithTheKeyAndPutsTheNewestFirst)
{
    bench::SetNetwork(1, {.ssid = "Lab", .ip = "192.168.1.23", .dhcpServer = "192.168.1.1"});
    bench::SetNetwork(
        2,
        {.ssid = "Site-WEP", .privacy = 0, .key = "abcde", .keyIndex = 1, .ip = "10.0.0.5", .dhcpServer = "10.0.0.1"});
    bench::SetNetwork(
        3,
        {.ssid = "Office", .privacy = 4, .auth = 4, .key = "qfw90817", .ip = "172.16.5.9", .dhcpServer = "172.16.5.1"});
    struct Step {
        const char16_t* ssid;
        const char* key;
        std::size_t listSize; // after the step
        const char* joined;
    } steps[] = {
        {u"Office", "qfw90818", 1, ""}, // wrong phrase: in the list, not joined
        {u"Office", "auto", 1, ""},     // "auto" stops before the list is touched
        {u"Office", "AUTO", 1, ""},
        {u"Site-WEP", "abcde", 2, ""}, // no index: added without key material
        {u"Site-WEP", "1/abcde", 3, "Site-WEP"},
        {u"Office", "qfw90817", 4, "Office"}, // the newest first
        {u"Lab", "l", 5, "Lab"},              // a key reading "l" is still a key
    };
    for (const Step& s : steps) {
        Connect(s.ssid, s.key);
        const auto list = WirelessAdapter::PreferredList();
        ASSERT_EQ(list.size(), s.listSize) << s.key;
        // Every added entry goes in front, so the first entry is always the network of the current
        // step.
        EXPECT_EQ(Ssid(list[0]), Utf8(s.ssid)) << s.key;
        const auto joined = WirelessAdapter::Association();
        EXPECT_EQ(joined ? joined->ssid : std::string(), s.joined) << s.key;
    }
    // The WEP entry without a usable key carries no key material.
    const auto list = WirelessAdapter::PreferredList();
    // After the seven steps the list runs Lab, Office, Site-WEP with its key, Site-WEP without
    // one, then the first Office. The second from the end is the keyless WEP entry.
    const WZC_WLAN_CONFIG& keyless = list[list.size() - 2];
    EXPECT_EQ(Ssid(keyless), "Site-WEP");
    EXPECT_EQ(keyless.dwCtlFlags, 0u);
    EXPECT_EQ(keyless.KeyLength, 0u);
    // Connecting again to the same network adds it once more.
    Connect(u"Lab", "x");
    EXPECT_EQ(WirelessAdapter::PreferredList().size(), 6u);
    EXPECT_EQ(Ssid(WirelessAdapter::PreferredList()[1]), "Lab");
}

TEST_F(WifiCommands, ChineseNetworkNameIsJoinedWithItsOwnBytesAsSalt)
{
    // The bench network is named with GBK bytes. The listing shows the name decoded, while the
    // preferred entry and the association must carry the raw GBK bytes.
    const std::string gbk = platform::text::WideToGbk(u"测试网络");
    bench::SetNetwork(
        1,
        {.ssid = gbk, .privacy = 6, .auth = 4, .key = "qfw90817", .ip = "192.168.8.20", .dhcpServer = "192.168.8.1"});
    WzcCommand(0, "l");
    EXPECT_EQ(NetworkKeys(), (std::vector<std::string>{"测试网络"}));
    // Index 0, since this is the only network listed.
    WzcConnectNetwork(0, "qfw90817");
    const auto list = WirelessAdapter::PreferredList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Ssid(list[0]), gbk);
    const auto joined = WirelessAdapter::Association();
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->ssid, gbk);
}

// Drives accepted and refused WEP forms, an accepted and a too-short WPA phrase, and the
// option-list form of the connect. The log must hold the diagnostics around them but none of the
// secrets, and no network map value may hold the WEP key either.
TEST_F(WifiCommands, KeysAreNeverWrittenToTheConsoleOutput)
{
    bench::SetNetwork(1, {.ssid = "Site-WEP", .privacy = 0, .key = "zq7xk", .keyIndex = 1});
    bench::SetNetwork(2, {.ssid = "Office", .privacy = 4, .auth = 4, .key = "Secret-Phrase-91"});
    WirelessAdapter::SetPreferredList({});
    // Accepted keys, refused ones and the connect's diagnostics around them.
    for (const char* key : {"1/zq7xk", "zq7xk", "9/zq7xk", "1/0xzq7xk"})
        Connect(u"Site-WEP", key);
    for (const char* key : {"Secret-Phrase-91", "Secret7"})
        Connect(u"Office", key);
    std::vector<CString> usage{u"-LLLL", u"-ssid", u"Office", u"-key", u"Secret-Phrase-91", u"-ex"};
    WzcConnect(usage);
    const std::string log = DebugLog(m_image);
    EXPECT_NE(log.find("adding Office to the top of [Preferred Networks]"), std::string::npos) << log;
    EXPECT_NE(log.find("invalid key index"), std::string::npos) << log;
    EXPECT_NE(log.find("WPA-PSK/TKIP key should be 8-63 char long string"), std::string::npos) << log;
    for (const char* secret : {"zq7xk", "Secret-Phrase-91", "Secret7"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    for (const auto& [ssid, value] : g_mapWifiNetworks)
        EXPECT_EQ(Utf8(value).find("zq7xk"), std::string::npos);
}

TEST_F(WifiCommands, WithoutAnAdapterNothingIsListedOrConnected)
{
    bench::SetNetwork(1, {.ssid = "Lab"});
    WzcCommand(0, "l");
    ASSERT_EQ(g_mapWifiNetworks.size(), 1u);
    // With the adapter gone, "e" and "l" empty both maps, and the connect adds nothing.
    m_image.SetBench("wifi", "present", "0");
    WzcCommand(0, "e");
    WzcCommand(0, "l");
    EXPECT_TRUE(g_mapWifiAdapters.empty());
    EXPECT_TRUE(g_mapWifiNetworks.empty());
    WzcConnectNetwork(0, "12345678");
    // Presence comes back before the list is read, so the empty list shows that the connect added
    // nothing.
    m_image.SetBench("wifi", "present", "1");
    EXPECT_TRUE(WirelessAdapter::PreferredList().empty());
    EXPECT_NE(DebugLog(m_image).find("system has no wireless card."), std::string::npos);
}

// `GetAssociatedNetwork` writes only what it can answer. When joined it gives "Lab" and 1. When
// present but not joined the name is left as "saved" with 0. Without an adapter both values stay
// as the caller set them.
TEST_F(WifiCommands, AssociationQueryLeavesTheCallersValuesWhenItCannotAnswer)
{
    bench::SetNetwork(1, {.ssid = "Lab", .ip = "192.168.1.23", .dhcpServer = "192.168.1.1"});
    const WZC_WLAN_CONFIG lab = r8test::PreferredConfig("Lab");
    struct Case {
        const char* what;
        const char* present;
        bool join;
        const char* ssid;
        int associated;
    } cases[] = {
        {"associated", "1", true, "Lab", 1},
        {"not associated", "1", false, "saved", 0},
        {"no adapter", "0", true, "saved", -1},
    };
    for (const Case& c : cases) {
        m_image.SetBench("wifi", "present", "1");
        // The preferred list is set while the adapter is present, and only then is presence
        // switched to the case's value.
        WirelessAdapter::SetPreferredList(c.join ? std::vector<WZC_WLAN_CONFIG>{lab} : std::vector<WZC_WLAN_CONFIG>{});
        m_image.SetBench("wifi", "present", c.present);
        CString ssid = u"saved";
        int associated = -1;
        GetAssociatedNetwork(ssid, associated);
        EXPECT_EQ(Utf8(ssid), c.ssid) << c.what;
        EXPECT_EQ(associated, c.associated) << c.what;
    }
}

} // namespace
