// The acquisition board as a program sees it: register window, encodings, the
// frame protocol and the "FPG1:" notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/DeviceNames.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/devices/RegisterAccess.h"
#include "platform/devices/SignalModel.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/threads/ThreadQueue.h"
#include "tests/support/TempImage.h"

namespace
{

using platform::devices::FpgaBoard;
namespace bench = platform::testing;

// What a program does to the board, encoded as the acquisition code encodes it.
class BoardProgram
{
public:
    BoardProgram()
    {
        m_regs = static_cast<USHORT*>(VirtualAlloc(nullptr, 640, MEM_RESERVE, PAGE_NOACCESS));
        MAP_PHYSICAL_REQUEST request{m_regs, 0x20000000u >> 8, 640};
        m_mapped = KernelIoControl(IOCTL_MAP_PHYSICAL, &request, sizeof request, nullptr, 0, nullptr);
    }
    ~BoardProgram() { VirtualFree(m_regs, 0, MEM_RELEASE); }
    bool Mapped() const { return m_mapped; }
    USHORT* Regs() const { return m_regs; }

    void Write(DWORD offset, USHORT v) { WRITE_REGISTER_USHORT(m_regs + offset / 2, v); }
    USHORT Read(DWORD offset) { return READ_REGISTER_USHORT(m_regs + offset / 2); }

    void SetInterval(float interval)
    {
        m_interval = interval;
        static const float exact[] = {0.05f, 0.1f,  0.2f,  0.4f,  0.8f,   1.6f,   3.2f,
                                      6.4f,  12.8f, 25.6f, 51.2f, 102.4f, 204.8f, 409.6f};
        if (std::fabs(static_cast<float>(static_cast<double>(interval) - 0.025)) < 0.001f) return Write(0x004, 1);
        for (int i = 0; i < 14; ++i)
            if (interval == exact[i]) return Write(0x004, static_cast<USHORT>(i + 2));
        if (interval == 0.0167f) Write(0x004, 0);
    }
    void SetLength(int samples) { Write(0x00C, samples > 2048 ? 2 : 0); }
    void SetDelay(int points)
    {
        int ticks = static_cast<int>(2.0 * (m_interval / 0.05) * points);
        DWORD word = ticks < 0 ? (0x80000000u | static_cast<DWORD>(-ticks)) : static_cast<DWORD>(ticks);
        for (DWORD hi : {0x010u, 0x018u}) {
            Write(hi, static_cast<USHORT>(word >> 16));
            Write(hi + 4, static_cast<USHORT>(word & 0xFFFF));
        }
    }
    void SetGain(int gain)
    {
        Write(0x088, static_cast<USHORT>(gain));
        Write(0x088, static_cast<USHORT>(gain + 200));
    }
    void SetVoltageCode(USHORT code) { Write(0x084, code); }
    void Start() { Write(0x000, 2); }
    void Stop()
    {
        Write(0x000, 0);
        Write(0x208, 0);
        Write(0x210, 0);
    }
    void Rearm()
    {
        Write(0x208, 0);
        Write(0x210, 0);
    }
    // Two discarded reads per port, then both channels word by word, alternately.
    void ReadFrame(int words, std::vector<USHORT>* a, std::vector<USHORT>* b)
    {
        Read(0x20C), Read(0x20C), Read(0x214), Read(0x214);
        a->resize(static_cast<std::size_t>(words));
        b->resize(static_cast<std::size_t>(words));
        for (int i = 0; i < words; ++i) {
            (*a)[static_cast<std::size_t>(i)] = Read(0x20C);
            (*b)[static_cast<std::size_t>(i)] = Read(0x214);
        }
    }

private:
    USHORT* m_regs = nullptr;
    bool m_mapped = false;
    float m_interval = 0.4f;
};

// Waits (on the condition, with a generous limit) until the board has captured `frames`.
bool WaitFrames(std::uint32_t frames)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FpgaBoard::Instance().Snapshot().frames < frames) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Board : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench::ResetBoard();
        bench::SetFramePeriod(5);
        ASSERT_TRUE(m_board.Mapped());
    }
    void TearDown() override { bench::ResetBoard(); }

    r8test::TempImage m_image;
    BoardProgram m_board;
};

TEST_F(Board, IntervalCodesAsTheProgramEncodesThem)
{
    struct Case {
        float interval;
        double boardInterval; // what the board then samples at
    } cases[] = {
        {0.0255f, 0.025},  {0.025f, 0.025}, {0.05f, 0.05},
        {0.4f, 0.4},       {409.6f, 409.6}, {0.3f, 409.6}, // not in the table: the register keeps the code last written
        {0.0167f, 0.0167},
    };
    for (const auto& c : cases) {
        m_board.SetInterval(c.interval);
        EXPECT_NEAR(FpgaBoard::Instance().Snapshot().IntervalUs(), c.boardInterval, 1e-9) << c.interval;
    }
}

TEST_F(Board, DelayWordIsSignAndMagnitudeHiThenLo)
{
    struct Case {
        int points;
        USHORT hi, lo;
        double us;
    } cases[] = {{-10, 0x8000, 0x00A0, -4.0}, {10, 0x0000, 0x00A0, 4.0}, {-70000, 0x8011, 0x1700, -28000.0}};
    m_board.SetInterval(0.4f);
    for (const auto& c : cases) {
        bench::ClearRegisterLog();
        m_board.SetDelay(c.points);
        auto log = bench::RegisterLog();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0].offset, 0x010u);
        EXPECT_EQ(log[0].value, c.hi);
        EXPECT_EQ(log[1].offset, 0x014u);
        EXPECT_EQ(log[1].value, c.lo);
        EXPECT_NEAR(FpgaBoard::Instance().Snapshot().DelayUs(), c.us, 1e-9);
        auto program = bench::ReadBoardProgram();
        ASSERT_TRUE(program);
        EXPECT_NEAR(program->delayUs, c.us, 1e-9);
    }
}

TEST_F(Board, GainPairSetsChannelAThenB)
{
    bench::ClearRegisterLog();
    m_board.SetGain(26);
    auto log = bench::RegisterLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].value, 26);
    EXPECT_EQ(log[1].value, 226);
    EXPECT_EQ(log[0].threadId, GetCurrentThreadId());
    auto state = FpgaBoard::Instance().Snapshot();
    EXPECT_EQ(state.gainA, 26);
    EXPECT_EQ(state.gainB, 26);
    m_board.Write(0x088, 200); // 200 still belongs to channel A
    EXPECT_EQ(FpgaBoard::Instance().Snapshot().gainA, 200);
    EXPECT_EQ(FpgaBoard::Instance().Snapshot().gainB, 26);
}

TEST_F(Board, FrameLayoutForBothLengths)
{
    struct Case {
        int samples;
        int words;
    } cases[] = {{2048, 2055}, {4096, 4103}, {1024, 2055}};
    std::uint32_t frames = 0;
    for (const auto& c : cases) {
        m_board.SetLength(c.samples);
        m_board.Start();
        ASSERT_TRUE(WaitFrames(++frames));
        std::vector<USHORT> a, b;
        m_board.ReadFrame(c.words, &a, &b);
        for (const auto* ch : {&a, &b}) {
            EXPECT_EQ((*ch)[0], 0xA5A5);
            EXPECT_EQ((*ch)[1], frames & 0xFFFF);
            int n = c.words - 7;
            for (int i = 2; i < n + 2; ++i)
                ASSERT_LE((*ch)[static_cast<std::size_t>(i)], 4095);
            for (int i = n + 2; i < c.words; ++i)
                EXPECT_EQ((*ch)[static_cast<std::size_t>(i)], 0);
        }
        EXPECT_EQ(m_board.Read(0x20C), 0); // past the end
        EXPECT_EQ(m_board.Read(0x214), 0);
        EXPECT_EQ(m_board.Read(0x004), 0); // not a data port
    }
}

TEST_F(Board, OneFramePerRearmAndNoneAfterStop)
{
    m_board.SetLength(2048);
    m_board.Start();
    ASSERT_TRUE(WaitFrames(1));
    // Without a re-arm nothing more comes, however long we wait (virtual time runs fast).
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(FpgaBoard::Instance().Snapshot().frames, 1u);
    m_board.Write(0x208, 0); // one channel alone is not enough
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(FpgaBoard::Instance().Snapshot().frames, 1u);
    m_board.Write(0x210, 0);
    ASSERT_TRUE(WaitFrames(2));
    m_board.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(FpgaBoard::Instance().Snapshot().frames, 2u);
    EXPECT_EQ(m_board.Read(0x20C), 0); // the stop's resets discarded the frame
}

// The board makes its frames at its own pace, whatever the program does between
// them: a program that re-arms within a period gets each frame a period after
// the last, however long it held the one before; one that holds a frame longer
// loses the frames made meanwhile and never slows the board. The clock stands
// all but still and the test moves it, so where each re-arm falls against the
// board's frames is the test's choice, not a busy machine's.
TEST_F(Board, FramesComeAtTheBoardsPaceHoweverLongTheProgramHoldsThem)
{
    constexpr int kPeriod = 200; // virtual ms
    constexpr std::uint32_t kFrames = 6;
    bench::SetClockRate(0.0001);
    bench::SetFramePeriod(kPeriod);
    m_board.SetLength(2048);
    const struct {
        std::uint32_t holdMs;
        std::uint64_t periodsApart;
        std::uint32_t passedOver;
    } cases[] = {
        {kPeriod / 4, 1, 0},     // re-armed a quarter of a period after each frame: every frame
        {kPeriod * 3 / 4, 1, 0}, // three quarters: still every frame
        {kPeriod * 5 / 4, 2, 1}, // a period and a quarter: every other frame
        {kPeriod * 9 / 4, 3, 2}, // two periods and a quarter: every third frame
    };
    for (const auto& c : cases) {
        const FpgaBoard::State before = FpgaBoard::Instance().Snapshot();
        m_board.Start();
        platform::clock::AdvanceMs(kPeriod);
        ASSERT_TRUE(WaitFrames(before.frames + 1));
        const std::uint64_t first = platform::clock::TickMs();
        for (std::uint32_t n = 1; n <= kFrames; ++n) {
            platform::clock::AdvanceMs(c.holdMs);
            m_board.Rearm();
            // Nothing comes before the board's next frame after the re-arm...
            platform::clock::AdvanceMs(c.periodsApart * kPeriod - c.holdMs - 5);
            EXPECT_EQ(FpgaBoard::Instance().Snapshot().frames, before.frames + n) << "held " << c.holdMs << " ms";
            // ...and that frame comes at its time.
            platform::clock::AdvanceMs(5);
            ASSERT_TRUE(WaitFrames(before.frames + 1 + n)) << "held " << c.holdMs << " ms";
        }
        // The clock's own drift at its rate: a few virtual ms over the run.
        const std::uint64_t spent = platform::clock::TickMs() - first;
        const std::uint64_t pace = kFrames * c.periodsApart * kPeriod;
        EXPECT_GE(spent, pace) << "held " << c.holdMs << " ms";
        EXPECT_LE(spent, pace + kPeriod / 4) << "held " << c.holdMs << " ms";
        EXPECT_EQ(FpgaBoard::Instance().Snapshot().passedOver - before.passedOver, kFrames * c.passedOver)
            << "held " << c.holdMs << " ms";
        m_board.Stop();
    }
    bench::SetClockRate(1.0);
}

// Each frame holds the signal model's records of the placement, the settings and
// the programming of its own capture, whatever changed since the frame before
// (the board makes a channel's clean signal once and keeps it while they stay).
TEST_F(Board, EachFrameIsTheRecordOfItsPlacementAndProgramming)
{
    using platform::devices::Acquisition;
    using platform::devices::SignalModel;
    m_board.SetInterval(0.4f);
    m_board.SetLength(2048);
    m_board.SetDelay(0);
    m_board.SetGain(60);
    m_board.SetVoltageCode(3);
    bench::PlacementSpec crack;
    crack.crackDepthMm = 60;
    crack.pathMm = 150;
    bench::DefinePlacement(9, crack);
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"as programmed", [] {}},
        {"nothing changed", [] {}},
        {"the gain", [&] { m_board.SetGain(90); }},
        {"channel B's gain alone", [&] { m_board.Write(0x088, 200 + 30); }},
        {"the delay", [&] { m_board.SetDelay(-120); }},
        {"the interval", [&] { m_board.SetInterval(0.8f); }},
        {"the length", [&] { m_board.SetLength(4096); }},
        {"no transmit voltage", [&] { m_board.SetVoltageCode(0); }},
        {"a voltage again", [&] { m_board.SetVoltageCode(2); }},
        {"another placement", [] { bench::SetPlacement(9); }},
        {"that placement's path", [] { bench::Bench::Set("placement.9", "path_mm", "120"); }},
        {"the level", [] { bench::Bench::Set("specimen", "amplitude_db", "104"); }},
        {"the frequency", [] { bench::Bench::Set("specimen", "frequency_khz", "80"); }},
        {"the ringing", [] { bench::Bench::Set("specimen", "decay_periods", "5"); }},
        {"inverted", [] { bench::Bench::Set("specimen", "inverted", "1"); }},
        {"channel 2 alone", [] { bench::Bench::Set("specimen", "channels", "2"); }},
        {"no noise", [] { bench::Bench::Set("specimen", "noise_counts", "0"); }},
        {"noise again, another seed",
         [] {
             bench::Bench::Set("specimen", "noise_counts", "6");
             bench::Bench::Set("acquisition", "seed", "7");
         }},
    };
    m_board.Start();
    std::uint32_t frames = 0;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        if (frames > 0) m_board.Rearm();
        ASSERT_TRUE(WaitFrames(++frames));
        const FpgaBoard::State state = FpgaBoard::Instance().Snapshot();
        ASSERT_EQ(state.frames, frames);
        std::vector<USHORT> a, b;
        m_board.ReadFrame(state.WordsPerChannel(), &a, &b);
        const auto placement = SignalModel::CurrentPlacement();
        const auto seed = static_cast<std::uint64_t>(platform::bench::GetInt("acquisition", "seed", 1));
        for (int channel = 1; channel <= 2; ++channel) {
            Acquisition acquisition;
            acquisition.intervalUs = state.IntervalUs();
            acquisition.samples = state.Samples();
            acquisition.delayUs = state.DelayUs();
            acquisition.gain = channel == 1 ? state.gainA : state.gainB;
            acquisition.transmitting = state.voltageCode != 0;
            const std::vector<WORD> record = SignalModel::Record(placement, acquisition, channel, frames, seed);
            const std::vector<USHORT>& read = channel == 1 ? a : b;
            ASSERT_EQ(read.size(), record.size() + 7);
            EXPECT_TRUE(std::equal(record.begin(), record.end(), read.begin() + 2)) << "channel " << channel;
        }
    }
}

TEST_F(Board, MissingStartWordOnChannelTwoForTheNextFrames)
{
    bench::InjectMissingStartWord(2);
    m_board.Start();
    std::vector<USHORT> starts;
    for (std::uint32_t f = 1; f <= 3; ++f) {
        ASSERT_TRUE(WaitFrames(f));
        std::vector<USHORT> a, b;
        m_board.ReadFrame(2055, &a, &b);
        EXPECT_EQ(a[0], 0xA5A5);
        starts.push_back(b[0]);
        m_board.Rearm();
    }
    EXPECT_NE(starts[0], 0xA5A5);
    EXPECT_NE(starts[1], 0xA5A5);
    EXPECT_EQ(starts[2], 0xA5A5);
}

TEST_F(Board, StopFramesFaultHoldsCaptures)
{
    bench::SetStopFrames(true);
    m_board.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(FpgaBoard::Instance().Snapshot().frames, 0u);
    bench::SetStopFrames(false);
    EXPECT_TRUE(WaitFrames(1));
}

TEST_F(Board, OtherAddressesArePlainMemoryAndForeignMapsAreRefused)
{
    USHORT plain = 7;
    WRITE_REGISTER_USHORT(&plain, 9);
    EXPECT_EQ(READ_REGISTER_USHORT(&plain), 9);
    void* range = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    struct Case {
        DWORD physical, size;
    } cases[] = {{0x20001000u, 640}, {0x20000000u, 641}, {0x30000000u, 16}, {0x20000000u, 0}};
    for (const auto& c : cases) {
        MAP_PHYSICAL_REQUEST request{range, c.physical >> 8, c.size};
        EXPECT_FALSE(KernelIoControl(IOCTL_MAP_PHYSICAL, &request, sizeof request, nullptr, 0, nullptr));
    }
    int notReserved = 0;
    MAP_PHYSICAL_REQUEST request{&notReserved, 0x20000000u >> 8, 640};
    EXPECT_FALSE(KernelIoControl(IOCTL_MAP_PHYSICAL, &request, sizeof request, nullptr, 0, nullptr));
    EXPECT_TRUE(VirtualFree(range, 0, MEM_RELEASE));
}

TEST_F(Board, DirectDereferenceOfTheWindowFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    volatile USHORT* regs = m_board.Regs();
    EXPECT_DEATH({ (void)regs[0]; }, "");
}

// ---- "FPG1:" -----------------------------------------------------------------

TEST_F(Board, DriverNotifiesTheRegisteredThreadOncePerFrame)
{
    HANDLE fpga = platform::devices::OpenDevice(u"FPG1:", 0xC0000000u, 0);
    ASSERT_NE(fpga, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(fpga, "ab", 2, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    std::vector<UINT> received;
    std::uint32_t framesAtTheEnd = 0;
    std::thread acquisition([&] {
        DWORD self = GetCurrentThreadId();
        platform::CurrentQueue();
        DWORD w = 0;
        ASSERT_TRUE(WriteFile(fpga, &self, 4, &w, nullptr));
        EXPECT_EQ(w, 4u);
        m_board.Start();
        MSG msg;
        while (received.size() < 3 && GetMessage(&msg, nullptr, 0, 0)) {
            received.push_back(msg.message);
            std::vector<USHORT> a, b;
            m_board.ReadFrame(2055, &a, &b);
            EXPECT_EQ(a[1], received.size());
            // No re-arm after the last frame: a re-armed board captures its next
            // frame within a period, and this thread may well be held that long
            // before its stop.
            if (received.size() < 3) m_board.Rearm();
        }
        // Counted before the stop, whose resets re-arm both channels. Nothing is
        // armed now, so no capture can come; a message still queued is a second
        // notification of a frame.
        framesAtTheEnd = FpgaBoard::Instance().Snapshot().frames;
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        m_board.Stop();
        platform::EndCurrentQueue();
    });
    acquisition.join();
    EXPECT_EQ(received, (std::vector<UINT>{0x69A, 0x69A, 0x69A}));
    EXPECT_EQ(framesAtTheEnd, 3u);
    CloseHandle(fpga);
    EXPECT_EQ(FpgaBoard::Instance().NotifyThread(), 0u);
}

TEST_F(Board, WithoutARegisteredThreadNothingIsPosted)
{
    HANDLE fpga = platform::devices::OpenDevice(u"FPG1:", 0xC0000000u, 0);
    ASSERT_NE(fpga, INVALID_HANDLE_VALUE);
    platform::CurrentQueue();
    m_board.Start();
    ASSERT_TRUE(WaitFrames(1));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    CloseHandle(fpga);
}

} // namespace
