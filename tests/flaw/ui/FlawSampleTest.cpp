// The flaw program's acquisition thread without the board: the parameter block
// through the snapshot (trigger mode and option to the board's mode), the gain
// limit of 199, the wave start below 3, and the record filled for the main
// dialog (name by test line, the block's distance, its trigger-mode and
// register-8 words in the component, the arrival exact at 0.025 µs).
#include <gtest/gtest.h>

#include "acquisition/SampleMessages.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawSample.h"
#include "records/SonicComponent.h"
#include "records/SonicPoint.h"

namespace
{

// A CFlawSample with no thread and no register window.
struct Offline : CFlawSample {
    Offline() { m_nSampleCount = 2048; }
    using CFlawSample::IsWaveStartSample;
    using CFlawSample::ReadSamplingBlock;
    void Send(UINT message)
    {
        LRESULT result = 0;
        ASSERT_TRUE(DispatchMapEntry(message, 0, 0, &result)) << std::hex << message;
    }
};

TEST(FlawSample, TriggerModeAndOptionChooseTheBoardsMode)
{
    const struct {
        WORD mode;
        SHORT option;
        WORD number; // SetMode's number: 1..4 are the board's 6..9
    } cases[] = {
        {0, 0, 0}, {0, 1, 0}, {1, 0, 3}, {1, 1, 4}, {1, -1, 3}, {2, 0, 1},
        {2, 5, 2}, {3, 0, 1}, {3, 1, 2}, {4, 1, 0}, {9, 0, 0},
    };
    for (const auto& c : cases) {
        CFlawPara para;
        para.m_nTriggerMode = c.mode;
        para.m_nTriggerOption = static_cast<WORD>(c.option);
        Offline s;
        s.SetFlawPara(&para);
        EXPECT_EQ(s.ReadSamplingBlock().nMode, c.number) << c.mode << "/" << c.option;
    }
}

TEST(FlawSample, GainStopsAt199AndTheWaveStartBelow3)
{
    Offline s;
    CFlawPara para;
    s.SetFlawPara(&para);
    s.m_nGain = 198;
    s.Send(WM_SAMPLE_GAIN_UP);
    EXPECT_EQ(s.GetGain(), 199);
    s.Send(WM_SAMPLE_GAIN_UP);
    EXPECT_EQ(s.GetGain(), 199);
    for (SHORT y : {-2, 0, 2})
        EXPECT_TRUE(s.IsWaveStartSample(y)) << y;
    for (SHORT y : {-3, 3, 19})
        EXPECT_FALSE(s.IsWaveStartSample(y)) << y;
}

TEST(FlawSample, RecordOfTheNewestFrame)
{
    const struct {
        int measured;
        const char* name;
    } names[] = {{0, "001-01"}, {10, "002-01"}, {99, "010-10"}, {100, "010-10"}};
    for (const auto& n : names) {
        CSonicPoint p;
        CFlawSample::NamePoint(p, n.measured, 10, 10);
        EXPECT_STREQ(p.m_szName, n.name) << n.measured;
    }

    CFlawPara para;
    para.m_nLines = 4;
    para.m_nPointsPerLine = 5;
    para.m_fDistance = 350.0f;
    para.m_fInterval = 0.025f;
    para.m_nTriggerMode = 2;
    para.m_nReg08 = 120;
    para.m_fZeroTime = 1.0f;
    CSonicComponent component;
    Offline s;
    s.SetFlawPara(&para);
    s.SetComponent(&component);
    s.ProgramFpga();
    s.m_nFrameDelay = 0;
    s.m_nOnset = 100;
    CSonicPoint p;
    p.m_fDistance2 = 9.0f;
    s.FillWaveRecord(p, 7, 0);
    EXPECT_EQ(component.m_nAcqMode, 2);
    EXPECT_EQ(component.m_nAcqFlag, 120);
    EXPECT_STREQ(p.m_szName, "002-03");
    EXPECT_EQ(p.m_fDistance, 350.0f);
    EXPECT_EQ(p.m_fDistance2, 0.0f);
    // 100 samples of 0.025 µs: 2.5 µs, not the 2.0 of a truncated factor.
    EXPECT_FLOAT_EQ(p.m_fArrivalTime, 2.5f);
    EXPECT_FLOAT_EQ(p.m_fSoundTime, 1.5f);
    EXPECT_EQ(p.m_nValid, 1);
}

} // namespace
