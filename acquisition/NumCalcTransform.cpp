// CNumCalc: the split-radix transform on f32 arrays, autocorrelation and the
// 4096-point spectrum of a waveform.
#include <cmath>
#include <utility>
#include <vector>

#include "acquisition/NumCalc.h"
#include "platform/ui/MessageBoxApi.h"

namespace {

constexpr int kSpectrumPoints = 4096;

int PowerOfTwoExponent(int n)
{
    for (int m = 1; m <= 16; ++m)
        if (n == (1 << m))
            return m;
    return 0;
}

} // namespace

void CNumCalc::Fft(float* x, float* y, int n, int direction) const
{
    const int m = PowerOfTwoExponent(n);
    if (m == 0) {
        AfxMessageBox(u" N is not a power of 2 ! \n", MB_OK);
        return;
    }
    const float twoPi = 8.0f * std::atan(1.0f);
    int length = n;
    for (int stage = 1; stage <= m - 1; ++stage) {
        const int quarter = length / 4;
        const float e = -static_cast<float>(direction) * twoPi / static_cast<float>(length);
        for (int j = 0; j < quarter; ++j) {
            const float a = static_cast<float>(j) * e;
            const float a3 = 3.0f * a;
            const float cc1 = static_cast<float>(std::cos(static_cast<double>(a)));
            const float ss1 = static_cast<float>(std::sin(static_cast<double>(a)));
            const float cc3 = static_cast<float>(std::cos(static_cast<double>(a3)));
            const float ss3 = static_cast<float>(std::sin(static_cast<double>(a3)));
            int start = j;
            int step = 2 * length;
            do {
                for (int i0 = start; i0 < n - 1; i0 += step) {
                    const int i1 = i0 + quarter;
                    const int i2 = i1 + quarter;
                    const int i3 = i2 + quarter;
                    const float r1 = x[i0] - x[i2];
                    const float s1 = y[i0] - y[i2];
                    const float r2 = x[i1] - x[i3];
                    const float s2 = y[i1] - y[i3];
                    x[i0] += x[i2];
                    y[i0] += y[i2];
                    x[i1] += x[i3];
                    y[i1] += y[i3];
                    float p, q, r, s;
                    if (direction == -1) {
                        p = r1 - s2;
                        q = r1 + s2;
                        r = r2 - s1;
                        s = r2 + s1;
                    } else {
                        p = r1 + s2;
                        q = r1 - s2;
                        r = -r2 - s1;
                        s = -r2 + s1;
                    }
                    x[i2] = q * cc1 - r * ss1;
                    y[i2] = -r * cc1 - q * ss1;
                    x[i3] = p * cc3 + s * ss3;
                    y[i3] = s * cc3 - p * ss3;
                }
                start = 2 * step - length + j;
                step *= 4;
            } while (start < n - 1);
        }
        length /= 2;
    }

    int start = 0;
    int step = 4;
    do {
        for (int i = start; i < n - 1; i += step) {
            const double x0 = x[i], x1 = x[i + 1], y0 = y[i], y1 = y[i + 1];
            x[i] = static_cast<float>(x0 + x1);
            x[i + 1] = static_cast<float>(x0 - x1);
            y[i] = static_cast<float>(y0 + y1);
            y[i + 1] = static_cast<float>(y0 - y1);
        }
        start = 2 * step - 2;
        step *= 4;
    } while (start < n - 1);

    // Bit reversal with both counters from 1.
    int j = 1;
    for (int i = 1; i <= n - 1; ++i) {
        if (i < j) {
            std::swap(x[j - 1], x[i - 1]);
            std::swap(y[j - 1], y[i - 1]);
        }
        int k = n / 2;
        while (k < j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    if (direction == 1)
        for (int i = 0; i < n; ++i) {
            x[i] /= static_cast<float>(n);
            y[i] /= static_cast<float>(n);
        }
}

void CNumCalc::AutoCorrelate(const float* samples, float* output, int n) const
{
    for (int k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (int j = 0; j + k < n; ++j)
            sum += samples[j] * samples[j + k];
        output[k] = sum;
    }
}

float CNumCalc::PeriodToFrequency(int n, float interval) const
{
    return 1000000.0f / (static_cast<float>(n) * interval);
}

float CNumCalc::ComputeSpectrum(const float* samples, float* output, int n, int mode, int* peakIndex) const
{
    if (n > kSpectrumPoints)
        n = kSpectrumPoints;
    std::vector<float> re(kSpectrumPoints, 0.0f);
    std::vector<float> im(kSpectrumPoints, 0.0f);
    for (int i = 0; i < n; ++i)
        re[i] = samples[i];
    if (mode == 1) {
        std::vector<float> correlated(kSpectrumPoints);
        AutoCorrelate(re.data(), correlated.data(), kSpectrumPoints);
        re.swap(correlated);
    }
    Fft(re.data(), im.data(), kSpectrumPoints, -1);
    for (int k = 0; k < n; ++k) {
        if (mode == 0 || mode == 1) {
            output[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        } else if (std::fabs(re[k]) <= 1e-6f * std::fabs(im[k])) {
            output[k] = im[k] * re[k] > 0.0f ? 90.0f : -90.0f;
        } else {
            output[k] = std::atan(im[k] / re[k]) * 360.0f / 6.2831855f;
        }
    }
    float largest = 0.0f;
    for (int k = 0; k < n; ++k)
        if (output[k] > largest) {
            largest = output[k];
            if (peakIndex)
                *peakIndex = k;
        }
    return largest;
}
