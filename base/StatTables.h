// The three statistical tables of the numeric helpers, as constant data
// (StatTables.cpp is written by tools/stat-tables.py).
#pragma once

inline constexpr int kGrubbsFirstN = 5;
inline constexpr int kGrubbsRows = 96; // n = 5..100
inline constexpr int kConfidenceFirstN = 5;
inline constexpr int kConfidenceRows = 116; // n = 5..120
inline constexpr int kToleranceRows = 45;

// Critical values of the largest normalised deviation; column 0 at the one-sided
// level 0.975, column 1 at 0.995. Row n - 5.
extern const float g_GrubbsTable[kGrubbsRows][2];
// t(0.95, n - 1) / sqrt(n), entry n - 5.
extern const float g_ConfidenceFactor[kConfidenceRows];
// Sample sizes of the tolerance factors, ascending: 15..50, 60..120 by 10, 200, 500.
extern const short g_ToleranceKeys[kToleranceRows];
// One-sided tolerance-limit factors; columns for the confidences 0.95, 0.90, 0.80, 0.75.
extern const float g_ToleranceTable[kToleranceRows][4];
