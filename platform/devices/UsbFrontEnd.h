// "QVX1:", the acquisition board attached over USB (absent unless bench.ini
// [usb] present = 1; nothing in the programs starts its thread, the device-access
// library's tests use it). All requests are synchronous.
//
//   0x222108 vendor request: in and out are the same 8 + wLength bytes, the setup
//            {bmRequestType, bRequest, wValue, wIndex, wLength} little-endian, then
//            the data. 0x40/1 writes the low byte of wIndex to board register
//            wValue. 0xC0/0 reads by the selector in wIndex: 0 board register
//            wValue, 1 firmware version, 2 debug byte, 4 I2C register wValue, low
//            byte 5 writes wIndex >> 8 to I2C register wValue and echoes it.
//   0x222111 read samples: 8 zero input bytes, an even output of at most 0x20000
//            bytes. Blocks until an acquisition was started (0xA003 written 0xF8)
//            and [usb] latency_ms passed, then delivers specimen samples (half the
//            request with short_read = 1). FALSE ERROR_TIMEOUT after
//            read_timeout_ms without a start.
//   0x222114 cancel: a pending read ends with FALSE ERROR_OPERATION_ABORTED.
//   0x222118 reset: the board registers back to 0.
//
// The board and its registers are one per process, shared by all handles; any
// thread may call. Every register write is kept for tests and logged as
// "usb-register <address> <value>" in the events log. Times are virtual.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/base/KernelObject.h"

#ifndef ERROR_OPERATION_ABORTED
#define ERROR_OPERATION_ABORTED 995L
#endif

namespace platform::devices
{

class UsbFrontEnd : public KernelObject
{
public:
    static constexpr DWORD kIoctlVendorRequest = 0x222108;
    static constexpr DWORD kIoctlReadSamples = 0x222111;
    static constexpr DWORD kIoctlCancelRead = 0x222114;
    static constexpr DWORD kIoctlReset = 0x222118;

    static std::shared_ptr<KernelObject> Open();

    BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override;

    // For tests: the register writes so far (address, value), oldest first; the
    // number of reads blocked now; back to power-on.
    static std::vector<std::pair<WORD, BYTE>> RegisterWrites();
    static int PendingReads();
    static void ResetBoard();

private:
    BOOL VendorRequest(BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD* returned);
    BOOL ReadSamples(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
};

} // namespace platform::devices
