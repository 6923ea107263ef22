// The strength calculation: one table of cases per step and per rule, from the
// design's own numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "records/SonicFile.h"
#include "strength/data/RebCurve.h"
#include "strength/data/StrengthCalc.h"
#include "strength/data/StrengthData.h"

namespace
{

// One component: the calculator, its file and records, and a curve whose angle
// and surface tables are the published ones at their 10- and 5-step rows.
struct Bench {
    CSonicFile file;
    CStrengthData data;
    CRebCurve curve;
    CStrengthCalc calc;

    explicit Bench(int rule, int pointsPerArea = 3)
    {
        file.m_arrComponents[0].m_nPointsPerArea = static_cast<SHORT>(pointsPerArea);
        data.m_CurveRecord.m_nRule = static_cast<SHORT>(rule);
        data.m_CurveRecord.m_fCoefA = 1.0f;
        data.m_CurveRecord.m_fCoefB = 1.0f;
        data.m_CurveRecord.m_fCoefC = 0.0f;
        data.m_CurveRecord.m_fCoefD = 0.0f;
        const float angleKeys[] = {0, 90, -90};
        const float angleRows[] = {20, -6.0f, 4.0f, 30, -5.0f, 3.5f, 40, -4.0f, 3.0f, 50, -3.5f, 2.5f};
        curve.m_tblAngle.SetHeader(3, 4, 20, 50);
        curve.m_tblAngle.SetKeys(angleKeys);
        curve.m_tblAngle.SetRows(angleRows);
        const float surfaceKeys[] = {0, 1, 2};
        const float surfaceRows[] = {20,    2.5f, -3.0f, 25,    2.0f, -2.5f, 30,    1.5f, -2.0f, 35,  1.0f,
                                     -1.5f, 40,   0.5f,  -1.0f, 45,   0.0f,  -0.5f, 50,   0.0f,  0.0f};
        curve.m_tblSurface.SetHeader(3, 7, 20, 50);
        curve.m_tblSurface.SetKeys(surfaceKeys);
        curve.m_tblSurface.SetRows(surfaceRows);
        calc.m_pCurveRecord = &data.m_CurveRecord;
        calc.m_pRebCurve = &curve;
        calc.m_nAreaPoints = pointsPerArea;
    }
    CStrengthComponent& Comp() { return data.m_Component; }
    CTestArea& AddArea(std::initializer_list<float> times = {}, float distance = 200.0f, int slots = 16)
    {
        CTestArea area(slots);
        int i = 0;
        for (float t : times)
            area.m_pSoundTimes[i++] = t;
        area.m_fDistance = distance;
        Comp().m_arrAreas.Add(area);
        Comp().m_nAreaCount = static_cast<SHORT>(Comp().m_arrAreas.GetSize());
        return Comp().m_arrAreas[Comp().m_arrAreas.GetSize() - 1];
    }
    // An area whose converted strength, with A = 5, B = 1, C = 0, is `strength`:
    // one point of 50 us over 10 x strength mm.
    CTestArea& AddStrengthArea(float strength, float core = 0.0f, float carbonation = 0.0f)
    {
        CTestArea& area = AddArea({50.0f}, strength * 10.0f);
        area.m_fCoreStrength = core;
        area.m_fCarbonation = carbonation;
        return area;
    }
    void Run() { calc.CalcComponentStrength(file, data); }
};

TEST(StrengthVelocity, MeanOfValidPointsRoundedAndCorrected)
{
    const struct {
        int rule, surface;
        std::vector<float> times;
        std::vector<WORD> valid;
        float velocity, corrected;
    } cases[] = {
        {1, 0, {40, 50, 50}, {1, 1, 1}, 4.33f, 4.33f},
        {1, 1, {40, 50, 50}, {1, 1, 1}, 4.33f, 4.48f}, // 4.33 x 1.034 = 4.477
        {1, 2, {40, 50, 50}, {1, 1, 1}, 4.33f, 4.48f},
        {0, 1, {40, 50, 50}, {1, 1, 1}, 4.33f, 4.33f}, // rule 0 takes no surface factor
        {1, 0, {40, 50, 0}, {1, 1, 1}, 4.5f, 4.5f},    // a zero time does not count
        {1, 0, {40, 50, 50}, {1, 0, 0}, 5.0f, 5.0f},   // nor an invalid point
        {1, 1, {40, 50, 50}, {0, 0, 0}, 0.0f, 0.0f},
        // A surface code no row has is evaluated as the settings show it: side.
        {1, 3, {40, 50, 50}, {1, 1, 1}, 4.33f, 4.33f},
        {1, 7, {40, 50, 50}, {1, 1, 1}, 4.33f, 4.33f},
        {1, -1, {40, 50, 50}, {1, 1, 1}, 4.33f, 4.33f},
    };
    for (const auto& c : cases) {
        Bench b(c.rule);
        b.Comp().m_nSurface = static_cast<SHORT>(c.surface);
        CTestArea& area = b.AddArea({c.times[0], c.times[1], c.times[2]});
        for (int i = 0; i < 3; ++i)
            area.m_pValid[i] = c.valid[static_cast<size_t>(i)];
        EXPECT_EQ(b.calc.CalcCorrectedVelocity(b.Comp(), area), c.corrected) << c.rule << "/" << c.surface;
        EXPECT_EQ(area.m_fVelocity, c.velocity);
        EXPECT_EQ(area.m_fDistanceFactor, 1.0f);
        EXPECT_EQ(area.m_fVelocityStep, 0.0f);
    }
}

TEST(StrengthVelocity, FactorAndSecondDistanceOfRuleEleven)
{
    Bench b(11, 4);
    CTestArea& area = b.AddArea({50, 50, 50, 50});
    area.m_fDistance2 = 450.0f;
    EXPECT_EQ(b.calc.CalcCorrectedVelocity(b.Comp(), area), 6.5f); // 4, 9, 4, 9

    Bench c(1);
    c.Comp().m_bVelocityCorr = 1;
    c.Comp().m_fVelocityFactor = 1.05f;
    CTestArea& other = c.AddArea({40, 50, 50});
    EXPECT_EQ(c.calc.CalcCorrectedVelocity(c.Comp(), other), 4.55f); // 4.33 x 1.05 = 4.5465
    EXPECT_EQ(other.m_fVelocity, 4.33f);
    // A factor no row has is evaluated as the settings show it: 1.
    for (float factor : {1e30f, 0.5f, 7.0f}) {
        c.Comp().m_fVelocityFactor = factor;
        EXPECT_EQ(c.calc.CalcCorrectedVelocity(c.Comp(), other), 4.33f) << factor;
    }
}

TEST(StrengthVelocity, AreasWithFewerSlotsAreReadOnlyAsFarAsTheyGo)
{
    Bench b(1, 10);
    CTestArea& area = b.AddArea({40, 50, 50, 50, 50}, 200.0f, 5);
    EXPECT_EQ(b.calc.CalcCorrectedVelocity(b.Comp(), area), 4.2f); // five slots: 5, 4, 4, 4, 4
}

TEST(StrengthRuleFive, DistanceFactorStepCorrectionAndSurface)
{
    Bench b(5);
    const struct {
        float distance;
        int column;
        float factor;
    } factors[] = {{1200, 2, 1.044f}, {1125, 2, 1.042f}, {100, 2, 1.000f}, {1500, 2, 1.044f},
                   {150, 1, 1.016f},  {375, 3, 1.020f},  {600, 4, 1.024f}};
    for (const auto& f : factors)
        EXPECT_EQ(b.calc.LookupDistanceFactor(f.distance, f.column), f.factor) << f.distance << "/" << f.column;

    const struct {
        int mode;
        float v, step;
    } steps[] = {{1, 3.2f, 0.43f},  {1, 3.7f, 0.42f},   {1, 4.0f, 0.40f},  {1, 4.6f, 0.38f},  {2, 5.6f, -0.35f},
                 {2, 4.0f, -0.20f}, {2, 4.65f, -0.23f}, {2, 5.0f, -0.25f}, {3, 5.1f, -0.30f}, {0, 4.0f, 0.0f}};
    for (const auto& s : steps)
        EXPECT_EQ(b.calc.VelocityStepCorrection(static_cast<SHORT>(s.mode), s.v), s.step) << s.mode << "@" << s.v;

    // 4.33 x 1.03 = 4.46; x 1.044 (1200 mm, column 2) = 4.656 -> 4.66; mode 2: -0.23 -> 4.43.
    b.Comp().m_nSurface = 1;
    b.Comp().m_nStepMode = 2;
    CTestArea& area = b.AddArea({40 * 6, 50 * 6, 50 * 6}, 1200.0f);
    EXPECT_EQ(b.calc.CalcCorrectedVelocity(b.Comp(), area), 4.43f);
    EXPECT_EQ(area.m_fDistanceFactor, 1.044f);
    EXPECT_EQ(area.m_fVelocityStep, -0.23f);

    // A distance column from a file outside the table's four takes the default.
    b.Comp().m_nDistanceColumn = 9;
    b.Comp().m_nStepMode = 0;
    b.calc.CalcCorrectedVelocity(b.Comp(), area);
    EXPECT_EQ(area.m_fDistanceFactor, 1.044f);
    b.Comp().m_nDistanceColumn = 0;
    b.calc.CalcCorrectedVelocity(b.Comp(), area);
    EXPECT_EQ(area.m_fDistanceFactor, 1.052f);
}

TEST(StrengthRebound, MiddleTenTypedValueAndCorrections)
{
    const struct {
        int first; // readings first, first + 1, ...; -1 for sixteen zeros
        float typed;
        int angle, surface;
        float rm, angleCorr, surfaceCorr, r;
    } cases[] = {
        {30, 0.0f, 0, 0, 37.5f, 0.0f, 0.0f, 37.5f},
        {-1, 36.4f, 0, 0, 36.4f, 0.0f, 0.0f, 36.4f},
        {-1, 0.0f, 90, 1, 0.0f, 0.0f, 0.0f, 0.0f},
        {-1, 30.0f, 90, 0, 30.0f, -5.0f, 0.0f, 25.0f},
        {-1, 30.0f, 90, 1, 30.0f, -5.0f, 2.0f, 27.0f},  // the surface table takes the angle-corrected 25
        {-1, 25.0f, -90, 2, 25.0f, 3.8f, -2.1f, 26.7f}, // 3.75 -> 3.8; at 28.8: -2.12 -> -2.1
        {-1, 36.44f, 0, 0, 36.4f, 0.0f, 0.0f, 36.4f},
        // A surface code no row has is evaluated as side: no correction.
        {-1, 30.0f, 90, 3, 30.0f, -5.0f, 0.0f, 25.0f},
        {-1, 30.0f, 90, 7, 30.0f, -5.0f, 0.0f, 25.0f},
        // An angle no row has is evaluated as the settings show it,
        // horizontal: no correction (the table's lookup would take its first
        // column, 90 degrees, for a key it does not hold).
        {-1, 30.0f, 20, 0, 30.0f, 0.0f, 0.0f, 30.0f},
        {-1, 30.0f, 20, 1, 30.0f, 0.0f, 1.5f, 31.5f},
    };
    for (const auto& c : cases) {
        Bench b(1);
        b.Comp().m_nAngle = static_cast<SHORT>(c.angle);
        b.Comp().m_nSurface = static_cast<SHORT>(c.surface);
        CTestArea& area = b.AddArea();
        for (int i = 0; i < 16; ++i)
            area.m_nRebound[i] = static_cast<SHORT>(c.first < 0 ? 0 : c.first + (i * 7) % 16);
        area.m_fRm = c.typed;
        area.m_fAngleCorr = area.m_fSurfaceCorr = area.m_fCorrRebound = 99.0f;
        b.calc.CalcCorrectedRebound(b.Comp(), area);
        EXPECT_EQ(area.m_fRm, c.rm) << c.first << " " << c.typed;
        EXPECT_EQ(area.m_fAngleCorr, c.angleCorr);
        EXPECT_EQ(area.m_fSurfaceCorr, c.surfaceCorr);
        EXPECT_FLOAT_EQ(area.m_fCorrRebound, c.r);
    }
}

TEST(StrengthConversion, FormulaAndPrecisionOfEachRule)
{
    const struct {
        int rule;
        float a, b, c, d;
        float v, r, depth;
        float expected;
    } cases[] = {
        {0, 0.0286f, 1.999f, 1.155f, 0, 4.33f, 37.5f, 0, 35.2f}, // 35.2137
        {1, 0.0286f, 1.999f, 1.155f, 0, 4.33f, 37.5f, 0, 35.2f},
        {5, 0.0286f, 1.999f, 1.155f, -0.02f, 4.33f, 37.5f, 2.0f, 32.1f}, // 35.2137 x 10^-0.04 = 32.115
        {7, 0.0286f, 1.999f, 1.155f, -0.02f, 4.33f, 37.5f, 2.0f, 32.1f},
        {11, 2.0f, 1.0f, 0.05f, 0, 4.0f, 30.0f, 0, 35.9f}, // 2 x 4 x e^1.5 = 35.85
        {1, 0.0286f, 1.999f, 1.155f, 0, 0.0f, 37.5f, 0, 0.0f},
    };
    for (const auto& c : cases) {
        Bench b(c.rule);
        b.data.m_CurveRecord.m_fCoefA = c.a;
        b.data.m_CurveRecord.m_fCoefB = c.b;
        b.data.m_CurveRecord.m_fCoefC = c.c;
        b.data.m_CurveRecord.m_fCoefD = c.d;
        EXPECT_EQ(b.calc.ConvertStrength(c.v, c.r, c.depth), c.expected) << "rule " << c.rule;
    }
}

// Rule, type, curve file and coefficients are one curve: a record holding a
// value no row has in any of them is evaluated as the settings show it, the
// default curve whole (rule 0 and its coefficients), and keeps its bytes.
TEST(StrengthConversion, CurveNoRowHasIsEvaluatedAsTheDefaultCurveWhole)
{
    // Ten areas whose strengths differ by rule and curve, some carbonated:
    // the conversion, the rule's factors and its estimate all take part.
    const auto results = [](Bench& b) {
        for (int i = 0; i < 10; ++i) {
            const float t = 45.0f + static_cast<float>(i);
            CTestArea& area = b.AddArea({t, t + 1.0f, t + 2.0f});
            for (int k = 0; k < 16; ++k)
                area.m_nRebound[k] = static_cast<SHORT>(30 + (k * 7 + i) % 16);
            area.m_fCarbonation = i % 3 == 0 ? 1.5f : -1.0f;
        }
        b.Comp().m_nSurface = 1;
        b.Run();
        std::vector<float> out;
        for (int i = 0; i < 10; ++i)
            out.push_back(b.Comp().m_arrAreas[i].m_fCorrStrength);
        out.push_back(b.Comp().m_fMeanStrength);
        out.push_back(b.Comp().m_fEstStrength);
        return out;
    };
    const CCurveRecord::Curve d = CCurveRecord::DefaultCurve();
    const auto setCurve = [](CCurveRecord& r, int rule, int type, const char* file, float a, float b, float c,
                             float dd) {
        r.m_nRule = static_cast<SHORT>(rule);
        r.m_nAggregate = static_cast<WORD>(type);
        std::memset(r.m_szCurveFile, 0, sizeof r.m_szCurveFile);
        std::strcpy(r.m_szCurveFile, file);
        r.m_fCoefA = a;
        r.m_fCoefB = b;
        r.m_fCoefC = c;
        r.m_fCoefD = dd;
    };
    Bench byDefault(0);
    setCurve(byDefault.data.m_CurveRecord, d.nRule, d.nAggregate, d.szCurveFile, d.fCoefA, d.fCoefB, d.fCoefC,
             d.fCoefD);
    const std::vector<float> expected = results(byDefault);
    ASSERT_GT(expected.back(), 1.0f);

    // Rule 5 with a curve of its own: within every row, evaluated as it is.
    const auto own = [&](CCurveRecord& r) { setCurve(r, 5, 1, "JIANGSU.cve", 0.0286f, 1.999f, 1.155f, -0.02f); };
    {
        Bench b(5);
        own(b.data.m_CurveRecord);
        EXPECT_TRUE(b.data.m_CurveRecord.HoldsOwnCurve());
        EXPECT_NE(results(b), expected) << "the record's own curve is no default curve";
    }
    const struct {
        const char* what;
        std::function<void(CCurveRecord&)> damage;
    } cases[] = {
        {"coefficient A 1e30", [](CCurveRecord& r) { r.m_fCoefA = 1e30f; }},
        {"coefficient A 0", [](CCurveRecord& r) { r.m_fCoefA = 0.0f; }},
        {"coefficient B -1", [](CCurveRecord& r) { r.m_fCoefB = -1.0f; }},
        {"coefficient C 11", [](CCurveRecord& r) { r.m_fCoefC = 11.0f; }},
        {"coefficient D 5", [](CCurveRecord& r) { r.m_fCoefD = 5.0f; }},
        {"rule 99", [](CCurveRecord& r) { r.m_nRule = 99; }},
        {"rule -1", [](CCurveRecord& r) { r.m_nRule = -1; }},
        {"type 7", [](CCurveRecord& r) { r.m_nAggregate = 7; }},
        {"curve file ../x.cve", [](CCurveRecord& r) { std::strcpy(r.m_szCurveFile, "../x.cve"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(5);
        own(b.data.m_CurveRecord);
        c.damage(b.data.m_CurveRecord);
        const CCurveRecord kept = b.data.m_CurveRecord;
        EXPECT_EQ(results(b), expected);
        const CCurveRecord::Curve shown = b.data.m_CurveRecord.ShownCurve();
        EXPECT_EQ(shown.nRule, d.nRule);
        EXPECT_EQ(shown.fCoefA, d.fCoefA);
        EXPECT_STREQ(shown.szCurveFile, "china.cve");
        // The record keeps what the file holds.
        const CCurveRecord& r = b.data.m_CurveRecord;
        EXPECT_EQ(r.m_nRule, kept.m_nRule);
        EXPECT_EQ(r.m_nAggregate, kept.m_nAggregate);
        EXPECT_STREQ(r.m_szCurveFile, kept.m_szCurveFile);
        EXPECT_TRUE(r.m_fCoefA == kept.m_fCoefA && r.m_fCoefB == kept.m_fCoefB && r.m_fCoefC == kept.m_fCoefC &&
                    r.m_fCoefD == kept.m_fCoefD);
    }
}

TEST(StrengthCarbonation, MeanOnTheHalfMillimetreGridAndRuleSeven)
{
    // Depths 1.0, 2.0 and one unmeasured area: mean 1.5, used by the unmeasured area.
    {
        Bench b(5, 1);
        b.data.m_CurveRecord.m_fCoefA = 5.0f;
        b.data.m_CurveRecord.m_fCoefD = -0.1f;
        b.AddStrengthArea(20.0f, 0, 1.0f);
        b.AddStrengthArea(20.0f, 0, 2.0f);
        b.AddStrengthArea(20.0f, 0, -1.0f);
        b.Run();
        EXPECT_EQ(b.Comp().m_fMeanCarbonation, 1.5f);
        // Rule 5 also applies the distance factor of 200 mm (1.007): 4.03 km/s.
        const float v = b.Comp().m_arrAreas[2].m_fCorrVelocity;
        EXPECT_EQ(v, 4.03f);
        EXPECT_EQ(b.Comp().m_arrAreas[2].m_fConvStrength, b.calc.ConvertStrength(v, 0.0f, 1.5f));
        EXPECT_EQ(b.Comp().m_arrAreas[0].m_fConvStrength, b.calc.ConvertStrength(v, 0.0f, 1.0f));
        EXPECT_NE(b.calc.ConvertStrength(v, 0.0f, 1.5f), b.calc.ConvertStrength(v, 0.0f, 1.0f));
    }
    const struct {
        float d1, d2, mean;
        bool ownDepths;
    } rule7[] = {{0.5f, 3.0f, 2.0f, true}, {1.0f, 2.5f, 2.0f, false}, {2.0f, 2.5f, 2.0f, false}};
    for (const auto& c : rule7) {
        Bench b(7, 1);
        b.data.m_CurveRecord.m_fCoefA = 5.0f;
        b.data.m_CurveRecord.m_fCoefD = -0.1f;
        b.AddStrengthArea(20.0f, 0, c.d1);
        b.AddStrengthArea(20.0f, 0, c.d2);
        b.AddStrengthArea(20.0f, 0, -1.0f);
        b.Run();
        EXPECT_EQ(b.Comp().m_fMeanCarbonation, c.mean);
        EXPECT_EQ(b.Comp().m_arrAreas[0].m_fConvStrength,
                  b.calc.ConvertStrength(4.0f, 0.0f, c.ownDepths ? c.d1 : c.mean));
        EXPECT_EQ(b.Comp().m_arrAreas[2].m_fConvStrength, b.calc.ConvertStrength(4.0f, 0.0f, c.mean));
    }
    // Every area measured: rule 7 takes each area's own depth whatever the spread.
    Bench b(7, 1);
    b.data.m_CurveRecord.m_fCoefA = 5.0f;
    b.data.m_CurveRecord.m_fCoefD = -0.1f;
    b.AddStrengthArea(20.0f, 0, 1.0f);
    b.AddStrengthArea(20.0f, 0, 2.0f);
    b.Run();
    EXPECT_EQ(b.Comp().m_arrAreas[0].m_fConvStrength, b.calc.ConvertStrength(4.0f, 0.0f, 1.0f));
    EXPECT_EQ(b.Comp().m_fCarbonationRange, 1.0f);
    EXPECT_EQ(b.Comp().m_nCarbonatedAreas, 2);
}

Bench& FiveTimes(Bench& b)
{
    b.data.m_CurveRecord.m_fCoefA = 5.0f;
    return b;
}

TEST(StrengthCores, NoCoresResetFactorAndAmount)
{
    Bench b(1, 1);
    FiveTimes(b);
    b.data.m_CurveRecord.m_fCoreFactor = 1.3f;
    b.data.m_CurveRecord.m_fCoreAmount = 2.0f;
    b.AddStrengthArea(25.0f, 30.0f);
    b.Run();
    EXPECT_EQ(b.data.m_CurveRecord.m_fCoreFactor, 1.0f);
    EXPECT_EQ(b.data.m_CurveRecord.m_fCoreAmount, 0.0f);
    EXPECT_EQ(b.data.m_CurveRecord.m_nCalcState, 0);
}

TEST(StrengthCores, FactorMethodScalesAreasMeanAndDeviation)
{
    Bench b(1, 1);
    FiveTimes(b);
    b.data.m_CurveRecord.m_nCoreCount = 2;
    b.AddStrengthArea(25.0f, 30.0f);
    b.AddStrengthArea(30.0f, 33.0f);
    b.AddStrengthArea(28.0f);
    b.Run();
    EXPECT_EQ(b.data.m_CurveRecord.m_fCoreFactor, 1.15f);
    EXPECT_EQ(b.Comp().m_arrAreas[0].m_fStrength, 25.0f);
    EXPECT_EQ(b.Comp().m_arrAreas[0].m_fCorrStrength, 28.8f); // 28.75 -> even
    EXPECT_EQ(b.Comp().m_arrAreas[1].m_fCorrStrength, 34.5f);
    EXPECT_EQ(b.Comp().m_arrAreas[2].m_fCorrStrength, 32.2f);
    EXPECT_EQ(b.Comp().m_fMeanStrength, 31.9f); // 27.7 x 1.15 = 31.855, decided on the long text
}

TEST(StrengthCores, CoresAnnouncedButNoneTypedKeepTheStoredValues)
{
    Bench b(1, 1);
    FiveTimes(b);
    b.data.m_CurveRecord.m_nCoreCount = 3;
    b.data.m_CurveRecord.m_fCoreFactor = 1.2f;
    b.AddStrengthArea(25.0f);
    b.Run();
    EXPECT_EQ(b.data.m_CurveRecord.m_fCoreFactor, 1.2f);
    EXPECT_EQ(b.Comp().m_arrAreas[0].m_fCorrStrength, 30.0f);
}

TEST(StrengthCores, AmountMethodsOfRulesSevenTwoAndEight)
{
    { // rule 7, two cores: against the cored areas
        Bench b(7, 1);
        FiveTimes(b);
        b.data.m_CurveRecord.m_nCoreCount = 2;
        b.AddStrengthArea(25.0f, 30.0f);
        b.AddStrengthArea(27.0f, 32.0f);
        b.AddStrengthArea(20.0f);
        b.Run();
        EXPECT_EQ(b.data.m_CurveRecord.m_fCoreAmount, 5.0f);
        EXPECT_EQ(b.data.m_CurveRecord.m_nCoreBasis, 1);
        EXPECT_EQ(b.Comp().m_arrAreas[2].m_fCorrStrength, 25.0f);
    }
    { // rule 7, three close cores: against all areas
        Bench b(7, 1);
        FiveTimes(b);
        b.data.m_CurveRecord.m_nCoreCount = 3;
        b.AddStrengthArea(25.0f, 30.0f);
        b.AddStrengthArea(27.0f, 31.0f);
        b.AddStrengthArea(26.0f, 32.0f);
        b.AddStrengthArea(18.0f);
        b.Run();
        EXPECT_EQ(b.data.m_CurveRecord.m_nCoreBasis, 0);
        EXPECT_EQ(b.data.m_CurveRecord.m_fCoreAmount, 7.0f); // 31.0 - 24.0
    }
    { // rule 7, three scattered cores: 2 x 0.953 x 10 > 5, against the cored areas
        Bench b(7, 1);
        FiveTimes(b);
        b.data.m_CurveRecord.m_nCoreCount = 3;
        b.AddStrengthArea(25.0f, 20.0f);
        b.AddStrengthArea(27.0f, 30.0f);
        b.AddStrengthArea(26.0f, 40.0f);
        b.AddStrengthArea(18.0f);
        b.Run();
        EXPECT_EQ(b.data.m_CurveRecord.m_nCoreBasis, 1);
        EXPECT_EQ(b.data.m_CurveRecord.m_fCoreAmount, 4.0f); // 30.0 - 26.0
    }
    { // rule 2 adds the amount; rule 8 stores it but scales by the factor
        Bench two(2, 1), eight(8, 1);
        for (Bench* b : {&two, &eight}) {
            FiveTimes(*b);
            b->data.m_CurveRecord.m_nCoreCount = 1;
            b->AddStrengthArea(25.0f, 28.0f);
            b->Run();
            EXPECT_EQ(b->data.m_CurveRecord.m_fCoreAmount, 3.0f);
        }
        EXPECT_EQ(two.Comp().m_arrAreas[0].m_fCorrStrength, 28.0f);
        EXPECT_EQ(eight.Comp().m_arrAreas[0].m_fCorrStrength, 25.0f);
    }
}

// Ten area strengths with mean 30.0, deviation 2.00 and minimum 28.0.
const float kTen[] = {28, 28, 28, 28, 29, 31, 31, 32, 32, 33};

struct EstimateCase {
    int rule;
    std::vector<float> strengths;
    int aggregate;
    float expected;
};

TEST(StrengthEstimate, EachRulesAcceptanceFormula)
{
    std::vector<float> ten(kTen, kTen + 10);
    std::vector<float> lowMin = ten, highMax = ten, nine(kTen, kTen + 9), twenty, twelve, twentyFive;
    lowMin[0] = 9.0f;
    highMax[9] = 71.0f;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(kTen[i % 10]);
    for (int i = 0; i < 12; ++i)
        twelve.push_back(kTen[i % 10]);
    for (int i = 0; i < 25; ++i)
        twentyFive.push_back(kTen[i % 10]);
    std::vector<float> withMin12AndMax71 = ten;
    withMin12AndMax71[0] = 12.0f;
    withMin12AndMax71[9] = 71.0f;
    std::vector<float> high55(10, 65.0f), high62(10, 65.0f);
    high55[0] = 55.0f;
    high62[0] = 62.0f;

    const EstimateCase cases[] = {
        {0, ten, 0, 26.7f}, // 30.0 - 1.645 x 2.00 = 26.71
        {0, withMin12AndMax71, 0, 12.0f},
        {2, withMin12AndMax71, 0, 71.0f},
        {2, highMax, 0, 71.0f},
        {0, highMax, 0, 28.0f},
        {0, nine, 0, 28.0f},
        {1, lowMin, 0, 9.0f},
        {4, ten, 0, 26.7f},
        {8, nine, 0, 28.0f},
        {5, ten, 0, 30.4f},  // 1.14 x min(26.71, 28.0) = 30.4494
        {5, nine, 0, 28.8f}, // 1.03 x 28.0 = 28.84
        {9, ten, 0, 26.7f},
        {9, std::vector<float>(10, 14.0f), 0, 14.0f},
        {12, high55, 1, 55.0f},
        {12, ten, 0, 26.7f},
        {12, nine, 1, 28.0f},
        {3, ten, 0, 28.0f},
        {6, ten, 0, 28.0f},
        {10, ten, 0, 28.0f},
        // A rule no row has is evaluated as the settings show it: the default
        // curve, rule 0 (CurveNoRowHasIsEvaluatedAsTheDefaultCurveWhole).
        {42, ten, 0, 26.7f},
        {11, twenty, 0, 31.6f}, // min(1.18 x (30.0 - 1.65 x 1.95), 1.18 x 28.0) = min(31.60, 33.04)
        {11, nine, 0, 28.0f},
    };
    for (const auto& c : cases) {
        Bench b(c.rule, 1);
        b.data.m_CurveRecord.m_nAggregate = static_cast<WORD>(c.aggregate);
        for (float s : c.strengths) {
            CTestArea& area = b.AddArea();
            area.m_fStrength = area.m_fCorrStrength = s;
        }
        b.calc.CalcComponentEstimate(b.Comp());
        EXPECT_EQ(b.Comp().m_fEstStrength, c.expected) << "rule " << c.rule << ", " << c.strengths.size();
    }
}

TEST(StrengthEstimate, RuleElevenCandidatesAndItsFactor)
{
    const struct {
        int areas;
        float kPrime;
    } cases[] = {{20, 1.65f}, {12, 1.60f}, {25, 1.60f}, {15, 1.65f}, {24, 1.65f}};
    for (const auto& c : cases) {
        Bench b(11, 1);
        for (int i = 0; i < c.areas; ++i) {
            CTestArea& area = b.AddArea();
            area.m_fStrength = area.m_fCorrStrength = kTen[i % 10];
        }
        b.calc.CalcComponentEstimate(b.Comp());
        const float m = b.Comp().m_fMeanStrength, s = b.Comp().m_fStdDev;
        EXPECT_EQ(b.Comp().m_fEstByStat, static_cast<float>(1.18 * static_cast<double>(m - c.kPrime * s))) << c.areas;
        EXPECT_EQ(b.Comp().m_fEstByMin, static_cast<float>(1.18 * 28.0));
    }
    Bench b(12, 1);
    b.data.m_CurveRecord.m_nAggregate = 1;
    for (int i = 0; i < 10; ++i) {
        CTestArea& area = b.AddArea();
        area.m_fStrength = area.m_fCorrStrength = i == 0 ? 62.0f : 66.0f;
    }
    b.calc.CalcComponentEstimate(b.Comp());
    EXPECT_EQ(b.Comp().m_fEstStrength, b.calc.RoundToDigits(b.Comp().m_fMeanStrength - 1.645f * b.Comp().m_fStdDev, 1));
}

TEST(StrengthEstimate, NoAreasGiveTheStartValues)
{
    Bench b(1, 1);
    b.Run();
    EXPECT_EQ(b.Comp().m_fMeanStrength, 0.0f);
    EXPECT_EQ(b.Comp().m_fStdDev, 0.0f);
    EXPECT_EQ(b.Comp().m_fMinStrength, 1000.0f);
    EXPECT_EQ(b.Comp().m_fEstStrength, 1000.0f);
}

TEST(StrengthComponent, WholeRunOfRuleZero)
{
    // Ten areas of three points at 200 mm (4.33 km/s) and readings 30..45 (Rm 37.5),
    // horizontal on a side face: 0.0286 x 4.33^1.999 x 37.5^1.155 = 35.2 MPa each.
    Bench b(0, 3);
    b.data.m_CurveRecord.m_fCoefA = 0.0286f;
    b.data.m_CurveRecord.m_fCoefB = 1.999f;
    b.data.m_CurveRecord.m_fCoefC = 1.155f;
    for (int i = 0; i < 10; ++i) {
        CTestArea& area = b.AddArea({40, 50, 50});
        for (int k = 0; k < 16; ++k)
            area.m_nRebound[k] = static_cast<SHORT>(30 + k);
        area.m_fCarbonation = -1.0f;
    }
    b.Run();
    for (int i = 0; i < 10; ++i) {
        const CTestArea& area = b.Comp().m_arrAreas[i];
        EXPECT_EQ(area.m_fCorrVelocity, 4.33f);
        EXPECT_EQ(area.m_fCorrRebound, 37.5f);
        EXPECT_EQ(area.m_fStrength, 35.2f);
        EXPECT_EQ(area.m_fCorrStrength, 35.2f);
    }
    EXPECT_EQ(b.Comp().m_fMeanCarbonation, 0.0f);
    EXPECT_EQ(b.Comp().m_fMeanStrength, 35.2f);
    EXPECT_EQ(b.Comp().m_fStdDev, 0.0f);
    EXPECT_EQ(b.Comp().m_fMinStrength, 35.2f);
    EXPECT_EQ(b.Comp().m_fEstStrength, 35.2f);
}

// Finite values of a crafted file whose results are not: a sound time of 1e-30 us
// gives an infinite velocity and strength. Such a result is not computable (0),
// so the estimate comes from the areas and every result can be saved and read.
TEST(StrengthComponent, ResultsThatOverflowCountAsNotComputable)
{
    Bench b(0, 3);
    b.data.m_CurveRecord.m_fCoefA = 0.0286f;
    b.data.m_CurveRecord.m_fCoefB = 1.999f;
    b.data.m_CurveRecord.m_fCoefC = 1.155f;
    for (float time : {1e-30f, 50.0f}) {
        CTestArea& area = b.AddArea({time, time, time}, 3e30f);
        for (int k = 0; k < 16; ++k)
            area.m_nRebound[k] = static_cast<SHORT>(30 + k);
    }
    b.Run();
    for (int i = 0; i < 2; ++i) {
        const CTestArea& a = b.Comp().m_arrAreas[i];
        for (float v : {a.m_fVelocity, a.m_fCorrVelocity, a.m_fConvStrength, a.m_fStrength, a.m_fCorrStrength})
            EXPECT_TRUE(std::isfinite(v)) << i;
    }
    EXPECT_EQ(b.Comp().m_arrAreas[0].m_fStrength, 0.0f);
    for (float v : {b.Comp().m_fMeanStrength, b.Comp().m_fStdDev, b.Comp().m_fMinStrength, b.Comp().m_fEstStrength})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(b.Comp().m_fEstStrength, 0.0f) << "the smallest area, not the start value";
}

// Outlier rejection: sorted ascending, then the more deviant end is dropped while
// its Grubbs statistic (on the rounded mean and deviation) is above the critical
// value of the remaining count (counts below 5 take the value of 5; 1.715, 1.887
// at 97.5 %, 1.764, 1.973 at 99.5 %). {1, 2, 3, 4, 15}: m 5.0, s 5.70,
// g = 10 / 5.70 = 1.754; then {1, 2, 3, 4}: m 2.5, s 1.29 and both ends at 1.163.
// With 100 more: m 20.8, s 39.12, g = 2.025 first.
TEST(StrengthOutliers, GrubbsDropsTheMoreDeviantEndWhileItIsAboveTheCriticalValue)
{
    const struct {
        const char* name;
        WORD level;
        std::vector<float> in;
        std::vector<float> kept;
        float mean, deviation;
    } cases[] = {
        {"largest dropped at 97.5 %", 0, {4, 15, 1, 3, 2}, {1, 2, 3, 4}, 2.5f, 1.29f},
        {"largest kept at 99.5 %", 1, {4, 15, 1, 3, 2}, {1, 2, 3, 4, 15}, 5.0f, 5.7f},
        {"smallest dropped, the rest moved down", 0, {13, 1, 15, 12, 14}, {12, 13, 14, 15}, 13.5f, 1.29f},
        {"two rounds", 0, {100, 4, 15, 1, 3, 2}, {1, 2, 3, 4}, 2.5f, 1.29f},
        {"one round at 99.5 %", 1, {100, 4, 15, 1, 3, 2}, {1, 2, 3, 4, 15}, 5.0f, 5.7f},
        // Three values take the critical value of five, which 1.155 stays below.
        {"three values", 0, {100, 2, 1}, {1, 2, 100}, 34.3f, 56.87f},
        {"both ends alike", 0, {9, 1, 5}, {1, 5, 9}, 5.0f, 4.0f},
        {"no spread", 0, {5, 5, 5, 5}, {5, 5, 5, 5}, 5.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Bench b(0);
        b.data.m_CurveRecord.m_nOutlierLevel = c.level;
        std::vector<float> values = c.in;
        const int n = b.calc.RejectOutliers(values.data(), static_cast<int>(values.size()));
        ASSERT_EQ(n, static_cast<int>(c.kept.size())) << c.name;
        EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + n), c.kept) << c.name;
        EXPECT_EQ(b.data.m_CurveRecord.m_fRejectMean, c.mean) << c.name;
        EXPECT_EQ(b.data.m_CurveRecord.m_fRejectStdDev, c.deviation) << c.name;
    }
    // Fewer than three values are only sorted.
    for (std::vector<float> values : {std::vector<float>{9, 3}, std::vector<float>{7}, std::vector<float>{}}) {
        Bench b(0);
        std::vector<float> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(b.calc.RejectOutliers(values.data(), static_cast<int>(values.size())),
                  static_cast<int>(values.size()));
        EXPECT_EQ(values, sorted);
    }
}

// Look-ups in a keyed table: x is held to the first and last key, an equal key
// gives its row, otherwise the line between the rows around x; results above 0
// are rounded to one decimal (a tie to the even digit), others are left as they are.
TEST(StrengthTableLookups, AngleColumnByTheAnglesPlace)
{
    const float keys[] = {20, 30, 40};
    // Columns: 90, 60, 45, 30, 0, -30, -45, -60, -90 degrees.
    const float rows[3][9] = {
        {-2, 1, 2, 3, 4, 5, 6, 7, 8}, {-1, 2, 4, 6, 8, 10, 12, 14, 16}, {0, 3, 6, 9, 12, 15, 18, 21, 24}};
    const struct {
        float x;
        int angle;
        float expected;
    } cases[] = {
        {30, 90, -1.0f},       {25, 60, 1.5f},    {24.44f, 45, 2.9f}, {33, 30, 6.9f},   {26, -30, 8.0f},
        {22.5f, 60, 1.2f},     {27.5f, 60, 1.8f}, {35, -45, 15.0f},   {37, -60, 18.9f}, {10, -90, 8.0f},
        {55, 0, 12.0f},        {40, 90, 0.0f},    {35, 17, -0.5f}, // an angle not in the list takes the first column
        {22.22f, 90, -1.778f},
    };
    Bench b(0);
    for (const auto& c : cases)
        EXPECT_NEAR(b.calc.LookupAngleColumn(keys, rows, 3, c.x, c.angle), c.expected, 1e-5f)
            << c.x << " at " << c.angle;
}

TEST(StrengthTableLookups, TableColumnGivenDirectly)
{
    const float keys[] = {0, 10, 20};
    const float rows[3][3] = {{0.5f, -1, 3}, {1.5f, -2, 5}, {2, -4, 9}};
    const float oneKey[] = {50};
    const float oneRow[1][3] = {{7.25f, 1, 2}};
    const struct {
        const float* keys;
        const float (*rows)[3];
        int count;
        float x;
        int column;
        float expected;
    } cases[] = {
        {keys, rows, 3, 10, 2, 5.0f}, {keys, rows, 3, 15, 0, 1.8f},     {keys, rows, 3, 5, 0, 1.0f},
        {keys, rows, 3, 13, 2, 6.2f}, {keys, rows, 3, 12.5f, 1, -2.5f}, {keys, rows, 3, -3, 1, -1.0f},
        {keys, rows, 3, 99, 2, 9.0f}, {oneKey, oneRow, 1, 0, 0, 7.2f},  {oneKey, oneRow, 1, 80, 0, 7.2f},
    };
    Bench b(0);
    for (const auto& c : cases)
        EXPECT_NEAR(b.calc.LookupTableColumn(c.keys, c.rows, c.count, c.x, c.column), c.expected, 1e-5f)
            << c.x << " in column " << c.column;
}

// The pumping correction is the curve's pumping table looked up (strength, then
// carbonation depth as the column's key); without a curve it is 0.
TEST(StrengthTableLookups, PumpingCorrectionFromTheCurvesPumpingTable)
{
    Bench b(0);
    const float keys[] = {0.0f, 1.0f, 2.0f};
    const float rows[] = {10, 1.0f, 7.0f, 20, 2.0f, 8.0f, 30, 4.0f, 9.0f};
    b.curve.m_tblPumping.SetHeader(3, 3, 10.0f, 30.0f);
    b.curve.m_tblPumping.SetKeys(keys);
    b.curve.m_tblPumping.SetRows(rows);
    const struct {
        float strength, depth, expected;
    } cases[] = {
        {15, 1, 1.5f}, {20, 2, 8.0f}, {25, 2, 8.5f}, {30, 1, 4.0f}, {45, 1, 4.0f}, {5, 2, 7.0f}, {15, 7, 1.5f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.calc.PumpingCorrection(c.strength, c.depth), c.expected) << c.strength << " at " << c.depth;
    b.calc.m_pRebCurve = nullptr;
    EXPECT_EQ(b.calc.PumpingCorrection(15, 1), 0.0f);
}

} // namespace
