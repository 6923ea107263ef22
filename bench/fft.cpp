// Our single-precision split-radix transform against FFTW's single-precision
// complex plan of the same size, and our 4096-point spectrum of real samples
// against FFTW's real-input plan (goal: at most 4 at every size).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

#include "acquisition/NumCalc.h"
#include "bench/support/Ratios.h"

namespace
{

std::vector<float> RandomSignal(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(gen);
    return v;
}

void BM_OurFft(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> re0 = RandomSignal(n, 1), im0 = RandomSignal(n, 2);
    std::vector<float> re(n), im(n);
    CNumCalc calc;
    for (auto _ : state) {
        re = re0;
        im = im0;
        calc.Fft(re.data(), im.data(), n, -1);
        benchmark::DoNotOptimize(re.data());
    }
}

void BM_ReferenceFft(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> re0 = RandomSignal(n, 1), im0 = RandomSignal(n, 2);
    fftwf_complex* in = fftwf_alloc_complex(n);
    fftwf_complex* out = fftwf_alloc_complex(n);
    fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : state) {
        // The copy in matches the copy our in-place transform needs.
        for (int i = 0; i < n; ++i) {
            in[i][0] = re0[i];
            in[i][1] = im0[i];
        }
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void BM_OurSpectrum4096(benchmark::State& state)
{
    const std::vector<float> samples = RandomSignal(1024, 3);
    std::vector<float> out(1024);
    CNumCalc calc;
    int peak = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(calc.ComputeSpectrum(samples.data(), out.data(), 1024, 0, &peak));
}

// The same spectrum through FFTW as a user of it would take it: the samples
// zero-padded to 4096 real points, FFTW's real-input plan (which needs only half
// the work of a complex transform), the magnitudes of the first n bins and their
// peak.
void BM_ReferenceSpectrum4096(benchmark::State& state)
{
    const std::vector<float> samples = RandomSignal(1024, 3);
    std::vector<float> out(1024);
    float* in = fftwf_alloc_real(4096);
    fftwf_complex* bins = fftwf_alloc_complex(4096 / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(4096, in, bins, FFTW_MEASURE);
    for (auto _ : state) {
        for (int i = 0; i < 4096; ++i)
            in[i] = i < 1024 ? samples[i] : 0.0f;
        fftwf_execute(plan);
        float largest = 0.0f;
        int peak = 0;
        for (int k = 0; k < 1024; ++k) {
            out[k] = std::sqrt(bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1]);
            if (out[k] > largest) {
                largest = out[k];
                peak = k;
            }
        }
        benchmark::DoNotOptimize(largest);
        benchmark::DoNotOptimize(peak);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(bins);
}

BENCHMARK(BM_OurFft)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_ReferenceFft)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_OurSpectrum4096);
BENCHMARK(BM_ReferenceSpectrum4096);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"own FFT / FFTW, 256 points", "BM_OurFft/256", "BM_ReferenceFft/256", 4.0},
         {"own FFT / FFTW, 4096 points", "BM_OurFft/4096", "BM_ReferenceFft/4096", 4.0},
         {"own FFT / FFTW, 65536 points", "BM_OurFft/65536", "BM_ReferenceFft/65536", 4.0},
         {"spectrum of 4096 points / FFTW's", "BM_OurSpectrum4096", "BM_ReferenceSpectrum4096", 4.0}});
}
