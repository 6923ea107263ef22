// The wireless adapter: keys, association, the lease and what "UIO1:" and the IP
// helper then report; the service's own settings (switch, PMK cache, timers,
// refresh) and the channel and rates of the networks it sees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNames.h"
#include "platform/devices/WirelessApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "tests/support/TempImage.h"

namespace
{

namespace bench = platform::testing;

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

// A configuration as the program's connect command builds it, masked for the service.
WZC_WLAN_CONFIG Config(const std::string& ssid, ULONG privacy, const std::string& keyBytes, ULONG keyIndex,
                       const char* passPhrase = nullptr)
{
    WZC_WLAN_CONFIG c{};
    c.Length = sizeof c;
    c.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(c.Ssid.Ssid, ssid.data(), ssid.size());
    c.Privacy = privacy;
    c.InfrastructureMode = 1;
    if (passPhrase) {
        WZCPassword2Key(&c, passPhrase);
        c.dwCtlFlags = 0x13;
    } else if (!keyBytes.empty()) {
        c.KeyIndex = keyIndex;
        c.KeyLength = static_cast<ULONG>(keyBytes.size());
        std::memcpy(c.KeyMaterial, keyBytes.data(), keyBytes.size());
        c.dwCtlFlags = 0x1;
    }
    for (int i = 0; i < 32; ++i)
        c.KeyMaterial[i] ^= WZC_KEY_MATERIAL_MASK[(7 * i) % 13];
    return c;
}

void SetPreferred(const std::vector<WZC_WLAN_CONFIG>& configs)
{
    std::vector<BYTE> block(sizeof(WZC_802_11_CONFIG_LIST) + configs.size() * sizeof(WZC_WLAN_CONFIG));
    auto* list = reinterpret_cast<WZC_802_11_CONFIG_LIST*>(block.data());
    list->NumberOfItems = static_cast<ULONG>(configs.size());
    for (std::size_t i = 0; i < configs.size(); ++i)
        list->Config[i] = configs[i];
    INTF_ENTRY_EX entry{};
    std::u16string name = u"RT28701";
    entry.wszGuid = name.data();
    entry.rdStSSIDList = RAW_DATA{static_cast<DWORD>(block.size()), block.data()};
    DWORD out = 0;
    ASSERT_EQ(WZCSetInterfaceEx(nullptr, INTF_PREFLIST, &entry, &out), 0u);
}

// The association as the status strip asks for it: the SSID, or "" when not associated.
std::string AssociatedSsid()
{
    INTF_ENTRY_EX entry{};
    std::u16string name = u"RT28701";
    entry.wszGuid = name.data();
    DWORD flags = 0;
    if (WZCQueryInterfaceEx(nullptr, INTF_ALL, &entry, &flags) != 0) return "?";
    std::string ssid;
    bool bssid = (flags & INTF_BSSID) && entry.rdBSSID.dwDataLen == 6;
    if (bssid && (flags & INTF_SSID)) {
        auto* s = reinterpret_cast<NDIS_802_11_SSID*>(entry.rdSSID.pData);
        ssid.assign(reinterpret_cast<char*>(s->Ssid), s->SsidLength);
    }
    WZCDeleteIntfObjEx(&entry);
    return ssid;
}

class Wireless : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_image.SetBench("wifi", "associate_delay_ms", "0");
        bench::SetNetwork(1, {.ssid = "Lab", .privacy = 1, .ip = "192.168.1.23", .dhcpServer = "192.168.1.1"});
        bench::SetNetwork(2, {.ssid = "Site-WEP",
                              .privacy = 0,
                              .key = "abcde",
                              .keyIndex = 1,
                              .ip = "10.0.0.5",
                              .dhcpServer = "10.0.0.1"});
        bench::SetNetwork(3, {.ssid = "Site-Hex",
                              .privacy = 0,
                              .key = "0x0A1b2C3d4E",
                              .keyIndex = 2,
                              .ip = "10.0.1.5",
                              .dhcpServer = "10.0.1.1"});
        bench::SetNetwork(4, {.ssid = "Office",
                              .privacy = 4,
                              .auth = 4,
                              .key = "qfw90817",
                              .ip = "172.16.5.9",
                              .dhcpServer = "172.16.5.1"});
        bench::SetNetwork(5, {.ssid = "Other", .privacy = 1, .ip = "192.168.2.23", .dhcpServer = "192.168.1.1"});
    }
    r8test::TempImage m_image;
};

TEST(WirelessKeys, PassPhraseDerivationMatchesTheStandardVectors)
{
    WZC_WLAN_CONFIG c{};
    std::memcpy(c.Ssid.Ssid, "IEEE", 4);
    c.Ssid.SsidLength = 4;
    WZCPassword2Key(&c, "password");
    EXPECT_EQ(c.KeyLength, 32u);
    EXPECT_EQ(Hex(c.KeyMaterial, 32), "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
    std::memcpy(c.Ssid.Ssid, "salt", 4);
    WZCPassword2Key(&c, "password"); // RFC 6070, 4096 rounds: the first 20 bytes
    EXPECT_EQ(Hex(c.KeyMaterial, 20), "4b007901b765489abead49d926f721d065a429c1");
}

TEST_F(Wireless, JoinsOnlyWithTheRightKey)
{
    struct Case {
        const char* what;
        WZC_WLAN_CONFIG config;
        const char* joined;
    } cases[] = {
        {"open", Config("Lab", 1, "", 0), "Lab"},
        {"WEP text 1/abcde", Config("Site-WEP", 0, "abcde", 0), "Site-WEP"},
        {"WEP wrong index", Config("Site-WEP", 0, "abcde", 1), ""},
        {"WEP wrong key", Config("Site-WEP", 0, "abcdf", 0), ""},
        {"WEP hex 2/0x..", Config("Site-Hex", 0, std::string("\x0a\x1b\x2c\x3d\x4e", 5), 1), "Site-Hex"},
        {"WPA phrase", Config("Office", 4, "", 0, "qfw90817"), "Office"},
        {"WPA wrong phrase", Config("Office", 4, "", 0, "qfw90818"), ""},
        {"WPA as open", Config("Office", 1, "", 0), ""},
        {"not in range", Config("Nowhere", 1, "", 0), ""},
    };
    for (const auto& c : cases) {
        SetPreferred({c.config});
        EXPECT_EQ(AssociatedSsid(), c.joined) << c.what;
    }
    // The service tries the list in order: a failing first entry leaves the next to join.
    SetPreferred({Config("Office", 4, "", 0, "wrongwrong"), Config("Site-WEP", 0, "abcde", 0)});
    EXPECT_EQ(AssociatedSsid(), "Site-WEP");
}

TEST_F(Wireless, AssociationWaitsForTheDelayAndTheListIsKept)
{
    m_image.SetBench("wifi", "associate_delay_ms", "600000");
    SetPreferred({Config("Lab", 1, "", 0), Config("Lab", 1, "", 0)});
    EXPECT_EQ(AssociatedSsid(), "");
    m_image.SetBench("wifi", "associate_delay_ms", "0");
    EXPECT_EQ(AssociatedSsid(), "Lab");

    INTF_ENTRY_EX entry{};
    std::u16string name = u"RT28701";
    entry.wszGuid = name.data();
    DWORD flags = 0;
    ASSERT_EQ(WZCQueryInterfaceEx(nullptr, INTF_ALL, &entry, &flags), 0u);
    ASSERT_TRUE(flags & INTF_PREFLIST);
    auto* preferred = reinterpret_cast<WZC_802_11_CONFIG_LIST*>(entry.rdStSSIDList.pData);
    EXPECT_EQ(preferred->NumberOfItems, 2u); // duplicates stay
    auto* visible = reinterpret_cast<WZC_802_11_CONFIG_LIST*>(entry.rdBSSIDList.pData);
    EXPECT_EQ(visible->NumberOfItems, 5u);
    EXPECT_EQ(visible->Config[3].Privacy, 4u);
    EXPECT_EQ(visible->Config[3].Length, sizeof(WZC_WLAN_CONFIG));
    WZCDeleteIntfObjEx(&entry);
}

TEST_F(Wireless, EnumerationFollowsTheBench)
{
    INTFS_KEY_TABLE table{};
    ASSERT_EQ(WZCEnumInterfaces(nullptr, &table), 0u);
    ASSERT_EQ(table.dwNumIntfs, 1u);
    EXPECT_EQ(std::u16string(table.pIntfs[0].wszGuid), u"RT28701");
    std::free(table.pIntfs);
    m_image.SetBench("wifi", "enum_error", "1234");
    EXPECT_EQ(WZCEnumInterfaces(nullptr, &table), 1234u);
    m_image.SetBench("wifi", "enum_error", "0");
    m_image.SetBench("wifi", "present", "0");
    ASSERT_EQ(WZCEnumInterfaces(nullptr, &table), 0u);
    EXPECT_EQ(table.dwNumIntfs, 0u);
}

// What the link test sees: binding name, media state, address and DHCP server.
struct Link {
    std::u16string name;
    ULONG media = 99;
    std::string ip, server;
};

Link LinkState()
{
    Link link;
    HANDLE h = platform::devices::OpenDevice(u"UIO1:", 0xC0000000u, 0);
    if (h == INVALID_HANDLE_VALUE) return link;
    BYTE buf[1024] = {};
    NDISUIO_QUERY_BINDING query{};
    DWORD returned = 0;
    if (DeviceIoControl(h, IOCTL_NDISUIO_QUERY_BINDING, &query, sizeof query, buf, sizeof buf, &returned, nullptr)) {
        auto* record = reinterpret_cast<NDISUIO_QUERY_BINDING*>(buf);
        link.name = reinterpret_cast<const char16_t*>(buf + record->DeviceNameOffset);
        NIC_STATISTICS stats{};
        stats.ptcDeviceName = link.name.c_str();
        if (DeviceIoControl(h, IOCTL_NDISUIO_NIC_STATISTICS, nullptr, 0, &stats, sizeof stats, &returned, nullptr) &&
            returned)
            link.media = stats.MediaState;
    }
    CloseHandle(h);
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return link;
    std::vector<BYTE> list(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(list.data());
    if (GetAdaptersInfo(info, &size) != 0) return link;
    for (auto* a = info; a; a = a->Next)
        if (std::u16string(a->AdapterName, a->AdapterName + std::strlen(a->AdapterName)) == link.name) {
            link.ip = a->CurrentIpAddress->IpAddress.String;
            link.server = a->DhcpServer.IpAddress.String;
        }
    return link;
}

TEST_F(Wireless, AddressAndMediaStateAfterJoining)
{
    Link before = LinkState();
    EXPECT_EQ(before.name, u"RT28701");
    EXPECT_EQ(before.media, 1u);
    EXPECT_EQ(before.ip, "0.0.0.0");
    EXPECT_EQ(before.server, "");
    SetPreferred({Config("Lab", 1, "", 0)});
    Link after = LinkState();
    EXPECT_EQ(after.media, 0u);
    EXPECT_EQ(after.ip, "192.168.1.23");
    EXPECT_EQ(after.server, "192.168.1.1");
    SetPreferred({Config("Other", 1, "", 0)}); // a lease from another /24 is still a lease
    EXPECT_EQ(LinkState().ip, "192.168.2.23");
}

TEST_F(Wireless, BindingsAndRefusals)
{
    m_image.SetBench("wifi", "second_adapter", "1");
    HANDLE h = platform::devices::OpenDevice(u"UIO1:", 0xC0000000u, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BYTE buf[1024];
    DWORD returned = 0;
    for (ULONG index : {0u, 1u}) {
        NDISUIO_QUERY_BINDING query{index, 0, 0, 0, 0};
        EXPECT_TRUE(
            DeviceIoControl(h, IOCTL_NDISUIO_QUERY_BINDING, &query, sizeof query, buf, sizeof buf, &returned, nullptr));
    }
    NDISUIO_QUERY_BINDING past{2, 0, 0, 0, 0};
    EXPECT_FALSE(
        DeviceIoControl(h, IOCTL_NDISUIO_QUERY_BINDING, &past, sizeof past, buf, sizeof buf, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    NIC_STATISTICS stats{};
    stats.ptcDeviceName = u"NOSUCH1";
    EXPECT_FALSE(
        DeviceIoControl(h, IOCTL_NDISUIO_NIC_STATISTICS, nullptr, 0, &stats, sizeof stats, &returned, nullptr));
    CloseHandle(h);
    ULONG size = sizeof(IP_ADAPTER_INFO);
    std::vector<BYTE> one(size);
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(one.data()), &size),
              static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 2 * sizeof(IP_ADAPTER_INFO));
    m_image.SetBench("wifi", "ndisuio", "0");
    EXPECT_EQ(platform::devices::OpenDevice(u"UIO1:", 0xC0000000u, 0), INVALID_HANDLE_VALUE);
}

// The adapter's record for `fields`, released again; `flags` the fields filled.
INTF_ENTRY_EX Record(DWORD fields, DWORD& flags)
{
    INTF_ENTRY_EX entry{};
    std::u16string name = u"RT28701";
    entry.wszGuid = name.data();
    flags = 0;
    EXPECT_EQ(WZCQueryInterfaceEx(nullptr, fields, &entry, &flags), 0u);
    INTF_ENTRY_EX copy = entry;
    WZCDeleteIntfObjEx(&entry);
    copy.wszGuid = nullptr;
    copy.wszDescr = nullptr;
    copy.rdSSID = copy.rdBSSID = copy.rdBSSIDList = copy.rdStSSIDList = copy.rdCtrlData = RAW_DATA{0, nullptr};
    return copy;
}

DWORD SetRecord(DWORD fields, DWORD ctlFlags, DWORD pmkFlags)
{
    INTF_ENTRY_EX entry{};
    std::u16string name = u"RT28701";
    entry.wszGuid = name.data();
    entry.dwCtlFlags = ctlFlags;
    entry.dwPMKCacheFlags = pmkFlags;
    DWORD out = 0;
    return WZCSetInterfaceEx(nullptr, fields, &entry, &out);
}

ULONG CachedKeys()
{
    DWORD flags = 0;
    return Record(INTF_PMKCACHE, flags).ulPMKCacheEntries;
}

TEST_F(Wireless, VisibleNetworksCarryTheirChannelAndRates)
{
    bench::SetNetwork(6, {.ssid = "Far", .frequencyKhz = 5180000, .rates = "0x8c, 0x12,0x98"});
    bench::SetNetwork(7, {.ssid = "Odd", .frequencyKhz = 2484000, .rates = "0x82,0x84,300,0x0c"});
    INTF_ENTRY_EX entry{};
    std::u16string name = u"RT28701";
    entry.wszGuid = name.data();
    DWORD flags = 0;
    ASSERT_EQ(WZCQueryInterfaceEx(nullptr, INTF_BSSIDLIST, &entry, &flags), 0u);
    auto* visible = reinterpret_cast<WZC_802_11_CONFIG_LIST*>(entry.rdBSSIDList.pData);
    ASSERT_EQ(visible->NumberOfItems, 7u);
    struct Case {
        ULONG index;
        ULONG kHz;
        std::string rates;
    } cases[] = {
        {0, 2437000, "82848b960c18306c"}, // the defaults
        {5, 5180000, "8c12980000000000"},
        {6, 2484000, "8284000000000000"}, // a rate that is no byte ends the list
    };
    for (const Case& c : cases) {
        const WZC_WLAN_CONFIG& config = visible->Config[c.index];
        EXPECT_EQ(config.Configuration.DSConfig, c.kHz) << c.index;
        EXPECT_EQ(config.Configuration.Length, sizeof(NDIS_802_11_CONFIGURATION));
        EXPECT_EQ(Hex(config.SupportedRates, 8), c.rates) << c.index;
    }
    WZCDeleteIntfObjEx(&entry);
}

// Asked again and again, as the status strip asks every second, the visible
// list is always the bench's of the moment: a network that comes, one whose
// signal changes, one that goes.
TEST_F(Wireless, VisibleNetworksFollowEachChangeOfTheBench)
{
    auto visible = [] {
        INTF_ENTRY_EX entry{};
        std::u16string name = u"RT28701";
        entry.wszGuid = name.data();
        DWORD flags = 0;
        std::string seen;
        if (WZCQueryInterfaceEx(nullptr, INTF_BSSIDLIST, &entry, &flags) == 0 && entry.rdBSSIDList.pData) {
            auto* list = reinterpret_cast<WZC_802_11_CONFIG_LIST*>(entry.rdBSSIDList.pData);
            for (ULONG i = 0; i < list->NumberOfItems; ++i) {
                const WZC_WLAN_CONFIG& c = list->Config[i];
                seen += std::string(reinterpret_cast<const char*>(c.Ssid.Ssid), c.Ssid.SsidLength) + " " +
                        std::to_string(c.Rssi) + ";";
            }
        }
        WZCDeleteIntfObjEx(&entry);
        return seen;
    };
    const std::string five = "Lab -50;Site-WEP -50;Site-Hex -50;Office -50;Other -50;";
    EXPECT_EQ(visible(), five);
    EXPECT_EQ(visible(), five);
    bench::SetNetwork(6, {.ssid = "Far", .rssi = -80});
    EXPECT_EQ(visible(), five + "Far -80;");
    bench::SetNetwork(6, {.ssid = "Far", .rssi = -60});
    EXPECT_EQ(visible(), five + "Far -60;");
    bench::RemoveNetwork(6);
    EXPECT_EQ(visible(), five);
    m_image.SetBench("wifi.net.1", "ssid", "Lab2");
    EXPECT_EQ(visible(), "Lab2 -50;Site-WEP -50;Site-Hex -50;Office -50;Other -50;");
}

TEST_F(Wireless, TimersAreKeptAndOnlyTheNamedOnesChange)
{
    WZC_CONTEXT context{};
    DWORD flags = 0;
    ASSERT_EQ(WZCQueryContext(nullptr, 0, &context, &flags), 0u);
    EXPECT_EQ(context.tmTr, 3000u);
    EXPECT_EQ(context.tmTp, 2000u);
    EXPECT_EQ(context.tmTc, 60000u);
    EXPECT_EQ(context.tmTf, 60000u);
    const WZC_CONTEXT wanted{0, 4294967295u, 1, 2, 30000};
    ASSERT_EQ(WZCSetContext(nullptr, WZC_CONTEXT_CTL_TIMER_TR | WZC_CONTEXT_CTL_TIMER_TF, &wanted, &flags), 0u);
    EXPECT_EQ(flags, WZC_CONTEXT_CTL_TIMER_TR | WZC_CONTEXT_CTL_TIMER_TF);
    ASSERT_EQ(WZCQueryContext(nullptr, 0, &context, &flags), 0u);
    EXPECT_EQ(context.tmTr, 4294967295u);
    EXPECT_EQ(context.tmTp, 2000u);
    EXPECT_EQ(context.tmTc, 60000u);
    EXPECT_EQ(context.tmTf, 30000u);
    EXPECT_NE(r8test::ReadHostFile(m_image.Host(".platform/wifi.service")).find("tmTr 4294967295"), std::string::npos);
    EXPECT_EQ(WZCSetContext(nullptr, WZC_CONTEXT_CTL_TIMER_TP, nullptr, &flags),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Wireless, SwitchedOffTheServiceJoinsNothingAndSwitchedOnStartsOver)
{
    SetPreferred({Config("Lab", 1, "", 0)});
    ASSERT_EQ(AssociatedSsid(), "Lab");
    DWORD flags = 0;
    EXPECT_EQ(Record(INTF_ENABLED, flags).dwCtlFlags, INTFCTL_ENABLED);
    EXPECT_TRUE(flags & INTF_ENABLED);

    ASSERT_EQ(SetRecord(INTF_ENABLED, 0, 0), 0u);
    EXPECT_EQ(Record(INTF_ENABLED, flags).dwCtlFlags, 0u);
    EXPECT_EQ(AssociatedSsid(), "");
    EXPECT_EQ(LinkState().media, 1u);

    m_image.SetBench("wifi", "associate_delay_ms", "600000");
    ASSERT_EQ(SetRecord(INTF_ENABLED, INTFCTL_ENABLED, 0), 0u);
    EXPECT_EQ(AssociatedSsid(), "") << "joins again only after the delay";
    m_image.SetBench("wifi", "associate_delay_ms", "0");
    EXPECT_EQ(AssociatedSsid(), "Lab");
    EXPECT_EQ(LinkState().ip, "192.168.1.23");

    // A refresh starts the association over the same way.
    m_image.SetBench("wifi", "associate_delay_ms", "600000");
    INTF_ENTRY_EX entry{};
    std::u16string name = u"RT28701";
    entry.wszGuid = name.data();
    ASSERT_EQ(WZCRefreshInterfaceEx(nullptr, INTF_ALL, &entry, &flags), 0u);
    EXPECT_EQ(AssociatedSsid(), "");
    m_image.SetBench("wifi", "associate_delay_ms", "0");
    EXPECT_EQ(AssociatedSsid(), "Lab");
    std::u16string other = u"NOSUCH1";
    entry.wszGuid = other.data();
    EXPECT_EQ(WZCRefreshInterfaceEx(nullptr, INTF_ALL, &entry, &flags), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Wireless, PmkCacheHoldsTheKeysOfWpaAssociationsUntilFlushed)
{
    DWORD flags = 0;
    EXPECT_EQ(Record(INTF_PMKCACHE, flags).dwPMKCacheFlags, PMKCACHE_ENABLED);
    EXPECT_TRUE(flags & INTF_PMKCACHE);
    EXPECT_EQ(CachedKeys(), 0u);

    SetPreferred({Config("Lab", 1, "", 0)});
    ASSERT_EQ(AssociatedSsid(), "Lab");
    EXPECT_EQ(CachedKeys(), 0u) << "an open network has no key to cache";

    SetPreferred({Config("Office", 4, "", 0, "qfw90817")});
    ASSERT_EQ(AssociatedSsid(), "Office");
    EXPECT_EQ(CachedKeys(), 1u);
    ASSERT_EQ(AssociatedSsid(), "Office");
    EXPECT_EQ(CachedKeys(), 1u) << "one key per access point";

    // Flushed, the key stays out while the association lasts and comes back with the next.
    const DWORD settings = PMKCACHE_ENABLED | PMKCACHE_OPPORTUNISTIC | PMKCACHE_PREAUTH;
    ASSERT_EQ(SetRecord(INTF_PMKCACHE, 0, settings | PMKCACHE_FLUSH), 0u);
    ASSERT_EQ(AssociatedSsid(), "Office");
    EXPECT_EQ(CachedKeys(), 0u);
    EXPECT_EQ(Record(INTF_PMKCACHE, flags).dwPMKCacheFlags, settings);
    SetPreferred({Config("Office", 4, "", 0, "qfw90817")});
    ASSERT_EQ(AssociatedSsid(), "Office");
    EXPECT_EQ(CachedKeys(), 1u);

    // Switched off, the cache takes nothing.
    ASSERT_EQ(SetRecord(INTF_PMKCACHE, 0, PMKCACHE_FLUSH), 0u);
    SetPreferred({Config("Office", 4, "", 0, "qfw90817")});
    ASSERT_EQ(AssociatedSsid(), "Office");
    EXPECT_EQ(CachedKeys(), 0u);

    // Bits the service does not know are refused and change nothing.
    EXPECT_EQ(SetRecord(INTF_PMKCACHE, 0, PMKCACHE_ENABLED | 0x8), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Record(INTF_PMKCACHE, flags).dwPMKCacheFlags, 0u);
}

} // namespace
