/*
 * Checks whether a sampling interval, sample length, transmit voltage or register-8 setting is one
 * the settings offer, each against a fixed list or bound; it keeps no state.
 */
#include "base/OfferedValues.h"

#include <cmath>

namespace offeredvalues
{

namespace
{

constexpr int kIntervalCount = 15;
constexpr float kFirstInterval = 0.025f;
constexpr WORD kSampleLengths[] = {512, 1024, 2048, 4096};
constexpr WORD kVoltages[] = {65, 250, 500, 1000};

} // namespace

bool IsOfferedInterval(float interval)
{
    float offered = kFirstInterval;
    // A relative tolerance of 1e-4 lets a float read back from a file match; k = 14 reaches 409.6.
    for (int k = 0; k < kIntervalCount; ++k, offered *= 2.0f)
        if (std::fabs(interval - offered) <= offered * 1e-4f) return true;
    return false;
}

bool IsOfferedSampleLength(WORD length)
{
    for (WORD offered : kSampleLengths)
        if (length == offered) return true;
    return false;
}

bool IsOfferedVoltage(WORD volts)
{
    for (WORD offered : kVoltages)
        if (volts == offered) return true;
    return false;
}

bool IsRegister8Setting(WORD value)
{
    // Computed in double: 1094 gives about 65509 and is taken, while 1095 gives about 65569 and is
    // not.
    return value * 1000.0 / 16.7 < 65536.0;
}

} // namespace offeredvalues
