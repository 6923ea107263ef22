// The depth computation: the NonCross line, point depths, the phase-reversal
// depth and the crack depth with its automatic and manual rules.
#include <gtest/gtest.h>

#include <vector>

#include "crack/data/CrackCalc.h"
#include "crack/data/CrackDoc.h"
#include "tests/crack/CrackFixtures.h"

using namespace r8test;

namespace
{

// One point as a case gives it. Two values leave it valid, retained and without phase reversal,
// and a third value of 0 makes it invalid.
struct Pt {
    float spacing;
    float time;
    SHORT valid = 1;
    SHORT marker = MARK_RETAIN;
    SHORT phase = 0;
};

// m_nOrdinary is 1 for a crack and 0 for the NonCross record, the record the line is fitted from.
CCrackRecord Record(const std::vector<Pt>& points, bool crack = true)
{
    CCrackRecord record;
    record.m_nOrdinary = crack ? 1 : 0;
    record.m_arrPoints.SetSize(static_cast<INT_PTR>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        CCrackPoint& p = record.m_arrPoints[static_cast<INT_PTR>(i)];
        p.m_fDistance = points[i].spacing;
        p.m_fTime = points[i].time;
        p.m_nValid = points[i].valid;
        p.m_nMarker = points[i].marker;
        p.m_nPhaseReversal = points[i].phase;
    }
    record.m_nPointCount = static_cast<SHORT>(points.size());
    return record;
}

// A calculator that has fitted the given line.
CCrackCalc Line(float a, float b)
{
    // Sets the fit's results directly, without FitNonCrossLine, so the point rules can be tried on
    // a chosen intercept and slope, including b = 0 for no line.
    CCrackCalc calc;
    calc.m_fA = a;
    calc.m_fB = b;
    return calc;
}

// A crack record whose depths are given outright with time 0, so the crack-depth and
// phase-reversal rules run on chosen depths without a fit.
CCrackRecord WithDepths(const std::vector<std::pair<float, float>>& spacingDepth)
{
    std::vector<Pt> pts;
    for (auto [s, d] : spacingDepth)
        pts.push_back({s, 0.0f});
    CCrackRecord record = Record(pts);
    for (std::size_t i = 0; i < spacingDepth.size(); ++i)
        record.m_arrPoints[static_cast<INT_PTR>(i)].m_fDepth = spacingDepth[i].second;
    return record;
}

} // namespace

// The cases fit distance = a + b·time. (100, 20) and (150, 30) give b = 50/10 = 5 and a = 100 −
// 5·20 = 0 with r = 1, and adding 10 to every distance moves only a. With fewer than two valid
// points, or equal times, a, b and r stay 0. Equal distances give the flat line a = 100, b = 0
// with r = 0.
TEST(CrackCalc, NonCrossLineFit)
{
    struct Case {
        const char* what;
        std::vector<Pt> points;
        float a, b, r;
    } cases[] = {
        {"worked example", {{100, 20}, {150, 30}}, 0.0f, 5.0f, 1.0f},
        {"intercept", {{110, 20}, {160, 30}, {210, 40}}, 10.0f, 5.0f, 1.0f},
        {"invalid point left out", {{100, 20}, {999, 25, 0}, {150, 30}}, 0.0f, 5.0f, 1.0f},
        {"one valid point: no line", {{100, 20}, {150, 30, 0}}, 0.0f, 0.0f, 0.0f},
        {"equal times: no line", {{100, 20}, {150, 20}}, 0.0f, 0.0f, 0.0f},
        {"equal distances: r = 0", {{100, 20}, {100, 30}}, 100.0f, 0.0f, 0.0f},
        // The squares formed in single precision cancel below zero: r would
        // be no number, and the file that stored it could not be read again.
        {"times too close for single precision: no line", {{100, 2000.0f}, {150, 2000.2f}}, 0.0f, 0.0f, 0.0f},
        {"values too large for single precision: no line", {{100, 1e38f}, {150, 2e38f}}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CCrackCalc calc;
        CCrackResultHeader header;
        // The record is passed as a NonCross one. The last check shows the calculator keeps its
        // own b beside the header's.
        calc.FitNonCrossLine(Record(c.points, false), header);
        EXPECT_FLOAT_EQ(header.m_fA, c.a) << c.what;
        EXPECT_FLOAT_EQ(header.m_fB, c.b) << c.what;
        EXPECT_FLOAT_EQ(header.m_fR, c.r) << c.what;
        EXPECT_EQ(calc.m_fB, header.m_fB) << c.what;
    }
}

TEST(CrackCalc, FitIsSinglePrecisionWithDoubleSums)
{
    // Times and spacings where the way of summing shows in the last digits.
    // Worked apart from the code: squares and products rounded to single
    // precision, sums and means in double, the slope rounded to single before
    // the intercept. Single-precision sums would give b = 4.86740637,
    // a = -2.9437561, r = 0.999901533; squares kept in double b = 4.86740971,
    // a = -2.94388986.
    CCrackRecord record = Record({{100.1f, 21.3f}, {149.7f, 31.1f}, {200.3f, 41.9f}, {251.2f, 52.2f}}, false);
    CCrackCalc calc;
    CCrackResultHeader header;
    calc.FitNonCrossLine(record, header);
    // Exact equality, because EXPECT_FLOAT_EQ's tolerance of a few units in the last place would
    // let the other ways of summing pass.
    EXPECT_EQ(header.m_fB, 4.86740875f);
    EXPECT_EQ(header.m_fA, -2.94384909f);
    EXPECT_EQ(header.m_fR, 0.999901354f);
}

// The expected depths follow √((b·t/2)² − ((L + |a|)/2)²). For a = 0, b = 5, L = 100, t = 25 that
// is √(62.5² − 50²) = 37.5, and for a = −20, t = 30 it is √(75² − 60²) = 45. At t = 19, 95 < 100
// leaves nothing to root, giving −1 and an automatic rejection. At t = 20 the depth is exactly 0
// and the point is kept.
TEST(CrackCalc, PointDepths)
{
    struct Case {
        const char* what;
        float a, b;
        Pt point;
        float depth;
        SHORT marker;
    } cases[] = {
        {"worked example", 0, 5, {100, 25}, 37.5f, MARK_RETAIN},
        {"faster than sound concrete", 0, 5, {100, 19}, -1.0f, MARK_REJECT_AUTO},
        {"exactly on the line", 0, 5, {100, 20}, 0.0f, MARK_RETAIN},
        {"absolute intercept widens the spacing", -20, 5, {100, 30}, 45.0f, MARK_RETAIN},
        {"invalid point, retained by hand before", 0, 5, {100, 25, 0, MARK_RETAIN_MANUAL}, -1.0f, MARK_REJECT_AUTO},
        {"zero spacing", 0, 5, {0, 25}, -1.0f, MARK_REJECT_AUTO},
        {"no line", 0, 0, {100, 25}, -1.0f, MARK_REJECT_AUTO},
        {"a depth keeps a manual marker", 0, 5, {100, 25, 1, MARK_REJECT_MANUAL}, 37.5f, MARK_REJECT_MANUAL},
        {"too large for single precision", 0, 5, {100, 3e38f}, -1.0f, MARK_REJECT_AUTO},
    };
    for (const Case& c : cases) {
        CCrackRecord record = Record({c.point});
        record.m_nManual = 1; // markers stay as the point rules leave them
        Line(c.a, c.b).ComputePointDepths(record);
        EXPECT_FLOAT_EQ(record.m_arrPoints[0].m_fDepth, c.depth) << c.what;
        EXPECT_EQ(record.m_arrPoints[0].m_nMarker, c.marker) << c.what;
    }
}

// The cases fit a spacing window from the mean positive depth to three times it. Depths 40, 42, 60
// average 47.33, and the window [47.33, 142] holds only spacing 100, so the crack depth is 42.
// With mean 40, spacings 40 and 120 both count, so both ends are inside.
TEST(CrackCalc, CrackDepthAutomaticRule)
{
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> points; // spacing, depth
        float depth;
        std::vector<SHORT> markers;
    } cases[] = {
        {"spacing window of the mean",
         {{40, 40}, {100, 42}, {150, 60}},
         42.0f,
         {MARK_REJECT_AUTO, MARK_RETAIN, MARK_REJECT_AUTO}},
        {"window inclusive at both ends", {{40, 40}, {120, 40}}, 40.0f, {MARK_RETAIN, MARK_RETAIN}},
        {"depth 0 rejected by pass 1, retained by pass 2",
         {{40, 0}, {40, 40}, {100, 40}},
         80.0f / 3.0f,
         {MARK_RETAIN, MARK_RETAIN, MARK_RETAIN}},
        {"no positive depth", {{100, -1}, {150, 0}}, -1.0f, {MARK_REJECT_AUTO, MARK_REJECT_AUTO}},
        {"nothing inside the window", {{10, 40}, {500, 40}}, -1.0f, {MARK_REJECT_AUTO, MARK_REJECT_AUTO}},
    };
    // In the depth-0 case the positive depths give the window [40, 120]. All three spacings lie in
    // it, so the 0 is retained too and the mean is (0 + 40 + 40)/3. With no positive depth, or
    // nothing inside, the result is −1 and every point is rejected.
    for (const Case& c : cases) {
        CCrackRecord record = WithDepths(c.points);
        CCrackCalc().ComputeCrackDepth(record);
        EXPECT_FLOAT_EQ(record.m_fCrackDepth, c.depth) << c.what;
        for (std::size_t i = 0; i < c.markers.size(); ++i)
            EXPECT_EQ(record.m_arrPoints[static_cast<INT_PTR>(i)].m_nMarker, c.markers[i]) << c.what << " " << i;
    }
}

// Under m_nManual the markers decide instead of the window. A manual retain outside it counts,
// while both rejections and a retained depth of 0 do not, so only the 40 is averaged and no marker
// changes.
TEST(CrackCalc, CrackDepthManualRuleFollowsTheMarkers)
{
    CCrackRecord record = WithDepths({{40, 40}, {100, 42}, {150, 60}, {100, 0}});
    record.m_nManual = 1;
    record.m_arrPoints[0].m_nMarker = MARK_RETAIN_MANUAL; // outside the window
    record.m_arrPoints[1].m_nMarker = MARK_REJECT_MANUAL; // inside it
    record.m_arrPoints[2].m_nMarker = MARK_REJECT_AUTO;
    record.m_arrPoints[3].m_nMarker = MARK_RETAIN; // depth 0 never counts here
    CCrackCalc().ComputeCrackDepth(record);
    EXPECT_FLOAT_EQ(record.m_fCrackDepth, 40.0f);
    EXPECT_EQ(record.m_arrPoints[0].m_nMarker, MARK_RETAIN_MANUAL);
    EXPECT_EQ(record.m_arrPoints[1].m_nMarker, MARK_REJECT_MANUAL);

    // Set back by hand, the record still follows the manual rule.
    record.m_arrPoints[1].m_nMarker = MARK_RETAIN_MANUAL;
    CCrackCalc().ComputeCrackDepth(record);
    EXPECT_FLOAT_EQ(record.m_fCrackDepth, 41.0f);
}

// The depth is the mean of the flagged point's depth and its neighbours', counting depths of 0 and
// up. Index 0 of 10, 20, 30 gives (10 + 20)/2 = 15, and index 2 of 10 to 40 gives (20 + 30 + 40)/3
// = 30. The flagged −1 between 0 and 30 gives 15.
TEST(CrackCalc, PhaseReversalDepth)
{
    struct Case {
        const char* what;
        std::vector<float> depths;
        int flagged; // -1 none
        float depth;
    } cases[] = {
        {"none flagged", {10, 20, 30}, -1, -1.0f},
        {"first point", {10, 20, 30}, 0, 15.0f},
        {"middle point", {10, 20, 30, 40}, 2, 30.0f},
        {"last of five", {10, 20, 30, 40, 50}, 4, 45.0f},
        {"only point", {12}, 0, 12.0f},
        {"only point without depth", {-1}, 0, -1.0f},
        {"depth 0 counts, -1 does not", {0, -1, 30}, 1, 15.0f},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<float, float>> pts;
        for (float d : c.depths)
            pts.push_back({100.0f, d});
        CCrackRecord record = WithDepths(pts);
        if (c.flagged >= 0) record.m_arrPoints[c.flagged].m_nPhaseReversal = 1;
        CCrackCalc().ComputePhaseReversalDepth(record);
        EXPECT_FLOAT_EQ(record.m_fPhaseDepth, c.depth) << c.what;
    }
}

TEST(CrackCalc, RecomputeLeavesTheNonCrossRecordAloneAndNeedsOne)
{
    CCrackDoc doc;
    doc.NewDocument(CCrackPara(), 0);
    AddRecord(doc, 0, {{100, 20}, {150, 30}});
    AddRecord(doc, 1, {{100, 25}, {100, 19}});
    doc.m_resultSet.m_arrRecords[0].m_arrPoints[0].m_fDepth = 7.0f;
    CCrackCalc calc;
    ASSERT_TRUE(calc.RecomputeCrackDepths(doc.m_resultSet));
    EXPECT_EQ(doc.m_resultSet.m_header.m_fB, 5.0f);
    // The NonCross record's own depths and markers are not recomputed, so the 7 set by hand
    // survives.
    EXPECT_EQ(doc.m_resultSet.m_arrRecords[0].m_arrPoints[0].m_fDepth, 7.0f);
    EXPECT_EQ(doc.m_resultSet.m_arrRecords[0].m_arrPoints[0].m_nMarker, MARK_RETAIN);
    // Only the point at t = 25 has a positive depth. Its window [37.5, 112.5] holds spacing 100,
    // so the crack depth is 37.5.
    EXPECT_FLOAT_EQ(doc.m_resultSet.m_arrRecords[1].m_fCrackDepth, 37.5f);
    EXPECT_EQ(doc.m_resultSet.m_arrRecords[1].m_arrPoints[1].m_nMarker, MARK_REJECT_AUTO);

    // A file whose records are all cracks: nothing changes.
    doc.m_resultSet.m_arrRecords[0].m_nOrdinary = 1;
    doc.m_resultSet.m_arrRecords[1].m_fCrackDepth = 99.0f;
    // With no NonCross record the call returns FALSE and leaves the crack's depth as set.
    EXPECT_FALSE(CCrackCalc().RecomputeCrackDepths(doc.m_resultSet));
    EXPECT_EQ(doc.m_resultSet.m_arrRecords[1].m_fCrackDepth, 99.0f);

    // One valid NonCross point: every crack value is -1.
    doc.m_resultSet.m_arrRecords[0].m_nOrdinary = 0;
    doc.m_resultSet.m_arrRecords[0].m_arrPoints[1].m_nValid = 0;
    doc.m_resultSet.m_arrRecords[1].m_arrPoints[0].m_nPhaseReversal = 1;
    // One valid NonCross point gives no line, so every point depth is −1. The crack depth and the
    // phase depth around the flagged first point follow as −1.
    ASSERT_TRUE(CCrackCalc().RecomputeCrackDepths(doc.m_resultSet));
    const CCrackRecord& crack = doc.m_resultSet.m_arrRecords[1];
    EXPECT_EQ(crack.m_fCrackDepth, -1.0f);
    EXPECT_EQ(crack.m_fPhaseDepth, -1.0f);
    EXPECT_EQ(crack.m_arrPoints[0].m_nMarker, MARK_REJECT_AUTO);
}
