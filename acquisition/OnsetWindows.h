// The detection table of the first-arrival search: per sampling interval the
// quiet window W (samples) and the fit width F (samples). Rows 1..7 keep the
// quiet window at 12.8 µs; the fit width falls by 3 per row down to 3.
#pragma once

#include "platform/base/Win32Types.h"

struct OnsetWindow {
    float fInterval; // µs; documents the row, the row is chosen by index
    BYTE nQuiet;     // W
    BYTE nFit;       // F
};

extern const OnsetWindow g_OnsetWindows[8];

// The row for an IntervalToIndex result. The table has rows only for 0.05..6.4 µs;
// the longer intervals (index 8..31) use W = 1 and F = 3 (the 12.8 µs quiet window
// is less than one sample there), and 0.025 µs or an unmatched interval (32) uses
// row 0. No index reads past the table.
const OnsetWindow& OnsetWindowForIndex(int nIndex);
