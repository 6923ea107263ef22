// The utility module's rounding, statistics, tables and decibel conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/NumericHelpers.h"
#include "base/StatTables.h"

namespace
{

struct RoundCase {
    float x;
    int n;
    float expected;
};

TEST(RoundHalfEven, OnlyTheDigitBehindTheLastKeptDecimalDecides)
{
    const RoundCase cases[] = {
        {1.25f, 1, 1.2f},   {1.35f, 1, 1.4f},    {1.26f, 1, 1.3f},   {1.24f, 1, 1.2f},   {-1.25f, 1, -1.2f},
        {0.05f, 1, 0.0f},   {-0.05f, 1, 0.0f},   {2.345f, 2, 2.34f}, {2.355f, 2, 2.36f}, {1.251f, 1, 1.2f},
        {1.15f, 1, 1.2f},   {37.45f, 1, 37.4f},  {0.0f, 2, 0.0f},    {12.5f, 0, 12.0f},  {13.5f, 0, 14.0f},
        {2.675f, 2, 2.68f}, {99.95f, 1, 100.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.x, c.n), c.expected) << c.x << " to " << c.n;
}

TEST(RoundHalfEven, NegativeZeroIsNotProduced)
{
    EXPECT_FALSE(std::signbit(RoundHalfEven(-0.05f, 1)));
    EXPECT_FALSE(std::signbit(RoundHalfEven(-0.001f, 2)));
}

TEST(RoundHalfEven, HugeAndNonFiniteValuesPassThrough)
{
    EXPECT_EQ(RoundHalfEven(3.0e30f, 1), 3.0e30f);
    EXPECT_TRUE(std::isinf(RoundHalfEven(INFINITY, 1)));
}

TEST(CalcMeanStdDev, MeanToOneDecimalDeviationToTwo)
{
    const float values[] = {99.0f, 10.0f, 20.0f, 30.0f};
    float mean = -1, dev = -1;
    CalcMeanStdDev(4, values, mean, dev, 1); // the first value is skipped
    EXPECT_EQ(mean, 20.0f);
    EXPECT_EQ(dev, 10.0f);

    const float odd[] = {1.0f, 2.0f, 2.0f};
    CalcMeanStdDev(3, odd, mean, dev, 0);
    EXPECT_EQ(mean, 1.7f); // 1.6667
    EXPECT_EQ(dev, 0.58f); // 0.5774
}

TEST(CalcMeanStdDev, OneValueGivesItselfAndNoDeviation)
{
    const float v[] = {36.4f};
    float mean = -1, dev = -1;
    CalcMeanStdDev(1, v, mean, dev, 0);
    EXPECT_EQ(mean, 36.4f);
    EXPECT_EQ(dev, 0.0f);
}

TEST(CalcMeanStdDev, EmptyRangeGivesZerosAndEqualValuesNoNan)
{
    const float v[] = {5.1f, 5.1f, 5.1f, 5.1f, 5.1f, 5.1f, 5.1f};
    float mean = -1, dev = -1;
    CalcMeanStdDev(3, v, mean, dev, 3);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(dev, 0.0f);
    CalcMeanStdDev(7, v, mean, dev, 0);
    EXPECT_EQ(mean, 5.1f);
    EXPECT_EQ(dev, 0.0f);
}

TEST(Sorts, AscendingDescendingAndMiddleTen)
{
    int ints[] = {5, -1, 3, 3, 9, 0};
    SortIntArray(ints, 6);
    EXPECT_EQ(std::vector<int>(ints, ints + 6), (std::vector<int>{-1, 0, 3, 3, 5, 9}));

    float f[] = {3, 5, 5, 1};
    SortFloatArray(f, 4, TRUE);
    EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{5, 5, 3, 1}));
    SortFloatArray(f, 4, FALSE);
    EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{1, 3, 5, 5}));

    int rebound[16];
    for (int i = 0; i < 16; ++i)
        rebound[i] = 45 - i; // 45 .. 30, descending
    EXPECT_EQ(MeanOfMiddleTen(rebound), 37.5f);
    EXPECT_EQ(rebound[0], 30);
    EXPECT_EQ(rebound[15], 45);
}

TEST(FindMinMax, StartsFromTenThousand)
{
    float lo = 0, hi = 0;
    FindMinMax(0, nullptr, lo, hi);
    EXPECT_EQ(lo, 10000.0f);
    EXPECT_EQ(hi, -10000.0f);
    const float big[] = {20000.0f};
    FindMinMax(1, big, lo, hi);
    EXPECT_EQ(lo, 10000.0f);
    EXPECT_EQ(hi, 20000.0f);
}

TEST(Interpolation, LineAndDegenerateSpan)
{
    EXPECT_EQ(LinearInterpolate(5, 0, 1, 10, 2), 1.5f);
    EXPECT_EQ(LinearInterpolate(15, 0, 1, 10, 2), 2.5f); // extrapolates
    EXPECT_EQ(LinearInterpolate(5, 3, 7, 3, 9), 0.0f);
    EXPECT_TRUE(FloatsEqual(1.0f, 1.00005f));
    EXPECT_FALSE(FloatsEqual(1.0f, 1.0002f));
}

struct TwoColumnRow {
    int n;
    float c0, c1;
};

TEST(GrubbsCriticalValue, EveryQuotedRowAndTheClamps)
{
    const TwoColumnRow rows[] = {{5, 1.715f, 1.764f},  {6, 1.887f, 1.973f},  {10, 2.290f, 2.482f}, {20, 2.709f, 3.001f},
                                 {30, 2.908f, 3.236f}, {50, 3.128f, 3.483f}, {100, 3.383f, 3.754f}};
    for (const auto& r : rows) {
        EXPECT_EQ(GrubbsCriticalValue(r.n, 0), r.c0) << r.n;
        EXPECT_EQ(GrubbsCriticalValue(r.n, 1), r.c1) << r.n;
        EXPECT_EQ(GrubbsCriticalValue(r.n, 7), r.c1) << r.n;
    }
    EXPECT_EQ(GrubbsCriticalValue(2, 0), 1.715f);
    EXPECT_EQ(GrubbsCriticalValue(1000, 1), 3.754f);
}

TEST(StatTables, RowsRiseMonotonically)
{
    for (int i = 1; i < kGrubbsRows; ++i) {
        EXPECT_GT(g_GrubbsTable[i][0], g_GrubbsTable[i - 1][0]) << i;
        EXPECT_GT(g_GrubbsTable[i][1], g_GrubbsTable[i][0]) << i;
    }
    for (int i = 1; i < kConfidenceRows; ++i)
        EXPECT_LE(g_ConfidenceFactor[i], g_ConfidenceFactor[i - 1]) << i;
    for (int i = 1; i < kToleranceRows; ++i) {
        EXPECT_GT(g_ToleranceKeys[i], g_ToleranceKeys[i - 1]);
        for (int c = 0; c < 4; ++c) {
            EXPECT_LE(g_ToleranceTable[i][c], g_ToleranceTable[i - 1][c]) << i;
            EXPECT_GT(g_ToleranceTable[i][c], 1.645f);
        }
    }
}

TEST(MeanConfidenceFactor, EveryQuotedRowAndTheClamps)
{
    const struct {
        int n;
        float v;
    } rows[] = {{5, 0.953f},   {6, 0.823f},   {10, 0.580f}, {20, 0.387f}, {50, 0.237f},
                {100, 0.166f}, {120, 0.151f}, {3, 0.953f},  {200, 0.151f}};
    for (const auto& r : rows)
        EXPECT_EQ(MeanConfidenceFactor(r.n), r.v) << r.n;
}

TEST(ToleranceFactorK, EveryQuotedRow)
{
    const struct {
        int n;
        float k[4];
    } rows[] = {{15, {2.566f, 2.329f, 2.078f, 1.991f}}, {20, {2.396f, 2.208f, 2.004f, 1.932f}},
                {25, {2.292f, 2.132f, 1.957f, 1.895f}}, {35, {2.167f, 2.041f, 1.900f, 1.849f}},
                {45, {2.092f, 1.986f, 1.865f, 1.821f}}, {100, {1.927f, 1.861f, 1.786f, 1.758f}},
                {500, {1.763f, 1.736f, 1.704f, 1.693f}}};
    const float confidences[4] = {0.95f, 0.90f, 0.80f, 0.75f};
    for (const auto& r : rows)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(ToleranceFactorK(r.n, confidences[c]), r.k[c]) << r.n << " " << confidences[c];
    const short keys[] = {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,  26,  27,  28,  29,
                          30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,  41,  42,  43,  44,
                          45, 46, 47, 48, 49, 50, 60, 70, 80, 90, 100, 110, 120, 200, 500};
    for (int i = 0; i < kToleranceRows; ++i)
        EXPECT_EQ(g_ToleranceKeys[i], keys[i]);
}

TEST(ToleranceFactorK, ColumnChoiceClampAndInterpolation)
{
    const float k50 = ToleranceFactorK(50, 0.95f);
    const float k60 = ToleranceFactorK(60, 0.95f);
    EXPECT_EQ(ToleranceFactorK(55, 0.95f), k50 + (k60 - k50) * 5.0f / 10.0f);
    EXPECT_EQ(ToleranceFactorK(10, 0.95f), 2.566f);   // clamped to 15
    EXPECT_EQ(ToleranceFactorK(9999, 0.75f), 1.693f); // clamped to 500
    EXPECT_EQ(ToleranceFactorK(15, 0.99f), 2.566f);   // above every listed confidence: first column
    EXPECT_EQ(ToleranceFactorK(15, 0.5f), 2.566f);    // none matches: first column
    EXPECT_EQ(ToleranceFactorK(15, 0.80f), 2.078f);
}

TEST(Decibels, QuotedLevelsAndInverses)
{
    EXPECT_NEAR(AmplitudeToDecibels(26, 1000.0f, 1), 152.757f, 0.001f);
    EXPECT_NEAR(AmplitudeToDecibels(26, 0.0f, 0), 97.437f, 0.001f);
    EXPECT_EQ(AmplitudeToDecibels(26, 0.0f, 0), AmplitudeToDecibels(26, 1.0f, 0));
    EXPECT_EQ(AmplitudeToDecibels(26, -1000.0f, 1), AmplitudeToDecibels(26, 1000.0f, 1));
    // The second reference level is the float 79.82 widened, not the double 79.82.
    EXPECT_EQ(AmplitudeToDecibels(0, 1.0f, 1), static_cast<float>(static_cast<double>(79.82f) + 24.0));
    EXPECT_NEAR(DecibelsToAmplitude(26, AmplitudeToDecibels(26, 1000.0f, 1), 1), 1000.0f, 0.01f);
    EXPECT_EQ(GainCodeForDecibels(AmplitudeToDecibels(100, 500.0f, 0) + 0.01f, 500.0f, 0), 99);
    EXPECT_EQ(GainCodeForDecibels(1.0e30f, 500.0f, 0), INT32_MIN);
    EXPECT_NEAR(GainCodeRatio(47, 0), std::pow(10.0, 47 * 0.4254902 / 20.0), 1e-4);
}

TEST(IntervalToIndex, DoublingsOfFiftyNanoseconds)
{
    const struct {
        float interval;
        int index;
    } cases[] = {{0.05f, 0}, {0.1f, 1}, {0.4f, 3}, {6.4f, 7}, {12.8f, 8}, {409.6f, 13}, {0.025f, 32}, {0.3f, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(IntervalToIndex(c.interval), c.index) << c.interval;
}

TEST(BytesToCenteredFloats, OffsetThenCentre)
{
    const BYTE bytes[] = {0, 127, 255};
    float out[3];
    BytesToCenteredFloats(bytes, out, -1, 3);
    EXPECT_EQ(out[0], -128.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 127.0f);
}

} // namespace
