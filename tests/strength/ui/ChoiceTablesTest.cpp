// The settings screens' choice tables, the text-to-row lookup, the curve
// coefficients and the result page's estimate text by rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <set>

#include "framework/SettingLimits.h"
#include "platform/base/WideCrt.h"
#include "platform/text/Codepage.h"
#include "strength/data/CurveRecord.h"
#include "strength/data/RebCurve.h"
#include "strength/data/TestPara.h"
#include "strength/ui/ChoiceTables.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "tests/support/PrintCString.h"

namespace
{

// Each case gives a text, the table searched, its row count and the row expected. A text no row
// holds returns row 0, so a miss and a real match on row 0 read alike. "C10" is row 0 and "90"
// without its arrow finds nothing, yet both return 0. Matching is exact, so lowercase "surface"
// finds no row.
TEST(ChoiceTables, LookupIsExactAndFallsBackOnRowZero)
{
    struct Case {
        const TCHAR* text;
        const CString* table;
        int count;
        int row;
    } cases[] = {
        {u"C100", g_strGrades, kGradeRows, 18},        {u"C10", g_strGrades, kGradeRows, 0},
        {u"C45", g_strGrades, kGradeRows, 7},          {u"0", g_strAngles, kAngleRows, 4},
        {u"\u2193-90", g_strAngles, kAngleRows, 8},    {u"90", g_strAngles, kAngleRows, 0}, // no arrow: no row
        {u"surface", g_strMethodsEn, kMethodRows, 0},                                       // case counts
        {u"Corner", g_strMethodsEn, kMethodRows, 2},   {u"贵州", g_strRegionsCh, kRegionRows, 12},
        {u"Shaanxi", g_strRegionsEn, kRegionRows, 6},  {u"Shanxi", g_strRegionsEn, kRegionRows, 3},
        {u"Guizhou", g_strRegionsEn, kRegionRows, 12}, {u"409.6", g_strSampleIntervals, kIntervalRows, 14},
        {u"高强山砂", g_strSandCh, kSandRows, 1},      {u"", g_strConfidences, kConfidenceRows, 0},
        {u"nowhere", g_strVoltages, kVoltageRows, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTextIndex(c.text, c.table, c.count), c.row) << platform::text::WideToUtf8(c.text);
}

TEST(ChoiceTables, RowsSpellTheirValues)
{
    // Interval row k spells 0.025 times 2 to the k, so each row doubles the last; row 14 is 0.025
    // × 16384 = 409.6, the row the lookup case above expects.
    for (int k = 0; k < kIntervalRows; ++k)
        EXPECT_NEAR(_wtof(g_strSampleIntervals[k]), 0.025 * (1 << k), 1e-9) << k;
    // Grade row r reads "C" and then 5r + 10, with Mid(1) skipping the "C": row 7 is C45 and row
    // 18 is C100.
    for (int r = 0; r < kGradeRows; ++r)
        EXPECT_EQ(_wtoi(g_strGrades[r].Mid(1)), 5 * r + 10) << r;
    // Every region has its own name in both languages, so a name leads back to its rule.
    for (const CString* table : {g_strRegionsCh, g_strRegionsEn}) {
        // A set drops repeated names, so its size equals the row count only when no two rows share
        // a name.
        std::set<CString> names(table, table + kRegionRows);
        EXPECT_EQ(names.size(), static_cast<size_t>(kRegionRows));
        // Each row's own text must lead back to that row, not to another row or to the row 0
        // fallback.
        for (int r = 0; r < kRegionRows; ++r)
            EXPECT_EQ(FindTextIndex(table[r], table, kRegionRows), r);
    }
    // Out of range rows read as row 0.
    EXPECT_EQ(TableRow(g_strGrades, 19), CString(u"C10"));
    EXPECT_EQ(TableRow(g_strAngles, -1), CString(u"\u219190"));
    // Language 1 picks the English table, whose row 2 is "Bottom".
    EXPECT_EQ(ByLanguage(1, g_strSurfacesCh, g_strSurfacesEn)[2], CString(u"Bottom"));
}

// For each rule and aggregate type, the test checks the four coefficients of the strength curve
// and the curve file the rule loads.
TEST(ChoiceTables, CoefficientsByRuleAndType)
{
    struct Case {
        int rule, type;
        float a, b, c, d;
        const TCHAR* curve;
    } cases[] = {
        {0, 0, 0.0286f, 1.999f, 1.155f, 0.0f, u"China2020.cve"},
        {3, 1, 0.585f, 2.49f, 1.35f, 0.0f, u"China.cve"},
        {3, 0, 0.4422f, 1.49f, 1.17f, 0.0f, u"China.cve"},
        {5, 1, 0.00134f, 3.853f, 1.166f, -0.00418f, u"JIANGSU.cve"},
        {6, 1, 0.035f, 1.673f, 1.453f, 0.143f, u"China.cve"},
        {11, 1, 1.39f, 0.2348f, 0.02646f, 0.0f, u"JT3450_2019.cve"},
        {12, 1, 0.5612f, 2.5573f, 0.1879f, 0.0f, u"DBJ52_T043-2019.cve"},
        {13, 0, 0.0286f, 1.999f, 1.155f, 0.0f, nullptr},      // outside: rule 0
        {4, 2, 0.0456f, 0.274f, 1.76f, 0.0f, u"SiChuan.cve"}, // type outside: type 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const float* row = CurveCoefficientsOf(c.rule, c.type);
        // The floats are compared exactly, so the table's literals must match these to the last
        // bit.
        EXPECT_EQ(row[0], c.a);
        EXPECT_EQ(row[1], c.b);
        EXPECT_EQ(row[2], c.c);
        EXPECT_EQ(row[3], c.d);
        // Rule 13 lies outside the rules and has no curve file to check. It only shows that its
        // coefficients fall back to rule 0's.
        if (c.curve) {
            EXPECT_EQ(CRebCurve::CurveFileOfRule(c.rule), CString(c.curve));
        }
    }
}

// What the calculation page offers lies within the rows an opened file's and
// the parameter file's values are held to, the block's default curve too;
// damaged values do not.
TEST(ChoiceTables, TheSettingsLimitsHoldEveryCurveAndConfidenceOffered)
{
    using namespace settinglimits;
    // The four limits line up with the four coefficient fields of a default CTestPara, index by
    // index.
    const Setting coefficient[4] = {kStrengthCoefA, kStrengthCoefB, kStrengthCoefC, kStrengthCoefD};
    const CTestPara defaults;
    const float own[4] = {defaults.m_fCoefA, defaults.m_fCoefB, defaults.m_fCoefC, defaults.m_fCoefD};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        for (int row = 0; row < kCoefficientRows; ++row)
            EXPECT_TRUE(Holds(coefficient[k], g_CurveCoefficients[row][k])) << row;
        EXPECT_TRUE(Holds(coefficient[k], own[k]));
        // A limit's fallback must equal the default's own coefficient, so a value the limit turns
        // away comes back as the default.
        EXPECT_EQ(static_cast<float>(LimitOf(coefficient[k]).fallback), own[k]);
        // NaN fails every comparison, so it must be rejected like the huge values and 100.
        for (float damaged : {1e30f, -1e30f, 100.0f, std::numeric_limits<float>::quiet_NaN()})
            EXPECT_FALSE(Holds(coefficient[k], damaged)) << damaged;
    }
    for (const CString& text : g_strConfidences) {
        // The confidence rows are text. They are narrowed to bytes and parsed with atof before the
        // range check.
        const float value = static_cast<float>(std::atof(CStringA(text).GetString()));
        EXPECT_TRUE(Holds(kStrengthConfidence, value)) << value;
    }
    EXPECT_TRUE(Holds(kStrengthConfidence, defaults.m_fConfidence));
    EXPECT_FALSE(Holds(kStrengthConfidence, 7.0f));
    EXPECT_FALSE(Holds(kStrengthConfidence, 0.5f));
    EXPECT_TRUE(Holds(kStrengthOutlierLevel, 0) && Holds(kStrengthOutlierLevel, 1));
    EXPECT_FALSE(Holds(kStrengthOutlierLevel, 9));
}

// Each case gives a curve's rule, aggregate and spare field, an estimate and the text expected.
// Rule 0 holds estimates to 10–70 MPa, so 72.4 shows ">70.0MPa". Rule 7's upper limit is 60, or 80
// when the spare field is 2. Rule 12 with aggregate 1 shows 55 as "<60.0MPa". Rule 11 shows 3 and
// 120 with no mark.
TEST(ResultPage, EstimateShowsTheLimitItCrossed)
{
    struct Case {
        int rule;
        WORD aggregate;
        WORD spare6;
        float estimate;
        const TCHAR* text;
    } cases[] = {
        {0, 0, 0, 72.4f, u">70.0MPa"}, {0, 0, 0, 8.6f, u"<10.0MPa"},    {1, 0, 0, 8.0f, u"<10.0MPa"},
        {1, 0, 0, 55.0f, u"55.0MPa"},  {1, 0, 0, 65.0f, u">60.0MPa"},   {2, 0, 0, 70.0f, u"70.0MPa"},
        {9, 0, 0, 14.9f, u"<15.0MPa"}, {9, 0, 0, 61.0f, u">60.0MPa"},   {7, 0, 0, 75.0f, u">60.0MPa"},
        {7, 0, 2, 75.0f, u"75.0MPa"},  {7, 0, 2, 80.5f, u">80.0MPa"},   {12, 1, 0, 55.0f, u"<60.0MPa"},
        {12, 0, 0, 55.0f, u"55.0MPa"}, {12, 0, 0, 9.0f, u"<10.0MPa"},   {12, 1, 0, 95.0f, u"95.0MPa"},
        {11, 0, 0, 3.0f, u"3.0MPa"},   {11, 0, 0, 120.0f, u"120.0MPa"},
    };
    for (const Case& c : cases) {
        // A component's curve record as a block starts it: a curve of its
        // rows (one no row has is shown as the default curve's rule 0).
        CCurveRecord curve;
        // Every field starts from the default parameters; only the three fields under test change
        // per case.
        curve.ResetFromParams(CTestPara());
        curve.m_nRule = static_cast<SHORT>(c.rule);
        curve.m_nAggregate = c.aggregate;
        curve.m_nSpare6 = c.spare6;
        EXPECT_EQ(CQfStrengthGraphDlg::FormatEstimate(c.estimate, curve), CString(c.text))
            << "rule " << c.rule << " estimate " << c.estimate;
    }
    // A curve no row has names the limits of the curve it is computed with,
    // the default curve's rule 0.
    CCurveRecord damaged;
    damaged.ResetFromParams(CTestPara());
    // Rule 99 is no row, so it takes rule 0's limits: 65 shows plainly and 72.4 shows ">70.0MPa".
    damaged.m_nRule = 99;
    EXPECT_EQ(CQfStrengthGraphDlg::FormatEstimate(65.0f, damaged), CString(u"65.0MPa"));
    EXPECT_EQ(CQfStrengthGraphDlg::FormatEstimate(72.4f, damaged), CString(u">70.0MPa"));
    damaged.m_nRule = 12;
    damaged.m_nAggregate = 1;
    // With coefficient A far outside its limit, the rule 12, aggregate 1 estimate that read
    // "<60.0MPa" above is expected to show plainly.
    damaged.m_fCoefA = 1e30f;
    EXPECT_EQ(CQfStrengthGraphDlg::FormatEstimate(55.0f, damaged), CString(u"55.0MPa"));
}

} // namespace
