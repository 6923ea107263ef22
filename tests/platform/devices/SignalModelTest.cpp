// The specimen's signal as the board records it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/devices/SignalModel.h"
#include "platform/testing/bench/BenchControl.h"
#include "tests/support/TempImage.h"

namespace
{

using platform::devices::Acquisition;
using platform::devices::Placement;
using platform::devices::SignalModel;

// First sample that leaves the zero line (the record is noise-free here).
int Onset(const std::vector<WORD>& record)
{
    for (std::size_t k = 0; k < record.size(); ++k)
        if (record[k] != 2048) return static_cast<int>(k);
    return -1;
}

// Peak of the first half-wave after the onset, signed.
int FirstPeak(const std::vector<WORD>& record)
{
    int k = Onset(record);
    if (k < 0) return 0;
    int sign = record[static_cast<std::size_t>(k)] > 2048 ? 1 : -1;
    int peak = 0;
    for (std::size_t i = static_cast<std::size_t>(k); i < record.size(); ++i) {
        int v = (static_cast<int>(record[i]) - 2048) * sign;
        if (v < 0) break;
        peak = std::max(peak, v);
    }
    return peak * sign;
}

TEST(SignalModel, OnsetLiesWherethePlacementPutsIt)
{
    r8test::TempImage image;
    struct Case {
        int intervalCode;
        int delayTicks;
        int samples;
        platform::testing::PlacementSpec placement;
    } cases[] = {
        {4, 0, 2048, {.pathMm = 200.0, .velocityKmS = 4.2, .zeroTimeUs = 10.0}},
        {5, 1600, 4096, {.pathMm = 200.0, .velocityKmS = 4.2, .zeroTimeUs = 10.0}},
        {1, 0, 2048, {.arrivalUs = 35.2}},
        {0, 400, 4096, {.arrivalUs = 40.0}},
        {3, -800, 2048, {.pathMm = 500.0, .velocityKmS = 3.8, .zeroTimeUs = 5.0}},
        {6, 0, 2048, {.pathMm = 300.0, .velocityKmS = 4.0, .zeroTimeUs = 10.0, .crackDepthMm = 200.0}},
    };
    int index = 10;
    for (auto c : cases) {
        c.placement.noiseCounts = 0.0;
        platform::testing::DefinePlacement(index, c.placement);
        platform::testing::SetPlacement(index++);
        Placement p = SignalModel::CurrentPlacement();
        Acquisition acq;
        acq.intervalUs = SignalModel::IntervalOfCode(c.intervalCode);
        acq.delayUs = c.delayTicks * 0.025;
        acq.samples = c.samples;
        acq.gain = 80;
        double expected = (p.ArrivalUs() - acq.delayUs) / acq.intervalUs;
        for (int channel : {1, 2}) {
            int onset = Onset(SignalModel::Record(p, acq, channel, 1, 1));
            EXPECT_NEAR(onset, expected, 1.0) << "code " << c.intervalCode << " arrival " << p.ArrivalUs();
        }
    }
}

TEST(SignalModel, ArrivalFollowsPathVelocityZeroTimeAndCrackDepth)
{
    r8test::TempImage image;
    Placement p = SignalModel::CurrentPlacement(); // the defaults: a sound specimen, 200 mm at 4.2 km/s
    EXPECT_NEAR(p.ArrivalUs(), 10.0 + 200.0 / 4.2, 1e-9);
    platform::testing::DefinePlacement(2,
                                       {.pathMm = 150.0, .velocityKmS = 3.0, .zeroTimeUs = 0.0, .crackDepthMm = 100.0});
    platform::testing::SetPlacement(2);
    EXPECT_NEAR(SignalModel::CurrentPlacement().ArrivalUs(), 250.0 / 3.0, 1e-9); // sqrt(150² + 4·100²) = 250
    // Zero calibration on the standard rod: arrival 35.2 µs, rod time 25.0 µs.
    platform::testing::DefinePlacement(3, {.arrivalUs = 35.2});
    platform::testing::SetPlacement(3);
    EXPECT_NEAR(SignalModel::CurrentPlacement().ArrivalUs() - 25.0, 10.2, 1e-9);
}

TEST(SignalModel, ReportedLevelEqualsAmplitudeDbAtAnyGain)
{
    Placement p;
    p.noiseCounts = 0.0;
    p.arrivalUs = 20.0;
    p.amplitudeDb = 130.0;
    for (int gain : {30, 50, 70}) { // peaks of 88 to 628 counts: rounding stays below 0.05 dB
        Acquisition acq;
        acq.intervalUs = 0.05;
        acq.gain = gain;
        int peak = FirstPeak(SignalModel::Record(p, acq, 1, 1, 1));
        // The programs' own level formula (mode 1).
        double db = 20.0 * std::log10(static_cast<double>(peak)) + 103.82 - 0.4254902 * gain;
        EXPECT_NEAR(db, 130.0, 0.1) << gain;
    }
}

TEST(SignalModel, PhaseChannelsVoltageAndNoise)
{
    Placement p;
    p.arrivalUs = 30.0;
    p.noiseCounts = 0.0;
    Acquisition acq;
    acq.gain = 80;
    EXPECT_GT(FirstPeak(SignalModel::Record(p, acq, 1, 1, 1)), 0);
    p.inverted = true;
    EXPECT_LT(FirstPeak(SignalModel::Record(p, acq, 1, 1, 1)), 0);
    p.channels = 1;
    EXPECT_EQ(Onset(SignalModel::Record(p, acq, 2, 1, 1)), -1);
    EXPECT_NE(Onset(SignalModel::Record(p, acq, 1, 1, 1)), -1);
    acq.transmitting = false;
    EXPECT_EQ(Onset(SignalModel::Record(p, acq, 1, 1, 1)), -1);

    Placement noisy;
    noisy.signal = false;
    noisy.noiseCounts = 4.0;
    auto a = SignalModel::Record(noisy, acq, 1, 7, 3);
    EXPECT_EQ(a, SignalModel::Record(noisy, acq, 1, 7, 3)); // a run repeats exactly
    EXPECT_NE(a, SignalModel::Record(noisy, acq, 1, 8, 3));
    EXPECT_NE(a, SignalModel::Record(noisy, acq, 2, 7, 3));
    double sum = 0, sq = 0;
    for (WORD w : a) {
        sum += w - 2048.0;
        sq += (w - 2048.0) * (w - 2048.0);
    }
    double n = static_cast<double>(a.size());
    EXPECT_NEAR(sum / n, 0.0, 0.5);
    EXPECT_NEAR(std::sqrt(sq / n), 4.0, 0.4);
}

TEST(SignalModel, LoudSignalClipsToTwelveBits)
{
    Placement p;
    p.arrivalUs = 0.0;
    p.amplitudeDb = 200.0;
    Acquisition acq;
    acq.gain = 200;
    auto r = SignalModel::Record(p, acq, 1, 1, 1);
    EXPECT_EQ(*std::max_element(r.begin(), r.end()), 4095);
    EXPECT_EQ(*std::min_element(r.begin(), r.end()), 0);
}

} // namespace
