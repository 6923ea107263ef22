// The acquisition thread base against the simulated board: the register
// encodings, the order of the register sequences and reading a frame.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "acquisition/FpgaRegisters.h"
#include "acquisition/Sample.h"
#include "acquisition/SampleThread.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/devices/RegisterAccess.h"
#include "platform/testing/bench/BenchControl.h"
#include "tests/support/TempImage.h"

namespace
{

namespace bench = platform::testing;
using Writes = std::vector<std::pair<DWORD, USHORT>>;

class RegisterWindow : public ::testing::Test
{
protected:
    // Every test starts from a reset board with a mapped window. The register log is cleared last,
    // so only writes the test itself makes are compared.
    void SetUp() override
    {
        bench::ResetBoard();
        bench::SetFramePeriod(5);
        m_thread.m_pRegs =
            static_cast<USHORT*>(CSampleThread::MapPhysicalRegisters(FPGA_PHYSICAL_BASE, FPGA_WINDOW_SIZE));
        ASSERT_NE(m_thread.m_pRegs, nullptr);
        bench::ClearRegisterLog();
    }
    void TearDown() override
    {
        // Releases the window SetUp mapped and clears the pointer, so m_thread holds no released
        // address. The board is then reset for the next test.
        VirtualFree(m_thread.m_pRegs, 0, MEM_RELEASE);
        m_thread.m_pRegs = nullptr;
        bench::ResetBoard();
    }

    // Gives the writes logged since the last call as offset and value pairs, in the order they
    // were made, then empties the log. Each check therefore sees only the calls made between two
    // TakeWrites.
    static Writes TakeWrites()
    {
        Writes writes;
        for (const auto& w : bench::RegisterLog())
            writes.emplace_back(w.offset, w.value);
        bench::ClearRegisterLog();
        return writes;
    }

    // Polls the board's frame counter every millisecond until it reaches the count. Gives false
    // after 20 seconds, so a board that never captures fails the assertion instead of hanging the
    // test.
    static bool WaitFrames(std::uint32_t frames)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (platform::devices::FpgaBoard::Instance().Snapshot().frames < frames) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    r8test::TempImage m_image;
    CSampleThread m_thread;
};

// Each code above 0 stands for twice the interval of the one before, starting from 0.025 at code
// 1: 0.4 is 0.025 × 16, so code 5. 0.0255 still gives code 1. 0.3 and 0.32 lie between codes and
// write nothing, yet the thread keeps them as its interval.
TEST_F(RegisterWindow, IntervalCodesAndTheIntervalsWithoutOne)
{
    const struct {
        float interval;
        Writes writes;
    } cases[] = {
        {0.0255f, {{FPGA_REG_INTERVAL, 1}}},
        {0.025f, {{FPGA_REG_INTERVAL, 1}}},
        {0.05f, {{FPGA_REG_INTERVAL, 2}}},
        {0.4f, {{FPGA_REG_INTERVAL, 5}}},
        {6.4f, {{FPGA_REG_INTERVAL, 9}}},
        {409.6f, {{FPGA_REG_INTERVAL, 15}}},
        {0.0167f, {{FPGA_REG_INTERVAL, 0}}},
        {0.3f, {}},
        {0.32f, {}},
    };
    for (const auto& c : cases) {
        m_thread.SetInterval(c.interval);
        EXPECT_EQ(TakeWrites(), c.writes) << c.interval;
        EXPECT_EQ(m_thread.m_fInterval.load(), c.interval) << "the interval is kept even without a code";
    }
}

TEST_F(RegisterWindow, LengthSelectsTheWordsPerChannel)
{
    const struct {
        USHORT samples;
        USHORT code;
        DWORD words;
    } cases[] = {{512, 0, 2055}, {2048, 0, 2055}, {2049, 2, 4103}, {4096, 2, 4103}, {1, 0, 2055}};
    // Up to 2048 samples select code 0 and 2055 words; one more selects code 2 and 4103 words.
    // Each count is 2048 or 4096 plus 7. A length of 1 still reads 2055 words.
    for (const auto& c : cases) {
        m_thread.SetLength(c.samples);
        EXPECT_EQ(TakeWrites(), (Writes{{FPGA_REG_LENGTH, c.code}})) << c.samples;
        EXPECT_EQ(m_thread.m_nReadWords, c.words) << c.samples;
    }
}

TEST_F(RegisterWindow, VoltageModeAndRegister08Codes)
{
    const struct {
        USHORT volts;
        Writes writes;
    } voltages[] = {{0, {{FPGA_REG_VOLTAGE, 0}}},   {65, {{FPGA_REG_VOLTAGE, 1}}},   {250, {{FPGA_REG_VOLTAGE, 2}}},
                    {500, {{FPGA_REG_VOLTAGE, 3}}}, {1000, {{FPGA_REG_VOLTAGE, 4}}}, {300, {}}};
    // Only 0, 65, 250, 500 and 1000 volts have codes, 0 to 4 in that order; 300 writes nothing.
    for (const auto& c : voltages) {
        m_thread.SetVoltage(c.volts);
        EXPECT_EQ(TakeWrites(), c.writes) << c.volts;
    }
    const USHORT modeCodes[] = {0, 6, 7, 8, 9, 0, 0};
    // Modes 1 to 4 give codes 6 to 9. Modes 0, 5 and 6 all write 0.
    for (USHORT mode = 0; mode < 7; ++mode) {
        m_thread.SetMode(mode);
        EXPECT_EQ(TakeWrites(), (Writes{{FPGA_REG_MODE, modeCodes[mode]}})) << mode;
    }
    const struct {
        USHORT value;
        USHORT code;
    } reg08[] = {
        {100, 5988}, {0, 0}, {1, 59}, {1000, static_cast<USHORT>(59880)}, {2000, static_cast<USHORT>(119760 & 0xFFFF)}};
    // The code is the value times 59.88 with the fraction cut off, kept to 16 bits. 1 gives 59 and
    // 100 gives 5988, while 2000 gives 119760, which wraps to its low 16 bits.
    for (const auto& c : reg08) {
        m_thread.SetReg08(c.value);
        EXPECT_EQ(TakeWrites(), (Writes{{FPGA_REG_08, c.code}})) << c.value;
    }
}

// Each case sets its interval first: the delay in ticks is the points times the interval over
// 0.025. At 0.4, 10 points is 160 ticks, 0xA0. At 0.05, -70000 points is 140000 ticks, 0x222E0,
// sent as 0x8002 then 0x22E0, with the sign in the top bit of the high word.
TEST_F(RegisterWindow, DelayPairsAreSignAndMagnitudeHighHalfFirst)
{
    const struct {
        float interval;
        LONG points;
        USHORT hi, lo;
    } cases[] = {
        {0.4f, -10, 0x8000, 0x00A0},
        {0.4f, 10, 0x0000, 0x00A0},
        {0.4f, 0, 0, 0},
        {0.025f, 3, 0x0000, 0x0003},
        {0.05f, -70000, 0x8002, 0x22E0},
        // Beyond 31 bits of ticks the word saturates instead of wrapping into the sign.
        {409.6f, 0x7FFFFFFF, 0x7FFF, 0xFFFF},
        {409.6f, -0x7FFFFFFF, 0xFFFF, 0xFFFF},
    };
    for (const auto& c : cases) {
        m_thread.SetInterval(c.interval);
        // Drops the interval write, so only the two delay pairs are compared.
        TakeWrites();
        m_thread.SetDelay1(c.points);
        m_thread.SetDelay2(c.points);
        EXPECT_EQ(TakeWrites(), (Writes{{FPGA_REG_DELAY1_HI, c.hi},
                                        {FPGA_REG_DELAY1_LO, c.lo},
                                        {FPGA_REG_DELAY2_HI, c.hi},
                                        {FPGA_REG_DELAY2_LO, c.lo}}))
            << c.interval << " " << c.points;
    }
}

TEST_F(RegisterWindow, GainIsWrittenTwiceAndStopStopsBeforeResetting)
{
    m_thread.SetGainA(26);
    m_thread.SetGainB(26);
    m_thread.SetReg8C(1);
    // Gain B goes to the same register as the gain plus 200, yet the board records 26 as gain B.
    // The added 200 selects the half and is not part of the value.
    EXPECT_EQ(TakeWrites(), (Writes{{FPGA_REG_GAIN, 26}, {FPGA_REG_GAIN, 226}, {FPGA_REG_8C, 1}}));
    EXPECT_EQ(platform::devices::FpgaBoard::Instance().Snapshot().gainB, 26);

    m_thread.Start();
    EXPECT_EQ(TakeWrites(), (Writes{{FPGA_REG_CONTROL, 2}})) << "the base programs nothing";
    m_thread.Stop();
    // The compared order puts the control write of 0 ahead of both channel resets.
    EXPECT_EQ(TakeWrites(), (Writes{{FPGA_REG_CONTROL, 0}, {FPGA_REG_CH1_RESET, 0}, {FPGA_REG_CH2_RESET, 0}}));
}

// The sample's gain and delay written to the board again as they are held: the
// gain to both amplifier halves, both delay pairs, then register 8C set.
TEST_F(RegisterWindow, RefreshWritesTheHeldGainAndDelayAgain)
{
    const struct {
        SHORT gain;
        LONG delay;
        USHORT hi, lo; // 16 ticks a point at 0.4 us
    } cases[] = {{26, 0, 0, 0}, {150, -10, 0x8000, 0x00A0}, {2, 300, 0x0000, 0x12C0}};
    for (const auto& c : cases) {
        CSample sample;
        sample.m_pRegs = m_thread.m_pRegs;
        sample.SetGain(c.gain);
        sample.SetDelay(c.delay);
        // Reset after the sample took its gain and delay, so what the board shows afterwards comes
        // only from RefreshGainDelay.
        bench::ResetBoard();
        TakeWrites();
        sample.RefreshGainDelay();
        EXPECT_EQ(TakeWrites(), (Writes{{FPGA_REG_GAIN, static_cast<USHORT>(c.gain)},
                                        {FPGA_REG_GAIN, static_cast<USHORT>(c.gain + 200)},
                                        {FPGA_REG_DELAY1_HI, c.hi},
                                        {FPGA_REG_DELAY1_LO, c.lo},
                                        {FPGA_REG_DELAY2_HI, c.hi},
                                        {FPGA_REG_DELAY2_LO, c.lo},
                                        {FPGA_REG_8C, 1}}))
            << c.gain << " " << c.delay;
        const auto board = platform::devices::FpgaBoard::Instance().Snapshot();
        EXPECT_EQ(board.gainA, c.gain);
        EXPECT_EQ(board.gainB, c.gain);
        // The board joins each pair into one 32-bit delay, high word first: 300 points at 16 ticks
        // each give 4800, 0x000012C0.
        EXPECT_EQ(board.delay1, static_cast<DWORD>(c.hi) << 16 | c.lo);
        EXPECT_EQ(board.delay2, static_cast<DWORD>(c.hi) << 16 | c.lo);
        EXPECT_EQ(board.reg8C, 1);
        EXPECT_EQ(sample.GetGain(), c.gain);
        EXPECT_EQ(sample.GetDelay(), c.delay);
        sample.m_pRegs = nullptr;
    }
}

TEST_F(RegisterWindow, FrameOfBothChannelsAndAMissingStartWordResetsBoth)
{
    const struct {
        USHORT samples;
        int missing;
    } cases[] = {{2048, 0}, {4096, 0}, {2048, 1}};
    std::uint32_t frames = 0;
    for (const auto& c : cases) {
        // The injected fault shows on channel B, whose first word reads 0x1234 instead of the
        // start word. The thread then writes both channel resets.
        if (c.missing) bench::InjectMissingStartWord(c.missing);
        m_thread.SetLength(c.samples);
        m_thread.Start();
        // Each case starts one more capture, so the count waited for grows by one per case, and
        // channel A's second word carries it.
        ASSERT_TRUE(WaitFrames(++frames));
        // Drops the length and start writes, so the check below sees only what ReadFrame wrote.
        TakeWrites();
        m_thread.ReadFrame();

        EXPECT_EQ(m_thread.m_pRawA[0], FRAME_START_WORD);
        EXPECT_EQ(m_thread.m_pRawA[1], frames);
        EXPECT_EQ(m_thread.m_pRawB[0], c.missing ? 0x1234 : FRAME_START_WORD);
        const DWORD words = m_thread.m_nReadWords;
        EXPECT_EQ(words, c.samples + 7u);
        // A frame of samples + 7 words holds 2 header words, the samples and 5 trailing words.
        // Every sample between them fits in 12 bits.
        for (DWORD i = 2; i < words - 5; ++i)
            ASSERT_LE(m_thread.m_pRawB[i], 4095) << i;
        EXPECT_EQ(m_thread.m_pRawA[words - 1], 0) << "the trailing words are read too";
        // Nothing is left in the ports: the reads took the whole frame.
        EXPECT_EQ(READ_REGISTER_USHORT(m_thread.m_pRegs + FPGA_REG_CH1_DATA / 2), 0);

        const Writes resets{{FPGA_REG_CH1_RESET, 0}, {FPGA_REG_CH2_RESET, 0}};
        EXPECT_EQ(TakeWrites(), c.missing ? resets : Writes{}) << c.samples;

        FpgaChannelFrame frame{};
        // The header is the first two words taken as one value: the start word in the low half and
        // the frame count in the high half. The samples begin just past them.
        CSampleThread::AttachFrame(&frame, m_thread.m_pRawA);
        EXPECT_EQ(frame.dwHeader, FRAME_START_WORD | (frames << 16));
        EXPECT_EQ(frame.pSamples, m_thread.m_pRawA + 2);
        m_thread.Stop(); // no capture until the next case has programmed the board
    }
}

TEST_F(RegisterWindow, AThreadHeldWithinStopGetsNoFrameAndTheNextRunsFirstFrameIsWhole)
{
    auto& board = platform::devices::FpgaBoard::Instance();
    m_thread.SetLength(2048);
    m_thread.Start();
    ASSERT_TRUE(WaitFrames(1));
    m_thread.ReadFrame();
    ASSERT_EQ(m_thread.m_pRawA[0], FRAME_START_WORD);

    // The thread may be held after any one of its writes for longer than a
    // frame period (a loaded machine): wherever the board would capture, let it.
    board.SetWriteObserver([&board](DWORD, USHORT) {
        const auto state = board.Snapshot();
        if (state.Capturing()) {
            EXPECT_TRUE(WaitFrames(state.frames + 1));
        }
    });
    m_thread.Stop();
    board.SetWriteObserver(nullptr);
    EXPECT_EQ(board.Snapshot().frames, 1u) << "a frame captured after the stop was asked for";
    EXPECT_FALSE(board.Snapshot().Capturing());

    // Each capture is one notification: the next run's first one finds its frame.
    m_thread.Start();
    // Two frames in all: the first run's one and this run's first.
    ASSERT_TRUE(WaitFrames(2));
    m_thread.ReadFrame();
    EXPECT_EQ(m_thread.m_pRawA[0], FRAME_START_WORD);
    EXPECT_EQ(m_thread.m_pRawB[0], FRAME_START_WORD);
    // Channel A's second word equals the board's latest count, so the frame read belongs to this
    // run, not to the one before the stop.
    EXPECT_EQ(m_thread.m_pRawA[1], board.Snapshot().frames);
    m_thread.Stop();
}

TEST_F(RegisterWindow, MappingRefusesWhatTheKernelCannotMap)
{
    // A base two bytes off the board's address, another physical address and a 4096-byte window
    // are each refused with nullptr.
    EXPECT_EQ(CSampleThread::MapPhysicalRegisters(FPGA_PHYSICAL_BASE + 2, FPGA_WINDOW_SIZE), nullptr);
    EXPECT_EQ(CSampleThread::MapPhysicalRegisters(0x30000000u, FPGA_WINDOW_SIZE), nullptr);
    EXPECT_EQ(CSampleThread::MapPhysicalRegisters(FPGA_PHYSICAL_BASE, 4096), nullptr);

    // Without a window the writers change nothing and the reads give 0.
    CSampleThread unmapped;
    unmapped.SetGainA(30);
    unmapped.Start();
    unmapped.ReadFrame();
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(unmapped.m_pRawA[0], 0);
}

} // namespace
