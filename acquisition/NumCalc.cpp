// CNumCalc: rounding, statistics, interpolation, sorting and the straight-line fit
// of the calculators.
#include "acquisition/NumCalc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "acquisition/CoefTables.h"
#include "acquisition/LambdaTable.h"

CNumCalc::CNumCalc()
    : m_fA(0.0f), m_fB(0.0f), m_fC(0.0f), m_fD(0.0f), m_fE(0.0f), m_fR(0.0f), m_fRelStdDev(0.0f), m_fMeanRelError(0.0f),
      m_dSpan(0.0), m_nSamples(0)
{
}

CNumCalc::~CNumCalc() = default;

float CNumCalc::RoundToDigits(float value, int n) const
{
    if (!std::isfinite(value)) return value;
    if (n < 0) n = 0;
    const bool negative = value < 0.0f;
    float x = negative ? -value : value;
    // Whole numbers are rounded as tenths of the value divided by ten, so that the
    // text below always has a kept decimal to decide on.
    if (n == 0) x = x / 10.0f;
    const int kept = n == 0 ? 1 : n;
    const int decimals = n == 0 ? 3 : n + 3;

    char buffer[128];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x), std::chars_format::fixed, decimals);
    std::string text(buffer, written.ptr);
    const std::size_t point = text.find('.');

    const char last = text[point + kept];
    const char dropped = text[point + kept + 1];
    bool tailNonZero = false;
    for (std::size_t i = point + kept + 2; i < text.size(); ++i)
        tailNonZero = tailNonZero || text[i] != '0';

    bool up = false;
    if (dropped > '5' || (dropped == '5' && tailNonZero))
        up = true;
    else if (dropped == '5')
        up = ((last - '0') % 2) == 1; // a tie goes to the even neighbour

    text.resize(point + kept + 1);
    if (up) {
        // One unit in the last kept place, carrying through nines (9.995 -> 10.00).
        int i = static_cast<int>(text.size()) - 1;
        for (; i >= 0; --i) {
            if (text[i] == '.') continue;
            if (text[i] == '9') {
                text[i] = '0';
                continue;
            }
            ++text[i];
            break;
        }
        if (i < 0) text.insert(text.begin(), '1');
    }

    double parsed = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), parsed);
    float result = static_cast<float>(parsed);
    if (n == 0) result = result * 10.0f;
    // A value that rounds to zero is plain 0, never "-0.0" on a result page.
    if (negative && result != 0.0f) result = -result;
    return result;
}

void CNumCalc::MeanStdDev(int n, const float* values, float& mean, float& deviation, BOOL bRound) const
{
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += values[i];
        squares += static_cast<double>(values[i] * values[i]);
    }
    MeanStdDevOfSums(n, sum, squares, mean, deviation, bRound);
}

void CNumCalc::MeanStdDevOfSums(int n, double sum, double squares, float& mean, float& deviation, BOOL bRound) const
{
    mean = 0.0f;
    deviation = 0.0f;
    if (n <= 0) return;
    mean = static_cast<float>(sum / n);
    if (n > 1) {
        const float nMean = static_cast<float>(n) * mean;
        const float product = nMean * mean;
        deviation = static_cast<float>(std::sqrt(std::fabs(squares - product) / (n - 1)));
    }
    if (bRound) {
        if (n > 1) deviation = RoundToDigits(deviation, 2);
        mean = RoundToDigits(mean, 1);
    }
}

void CNumCalc::MinMax(int n, const float* values, float& minimum, float& maximum) const
{
    minimum = 10000.0f;
    maximum = -10000.0f;
    for (int i = 0; i < n; ++i) {
        if (values[i] < minimum) minimum = values[i];
        if (values[i] > maximum) maximum = values[i];
    }
}

float CNumCalc::Interpolate(float x, float x0, float y0, float x1, float y1) const
{
    const float span = x1 - x0;
    if (span == 0.0f) return 0.0f;
    return y0 + (y1 - y0) * (x - x0) / span;
}

void CNumCalc::SortFloats(float* values, int n, BOOL bDescending) const
{
    // The same order as n - 1 bubble passes, in O(n log n): a stable sort keeps
    // equal values (0 and -0 too) in their order, and a NaN, which no comparison
    // ever moves past, stays where it is with the runs on either side sorted
    // apart.
    int first = 0;
    while (first < n) {
        int last = first;
        while (last < n && !std::isnan(values[last]))
            ++last;
        if (bDescending)
            std::stable_sort(values + first, values + last, [](float a, float b) { return a > b; });
        else
            std::stable_sort(values + first, values + last, [](float a, float b) { return a < b; });
        first = last + 1;
    }
}

void CNumCalc::SortInts(int* values, int n, BOOL bDescending) const
{
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < n - i; ++j) {
            const bool swap = bDescending ? values[j] < values[j + 1] : values[j] > values[j + 1];
            if (swap) {
                const int t = values[j];
                values[j] = values[j + 1];
                values[j + 1] = t;
            }
        }
    }
}

BOOL CNumCalc::FloatEqual(float a, float b) const
{
    return std::fabs(static_cast<double>(a - b)) < 0.0001 ? TRUE : FALSE;
}

float CNumCalc::FitLinear(const float* x, const float* y, int n, int s)
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (int i = s; i < s + n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += static_cast<double>(x[i] * x[i]);
        sxy += static_cast<double>(x[i] * y[i]);
        syy += static_cast<double>(y[i] * y[i]);
    }
    const double mx = sx / n;
    const double my = sy / n;
    const double lxx = sxx - n * mx * mx;
    const double lyy = syy - n * my * my;
    const double lxy = sxy - n * mx * my;
    m_fB = static_cast<float>(lxy / lxx);
    m_fA = static_cast<float>(my - m_fB * mx);
    m_fR = static_cast<float>(lxy / std::sqrt(lxx * lyy));
    m_fC = 0.0f;
    m_fD = 0.0f;
    m_fE = 0.0f;
    return m_fR;
}

float CNumCalc::LookupLambda(int n, int column) const
{
    if (column < 1) column = 1;
    if (column > 3) column = 3;
    float value = static_cast<float>(n);
    if (value < g_LambdaTable[0][0]) value = g_LambdaTable[0][0];
    if (value > g_LambdaTable[kLambdaRows - 1][0]) value = g_LambdaTable[kLambdaRows - 1][0];
    for (int i = 0; i < kLambdaRows; ++i) {
        if (std::fabs(static_cast<double>(value - g_LambdaTable[i][0])) < 0.0001) return g_LambdaTable[i][column];
        if (g_LambdaTable[i][0] > value)
            return Interpolate(value, g_LambdaTable[i - 1][0], g_LambdaTable[i - 1][column], g_LambdaTable[i][0],
                               g_LambdaTable[i][column]);
    }
    return g_LambdaTable[kLambdaRows - 1][column];
}

float CNumCalc::LookupCoef(const float (*table)[2], int rows, int n) const
{
    float value = static_cast<float>(n);
    if (value < table[0][0]) value = table[0][0];
    if (value > table[rows - 1][0]) value = table[rows - 1][0];
    for (int i = 0; i < rows; ++i) {
        if (std::fabs(static_cast<double>(value - table[i][0])) < 0.0001) return table[i][1];
        if (table[i][0] > value) return Interpolate(value, table[i - 1][0], table[i - 1][1], table[i][0], table[i][1]);
    }
    return table[rows - 1][1];
}

float CNumCalc::LookupCoefB(int n) const
{
    return LookupCoef(g_CoefTableB, kCoefRowsB, n);
}

float CNumCalc::LookupCoefC(int n) const
{
    return LookupCoef(g_CoefTableC, kCoefRowsC, n);
}
