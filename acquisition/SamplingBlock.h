// The sampling fields of a parameter block as the acquisition thread programs
// them, and the lock that keeps them whole.
//
// The settings dialogs (UI thread) store the sampling fields of their block while
// the acquisition thread may be programming the board from it. Both sides take
// CSamplingBlockLock: the dialogs around storing interval, sample length,
// voltage, register-8 setting, trigger mode and option, channel and baseline; the
// thread around copying them into a SamplingSnapshot. The thread then works only
// on its snapshot, limited to what its buffers and the board accept.
#pragma once

#include "platform/base/Win32Types.h"
#include "platform/threads/CriticalSection.h"

struct SamplingSnapshot {
    float fInterval = 0.4f;    // µs, one of the offered intervals
    WORD nSampleLength = 2048; // 1..4096
    WORD nVoltage = 500;       // V
    WORD nReg08 = 100;         // setting of board register 0x08
    WORD nMode = 0;            // trigger-mode number 0..4
    WORD nChannel = 1;         // 1 first channel, any other value the second
    SHORT nBaseline = 0;
    float fZeroTime = 10.0f; // µs, subtracted from every arrival time
};

// The sampling fields every parameter block names alike, with the register-8
// setting and trigger mode the program gives; the caller holds
// CSamplingBlockLock.
template <class Para> SamplingSnapshot SnapshotOf(const Para& p, WORD nReg08, WORD nMode)
{
    SamplingSnapshot s;
    s.fInterval = p.m_fInterval;
    s.nSampleLength = p.m_nSampleLength;
    s.nVoltage = p.m_nVoltage;
    s.nReg08 = nReg08;
    s.nMode = nMode;
    s.nChannel = p.m_nChannel;
    s.nBaseline = static_cast<SHORT>(p.m_nBaseline);
    s.fZeroTime = p.m_fZeroTime;
    return s;
}

// Holds the process's block lock for its lifetime; recursive.
class CSamplingBlockLock
{
public:
    CSamplingBlockLock();
    ~CSamplingBlockLock();
    CSamplingBlockLock(const CSamplingBlockLock&) = delete;
    CSamplingBlockLock& operator=(const CSamplingBlockLock&) = delete;

private:
    static CRITICAL_SECTION* Section();
};

// The intervals the settings offer: 0.025 x 2^k µs, k = 0..14.
BOOL IsOfferedInterval(float fInterval);
// The snapshot limited for the buffers and the board: a sample length outside
// 1..4096 is brought into it; an interval that is not offered keeps the interval
// of `previous` (what the board was last programmed with). 0.025 µs, which the
// board matches within 0.001, is taken as exactly 0.025.
SamplingSnapshot LimitSnapshot(const SamplingSnapshot& raw, const SamplingSnapshot& previous);
