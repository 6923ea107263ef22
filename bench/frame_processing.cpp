// What the acquisition thread does with one frame of 4096 samples under the frame
// lock (unpack the chosen channel, smooth in place, find the first arrival, one
// step of the automatic search), against a plain copy of the same frame and
// against the bare smoothing recurrence: each smoothed value needs the two just
// smoothed, a serial chain that bounds the whole step from below.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "acquisition/Sample.h"
#include "bench/support/Ratios.h"

namespace
{

constexpr int kSamples = 4096;

// A frame as the board delivers it: start word, header, a noisy record with a
// decaying burst from sample 2000 on, trailing words.
void FillFrame(USHORT* raw)
{
    raw[0] = 0xA5A5;
    raw[1] = 1;
    unsigned seed = 12345;
    for (int i = 0; i < kSamples; ++i) {
        seed = seed * 1103515245u + 12345u;
        double noise = static_cast<double>((seed >> 16) % 9) - 4.0;
        double burst = 0.0;
        if (i >= 2000) {
            double t = i - 2000;
            burst = 900.0 * std::exp(-t / 400.0) * std::sin(2.0 * 3.14159265358979 * t / 80.0);
        }
        raw[2 + i] = static_cast<USHORT>(std::lround(2048.0 + burst + noise));
    }
    for (int i = kSamples + 2; i < kSamples + 7; ++i)
        raw[i] = 0;
}

// No thread, no register window: the register writes of the automatic step are
// dropped, everything else runs as on the acquisition thread.
struct OfflineSample : CSample {
    OfflineSample()
    {
        m_nSampleCount = kSamples;
        m_nReadWords = kSamples + 7;
        m_fInterval = 0.4f;
        FillFrame(m_pRawA);
    }
};

void BM_ProcessFrame(benchmark::State& state)
{
    OfflineSample sample;
    for (auto _ : state) {
        sample.m_bAdjustDone = 0;
        sample.m_bAutoAdjust = 1;
        sample.m_nFrameCount = 0;
        sample.UnpackFrame();
        sample.DetectFirstArrival();
        sample.AutoAdjust();
        benchmark::DoNotOptimize(sample.m_nOnset);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ProcessFrame);

void BM_CopyFrame(benchmark::State& state)
{
    OfflineSample sample;
    for (auto _ : state) {
        std::memcpy(sample.m_pWave, sample.m_pRawA + 2, kSamples * sizeof(USHORT));
        benchmark::DoNotOptimize(sample.m_pWave);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_CopyFrame);

// The smoothing recurrence alone, on ints already centred.
void BM_SmoothingRecurrence(benchmark::State& state)
{
    OfflineSample sample;
    static int y[kSamples];
    for (int i = 0; i < kSamples; ++i)
        y[i] = static_cast<int>(sample.m_pRawA[2 + i]) - 2048;
    for (auto _ : state) {
        for (int i = 2; i <= kSamples - 3; ++i)
            y[i] = (17 * y[i] + 12 * (y[i - 1] + y[i + 1]) - 3 * (y[i - 2] + y[i + 2])) / 35;
        benchmark::DoNotOptimize(y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SmoothingRecurrence);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"frame processing / smoothing chain", "BM_ProcessFrame", "BM_SmoothingRecurrence", 1.3},
         {"frame processing / plain copy", "BM_ProcessFrame", "BM_CopyFrame", 0}});
}
