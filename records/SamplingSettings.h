// The sampling settings a parameter block and the sampling record of its
// component share: given to the component before its points are taken, and
// taken back from a component read from a file. Each program's block keeps
// them under its own names; these are the steps the blocks take alike.
#pragma once

#include "platform/base/Win32Types.h"

class CSonicComponent;

// TRUE when the component's points were taken as the program samples: an
// interval and a sample length the settings offer and a usable zero time. A
// file holding others is not one of the program's files.
bool HasOfferedSampling(const CSonicComponent& component);

// The block's sampling settings into the component; the sample length is its
// buffer length too. `extraParam` is the program's own word (the strength test
// method, the flaw and crack setting word).
void ApplySampling(CSonicComponent& component, float interval, WORD sampleLength, WORD voltage, WORD extraParam,
                   float zeroTime);

// What programs the board, taken back where the settings would take it: an
// offered voltage, a known trigger mode, a register-8 setting the register
// holds. Another value leaves the block's: it goes into the parameter file.
void TakeBoardSettings(const CSonicComponent& component, WORD& voltage, WORD& triggerMode, WORD& reg08);
