// The sampling values the settings offer and the checks a value taken from a
// file passes before a block or a component takes it: what the parameter
// blocks clamp their loads with and what a data file's sampling record is held
// against. Below the records, so that both reach the same lists. The limits of
// typed or ranged values (the zero time, the trigger mode) are their rows in
// base/SettingRows.h, and only there.
#pragma once

#include "platform/base/Win32Types.h"

namespace offeredvalues
{

// One of the sampling intervals the settings offer: 0.025 x 2^k µs, k = 0..14.
bool IsOfferedInterval(float interval);
// One of the sample lengths the settings offer: 512, 1024, 2048, 4096.
bool IsOfferedSampleLength(WORD length);
// One of the transmit voltages the settings offer: 65, 250, 500, 1000 V.
bool IsOfferedVoltage(WORD volts);
// A register-8 setting whose board code (value x 1000 / 16.7) fits the
// 16-bit register.
bool IsRegister8Setting(WORD value);

// `field` takes `value` when `usable`; else it keeps its own value.
template <class T> void TakeIfUsable(T& field, T value, bool usable)
{
    if (usable) field = value;
}

} // namespace offeredvalues
