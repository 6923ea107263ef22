// Numeric helpers of the utility module. The order and precision of every
// operation is part of the result: keep float steps float and double steps double.
#include "base/NumericHelpers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/StatTables.h"

namespace
{

// Reference level and gain offset of the two decibel formulas. The second level
// is the float 79.82 widened, as the acquisition has always computed it.
double ReferenceLevel(int mode)
{
    return mode == 0 ? 94.5 : static_cast<double>(79.82f);
}
float GainOffset(int mode)
{
    return mode == 0 ? 14.0f : 24.0f;
}

// 43.4 x g x 2.5 / 255 - O, in single precision.
float GainTerm(int gain, int mode)
{
    float term = 43.4f * static_cast<float>(gain);
    term = term * 2.5f;
    term = term / 255.0f;
    return term - GainOffset(mode);
}

} // namespace

float RoundHalfEven(float x, int n)
{
    if (n < 0) n = 0;
    float v = x;
    for (int i = 0; i <= n; ++i)
        v = v * 10.0f;
    // Past 1e17 the two-decimal text no longer fits an integer, and a float that
    // large has no digit behind the n-th decimal to decide anyway.
    if (!std::isfinite(v) || std::fabs(v) >= 1e17f) return x;

    // The two-decimal text rounds first: 124.996 counts as 125.
    char text[64];
    auto res = std::to_chars(text, text + sizeof text, static_cast<double>(v), std::chars_format::fixed, 2);
    long long k = 0;
    std::from_chars(text, res.ptr, k); // stops at the point: the integer part

    long long m = k < 0 ? -k : k;
    const long long d = m % 10;
    const long long p = (m / 10) % 10;
    if (d < 5)
        m -= d;
    else if (d > 5)
        m = m - d + 10;
    else
        m = (p % 2 == 0) ? m - 5 : m + 5;
    if (x < 0) m = -m;

    // The integer goes back through the decimal divisions in double and is narrowed
    // once, so that 2360 -> 2.36 is the float nearest 2.36, as typed constants are.
    double r = static_cast<double>(m);
    for (int i = 0; i <= n; ++i)
        r = r / 10.0;
    return static_cast<float>(r);
}

void CalcMeanStdDev(int n, const float* values, float& mean, float& deviation, int first)
{
    mean = 0.0f;
    deviation = 0.0f;
    const int c = n - first;
    // An empty range would divide by zero; it has no mean.
    if (c <= 0 || first < 0) return;
    double sum = 0.0;
    double squares = 0.0;
    for (int i = first; i < n; ++i) {
        sum += values[i];
        squares += static_cast<double>(values[i] * values[i]);
    }
    mean = static_cast<float>(sum / c);
    if (c > 1) {
        const float product = static_cast<float>(c) * mean * mean;
        // Rounding can leave the difference a hair below zero for equal values.
        const double spread = std::fmax(0.0, squares - product);
        deviation = static_cast<float>(std::sqrt(spread / (c - 1)));
        deviation = RoundHalfEven(deviation, 2);
    }
    mean = RoundHalfEven(mean, 1);
}

void SortIntArray(int* values, int n)
{
    for (int pass = 0; pass < n; ++pass) {
        for (int j = 0; j + 1 < n; ++j) {
            if (values[j] > values[j + 1]) {
                const int t = values[j];
                values[j] = values[j + 1];
                values[j + 1] = t;
            }
        }
    }
}

void SortFloatArray(float* values, int n, BOOL descending)
{
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < n - i; ++j) {
            const bool swap = descending ? values[j] < values[j + 1] : values[j] > values[j + 1];
            if (swap) {
                const float t = values[j];
                values[j] = values[j + 1];
                values[j + 1] = t;
            }
        }
    }
}

float MeanOfMiddleTen(int* values)
{
    SortIntArray(values, 16);
    int sum = 0;
    for (int i = 3; i < 13; ++i)
        sum += values[i];
    return static_cast<float>(sum / 10.0);
}

void FindMinMax(int n, const float* values, float& minimum, float& maximum)
{
    minimum = 10000.0f;
    maximum = -10000.0f;
    for (int i = 0; i < n; ++i) {
        if (values[i] < minimum) minimum = values[i];
        if (values[i] > maximum) maximum = values[i];
    }
}

BOOL FloatsEqual(float a, float b)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) < 0.0001 ? TRUE : FALSE;
}

float LinearInterpolate(float x, float x1, float y1, float x2, float y2)
{
    if (x2 == x1) return 0.0f;
    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

float GrubbsCriticalValue(int n, int flag)
{
    if (n < kGrubbsFirstN) n = kGrubbsFirstN;
    if (n > kGrubbsFirstN + kGrubbsRows - 1) n = kGrubbsFirstN + kGrubbsRows - 1;
    return g_GrubbsTable[n - kGrubbsFirstN][flag == 0 ? 0 : 1];
}

float MeanConfidenceFactor(int n)
{
    if (n < kConfidenceFirstN) n = kConfidenceFirstN;
    if (n > kConfidenceFirstN + kConfidenceRows - 1) n = kConfidenceFirstN + kConfidenceRows - 1;
    return g_ConfidenceFactor[n - kConfidenceFirstN];
}

float ToleranceFactorK(int n, float confidence)
{
    static const float kConfidences[4] = {0.95f, 0.90f, 0.80f, 0.75f};
    int column = 0;
    for (int i = 0; i < 4; ++i) {
        // Signed on purpose: a confidence above every listed one takes the first column.
        if (kConfidences[i] - confidence < 0.001f) {
            column = i;
            break;
        }
    }
    const int first = g_ToleranceKeys[0];
    const int last = g_ToleranceKeys[kToleranceRows - 1];
    if (n < first) n = first;
    if (n > last) n = last;
    for (int i = 0; i < kToleranceRows; ++i) {
        if (g_ToleranceKeys[i] == n) return g_ToleranceTable[i][column];
        if (g_ToleranceKeys[i] > n)
            return LinearInterpolate(static_cast<float>(n), g_ToleranceKeys[i - 1], g_ToleranceTable[i - 1][column],
                                     g_ToleranceKeys[i], g_ToleranceTable[i][column]);
    }
    return g_ToleranceTable[kToleranceRows - 1][column];
}

float AmplitudeToDecibels(int gain, float amplitude, int mode)
{
    double a = std::fabs(static_cast<double>(amplitude));
    if (amplitude == 0.0f) a = 1.0;
    const double level = ReferenceLevel(mode) + 20.0 * std::log10(a) - static_cast<double>(GainTerm(gain, mode));
    return static_cast<float>(level);
}

float DecibelsToAmplitude(int gain, float level, int mode)
{
    const double exponent =
        (static_cast<double>(level) + static_cast<double>(GainTerm(gain, mode)) - ReferenceLevel(mode)) / 20.0;
    return static_cast<float>(std::pow(10.0, exponent));
}

int GainCodeForDecibels(float level, float amplitude, int mode)
{
    double a = std::fabs(static_cast<double>(amplitude));
    if (amplitude == 0.0f) a = 1.0;
    const double code = ((ReferenceLevel(mode) + 20.0 * std::log10(a) - level) + GainOffset(mode)) * 255.0 / 108.5;
    // Saturating: a level typed far outside the gain range must not wrap.
    if (!(code > -2147483648.0)) return code != code ? 0 : INT32_MIN;
    if (code >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(code);
}

float GainCodeRatio(int code1, int code2)
{
    return static_cast<float>(std::pow(10.0, (code1 - code2) * 0.4254902 / 20.0));
}

int IntervalToIndex(float interval)
{
    float step = 0.05f;
    for (int i = 0; i < 32; ++i) {
        if (std::fabs(static_cast<double>(step) - static_cast<double>(interval)) < 0.001) return i;
        step = step * 2.0f;
    }
    return 32;
}

void BytesToCenteredFloats(const BYTE* bytes, float* out, short offset, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>(bytes[i] + offset) - 127.0f;
}
