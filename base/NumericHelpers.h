// Numeric helpers of the utility module, shared by the evaluation and acquisition
// code: the results' rounding, mean and deviation, sorts, interpolation, the three
// statistical factors and the decibel conversions. No state; safe on any thread.
//
// Floats are single precision unless a step is documented as double: the results
// are the instrument's, and every value must come out bit for bit as designed.
#pragma once

#include "platform/base/Win32Types.h"

// Rounds x to n decimals; only the digit behind the n-th decimal decides, a 5 goes
// to the even neighbour (1.251 -> 1.2, 1.35 -> 1.4).
float RoundHalfEven(float x, int n);
// Mean (1 decimal) and sample deviation (2 decimals) of values[first .. n-1].
void CalcMeanStdDev(int n, const float* values, float& mean, float& deviation, int first);
// Ascending neighbour-exchange sort, n passes.
void SortIntArray(int* values, int n);
// Neighbour-exchange sort, ascending for descending == FALSE.
void SortFloatArray(float* values, int n, BOOL descending);
// Sorts the 16 values ascending in place; the mean of the 4th to 13th.
float MeanOfMiddleTen(int* values);
// Minimum starts at 10000, maximum at -10000.
void FindMinMax(int n, const float* values, float& minimum, float& maximum);
BOOL FloatsEqual(float a, float b);
// y1 + (y2 - y1)(x - x1)/(x2 - x1); 0 when x2 equals x1.
float LinearInterpolate(float x, float x1, float y1, float x2, float y2);
// n clamped to 5..100; column 0 (level 0.975) for flag 0, else column 1 (0.995).
float GrubbsCriticalValue(int n, int flag);
// n clamped to 5..120: t(0.95, n - 1) / sqrt(n).
float MeanConfidenceFactor(int n);
// n clamped to 15..500, interpolated between the listed sample sizes.
float ToleranceFactorK(int n, float confidence);

// Level in dB of an amplitude in ADC counts at gain code g (0..255 over 108.5 dB).
// Mode 0: reference 94.5 dB, gain offset 14 dB; other modes 79.82 dB and 24 dB.
float AmplitudeToDecibels(int gain, float amplitude, int mode);
float DecibelsToAmplitude(int gain, float level, int mode);
// The gain code at which the amplitude reads as the level, truncated toward zero.
int GainCodeForDecibels(float level, float amplitude, int mode);
// Amplitude ratio between two gain codes.
float GainCodeRatio(int code1, int code2);
// The i for which 0.05 us x 2^i is the interval; 32 when none is.
int IntervalToIndex(float interval);
// (byte + offset) - 127.0 for each byte.
void BytesToCenteredFloats(const BYTE* bytes, float* out, short offset, int count);
