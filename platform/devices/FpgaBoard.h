// The acquisition board behind its register window: the register file, the frame
// protocol and the captures, one board per process.
//
// Registers (16-bit, byte offsets): CONTROL 2 runs and arms both channels, 0 stops;
// INTERVAL code 0..15; LENGTH 0 = 2048 samples, 2 = 4096; DELAY1/DELAY2 HI then LO,
// the 32-bit sign-and-magnitude word latched when LO is written (ticks of
// 0.025 µs; the signal uses DELAY1); MODE, REG_08, REG_8C recorded; VOLTAGE code
// 0..4 (0 V: noise only); GAIN <= 200 is channel A's code, > 200 channel B's code
// + 200; CHn_RESET 0 re-arms channel n, discarding unread words; CHn_DATA answers
// the next word of that channel's stream, 0 when nothing is ready. Writes to other
// offsets are recorded and ignored; reads of anything but a data port give 0.
//
// Frame protocol: while CONTROL = 2 the board makes a frame every
// [acquisition] frame_period_ms (virtual time), at its own pace from the run's
// start (the first one period after it), whatever the program does meanwhile. A
// frame made while both channels are armed is captured, with the register values
// of that moment; one made while either channel waits to be read is passed over,
// so a program that re-arms within a period gets every frame and one that takes
// longer loses frames instead of slowing the board. Both channels are then ready
// and stay so until re-armed: at most one frame is in flight. A channel's stream is 2 dummy words,
// 0xA5A5, the frame counter, n samples, 5 zero words; reads past the end give 0.
// After each capture the board posts WM_SAMPLE_READ (0x69A) to the thread the
// "FPG1:" driver registered, if any.
//
// Faults from bench.ini [acquisition], live: missing_start_word = k (the next k
// frames of channel 2 start with another word; the count restarts whenever the
// value's text changes), stop_frames = 1 (no captures). When another process of
// the image registered a thread with its "FPG1:" last, the board belongs to it and
// this process's board captures nothing.
//
// Threads: register accesses come from any thread and are serialised per access.
// Captures run on the board's own thread, started with the board and never ended.
// A write observer (a test's oscilloscope) runs on the writing thread after the
// write has taken effect, outside the board's lock, so it may look at the board
// and wait for captures: it stands for the writer being held there.
// The programmed state is also kept in ".platform/board.state" (key = value lines,
// rewritten on change) so bench control can read it from another process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Win32Types.h"
#include "platform/devices/RegisterLog.h"
#include "platform/devices/SignalModel.h"

namespace platform::devices
{

class FpgaBoard
{
public:
    static constexpr DWORD kWindowSize = 640;
    static constexpr DWORD kControl = 0x000;
    static constexpr DWORD kInterval = 0x004;
    static constexpr DWORD kReg08 = 0x008;
    static constexpr DWORD kLength = 0x00C;
    static constexpr DWORD kDelay1Hi = 0x010;
    static constexpr DWORD kDelay1Lo = 0x014;
    static constexpr DWORD kDelay2Hi = 0x018;
    static constexpr DWORD kDelay2Lo = 0x01C;
    static constexpr DWORD kMode = 0x080;
    static constexpr DWORD kVoltage = 0x084;
    static constexpr DWORD kGain = 0x088;
    static constexpr DWORD kReg8C = 0x08C;
    static constexpr DWORD kCh1Reset = 0x208;
    static constexpr DWORD kCh1Data = 0x20C;
    static constexpr DWORD kCh2Reset = 0x210;
    static constexpr DWORD kCh2Data = 0x214;
    static constexpr USHORT kStartWord = 0xA5A5;
    static constexpr UINT kSampleReadMessage = 0x69A;

    // What the board holds now.
    struct State {
        USHORT control = 0;
        USHORT intervalCode = 0;
        USHORT reg08 = 0;
        USHORT length = 0;
        DWORD delay1 = 0;
        DWORD delay2 = 0;
        USHORT mode = 0;
        USHORT voltageCode = 0;
        USHORT gainA = 0;
        USHORT gainB = 0;
        USHORT reg8C = 0;
        std::uint32_t frames = 0;     // captures since the board was reset
        std::uint32_t passedOver = 0; // frames made while a channel was not armed, since the reset
        bool armed[2] = {false, false};

        // Running with both channels armed: the board's next frame is captured.
        bool Capturing() const { return control == 2 && armed[0] && armed[1]; }

        int Samples() const { return length == 2 ? 4096 : 2048; }
        int WordsPerChannel() const { return Samples() + 7; }
        double IntervalUs() const;
        double DelayUs() const;
        int VoltageV() const;
    };

    static FpgaBoard& Instance();

    USHORT Read(DWORD offset);
    void Write(DWORD offset, USHORT value);

    // The thread the driver notifies after each capture; 0 = none.
    void SetNotifyThread(DWORD threadId);
    DWORD NotifyThread() const;

    // The board of the image belongs to the process that registered a thread last
    // (".platform/fpga.owner": pid and start time); a dead owner counts as none.
    static void ClaimOwnership();
    static bool OwnedHere();

    // Called after each register write; empty = none.
    using WriteObserver = std::function<void(DWORD offset, USHORT value)>;
    void SetWriteObserver(WriteObserver observer);

    State Snapshot() const;
    RegisterLog& Log() { return m_log; }
    // Back to power-on: stopped, registers 0, no thread, no observer, empty log, counter 0.
    void Reset();

private:
    // What the captures take from bench.ini, read again only when the file's
    // content changed (its generation).
    struct Settings {
        std::uint64_t generation = ~0ull;
        Placement placement;
        std::uint64_t seed = 1;
        std::string missingText;
        long long missingCount = 0;
        long long periodMs = 50;
        bool stopFrames = false;
    };
    // A channel's clean signal, made again only when the placement or the
    // programming it was made for changes: at 20 frames a second only the
    // noise is new in each frame.
    struct Signal {
        bool made = false;
        Placement placement;
        Acquisition acquisition;
        std::vector<double> values;
    };

    FpgaBoard();
    void Run();
    const Settings& SettingsLocked();
    void CaptureLocked();
    void PublishLocked();
    void ArmLocked(int channel);

    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    State m_state;
    USHORT m_delay1Hi = 0;
    USHORT m_delay2Hi = 0;
    std::vector<USHORT> m_stream[2];
    std::size_t m_readPos[2] = {0, 0};
    std::uint64_t m_armTick = 0;
    // The time of the board's last frame, captured or passed over (at first the
    // run's start): the next comes a period after it.
    std::uint64_t m_paceTick = 0;
    DWORD m_notifyThread = 0;
    std::shared_ptr<const WriteObserver> m_observer;
    Settings m_settings;
    Signal m_signal[2];
    std::string m_missingText;
    long long m_missingLeft = 0;
    std::string m_published;
    RegisterLog m_log;
};

} // namespace platform::devices
