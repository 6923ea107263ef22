#include "platform/devices/BatteryConverter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"

namespace platform::devices
{
namespace
{

struct SequenceState {
    std::mutex lock;
    std::string text;
    std::size_t next = 0;
    std::uint64_t calls = 0;
};

SequenceState& State()
{
    static SequenceState* s = new SequenceState;
    return *s;
}

std::vector<long> ParseSequence(const std::string& text)
{
    std::vector<long> values;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 0);
        if (end == p) {
            ++p;
            continue;
        }
        values.push_back(v);
        p = end;
    }
    return values;
}

// splitmix64: the same call number gives the same noise in every run.
std::uint64_t SplitMix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

std::shared_ptr<KernelObject> BatteryConverter::Open()
{
    if (!bench::GetBool("battery", "present", true)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return std::make_shared<BatteryConverter>();
}

WORD BatteryConverter::NextReading()
{
    // One look at the settings for the three values (the monitor takes its
    // readings in bursts).
    const auto battery = bench::Section("battery");
    std::string text = bench::ValueOf(battery, "sequence");
    long raw = bench::IntOf(battery, "raw", 500);
    long noise = bench::IntOf(battery, "noise", 0);
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (text != s.text) {
        s.text = text;
        s.next = 0;
    }
    std::vector<long> seq = ParseSequence(text);
    if (!seq.empty()) {
        raw = seq[std::min(s.next, seq.size() - 1)];
        if (s.next < seq.size()) ++s.next;
    }
    std::uint64_t call = s.calls++;
    if (noise > 0) raw += static_cast<long>(SplitMix(call) % static_cast<std::uint64_t>(2 * noise + 1)) - noise;
    if (raw < 0) raw = 0;
    if (raw > 0xFFFF) raw = 0xFFFF;
    return static_cast<WORD>(raw);
}

BOOL BatteryConverter::IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
{
    if (returned) *returned = 0;
    static const BYTE request[4] = {1, 0, 0, 0};
    if (code != kIoctlRead || !in || inSize != 4 || !out || outSize != 4 || std::memcmp(in, request, 4) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WORD value = NextReading();
    BYTE* o = static_cast<BYTE*>(out);
    o[0] = static_cast<BYTE>(value & 0xFF);
    o[1] = static_cast<BYTE>(value >> 8);
    o[2] = 0;
    o[3] = 0;
    if (returned) *returned = 4;
    return TRUE;
}

} // namespace platform::devices
