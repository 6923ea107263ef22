// The flaw program's abnormal-value analysis (velocities, critical values of the
// three parameters, flags and the neighbour rule) of one component of n x n
// points, against 2 ms of nothing: the 50 x 50 analysis must take less.
// The sizes 10, 20 and 50 show how it grows: per point, 50 x 50 against 10 x 10
// is about 1.7 for n log n of the point count, 25 for n squared (goal: 3).
#include <benchmark/benchmark.h>

#include <random>

#include "bench/support/Ratios.h"
#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawResultSet.h"

namespace
{

// A grid measured at 200 mm with a few weak places; the frequency is 0 on
// every point, as the instrument records it.
void Measure(CFlawResultSet& set, int side)
{
    CFlawComponent& component = set.m_arrComponents[0];
    const int count = side * side;
    component.m_nPointsPerLine = static_cast<WORD>(side);
    component.m_arrPoints.SetSize(count);
    component.m_nPointCount = static_cast<SHORT>(count);
    std::mt19937 gen(static_cast<unsigned>(side));
    std::normal_distribution<float> velocity(4.3f, 0.15f), amplitude(85.0f, 3.0f);
    std::uniform_int_distribution<int> place(0, 49);
    for (int i = 0; i < count; ++i) {
        CFlawPoint& p = component.m_arrPoints[i];
        const bool weak = place(gen) == 0;
        p.m_nValid = 1;
        p.m_fDistance = 200.0f;
        // Sound times to a tenth of a microsecond: many equal values.
        p.m_fSoundTime = static_cast<float>(static_cast<int>(2000.0f / (weak ? 3.2f : velocity(gen)) + 0.5f)) / 10.0f;
        p.m_fAmplitude = static_cast<float>(static_cast<int>((weak ? 60.0f : amplitude(gen)) * 10.0f)) / 10.0f;
        p.m_fFrequency = 0.0f;
    }
}

void BM_FlawAnalysis(benchmark::State& state)
{
    CFlawResultSet set;
    Measure(set, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CFlawCalc().AnalyzeComponentSet(set);
        benchmark::DoNotOptimize(set.m_arrComponents[0].m_arrPoints[0].m_nVelocityFlag);
    }
}
BENCHMARK(BM_FlawAnalysis)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_TwoMilliseconds(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.002);
}
BENCHMARK(BM_TwoMilliseconds)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"flaw analysis 50 x 50 / 10 x 10, per point", "BM_FlawAnalysis/50", "BM_FlawAnalysis/10", 3.0, false, 2500,
          100},
         {"flaw analysis 50 x 50 / 2 ms", "BM_FlawAnalysis/50", "BM_TwoMilliseconds/iterations:10/manual_time", 1.0},
         {"flaw analysis 20 x 20 / 10 x 10, per point", "BM_FlawAnalysis/20", "BM_FlawAnalysis/10", 0, false, 400,
          100}});
}
