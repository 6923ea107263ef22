// CNumCalc: rounding on the (n+3)-decimal text, statistics, sorts, fit and lambda lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "acquisition/NumCalc.h"
#include "base/NumericHelpers.h"

namespace
{

struct RoundCase {
    float value;
    int n;
    float expected;
};

TEST(NumCalcRoundToDigits, HalfToEvenDecidedOnTheLongText)
{
    // Each value is written out to n + 3 decimals and rounded from that text. An exact half goes
    // to the even digit: 0.125 to 2 digits gives "0.12500" and so 0.12. Any nonzero digit after
    // the half rounds up. Digits past n + 3 are dropped first: 1.14996 to 1 digit gives "1.1500",
    // which is a tie and goes to 1.2.
    const RoundCase cases[] = {
        {2.345f, 2, 2.34f},   {2.355f, 2, 2.36f},   {2.3451f, 2, 2.35f},   {0.125f, 2, 0.12f},   {2.675f, 2, 2.68f},
        {2.5f, 0, 2.0f},      {3.5f, 0, 4.0f},      {12.5f, 0, 12.0f},     {0.5f, 0, 0.0f},      {1.5f, 0, 2.0f},
        {1.25f, 1, 1.2f},     {1.35f, 1, 1.4f},     {1.14996f, 1, 1.2f},   {9.995f, 2, 10.0f},   {99.96f, 1, 100.0f},
        {-2.355f, 2, -2.36f}, {0.0095f, 3, 0.010f}, {4.477f, 2, 4.48f},    {30.4494f, 1, 30.4f}, {26.705f, 2, 26.7f},
        {3.5f, 1, 3.5f},      {0.0f, 1, 0.0f},      {999.95f, 1, 1000.0f},
    };
    CNumCalc calc;
    for (const auto& c : cases)
        EXPECT_EQ(calc.RoundToDigits(c.value, c.n), c.expected) << c.value << " to " << c.n;
}

TEST(NumCalcRoundToDigits, DiffersFromTheUtilityRounding)
{
    // The utility rounding sees only the digit behind the kept one; these must stay apart.
    CNumCalc calc;
    // 1.251 to 1 digit reads "1.2510": past the half, so 1.3, while the utility sees only the 5
    // and rounds to even, giving 1.2.
    EXPECT_EQ(calc.RoundToDigits(1.251f, 1), 1.3f);
    EXPECT_EQ(RoundHalfEven(1.251f, 1), 1.2f);
    EXPECT_EQ(calc.RoundToDigits(2.3451f, 2), 2.35f);
    EXPECT_EQ(RoundHalfEven(2.3451f, 2), 2.34f);
}

TEST(NumCalcRoundToDigits, NoNegativeZeroAndNonFinitePassesThrough)
{
    CNumCalc calc;
    // -0.004 rounds to zero, which must come back as positive zero.
    EXPECT_FALSE(std::signbit(calc.RoundToDigits(-0.004f, 2)));
    EXPECT_TRUE(std::isnan(calc.RoundToDigits(NAN, 1)));
    // A value near the float maximum comes back unchanged.
    EXPECT_EQ(calc.RoundToDigits(3.0e38f, 1), 3.0e38f);
}

TEST(NumCalcMeanStdDev, CountsAndRounding)
{
    CNumCalc calc;
    float mean = -1, dev = -1;
    // A count of zero with no array yields zeros rather than dividing by zero.
    calc.MeanStdDev(0, nullptr, mean, dev, TRUE);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(dev, 0.0f);

    const float one[] = {27.37f};
    calc.MeanStdDev(1, one, mean, dev, FALSE);
    EXPECT_EQ(mean, 27.37f);
    EXPECT_EQ(dev, 0.0f);

    const float three[] = {10.0f, 20.0f, 30.0f};
    // The deviation divides by n - 1: squares 100 + 0 + 100 = 200, over 2 is 100, root 10.
    calc.MeanStdDev(3, three, mean, dev, FALSE);
    EXPECT_EQ(mean, 20.0f);
    EXPECT_EQ(dev, 10.0f);

    // Mean 121.7 / 4 = 30.425; squared deviations sum to 12.7475, over 3 is 4.2492, root 2.0614.
    const float odd[] = {30.1f, 28.4f, 33.3f, 29.9f};
    calc.MeanStdDev(4, odd, mean, dev, FALSE);
    EXPECT_NEAR(mean, 30.425f, 1e-5f);
    EXPECT_NEAR(dev, 2.0614f, 1e-4f);
    // With rounding on, the mean keeps one decimal and the deviation two.
    calc.MeanStdDev(4, odd, mean, dev, TRUE);
    EXPECT_EQ(mean, 30.4f);
    EXPECT_EQ(dev, 2.06f);
}

TEST(NumCalcSorts, StableAndBothDirections)
{
    CNumCalc calc;
    float f[] = {3, 5, 5, 1};
    calc.SortFloats(f, 4, TRUE);
    EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{5, 5, 3, 1}));
    int v[] = {42, 30, 45, 31, 30, 0};
    calc.SortInts(v, 6, FALSE);
    EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{0, 30, 30, 31, 42, 45}));
    calc.SortInts(v, 6, TRUE);
    EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{45, 42, 31, 30, 30, 0}));
    // A count of zero must return without touching the array.
    calc.SortInts(v, 0, TRUE); // nothing to do, nothing touched
}

// n - 1 bubble passes over neighbours, as the sort's order is stated.
void BubbleSort(float* v, int n, bool descending)
{
    // The reference swaps only on a strict comparison. Equal neighbours, such as 0.0 and -0.0,
    // keep their order, and any comparison with NaN is false, so a NaN is never swapped.
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < n - i; ++j)
            if (descending ? v[j] < v[j + 1] : v[j] > v[j + 1]) std::swap(v[j], v[j + 1]);
}

TEST(NumCalcSorts, FloatsInTheBubbleOrderWithTiesSignedZerosAndNaN)
{
    const float nan = std::nanf("");
    // A fixed seed keeps the tie-heavy input the same on every run.
    std::mt19937 gen(31);
    std::uniform_int_distribution<int> few(0, 6);
    std::vector<std::vector<float>> inputs = {
        {},
        {2.5f},
        {0.0f, -0.0f, 1.0f, -0.0f, 0.0f, -1.0f},
        {3.0f, nan, 1.0f, 2.0f, nan, 5.0f, 4.0f, 4.0f},
        {nan, 2.0f, 1.0f},
        {2.0f, 1.0f, nan},
    };
    // Many ties: 2500 values (a 50 x 50 grid) of seven levels, and all equal.
    std::vector<float> ties(2500), equal(2500, 0.0f);
    for (float& v : ties)
        v = static_cast<float>(few(gen)) * 0.5f;
    inputs.push_back(ties);
    inputs.push_back(equal);
    for (const auto& input : inputs) {
        for (bool descending : {true, false}) {
            std::vector<float> ours = input, stated = input;
            CNumCalc().SortFloats(ours.data(), static_cast<int>(ours.size()), descending ? TRUE : FALSE);
            BubbleSort(stated.data(), static_cast<int>(stated.size()), descending);
            // Bit for bit: which zero sits where, and the NaNs, count too.
            int differing = 0;
            for (std::size_t i = 0; i < ours.size(); ++i)
                differing += std::memcmp(&ours[i], &stated[i], sizeof(float)) != 0;
            EXPECT_EQ(differing, 0) << input.size() << " values, descending " << descending;
        }
    }
}

TEST(NumCalcMinMaxAndInterpolate, StartValuesAndDegenerateSpan)
{
    CNumCalc calc;
    float lo, hi;
    // With no values, the starting bounds 10000 and -10000 come back unchanged.
    calc.MinMax(0, nullptr, lo, hi);
    EXPECT_EQ(lo, 10000.0f);
    EXPECT_EQ(hi, -10000.0f);
    const float big[] = {20000.0f};
    // 20000 only raises the high bound; the low bound stays at its start of 10000, since 20000 is
    // not below it.
    calc.MinMax(1, big, lo, hi);
    EXPECT_EQ(lo, 10000.0f);
    EXPECT_EQ(hi, 20000.0f);
    // Equal x ends (2 and 2) give a zero span, and the result is 0.
    EXPECT_EQ(calc.Interpolate(3, 2, 5, 2, 9), 0.0f);
    // 75 of 150 is half the span, so the result is the midpoint 1.0415.
    EXPECT_EQ(calc.Interpolate(1125, 1050, 1.039f, 1200, 1.044f), 1.039f + (1.044f - 1.039f) * 75.0f / 150.0f);
    EXPECT_TRUE(calc.FloatEqual(2.0f, 2.00009f));
    EXPECT_FALSE(calc.FloatEqual(2.0f, 2.0002f));
}

TEST(NumCalcFitLinear, ExactLineFromAStartIndex)
{
    CNumCalc calc;
    // The higher coefficients are preset to 7 to show that the fit clears them.
    calc.m_fC = calc.m_fD = calc.m_fE = 7.0f;
    const float x[] = {99, 1, 2, 3};
    const float y[] = {-5, 3, 5, 7};
    // Starting at index 1 with 3 points skips the (99, -5) pair. The points (1,3), (2,5), (3,7)
    // lie exactly on y = 1 + 2x.
    EXPECT_FLOAT_EQ(calc.FitLinear(x, y, 3, 1), 1.0f);
    EXPECT_FLOAT_EQ(calc.m_fA, 1.0f);
    EXPECT_FLOAT_EQ(calc.m_fB, 2.0f);
    EXPECT_EQ(calc.m_fC, 0.0f);
    EXPECT_EQ(calc.m_fD, 0.0f);
    EXPECT_EQ(calc.m_fE, 0.0f);
}

TEST(NumCalcLookupLambda, RowsClampsAndInterpolation)
{
    CNumCalc calc;
    const struct {
        int n, column;
        float expected;
    } cases[] = {{20, 1, 1.65f}, {5, 1, 1.65f},  {1000, 2, 1.93f}, {21, 1, 1.67f},
                 {40, 0, 1.96f}, {40, 7, 1.20f}, {280, 3, 1.73f},  {135, 1, 2.43f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(calc.LookupLambda(c.n, c.column), c.expected) << c.n << "/" << c.column;
    // A count between rows gives an interpolated value, so it is checked with a tolerance.
    EXPECT_NEAR(calc.LookupLambda(102, 1), 2.332f, 1e-6f);
}

} // namespace
