// The command set's further commands against the simulated adapter: the
// interface's details, the PMK cache, the preferred list's reset, the timers,
// refresh, the service switch and the connect whose settings come from the
// registry. Each step says what the command writes to the console output and
// what it leaves changed in the adapter.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "network/wifi/WifiCommands.h"
#include "platform/devices/WirelessAdapter.h"
#include "platform/system/DataProtection.h"
#include "platform/system/Registry.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/text/Codepage.h"
#include "tests/network/wifi/PreferredConfig.h"
#include "tests/support/TempImage.h"

namespace
{

namespace bench = platform::testing;
using platform::devices::WirelessAdapter;
using Command = void (*)(std::vector<CString>&);

// Returns the SSID bytes of a configuration, exactly SsidLength of them. Because the length is
// passed explicitly, a name without a NUL terminator is read in full, and a 32-byte name keeps all
// its characters.
std::string ConfigSsid(const WZC_WLAN_CONFIG& c)
{
    return std::string(reinterpret_cast<const char*>(c.Ssid.Ssid), c.Ssid.SsidLength);
}

// Returns the SSID the simulated adapter is associated with, or "" when it has none. Steps compare
// this with "" to check that a command dropped the association.
std::string Joined()
{
    const auto joined = WirelessAdapter::Association();
    return joined ? joined->ssid : std::string();
}

// Returns the preferred list's SSIDs joined by commas in list order, e.g. "Lab,Office" for two
// entries and "" for an empty list. The registry test's expectations rely on the newest entry
// coming first.
std::string PreferredSsids()
{
    std::string list;
    for (const WZC_WLAN_CONFIG& c : WirelessAdapter::PreferredList())
        list += (list.empty() ? "" : ",") + ConfigSsid(c);
    return list;
}

// Each test runs the commands against a temporary image, whose debug log receives the console
// output and whose bench settings shape the simulated adapter.
class WifiServiceCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no association delay, a connect or a service switch shows its result by the next
        // query.
        m_image.SetBench("wifi", "associate_delay_ms", "0");
        // Sets up three networks: open "Lab" at 2412 MHz, WPA "Office" with a key and RSSI -61 at
        // 2484 MHz, and "Far" at 5180 MHz, which the channel table maps to 0.
        bench::SetNetwork(
            1, {.ssid = "Lab", .bssid = "02:00:00:00:00:01", .frequencyKhz = 2412000, .rates = "0x82,0x84,0x8b,0x96"});
        bench::SetNetwork(2, {.ssid = "Office",
                              .privacy = 6,
                              .auth = 4,
                              .rssi = -61,
                              .bssid = "02:00:00:00:00:0a",
                              .key = "qfw90817",
                              .frequencyKhz = 2484000,
                              .rates = "0x0c,0x12,0x6c"});
        bench::SetNetwork(3, {.ssid = "Far", .bssid = "02:00:00:00:00:03", .frequencyKhz = 5180000});
    }
    // What a command writes to the console output.
    std::string Run(Command command, std::vector<CString> args)
    {
        // Returns only the log's growth. The size before the call marks where this command's
        // output starts, so earlier commands' lines never count. For example, a 120-byte log that
        // grows to 160 yields its last 40 bytes.
        const std::size_t before = Log().size();
        command(args);
        return Log().substr(before);
    }
    // Rereads the whole debug log from the host on each call.
    std::string Log() const { return r8test::ReadHostFile(m_image.Host(".platform/debug.log")); }
    r8test::TempImage m_image;
};

// Opens the tool's key under HKEY_CURRENT_USER with full access, creating it when absent. A
// failure is recorded as a test failure, and the null key is still returned.
HKEY ToolKey()
{
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, u"Comm\\WZCTOOL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    return key;
}

// Writes a REG_SZ value whose size counts the terminating NUL: "Office" is 6 characters, so (6 +
// 1) × 2 = 14 bytes.
void SetText(LPCTSTR name, const std::u16string& text)
{
    HKEY key = ToolKey();
    EXPECT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Writes a 4-byte REG_DWORD in the machine's byte order.
void SetNumber(LPCTSTR name, DWORD value)
{
    HKEY key = ToolKey();
    EXPECT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The registry's "key" as stored, "" when absent.
CString StoredKey()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Comm\\WZCTOOL", 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
    char16_t text[1024] = {};
    // Leaves the last character out of the size, so the zero-filled buffer keeps a terminator even
    // when the value fills the rest. The 1024 characters hold at most 1023 plus NUL.
    DWORD size = sizeof text - sizeof(char16_t);
    DWORD type = 0;
    const LONG read = RegQueryValueEx(key, u"key", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    // A failed read, such as a missing value or one too large for the buffer, also yields "".
    return read == ERROR_SUCCESS ? CString(text) : CString();
}

// The steps run in order on one adapter, each starting from what the step before left. For
// example, the cache flushed in one step still shows 0 entries in later ones, and the service is
// switched off and on again before refresh and reset.
TEST_F(WifiServiceCommands, EachCommandWritesWhatItFindsAndChangesTheAdapter)
{
    // Joined to the WPA network, whose key the PMK cache then holds.
    WzcCommand(0, "l");
    WzcConnectNetwork(2, "qfw90817"); // Far, Lab, Office
    // The first step's listing expects Office connected with one PMK cache entry, so the join must
    // hold before any step runs.
    ASSERT_EQ(Joined(), "Office");

    // One command run. `before` prepares the bench; `printed` lists fragments that must appear in
    // this order in the output; `changed` checks the adapter afterwards. An empty function skips
    // its part.
    struct Step {
        const char* what;
        std::function<void()> before;
        Command command;
        std::vector<CString> args;
        std::vector<std::string> printed; // in this order
        std::function<void(const char* what)> changed;
    };
    // Reads the state anew on each call, so a check sees what the step's command left.
    const auto serviceState = [] { return WirelessAdapter::ServiceState(); };
    const Step steps[] = {
        {"details",
         {},
         WzcQueryInterface,
         {u"-LLLL"},
         {"wifi-card = RT28701\n", "description = 802.11 wireless adapter\n", "service = enabled\n",
          "media state = connected\n", "infrastructure mode = 1\nauthentication mode = 4\nprivacy = 6\n",
          "SSID = Office\n", "BSSID = 02:00:00:00:00:0A\n",
          "PMK cache: enable = 1, opportunistic = 0, preauth = 0, entries = 1\n",
          "[Available Networks] SSID List has [3] entries.\n",
          "  [0] MAC = 02:00:00:00:00:01, SSID = Lab, Privacy = 1, Auth = 0, key = none, RSSI = -50 dBm, "
          "infrastructure, Channel = 1, Rates = 1.0 2.0 5.5 11.0\n",
          "  [1] MAC = 02:00:00:00:00:0A, SSID = Office, Privacy = 6, Auth = 4, key = none, RSSI = -61 dBm, "
          "infrastructure, Channel = 14, Rates = 6.0 9.0 54.0\n",
          "  [2] MAC = 02:00:00:00:00:03, SSID = Far, Privacy = 1, Auth = 0, key = none, RSSI = -50 dBm, "
          "infrastructure, Channel = 0, Rates = 1.0 2.0 5.5 11.0 6.0 12.0 24.0 54.0\n",
          "[Preferred Networks] SSID List has [1] entries.\n",
          "  [0] MAC = 00:00:00:00:00:00, SSID = Office, Privacy = 6, Auth = 4, key = present, RSSI = 0 dBm, "
          "infrastructure, Channel = 0, Rates = \n"},
         [](const char* what) { EXPECT_EQ(PreferredSsids(), "Office") << what; }},
        {"cache shown",
         {},
         WzcPmkCache,
         {u"-LLLL"},
         {"PMK cache: enable = 1, opportunistic = 0, preauth = 0, entries = 1\n"},
         [&](const char* what) { EXPECT_EQ(serviceState().pmkCacheFlags, PMKCACHE_ENABLED) << what; }},
        {"cache settings",
         {},
         WzcPmkCache,
         {u"-LLLL", u"-opportunistic", u"1", u"-preauth", u"1"},
         {"PMK cache: enable = 1, opportunistic = 1, preauth = 1, entries = 1\n"},
         [&](const char* what) { EXPECT_EQ(serviceState().pmkCacheFlags, 7u) << what; }},
        {"cache flushed",
         {},
         WzcPmkCache,
         {u"-LLLL", u"-flush"},
         {"PMK cache flushed\n", "PMK cache: enable = 1, opportunistic = 1, preauth = 1, entries = 0\n"},
         [&](const char* what) {
             // Flushing empties the cache's entries but leaves the flags as the step before set
             // them.
             EXPECT_TRUE(serviceState().pmkCache.empty()) << what;
             EXPECT_EQ(serviceState().pmkCacheFlags, 7u) << what;
         }},
        {"cache off",
         {},
         WzcPmkCache,
         {u"-LLLL", u"-enable", u"0", u"-preauth", u"0"},
         {"PMK cache: enable = 0, opportunistic = 1, preauth = 0, entries = 0\n"},
         [&](const char* what) { EXPECT_EQ(serviceState().pmkCacheFlags, PMKCACHE_OPPORTUNISTIC) << what; }},
        {"cache bad value",
         {},
         WzcPmkCache,
         {u"-LLLL", u"-flush", u"-enable", u"on"},
         {"invalid value for -enable: 0 or 1\n"},
         [&](const char* what) { EXPECT_EQ(serviceState().pmkCacheFlags, PMKCACHE_OPPORTUNISTIC) << what; }},
        {"timers shown",
         {},
         WzcTimers,
         {u"-LLLL"},
         {"tmTr = 3000 ms\ntmTp = 2000 ms\ntmTc = 60000 ms\ntmTf = 60000 ms\n"},
         {}},
        {"timers set",
         {},
         WzcTimers,
         {u"-LLLL", u"-tmTr", u"4294967295", u"-tmTf", u"120000"},
         {"tmTr = 4294967295 ms\ntmTp = 2000 ms\ntmTc = 60000 ms\ntmTf = 120000 ms\n"},
         [&](const char* what) {
             // The largest 32-bit value, 4294967295, is accepted as a millisecond count.
             EXPECT_EQ(serviceState().tmTr, 4294967295u) << what;
             EXPECT_EQ(serviceState().tmTf, 120000u) << what;
         }},
        {"timer bad value",
         {},
         WzcTimers,
         {u"-LLLL", u"-tmTc", u"5000", u"-tmTp", u"4294967296"},
         {"invalid value for -tmTp: milliseconds 0 to 4294967295\n"},
         [&](const char* what) {
             // One bad value refuses the whole command, so the valid -tmTc 5000 given before it is
             // not applied either. 4294967296 is one past the 32-bit range.
             EXPECT_EQ(serviceState().tmTp, 2000u) << what;
             EXPECT_EQ(serviceState().tmTc, 60000u) << "nothing is set: " << what;
         }},
        {"timer without value",
         {},
         WzcTimers,
         {u"-LLLL", u"-tmTc"},
         {"invalid value for -tmTc: milliseconds 0 to 4294967295\n"},
         [&](const char* what) { EXPECT_EQ(serviceState().tmTc, 60000u) << what; }},
        {"service off",
         {},
         WzcDisableService,
         {u"-LLLL"},
         {"wireless configuration service disabled for RT28701\n"},
         [&](const char* what) {
             // Switching the service off also drops the association.
             EXPECT_FALSE(serviceState().enabled) << what;
             EXPECT_EQ(Joined(), "") << what;
         }},
        {"details switched off",
         {},
         WzcQueryInterface,
         {u"-LLLL"},
         {"service = disabled\n", "media state = disconnected\n", "SSID = <NULL>\n", "BSSID = <INVLID MAC>\n",
          "[Preferred Networks] SSID List has [1] entries.\n"},
         {}},
        {"service on",
         {},
         WzcEnableService,
         {u"-LLLL"},
         {"wireless configuration service enabled for RT28701\n"},
         [&](const char* what) {
             // Once switched back on, the adapter rejoins Office from the preferred list, which
             // was kept while the service was off.
             EXPECT_TRUE(serviceState().enabled) << what;
             EXPECT_EQ(Joined(), "Office") << what;
         }},
        {"refresh",
         [this] { m_image.SetBench("wifi", "associate_delay_ms", "600000"); },
         WzcRefresh,
         {u"-LLLL"},
         {"RT28701 refreshed\n"},
         [this](const char* what) {
             // A 600000 ms (ten-minute) delay was set before the refresh, so the association has
             // not returned when checked. Setting the delay back to zero lets it complete by the
             // next query, which leaves later steps with no delay.
             EXPECT_EQ(Joined(), "") << "the association starts over: " << what;
             m_image.SetBench("wifi", "associate_delay_ms", "0");
             EXPECT_EQ(Joined(), "Office") << what;
         }},
        {"reset",
         {},
         WzcResetPreferred,
         {u"-LLLL"},
         {"[Preferred Networks] emptied: [1] entries removed\n"},
         [](const char* what) {
             // Removing the only preferred entry also leaves the adapter unjoined.
             EXPECT_EQ(PreferredSsids(), "") << what;
             EXPECT_EQ(Joined(), "") << what;
         }},
        {"reset of an empty list",
         {},
         WzcResetPreferred,
         {u"-LLLL"},
         {"[Preferred Networks] emptied: [0] entries removed\n"},
         [](const char* what) { EXPECT_EQ(PreferredSsids(), "") << what; }},
        {"another adapter",
         {},
         WzcQueryInterface,
         {u"-LLLL", u"-c", u"NOSUCH1"},
         {"WZCQueryInterfaceEx() error 0x00000002\n"},
         {}},
        {"another adapter's service",
         {},
         WzcDisableService,
         {u"-LLLL", u"-c", u"NOSUCH1"},
         {"WZCQueryInterfaceEx() error 0x00000002\n"},
         [&](const char* what) { EXPECT_TRUE(serviceState().enabled) << what; }},
    };
    for (const Step& step : steps) {
        if (step.before) step.before();
        // The commands take their arguments by non-const reference, so each const step hands over
        // a copy of its list.
        std::vector<CString> args = step.args;
        const std::size_t before = Log().size();
        step.command(args);
        const std::string printed = Log().substr(before);
        std::size_t at = 0;
        // Fragments are matched in order: `at` moves past each found line, so a fragment printed
        // before the previous one counts as missing. A missing fragment leaves `at` in place, so
        // the remaining ones are still checked.
        for (const std::string& line : step.printed) {
            const std::size_t found = printed.find(line, at);
            EXPECT_NE(found, std::string::npos) << step.what << ": " << line << "\nin:\n" << printed;
            if (found != std::string::npos) at = found + line.size();
        }
        // The step's name is passed in so that each failed check says which step it came from.
        if (step.changed) step.changed(step.what);
    }
}

// With the adapter marked absent, every command, the registry connect included, prints only the
// no-card line, even with -flush given. Afterwards, the preferred list and the service state set
// up before are as they were.
TEST_F(WifiServiceCommands, WithoutAnAdapterTheCommandsChangeNothing)
{
    WirelessAdapter::SetPreferredList({r8test::PreferredConfig("Lab")});
    m_image.SetBench("wifi", "present", "0");
    for (Command command :
         {WzcQueryInterface, WzcPmkCache, WzcResetPreferred, WzcRefresh, WzcDisableService, WzcConnectFromRegistry}) {
        EXPECT_EQ(Run(command, {u"-LLLL", u"-flush"}), "system has no wireless card.\n");
    }
    // Presence is restored first, so the checks read the adapter's kept state.
    m_image.SetBench("wifi", "present", "1");
    EXPECT_EQ(PreferredSsids(), "Lab");
    EXPECT_TRUE(WirelessAdapter::ServiceState().enabled);
}

TEST_F(WifiServiceCommands, TextsOfTheDetails)
{
    // Six bytes print as upper-case hex pairs joined by colons. A length of 5 or a null pointer
    // prints the invalid-MAC text instead.
    const BYTE mac[6] = {0x00, 0x1a, 0xff, 0x0b, 0xc0, 0x09};
    EXPECT_EQ(MacText(mac, 6), CString(u"00:1A:FF:0B:C0:09"));
    EXPECT_EQ(MacText(mac, 5), CString(u"<INVLID MAC>"));
    EXPECT_EQ(MacText(nullptr, 6), CString(u"<INVLID MAC>"));
    EXPECT_EQ(SsidText(reinterpret_cast<const UCHAR*>("Lab"), 3), CString(u"Lab"));
    // An SSID of length 0 prints as <NULL>.
    EXPECT_EQ(SsidText(reinterpret_cast<const UCHAR*>("Lab"), 0), CString(u"<NULL>"));
    // A rate byte's top bit is ignored, as 0x02 and 0x82 both giving 1.0 show. The other seven
    // bits count half megabits per second: 0x8B leaves 11, which is 5.5; 0xFF leaves 127, which is
    // 63.5; 0x80 leaves 0.
    struct Rate {
        BYTE byte;
        const char16_t* text;
    } rates[] = {{0x02, u"1.0"},  {0x82, u"1.0"},  {0x8B, u"5.5"}, {0x16, u"11.0"},
                 {0x6C, u"54.0"}, {0xFF, u"63.5"}, {0x80, u"0.0"}};
    for (const Rate& r : rates)
        EXPECT_EQ(RateText(r.byte), CString(r.text)) << int(r.byte);
    // Frequencies in kHz map in 5 MHz steps from 2412 MHz as channel 1, rounding down, so 2412999
    // stays 1 and 2483000 gives 15. 2484 MHz gives 14. Anything below 2412 MHz or above 2484 MHz,
    // 5 GHz included, gives 0.
    struct Channel {
        ULONG kHz;
        int channel;
    } channels[] = {{2412000, 1},  {2412999, 1}, {2437000, 6}, {2472000, 13}, {2483000, 15},
                    {2484000, 14}, {2411999, 0}, {2485000, 0}, {5180000, 0},  {0, 0}};
    for (const Channel& c : channels)
        EXPECT_EQ(ChannelOfFrequency(c.kHz), c.channel) << c.kHz;
}

// The registry connect, step by step on one registry: a clear key is used once
// and stored protected at once, whatever else is wrong; a protected key is
// used as it stands; no key ever reaches the console output.
TEST_F(WifiServiceCommands, RegistryConnectTakesItsSettingsAndKeepsTheKeyProtected)
{
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"; // 32 characters
    // The network in slot 4 has a 32-character name, so a longer SSID from the registry, cut to
    // 32, matches it.
    bench::SetNetwork(4, {.ssid = longName, .bssid = "02:00:00:00:00:04"});
    // Filled in the loop just before its step; that step's lambda captures it by reference and
    // reads the value set there.
    CString damaged;
    struct Step {
        const char* what;
        std::function<void()> set;
        std::string printed;
        std::string preferred; // the list's SSIDs afterwards, newest first
        std::string joined;
        // The state of the registry's "key" value after the step. Every step expects it absent or
        // protected, never clear.
        enum { Absent, Protected, Clear } stored;
    } steps[] = {
        {"no registry key", [] {}, "registry key HKEY_CURRENT_USER\\Comm\\WZCTOOL not found\n", "", "", Step::Absent},
        {"a key without an SSID", [] { SetText(u"key", u"qfw90817"); }, "no SSID is given\n", "", "", Step::Protected},
        {"WPA with the protected key",
         [] {
             // Values stay in the registry for later steps, so this adds SSID, encryption and
             // authentication to the key the step before stored protected.
             SetText(u"SSID", u"Office");
             SetNumber(u"encryption", 6);
             SetNumber(u"authentication", 4);
         },
         "", "Office", "Office", Step::Protected},
        {"an SSID cut to 32 characters, open",
         [&] {
             // Writes 36 characters, four past what the SSID keeps.
             SetText(u"SSID", CString(longName.c_str()).Str() + u"6789");
             SetNumber(u"encryption", 1);
             SetNumber(u"authentication", 0);
         },
         "adding " + longName + " to the top of [Preferred Networks]\n", longName + ",Office", longName,
         Step::Protected},
        {"adhoc of the wrong type", [] { SetText(u"adhoc", u"1"); },
         "registry value \"adhoc\" of HKEY_CURRENT_USER\\Comm\\WZCTOOL has the wrong type or size\n",
         longName + ",Office", longName, Step::Protected},
        {"ad hoc", [] { SetNumber(u"adhoc", 1); }, "", longName + "," + longName + ",Office", longName,
         Step::Protected},
        {"auto without eap, a clear key again",
         [] {
             SetNumber(u"adhoc", 0);
             SetText(u"SSID", u"Office");
             SetNumber(u"encryption", 4);
             // Writes "AUTO" in clear again. The expectations require it to be stored protected
             // even though the command then refuses for lack of eap.
             SetText(u"key", u"AUTO");
         },
         "need eap-type for this option\n", longName + "," + longName + ",Office", longName, Step::Protected},
        {"auto with eap", [] { SetText(u"eap", u"Tls"); }, "", "Office," + longName + "," + longName + ",Office",
         longName, Step::Protected},
        {"a key that no longer unprotects", [&] { SetText(u"key", damaged.Str()); },
         "the key in HKEY_CURRENT_USER\\Comm\\WZCTOOL cannot be unprotected on this device; it must be entered "
         "again\n",
         "Office," + longName + "," + longName + ",Office", longName, Step::Protected},
    };
    for (Step& step : steps) {
        // The damaged text is built here, after the earlier steps have run.
        if (std::string(step.what) == "a key that no longer unprotects") {
            // A protected text of this device with one sealed character changed.
            damaged = ProtectToText(u"qfw90817");
            ASSERT_FALSE(damaged.IsEmpty());
            std::u16string& text = damaged.Str();
            // Switches the middle character between 'A' and 'B', so it always differs from what it
            // was.
            text[text.size() / 2] = text[text.size() / 2] == u'A' ? u'B' : u'A';
            // The text is still of protected form, so the refusal must come from unprotecting it,
            // not from its shape.
            ASSERT_TRUE(IsProtectedText(damaged));
        }
        step.set();
        const std::string printed = Run(WzcConnectFromRegistry, {u"-LLLL"});
        // An empty expected line is found in any output, so steps with "" leave the printed text
        // unchecked.
        EXPECT_NE(printed.find(step.printed), std::string::npos) << step.what << "\nin:\n" << printed;
        EXPECT_EQ(PreferredSsids(), step.preferred) << step.what;
        EXPECT_EQ(Joined(), step.joined) << step.what;
        const CString stored = StoredKey();
        // A non-empty read stands for a present value.
        EXPECT_EQ(!stored.IsEmpty(), step.stored != Step::Absent) << step.what;
        if (step.stored == Step::Protected) {
            EXPECT_TRUE(IsProtectedText(stored)) << step.what;
        }
    }
    // The list's entries carry what the registry said.
    const auto list = WirelessAdapter::PreferredList();
    // Four entries, newest first: Office from "auto with eap", the ad hoc entry, the open
    // long-named entry, and the WPA Office entry from the first connect.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].EapolParams.dwEapType, 13u) << "auto with eap: 802.1X";
    EXPECT_EQ(list[0].Privacy, 4u);
    EXPECT_EQ(list[1].InfrastructureMode, 0u) << "ad hoc";
    EXPECT_EQ(list[2].InfrastructureMode, 1u);
    EXPECT_EQ(list[3].dwCtlFlags, 0x13u) << "the WPA key from the protected value";
    CString clear;
    // The last step left the damaged text in the registry, so reading it reports Lost.
    EXPECT_EQ(ReadStoredSecret(StoredKey(), clear), StoredSecret::Lost);
    const std::string log = Log();
    // Across all steps, neither the clear key nor the AUTO word reached the console output.
    EXPECT_EQ(log.find("qfw90817"), std::string::npos) << log;
    EXPECT_EQ(log.find("AUTO"), std::string::npos) << log;
}

TEST_F(WifiServiceCommands, RegistryValuesOfAnyShapeAreReadOrRefused)
{
    // Returns the bytes of the UTF-16 units, by default followed by two zero bytes as a
    // terminator: u"Lab" gives 8 bytes.
    const auto text = [](const std::u16string& s, bool terminated = true) {
        std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(s.data()),
                                reinterpret_cast<const BYTE*>(s.data()) + s.size() * 2);
        if (terminated) bytes.insert(bytes.end(), {0, 0});
        return bytes;
    };
    // Returns the value's bytes lowest first, so 0x01020304 gives 04 03 02 01.
    const auto dword = [](DWORD v) { return std::vector<BYTE>{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; };
    struct Value {
        DWORD type;
        std::vector<BYTE> data;
    };
    // Three whole characters and a stray byte; the expected "Lab" shows the odd byte is dropped.
    const std::vector<BYTE> odd = {'L', 0, 'a', 0, 'b', 0, 'x'};
    struct Case {
        const char* what;
        // Values are given through member pointers to WzcToolValues' fields. Fields not listed
        // stay as a default-constructed WzcToolValues leaves them.
        std::vector<std::pair<WzcRegistryValue WzcToolValues::*, Value>> values;
        // Whether WzcToolSettings accepts the values. A three-byte number, an SSID of another
        // type, a key as a number and a missing SSID are refused.
        BOOL read;
        const char16_t* ssid;
        BOOL adhoc;
        ULONG authentication;
        ULONG encryption;
        const char16_t* key;
        BOOL keyInClear;
    } cases[] = {
        {"defaults", {{&WzcToolValues::ssid, {REG_SZ, text(u"Lab")}}}, TRUE, u"Lab", FALSE, 0, 1, u"auto", FALSE},
        {"every value",
         {{&WzcToolValues::ssid, {REG_SZ, text(u"Lab")}},
          {&WzcToolValues::adhoc, {REG_DWORD, dword(2)}},
          {&WzcToolValues::authentication, {REG_DWORD, dword(4)}},
          {&WzcToolValues::encryption, {REG_DWORD, dword(0xFFFFFFFF)}},
          {&WzcToolValues::key, {REG_SZ, text(u"1/abcde")}}},
         TRUE,
         u"Lab",
         TRUE,
         4,
         0xFFFFFFFF,
         u"1/abcde",
         TRUE},
        {"texts end at their NUL or their last whole character",
         {{&WzcToolValues::ssid, {REG_SZ, odd}}, {&WzcToolValues::key, {REG_SZ, text(std::u16string(u"ab\0cd", 5))}}},
         TRUE,
         u"Lab",
         FALSE,
         0,
         1,
         u"ab",
         TRUE},
        {"an empty key is a given key",
         {{&WzcToolValues::ssid, {REG_SZ, text(u"")}}, {&WzcToolValues::key, {REG_SZ, {}}}},
         TRUE,
         u"",
         FALSE,
         0,
         1,
         u"",
         FALSE},
        {"a number of three bytes",
         {{&WzcToolValues::ssid, {REG_SZ, text(u"Lab")}}, {&WzcToolValues::encryption, {REG_DWORD, {4, 0, 0}}}},
         FALSE,
         u"Lab",
         FALSE,
         0,
         1,
         u"auto",
         FALSE},
        {"an SSID as binary, the key still seen in clear",
         {{&WzcToolValues::ssid, {REG_BINARY, text(u"Lab")}}, {&WzcToolValues::key, {REG_SZ, text(u"qfw90817")}}},
         FALSE,
         u"",
         FALSE,
         0,
         1,
         u"qfw90817",
         TRUE},
        {"a key as a number",
         {{&WzcToolValues::ssid, {REG_SZ, text(u"Lab")}}, {&WzcToolValues::key, {REG_DWORD, dword(1)}}},
         FALSE,
         u"",
         FALSE,
         0,
         1,
         u"auto",
         FALSE},
        {"no SSID", {{&WzcToolValues::adhoc, {REG_DWORD, dword(1)}}}, FALSE, u"", FALSE, 0, 1, u"auto", FALSE},
    };
    for (const Case& c : cases) {
        WzcToolValues values;
        // Marks each given value present, with its type and raw bytes.
        for (const auto& [member, value] : c.values) {
            (values.*member).present = TRUE;
            (values.*member).type = value.type;
            (values.*member).data = value.data;
        }
        WzcConnectSettings settings;
        BOOL keyInClear = FALSE;
        EXPECT_EQ(WzcToolSettings(values, settings, keyInClear), c.read) << c.what;
        EXPECT_EQ(keyInClear, c.keyInClear) << c.what;
        EXPECT_EQ(settings.key, CString(c.key)) << c.what;
        // On a refused read only the key and its clear flag are checked, so the binary-SSID case
        // still shows the key read in clear.
        if (!c.read) continue;
        EXPECT_EQ(settings.ssid, CString(c.ssid)) << c.what;
        EXPECT_EQ(settings.adhoc, c.adhoc) << c.what;
        EXPECT_EQ(settings.authentication, c.authentication) << c.what;
        EXPECT_EQ(settings.encryption, c.encryption) << c.what;
    }
}

} // namespace
