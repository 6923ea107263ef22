// The WiFi and server settings dialog through the real pump, with the
// program's globals and resources, the keyboard's pad bound from each test's
// image and the simulated adapter. The status strip's network flag comes from
// a stand-in main window. The virtual clock stands nearly still, so each
// second of the wait is one step of the test (R8_WIFI_SHOTS names a folder
// that then receives a screenshot of the dialog in each language).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardResource.h"
#include "network/UploadHost.h"
#include "network/screens/IconArea.h"
#include "network/wifi/WifiCommands.h"
#include "network/wifi/WifiDlg.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/WirelessAdapter.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/network/wifi/PreferredConfig.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/MainDialogRun.h"

extern CSysPara g_SysPara;

namespace
{

namespace bench = platform::testing;
using platform::devices::WirelessAdapter;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 30000;

// While it lives the virtual clock stands nearly still, so the wait's seconds
// come only from the test's own steps (the harness's short waits are virtual
// too, so the clock runs normally outside the counted part).
class StillClock
{
public:
    StillClock() { bench::SetClockRate(0.001); }
    ~StillClock() { bench::SetClockRate(1.0); }
    StillClock(const StillClock&) = delete;
    StillClock& operator=(const StillClock&) = delete;
};

// The main window as the WiFi dialog sees it: only its network flag.
class HostWindow : public CWnd, public IUploadHost
{
public:
    int HostNetShown() override { return m_shown && m_shown() ? 1 : 0; }
    CUploadManager* HostUploadManager() override { return nullptr; }
    void UpdateUploadIcons() override {}
    std::function<BOOL()> m_shown;
};

// The status strip's two questions, asked of the simulated adapter.
class ProbedStrip : public CIconArea
{
public:
    using CIconArea::QueryAssociation;
    using CIconArea::QueryLink;
};

class WifiDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r8test::InstallHelperLibraries(ui.Image().Root());
        InstallProgramFolder(kStrengthProgramFolder, TRUE);
        ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
        Language(0);
        g_UiState.m_nScreenWidth = 640;
        g_UiState.m_nScreenHeight = 480;
        ui.Driver().OnUi([] {
            g_UiState.ComputeLayout();
            g_UiState.CreateFonts();
            g_UiState.ApplyColorScheme();
        });
        g_SysPara.m_strSSID = u"Lab";
        g_SysPara.m_strPassword = u"savedkey1";
        g_SysPara.m_strFtpAddress = u"192.168.1.10";
        g_SysPara.m_nChannel = 8000;
        g_SysPara.m_bNoNetPrompt = 0;
        bench::SetNetwork(1, {.ssid = "beta"});
        bench::SetNetwork(2, {.ssid = "Lab", .ip = "192.168.1.23", .dhcpServer = "192.168.1.1"});
        bench::SetNetwork(3, {.ssid = "Alpha", .privacy = 4, .auth = 4, .key = "qfw90817"});
        theApp.m_pMainWnd = &m_host;
    }

    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        Language(0);
        r8test::UnbindHelperLibraries(theApp);
    }

    static void Language(int language)
    {
        g_UiState.SetLanguage(language);
        g_SysPara.m_nLanguage = language;
    }

    // Runs the dialog while `script` drives it; ends it with Cancel when the
    // script leaves it open.
    void Run(const std::function<void(UiDriver&, CWifiDlg&)>& script)
    {
        CWifiDlg* shown = nullptr;
        ui.Run(
            [&] {
                CWifiDlg dlg;
                dlg.SetUploadManager(nullptr);
                shown = &dlg;
                const INT_PTR r = dlg.DoModal();
                shown = nullptr;
                return r;
            },
            [&](UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(CWifiDlg::IDD, kWaitMs));
                CWifiDlg* dlg = nullptr;
                d.OnUi([&] { dlg = shown; });
                script(d, *dlg);
                d.OnUi([&] {
                    if (shown) shown->EndDialog(IDCANCEL);
                });
            });
    }

    static void Close(UiDriver& d, UINT button)
    {
        HWND dialog = d.FindDialog(CWifiDlg::IDD);
        ASSERT_TRUE(d.Tap(CWifiDlg::IDD, button));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(dialog); }, kWaitMs, "dialog closed"));
    }
    // The prompt box's text, answered; "" when none is open.
    static CString TakePrompt(UiDriver& d)
    {
        HWND box = d.FindDialog(CPromptDlg::IDD);
        if (!box) return CString();
        const CString text = d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
        d.Tap(CPromptDlg::IDD, IDOK);
        d.WaitUntil([&] { return !::IsWindow(box); }, kWaitMs, "prompt closed");
        return text;
    }
    // A tap on a typed field, then `text` through the pad's OK (or its Cancel
    // when `accept` is false); the text the pad opened with.
    static CString Type(UiDriver& d, UINT field, const CString& text, bool accept = true)
    {
        EXPECT_TRUE(d.Tap(CWifiDlg::IDD, field));
        EXPECT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
        HWND pad = d.FindDialog(IDD_MAINBOARD);
        const CString opened = d.Text(IDD_MAINBOARD, IDC_PAD_EDIT);
        d.OnUi([&] { ::SetWindowText(d.FindControl(IDD_MAINBOARD, IDC_PAD_EDIT), text); });
        EXPECT_TRUE(d.Tap(IDD_KEYBOARD, accept ? IDC_KEY_OK : IDC_KEY_CANCEL));
        EXPECT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
        return opened;
    }
    // One second of the wait: the timer's next tick, then the count it left.
    static int Tick(UiDriver& d, CWifiDlg& dlg, int expected)
    {
        platform::clock::AdvanceMs(1000);
        int ticks = -1;
        d.WaitUntil(
            [&] {
                d.OnUi([&] { ticks = dlg.m_nWaitTicks; });
                return ticks == expected || d.FindDialog(CPromptDlg::IDD) != nullptr;
            },
            kWaitMs, "tick");
        d.OnUi([&] { ticks = dlg.m_nWaitTicks; });
        return ticks;
    }
    // Connect, and back once its handler has run: the service has the new
    // list (or the prompt is up) and the UI thread is past the handler.
    static void Connect(UiDriver& d)
    {
        const std::size_t before = WirelessAdapter::PreferredList().size();
        ASSERT_TRUE(d.Tap(CWifiDlg::IDD, CWifiDlg::IDC_CONNECT));
        ASSERT_TRUE(d.WaitUntil(
            [&] { return WirelessAdapter::PreferredList().size() > before || d.FindDialog(CPromptDlg::IDD); }, kWaitMs,
            "connect handled"));
        d.OnUi([] {});
    }
    // Whether the wait's timer runs (stopping it when it does).
    static bool TimerRuns(UiDriver& d, CWifiDlg& dlg)
    {
        BOOL running = FALSE;
        d.OnUi([&] { running = dlg.KillTimer(CWifiDlg::kWaitTimer); });
        return running;
    }
    static CString Msg(int n) { return LoadLangMessage(n, g_UiState.m_strLangFile); }

    UiSession ui;
    HostWindow m_host;
};

TEST_F(WifiDlgTest, OpensInBothLanguagesWithTheListsAndTheSavedNetworkMasked)
{
    for (int language : {0, 1}) {
        Language(language);
        Run([&](UiDriver& d, CWifiDlg&) {
            EXPECT_EQ(d.ComboItems(CWifiDlg::IDD, CWifiDlg::IDC_ADAPTER), (std::vector<CString>{u"RT28701"}));
            // The map's order, unsorted in the combo: index n is the n-th network.
            EXPECT_EQ(d.ComboItems(CWifiDlg::IDD, CWifiDlg::IDC_NETWORK),
                      (std::vector<CString>{u"Alpha", u"Lab", u"beta"}));
            EXPECT_EQ(d.ComboText(CWifiDlg::IDD, CWifiDlg::IDC_NETWORK), CString(u"Lab"));
            EXPECT_EQ(d.Text(CWifiDlg::IDD, CWifiDlg::IDC_KEY), CString(u"savedkey1"));
            HWND key = d.FindControl(CWifiDlg::IDD, CWifiDlg::IDC_KEY);
            EXPECT_TRUE(::GetWindowLong(key, GWL_STYLE) & ES_PASSWORD);
            EXPECT_EQ(d.Text(CWifiDlg::IDD, CWifiDlg::IDC_SERVER_ADDRESS), CString(u"192.168.1.10"));
            EXPECT_EQ(d.Text(CWifiDlg::IDD, CWifiDlg::IDC_SERVER_PORT), CString(u"8000"));
            // The template's texts in either language.
            EXPECT_EQ(d.Text(CWifiDlg::IDD, 2023), CString(u"网卡"));
            EXPECT_EQ(d.Text(CWifiDlg::IDD, CWifiDlg::IDC_NO_NET_PROMPT), CString(u"没有网络不再提示"));
            // The WiFi box ends 10 pixels above the server box, which is 3/4 its height.
            const CRect wifi = d.WindowRect(CWifiDlg::IDD, CWifiDlg::IDC_WIFI_GROUP);
            const CRect server = d.WindowRect(CWifiDlg::IDD, CWifiDlg::IDC_SERVER_GROUP);
            EXPECT_EQ(wifi.bottom, server.top - 10);
            EXPECT_EQ(server.Height(), wifi.Height() * 3 / 4);
            if (const char* folder = std::getenv("R8_WIFI_SHOTS"))
                d.Screenshot(std::string(folder) + "/wifi-" + std::to_string(language) + ".png");
        });
    }
    // A saved network that is not in the list: entry 0 and no key.
    g_SysPara.m_strSSID = u"Elsewhere";
    Run([&](UiDriver& d, CWifiDlg&) {
        EXPECT_EQ(d.ComboText(CWifiDlg::IDD, CWifiDlg::IDC_NETWORK), CString(u"Alpha"));
        EXPECT_TRUE(d.Text(CWifiDlg::IDD, CWifiDlg::IDC_KEY).IsEmpty());
    });
}

TEST_F(WifiDlgTest, KeyPadStartsEmptyAndTheSavedNetworkIsNeverChanged)
{
    Run([&](UiDriver& d, CWifiDlg&) {
        // Cancelled: the key stays.
        EXPECT_TRUE(Type(d, CWifiDlg::IDC_KEY, u"ignored", false).IsEmpty());
        EXPECT_EQ(d.Text(CWifiDlg::IDD, CWifiDlg::IDC_KEY), CString(u"savedkey1"));
        // Accepted: it replaces the key.
        EXPECT_TRUE(Type(d, CWifiDlg::IDC_KEY, u"newkey12").IsEmpty());
        EXPECT_EQ(d.Text(CWifiDlg::IDD, CWifiDlg::IDC_KEY), CString(u"newkey12"));
        // The server fields' pads start from their text.
        EXPECT_EQ(Type(d, CWifiDlg::IDC_SERVER_ADDRESS, u"10.1.2.3"), CString(u"192.168.1.10"));
        Close(d, IDOK);
    });
    EXPECT_EQ(g_SysPara.m_strFtpAddress, CString(u"10.1.2.3"));
    EXPECT_EQ(g_SysPara.m_strSSID, CString(u"Lab"));
    EXPECT_EQ(g_SysPara.m_strPassword, CString(u"savedkey1"));
}

TEST_F(WifiDlgTest, ConnectCommitsTheServerFieldsAndAnEmptyKeyStartsNoWait)
{
    Run([&](UiDriver& d, CWifiDlg& dlg) {
        Type(d, CWifiDlg::IDC_SERVER_ADDRESS, u"10.9.8.7");
        Type(d, CWifiDlg::IDC_SERVER_PORT, u"9001");
        ASSERT_TRUE(d.Tap(CWifiDlg::IDD, CWifiDlg::IDC_NO_NET_PROMPT));
        d.OnUi([&] { dlg.SetDlgItemText(CWifiDlg::IDC_KEY, u""); });
        const StillClock still;
        Connect(d);
        EXPECT_EQ(TakePrompt(d), Msg(255));
        EXPECT_FALSE(TimerRuns(d, dlg));
        Close(d, IDCANCEL);
    });
    EXPECT_EQ(g_SysPara.m_strFtpAddress, CString(u"10.9.8.7"));
    EXPECT_EQ(g_SysPara.m_nChannel, 9001);
    EXPECT_EQ(g_SysPara.m_bNoNetPrompt, 1);
    EXPECT_TRUE(WirelessAdapter::PreferredList().empty());
}

TEST_F(WifiDlgTest, TheWaitLooksAtTheNetworkFlagForTwentyOneTicks)
{
    struct Case {
        int shownAt; // the tick on which the flag rises; 0 never
        int promptAt;
        int message;
    } cases[] = {{1, 1, 265}, {5, 5, 265}, {21, 21, 265}, {0, 22, 266}};
    for (const Case& c : cases) {
        Run([&](UiDriver& d, CWifiDlg& dlg) {
            const StillClock still;
            m_host.m_shown = [&] { return c.shownAt > 0 && dlg.m_nWaitTicks >= c.shownAt; };
            Connect(d);
            for (int tick = 1; tick < c.promptAt; ++tick) {
                ASSERT_EQ(Tick(d, dlg, tick), tick) << c.shownAt;
                ASSERT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr) << c.shownAt << " tick " << tick;
            }
            Tick(d, dlg, 0);
            ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs)) << c.shownAt;
            EXPECT_EQ(TakePrompt(d), Msg(c.message)) << c.shownAt;
            // The count starts again and the timer is stopped.
            int ticks = -1;
            d.OnUi([&] { ticks = dlg.m_nWaitTicks; });
            EXPECT_EQ(ticks, 0) << c.shownAt;
            EXPECT_FALSE(TimerRuns(d, dlg)) << c.shownAt;
        });
        m_host.m_shown = nullptr;
    }
}

TEST_F(WifiDlgTest, JoinsAChineseNamedNetworkWithItsKey)
{
    const std::string gbk = platform::text::WideToGbk(u"测试网络");
    bench::SetNetwork(
        4,
        {.ssid = gbk, .privacy = 6, .auth = 4, .key = "qfw90817", .ip = "192.168.8.20", .dhcpServer = "192.168.8.1"});
    m_host.m_shown = [] {
        CString ssid;
        int associated = 0;
        GetAssociatedNetwork(ssid, associated);
        return associated == 1 && !ssid.IsEmpty();
    };
    Run([&](UiDriver& d, CWifiDlg& dlg) {
        const auto items = d.ComboItems(CWifiDlg::IDD, CWifiDlg::IDC_NETWORK);
        const auto at = std::find(items.begin(), items.end(), CString(u"测试网络"));
        ASSERT_NE(at, items.end());
        d.OnUi([&] { dlg.m_cbNetwork.SetCurSel(static_cast<int>(at - items.begin())); });
        Type(d, CWifiDlg::IDC_KEY, u"qfw90817");
        const StillClock still;
        Connect(d);
        // The service associates 2 s after the list was set.
        int tick = 1;
        for (; tick <= 22 && !d.FindDialog(CPromptDlg::IDD); ++tick)
            Tick(d, dlg, tick);
        EXPECT_EQ(TakePrompt(d), Msg(265));
        EXPECT_LE(tick, 4);
        Close(d, IDOK);
    });
    const auto joined = WirelessAdapter::Association();
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->ssid, gbk);
    // The dialog keeps no key: the saved network and its key are as they were.
    EXPECT_EQ(g_SysPara.m_strSSID, CString(u"Lab"));
    EXPECT_EQ(g_SysPara.m_strPassword, CString(u"savedkey1"));
}

TEST_F(WifiDlgTest, StatusStripAsksTheServiceThenTheLinkTest)
{
    const WZC_WLAN_CONFIG lab = r8test::PreferredConfig("Lab");
    bench::Bench::Set("wifi", "associate_delay_ms", "0");
    struct Case {
        const char* what;
        bool join;
        int associated;
        BOOL link;
    } cases[] = {{"not associated", false, 0, FALSE}, {"associated with a lease", true, 1, TRUE}};
    ProbedStrip strip;
    for (const Case& c : cases) {
        WirelessAdapter::SetPreferredList(c.join ? std::vector<WZC_WLAN_CONFIG>{lab} : std::vector<WZC_WLAN_CONFIG>{});
        EXPECT_EQ(strip.QueryAssociation(), c.associated) << c.what;
        EXPECT_EQ(strip.QueryLink(), c.link) << c.what;
    }
}

} // namespace
