// The choice tables of the sampling settings that the testing programs'
// advanced settings dialogs offer (interval, length, voltage, channel), the
// row lookups every choice table uses, and the interval's text. Built during
// static initialisation and never changed: any thread may read.
#pragma once

#include "platform/base/CString.h"

inline constexpr int kIntervalRows = 15;
inline constexpr int kLengthRows = 4;
inline constexpr int kVoltageRows = 4;
inline constexpr int kChannelRows = 2;

extern const CString g_strSampleIntervals[kIntervalRows];
extern const CString g_strSampleLengths[kLengthRows];
extern const CString g_strVoltages[kVoltageRows];
extern const CString g_strChannelsCh[kChannelRows];
extern const CString g_strChannelsEn[kChannelRows];

// The first of rows 0..count-1 equal to `text` (whole text, case-sensitive);
// 0 when none is.
int FindTextIndex(const CString& text, const CString* table, int count);

// Row `row` of a table, row 0 when `row` lies outside it: indexes come from the
// parameter block, which a damaged file may have filled.
template <int N> const CString& TableRow(const CString (&table)[N], int row)
{
    return table[row >= 0 && row < N ? row : 0];
}

// The table of the interface language: 0 Chinese, anything else English.
template <int N> const CString (&ByLanguage(int language, const CString (&ch)[N], const CString (&en)[N]))[N]
{
    return language == 0 ? ch : en;
}

// The interval as its table row spells it: "0.05", "0.025", else one decimal.
CString FormatInterval(float fInterval);
