// CUsbSample over QVXDll and the simulated USB board: one acquisition per start,
// the register sequence, the bytes requested by mode and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "acquisition/SampleMessages.h"
#include "acquisition/UsbSample.h"
#include "platform/devices/UsbFrontEnd.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/Wnd.h"
#include "tests/support/TempImage.h"

namespace
{

using platform::devices::UsbFrontEnd;

// The thread is driven on the test thread: with no notify window the report
// lands in this thread's queue.
class UsbSample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_image.SetBench("usb", "present", "1");
        m_image.SetBench("usb", "latency_ms", "1");
        UsbFrontEnd::ResetBoard();
        m_sample.m_fInterval = 0.8f;
        m_sample.m_nVoltage = 500;
        m_sample.m_nGain = 80;
        m_sample.m_nLengthBase = 0x120;
        m_sample.m_nLengthOffset = 0x10;
        m_sample.m_nSleepMs = 5;
        ASSERT_TRUE(m_sample.InitInstance());
        Reports(); // what earlier tests of this program left in the queue
    }

    // The WM_FRAME_READY reports waiting in this thread's queue.
    static std::vector<WPARAM> Reports()
    {
        std::vector<WPARAM> reports;
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_FRAME_READY, WM_FRAME_READY, PM_REMOVE))
            reports.push_back(msg.wParam);
        return reports;
    }

    r8test::TempImage m_image;
    CUsbSample m_sample;
};

TEST_F(UsbSample, StartUpCreatesTheLockAndOpensTheDevice)
{
    EXPECT_NE(m_sample.m_pLock, nullptr);
    EXPECT_NE(m_sample.m_hDevice, INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_sample.m_nSampleCount, 1024u);
    EXPECT_EQ(m_sample.m_nStartCode, 0xA1);
    EXPECT_EQ(m_sample.m_nMode, 7u);
}

TEST_F(UsbSample, OneAcquisitionProgramsTheBoardAndReportsTheBlock)
{
    m_sample.Start();
    EXPECT_EQ(Reports(), std::vector<WPARAM>{1});
    EXPECT_EQ(m_sample.m_nDone, 1u);
    const std::vector<std::pair<WORD, BYTE>> expected = {
        {0xE604, 0x80}, {0xE604, 2},    {0xE604, 4},    {0xE604, 6},    {0xE604, 8},    {0xE604, 0},
        {0xA000, 0},    {0xA00E, 4},    {0xA00F, 0x5E}, {0xA001, 0},    {0xA002, 0},    {0xA004, 80},
        {0xA005, 80},   {0xA006, 80},   {0xA007, 0},    {0xA008, 0x30}, {0xA009, 0x01}, {0xA00A, 0x00},
        {0xA00B, 0x04}, {0xA003, 0xA1}, {0xA003, 0xF8}, {0xA000, 0},    {0xA00F, 0},
    };
    EXPECT_EQ(UsbFrontEnd::RegisterWrites(), expected);
    // The samples arrived: the specimen's record is not all zero.
    EXPECT_TRUE(std::any_of(m_sample.m_pSamples, m_sample.m_pSamples + 4096, [](BYTE b) { return b != 0; }));
}

TEST_F(UsbSample, BytesRequestedByModeAndAShortReadReportsTwo)
{
    const struct {
        DWORD mode;
        bool shortRead;
        WPARAM report;
    } cases[] = {{7, false, 1}, {6, false, 1}, {7, true, 2}, {6, true, 2}};
    for (const auto& c : cases) {
        m_image.SetBench("usb", "short_read", c.shortRead ? "1" : "0");
        m_sample.m_nMode = c.mode;
        m_sample.Start();
        EXPECT_EQ(Reports(), std::vector<WPARAM>{c.report}) << c.mode << " " << c.shortRead;
    }
    // More than the driver delivers in one read: refused, reported as failed.
    m_image.SetBench("usb", "short_read", "0");
    m_sample.m_nMode = 7;
    m_sample.m_nSampleCount = 40000;
    m_sample.Start();
    EXPECT_EQ(Reports(), std::vector<WPARAM>{2});
}

TEST_F(UsbSample, GainAndVoltageCodes)
{
    const struct {
        SHORT gain;
        BYTE sent;
    } gains[] = {{250, 200}, {-5, 0}, {0, 0}, {200, 200}, {17, 17}};
    for (const auto& g : gains)
        EXPECT_EQ(CUsbSample::ClampGain(g.gain), g.sent) << g.gain;
    const struct {
        USHORT volts;
        BYTE code;
    } volts[] = {{65, 0x6E}, {250, 0x2E}, {500, 0x5E}, {1000, 0x1E}, {100, 0}};
    for (const auto& v : volts)
        EXPECT_EQ(CUsbSample::VoltageByte(v.volts), v.code) << v.volts;
}

TEST_F(UsbSample, AStartAfterStopDoesNothingUntilReopened)
{
    m_sample.Stop();
    EXPECT_EQ(m_sample.m_hDevice, INVALID_HANDLE_VALUE);
    UsbFrontEnd::ResetBoard();
    m_sample.Start();
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(UsbFrontEnd::RegisterWrites().empty());
    ASSERT_TRUE(m_sample.OpenDevice());
    m_sample.Start();
    EXPECT_EQ(Reports(), std::vector<WPARAM>{1});
}

// The main window's side: what WM_FRAME_READY brought.
class ReportWindow : public CWnd
{
public:
    std::vector<WPARAM> m_reports;

    LRESULT OnFrameReady(WPARAM wParam, LPARAM)
    {
        m_reports.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReportWindow, CWnd)
ON_MESSAGE(WM_FRAME_READY, OnFrameReady)
END_MESSAGE_MAP()

// Started as a program would start it: from its run-time class, suspended, handed
// the window, resumed; its start-up alone makes it ready for a start message.
TEST(UsbSampleThread, StartedThreadAcquiresOnAStartMessage)
{
    platform::testing::UiSession ui;
    r8test::TempImage image;
    image.SetBench("usb", "present", "1");
    UsbFrontEnd::ResetBoard();
    ReportWindow wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // The thread lives as long as the process.
    auto* sample = static_cast<CUsbSample*>(
        AfxBeginThread(RUNTIME_CLASS(CUsbSample), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(sample, nullptr);
    sample->m_hNotifyWnd = wnd.GetSafeHwnd();
    sample->m_fInterval = 0.4f;
    sample->m_nVoltage = 250;
    sample->m_nGain = 300;
    sample->PostThreadMessage(WM_SAMPLE_START, 0, 0);
    sample->ResumeThread();
    ASSERT_TRUE(ui.PumpUntil([&] { return !wnd.m_reports.empty(); }, 20000));
    EXPECT_EQ(wnd.m_reports, std::vector<WPARAM>{1});
    const auto writes = UsbFrontEnd::RegisterWrites();
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<WORD, BYTE>{0xA004, 200}), writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<WORD, BYTE>{0xA00F, 0x2E}), writes.end());
    // Stop clears the control and voltage registers on its way out.
    sample->PostThreadMessage(WM_SAMPLE_STOP, 0, 0);
    ASSERT_TRUE(ui.PumpUntil([&] { return UsbFrontEnd::RegisterWrites().size() == writes.size() + 2; }, 20000));
    wnd.DestroyWindow();
}

} // namespace
