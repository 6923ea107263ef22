// CNumCalc's transforms, spectrum and filters, the transforms against FFTW.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/NumCalc.h"
#include "platform/devices/EventLog.h"
#include "tests/support/TempImage.h"

namespace
{

std::vector<std::complex<double>> Reference(const std::vector<float>& re, const std::vector<float>& im, int sign)
{
    const int n = static_cast<int>(re.size());
    std::vector<fftw_complex> in(n), out(n);
    for (int i = 0; i < n; ++i) {
        in[i][0] = re[i];
        in[i][1] = im[i];
    }
    fftw_plan plan = fftw_plan_dft_1d(n, in.data(), out.data(), sign, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<std::complex<double>> result(n);
    for (int i = 0; i < n; ++i)
        result[i] = {out[i][0], out[i][1]};
    return result;
}

std::vector<float> RandomSignal(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(gen);
    return v;
}

// The transform step by step as stated: j by j with its twiddles computed for
// the call, then the length-2 stage and the bit reversal with counters from 1.
void StatedFft(float* x, float* y, int n, int direction)
{
    int m = 0;
    while ((1 << m) < n)
        ++m;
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
                    const int i1 = i0 + quarter, i2 = i1 + quarter, i3 = i2 + quarter;
                    const float r1 = x[i0] - x[i2], s1 = y[i0] - y[i2], r2 = x[i1] - x[i3], s2 = y[i1] - y[i3];
                    x[i0] += x[i2];
                    y[i0] += y[i2];
                    x[i1] += x[i3];
                    y[i1] += y[i3];
                    float p, q, r, s;
                    if (direction == -1) {
                        p = r1 - s2, q = r1 + s2, r = r2 - s1, s = r2 + s1;
                    } else {
                        p = r1 + s2, q = r1 - s2, r = -r2 - s1, s = -r2 + s1;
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
    int start = 0, step = 4;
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

TEST(NumCalcFft, GivesTheStatedArithmeticBitForBit)
{
    CNumCalc calc;
    for (int m = 1; m <= 16; ++m) {
        const int n = 1 << m;
        std::vector<float> re0 = RandomSignal(n, 7 * n), im0 = RandomSignal(n, 7 * n + 1);
        // Zeros of both signs, and values far apart in size.
        re0[0] = -0.0f;
        im0[n - 1] = 0.0f;
        re0[n / 2] = 3.0e5f;
        for (int direction : {-1, 1, 2}) {
            std::vector<float> re = re0, im = im0, sre = re0, sim = im0;
            calc.Fft(re.data(), im.data(), n, direction);
            StatedFft(sre.data(), sim.data(), n, direction);
            int differing = 0;
            for (int k = 0; k < n; ++k)
                differing += std::memcmp(&re[k], &sre[k], 4) != 0 || std::memcmp(&im[k], &sim[k], 4) != 0;
            EXPECT_EQ(differing, 0) << "n " << n << " direction " << direction;
        }
    }
}

TEST(NumCalcFft, MatchesTheReferenceInBothDirections)
{
    CNumCalc calc;
    for (int n : {2, 4, 8, 64, 1024, 4096, 65536}) {
        const std::vector<float> re0 = RandomSignal(n, n), im0 = RandomSignal(n, n + 1);
        for (int direction : {-1, 1}) {
            std::vector<float> re = re0, im = im0;
            calc.Fft(re.data(), im.data(), n, direction);
            auto ref = Reference(re0, im0, direction == -1 ? FFTW_FORWARD : FFTW_BACKWARD);
            const double scale = direction == 1 ? 1.0 / n : 1.0;
            double err = 0.0, norm = 0.0;
            for (int k = 0; k < n; ++k) {
                err += std::norm(std::complex<double>(re[k], im[k]) - ref[k] * scale);
                norm += std::norm(ref[k] * scale);
            }
            EXPECT_LT(std::sqrt(err / norm), 2e-6) << "n " << n << " direction " << direction;
        }
    }
}

TEST(NumCalcFft, StatedValuesAndRoundTrip)
{
    CNumCalc calc;
    for (int direction : {-1, 1}) {
        std::vector<float> re(8, 0.0f), im(8, 0.0f);
        re[0] = 1.0f;
        calc.Fft(re.data(), im.data(), 8, direction);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(re[k], direction == -1 ? 1.0f : 0.125f);
            EXPECT_EQ(im[k], 0.0f);
        }
    }
    std::vector<float> re = RandomSignal(256, 3), im = RandomSignal(256, 4);
    const std::vector<float> re0 = re, im0 = im;
    calc.Fft(re.data(), im.data(), 256, -1);
    calc.Fft(re.data(), im.data(), 256, 1);
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(re[i], re0[i], 1e-6);
        EXPECT_NEAR(im[i], im0[i], 1e-6);
    }
    std::vector<float> two = {3.0f, 1.0f}, zero = {0.0f, 0.0f};
    calc.Fft(two.data(), zero.data(), 2, -1);
    EXPECT_EQ(two, (std::vector<float>{4.0f, 2.0f}));
}

TEST(NumCalcFft, RefusesCountsThatAreNoPowerOfTwo)
{
    r8test::TempImage image;
    CNumCalc calc;
    for (int n : {1, 3, 1000, 0, -8, 131072}) {
        std::vector<float> re = {1, 2, 3}, im = {4, 5, 6};
        calc.Fft(re.data(), im.data(), n, -1);
        EXPECT_EQ(re, (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(im, (std::vector<float>{4, 5, 6}));
    }
    const std::string log = r8test::ReadHostFile(platform::devices::EventLogPath());
    EXPECT_NE(log.find("N is not a power of 2 !"), std::string::npos);
}

TEST(NumCalcSpectrum, AmplitudePhaseAndPeak)
{
    CNumCalc calc;
    std::vector<float> constant(100, 2.0f), out(100);
    int peak = -1;
    EXPECT_FLOAT_EQ(calc.ComputeSpectrum(constant.data(), out.data(), 100, 0, &peak), 200.0f);
    EXPECT_EQ(peak, 0);

    // A sine on bin 64 of the 4096-point transform.
    std::vector<float> sine(4096), amp(4096), corr(4096);
    for (int i = 0; i < 4096; ++i)
        sine[i] = static_cast<float>(std::sin(2 * M_PI * 64 * i / 4096.0));
    calc.ComputeSpectrum(sine.data(), amp.data(), 4096, 0, &peak);
    EXPECT_EQ(peak, 64);
    EXPECT_NEAR(amp[64], 2048.0f, 0.05f);
    calc.ComputeSpectrum(sine.data(), corr.data(), 4096, 1, &peak);
    EXPECT_EQ(peak, 64);

    std::vector<float> zeros(16, 0.0f), phase(16);
    peak = -1;
    EXPECT_EQ(calc.ComputeSpectrum(zeros.data(), phase.data(), 16, 2, &peak), 0.0f);
    EXPECT_EQ(peak, -1) << "no value above 0 leaves the index alone";
    EXPECT_EQ(phase[3], -90.0f);
    std::vector<float> impulse(16, 0.0f);
    impulse[1] = 1.0f;
    calc.ComputeSpectrum(impulse.data(), phase.data(), 16, 2, &peak);
    // Bin k of a unit delay has phase -360 k / 4096 degrees.
    EXPECT_NEAR(phase[5], -360.0f * 5 / 4096, 1e-3);

    EXPECT_FLOAT_EQ(calc.PeriodToFrequency(50, 0.4f), 50000.0f);
    const float x[] = {1, 2, 3};
    float ac[3];
    calc.AutoCorrelate(x, ac, 3);
    EXPECT_EQ(std::vector<float>(ac, ac + 3), (std::vector<float>{14, 8, 3}));
}

TEST(NumCalcFilters, ComplexTransformAgainstTheReference)
{
    CNumCalc calc;
    std::vector<ComplexValue> a = {{1, 0}, {0, 0}, {0, 0}, {0, 0}};
    calc.FftComplex(4, a.data());
    for (auto v : a) {
        EXPECT_EQ(v.re, 1.0);
        EXPECT_EQ(v.im, 0.0);
    }
    std::vector<ComplexValue> b = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    calc.FftComplex(4, b.data());
    EXPECT_NEAR(b[0].re, 4.0, 1e-12);
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(std::abs(std::complex<double>(b[k].re, b[k].im)), 0.0, 1e-6);

    for (int n : {2, 8, 32, 512}) {
        const std::vector<float> re = RandomSignal(n, 7 * n), im = RandomSignal(n, 7 * n + 1);
        std::vector<ComplexValue> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = {re[i], im[i]};
        calc.FftComplex(n, v.data());
        const auto ref = Reference(re, im, FFTW_FORWARD);
        double err = 0.0, norm = 0.0;
        for (int k = 0; k < n; ++k) {
            err += std::norm(std::complex<double>(v[k].re, v[k].im) - ref[k]);
            norm += std::norm(ref[k]);
        }
        // The twiddles are rounded to f32 with a seven-digit pi.
        EXPECT_LT(std::sqrt(err / norm), 1e-6) << n;
    }
}

TEST(NumCalcFilters, DesignConvolutionAndSmoothing)
{
    CNumCalc calc;
    calc.m_dSpan = 1.0;
    calc.m_nSamples = 1000;
    EXPECT_DOUBLE_EQ(calc.NyquistFrequency(), 500.0);

    std::vector<double> h(64), mag(64);
    calc.DesignFirFilter(0, 500.0, 0.0, h.data(), mag.data(), 64);
    EXPECT_NEAR(h[32], 1.0, 1e-12);
    EXPECT_EQ(h[0], 0.0);
    for (int i = 1; i < 64; ++i)
        if (i != 32) {
            EXPECT_LT(std::fabs(h[i]), 1e-6);
        }

    // A low-pass at 100 passes DC and stops the upper band; its band-stop twin
    // does the opposite at the centre of the band.
    calc.DesignFirFilter(0, 100.0, 0.0, h.data(), mag.data(), 64);
    EXPECT_NEAR(mag[0], 1.0, 0.05);
    EXPECT_LT(mag[24], 0.01);
    calc.DesignFirFilter(2, 100.0, 200.0, h.data(), mag.data(), 64);
    EXPECT_NEAR(mag[10], 1.0, 0.05);
    EXPECT_LT(mag[0], 0.01);
    calc.DesignFirFilter(3, 100.0, 200.0, h.data(), mag.data(), 64);
    EXPECT_LT(mag[10], 0.05);
    calc.DesignFirFilter(1, 100.0, 0.0, h.data(), mag.data(), 64);
    EXPECT_LT(mag[0], 0.01);
    EXPECT_NEAR(mag[24], 1.0, 0.05);

    const std::vector<double> x = {1, 2, 3, 4, 5};
    for (const auto& coef : {std::vector<double>{1}, std::vector<double>{0, 1, 0}}) {
        std::vector<double> s = x;
        calc.Convolve(5, s.data(), static_cast<int>(coef.size()), coef.data());
        EXPECT_EQ(s, x);
    }
    std::vector<double> s = x;
    const double avg[] = {0.5, 0.5};
    calc.Convolve(5, s.data(), 2, avg);
    EXPECT_EQ(s, (std::vector<double>{1.5, 2.5, 3.5, 4.5, 2.5}));

    std::vector<float> samples = {3, 6, 9, 12, 15};
    calc.MovingAverage(samples.data(), 5, 3);
    // Means go two places on and later windows see them.
    EXPECT_EQ(samples, (std::vector<float>{3, 6, 6, 8, 29.0f / 3.0f}));
    std::vector<float> kept = {1, 2};
    calc.MovingAverage(kept.data(), 2, 3);
    EXPECT_EQ(kept, (std::vector<float>{1, 2}));
}

} // namespace
