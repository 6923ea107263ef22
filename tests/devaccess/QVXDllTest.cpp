// QVXDll over the simulated "QVX1:": the requests it builds, the read checks and
// the failure values on a bad handle.
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "devaccess/QVXDll.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/devices/UsbFrontEnd.h"
#include "tests/support/TempImage.h"

namespace
{

using platform::devices::UsbFrontEnd;

// Fixture giving each test a temporary image with the usb bench present, a freshly reset simulated
// board and an open handle that TearDown closes.
class QvxDll : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_image.SetBench("usb", "present", "1");
        // Resetting the board between tests empties its register-write log, which is why the first
        // test can expect exactly two entries.
        UsbFrontEnd::ResetBoard();
        m_h = QVX_DeviceOpen();
        ASSERT_NE(m_h, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { QVX_DeviceClose(m_h); }

    r8test::TempImage m_image;
    HANDLE m_h = INVALID_HANDLE_VALUE;
};

TEST_F(QvxDll, RegisterWritesCarryTheSignExtendedValue)
{
    // The signed char cast makes the argument -128, yet the board logs and returns the byte 0x80:
    // only the low eight bits reach the register.
    EXPECT_EQ(QVX_USBOutb(m_h, 0xE604, static_cast<signed char>(0x80)), 0);
    EXPECT_EQ(QVX_USBOutb(m_h, 0xA00F, 2), 0);
    const std::vector<std::pair<WORD, BYTE>> expected = {{0xE604, 0x80}, {0xA00F, 2}};
    EXPECT_EQ(UsbFrontEnd::RegisterWrites(), expected);
    EXPECT_EQ(QVX_USBInb(m_h, 0xE604), 0x80);
    EXPECT_EQ(QVX_USBInb(m_h, 0xA00F), 2);
    // Reset answers true and clears register 0xA00F, as the read of 0 below shows.
    EXPECT_TRUE(QVX_Reset(m_h));
    EXPECT_EQ(QVX_USBInb(m_h, 0xA00F), 0);
}

TEST_F(QvxDll, QueriesAndI2C)
{
    m_image.SetBench("usb", "fw_version", "0x23");
    m_image.SetBench("usb", "debug", "7");
    EXPECT_EQ(QVX_GetFWVer(m_h), 0x23);
    EXPECT_EQ(QVX_Debug(m_h), 7);
    // Value 0x12 to register 7 travels as wIndex 0x1205; the board keeps the byte.
    EXPECT_EQ(QVX_WriteI2C(m_h, 7, 0x12), 0);
    EXPECT_EQ(QVX_ReadI2C(m_h, 7), 0x12);
    EXPECT_EQ(QVX_ReadI2C(m_h, 8), 0);

    BYTE answer = 0;
    // Preset to 99 so the check below proves USBTransfer overwrote it with the one byte moved.
    DWORD transferred = 99;
    // Request 1 with a one-byte data stage returns the firmware version 0x23 set above.
    EXPECT_EQ(USBTransfer(m_h, UsbSetupPacket{0xC0, 0, 0, 1, 1}, &answer, &transferred), 0);
    EXPECT_EQ(answer, 0x23);
    EXPECT_EQ(transferred, 1u);
    // A request the board does not know fails as a whole.
    EXPECT_EQ(USBTransfer(m_h, UsbSetupPacket{0xC0, 0, 0, 3, 1}, &answer, nullptr), -1);
    // A data stage without a buffer is refused before the driver sees it.
    EXPECT_EQ(USBTransfer(m_h, UsbSetupPacket{0xC0, 0, 0, 1, 1}, nullptr, nullptr), -1);
}

TEST_F(QvxDll, BadHandlesGiveTheFailureValues)
{
    // Closing first turns m_h into a stale handle, tested beside INVALID_HANDLE_VALUE and null.
    QVX_DeviceClose(m_h);
    for (HANDLE h : {m_h, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        EXPECT_EQ(QVX_USBInb(h, 0xA000), 0xCC);
        EXPECT_EQ(QVX_GetFWVer(h), 0xFF);
        EXPECT_EQ(QVX_Debug(h), 0xFF);
        EXPECT_EQ(QVX_ReadI2C(h, 1), 0xFF);
        EXPECT_EQ(QVX_USBOutb(h, 0xA000, 1), -1);
        EXPECT_EQ(QVX_WriteI2C(h, 1, 1), -1);
        EXPECT_FALSE(QVX_CancelRead(h));
        EXPECT_FALSE(QVX_Reset(h));
    }
    // Reopened so TearDown closes a live handle instead of closing m_h a second time.
    m_h = QVX_DeviceOpen();
}

TEST_F(QvxDll, ReadAiRefusesBadCountsAndFlag)
{
    // Sized 0x20002 so even the largest refused count fits in the buffer.
    std::vector<BYTE> buffer(0x20002);
    const struct {
        DWORD count;
        int flag;
    } refused[] = {{0, 1}, {1, 1}, {3, 1}, {0x20002, 1}, {4096, 0}};
    for (const auto& c : refused) {
        SetLastError(0);
        DWORD count = c.count;
        EXPECT_EQ(QVX_ReadAI(m_h, buffer.data(), &count, c.flag), 0) << c.count;
        EXPECT_EQ(GetLastError(), QVX_ERROR_INVALID_ARGUMENT);
        // A refused read leaves the caller's count unchanged.
        EXPECT_EQ(count, c.count);
    }
    DWORD count = 16;
    EXPECT_EQ(QVX_ReadAI(m_h, nullptr, &count, 1), 0);
    EXPECT_EQ(QVX_ReadAI(m_h, buffer.data(), nullptr, 1), 0);

    // The largest count is sent: without a started acquisition the driver times
    // out, and the read still answers 1, with a count of 0.
    m_image.SetBench("usb", "read_timeout_ms", "1");
    // 0x20000 passes the checks; with the 1 ms timeout the read returns 1 and sets the count to 0.
    count = 0x20000;
    EXPECT_EQ(QVX_ReadAI(m_h, buffer.data(), &count, 1), 1);
    EXPECT_EQ(count, 0u);
}

TEST_F(QvxDll, ReadAiDeliversAStartedAcquisition)
{
    std::vector<BYTE> buffer(4096, 0xEE);
    // Writing 0xF8 to register 0xA003 starts the simulated acquisition that the read then
    // delivers.
    QVX_USBOutb(m_h, 0xA003, static_cast<signed char>(0xF8));
    // Preset to 5 so the check below shows a successful read clears the last error to 0.
    SetLastError(5);
    DWORD count = 4096;
    EXPECT_EQ(QVX_ReadAI(m_h, buffer.data(), &count, 1), 1);
    EXPECT_EQ(count, 4096u);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_NE(std::vector<BYTE>(buffer.begin(), buffer.end()), std::vector<BYTE>(4096, 0xEE));
}

TEST_F(QvxDll, CancelReadEndsAPendingRead)
{
    std::vector<BYTE> buffer(64);
    DWORD count = 64;
    int result = -1;
    std::thread reader([&] { result = QVX_ReadAI(m_h, buffer.data(), &count, 1); });
    // Waits until the board reports the read pending, so the cancel cannot arrive before the read
    // has started.
    while (UsbFrontEnd::PendingReads() == 0)
        std::this_thread::yield();
    EXPECT_TRUE(QVX_CancelRead(m_h));
    reader.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(count, 0u);
}

} // namespace
