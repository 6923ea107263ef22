// The sampling settings a parameter block and the sampling record of its
// component share: given to the component before its points are taken, and
// taken back from a component read from a file. Each program's block keeps
// them under its own names; these are the steps the blocks take alike.
#pragma once

#include "platform/base/Win32Types.h"

class CSonicComponent;

// TRUE when the component's points were taken as the program samples: an
// interval and a sample length the settings offer and a usable zero time. A
// file holding others is not one of the program's files. The sample length
// is the component's as read: one above the buffer length is the buffer's.
bool HasOfferedSampling(const CSonicComponent& component);

// A block's sampling settings as a component carries them. `extraParam` is the
// program's own word (the strength test method, the flaw and crack setting
// word).
struct SamplingValues {
    float interval;
    WORD sampleLength;
    WORD voltage;
    WORD extraParam;
    float zeroTime;
};

// The block's sampling settings into the component: with `shown` (the values
// the settings dialog opened with) only those changed since, without it all.
// A sample length other than the component's becomes its buffer length too;
// the same one leaves the buffer, so that points stored with more samples than
// the sample length (a file the reader keeps whole) keep every sample.
void ApplySampling(CSonicComponent& component, const SamplingValues& values, const SamplingValues* shown = nullptr);

// What programs the board, taken back where the settings would take it: an
// offered voltage, a known trigger mode, a register-8 setting the register
// holds. Another value leaves the block's: it goes into the parameter file.
void TakeBoardSettings(const CSonicComponent& component, WORD& voltage, WORD& triggerMode, WORD& reg08);
