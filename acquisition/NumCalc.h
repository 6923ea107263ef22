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

// One complex value of the filter design's transform: real part, then imaginary.
struct ComplexValue {
    double re;
    double im;
};

class CNumCalc
{
public:
    CNumCalc();
    virtual ~CNumCalc();

    // Rounds half to even on the decimal text of the value with n + 3 decimals.
    float RoundToDigits(float value, int n) const;
    // Mean and sample standard deviation; with bRound the deviation (n > 1) goes to
    // 2 decimals, then the mean to 1.
    void MeanStdDev(int n, const float* values, float& mean, float& deviation, BOOL bRound) const;
    // The same from the sum of the n values and the sum of their f32 squares,
    // each added in f64 in index order.
    void MeanStdDevOfSums(int n, double sum, double squares, float& mean, float& deviation, BOOL bRound) const;
    // Minimum starts at 10000, maximum at -10000.
    void MinMax(int n, const float* values, float& minimum, float& maximum) const;
    // The line through (x0, y0) and (x1, y1) at x; 0 when x1 equals x0.
    float Interpolate(float x, float x0, float y0, float x1, float y1) const;
    // Stable sorts in the order of n - 1 bubble passes (a NaN stays in place and
    // the values on either side are sorted apart); the float sort takes
    // O(n log n), the integer sort is the bubble sort itself.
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

    // Spectrum. Fft transforms n = 2..65536 (a power of two) complex values in
    // place: direction -1 unscaled, +1 scaled by 1/n; any other count only shows
    // the message. ComputeSpectrum always transforms 4096 points (counts above are
    // taken as 4096); mode 0 amplitude, 1 amplitude of the autocorrelation, other
    // modes phase in degrees. It returns the largest output and writes its index.
    void Fft(float* re, float* im, int n, int direction) const;
    void AutoCorrelate(const float* samples, float* output, int n) const;
    float PeriodToFrequency(int n, float interval) const;
    float ComputeSpectrum(const float* samples, float* output, int n, int mode, int* peakIndex) const;

    // Least-squares fits. Several replace the caller's arrays by their logarithms
    // or squares (a value at or below 0 enters a logarithm as 1e-8); the
    // correlation is that of the transformed, linear problem.
    float FitPower(float* x, float* y, int n);
    float FitExponential(float* x, float* y, int n);
    void FitParabola(const float* x, const float* y, int n);
    void FitTwoVar(const float* x1, const float* x2, const float* y, int n);
    float FitTwoVarPowerExp10(float* x1, float* x2, float* y, int n);
    float FitTwoVarPower(float* x1, float* x2, float* y, int n);
    void FitTwoVarSquares(float* x1, float* x2, const float* y, int n);
    float FitTwoVarExponential(float* x1, float* x2, float* y, int n);
    void FitThreeVar(const float* x1, const float* x2, const float* x3, const float* y, int n);
    float FitThreeVarPowerExp10(float* x1, float* x2, float* x3, float* y, int n);
    void FitFourVar(const float* x1, const float* x2, const float* x3, const float* x4, const float* y, int n);
    // Mean relative error and relative deviation (about 0) of a fitted form; an
    // unknown form number clears both.
    void FitErrorStats(const float* x, const float* y, int n, int form);
    void FitErrorStatsTwoVar(const float* x1, const float* x2, const float* y, int n, int form);
    void FitErrorStatsThreeVar(const float* x1, const float* x2, const float* x3, const float* y, int n, int form);
    void FitErrorStatsFourVar(const float* x1, const float* x2, const float* x3, const float* x4, const float* y, int n,
                              int form);
    // Polynomial of m coefficients in powers of x - mean(x) through orthogonal
    // polynomials; FALSE (nothing written) for n < 1 or m < 1.
    BOOL FitOrthoPolynomial(const double* x, const double* y, double* coef, int n, int m, double* sumSquares,
                            double* sumAbs, double* maxAbs) const;

    // Filters. The design reads m_dSpan and m_nSamples (the span of that many
    // samples); frequencies are in the reciprocal unit of the span.
    double NyquistFrequency() const;
    void FftComplex(int n, ComplexValue* values) const;
    void DesignFirFilter(int type, double f1, double f2, double* coefficients, double* magnitude, int length) const;
    void Convolve(int n, double* signal, int length, const double* coefficients) const;
    // The mean of samples i .. i + w - 1 goes to index i + (w + 1) / 2, on the array
    // as it changes; windows outside 2 .. n change nothing.
    void MovingAverage(float* samples, int n, int w) const;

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
    void FitLinearSystem(const float* const* xs, int k, const float* y, int n);
    float LookupCoef(const float (*table)[2], int rows, int n) const;
};
