// "QVX1:": vendor control transfers and the blocking sample read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNames.h"
#include "platform/devices/UsbFrontEnd.h"
#include "tests/support/TempImage.h"

namespace
{

using platform::devices::UsbFrontEnd;

class Usb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_image.SetBench("usb", "present", "1");
        UsbFrontEnd::ResetBoard();
        m_h = platform::devices::OpenDevice(u"QVX1:", 0xC0000000u, 0);
        ASSERT_NE(m_h, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { CloseHandle(m_h); }

    // One transfer as the device-access library builds it; -1 on failure, else the answer byte.
    int Transfer(BYTE type, BYTE request, WORD value, WORD index, WORD length, DWORD* returned = nullptr)
    {
        std::vector<BYTE> buf(8u + length, 0);
        BYTE setup[8] = {type,        request,          BYTE(value),  BYTE(value >> 8),
                         BYTE(index), BYTE(index >> 8), BYTE(length), BYTE(length >> 8)};
        std::memcpy(buf.data(), setup, 8);
        DWORD got = 0;
        DWORD n = static_cast<DWORD>(buf.size());
        if (!DeviceIoControl(m_h, 0x222108, buf.data(), n, buf.data(), n, &got, nullptr)) return -1;
        if (returned) *returned = got;
        return length ? buf[8] : 0;
    }
    void Outb(WORD reg, signed char v) { Transfer(0x40, 1, reg, static_cast<WORD>(static_cast<SHORT>(v)), 0); }

    r8test::TempImage m_image;
    HANDLE m_h = INVALID_HANDLE_VALUE;
};

TEST_F(Usb, ControlTransfers)
{
    m_image.SetBench("usb", "fw_version", "0x23");
    m_image.SetBench("usb", "debug", "7");
    Outb(0xA00F, static_cast<signed char>(0x80)); // travels as wIndex 0xFF80: the low byte is the value
    DWORD returned = 9;
    EXPECT_EQ(Transfer(0x40, 1, 0xA00E, 0x0003, 0, &returned), 0);
    EXPECT_EQ(returned, 0u);
    struct Case {
        WORD value, index;
        int answer;
    } reads[] = {
        {0xA00F, 0, 0x80}, {0xA00E, 0, 3}, {0x1234, 0, 0},
        {0, 1, 0x23},      {0, 2, 7},      {7, 0x1205, 0x12}, // I2C write echoes the byte
        {7, 4, 0x12},                                         // and reads it back
    };
    for (const auto& c : reads) {
        EXPECT_EQ(Transfer(0xC0, 0, c.value, c.index, 1, &returned), c.answer) << c.value << "/" << c.index;
        EXPECT_EQ(returned, 1u);
    }
    auto writes = UsbFrontEnd::RegisterWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (std::pair<WORD, BYTE>{0xA00F, 0x80}));
}

TEST_F(Usb, MalformedAndUnknownRequests)
{
    BYTE buf[16] = {0xC0, 0, 0, 0, 0, 0, 1, 0};
    DWORD returned = 0;
    struct Case {
        DWORD inSize, outSize;
        DWORD error;
    } cases[] = {{9, 10, ERROR_INVALID_PARAMETER}, {7, 7, ERROR_INVALID_PARAMETER}, {8, 8, ERROR_INVALID_PARAMETER}};
    for (const auto& c : cases) {
        EXPECT_FALSE(DeviceIoControl(m_h, 0x222108, buf, c.inSize, buf, c.outSize, &returned, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(Transfer(0xC0, 3, 0, 0, 1), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(Transfer(0xC0, 0, 0, 9, 1), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(Usb, ReadAfterStartDeliversSamples)
{
    for (BYTE v : {0x80, 2, 4, 6, 8, 0})
        Outb(0xE604, static_cast<signed char>(v));
    Outb(0xA00E, 3);
    Outb(0xA00F, 0x5E);
    Outb(0xA004, 60);
    Outb(0xA003, static_cast<signed char>(0xA1));
    Outb(0xA003, static_cast<signed char>(0xF8));
    BYTE zeros[8] = {};
    std::vector<BYTE> samples(4096, 0xEE);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(m_h, 0x222111, zeros, 8, samples.data(), 4096, &returned, nullptr));
    EXPECT_EQ(returned, 4096u);
    for (std::size_t i = 0; i < samples.size(); i += 2)
        ASSERT_LE(samples[i] | (samples[i + 1] << 8), 4095);
    // The acquisition was used up: the next read waits for another start and times out.
    m_image.SetBench("usb", "read_timeout_ms", "30");
    EXPECT_FALSE(DeviceIoControl(m_h, 0x222111, zeros, 8, samples.data(), 4096, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    m_image.SetBench("usb", "short_read", "1");
    Outb(0xA003, static_cast<signed char>(0xF8));
    ASSERT_TRUE(DeviceIoControl(m_h, 0x222111, zeros, 8, samples.data(), 4096, &returned, nullptr));
    EXPECT_EQ(returned, 2048u);
    for (DWORD bad : {0u, 3u, 0x20002u}) {
        std::vector<BYTE> out(bad + 2);
        EXPECT_FALSE(DeviceIoControl(m_h, 0x222111, zeros, 8, out.data(), bad, &returned, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(Usb, CancelEndsABlockedReadOnly)
{
    m_image.SetBench("usb", "read_timeout_ms", "600000");
    DWORD returned = 0;
    // A cancel with no read pending is not kept for the next read.
    EXPECT_TRUE(DeviceIoControl(m_h, 0x222114, nullptr, 0, nullptr, 0, &returned, nullptr));
    BOOL ok = TRUE;
    DWORD error = 0;
    std::thread reader([&] {
        BYTE zeros[8] = {};
        std::vector<BYTE> samples(4096);
        DWORD got = 0;
        ok = DeviceIoControl(m_h, 0x222111, zeros, 8, samples.data(), 4096, &got, nullptr);
        error = GetLastError();
    });
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (UsbFrontEnd::PendingReads() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(UsbFrontEnd::PendingReads(), 1);
    EXPECT_TRUE(DeviceIoControl(m_h, 0x222114, nullptr, 0, nullptr, 0, &returned, nullptr));
    reader.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_TRUE(DeviceIoControl(m_h, 0x222118, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(Transfer(0xC0, 0, 0xA00F, 0, 1), 0);
}

} // namespace
