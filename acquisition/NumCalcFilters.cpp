// CNumCalc: window-method FIR design with its own complex transform, convolution
// and the moving-average smoother.
#include <cmath>
#include <vector>

#include "acquisition/NumCalc.h"

namespace
{

// The design's pi, as short as it has always been written there.
constexpr double kPi = 3.1415926;

ComplexValue Add(ComplexValue a, ComplexValue b)
{
    return {a.re + b.re, a.im + b.im};
}

ComplexValue Subtract(ComplexValue a, ComplexValue b)
{
    return {a.re - b.re, a.im - b.im};
}

ComplexValue Multiply(ComplexValue a, ComplexValue b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

} // namespace

double CNumCalc::NyquistFrequency() const
{
    return (1.0 / (m_dSpan / m_nSamples)) / 2.0;
}

void CNumCalc::FftComplex(int n, ComplexValue* values) const
{
    if (n < 1) return;
    const int m = static_cast<int>(std::log10(static_cast<double>(n)) / std::log10(2.0));
    std::vector<ComplexValue> first(values, values + n);
    std::vector<ComplexValue> second(n);
    for (int stage = 1; stage <= m; ++stage) {
        const std::vector<ComplexValue>& source = stage % 2 == 1 ? first : second;
        std::vector<ComplexValue>& target = stage % 2 == 1 ? second : first;
        const int block = 1 << (m - stage);
        const int half = n / 2;
        for (int g = 0; g < half / block; ++g) {
            const int p = g * block;
            const double angle = 2.0 * kPi * p / n;
            const ComplexValue w{static_cast<float>(std::cos(angle)), -static_cast<float>(std::sin(angle))};
            for (int k = 0; k < block; ++k) {
                const ComplexValue x = source[2 * p + k];
                const ComplexValue wy = Multiply(w, source[2 * p + block + k]);
                target[p + k] = Add(x, wy);
                target[p + k + half] = Subtract(x, wy);
            }
        }
    }
    if (m % 2 == 0) second = first;
    for (int i = 0; i < n; ++i)
        values[i] = second[i];
}

void CNumCalc::DesignFirFilter(int type, double f1, double f2, double* coefficients, double* magnitude,
                               int length) const
{
    const double fn = NyquistFrequency();
    const double w1 = kPi * f1 / fn;
    const double w2 = kPi * f2 / fn;
    std::vector<ComplexValue> response(length);
    for (int i = 0; i < length; ++i) {
        const int m = i - length / 2;
        double d = 0.0;
        if (m == 0) {
            switch (type) {
            case 0:
                d = w1 / kPi;
                break;
            case 1:
                d = (kPi - w1) / kPi;
                break;
            case 2:
                d = (w2 - w1) / kPi;
                break;
            case 3:
                d = (w1 + kPi - w2) / kPi;
                break;
            default:
                break;
            }
        } else {
            switch (type) {
            case 0:
                d = std::sin(m * w1) / (kPi * m);
                break;
            case 1:
                d = (std::sin(m * kPi) - std::sin(m * w1)) / (kPi * m);
                break;
            case 2:
                d = (std::sin(m * w2) - std::sin(m * w1)) / (kPi * m);
                break;
            case 3:
                d = (std::sin(m * w1) + std::sin(m * kPi) - std::sin(m * w2)) / (kPi * m);
                break;
            default:
                break;
            }
        }
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * i / length);
        coefficients[i] = d * window;
        response[i] = {coefficients[i], 0.0};
    }
    FftComplex(length, response.data());
    for (int k = 0; k < length; ++k)
        magnitude[k] = std::sqrt(response[k].re * response[k].re + response[k].im * response[k].im);
}

void CNumCalc::Convolve(int n, double* signal, int length, const double* coefficients) const
{
    if (n < 1 || length < 1) return;
    std::vector<double> y(static_cast<std::size_t>(n) + length - 1, 0.0);
    for (int k = 0; k < n + length - 1; ++k)
        for (int j = 0; j < length; ++j)
            if (k - j >= 0 && k - j < n) y[k] += coefficients[j] * signal[k - j];
    for (int i = 0; i < n; ++i)
        signal[i] = y[i + length / 2];
}

void CNumCalc::MovingAverage(float* samples, int n, int w) const
{
    if (w < 2 || w > n) return;
    for (int i = 0; i <= n - w; ++i) {
        float sum = 0.0f;
        for (int j = i; j < i + w; ++j)
            sum += samples[j];
        samples[i + (w + 1) / 2] = sum / static_cast<float>(w);
    }
}
