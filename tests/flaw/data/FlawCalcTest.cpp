// The abnormal-value analysis against worked cases: critical values, flags and
// the neighbour rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawResultSet.h"

namespace
{

// A component whose points carry the given values of one parameter, in point
// order, all valid.
CFlawComponent WithValues(int nParam, const std::vector<float>& values, int perLine = 5)
{
    CFlawComponent component;
    component.m_nPointsPerLine = static_cast<WORD>(perLine);
    component.m_arrPoints.SetSize(static_cast<INT_PTR>(values.size()));
    component.m_nPointCount = static_cast<SHORT>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        CFlawPoint& p = component.m_arrPoints[static_cast<INT_PTR>(i)];
        if (nParam == PARAM_VELOCITY) p.m_fVelocity = values[i];
        if (nParam == PARAM_AMPLITUDE) p.m_fAmplitude = values[i];
        if (nParam == PARAM_FREQUENCY) p.m_fFrequency = values[i];
    }
    return component;
}

void Judge(CFlawComponent& component, int nParam)
{
    CFlawCalc calc;
    calc.FindCriticalValues(component, nParam);
    calc.MarkAbnormalPoints(component, nParam);
    calc.MarkAbnormalNeighbours(component);
}

std::vector<int> Flags(const CFlawComponent& component, int nParam)
{
    std::vector<int> flags;
    for (INT_PTR i = 0; i < component.m_arrPoints.GetSize(); ++i)
        flags.push_back(component.m_arrPoints[i].GetFlag(nParam));
    return flags;
}

struct SearchCase {
    const char* name;
    int param;
    std::vector<float> values; // in point order, 5 per line
    float lambda1, lambda2, mean, sd, critical1, critical2;
    std::vector<int> flags;
};

} // namespace

TEST(FlawCalc, CriticalValuesAndFlagsOfTheWorkedCases)
{
    const SearchCase cases[] = {
        {"growing",
         PARAM_VELOCITY,
         {4.5f, 4.4f, 4.4f, 4.3f, 4.3f, 4.2f, 4.2f, 4.1f, 3.0f, 2.5f},
         1.65f,
         1.25f,
         4.3f,
         0.1309f,
         4.084f,
         4.136f,
         {0, 0, 0, 0, 0, 0, 0, 2, 1, 1}},
        {"shrinking",
         PARAM_VELOCITY,
         {4.5f, 4.4f, 4.4f, 4.3f, 4.3f, 3.0f, 2.9f, 2.8f, 2.5f, 4.2f},
         1.65f,
         1.25f,
         4.35f,
         0.1049f,
         4.177f,
         4.219f,
         {0, 0, 0, 0, 0, 1, 1, 1, 1, 2}},
        {"three points", PARAM_AMPLITUDE, {80.0f, 70.0f, 75.0f}, 1.65f, 1.25f, 80.0f, 0.0f, 80.0f, 80.0f, {0, 1, 1}},
        {"two points", PARAM_VELOCITY, {4.0f, -1.0f}, 1.65f, 1.25f, 0.0f, 0.0f, 0.0f, 0.0f, {0, 1}},
        {"all frequencies zero", PARAM_FREQUENCY, std::vector<float>(10, 0.0f), 1.65f, 1.25f, 0.0f, 0.0f, 0.0f, 0.0f,
         std::vector<int>(10, 0)},
        {"amplitude mean above 100", PARAM_AMPLITUDE, std::vector<float>(10, 120.0f), 1.65f, 1.25f, 100.0f, 0.0f,
         100.0f, 100.0f, std::vector<int>(10, 0)},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFlawComponent component = WithValues(c.param, c.values);
        Judge(component, c.param);
        EXPECT_NEAR(component.m_fLambda1, c.lambda1, 1e-5);
        EXPECT_NEAR(component.m_fLambda2, c.lambda2, 1e-5);
        EXPECT_NEAR(component.m_fMean[c.param], c.mean, 1e-4);
        EXPECT_NEAR(component.m_fStdDev[c.param], c.sd, 1e-4);
        EXPECT_NEAR(component.GetCritical(c.param, 1), c.critical1, 1e-3);
        EXPECT_NEAR(component.GetCritical(c.param, 2), c.critical2, 1e-3);
        EXPECT_EQ(Flags(component, c.param), c.flags);
    }
}

TEST(FlawCalc, StartValueSetsHowManyValuesAreSuspect)
{
    // Sorted: 5.0 4.9 4.8 4.7 4.6 then 1.5 down to 0.1; the start value 1.5 sits
    // at index 5, so the search starts with the five large values and keeps them.
    std::vector<float> values = {5.0f, 4.9f, 4.8f, 4.7f, 4.6f};
    for (int i = 0; i < 15; ++i)
        values.push_back(1.5f - 0.1f * static_cast<float>(i));
    CFlawComponent component = WithValues(PARAM_VELOCITY, values);
    component.m_nStartFlag = 1;
    component.m_fStart[PARAM_VELOCITY] = 1.5f;
    CFlawCalc().FindCriticalValues(component, PARAM_VELOCITY);
    EXPECT_NEAR(component.m_fMean[PARAM_VELOCITY], 4.8f, 1e-5);
    EXPECT_NEAR(component.m_fStdDev[PARAM_VELOCITY], 0.1581f, 1e-4);

    component.m_nStartFlag = 0;
    CFlawCalc().FindCriticalValues(component, PARAM_VELOCITY);
    EXPECT_NEAR(component.m_fMean[PARAM_VELOCITY], 1.8f, 1e-4);
}

TEST(FlawCalc, NeighbourRuleStaysInsideTheGridAndSkipsWhatItMustNotMark)
{
    // 4 per line: points 8 and 9 lie outside the 2 x 4 grid. Point 7 (3.0) and
    // point 8 (2.5) are abnormal; 4.1 at point 9 would be below critical value 2
    // but is no grid neighbour of anything.
    CFlawComponent component =
        WithValues(PARAM_VELOCITY, {4.5f, 4.4f, 4.4f, 4.3f, 4.3f, 4.2f, 4.2f, 3.0f, 2.5f, 4.1f}, 4);
    Judge(component, PARAM_VELOCITY);
    EXPECT_EQ(Flags(component, PARAM_VELOCITY), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1, 0}));

    // A neighbour whose valid word is 2 (a damaged card's) is a valid point's:
    // it counts in the statistics and is marked like any other; a point that
    // is not measured keeps the flags it had.
    component = WithValues(PARAM_VELOCITY, {4.5f, 4.4f, 4.4f, 4.3f, 4.3f, 4.2f, 4.2f, 4.1f, 3.0f, 2.5f});
    component.m_arrPoints[7].m_nValid = 2;
    component.m_arrPoints[2].m_nValid = 0;
    component.m_arrPoints[2].m_nVelocityFlag = FLAG_NEIGHBOUR;
    component.m_arrPoints[2].m_nWorkFlag = 1;
    Judge(component, PARAM_VELOCITY);
    EXPECT_EQ(Flags(component, PARAM_VELOCITY), (std::vector<int>{0, 0, 2, 0, 0, 0, 0, 2, 1, 1}));
    EXPECT_EQ(component.m_arrPoints[2].m_nWorkFlag, 1);
}

namespace
{

// Ten points at 200 mm, 5 per line, whose velocities are the growing worked
// case's: point 8 (4.1) neighbours the abnormal point 9. Point 8's valid word
// and point 3's work and amplitude-flag words as given.
void TenPoints(CFlawResultSet& set, WORD valid, WORD work = 0, WORD amplitudeFlag = FLAG_NORMAL)
{
    CFlawComponent& c = set.m_arrComponents[0];
    c.m_nPointsPerLine = 5;
    const float velocities[] = {4.5f, 4.4f, 4.4f, 4.3f, 4.3f, 4.2f, 4.2f, 4.1f, 3.0f, 2.5f};
    c.m_arrPoints.SetSize(10);
    c.m_nPointCount = 10;
    for (int i = 0; i < 10; ++i) {
        CFlawPoint& p = c.m_arrPoints[i];
        p.SetNumber(i / 5 + 1, i % 5 + 1);
        p.m_fDistance = 200.0f;
        p.m_fSoundTime = 200.0f / velocities[i];
        p.m_fAmplitude = 80.0f + static_cast<float>(i % 4);
        p.m_fFrequency = 40.0f;
    }
    c.m_arrPoints[7].m_nValid = valid;
    c.m_arrPoints[2].m_nWorkFlag = work;
    c.m_arrPoints[2].m_nAmplitudeFlag = amplitudeFlag;
}

std::string Report(const CFlawComponent& c)
{
    std::string text;
    c.WriteReport(text);
    return text;
}

} // namespace

// A point's valid word as every step reads it: 0 not measured; any other word
// (a damaged card's 2 or 7, all bits set) as the record's default 1. The whole
// analysis gives what it gives with 1 (the velocity computed, the point counted,
// judged and marked as a neighbour), and so do the counts and the report, as the
// grid shows the point measured.
TEST(FlawCalc, ValidWordsOtherThanZeroAreValidForEveryStep)
{
    CFlawResultSet reference;
    TenPoints(reference, 1);
    CFlawCalc().AnalyzeComponentSet(reference);
    const CFlawComponent& r = reference.m_arrComponents[0];
    ASSERT_NEAR(r.m_arrPoints[7].m_fVelocity, 4.1f, 1e-5);
    ASSERT_EQ(r.m_arrPoints[7].m_nVelocityFlag, FLAG_NEIGHBOUR);
    for (WORD word : {WORD{2}, WORD{7}, WORD{0xFFFF}}) {
        SCOPED_TRACE(word);
        CFlawResultSet set;
        TenPoints(set, word);
        CFlawCalc().AnalyzeComponentSet(set);
        const CFlawComponent& c = set.m_arrComponents[0];
        EXPECT_EQ(c.m_arrPoints[7].m_nValid, word) << "the record keeps its word";
        EXPECT_EQ(c.CountValidPoints(), 10);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(c.m_arrPoints[i].m_fVelocity, r.m_arrPoints[i].m_fVelocity) << i;
            for (int p = 0; p < PARAM_COUNT; ++p)
                EXPECT_EQ(c.m_arrPoints[i].GetFlag(p), r.m_arrPoints[i].GetFlag(p)) << i;
        }
        for (int p = 0; p < PARAM_COUNT; ++p) {
            EXPECT_EQ(c.m_fMean[p], r.m_fMean[p]) << p;
            EXPECT_EQ(c.m_fStdDev[p], r.m_fStdDev[p]) << p;
            EXPECT_EQ(c.GetCritical(p, 1), r.GetCritical(p, 1)) << p;
            EXPECT_EQ(c.GetCritical(p, 2), r.GetCritical(p, 2)) << p;
        }
        EXPECT_EQ(Report(c), Report(r));
    }

    // 0: not measured. No velocity of its own (-1.0), no part in the
    // statistics, its flags as they were, printed as a line of hyphens.
    CFlawResultSet unmeasured;
    TenPoints(unmeasured, 0);
    unmeasured.m_arrComponents[0].m_arrPoints[7].m_nVelocityFlag = FLAG_NEIGHBOUR;
    CFlawCalc().AnalyzeComponentSet(unmeasured);
    const CFlawComponent& u = unmeasured.m_arrComponents[0];
    EXPECT_EQ(u.CountValidPoints(), 9);
    EXPECT_EQ(u.m_arrPoints[7].m_fVelocity, -1.0f);
    EXPECT_EQ(u.m_arrPoints[7].m_nVelocityFlag, FLAG_NEIGHBOUR);
    EXPECT_NE(Report(u).find("002-03     ----"), std::string::npos);
}

// The work flag and the abnormal flags of a point that keeps them (one
// without a reading, which the analysis leaves alone), as the grid, the map
// and the counts read them: a word no row has as the record's default, not
// marked and normal; the record keeps the word.
TEST(FlawComponent, WorkAndFlagWordsNoRowHasReadAsNotMarked)
{
    const struct {
        WORD work, amplitudeFlag;
        bool marked;
        WORD flag;
    } cases[] = {
        {0, FLAG_NORMAL, false, FLAG_NORMAL},
        {1, FLAG_NEIGHBOUR, true, FLAG_NEIGHBOUR},
        {2, 3, false, FLAG_NORMAL},
        {0xFFFF, 7, false, FLAG_NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.work << " " << c.amplitudeFlag);
        CFlawResultSet set;
        TenPoints(set, 1, c.work, c.amplitudeFlag);
        CFlawComponent& component = set.m_arrComponents[0];
        component.m_arrPoints[2].m_bNoReading = true;
        CFlawCalc().AnalyzeComponentSet(set);
        const CFlawPoint& p = component.m_arrPoints[2];
        EXPECT_EQ(p.m_nWorkFlag, c.work);
        EXPECT_EQ(p.m_nAmplitudeFlag, c.amplitudeFlag);
        EXPECT_EQ(p.IsWorkMarked(), c.marked);
        EXPECT_EQ(p.GetFlag(PARAM_AMPLITUDE), c.flag);
        // Point 3 counts where its words are marks, beside the points the
        // analysis flagged.
        CFlawResultSet plain;
        TenPoints(plain, 1);
        plain.m_arrComponents[0].m_arrPoints[2].m_bNoReading = true;
        CFlawCalc().AnalyzeComponentSet(plain);
        const int flagged = plain.m_arrComponents[0].CountFlaggedPoints(0);
        EXPECT_GE(flagged, 2) << "points 9 and 10 in velocity";
        EXPECT_EQ(component.CountFlaggedPoints(4), c.marked ? 1 : 0);
        EXPECT_EQ(component.CountFlaggedPoints(0), flagged + (c.marked || c.flag != FLAG_NORMAL ? 1 : 0));
    }
}

TEST(FlawCalc, ReferencedValuesJudgeWhileStatisticsAreStillStored)
{
    CFlawComponent component = WithValues(PARAM_VELOCITY, {4.5f, 4.4f, 4.4f, 4.3f, 4.3f, 4.2f, 4.2f, 4.1f, 3.0f, 2.5f});
    component.m_nUseReferenced = 1;
    component.Critical(PARAM_VELOCITY, 1) = 4.25f;
    component.Critical(PARAM_VELOCITY, 2) = 4.21f;
    Judge(component, PARAM_VELOCITY);
    EXPECT_EQ(component.GetCritical(PARAM_VELOCITY, 1), 4.25f);
    EXPECT_NEAR(component.m_fMean[PARAM_VELOCITY], 4.3f, 1e-4);
    // Below 4.25: 4.2, 4.2, 4.1, 3.0, 2.5; no neighbour is left below 4.21 with flag 0.
    EXPECT_EQ(Flags(component, PARAM_VELOCITY), (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
}

// Referenced critical values outside their rows (1e30 from an earlier build's
// parameter file, a damaged card's negative value) judge the points as their
// rows' defaults, 4.2 and 4.1 km/s, which the settings show for them; the
// record keeps its own, and the report prints what the points were judged by.
TEST(FlawCalc, ReferencedValuesOutsideTheirRowsJudgeAsTheirDefaults)
{
    const std::vector<float> values = {4.5f, 4.4f, 4.4f, 4.3f, 4.3f, 4.2f, 4.2f, 4.1f, 3.0f, 2.5f};
    CFlawComponent expected = WithValues(PARAM_VELOCITY, values);
    expected.m_nUseReferenced = 1;
    expected.Critical(PARAM_VELOCITY, 1) = 4.2f;
    expected.Critical(PARAM_VELOCITY, 2) = 4.1f;
    Judge(expected, PARAM_VELOCITY);
    ASSERT_EQ(Flags(expected, PARAM_VELOCITY), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));

    CFlawComponent component = WithValues(PARAM_VELOCITY, values);
    component.m_nUseReferenced = 1;
    component.Critical(PARAM_VELOCITY, 1) = 1e30f;
    component.Critical(PARAM_VELOCITY, 2) = -5.0f;
    Judge(component, PARAM_VELOCITY);
    EXPECT_EQ(Flags(component, PARAM_VELOCITY), Flags(expected, PARAM_VELOCITY));
    EXPECT_EQ(component.GetCritical(PARAM_VELOCITY, 1), 1e30f) << "the record keeps its own";
    EXPECT_EQ(component.GetCritical(PARAM_VELOCITY, 2), -5.0f);
    EXPECT_EQ(component.ShownCritical(PARAM_VELOCITY, 1), 4.2f);
    EXPECT_EQ(component.ShownCritical(PARAM_VELOCITY, 2), 4.1f);
    std::string shown, judged;
    component.WriteReport(shown);
    expected.WriteReport(judged);
    EXPECT_EQ(shown, judged);
}

TEST(FlawCalc, WholeAnalysisComputesVelocitiesFromDistanceAndTime)
{
    CFlawResultSet set;
    CFlawComponent& component = set.m_arrComponents[0];
    component.m_nPointsPerLine = 2;
    component.m_arrPoints.SetSize(2);
    component.m_nPointCount = 2;
    component.m_arrPoints[0].m_fDistance = 200.0f;
    component.m_arrPoints[0].m_fSoundTime = 50.0f;
    component.m_arrPoints[1].m_fDistance = 200.0f;
    component.m_arrPoints[1].m_fSoundTime = 0.0f; // no usable time
    CFlawCalc().AnalyzeComponentSet(set);
    EXPECT_FLOAT_EQ(component.m_arrPoints[0].m_fVelocity, 4.0f);
    EXPECT_FLOAT_EQ(component.m_arrPoints[1].m_fVelocity, -1.0f);
    // Two valid points: critical values 0, so only the negative velocity is abnormal.
    EXPECT_EQ(component.m_arrPoints[0].m_nVelocityFlag, FLAG_NORMAL);
    EXPECT_EQ(component.m_arrPoints[1].m_nVelocityFlag, FLAG_ABNORMAL);
    EXPECT_FLOAT_EQ(component.m_fLambda1, 1.65f);
}

TEST(FlawCalc, TwoWeakPlacementsOfAFourByFiveGridAreTheAbnormalPoints)
{
    // 4 lines of 5 points at 200 mm; the placements 6 and 13 stand for defects:
    // a longer sound time and a smaller amplitude.
    CFlawResultSet set;
    CFlawComponent& component = set.m_arrComponents[0];
    component.m_nPointsPerLine = 5;
    component.m_arrPoints.SetSize(20);
    component.m_nPointCount = 20;
    for (int i = 0; i < 20; ++i) {
        bool weak = i == 6 || i == 13;
        CFlawPoint& p = component.m_arrPoints[i];
        p.m_fDistance = 200.0f;
        p.m_fSoundTime = 200.0f / (weak ? 3.0f : 4.30f + 0.01f * static_cast<float>(i % 5));
        p.m_fAmplitude = weak ? 62.0f : 84.0f + static_cast<float>(i % 3);
    }
    CFlawCalc().AnalyzeComponentSet(set);
    component.BuildGridIndex();
    for (int i = 0; i < 20; ++i) {
        const CFlawPoint& p = component.m_arrPoints[i];
        bool weak = i == 6 || i == 13;
        EXPECT_EQ(p.m_nVelocityFlag == FLAG_ABNORMAL, weak) << i;
        EXPECT_EQ(p.m_nAmplitudeFlag == FLAG_ABNORMAL, weak) << i;
        EXPECT_EQ(p.m_nFrequencyFlag, FLAG_NORMAL) << i;
        if (p.m_nVelocityFlag == FLAG_NEIGHBOUR || p.m_nAmplitudeFlag == FLAG_NEIGHBOUR) {
            int around[4];
            CFlawCalc().GetNeighbourPoints(component, i, around);
            bool nextToWeak = false;
            for (int n : around)
                nextToWeak = nextToWeak || n == 6 || n == 13;
            EXPECT_TRUE(nextToWeak) << i;
        }
    }
}

TEST(FlawCalc, SearchGivesTheHandWorkedResults)
{
    // Values sorted from the largest; lambda1 is 1.65 for up to 20 values; the
    // deviation is the sample's (n - 1).
    const struct {
        const char* name;
        std::vector<float> x;
        int suspect;
        int n;
        float mean, stdDev;
    } cases[] = {
        // 9 (> 10.5 - 1.65 * 1.291) and 8 (> 7.39) are taken, 2 (<= 2.79) is not.
        {"more taken until one falls below", {12, 11, 10, 9, 8, 2}, 2, 5, 10.0f, 1.58114f},
        // 1 is below 3.13; without it 9.9 is above 10.15 - 1.65 * 0.187 = 9.84.
        {"one fewer taken", {10.4f, 10.3f, 10.2f, 10.1f, 10, 9.9f, 1}, 0, 6, 10.15f, 0.187083f},
        // With no spread a value equals its critical value and is abnormal: down to three.
        {"equal values go down to three", {10, 10, 10, 10, 9, 1}, 2, 3, 10.0f, 0.0f},
        {"every value suspect", {5, 4}, 2, 0, 0.0f, 0.0f},
        {"taken to the end", {10, 9.9f, 9.8f, 9.7f, 5, 4.9f, 4.8f}, 1, 7, 7.728571f, 2.648090f},
    };
    for (const auto& c : cases) {
        const auto r = CFlawCalc().SearchSound(c.x.data(), static_cast<int>(c.x.size()), c.suspect);
        EXPECT_EQ(r.n, c.n) << c.name;
        // The deviation comes from the sum of squares less n times the float mean
        // squared, which loses the last digits of a small spread.
        EXPECT_NEAR(r.fMean, c.mean, 1e-5f) << c.name;
        EXPECT_NEAR(r.fStdDev, c.stdDev, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(r.fLambda1, 1.65f) << c.name;
    }
}

TEST(FlawCalc, SearchOverSortedValuesWithTiesStopsWhereThePrefixStatisticsSay)
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> level(0, 9);
    std::normal_distribution<float> spread(4.3f, 0.2f);
    std::vector<std::vector<float>> inputs;
    inputs.push_back(std::vector<float>(2500, 0.0f)); // the unmeasured frequency of a 50 x 50 grid
    std::vector<float> levels(2500), normal(2500), weakHalf(400);
    for (float& v : levels)
        v = 4.0f + 0.1f * static_cast<float>(level(gen));
    for (float& v : normal)
        v = spread(gen);
    for (std::size_t i = 0; i < weakHalf.size(); ++i)
        weakHalf[i] = i < 200 ? 4.5f : 1.0f + 0.01f * static_cast<float>(i % 7);
    inputs.push_back(levels);
    inputs.push_back(normal);
    inputs.push_back(weakHalf);
    inputs.push_back({5.0f, 4.0f});
    for (auto& x : inputs) {
        const int m = static_cast<int>(x.size());
        CFlawCalc calc;
        calc.SortFloats(x.data(), m, TRUE);
        // The plain statistics of every prefix, each taken afresh, and whether the
        // prefix's smallest value lies at or below its critical value.
        std::vector<float> mean(static_cast<std::size_t>(m) + 1), sd(static_cast<std::size_t>(m) + 1);
        std::vector<bool> abnormal(static_cast<std::size_t>(m) + 1, false);
        for (int k = 1; k <= m; ++k) {
            const auto u = static_cast<std::size_t>(k);
            calc.MeanStdDev(k, x.data(), mean[u], sd[u], FALSE);
            volatile float x0 = mean[u] - calc.LookupLambda(k, 1) * sd[u];
            abnormal[u] = x[u - 1] <= x0;
        }
        for (int suspect : {2, 10, m}) {
            const auto r = calc.SearchSound(x.data(), m, suspect);
            const int first = m - suspect;
            SCOPED_TRACE(testing::Message() << m << " values, " << suspect << " suspect, " << r.n << " taken");
            if (first < 1) {
                EXPECT_EQ(r.n, 0);
                EXPECT_EQ(r.fMean, 0.0f);
                EXPECT_EQ(r.fStdDev, 0.0f);
                continue;
            }
            if (abnormal[static_cast<std::size_t>(first)]) {
                // Fewer taken: every prefix between is abnormal, and the one taken is
                // sound unless the walk stopped at three values.
                ASSERT_LE(r.n, first);
                ASSERT_GE(r.n, std::min(first, 3));
                for (int k = r.n + 1; k < first; ++k)
                    EXPECT_TRUE(abnormal[static_cast<std::size_t>(k)]) << k;
                if (r.n < first && r.n > 3) EXPECT_FALSE(abnormal[static_cast<std::size_t>(r.n)]);
            } else {
                // More taken: every prefix up to the one taken is sound, the next is not.
                ASSERT_GE(r.n, first);
                ASSERT_LE(r.n, m);
                for (int k = first; k <= r.n; ++k)
                    EXPECT_FALSE(abnormal[static_cast<std::size_t>(k)]) << k;
                if (r.n < m) EXPECT_TRUE(abnormal[static_cast<std::size_t>(r.n) + 1]);
            }
            const auto u = static_cast<std::size_t>(r.n);
            EXPECT_EQ(r.fLambda1, calc.LookupLambda(r.n, 1));
            EXPECT_EQ(r.fMean, mean[u]);
            EXPECT_EQ(r.fStdDev, sd[u]);
        }
    }
}
