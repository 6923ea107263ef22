// CNumCalc: least-squares fits of one to four variables, their error statistics
// and the orthogonal-polynomial fit.
#include <cmath>
#include <vector>

#include "acquisition/NumCalc.h"
#include "matrix/DenseMatrix.h"

namespace
{

const double kLn10 = std::log(10.0);

void ReplaceByLog(float* values, int n)
{
    for (int i = 0; i < n; ++i)
        values[i] = static_cast<float>(std::log(values[i] <= 0.0f ? 1e-8 : static_cast<double>(values[i])));
}

void ReplaceBySquare(float* values, int n)
{
    for (int i = 0; i < n; ++i)
        values[i] = values[i] * values[i];
}

float Exp(float a)
{
    return static_cast<float>(std::exp(static_cast<double>(a)));
}

} // namespace

void CNumCalc::FitLinearSystem(const float* const* xs, int k, const float* y, int n)
{
    std::vector<double> s(k, 0.0), sy(k, 0.0), sxx(static_cast<std::size_t>(k * k), 0.0);
    double sumY = 0.0, syy = 0.0;
    for (int p = 0; p < n; ++p) {
        for (int i = 0; i < k; ++i) {
            s[i] += xs[i][p];
            sy[i] += static_cast<double>(xs[i][p] * y[p]);
            for (int j = 0; j < k; ++j)
                sxx[i * k + j] += static_cast<double>(xs[i][p] * xs[j][p]);
        }
        sumY += y[p];
        syy += static_cast<double>(y[p] * y[p]);
    }
    std::vector<double> mean(k);
    for (int i = 0; i < k; ++i)
        mean[i] = s[i] / n;
    const double my = sumY / n;
    CDenseMatrix l(k, k);
    CDenseMatrix ly(k, 1);
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j)
            l.SetElement(i, j, sxx[i * k + j] - n * mean[i] * mean[j]);
        ly.SetElement(i, 0, sy[i] - n * mean[i] * my);
    }
    const double lyy = syy - n * my * my;
    // A singular system (collinear variables) goes on with the partly inverted
    // matrix, as the fits always have.
    l.InvertGaussJordan();
    const CDenseMatrix coef = l * ly;
    float* fields[] = {&m_fB, &m_fC, &m_fD, &m_fE};
    double a = my;
    double explained = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < k) {
            *fields[i] = static_cast<float>(coef.GetElement(i, 0));
            a -= *fields[i] * mean[i];
            explained += *fields[i] * ly.GetElement(i, 0);
        } else {
            *fields[i] = 0.0f;
        }
    }
    m_fA = static_cast<float>(a);
    m_fR = static_cast<float>(std::sqrt(explained / lyy));
}

float CNumCalc::FitPower(float* x, float* y, int n)
{
    ReplaceByLog(x, n);
    ReplaceByLog(y, n);
    FitLinear(x, y, n, 0);
    m_fA = Exp(m_fA);
    return m_fA;
}

float CNumCalc::FitExponential(float* x, float* y, int n)
{
    ReplaceByLog(y, n);
    FitLinear(x, y, n, 0);
    m_fA = Exp(m_fA);
    return m_fA;
}

void CNumCalc::FitParabola(const float* x, const float* y, int n)
{
    std::vector<float> squares(x, x + n);
    ReplaceBySquare(squares.data(), n);
    FitTwoVar(x, squares.data(), y, n);
}

void CNumCalc::FitTwoVar(const float* x1, const float* x2, const float* y, int n)
{
    const float* xs[] = {x1, x2};
    FitLinearSystem(xs, 2, y, n);
}

float CNumCalc::FitTwoVarPowerExp10(float* x1, float* x2, float* y, int n)
{
    ReplaceByLog(x1, n);
    ReplaceByLog(y, n);
    FitTwoVar(x1, x2, y, n);
    m_fA = Exp(m_fA);
    m_fC = static_cast<float>(m_fC / kLn10);
    return m_fC;
}

float CNumCalc::FitTwoVarPower(float* x1, float* x2, float* y, int n)
{
    ReplaceByLog(x1, n);
    ReplaceByLog(x2, n);
    ReplaceByLog(y, n);
    FitTwoVar(x1, x2, y, n);
    m_fA = Exp(m_fA);
    return m_fA;
}

void CNumCalc::FitTwoVarSquares(float* x1, float* x2, const float* y, int n)
{
    ReplaceBySquare(x1, n);
    ReplaceBySquare(x2, n);
    FitTwoVar(x1, x2, y, n);
}

float CNumCalc::FitTwoVarExponential(float* x1, float* x2, float* y, int n)
{
    ReplaceByLog(y, n);
    FitTwoVar(x1, x2, y, n);
    m_fA = Exp(m_fA);
    return m_fA;
}

void CNumCalc::FitThreeVar(const float* x1, const float* x2, const float* x3, const float* y, int n)
{
    const float* xs[] = {x1, x2, x3};
    FitLinearSystem(xs, 3, y, n);
}

float CNumCalc::FitThreeVarPowerExp10(float* x1, float* x2, float* x3, float* y, int n)
{
    ReplaceByLog(x1, n);
    ReplaceByLog(x2, n);
    ReplaceByLog(y, n);
    FitThreeVar(x1, x2, x3, y, n);
    m_fA = Exp(m_fA);
    m_fD = static_cast<float>(m_fD / kLn10);
    return m_fD;
}

void CNumCalc::FitFourVar(const float* x1, const float* x2, const float* x3, const float* x4, const float* y, int n)
{
    const float* xs[] = {x1, x2, x3, x4};
    FitLinearSystem(xs, 4, y, n);
}

namespace
{

// The statistics of the relative errors y / predicted - 1.
template <typename Predict>
void RelativeErrorStats(const float* y, int n, Predict predict, float& meanRelError, float& relStdDev)
{
    double sumAbs = 0.0, sumSquares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double e = y[i] / predict(i) - 1.0;
        sumAbs += std::fabs(e);
        sumSquares += e * e;
    }
    meanRelError = n >= 1 ? static_cast<float>(sumAbs / n) : 0.0f;
    relStdDev = n >= 2 ? static_cast<float>(std::sqrt(sumSquares / (n - 1))) : 0.0f;
}

double Pow(double base, double exponent)
{
    return std::pow(base, exponent);
}

} // namespace

void CNumCalc::FitErrorStats(const float* x, const float* y, int n, int form)
{
    const float a = m_fA, b = m_fB, c = m_fC;
    auto predict = [&](int i) -> double {
        switch (form) {
        case 0:
            return a + b * x[i];
        case 1:
            return a * Pow(x[i], b);
        case 2:
            return a + b * x[i] + c * x[i] * x[i];
        default:
            return a * std::exp(static_cast<double>(b) * x[i]);
        }
    };
    if (form < 0 || form > 3) {
        m_fMeanRelError = m_fRelStdDev = 0.0f;
        return;
    }
    RelativeErrorStats(y, n, predict, m_fMeanRelError, m_fRelStdDev);
}

void CNumCalc::FitErrorStatsTwoVar(const float* x1, const float* x2, const float* y, int n, int form)
{
    const float a = m_fA, b = m_fB, c = m_fC;
    auto predict = [&](int i) -> double {
        switch (form) {
        case 0:
            return a + b * x1[i] + c * x2[i];
        case 1:
            return a * Pow(x1[i], b) * Pow(10.0, static_cast<double>(c) * x2[i]);
        case 2:
            return a * Pow(x1[i], b) * Pow(x2[i], c);
        case 3:
            return a + b * x1[i] * x1[i] + c * x2[i] * x2[i];
        default:
            return a * std::exp(static_cast<double>(b) * x1[i]) * std::exp(static_cast<double>(c) * x2[i]);
        }
    };
    if (form < 0 || form > 4) {
        m_fMeanRelError = m_fRelStdDev = 0.0f;
        return;
    }
    RelativeErrorStats(y, n, predict, m_fMeanRelError, m_fRelStdDev);
}

void CNumCalc::FitErrorStatsThreeVar(const float* x1, const float* x2, const float* x3, const float* y, int n, int form)
{
    const float a = m_fA, b = m_fB, c = m_fC, d = m_fD;
    auto predict = [&](int i) -> double {
        if (form == 0) return a + b * x1[i] + c * x2[i] + d * x3[i];
        return a * Pow(x1[i], b) * Pow(x2[i], c) * Pow(10.0, static_cast<double>(d) * x3[i]);
    };
    if (form < 0 || form > 1) {
        m_fMeanRelError = m_fRelStdDev = 0.0f;
        return;
    }
    RelativeErrorStats(y, n, predict, m_fMeanRelError, m_fRelStdDev);
}

void CNumCalc::FitErrorStatsFourVar(const float* x1, const float* x2, const float* x3, const float* x4, const float* y,
                                    int n, int form)
{
    const float a = m_fA, b = m_fB, c = m_fC, d = m_fD, e = m_fE;
    auto predict = [&](int i) -> double { return a + b * x1[i] + c * x2[i] + d * x3[i] + e * x4[i]; };
    if (form != 0) {
        m_fMeanRelError = m_fRelStdDev = 0.0f;
        return;
    }
    RelativeErrorStats(y, n, predict, m_fMeanRelError, m_fRelStdDev);
}

BOOL CNumCalc::FitOrthoPolynomial(const double* x, const double* y, double* coef, int n, int m, double* sumSquares,
                                  double* sumAbs, double* maxAbs) const
{
    if (n < 1 || m < 1) return FALSE;
    for (int i = 0; i < m; ++i)
        coef[i] = 0.0;
    const int mm = m < n ? m : n;
    double mean = 0.0;
    for (int i = 0; i < n; ++i)
        mean += x[i] / n;
    std::vector<double> b(mm, 0.0), t(mm, 0.0), s(mm, 0.0);
    b[0] = 1.0;
    double d1 = n;
    double p = 0.0;
    double c = 0.0;
    for (int i = 0; i < n; ++i) {
        p += x[i] - mean;
        c += y[i];
    }
    c /= d1;
    p /= d1;
    coef[0] = c * b[0];
    double beta = 0.0;
    if (mm >= 2) {
        t[1] = 1.0;
        t[0] = -p;
        double d2 = 0.0, g = 0.0;
        c = 0.0;
        for (int i = 0; i < n; ++i) {
            const double u = x[i] - mean;
            const double q = u - p;
            d2 += q * q;
            c += y[i] * q;
            g += u * q * q;
        }
        c /= d2;
        p = g / d2;
        beta = d2 / d1;
        d1 = d2;
        coef[1] = c * t[1];
        coef[0] += c * t[0];
    }
    for (int j = 2; j < mm; ++j) {
        s[j] = t[j - 1];
        s[j - 1] = -p * t[j - 1] + t[j - 2];
        for (int k = j - 2; k >= 1; --k)
            s[k] = -p * t[k] + t[k - 1] - beta * b[k];
        s[0] = -p * t[0] - beta * b[0];
        double d2 = 0.0, g = 0.0;
        c = 0.0;
        for (int i = 0; i < n; ++i) {
            const double u = x[i] - mean;
            double q = s[j];
            for (int k = j - 1; k >= 0; --k)
                q = q * u + s[k];
            d2 += q * q;
            c += y[i] * q;
            g += u * q * q;
        }
        c /= d2;
        p = g / d2;
        beta = d2 / d1;
        d1 = d2;
        coef[j] = c * s[j];
        t[j] = s[j];
        for (int k = j - 1; k >= 0; --k) {
            coef[k] += c * s[k];
            b[k] = t[k];
            t[k] = s[k];
        }
    }
    double squares = 0.0, absolute = 0.0, largest = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = x[i] - mean;
        double q = coef[mm - 1];
        for (int k = mm - 2; k >= 0; --k)
            q = coef[k] + q * u;
        const double r = q - y[i];
        if (std::fabs(r) > largest) largest = std::fabs(r);
        squares += r * r;
        absolute += std::fabs(r);
    }
    if (sumSquares) *sumSquares = squares;
    if (sumAbs) *sumAbs = absolute;
    if (maxAbs) *maxAbs = largest;
    return TRUE;
}
