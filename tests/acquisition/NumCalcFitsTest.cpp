// CNumCalc's least-squares fits, their error statistics and the orthogonal
// polynomial.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acquisition/NumCalc.h"

namespace
{

TEST(NumCalcFits, OneVariableForms)
{
    CNumCalc calc;
    std::vector<float> x = {1, 2, 4}, y = {2, 8, 32};
    EXPECT_NEAR(calc.FitPower(x.data(), y.data(), 3), 2.0f, 1e-5);
    EXPECT_NEAR(calc.m_fB, 2.0f, 1e-5);
    EXPECT_FLOAT_EQ(x[1], std::log(2.0f)) << "the logarithms stay in the caller's arrays";
    EXPECT_FLOAT_EQ(y[2], std::log(32.0f));
    std::vector<float> x0 = {0, 1, 2}, y0 = {1, 2, 3};
    calc.FitPower(x0.data(), y0.data(), 3);
    EXPECT_FLOAT_EQ(x0[0], static_cast<float>(std::log(1e-8)));

    std::vector<float> ex = {0, 1, 2}, ey = {3, 3 * std::exp(0.5f), -1};
    calc.FitExponential(ex.data(), ey.data(), 3);
    EXPECT_FLOAT_EQ(ey[2], static_cast<float>(std::log(1e-8)));

    const std::vector<float> px = {0, 1, 2, 3}, py = {1, 2, 5, 10};
    calc.FitParabola(px.data(), py.data(), 4);
    EXPECT_NEAR(calc.m_fA, 1.0f, 1e-5);
    EXPECT_NEAR(calc.m_fB, 0.0f, 1e-5);
    EXPECT_NEAR(calc.m_fC, 1.0f, 1e-5);
    EXPECT_NEAR(calc.m_fR, 1.0f, 1e-5);
    EXPECT_EQ(px, (std::vector<float>{0, 1, 2, 3}));
}

TEST(NumCalcFits, MultiVariableFormsRecoverTheirCoefficients)
{
    CNumCalc calc;
    const std::vector<float> x1 = {1, 2, 3, 4, 5, 6}, x2 = {2, 1, 4, 3, 6, 7}, x3 = {5, 3, 1, 2, 2, 8},
                             x4 = {1, 0, 1, 3, 2, 5};
    std::vector<float> y(6), y3(6), y4(6);
    for (int i = 0; i < 6; ++i) {
        y[i] = 1 + 2 * x1[i] + 3 * x2[i];
        y3[i] = y[i] - 0.5f * x3[i];
        y4[i] = y3[i] + 4 * x4[i];
    }
    calc.m_fD = calc.m_fE = 9.0f;
    calc.FitTwoVar(x1.data(), x2.data(), y.data(), 6);
    EXPECT_NEAR(calc.m_fA, 1.0f, 1e-4);
    EXPECT_NEAR(calc.m_fB, 2.0f, 1e-4);
    EXPECT_NEAR(calc.m_fC, 3.0f, 1e-4);
    EXPECT_NEAR(calc.m_fR, 1.0f, 1e-5);
    EXPECT_EQ(calc.m_fD, 0.0f);
    EXPECT_EQ(calc.m_fE, 0.0f);
    calc.FitThreeVar(x1.data(), x2.data(), x3.data(), y3.data(), 6);
    EXPECT_NEAR(calc.m_fD, -0.5f, 1e-4);
    calc.FitFourVar(x1.data(), x2.data(), x3.data(), x4.data(), y4.data(), 6);
    EXPECT_NEAR(calc.m_fA, 1.0f, 1e-3);
    EXPECT_NEAR(calc.m_fE, 4.0f, 1e-4);
    calc.FitErrorStatsFourVar(x1.data(), x2.data(), x3.data(), x4.data(), y4.data(), 6, 0);
    EXPECT_LT(calc.m_fMeanRelError, 1e-4);

    // The strength curve form a v^b 10^(c x2) and its evaluation.
    std::vector<float> v = {3.5f, 3.8f, 4.0f, 4.2f, 4.5f}, d = {0.5f, 1.0f, 2.0f, 1.5f, 3.0f}, s(5);
    for (int i = 0; i < 5; ++i)
        s[i] = 0.8f * std::pow(v[i], 2.2f) * std::pow(10.0f, -0.03f * d[i]);
    const std::vector<float> v0 = v, d0 = d, s0 = s;
    EXPECT_NEAR(calc.FitTwoVarPowerExp10(v.data(), d.data(), s.data(), 5), -0.03f, 1e-4);
    EXPECT_NEAR(calc.m_fA, 0.8f, 1e-3);
    EXPECT_NEAR(calc.m_fB, 2.2f, 1e-3);
    calc.FitErrorStatsTwoVar(v0.data(), d0.data(), s0.data(), 5, 1);
    EXPECT_LT(calc.m_fMeanRelError, 1e-4);
    EXPECT_LT(calc.m_fRelStdDev, 1e-4);
}

TEST(NumCalcFits, ErrorStatsOfALine)
{
    CNumCalc calc;
    const float x[] = {1, 2, 3}, y[] = {3, 5, 7};
    calc.FitLinear(x, y, 3, 0);
    calc.FitErrorStats(x, y, 3, 0);
    EXPECT_EQ(calc.m_fMeanRelError, 0.0f);
    EXPECT_EQ(calc.m_fRelStdDev, 0.0f);
    const float off[] = {4};
    calc.FitErrorStats(x, off, 1, 0);
    EXPECT_NEAR(calc.m_fMeanRelError, 1.0f / 3.0f, 1e-6);
    EXPECT_EQ(calc.m_fRelStdDev, 0.0f);
    // Relative errors +0.1 and -0.1: the deviation is taken about 0.
    calc.m_fA = 0.0f;
    calc.m_fB = 10.0f;
    const float ys[] = {11, 18};
    calc.FitErrorStats(x, ys, 2, 0);
    EXPECT_NEAR(calc.m_fMeanRelError, 0.1f, 1e-6);
    EXPECT_NEAR(calc.m_fRelStdDev, std::sqrt(0.02f), 1e-6);
}

TEST(NumCalcFits, OrthogonalPolynomial)
{
    CNumCalc calc;
    const double x[] = {0, 1, 2, 3, 4}, y[] = {0, 1, 4, 9, 16};
    double coef[6], sq = -1, abs = -1, mx = -1;
    ASSERT_TRUE(calc.FitOrthoPolynomial(x, y, coef, 5, 3, &sq, &abs, &mx));
    EXPECT_NEAR(coef[0], 4.0, 1e-12);
    EXPECT_NEAR(coef[1], 4.0, 1e-12);
    EXPECT_NEAR(coef[2], 1.0, 1e-12);
    EXPECT_NEAR(sq, 0.0, 1e-20);
    EXPECT_NEAR(mx, 0.0, 1e-10);
    ASSERT_TRUE(calc.FitOrthoPolynomial(x, y, coef, 5, 6, &sq, &abs, &mx));
    EXPECT_EQ(coef[5], 0.0);
    EXPECT_NEAR(coef[2], 1.0, 1e-10);
    // A straight line through scattered points: the residuals are reported.
    const double ly[] = {0, 2, 1, 3, 2};
    ASSERT_TRUE(calc.FitOrthoPolynomial(x, ly, coef, 5, 2, &sq, &abs, &mx));
    EXPECT_NEAR(coef[1], 0.5, 1e-12);
    EXPECT_NEAR(coef[0], 1.6, 1e-12);
    EXPECT_NEAR(sq, 2.7, 1e-12);
    EXPECT_NEAR(abs, 3.6, 1e-12);
    EXPECT_NEAR(mx, 0.9, 1e-12);
    EXPECT_FALSE(calc.FitOrthoPolynomial(x, y, coef, 0, 3, &sq, &abs, &mx));
}

} // namespace
