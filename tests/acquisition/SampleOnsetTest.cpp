// First-arrival detection: the scan's exact stop points, the first half-wave's
// peak, the walk back and the line fit, and the detection table's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "acquisition/OnsetWindows.h"
#include "acquisition/Sample.h"
#include "base/NumericHelpers.h"

namespace
{

constexpr int kSamples = 1024;
constexpr SHORT kThreshold = 192;

// A record of signed samples around the 2048 zero line.
class Wave
{
public:
    explicit Wave(int n = kSamples) : m_x(static_cast<std::size_t>(n), 0) {}
    Wave& Set(int from, int to, int value)
    {
        for (int i = from; i <= to; ++i)
            m_x[static_cast<std::size_t>(i)] = value;
        return *this;
    }
    // Loud samples of alternating sign from `from` to the end.
    Wave& Ringing(int from, int value)
    {
        for (int i = from; i < static_cast<int>(m_x.size()); ++i)
            m_x[static_cast<std::size_t>(i)] = (i - from) % 2 ? -value : value;
        return *this;
    }
    // Quiet samples that are never one flat run.
    Wave& Noise(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            m_x[static_cast<std::size_t>(i)] = (i % 7) * 10 - 30;
        return *this;
    }
    std::vector<USHORT> Stored() const
    {
        std::vector<USHORT> s;
        for (int x : m_x)
            s.push_back(static_cast<USHORT>(x + 2048));
        return s;
    }

private:
    std::vector<int> m_x;
};

struct Detector : CSample {
    using CSample::m_bSkipQuietBlocks;
    explicit Detector(float interval)
    {
        m_fInterval = interval;
        m_nSampleCount = kSamples;
        m_nThreshold = kThreshold;
    }
    void Scan(const Wave& w)
    {
        auto s = w.Stored();
        ScanOnset(s.data(), static_cast<int>(s.size()), 0, kThreshold);
    }
    void Detect(const Wave& w)
    {
        auto s = w.Stored();
        std::copy(s.begin(), s.end(), m_pWave);
        DetectFirstArrival();
    }
};

struct ScanCase {
    const char* name;
    float interval;
    Wave wave;
    SHORT status, onset, peak, peakIndex;
};

TEST(ScanOnset, StopPointsStatusAndFirstHalfWave)
{
    const ScanCase cases[] = {
        {"never loud: the extreme is the peak", 0.4f, Wave().Noise(0, kSamples - 1).Set(300, 300, -150), 0, 0, -150, 0},
        {"loud from the start", 0.4f, Wave().Ringing(0, 700).Set(5, 5, -900), -1, 0, -900, 0},
        // First half-wave 100..110 peaking at 105, ended by one quiet sample: the
        // scan stops at 228 after 128 counted samples, onset 100.
        {"quiet sample ends the half-wave", 0.4f,
         Wave().Set(100, 110, 400).Set(105, 105, 600).Set(111, 111, 0).Ringing(112, -500), 1, 100, 600, 105},
        // No quiet sample: the sign change ends the half-wave, the stop is 227, onset 99.
        {"sign change ends the half-wave", 0.4f, Wave().Ringing(100, 500).Set(100, 100, -800), 1, 99, -800, 100},
        {"zero quiet window stops at the first loud sample", 0.05f, Wave().Noise(0, 49).Ringing(50, 300), 1, 49, 300,
         50},
        {"half-wave without a sign change", 0.4f, Wave().Set(100, kSamples - 1, 300), 1, 99, 0, 0},
        // W = 32 quiet samples that are not one flat run discard the first burst.
        {"a noisy pause restarts the search", 0.4f,
         Wave().Set(100, 110, 400).Noise(111, 150).Set(151, 160, -400).Set(161, 161, 0).Ringing(162, 500), 1, 151, -400,
         151},
        // A flat pause is counted into the signal instead.
        {"a flat pause keeps the search", 0.4f, Wave().Set(100, 110, 400).Set(111, 150, 0).Ringing(151, -500), 1, 100,
         400, 100},
        {"a loud start within 8 samples", 0.4f, Wave().Noise(0, 3).Ringing(4, 500), -1, 0, 500, 0},
    };
    for (const auto& c : cases) {
        Detector d(c.interval);
        d.Scan(c.wave);
        EXPECT_EQ(d.m_nOnsetStatus, c.status) << c.name;
        EXPECT_EQ(d.m_nOnset, c.onset) << c.name;
        EXPECT_EQ(d.m_nPeak, c.peak) << c.name;
        EXPECT_EQ(d.m_nPeakIndex, c.peakIndex) << c.name;
    }
}

TEST(ScanOnset, BaselineShiftsTheZeroLineAndThePeakIsClamped)
{
    Detector d(0.4f);
    // Stored 2048 + 150 is quiet; with a baseline of 60 it is loud.
    auto s = Wave().Set(100, 110, 150).Set(111, 111, -60).Ringing(112, -500).Stored();
    d.ScanOnset(s.data(), kSamples, 60, kThreshold);
    EXPECT_EQ(d.m_nOnsetStatus, 1);
    EXPECT_EQ(d.m_nOnset, 100);
    EXPECT_EQ(d.m_nPeak, 210);

    auto loud = Wave().Set(100, 110, 2047).Set(111, 111, 0).Ringing(112, -500).Stored();
    d.ScanOnset(loud.data(), kSamples, 1000, kThreshold);
    EXPECT_EQ(d.m_nPeak, 2047) << "3047 counts are clamped";
}

// The scan takes quiet stretches a block at a time and must end in the same
// state as when it steps through every sample, as it is written down.
struct ScanResult {
    SHORT status, onset, peak, peakIndex;
    bool operator==(const ScanResult&) const = default;
};

ScanResult Scanned(const std::vector<USHORT>& p, float interval, SHORT base, bool skipQuietBlocks)
{
    Detector d(interval);
    d.m_bSkipQuietBlocks = skipQuietBlocks;
    d.ScanOnset(p.data(), static_cast<int>(p.size()), base, kThreshold);
    return {d.m_nOnsetStatus, d.m_nOnset, d.m_nPeak, d.m_nPeakIndex};
}

TEST(ScanOnset, QuietStretchesTakenInBlocksEndAsOneByOne)
{
    const struct {
        float interval;
        int noise;      // quiet samples: -noise .. noise
        int flatEvery;  // every so many samples a flat stretch of 40 (0: none)
        int spikeEvery; // a lone loud sample every so many (0: none)
        int arrival;    // the burst's first sample (past the end: none)
        SHORT baseline;
        int count;
        int spike = 400; // the lone loud sample's value
    } cases[] = {
        {0.4f, 4, 0, 0, 2000, 0, 4096},
        {0.4f, 4, 0, 0, 5000, 0, 4096},
        {0.4f, 0, 0, 0, 1000, 0, 4096},
        {0.4f, 1, 300, 0, 1500, 0, 4096},
        {0.4f, 30, 0, 97, 2500, 0, 4096},
        {0.4f, 150, 0, 0, 700, 0, 4096},
        {0.05f, 4, 0, 0, 333, 0, 1000},
        {0.8f, 3, 0, 211, 3001, 40, 4096},
        {0.4f, 2, 500, 0, 16 * 64, -30, 2049},
        {1.6f, 8, 0, 0, 17, 0, 100},
        {0.4f, 4, 0, 0, 2000, 0, 13},
        {0.4f, 190, 64, 33, 2048, 5, 4096},
        // A sample exactly at the threshold is loud, also inside a block.
        {0.4f, 0, 0, 509, 3000, 0, 4096, kThreshold},
        {0.1f, 3, 0, 300, 2500, 0, 4096, kThreshold - 1},
    };
    unsigned seed = 7;
    for (const auto& c : cases) {
        std::vector<USHORT> p(static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            seed = seed * 1103515245u + 12345u;
            int x = c.noise ? static_cast<int>((seed >> 16) % static_cast<unsigned>(2 * c.noise + 1)) - c.noise : 0;
            if (c.flatEvery && i % c.flatEvery < 40) x = 3;
            if (c.spikeEvery && i % c.spikeEvery == 0) x = c.spike;
            if (i >= c.arrival)
                x = static_cast<int>(900.0 * std::exp(-(i - c.arrival) / 400.0) *
                                     std::sin(2.0 * 3.14159265358979 * (i - c.arrival) / 80.0));
            p[static_cast<std::size_t>(i)] = static_cast<USHORT>(x + 2048);
        }
        const ScanResult got = Scanned(p, c.interval, c.baseline, true);
        const ScanResult want = Scanned(p, c.interval, c.baseline, false);
        EXPECT_EQ(got, want) << "noise " << c.noise << " arrival " << c.arrival << " count " << c.count << ": status "
                             << got.status << "/" << want.status << " onset " << got.onset << "/" << want.onset
                             << " peak " << got.peak << "/" << want.peak << " at " << got.peakIndex << "/"
                             << want.peakIndex;
    }
}

TEST(SeekWaveStart, WalksBackToAQuietSampleOrASignChange)
{
    const struct {
        const char* name;
        Wave wave;
        SHORT onset, status;
    } cases[] = {
        // Threshold 192: the walk stops at the first earlier |x| <= 19.
        {"quiet sample", Wave().Set(90, 100, 100).Set(97, 97, 19), 97, 1},
        {"20 is not quiet", Wave().Set(90, 100, 100).Set(97, 97, 20).Set(96, 96, -5), 96, 1},
        {"sign change", Wave().Set(90, 100, 100).Set(98, 98, -50), 99, 1},
        // At 0.4 µs the walk takes at most 3 x 12 steps.
        {"no start within the limit", Wave().Set(0, 100, 100).Set(63, 63, 0), 100, 0},
        {"start at the limit", Wave().Set(0, 100, 100).Set(64, 64, 0), 64, 1},
    };
    for (const auto& c : cases) {
        Detector d(0.4f);
        d.m_nOnset = 100;
        auto s = c.wave.Stored();
        d.SeekWaveStart(s.data(), kSamples, 0);
        EXPECT_EQ(d.m_nOnset, c.onset) << c.name;
        EXPECT_EQ(d.m_nOnsetStatus, c.status) << c.name;
    }
}

// The flaw and crack programs stop at |x| < 3.
struct NearZeroDetector : Detector {
    NearZeroDetector() : Detector(0.4f) {}
    BOOL IsWaveStartSample(SHORT y) const override { return y > -3 && y < 3; }
};

TEST(SeekWaveStart, VariantRuleStopsBelowThree)
{
    NearZeroDetector d;
    d.m_nOnset = 100;
    auto s = Wave().Set(90, 100, 100).Set(97, 97, 19).Set(95, 95, 3).Set(94, 94, -2).Stored();
    d.SeekWaveStart(s.data(), kSamples, 0);
    EXPECT_EQ(d.m_nOnset, 94);
}

TEST(FitWaveStart, LineThroughTheEdgeWithItsOwnRounding)
{
    // Samples b + 100 t from the onset: the line crosses zero at t = -b / 100.
    const struct {
        int b;
        SHORT onset;
    } cases[] = {{356, 196}, {345, 197}, {-270, 202}, {350, 196}, {0, 200}};
    for (const auto& c : cases) {
        Detector d(0.4f);
        d.m_nOnset = 200;
        d.m_nPeakIndex = 260; // beyond the fit width F = 12
        Wave w;
        for (int t = 0; t < 12; ++t)
            w.Set(200 + t, 200 + t, c.b + 100 * t);
        w.Set(212, 240, 5000); // outside the fit: would bend the line
        auto s = w.Stored();
        d.FitWaveStart(s.data(), kSamples, 0);
        EXPECT_EQ(d.m_nOnset, c.onset) << c.b;
        EXPECT_EQ(d.m_nOnsetStatus, 1) << c.b;
    }

    Detector flat(0.4f);
    flat.m_nOnset = 200;
    flat.m_nPeakIndex = 260;
    flat.m_nOnsetStatus = 0;
    auto s = Wave().Set(200, 220, 300).Stored();
    flat.FitWaveStart(s.data(), kSamples, 0);
    EXPECT_EQ(flat.m_nOnset, 200) << "no slope: nothing changes";
    EXPECT_EQ(flat.m_nOnsetStatus, 0);
}

TEST(DetectFirstArrival, RefinementByMethodAndNoArrivalAtTheEnd)
{
    // Burst at 300: a half-wave rising from 0 through 150 (quiet) to 400.
    Wave burst = Wave().Set(298, 298, 10).Set(299, 299, 150).Set(300, 310, 400).Set(311, 311, 0).Ringing(312, -500);
    const struct {
        SHORT method;
        Wave wave;
        SHORT onset, status;
    } cases[] = {
        {0, burst, 298, 1},                              // the walk back finds |x| <= 19 at 298
        {2, burst, 300, 1},                              // any other method keeps the scan's onset
        {0, Wave().Noise(0, kSamples - 1), kSamples, 0}, // no arrival: the end of the record
        {0, Wave().Ringing(0, 500), kSamples, -1},
    };
    for (const auto& c : cases) {
        Detector d(0.4f);
        d.m_nOnsetMethod = c.method;
        d.Detect(c.wave);
        EXPECT_EQ(d.m_nOnset, c.onset) << c.method;
        EXPECT_EQ(d.m_nOnsetStatus, c.status) << c.method;
    }
}

TEST(OnsetWindows, RowsByIntervalIndexNeverPastTheTable)
{
    const struct {
        int index;
        int quiet, fit;
    } cases[] = {{0, 0, 21}, {1, 128, 18}, {3, 32, 12}, {6, 4, 3},   {7, 2, 3},
                 {8, 1, 3},  {13, 1, 3},   {31, 1, 3},  {32, 0, 21}, {-1, 0, 21}};
    for (const auto& c : cases) {
        const OnsetWindow& w = OnsetWindowForIndex(c.index);
        EXPECT_EQ(w.nQuiet, c.quiet) << c.index;
        EXPECT_EQ(w.nFit, c.fit) << c.index;
    }
    // Rows 1..7 keep a quiet window of 12.8 µs.
    for (int i = 1; i < 8; ++i)
        EXPECT_FLOAT_EQ(g_OnsetWindows[i].fInterval * static_cast<float>(g_OnsetWindows[i].nQuiet), 12.8f) << i;
}

} // namespace
