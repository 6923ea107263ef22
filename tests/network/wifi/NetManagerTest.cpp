// The network manager's link test against the simulated adapter, "UIO1:" and
// the IP helper.
#include <gtest/gtest.h>

#include <string>

#include "network/wifi/NetManager.h"
#include "platform/devices/WirelessAdapter.h"
#include "platform/testing/bench/BenchControl.h"
#include "tests/network/wifi/PreferredConfig.h"
#include "tests/support/TempImage.h"

namespace
{

namespace bench = platform::testing;
using platform::devices::WirelessAdapter;

// Replaces the simulated service's preferred list with a single entry for `ssid`. With
// `associate_delay_ms` at 0, the bench adapter then joins the bench network of that name.
void Join(const char* ssid)
{
    WirelessAdapter::SetPreferredList({r8test::PreferredConfig(ssid)});
}

// The cases run in order against one manager, and `Join` only ever adds state. A case with a null
// `join` therefore keeps the list the earlier cases left, and only the first case runs with no
// preferred list at all. An empty adapter name asks about the link in general.
TEST(NetManager, LinkNeedsAConnectedAdapterWithALeaseInItsServersRange)
{
    r8test::TempImage image;
    image.SetBench("wifi", "associate_delay_ms", "0");
    image.SetBench("wifi", "second_adapter", "1");
    bench::SetNetwork(1, {.ssid = "Lab", .ip = "192.168.1.23", .dhcpServer = "192.168.1.1"});
    bench::SetNetwork(2, {.ssid = "Other", .ip = "192.168.1.23", .dhcpServer = "192.168.2.1"});
    bench::SetNetwork(3, {.ssid = "NoServer", .ip = "192.168.1.23", .dhcpServer = ""});
    struct Case {
        const char* what;
        const char* join; // nullptr: no preferred list
        const char* adapter;
        bool connected;
    } cases[] = {
        {"not associated", nullptr, "", false},
        {"lease in the server's /24", "Lab", "", true},
        {"the first binding by name", "Lab", "RT28701", true},
        {"a name that is not the first binding", "Lab", "DM9CE1", false},
        {"server in another /24", "Other", "", false},
        {"no DHCP server", "NoServer", "", false},
    };
    CNetManager manager;
    for (const Case& c : cases) {
        if (c.join) Join(c.join);
        EXPECT_EQ(manager.IsNetworkConnected(c.adapter), c.connected) << c.what;
    }
    CString ip, server;
    manager.GetAdapterAddresses(u"DM9CE1", ip, server);
    EXPECT_EQ(ip, CString(u"192.168.1.200"));
    EXPECT_TRUE(server.IsEmpty());
}

// With `ndisuio` at 0, opening the driver fails and the handle stays `INVALID_HANDLE_VALUE`. Once
// the bench allows it, the next `IsNetworkConnected` opens the handle and reports the link.
TEST(NetManager, WithoutTheDriverTheTestFailsAndTriesAgainNextTime)
{
    r8test::TempImage image;
    image.SetBench("wifi", "associate_delay_ms", "0");
    bench::SetNetwork(1, {.ssid = "Lab", .ip = "192.168.1.23", .dhcpServer = "192.168.1.1"});
    Join("Lab");
    image.SetBench("wifi", "ndisuio", "0");
    CNetManager manager;
    EXPECT_FALSE(manager.IsNetworkConnected(u""));
    EXPECT_EQ(manager.m_hNdisUio, INVALID_HANDLE_VALUE);
    image.SetBench("wifi", "ndisuio", "1");
    EXPECT_TRUE(manager.IsNetworkConnected(u""));
    EXPECT_NE(manager.m_hNdisUio, INVALID_HANDLE_VALUE);
    // `GetNetManager` hands back the same object on every call.
    EXPECT_EQ(&GetNetManager(), &GetNetManager());
}

} // namespace
