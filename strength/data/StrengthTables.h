// Built-in tables of the strength calculation.
#pragma once

#include "platform/base/Win32Types.h"

inline constexpr int kDistanceFactorRows = 8;
// Rule 5: {distance in mm, factor columns 1..4}.
extern const float g_DistanceFactorTable[kDistanceFactorRows][5];
// The nine test angles in degrees, in the order of the angle index.
extern const SHORT g_AngleList[9];
