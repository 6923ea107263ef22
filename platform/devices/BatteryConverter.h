// "ADC1:", the battery converter. One control code: 0x221000 with the 4-byte
// request {1, 0, 0, 0} answers at once with the raw reading in the low two bytes
// of a 4-byte reply (little-endian, high half 0).
//
// Readings come from bench.ini [battery], re-read while running: `sequence`
// (comma-separated raw values, one per call, the last repeated; a changed
// sequence starts again from its first value), else `raw` (default 500), plus a
// deterministic ±`noise`. `present = 0` makes the open fail.
//
// Any thread may call; the sequence position is shared by the process.
#pragma once

#include <memory>

#include "platform/base/KernelObject.h"

namespace platform::devices
{

class BatteryConverter : public KernelObject
{
public:
    static constexpr DWORD kIoctlRead = 0x221000;

    // NULL with the last error set when the converter is absent.
    static std::shared_ptr<KernelObject> Open();

    BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override;

    // The reading the next call would give, consuming it (also used by bench control).
    static WORD NextReading();
};

} // namespace platform::devices
