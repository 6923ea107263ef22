// The battery indicator on the window system: size, shape and pictures by style,
// the monitor's levels arriving as posted messages, and WM_LOW_BATTERY on a
// repeated low level.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/BatteryCtrl.h"
#include "platform/base/BenchSettings.h"
#include "platform/gdi/Brush.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

using platform::testing::UiSession;

namespace
{

const float kThresholds[6] = {440, 450, 465, 480, 500, 520};

// A top-level owner in a known colour that records WM_LOW_BATTERY.
class COwnerWnd : public CWnd
{
public:
    BOOL Make()
    {
        static CBrush brush;
        if (!brush.GetSafeHandle()) brush.CreateSolidBrush(RGB(255, 0, 255));
        LPCTSTR cls = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(brush.GetSafeHandle()));
        return CreateEx(0, cls, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0);
    }
    LRESULT OnLowBattery(WPARAM wParam, LPARAM)
    {
        lows.push_back(static_cast<int>(wParam));
        return 0;
    }
    std::vector<int> lows;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerWnd, CWnd)
ON_MESSAGE(WM_LOW_BATTERY, OnLowBattery)
END_MESSAGE_MAP()

class BatteryCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = ui.Image().Root() + "/Flash Disk/V8Uzoz/Z8Urerir";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/BatteryPartion.ini") << "440,450,465,480,500,520";
        platform::bench::Set("clock", "rate", "2000");
        platform::bench::Set("battery", "sequence", "470");
        ASSERT_TRUE(owner.Make());
    }
    void TearDown() override { owner.DestroyWindow(); }

    UiSession ui;
    COwnerWnd owner;
};

TEST(BatteryCtrlLevel, SetLevelTakesZeroToSixOnly)
{
    struct Case {
        int level, expectedLevel, expectedBitmap;
    };
    const Case cases[] = {{7, 5, 2005}, {-1, 5, 2005}, {6, 6, 2020}, {0, 0, 2000}, {3, 3, 2003}};
    for (const Case& c : cases) {
        CBatteryCtrl ctrl;
        ctrl.SetLevel(c.level);
        EXPECT_EQ(ctrl.GetLevel(), c.expectedLevel) << c.level;
        EXPECT_EQ(ctrl.GetBitmapId(), c.expectedBitmap) << c.level;
    }
}

TEST_F(BatteryCtrlTest, SizeAndPictureByStyleAndTheMonitorWalksTheLevelDown)
{
    struct Case {
        short style;
        int cx, cy, bitmapAtThree;
    };
    const Case cases[] = {{0, 23, 49, 2003}, {1, 49, 23, 2009}, {2, 49, 23, 2015}};
    for (const Case& c : cases) {
        CBatteryCtrl ctrl;
        ASSERT_TRUE(ctrl.Create(c.style, 10, 20, &owner, 77, kThresholds));
        EXPECT_FALSE(ctrl.IsWindowVisible());
        CRect rect;
        ctrl.GetWindowRect(&rect);
        EXPECT_EQ(rect.Width(), c.cx);
        EXPECT_EQ(rect.Height(), c.cy);
        EXPECT_EQ(ctrl.GetDlgCtrlID(), 77);
        // A steady 470 from level 5: 4, then 3 twice.
        EXPECT_TRUE(ui.PumpUntil([&] { return ctrl.GetLevel() == 3; }, 20000));
        EXPECT_EQ(ctrl.GetBitmapId(), c.bitmapAtThree);
        ctrl.DestroyWindow();
    }
}

TEST_F(BatteryCtrlTest, RegionShowsTheOwnerAroundTheBattery)
{
    CBatteryCtrl ctrl;
    ctrl.SetLevel(5);
    ASSERT_TRUE(ctrl.Create(0, 50, 50, &owner, 1, kThresholds));
    ctrl.ShowWindow(SW_SHOW);
    ui.PumpUntilIdle();
    const std::string png = ui.Image().Root() + "/battery.png";
    ASSERT_TRUE(ui.Driver().Screenshot(png));
    QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull());
    const QRgb ownerColour = qRgb(255, 0, 255);
    struct Probe {
        int x, y; // window coordinates
    };
    const Probe probes[] = {{0, 0}, {6, 2}, {16, 2}, {22, 48}, {10, 1}, {10, 30}, {1, 6}};
    const bool expected[] = {true, true, true, true, false, false, false};
    for (std::size_t i = 0; i < std::size(probes); ++i) {
        QRgb pixel = shot.pixel(50 + probes[i].x, 50 + probes[i].y) & 0xFFFFFF;
        EXPECT_EQ(pixel == (ownerColour & 0xFFFFFF), expected[i]) << probes[i].x << "," << probes[i].y;
    }
    ctrl.DestroyWindow();
}

TEST_F(BatteryCtrlTest, LowLevelArrivingTwiceRaisesLowBatteryEachRepeat)
{
    platform::bench::Set("battery", "present", "0");
    CBatteryCtrl ctrl;
    ctrl.Monitor().m_postLevel = [](int) {};
    struct Step {
        int level;
        std::vector<int> lowsAfter;
    };
    const Step steps[] = {{2, {}},     {1, {}},        {1, {1}},       {1, {1, 1}},
                          {0, {1, 1}}, {0, {1, 1, 0}}, {6, {1, 1, 0}}, {0, {1, 1, 0}}};
    ui.Run(
        [&]() -> INT_PTR {
            // Without a converter the monitor reports once and posts nothing.
            ctrl.Create(0, 0, 0, &owner, 1, kThresholds);
            return 0;
        },
        [&](platform::testing::UiDriver& d) {
            d.WaitForMessageBox(u"不能打开ADC1", 5000);
            d.Answer(IDOK);
        });
    for (const Step& s : steps) {
        ctrl.SendMessage(WM_BATTERY_LEVEL, static_cast<WPARAM>(s.level), 0);
        ui.PumpUntilIdle();
        EXPECT_EQ(owner.lows, s.lowsAfter) << s.level;
    }
    EXPECT_EQ(ctrl.GetLevel(), 0);
    EXPECT_EQ(ctrl.GetBitmapId(), 2000);
    ctrl.DestroyWindow();
}

} // namespace
