// CNumCalc: the numeric base of the calculators (strength, flaw, crack).
//
// Lifecycle: a calculator is built on the stack of the operation that needs it,
// used for one computation and destroyed; only FitLinear changes the object (its
// fit fields). Arrays are the caller's and are not kept. No shared state: separate
// objects may run on separate threads.
//
// Precision is part of the design: f32 where the fields are f32, sums in f64, and
// RoundToDigits decides on an (n+3)-decimal text. It is not RoundHalfEven of the
// utility module, which looks at one digit only; the two give different results
// (2.3451 to two decimals: 2.35 here, 2.34 there) and must stay apart.
#pragma once

#include "platform/base/Win32Types.h"

class CNumCalc {
public:
    CNumCalc();
    virtual ~CNumCalc();

    // Rounds half to even on the decimal text of the value with n + 3 decimals.
    float RoundToDigits(float value, int n) const;
    // Mean and sample standard deviation; with bRound the deviation (n > 1) goes to
    // 2 decimals, then the mean to 1.
    void MeanStdDev(int n, const float* values, float& mean, float& deviation, BOOL bRound) const;
    // Minimum starts at 10000, maximum at -10000.
    void MinMax(int n, const float* values, float& minimum, float& maximum) const;
    // The line through (x0, y0) and (x1, y1) at x; 0 when x1 equals x0.
    float Interpolate(float x, float x0, float y0, float x1, float y1) const;
    // Stable bubble sorts of n - 1 passes, no early exit.
    void SortFloats(float* values, int n, BOOL bDescending) const;
    void SortInts(int* values, int n, BOOL bDescending) const;
    BOOL FloatEqual(float a, float b) const;
    // Least-squares line y = a + b x over points s .. s + n - 1; returns r and sets
    // m_fA, m_fB, m_fR, clearing m_fC, m_fD, m_fE.
    float FitLinear(const float* x, const float* y, int n, int s);

    // Coefficient of the lambda table for n values, interpolated between rows;
    // n clamped to 20..280, column clamped to 1..3.
    float LookupLambda(int n, int column) const;
    // Coefficients of the two critical-value tables, n clamped to 20..1000 and 20..500.
    float LookupCoefB(int n) const;
    float LookupCoefC(int n) const;

    float m_fA;
    float m_fB;
    float m_fC;
    float m_fD;
    float m_fE;
    float m_fR;
    float m_fRelStdDev;
    float m_fMeanRelError;
    double m_dSpan;
    UINT m_nSamples;

private:
    float LookupCoef(const float (*table)[2], int rows, int n) const;
};
