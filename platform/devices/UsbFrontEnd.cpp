#include "platform/devices/UsbFrontEnd.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/SignalModel.h"

namespace platform::devices
{
namespace
{

constexpr WORD kStartRegister = 0xA003;
constexpr BYTE kStartValue = 0xF8;

struct UsbBoard {
    std::mutex lock;
    std::condition_variable cv;
    std::map<WORD, BYTE> registers;
    std::map<WORD, BYTE> i2c;
    std::vector<std::pair<WORD, BYTE>> writes;
    bool started = false;
    std::uint64_t startTick = 0;
    std::uint64_t cancels = 0; // counts cancel requests that found a read pending
    int pending = 0;
    std::uint32_t acquisitions = 0;
};

UsbBoard& Board()
{
    static UsbBoard* b = new UsbBoard;
    return *b;
}

WORD Le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

std::string Hex(unsigned v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

} // namespace

std::shared_ptr<KernelObject> UsbFrontEnd::Open()
{
    if (!bench::GetBool("usb", "present", false)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return std::make_shared<UsbFrontEnd>();
}

BOOL UsbFrontEnd::IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
{
    if (returned) *returned = 0;
    switch (code) {
    case kIoctlVendorRequest:
        return VendorRequest(static_cast<BYTE*>(in), inSize, static_cast<BYTE*>(out), outSize, returned);
    case kIoctlReadSamples:
        return ReadSamples(in, inSize, out, outSize, returned);
    case kIoctlCancelRead: {
        auto& b = Board();
        std::lock_guard<std::mutex> guard(b.lock);
        if (b.pending > 0) {
            ++b.cancels;
            b.cv.notify_all();
        }
        return TRUE;
    }
    case kIoctlReset: {
        auto& b = Board();
        std::lock_guard<std::mutex> guard(b.lock);
        b.registers.clear();
        b.started = false;
        LogEvent("usb-reset");
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL UsbFrontEnd::VendorRequest(BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD* returned)
{
    if (!in || !out || inSize != outSize || inSize < 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE requestType = in[0], request = in[1];
    WORD value = Le16(in + 2), index = Le16(in + 4), length = Le16(in + 6);
    if (static_cast<DWORD>(length) + 8 > inSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (out != in) std::memcpy(out, in, inSize);
    BYTE* data = out + 8;
    auto& b = Board();
    std::unique_lock<std::mutex> guard(b.lock);
    if (requestType == 0x40 && request == 1) {
        BYTE byte = static_cast<BYTE>(index & 0xFF);
        b.registers[value] = byte;
        b.writes.emplace_back(value, byte);
        if (value == kStartRegister && byte == kStartValue) {
            b.started = true;
            b.startTick = clock::TickMs();
            ++b.acquisitions;
            b.cv.notify_all();
        }
        guard.unlock();
        LogEvent("usb-register", Hex(value) + " " + Hex(byte));
        return TRUE;
    }
    if (requestType != 0xC0 || request != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    BYTE answer = 0;
    switch (index & 0xFF) {
    case 0:
        if (index != 0) break;
        answer = b.registers[value];
        break;
    case 1:
        if (index != 1) break;
        answer = static_cast<BYTE>(bench::GetInt("usb", "fw_version", 0x10));
        break;
    case 2:
        if (index != 2) break;
        answer = static_cast<BYTE>(bench::GetInt("usb", "debug", 0));
        break;
    case 4:
        if (index != 4) break;
        answer = b.i2c[value];
        break;
    case 5:
        answer = static_cast<BYTE>(index >> 8);
        b.i2c[value] = answer;
        break;
    default:
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (length > 0) data[0] = answer;
    if (returned) *returned = length;
    return TRUE;
}

BOOL UsbFrontEnd::ReadSamples(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
{
    static const BYTE zeros[8] = {};
    if (!in || inSize != 8 || std::memcmp(in, zeros, 8) != 0 || !out || outSize < 2 || outSize > 0x20000 ||
        outSize % 2 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& b = Board();
    std::unique_lock<std::mutex> guard(b.lock);
    std::uint64_t cancels = b.cancels;
    auto timeout = static_cast<std::uint32_t>(std::max<long long>(bench::GetInt("usb", "read_timeout_ms", 2000), 0));
    auto latency = static_cast<std::uint64_t>(std::max<long long>(bench::GetInt("usb", "latency_ms", 20), 0));
    auto deadline = clock::RealDeadline(timeout);
    ++b.pending;
    for (;;) {
        if (b.cancels != cancels) {
            --b.pending;
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        std::uint64_t now = clock::TickMs();
        if (b.started && now >= b.startTick + latency) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            --b.pending;
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
        auto wakeAt = deadline;
        if (b.started)
            wakeAt = std::min(wakeAt, clock::RealDeadline(static_cast<std::uint32_t>(b.startTick + latency - now)));
        b.cv.wait_until(guard, wakeAt);
    }
    --b.pending;
    b.started = false;
    // The board's interval code n samples every 0.05 * 2^n µs; its gain byte is the gain code.
    Acquisition acquisition;
    acquisition.intervalUs = 0.05 * static_cast<double>(1u << std::min<unsigned>(b.registers[0xA00E], 20));
    acquisition.gain = b.registers[0xA004];
    acquisition.transmitting = b.registers[0xA00F] != 0;
    DWORD words = outSize / 2;
    acquisition.samples = static_cast<int>(words);
    std::uint32_t frame = b.acquisitions;
    guard.unlock();
    std::vector<WORD> record = SignalModel::Record(SignalModel::CurrentPlacement(), acquisition, 1, frame,
                                                   static_cast<std::uint64_t>(bench::GetInt("acquisition", "seed", 1)));
    DWORD delivered = bench::GetBool("usb", "short_read", false) ? (outSize / 2) & ~1u : outSize;
    BYTE* o = static_cast<BYTE*>(out);
    for (DWORD i = 0; i < delivered / 2; ++i) {
        o[2 * i] = static_cast<BYTE>(record[i] & 0xFF);
        o[2 * i + 1] = static_cast<BYTE>(record[i] >> 8);
    }
    if (returned) *returned = delivered;
    return TRUE;
}

std::vector<std::pair<WORD, BYTE>> UsbFrontEnd::RegisterWrites()
{
    auto& b = Board();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.writes;
}

int UsbFrontEnd::PendingReads()
{
    auto& b = Board();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.pending;
}

void UsbFrontEnd::ResetBoard()
{
    auto& b = Board();
    std::lock_guard<std::mutex> guard(b.lock);
    b.registers.clear();
    b.i2c.clear();
    b.writes.clear();
    b.started = false;
}

} // namespace platform::devices
