// The two critical-value tables: their row keys, the quantile rule with its
// exceptions, and the lookups' clamps and interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "acquisition/CoefTables.h"
#include "acquisition/NumCalc.h"

namespace
{

// Standard normal quantile by bisection on erfc, independent of the generator.
double NormalQuantile(double p)
{
    double lo = 0, hi = 10;
    for (int i = 0; i < 200; ++i) {
        double mid = (lo + hi) / 2;
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
    }
    return lo;
}

std::vector<int> Keys(int last, bool tableB)
{
    std::vector<int> keys;
    for (int n = 20; n <= 100; n += 2)
        keys.push_back(n);
    for (int n = 105; n <= 150; n += 5)
        keys.push_back(n);
    for (int n = 160; n <= 200; n += 10)
        keys.push_back(n);
    for (int n = 220; n <= last; n += 20)
        keys.push_back(n);
    if (tableB)
        for (int n = 850; n <= 1000; n += 50)
            keys.push_back(n);
    else
        keys.insert(keys.end(), {470, 500});
    return keys;
}

void CheckTable(const float (*table)[2], int rows, const std::vector<int>& keys, const std::map<int, float>& exceptions)
{
    ASSERT_EQ(rows, static_cast<int>(keys.size()));
    for (int i = 0; i < rows; ++i) {
        int n = keys[i];
        EXPECT_EQ(table[i][0], static_cast<float>(n)) << i;
        auto ex = exceptions.find(n);
        float expected = ex != exceptions.end()
                             ? ex->second
                             : static_cast<float>(std::round(NormalQuantile(1.0 - 1.0 / n) * 100) / 100);
        EXPECT_FLOAT_EQ(table[i][1], expected) << "n = " << n;
    }
}

TEST(CoefTables, RowsFollowTheQuantileRuleExceptTheKeptRows)
{
    CheckTable(g_CoefTableB, kCoefRowsB, Keys(800, true), {{135, 2.43f}, {680, 2.98f}, {700, 2.99f}});
    CheckTable(g_CoefTableC, kCoefRowsC, Keys(440, false), {{135, 2.43f}, {300, 2.72f}, {320, 2.74f}, {340, 2.76f}});
    // The exceptions really differ from the rule, so the check above is not vacuous.
    EXPECT_NE(std::round(NormalQuantile(1 - 1.0 / 135) * 100) / 100, 2.43);
    EXPECT_NE(std::round(NormalQuantile(1 - 1.0 / 680) * 100) / 100, 2.98);
    EXPECT_NE(std::round(NormalQuantile(1 - 1.0 / 300) * 100) / 100, 2.72);
}

TEST(CoefTables, LookupsClampAndInterpolate)
{
    CNumCalc calc;
    struct Case {
        char table;
        int n;
        float expected;
    };
    const Case cases[] = {
        {'B', 20, 1.64f},  {'B', 5, 1.64f},   {'B', 100, 2.33f},  {'B', 1000, 3.09f},    {'B', 5000, 3.09f},
        {'B', 21, 1.665f}, {'B', 135, 2.43f}, {'B', 925, 3.065f}, {'C', 480, 2.866667f}, {'C', 500, 2.88f},
        {'C', 900, 2.88f}, {'C', -7, 1.64f},  {'C', 300, 2.72f},  {'C', 310, 2.73f},
    };
    for (const Case& c : cases) {
        float got = c.table == 'B' ? calc.LookupCoefB(c.n) : calc.LookupCoefC(c.n);
        EXPECT_NEAR(got, c.expected, 1e-5f) << c.table << " " << c.n;
    }
}

} // namespace
