#include "acquisition/SamplingBlock.h"

#include "acquisition/FpgaRegisters.h"
#include "acquisition/SampleThread.h"

namespace
{
// The board's codes 1..15 are exactly the offered intervals (code 0, 0.0167 µs,
// is a board setting no screen offers).
constexpr int kFirstOfferedCode = 1;
constexpr int kLastOfferedCode = 15;
} // namespace

CRITICAL_SECTION* CSamplingBlockLock::Section()
{
    // Never deleted: a late user at process end still finds a valid lock.
    static CRITICAL_SECTION* section = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return section;
}

CSamplingBlockLock::CSamplingBlockLock()
{
    EnterCriticalSection(Section());
}
CSamplingBlockLock::~CSamplingBlockLock()
{
    LeaveCriticalSection(Section());
}

BOOL IsOfferedInterval(float fInterval)
{
    const int nCode = CSampleThread::IntervalCode(fInterval);
    return nCode >= kFirstOfferedCode && nCode <= kLastOfferedCode;
}

SamplingSnapshot LimitSnapshot(const SamplingSnapshot& raw, const SamplingSnapshot& previous)
{
    SamplingSnapshot s = raw;
    if (s.nSampleLength < 1) s.nSampleLength = 1;
    if (s.nSampleLength > FPGA_MAX_SAMPLES) s.nSampleLength = FPGA_MAX_SAMPLES;
    if (!IsOfferedInterval(s.fInterval))
        s.fInterval = previous.fInterval;
    else if (CSampleThread::IntervalCode(s.fInterval) == kFirstOfferedCode)
        s.fInterval = 0.025f;
    return s;
}
