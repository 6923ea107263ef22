// Mutated threshold files, 8-bit or UTF-16: decoding and parsing never crash,
// every value taken is within 0..32767, and the level step from any level and
// mean stays within 0..5 and moves by at most one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/BatteryMonitor.h"
#include "framework/FileHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    short values[6] = {-1, -1, -1, -1, -1, -1};
    int count = CBatteryMonitor::ParseThresholdText(DecodeTextEitherForm(bytes), values);
    if (count < 0 || count > 6) std::abort();
    for (int i = 0; i < count; ++i)
        if (values[i] < 0) std::abort();

    short thresholds[10];
    for (short& t : thresholds)
        t = 1000;
    std::memcpy(thresholds, values, sizeof values);
    for (int level = 0; level <= 6; ++level) {
        for (int mean : {0, 51, 439, 440, 443, 500, 1003, 32767}) {
            int next = CBatteryMonitor::StepLevel(level, mean, thresholds);
            int from = level > 5 ? 5 : level;
            if (next < 0 || next > 5 || next - from > 1 || from - next > 1) std::abort();
        }
    }
    return 0;
}
