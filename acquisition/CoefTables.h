// Critical-value coefficients by number of values n: rows {n, value}, n ascending.
// The values are the standard normal quantile at 1 - 1/n to two decimals, apart
// from a few rows carried as the instrument always had them.
#pragma once

inline constexpr int kCoefRowsB = 90; // n = 20 .. 1000
inline constexpr int kCoefRowsC = 70; // n = 20 .. 500
extern const float g_CoefTableB[kCoefRowsB][2];
extern const float g_CoefTableC[kCoefRowsC][2];
