// The choice tables of the strength program's settings screens (the sampling
// tables the testing programs share are in framework/SamplingChoices.h): read-only rows
// of text from which a picker offers its buttons. A choice is stored in the
// parameter block as the row index or as the number the row spells; where a
// table exists in two languages the row index means the same in both.
//
// The English region table names every rule, 13 rows with distinct names, so
// that an English screen can show and keep rules 6, 11 and 12 (the Chinese one
// reads 陕西 beside 山西 where English would read "Shanxi" twice).
//
// Also here: the built-in curve coefficients A..D of the regional rules, two
// rows per rule (row 2 x rule + type).
//
// Built during static initialisation and never changed: any thread may read.
#pragma once

#include "framework/SamplingChoices.h"
#include "platform/base/CString.h"

inline constexpr int kWaveJudgeRows = 2;
inline constexpr int kPointCountRows = 4;
inline constexpr int kMethodRows = 3;
inline constexpr int kSurfaceRows = 3;
inline constexpr int kAngleRows = 9;
inline constexpr int kGradeRows = 19;
inline constexpr int kRegionRows = 13;
inline constexpr int kCementRows = 2;
inline constexpr int kAggregateRows = 2;
inline constexpr int kSandRows = 2;
inline constexpr int kConfidenceRows = 4;
inline constexpr int kCoefficientRows = 2 * kRegionRows;

extern const CString g_strWaveJudgeCh[kWaveJudgeRows];
extern const CString g_strWaveJudgeEn[kWaveJudgeRows];
extern const CString g_strPointCounts[kPointCountRows];
extern const CString g_strMethodsCh[kMethodRows];
extern const CString g_strSurfacesCh[kSurfaceRows];
extern const CString g_strMethodsEn[kMethodRows];
extern const CString g_strSurfacesEn[kSurfaceRows];
extern const CString g_strAngles[kAngleRows];
extern const CString g_strGrades[kGradeRows];
extern const CString g_strRegionsCh[kRegionRows];
extern const CString g_strRegionsEn[kRegionRows];
extern const CString g_strCementCh[kCementRows];
extern const CString g_strCementEn[kCementRows];
extern const CString g_strAggregateCh[kAggregateRows];
extern const CString g_strAggregateEn[kAggregateRows];
extern const CString g_strSandCh[kSandRows];
extern const CString g_strConfidences[kConfidenceRows];

// A, B, C, D of row 2 x rule + type.
extern const float g_CurveCoefficients[kCoefficientRows][4];

// The coefficient row of a rule and type; rule 0 / type 0 for indexes outside
// the table.
const float* CurveCoefficientsOf(int rule, int type);
