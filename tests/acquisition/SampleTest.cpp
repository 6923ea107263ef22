// The acquisition thread's frame processing without the board: smoothing, the
// automatic gain and delay search, the operator's steps, the parameter snapshot,
// the arrival time and the record filled for the main dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "base/NumericHelpers.h"
#include "records/SonicComponent.h"
#include "records/SonicPoint.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthSample.h"

namespace
{

// The strength program's sample with no thread and no register window: the
// register writes are dropped, everything else runs as on the acquisition thread.
struct Offline : CStrengthSample {
    // Writes the record length and interval straight into the base members, so the frame steps can
    // run without ProgramFpga having filled them from a parameter block first.
    explicit Offline(int samples = 2048, float interval = 0.4f)
    {
        m_nSampleCount = static_cast<USHORT>(samples);
        m_fInterval = interval;
    }
    // Routes the message through the class's message map as the acquisition thread would, with
    // zero parameters, and discards the result; ASSERT_TRUE returns only from Send, so an unmapped
    // message fails the test while the calling test carries on.
    void Send(UINT message)
    {
        LRESULT result = 0;
        ASSERT_TRUE(DispatchMapEntry(message, 0, 0, &result)) << std::hex << message;
    }
    using CStrengthSample::ReadSamplingBlock;
};

TEST(SmoothWaveform, InPlaceTruncatingAndClamped)
{
    const struct {
        const char* name;
        std::vector<int> in, out; // stored samples
    } cases[] = {
        {"flat", {2048, 2048, 2048, 2048, 2048, 2048}, {2048, 2048, 2048, 2048, 2048, 2048}},
        // The left neighbours are already smoothed: 12 x (-30 + 350) / 35 = 109 at index 3.
        {"spike", {2048, 2048, 2048, 2048, 2398, 2048, 2048, 2048}, {2048, 2048, 2018, 2157, 2257, 2110, 2048, 2048}},
        // -3840 / 35 truncates toward zero to -109.
        {"negative spike",
         {2048, 2048, 2048, 2048, 1698, 2048, 2048, 2048},
         {2048, 2048, 2078, 1939, 1839, 1986, 2048, 2048}},
        {"clamped high", {0, 4095, 4095, 4095, 0}, {0, 4095, 4095, 4095, 0}},
        {"clamped low", {4095, 0, 0, 0, 4095}, {4095, 0, 0, 0, 4095}},
        {"too short to smooth", {100, 4000, 100, 4000}, {100, 4000, 100, 4000}},
    };
    // Each record is exactly as long as its input, so the smoothing sees only these samples; with
    // fewer than five of them, as in the last case, nothing changes.
    for (const auto& c : cases) {
        Offline s(static_cast<int>(c.in.size()));
        for (std::size_t i = 0; i < c.in.size(); ++i)
            s.m_pWave[i] = static_cast<USHORT>(c.in[i]);
        s.SmoothWaveform();
        std::vector<int> out(s.m_pWave, s.m_pWave + c.in.size());
        EXPECT_EQ(out, c.out) << c.name;
    }
}

// The smoothing against the recurrence written out over a whole array, for every
// record length around the window's edges and a full record of raw words of any
// value.
TEST(SmoothWaveform, AgreesWithTheRecurrenceOverAnArray)
{
    unsigned seed = 777;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 512, 4096}) {
        Offline s(n);
        std::vector<int> y(n);
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            // For the full 4096-sample record the raw words take any 16-bit value, above 4095 too,
            // so the expected result also tests the clamp on samples the recurrence leaves
            // untouched.
            s.m_pWave[i] = static_cast<USHORT>(n == 4096 ? seed >> 16 : (seed >> 16) % 4096);
            y[i] = static_cast<int>(s.m_pWave[i]) - 2048;
        }
        // Runs in place from left to right, so y[i - 1] and y[i - 2] are already smoothed, and C++
        // division truncates toward zero. For the spike case: index 2 gives -3 x 350 / 35 = -30
        // (2018), and index 3 gives 12 x (-30 + 350) / 35 = 109 (2157). The first two and last two
        // samples keep their values.
        for (int i = 2; i <= n - 3; ++i)
            y[i] = (17 * y[i] + 12 * (y[i - 1] + y[i + 1]) - 3 * (y[i - 2] + y[i + 2])) / 35;
        std::vector<int> expected(n);
        for (int i = 0; i < n; ++i)
            expected[i] = std::clamp(y[i] + 2048, 0, 4095);
        s.SmoothWaveform();
        EXPECT_EQ(std::vector<int>(s.m_pWave, s.m_pWave + n), expected) << n;
    }
}

TEST(SmoothWaveform, FullRecordStaysInsideTheBuffer)
{
    Offline s(4096);
    // Alternating 0 and 4095 swings each smoothed sample far past the range, so every inner sample
    // is clamped, and the edge samples show that the loop never touches a word outside the 4096.
    for (int i = 0; i < 4096; ++i)
        s.m_pWave[i] = static_cast<USHORT>(i % 2 ? 4095 : 0);
    s.SmoothWaveform();
    EXPECT_EQ(s.m_pWave[0], 0);
    EXPECT_EQ(s.m_pWave[4095], 4095) << "the last two samples stay";
}

// One AutoAdjust call: the frame's scan result and the search state go in, and the delay, gain and
// both flags are checked afterwards.
struct AdjustCase {
    const char* name;
    int samples;
    SHORT status, peak, onset;
    LONG delay;
    SHORT gain, frames;
    WORD autoAdjust, done;
    LONG expectDelay;
    SHORT expectGain;
    WORD expectDone, expectAutoAdjust;
};

TEST(AutoAdjust, OneStepPerFrame)
{
    // Worked numbers from the rows: a level peak moves the delay by onset - 1024, so 0 + 1500 -
    // 1024 = 476 and 100 + 1500 - 1024 = 576; a weak peak raises the gain 26 + 34 = 60, a strong
    // one lowers it 26 - 17 = 9; gain stays within 2..200, and after 30 frames the search stops by
    // clearing m_bAutoAdjust while m_bAdjustDone reads 1.
    const AdjustCase cases[] = {
        // 2048 samples: q = 512, h = 1024.
        {"level right: arrival to the middle", 2048, 1, 1000, 1500, 0, 26, 3, 1, 0, 476, 26, 1, 1},
        {"level right, negative peak", 2048, 1, -1000, 1500, 100, 26, 3, 1, 0, 576, 26, 1, 1},
        {"weak: trunc(51 log10(12/56)) = -34", 2048, 1, 200, 1500, 0, 26, 3, 1, 0, 0, 60, 0, 1},
        {"weak, negative peak", 2048, 1, -200, 1500, 0, 26, 3, 1, 0, 0, 60, 0, 1},
        {"strong: 51 log10(125/56) = 17.8", 2048, 1, 2000, 1500, 0, 26, 3, 1, 0, 0, 9, 0, 1},
        {"strong at low gain stops at 2", 2048, 1, 2047, 1500, 0, 5, 3, 1, 0, 0, 2, 0, 1},
        {"weak at high gain stops at 200", 2048, 1, 16, 1500, 0, 190, 3, 1, 0, 0, 200, 0, 1},
        {"no half-wave peak: the largest step", 2048, 1, 0, 1500, 0, 26, 3, 1, 0, 0, 200, 0, 1},
        {"no signal: gain + 4", 2048, 0, 100, 2048, 0, 26, 3, 1, 0, 0, 30, 0, 1},
        {"no signal at 198", 2048, 0, 100, 2048, 0, 198, 3, 1, 0, 0, 200, 0, 1},
        {"signal at the start: 50 earlier", 2048, -1, 900, 2048, 0, 26, 3, 1, 0, -50, 26, 0, 1},
        {"signal at the start, bounded at -q", 2048, -1, 900, 2048, -500, 26, 3, 1, 0, -512, 26, 0, 1},
        {"arrival before the record: 896 later", 2048, 1, 1000, 100, -3000, 26, 3, 1, 0, -2104, 26, 0, 1},
        {"short record: arrival to the start", 512, 1, 1000, 300, 0, 26, 3, 1, 0, 300, 26, 1, 1},
        {"short record bounded at 0", 512, -1, 900, 512, 0, 26, 3, 1, 0, 0, 26, 0, 1},
        {"done: nothing more", 2048, 0, 0, 2048, 7, 26, 3, 1, 1, 7, 26, 1, 1},
        {"30 frames: give up at -q - 188", 2048, 0, 0, 2048, 7, 26, 30, 1, 0, -700, 26, 1, 0},
        {"30 frames, short record", 512, 0, 0, 512, 7, 26, 30, 1, 0, -188, 26, 1, 0},
        {"30 frames after success", 2048, 0, 0, 2048, 7, 26, 30, 1, 1, 7, 26, 1, 0},
    };
    for (const auto& c : cases) {
        Offline s(c.samples);
        s.m_nOnsetStatus = c.status;
        s.m_nPeak = c.peak;
        s.m_nOnset = c.onset;
        s.m_nDelay = c.delay;
        s.m_nGain = c.gain;
        s.m_nFrameCount = c.frames;
        s.m_bAutoAdjust = c.autoAdjust;
        s.m_bAdjustDone = c.done;
        s.AutoAdjust();
        EXPECT_EQ(s.GetDelay(), c.expectDelay) << c.name;
        EXPECT_EQ(s.GetGain(), c.expectGain) << c.name;
        EXPECT_EQ(s.m_bAdjustDone, c.expectDone) << c.name;
        EXPECT_EQ(s.m_bAutoAdjust, c.expectAutoAdjust) << c.name;
    }
}

TEST(AutoAdjust, GainLimitIsAHook)
{
    Offline s;
    // With a limit of 199, the no-signal step 197 + 4 = 201 is held at 199, and so is the
    // operator's gain-up step: both paths read the same limit.
    s.m_nGainLimit = 199;
    s.m_nOnsetStatus = 0;
    s.m_nOnset = 2048;
    s.m_nGain = 197;
    s.AutoAdjust();
    EXPECT_EQ(s.GetGain(), 199);
    s.Send(WM_SAMPLE_GAIN_UP);
    EXPECT_EQ(s.GetGain(), 199);
}

TEST(OperatorSteps, LimitsOfGainThresholdAndDelay)
{
    // From the rows: gain steps by 1 within 2..200, threshold by 32 within 64..2048, and delay by
    // 10 with no bound in either direction.
    const struct {
        UINT message;
        SHORT gain, threshold;
        LONG delay;
        SHORT expectGain, expectThreshold;
        LONG expectDelay;
    } cases[] = {
        {WM_SAMPLE_GAIN_UP, 200, 192, 0, 200, 192, 0},
        {WM_SAMPLE_GAIN_UP, 199, 192, 0, 200, 192, 0},
        {WM_SAMPLE_GAIN_DOWN, 3, 192, 0, 2, 192, 0},
        {WM_SAMPLE_GAIN_DOWN, 2, 192, 0, 2, 192, 0},
        {WM_SAMPLE_THRESHOLD_UP, 26, 2048, 0, 26, 2048, 0},
        {WM_SAMPLE_THRESHOLD_UP, 26, 2016, 0, 26, 2048, 0},
        {WM_SAMPLE_THRESHOLD_DOWN, 26, 64, 0, 26, 64, 0},
        {WM_SAMPLE_THRESHOLD_DOWN, 26, 96, 0, 26, 64, 0},
        {WM_SAMPLE_DELAY_UP, 26, 192, -700, 26, 192, -690},
        {WM_SAMPLE_DELAY_DOWN, 26, 192, 5, 26, 192, -5},
        {WM_SAMPLE_DELAY_DOWN, 26, 192, -100000, 26, 192, -100010}, // no limit
    };
    for (const auto& c : cases) {
        Offline s;
        s.m_nGain = c.gain;
        s.m_nThreshold = c.threshold;
        s.m_nDelay = c.delay;
        s.Send(c.message);
        EXPECT_EQ(s.GetGain(), c.expectGain) << std::hex << c.message;
        EXPECT_EQ(s.GetThreshold(), c.expectThreshold) << std::hex << c.message;
        EXPECT_EQ(s.GetDelay(), c.expectDelay) << std::hex << c.message;
    }
}

TEST(ArrivalTime, IntervalInTenthsOfANanosecond)
{
    const struct {
        float interval;
        LONG delay;
        int onset;
        float expected;
    } cases[] = {
        {0.4f, 100, 250, 140.0f},
        {0.025f, 0, 100, 2.5f},
        {0.05f, 0, 100, 5.0f},
        {0.1f, -50, 20, -3.0f},
        {409.6f, 10, 5, 6144.0f},
        {12.8f, -700, 2048, 17254.4f},
        {0.4f, 2000000000, 100, static_cast<float>(800000040.0)},
    };
    // Each expected value is (delay + onset) x interval, e.g. (100 + 250) x 0.4 = 140 and (-700 +
    // 2048) x 12.8 = 17254.4. EXPECT_EQ compares the floats exactly, so the function must round as
    // these literals do; the last row keeps the LONG sum 2000000100 below overflow.
    for (const auto& c : cases)
        EXPECT_EQ(CSample::ArrivalTime(c.delay, c.onset, c.interval), c.expected) << c.interval << " " << c.delay;
}

TEST(SamplingSnapshot, LimitedToTheBuffersAndTheOfferedIntervals)
{
    SamplingSnapshot previous;
    previous.fInterval = 0.8f;
    const struct {
        float interval;
        WORD length;
        float expectInterval;
        WORD expectLength;
    } cases[] = {
        {0.4f, 2048, 0.4f, 2048}, {0.0255f, 512, 0.025f, 512}, {0.3f, 1024, 0.8f, 1024},  {0.0167f, 4096, 0.8f, 4096},
        {409.6f, 0, 409.6f, 1},   {12.8f, 5000, 12.8f, 4096},  {0.0f, 65535, 0.8f, 4096},
    };
    // An interval that is not offered falls back to the previous snapshot's 0.8, while 0.0255 is
    // taken as 0.025; the length is held within 1..4096.
    for (const auto& c : cases) {
        SamplingSnapshot raw;
        raw.fInterval = c.interval;
        raw.nSampleLength = c.length;
        SamplingSnapshot s = LimitSnapshot(raw, previous);
        EXPECT_EQ(s.fInterval, c.expectInterval) << c.interval;
        EXPECT_EQ(s.nSampleLength, c.expectLength) << c.length;
    }
}

TEST(ProgramFpga, TakesTheBlockThroughTheSnapshotAndConsumesAResetRequest)
{
    CTestPara para;
    para.m_fInterval = 0.3f; // not offered: the previous interval stays
    para.m_nSampleLength = 9000;
    para.m_nBaseline = static_cast<WORD>(-12);
    Offline s(512, 0.1f);
    s.SetTestPara(&para);
    s.m_nDelay = 333;
    s.m_nGain = 77;
    s.m_pWave[0] = 1234;
    // The reset is requested before programming, and ProgramFpga is expected to apply it (delay 0,
    // start gain) and clear the flag, so no later frame applies it again.
    s.RequestAutoReset();
    s.ProgramFpga();
    // The 9000-word length is held at 4096 samples, and the board is read 4103 words per frame;
    // the first wave word is cleared.
    EXPECT_EQ(s.m_fInterval.load(), 0.4f) << "the board's interval before the block's odd value";
    EXPECT_EQ(s.m_nSampleCount.load(), 4096);
    EXPECT_EQ(s.m_nReadWords, 4103u);
    EXPECT_EQ(s.GetBaseline(), -12);
    EXPECT_EQ(s.m_pWave[0], 0);
    EXPECT_EQ(s.GetDelay(), 0) << "the request reset the search";
    EXPECT_EQ(s.GetGain(), CSample::kStartGain);
    EXPECT_FALSE(s.m_bResetRequest.load());

    // The baseline is written back into the parameter block as a WORD, and reading it back as
    // SHORT gives the signed 25.
    s.SetBaseline(25);
    EXPECT_EQ(static_cast<SHORT>(para.m_nBaseline), 25) << "the baseline goes back into the block";
}

TEST(AcquireFrame, ResetRequestAppliesAfterTheFramesStep)
{
    // An empty record reads as loud from the start: the step moves the delay 50
    // earlier. A reset requested meanwhile undoes it before the frame is counted.
    for (bool reset : {false, true}) {
        Offline s;
        s.m_nFrameCount = 4;
        if (reset) s.RequestAutoReset();
        // Without a reset the frame ends with the count 4 + 1 = 5 and the delay at -50; with one,
        // the reset applied after the step leaves delay 0 and count 1.
        s.AcquireFrame();
        EXPECT_EQ(s.m_nOnsetStatus, -1);
        EXPECT_EQ(s.GetDelay(), reset ? 0 : -50) << reset;
        EXPECT_EQ(s.m_nFrameCount, reset ? 1 : 5) << reset;
    }
}

TEST(FillWaveRecord, ComponentAndPointFromTheNewestFrame)
{
    CTestPara para;
    CSonicComponent component;
    Offline s(2048, 0.4f);
    s.SetTestPara(&para);
    s.SetComponent(&component);
    // Programs with the block's defaults, which keep 2048 samples at 0.4, before the frame state
    // is set by hand below.
    s.ProgramFpga();
    // The record must take the frame's own delay 100 and gain 26, not the current 140 and 30: (100
    // + 250) x 0.4 = 140 arrival time.
    s.m_nDelay = 140; // already the next frame's: the record takes the frame's own
    s.m_nFrameDelay = 100;
    s.m_nOnset = 250;
    s.m_nPeak = 1000;
    s.m_nGain = 30;
    s.m_nFrameGain = 26;
    s.m_nBaseline = -3;
    s.m_nThreshold = 224;
    for (int i = 0; i < 4096; ++i)
        s.m_pWave[i] = static_cast<USHORT>(i);

    CSonicPoint p;
    p.m_bManualPick = 1;
    // Starts larger than the record, so the size check shows FillWaveRecord resizes the array to
    // the 2048 samples of the frame; wave word i holds i, so index 2047 shows the copy begins at
    // the first sample.
    p.m_arrSamples.SetSize(5000);
    s.FillWaveRecord(p, 4, 0);

    EXPECT_EQ(component.m_nAcqMode, 2);
    EXPECT_EQ(component.m_nAcqFlag, 1);
    EXPECT_EQ(component.m_nChannel, 1);
    EXPECT_EQ(component.m_nThreshold, 224);
    EXPECT_EQ(component.m_nVoltage, 500);

    // Counter 4 with three points per area names area 4 / 3 + 1 = 2 and point 4 % 3 + 1 = 2.
    EXPECT_STREQ(p.m_szName, "002-02");
    EXPECT_EQ(p.m_fArrivalTime, 140.0f);
    EXPECT_EQ(p.m_fSoundTime, 130.0f);
    EXPECT_EQ(p.m_fAmplitude, AmplitudeToDecibels(26, 1000, 1));
    EXPECT_NEAR(p.m_fAmplitude, 152.76f, 0.01f);
    EXPECT_EQ(p.m_fDistance, 200.0f);
    EXPECT_EQ(p.m_fDistance2, 450.0f);
    EXPECT_EQ(p.m_nValid, 1);
    // Filling the record clears the manual pick and marks the point valid.
    EXPECT_EQ(p.m_bManualPick, 0);
    EXPECT_EQ(p.m_nGain, 26);
    EXPECT_EQ(p.m_nOnset, 250);
    EXPECT_EQ(p.m_nPeak, 1000);
    EXPECT_EQ(p.m_nBaseline, -3);
    EXPECT_EQ(p.m_nDelay, 100);
    EXPECT_EQ(p.m_nSampleCount, 2048);
    ASSERT_EQ(p.m_arrSamples.GetSize(), 2048);
    EXPECT_EQ(p.m_arrSamples[2047], 2047);
}

TEST(FillWaveRecord, NameAndDistanceOfTheNextPoint)
{
    const struct {
        WORD areas, perArea;
        int counter, rule;
        const char* name;
        float distance;
    } cases[] = {
        {10, 3, 0, 0, "001-01", 200.0f},
        {10, 3, 4, 0, "002-02", 200.0f},
        {10, 3, 30, 0, "010-03", 200.0f},
        {10, 3, 29, 0, "010-03", 200.0f},
        {10, 3, 4, 11, "002-02", 450.0f},
        {10, 3, 3, 11, "002-01", 200.0f},
        {10, 4, 3, 11, "001-04", 450.0f},
        // An odd parameter set: the name is cut to its 8-byte field.
        {40000, 1, 20000, 0, "20001-0", 200.0f},
        {0, 3, 0, 0, "001-01", 200.0f},
    };
    for (const auto& c : cases) {
        CTestPara para;
        para.m_nAreaCount = c.areas;
        para.m_nPointsPerArea = c.perArea;
        Offline s;
        s.SetTestPara(&para);
        CSonicPoint p;
        s.FillWaveRecord(p, c.counter, c.rule);
        // The name is measured with strnlen over the whole field because a name cut to fit need
        // not end with a terminator inside it.
        EXPECT_EQ(std::string(p.m_szName, strnlen(p.m_szName, sizeof p.m_szName)), c.name) << c.counter;
        EXPECT_EQ(p.m_fDistance, c.distance) << c.counter << " rule " << c.rule;
    }
}

} // namespace
