// The waveform view in a real window: what part of the record it shows, its
// readout texts, the drags that reach the acquisition thread, the cursor pick
// and the button corner, and a screenshot of a measured point.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "acquisition/Sample.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "platform/gdi/GdiQt.h"
#include "platform/resources/DialogStyles.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "records/SonicComponent.h"
#include "records/SonicPoint.h"

namespace
{

// The main dialog's side: counts what the view sends it.
class Owner : public CWnd
{
public:
    // Counts the WM_WAVE_PICK messages that reach the owner.
    int m_nPicks = 0;
    // Counts the WM_SHOW_BUTTON_PANEL messages that reach the owner.
    int m_nPanelShows = 0;
    LRESULT OnPick(WPARAM, LPARAM)
    {
        ++m_nPicks;
        return 0;
    }
    LRESULT OnShowPanel(WPARAM, LPARAM)
    {
        ++m_nPanelShows;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_MESSAGE(WM_WAVE_PICK, OnPick)
ON_MESSAGE(WM_SHOW_BUTTON_PANEL, OnShowPanel)
END_MESSAGE_MAP()

struct OfflineSample : CSample {
};

// Each test gets a visible 640 × 480 popup owner with the view as its child. The view is wired to
// m_info, m_component and m_sample before any point is shown.
class WaveViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480),
                                     nullptr, 0));
        // Client 481 x 210: a plot 480 pixels wide.
        m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 40, 483, 252), &m_owner, 99);
        ASSERT_EQ(m_view.m_rcData.Width(), 480);
        // Picks are forwarded to the owner, and the button panel handle is the owner too, so both
        // counters above see what the view sends.
        m_info.m_hOwnerWnd = m_owner.GetSafeHwnd();
        m_info.m_fZeroTime = 10.0f;
        // The status text is added to the readouts of an invalid point.
        m_info.m_strStatus = u"无效";
        m_view.m_pInfo = &m_info;
        m_view.m_pComponent = &m_component;
        m_view.m_pSample = &m_sample;
        m_view.m_hButtonPanel = m_owner.GetSafeHwnd();
        // The component's 0.4 µs a sample and zero time of 10 make a cursor's time sample × 0.4 −
        // 10.
        m_component.m_fInterval = 0.4f;
        m_component.m_fZeroTime = 10.0f;
        m_component.m_nPointCount = 1;
        m_component.m_nAmplitudeMode = 1;
    }
    void TearDown() override
    {
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
    }

    // A point of n samples: a burst of 50 kHz at 0.4 µs from sample `onset` on.
    void ShowPoint(int n, int onset = 0, float soundTime = 130.0f, SHORT valid = 1)
    {
        CSonicPoint& p = *m_view.m_pPoint;
        p.m_nSampleCount = static_cast<SHORT>(n);
        p.m_arrSamples.SetSize(n);
        // Samples sit at 2048; an onset of 0 leaves the whole record flat at that value.
        for (int i = 0; i < n; ++i) {
            double burst = 0.0;
            if (onset > 0 && i >= onset)
                burst = 900.0 * std::exp(-(i - onset) / 120.0) * std::sin(2.0 * M_PI * (i - onset) / 50.0);
            p.m_arrSamples[i] = static_cast<WORD>(std::lround(2048.0 + burst));
        }
        p.m_nOnset = static_cast<WORD>(onset);
        p.m_nPeak = 900;
        p.m_nGain = 90;
        p.m_fSoundTime = soundTime;
        p.m_fArrivalTime = soundTime + 10.0f;
        // The velocity readout is the distance over the sound time: 200 / 130 gives 1.538 and 200
        // / 125 gives 1.600.
        p.m_fDistance = 200.0f;
        p.m_fAmplitude = 95.5f;
        p.m_nValid = valid;
        // The view recomputes its window, trace and readouts only on Redraw, so the changed point
        // is drawn here.
        m_view.Redraw();
    }
    // Reads the view's off-screen bitmap, the picture it composed, rather than the screen.
    QImage Image() { return platform::gdi::ImageOf(static_cast<HBITMAP>(m_view.m_bmpMem.GetSafeHandle())); }

    platform::testing::UiSession m_ui;
    Owner m_owner;
    CWaveView m_view;
    CWaveInfo m_info;
    CSonicComponent m_component;
    OfflineSample m_sample;
};

TEST_F(WaveViewFixture, ShownPartOfTheRecordAndPan)
{
    const struct {
        int state, samples;
        SHORT pan;
        int first, visible;
        SHORT panAfter;
    } cases[] = {
        {0, 2048, 0, 924, 480, 0},       {1, 2048, 0, 924, 480, 0},     {0, 512, 0, 0, 480, 0},
        {0, 1024, -300, 156, 480, -256}, {0, 1024, 400, 700, 480, 288}, {1, 1024, -300, 412, 480, 0},
        {0, 512, 50, 32, 480, 32},       {0, 512, -5, 0, 480, 0},
    };
    // Idle with 1024 samples, the unpanned window starts at 412 and the pan is held between -256
    // and 288, so -300 starts at 156 and 400 at 700. With 512 samples the pan is held to 0..32, 32
    // being 512 less the 480 visible. While sampling, the pan is set back to 0 and has no effect.
    for (const auto& c : cases) {
        m_info.m_nState = c.state;
        m_view.m_nPan = c.pan;
        ShowPoint(c.samples);
        EXPECT_EQ(m_view.m_nFirst, c.first) << c.state << " " << c.samples << " " << c.pan;
        EXPECT_EQ(m_view.m_nVisible, c.visible);
        EXPECT_EQ(m_view.m_nPan, c.panAfter) << c.state << " " << c.samples << " " << c.pan;
    }
}

TEST_F(WaveViewFixture, TraceReadsOnlyInsideTheRecord)
{
    auto show = [&](int state, int n, SHORT pan) {
        m_info.m_nState = state;
        m_view.m_nPan = pan;
        ShowPoint(n);
        for (int i = 0; i < n; ++i)
            m_view.m_pPoint->m_arrSamples[i] = static_cast<WORD>(1000 + i % 3000);
        // The samples changed after ShowPoint drew, so the view has to draw again to read them.
        m_view.Redraw();
        // One trace point for each of the 480 plot columns.
        ASSERT_EQ(m_view.m_trace.nCount, 480);
    };
    // Sampling: f = 0 shows sample 0 first, then from one sample before f on.
    show(1, 300, 0);
    EXPECT_EQ(m_view.m_nFirst, 0);
    EXPECT_EQ(m_view.m_window[0], 1000.0f);
    // After slot 0, slot k holds sample first + k − 1: slot 5 is sample 4, and slot 301 would be
    // sample 300, one past the 300-sample record.
    EXPECT_EQ(m_view.m_window[5], 1004.0f);
    EXPECT_EQ(m_view.m_window[301], 0.0f) << "past the record: 0";

    // Idle, a short record on a wide plot: the pan arithmetic starts the window
    // 180 samples before the record.
    show(0, 300, 0);
    EXPECT_EQ(m_view.m_nFirst, -180);
    EXPECT_EQ(m_view.m_window[0], 0.0f);
    // With first at -180, slot 181 is sample -180 + 181 − 1 = 0, the record's first.
    EXPECT_EQ(m_view.m_window[181], 1000.0f);

    // A file point with more samples than the display holds, panned forward.
    show(0, 6000, 1000);
    EXPECT_EQ(m_view.m_nFirst, 3900);
    // Slot 196 is sample 3900 + 196 − 1 = 4095, the last of the 4096 buffered.
    EXPECT_EQ(m_view.m_window[196], 1000.0f + 4095 % 3000);
    EXPECT_EQ(m_view.m_window[197], 0.0f) << "nothing is read past the 4096 buffered samples";
}

TEST_F(WaveViewFixture, ReadoutTexts)
{
    const struct {
        float time;
        SHORT valid;
        SHORT show[4];
        const char16_t* texts[4];
    } cases[] = {
        {130.0f, 1, {1, 1, 1, 0}, {u"T130.00", u"V1.538", u"A95.50", u"T0 10.00"}},
        {130.0f, 0, {1, 1, 1, 0}, {u"T130.00 无效", u"V1.538无效", u"A95.50 无效", u"T0 10.00"}},
        {0.0f, 1, {1, 1, 0, 0}, {u"T0.00", u"V∞", u"", u"T0 10.00"}},
        {130.0f, 1, {0, 1, 1, 1}, {u"V1.538", u"A95.50", u"F0.00", u"T0 10.00"}},
        {130.0f, 1, {1, 1, 1, 1}, {u"T130.00", u"V1.538", u"A95.50", u"T0 10.00"}},
    };
    // Three slots take the shown readouts in the order time, velocity, amplitude, frequency, and
    // the fourth always holds the zero time. With all four shown, the frequency gets no slot. A
    // time of 0 gives velocity ∞.
    for (const auto& c : cases) {
        m_info.m_bShowTime = c.show[0];
        m_info.m_bShowVelocity = c.show[1];
        m_info.m_bShowAmplitude = c.show[2];
        m_info.m_bShowFrequency = c.show[3];
        ShowPoint(2048, 1024, c.time, c.valid);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_view.m_strSlots[i], CString(c.texts[i])) << c.time << " slot " << i;
    }
    // The invalid point's texts are red.
    ShowPoint(2048, 1024, 130.0f, 0);
    const QImage image = Image();
    int red = 0;
    // More than 50 pure red pixels in the lower strip from x 89 count as the red texts.
    for (int y = 188; y < 210; ++y)
        for (int x = 89; x < 481; ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF0000) ++red;
    EXPECT_GT(red, 50);
}

// Frame after frame on one view, each step changing one thing the readouts are
// made of (or nothing): the texts are always those of what the view shows now,
// never the last frame's.
TEST_F(WaveViewFixture, ReadoutTextsFollowEachChangeFromFrameToFrame)
{
    m_info.m_nState = 1;
    m_info.m_bShowTime = m_info.m_bShowVelocity = m_info.m_bShowAmplitude = 1;
    const HWND h = m_view.GetSafeHwnd();
    const struct {
        const char* change;
        std::function<void()> apply;
        const char16_t* texts[4];
    } steps[] = {
        {"the first frame", [&] { ShowPoint(2048, 1024, 130.0f); }, {u"T130.00", u"V1.538", u"A95.50", u"T0 10.00"}},
        {"the same frame again",
         [&] { ShowPoint(2048, 1024, 130.0f); },
         {u"T130.00", u"V1.538", u"A95.50", u"T0 10.00"}},
        {"invalid, the same values",
         [&] { ShowPoint(2048, 1024, 130.0f, 0); },
         {u"T130.00 无效", u"V1.538无效", u"A95.50 无效", u"T0 10.00"}},
        {"the status text of another language",
         [&] {
             m_info.m_strStatus = u"Invalid";
             ShowPoint(2048, 1024, 130.0f, 0);
         },
         {u"T130.00 Invalid", u"V1.538Invalid", u"A95.50 Invalid", u"T0 10.00"}},
        {"valid again", [&] { ShowPoint(2048, 1024, 130.0f); }, {u"T130.00", u"V1.538", u"A95.50", u"T0 10.00"}},
        {"no time", [&] { ShowPoint(2048, 1024, 0.0f); }, {u"T0.00", u"V∞", u"A95.50", u"T0 10.00"}},
        {"no time, invalid",
         [&] { ShowPoint(2048, 1024, 0.0f, 0); },
         {u"T0.00 Invalid", u"V∞Invalid", u"A95.50 Invalid", u"T0 10.00"}},
        {"a time below zero", [&] { ShowPoint(2048, 1024, -0.5f); }, {u"T-0.50", u"V-400.000", u"A95.50", u"T0 10.00"}},
        {"another time", [&] { ShowPoint(2048, 1024, 125.0f); }, {u"T125.00", u"V1.600", u"A95.50", u"T0 10.00"}},
        {"the amplitude alone shown",
         [&] {
             m_info.m_bShowTime = m_info.m_bShowVelocity = 0;
             ShowPoint(2048, 1024, 125.0f);
         },
         {u"A95.50", u"", u"", u"T0 10.00"}},
        {"the frequency beside it",
         [&] {
             m_info.m_bShowFrequency = 1;
             ShowPoint(2048, 1024, 125.0f);
         },
         {u"A95.50", u"F0.00", u"", u"T0 10.00"}},
        {"all four shown",
         [&] {
             m_info.m_bShowTime = m_info.m_bShowVelocity = 1;
             ShowPoint(2048, 1024, 125.0f);
         },
         {u"T125.00", u"V1.600", u"A95.50", u"T0 10.00"}},
        {"another zero time",
         [&] {
             m_info.m_fZeroTime = 12.5f;
             ShowPoint(2048, 1024, 125.0f);
         },
         {u"T125.00", u"V1.600", u"A95.50", u"T0 12.50"}},
        {"stopped, the cursor placed",
         [&] {
             // The cursor time is sample 100 × 0.4 − 10, using the component's zero time, while
             // the T0 slot shows m_info's 12.5. 200 / 30 gives V6.667. The amplitude slot is left
             // unchecked.
             m_info.m_nState = 0;
             m_info.m_bDataTaken = 1;
             ShowPoint(512, 100, 125.0f);
             ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, m_view.m_rcData.top + 50));
         },
         {u"T30.00", u"V6.667", nullptr, u"T0 12.50"}},
        {"the point again without the cursor",
         [&] {
             m_info.m_nState = 1;
             ShowPoint(512, 100, 125.0f);
         },
         {u"T125.00", u"V1.600", u"A95.50", u"T0 12.50"}},
    };
    // A slot given as nullptr is not checked for that step.
    for (const auto& step : steps) {
        step.apply();
        for (int i = 0; i < 4; ++i)
            if (step.texts[i]) {
                EXPECT_EQ(m_view.m_strSlots[i], CString(step.texts[i])) << step.change << ", slot " << i;
            }
    }
}

TEST_F(WaveViewFixture, DragsStepDelayAndGainWhileSampling)
{
    const struct {
        int dx, dy; // pointer movement
        SHORT gain;
        LONG expectDelay;
        SHORT expectGain;
    } cases[] = {
        {-10, 0, 26, 10, 26}, {10, 0, 26, -9, 26}, {-20, 0, 26, 0, 26}, {0, -8, 26, 0, 30},
        {0, -8, 199, 0, 200}, {0, 8, 3, 0, 2},     {-3, 1, 26, 0, 26},  {-20, -20, 26, 0, 26},
    };
    m_info.m_nState = 1;
    ShowPoint(2048, 1024);
    // A move to the left raises the delay and a move upward raises the gain. 10 pixels left gives
    // 10 and 10 right gives -9; 8 up adds 4. The gain stops at 200 going up and, from 3 going 8
    // down, at 2. A 20-pixel move left and both diagonal moves leave delay and gain unchanged.
    for (const auto& c : cases) {
        // Both are set again before each case, so each compares one drag from a known start.
        m_sample.SetDelay(0);
        m_sample.SetGain(c.gain);
        const HWND h = m_view.GetSafeHwnd();
        ::SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
        ::SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200 + c.dx, 100 + c.dy));
        EXPECT_EQ(m_sample.GetDelay(), c.expectDelay) << c.dx << "," << c.dy;
        EXPECT_EQ(m_sample.GetGain(), c.expectGain) << c.dx << "," << c.dy;
    }
    // Idle, the same drag changes nothing.
    m_info.m_nState = 0;
    m_view.Redraw();
    ::SendMessage(m_view.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 100));
    // With the state idle, a drag reaches the sample no more.
    EXPECT_EQ(m_sample.GetDelay(), 0);
}

TEST_F(WaveViewFixture, GainBarFollowsTheFullScaleAndLeavesOutBarsTooShort)
{
    ShowPoint(2048, 1024);
    const CRect& d = m_view.m_rcData;
    const int span = d.Height() - 1;
    const struct {
        SHORT full, shortest;
        int length; // of the bar the gain gives
        bool drawn;
    } cases[] = {
        {200, 0, 1, true}, {200, 0, 2, true}, {199, 2, 0, false}, {199, 2, 1, false}, {199, 2, 2, true},
    };
    for (const auto& c : cases) {
        // The least gain that gives the length.
        int gain = 0;
        // The bar length is gain × span / full in integers, span being the plot height less one.
        // The loop finds the least gain giving the wanted length, and the assertion checks that
        // this length is reached exactly.
        while (gain * span / c.full < c.length)
            ++gain;
        ASSERT_EQ(gain * span / c.full, c.length) << c.full << " " << c.length;
        m_view.m_nGainBarFull = c.full;
        m_view.m_nGainBarShortest = c.shortest;
        m_view.m_pPoint->m_nGain = static_cast<SHORT>(gain);
        m_view.Redraw();
        const QImage image = Image();
        // The bar lies inside the data area, whose right edge is the first column past it.
        ASSERT_LE(d.right, image.width());
        ASSERT_LE(d.bottom, image.height());
        int green = 0;
        // Looks for the bar's green, RGB(0, 218, 0), in the 8 columns left of the data area's
        // right edge.
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.right - 8; x < d.right; ++x)
                if (image.pixel(x, y) == platform::gdi::PixelOf(RGB(0, 218, 0))) ++green;
        // With full 200 and shortest 0, even a 1-pixel bar is drawn. With shortest 2, bars of 0
        // and 1 are left out and one of 2 is drawn.
        EXPECT_EQ(green > 0, c.drawn) << c.full << " gain " << gain << " length " << c.length;
    }
}

TEST_F(WaveViewFixture, CursorPickAndItsForwarding)
{
    m_info.m_nState = 0;
    m_info.m_bDataTaken = 1;
    ShowPoint(512, 100);
    const HWND h = m_view.GetSafeHwnd();
    // x 101: sample 100 at 0.4 µs, 40 µs after the trigger, 30 µs after the zero time.
    ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, m_view.m_rcData.top + 50));
    EXPECT_EQ(m_view.m_strSlots[0], CString(u"T30.00"));
    ::SendMessage(h, WM_WAVE_PICK, 0, 0);
    const CSonicPoint& p = *m_view.m_pPoint;
    EXPECT_EQ(p.m_bManualPick, 1);
    EXPECT_EQ(p.m_nPickIndex, 100);
    EXPECT_FLOAT_EQ(p.m_fSoundTime, 30.0f);
    EXPECT_FLOAT_EQ(p.m_fArrivalTime, 40.0f);
    // The tap is 50 pixels below the plot's top, so H / 2 − 50 pixels above its middle, and that
    // height is scaled to 4096 counts over the plot height H.
    EXPECT_EQ(p.m_nPickAmplitude,
              static_cast<WORD>(std::lround((m_view.m_rcData.Height() / 2 - 50) * 4096.0 / m_view.m_rcData.Height())));

    // The cross-hair is drawn by exclusive or: yellow over white is blue.
    const QImage image = Image();
    EXPECT_EQ(image.pixel(101, m_view.m_rcData.top + 10) & 0xFFFFFF, 0x0000FFu);

    // While sampling the point stays as it is, but the owner still hears of it.
    m_info.m_nState = 1;
    ShowPoint(512, 100);
    ::SendMessage(h, WM_WAVE_PICK, 0, 0);
    EXPECT_EQ(m_view.m_pPoint->m_nPickIndex, 100);
    EXPECT_FLOAT_EQ(m_view.m_pPoint->m_fSoundTime, 130.0f);
    // Both picks reach the owner, the idle one and the one while sampling, so the count reaches 2.
    EXPECT_TRUE(m_ui.PumpUntil([&] { return m_owner.m_nPicks == 2; }, 5000));
}

TEST_F(WaveViewFixture, InputFollowsTheSamplingStateWithoutARedraw)
{
    m_info.m_nState = 1;
    ShowPoint(512, 100);
    // Stopped: the owner's state changes, nothing is redrawn.
    m_info.m_nState = 0;
    m_info.m_bDataTaken = 1;
    const HWND h = m_view.GetSafeHwnd();
    ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, m_view.m_rcData.top + 50));
    EXPECT_EQ(m_view.m_strSlots[0], CString(u"T30.00")) << "the tap places the cursor";
    m_sample.SetDelay(0);
    ::SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
    ::SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 100));
    EXPECT_EQ(m_sample.GetDelay(), 0) << "a drag no longer reaches the idle board";
}

TEST_F(WaveViewFixture, NoZeroLineTickBesideTheStartTimeLabel)
{
    for (const int height : {212, 260, 320, 400}) {
        m_view.MoveWindow(0, 40, 483, height);
        ShowPoint(2048, 1024, 47.6f);
        const QImage image = Image();
        const CRect& d = m_view.m_rcData;
        // The zero line's colour is taken at the plot's left edge at mid height. None of the 5 ×
        // 22 pixels beside the start time label may have that colour, at any of the four heights.
        const QRgb axis = image.pixel(d.left + 1, d.top + d.Height() / 2);
        for (int y = d.top + 2; y < d.top + 2 + 22; ++y)
            for (int x = d.left; x < d.left + 5; ++x)
                EXPECT_NE(image.pixel(x, y), axis) << "plot height " << d.Height() << " at " << x << "," << y;
    }
}

TEST_F(WaveViewFixture, CornerTapShowsTheButtonPanel)
{
    ShowPoint(2048, 1024);
    const CRect& d = m_view.m_rcData;
    ::SendMessage(m_view.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.right - 10, d.bottom - 10));
    ::SendMessage(m_view.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.right - 90, d.bottom - 10));
    // The tap 10 pixels in from the bottom right corner shows the panel; the one 90 pixels from
    // the right edge does not.
    EXPECT_TRUE(m_ui.PumpUntil([&] { return m_owner.m_nPanelShows == 1; }, 5000));
    // Lets every queued message run, so a second panel show arriving late would still be counted.
    m_ui.PumpUntilIdle();
    EXPECT_EQ(m_owner.m_nPanelShows, 1);
}

TEST_F(WaveViewFixture, ScreenshotOfAMeasuredPoint)
{
    m_info.m_nState = 0;
    m_info.m_bDataTaken = 1;
    m_view.m_pPoint->SetName(2, 3);
    ShowPoint(2048, 1024, 47.6f);
    ::SendMessage(m_view.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 60));
    ::UpdateWindow(m_owner.GetSafeHwnd());
    const char* dir = std::getenv("R8_BUILD_DIR");
    // The picture goes to screenshots under R8_BUILD_DIR, or under the current directory when that
    // is unset.
    const QString folder = QString::fromUtf8(dir ? dir : ".") + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(m_ui.Driver().Screenshot((folder + "/waveview.png").toStdString()));
    // SetName(2, 3) gives the caption 002-03: the first number in three digits, the second in two.
    EXPECT_EQ(m_view.m_strCaption, CString(u"002-03"));
}

// Where two pictures differ first ("" when they are the same).
std::string FirstDifference(const QImage& a, const QImage& b)
{
    // Checks the sizes first, then scans row by row and reports the first differing pixel, alpha
    // masked off from both values.
    if (a.size() != b.size()) return "the sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(a.pixel(x, y) & 0xFFFFFF) + " instead of " +
                       std::to_string(b.pixel(x, y) & 0xFFFFFF);
    // An empty string for equal pictures, so comparing with "" passes.
    return "";
}

// The view redraws over its last picture; a second view beside it, given the
// same point and readout block and the same cursor and pan input, fills its
// picture whole before every redraw. Step by step through what changes from
// one frame to the next, the two pictures are the same.
TEST_F(WaveViewFixture, AFrameDrawnOverTheLastIsTheSameFrameDrawnWhole)
{
    CWaveView whole;
    whole.Create(nullptr, nullptr, WS_CHILD, CRect(0, 260, 483, 472), &m_owner, 98);
    // Both data areas must match for the pictures to compare pixel by pixel.
    ASSERT_EQ(whole.m_rcData, m_view.m_rcData);
    whole.m_pInfo = &m_info;
    whole.m_pComponent = &m_component;
    whole.m_pSample = &m_sample;
    whole.m_hButtonPanel = m_owner.GetSafeHwnd();
    CWaveView* views[] = {&m_view, &whole};
    // m_view draws over its last picture, while whole clears its picture with DrawBackground
    // before each redraw.
    auto redraw = [&] {
        m_view.Redraw();
        whole.DrawBackground();
        whole.Redraw();
    };
    auto message = [&](UINT msg, WPARAM w = 0, LPARAM l = 0) {
        // whole is cleared before both views handle the same message, so anything m_view's picture
        // keeps from before would show as a difference.
        whole.DrawBackground();
        for (CWaveView* v : views)
            ::SendMessage(v->GetSafeHwnd(), msg, w, l);
    };
    // The point both views show, changed by `change`, then redrawn.
    auto show = [&](const std::function<void(CSonicPoint&)>& change) {
        // The change is made to m_view's point, then the whole point is copied to whole's, so both
        // draw the same data.
        change(*m_view.m_pPoint);
        *whole.m_pPoint = *m_view.m_pPoint;
        redraw();
    };
    auto imageOf = [](CWaveView& v) {
        return platform::gdi::ImageOf(static_cast<HBITMAP>(v.m_bmpMem.GetSafeHandle()));
    };
    int step = 0;
    auto same = [&](const char* what) {
        ++step;
        EXPECT_EQ(FirstDifference(imageOf(m_view), imageOf(whole)), "") << "step " << step << ": " << what;
    };
    auto burst = [](CSonicPoint& p, int n, int onset, double height) {
        p.m_nSampleCount = static_cast<SHORT>(n);
        p.m_arrSamples.SetSize(n);
        for (int i = 0; i < n; ++i) {
            double v = 0.0;
            if (onset > 0 && i >= onset)
                v = height * std::exp(-(i - onset) / 120.0) * std::sin(2.0 * M_PI * (i - onset) / 50.0);
            // Heights such as 5000 around 2048 swing below 0; the clamp holds such values at 0
            // instead of letting the WORD cast wrap them.
            p.m_arrSamples[i] = static_cast<WORD>(std::clamp<long>(std::lround(2048.0 + v), 0, 65535));
        }
        p.m_nOnset = static_cast<WORD>(onset);
    };

    m_info.m_nState = 1;
    show([&](CSonicPoint& p) {
        burst(p, 2048, 1024, 900.0);
        p.SetName(1, 1);
        p.m_nPeak = 900;
        p.m_nGain = 90;
        p.m_fSoundTime = 130.0f;
        p.m_fArrivalTime = 140.0f;
        p.m_fDistance = 200.0f;
        p.m_fAmplitude = 95.5f;
        p.m_nValid = 1;
    });
    same("the first frame");
    show([](CSonicPoint& p) {
        p.m_fSoundTime = 131.2f;
        p.m_fAmplitude = 96.25f;
    });
    same("the time and amplitude readouts change");
    show([&](CSonicPoint& p) { burst(p, 2048, 1030, 300.0); });
    same("a smaller trace");
    show([&](CSonicPoint& p) { burst(p, 2048, 0, 0.0); });
    same("the trace shrinks to a flat line");
    show([&](CSonicPoint& p) {
        burst(p, 2048, 1000, 5000.0);
        p.m_nPeak = 2000;
    });
    same("a trace beyond the plot's top and bottom, the peak mark across the start time");
    show([](CSonicPoint& p) { p.m_nGain = 199; });
    same("the gain bar grows");
    show([](CSonicPoint& p) { p.m_nGain = 3; });
    same("the gain bar shrinks");
    show([](CSonicPoint& p) { p.SetName(1, 2); });
    same("the next point's name");
    show([](CSonicPoint& p) { p.SetName(12, 10); });
    same("the name of a point on another line");
    show([](CSonicPoint& p) { p.m_nDelay = 500; });
    same("the start time's label changes with the delay");
    show([](CSonicPoint& p) { p.m_nValid = 0; });
    same("an invalid point: the readouts in red with the status text");
    m_info.m_strStatus = u"Invalid";
    redraw();
    same("the status text of the other language");
    m_info.m_strStatus = u"无效";
    show([](CSonicPoint& p) { p.m_nValid = 1; });
    same("valid again");
    m_info.m_bShowFrequency = 1;
    m_info.m_bShowTime = 0;
    redraw();
    same("other readouts shown");
    m_info.m_bShowTime = 1;
    m_info.m_bShowFrequency = 0;
    m_info.m_nThreshold = 2000;
    redraw();
    same("threshold lines near the plot's edges, across the start time");
    m_info.m_nThreshold = 192;
    m_info.m_fZoom = 4.0f;
    redraw();
    same("four samples a pixel");
    m_info.m_fZoom = 1.0f;
    m_info.m_nLineWidth = 3;
    redraw();
    same("a pen three pixels wide");
    m_info.m_nLineWidth = 1;
    redraw();
    same("back to a one-pixel pen");
    show([&](CSonicPoint& p) { burst(p, 300, 100, 900.0); });
    same("a short record");

    // Idle with a point taken: the cursor, its keys and the pan.
    m_info.m_nState = 0;
    m_info.m_bDataTaken = 1;
    show([&](CSonicPoint& p) { burst(p, 2048, 1024, 900.0); });
    same("idle");
    for (CWaveView* v : views)
        ::SendMessage(v->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, m_view.m_rcData.top + 60));
    same("the cursor placed");
    for (UINT key : {WM_WAVE_CURSOR_RIGHT, WM_WAVE_CURSOR_RIGHT, WM_WAVE_CURSOR_UP, WM_WAVE_CURSOR_LEFT})
        for (CWaveView* v : views)
            ::SendMessage(v->GetSafeHwnd(), key, 0, 0);
    same("the cursor moved by its keys");
    for (CWaveView* v : views)
        ::SendMessage(v->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, m_view.m_rcData.top + 10));
    same("the cursor across the start time");
    message(WM_WAVE_PAN_FORWARD);
    same("panned forward");
    message(WM_WAVE_PAN_BACK);
    same("panned back");
    redraw();
    same("drawn again after the cursor");
    message(WM_WAVE_RESET);
    same("reset");
    for (CWaveView* v : views)
        v->m_pComponent = &m_component;
    m_info.m_nState = 1;
    show([&](CSonicPoint& p) { burst(p, 2048, 1024, 900.0); });
    same("sampling after the reset");

    // Both views made smaller: nothing of the strip as it was drawn at the old
    // size stands for the new one, neither at once nor at the frame after.
    for (CWaveView* v : views) {
        // Each view's window is resized and then ResizePlot is called. Both must end with the same
        // data area, 397 wide here, for their pictures to compare.
        v->SetWindowPos(nullptr, 0, 0, 401, 182, SWP_NOMOVE | SWP_NOZORDER);
        v->ResizePlot();
    }
    ASSERT_EQ(whole.m_rcData, m_view.m_rcData);
    ASSERT_EQ(m_view.m_rcData.Width(), 397);
    redraw();
    same("a smaller view");
    show([&](CSonicPoint& p) {
        burst(p, 2048, 1000, 5000.0);
        p.m_nGain = 190;
    });
    same("a smaller view, the trace and the gain bar across the readouts");
    whole.DestroyWindow();
}

} // namespace

TEST_F(WaveViewFixture, TheValueLabelIsAWhiteTwentyPixelBoxThatNoRedrawTouches)
{
    ShowPoint(512, 100);
    // The label is read after ShowPoint's redraw, so none of these values comes from drawing.
    const CPlotLabel& label = m_view.m_label;
    EXPECT_EQ(label.crColor, RGB(255, 255, 255));
    EXPECT_EQ(label.rcBox, CRect(0, 0, 20, 20));
    EXPECT_EQ(label.nFormat, 1);
    EXPECT_EQ(label.hFont, nullptr);
    EXPECT_EQ(label.fValue, 0.0f);
    EXPECT_TRUE(label.strText.IsEmpty());
}
