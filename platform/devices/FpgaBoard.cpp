#include "platform/devices/FpgaBoard.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <thread>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/base/VirtualClock.h"
#include "platform/base/WrittenAside.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/devices/SignalModel.h"
#include "platform/threads/ThreadQueue.h"

namespace platform::devices
{
namespace
{

std::string OwnerPath()
{
    std::string dir = PlatformStateDir();
    return dir.empty() ? std::string() : dir + "/fpga.owner";
}

} // namespace

double FpgaBoard::State::IntervalUs() const
{
    return SignalModel::IntervalOfCode(intervalCode);
}

double FpgaBoard::State::DelayUs() const
{
    return SignalModel::DelayOfWord(delay1);
}

int FpgaBoard::State::VoltageV() const
{
    static const int volts[] = {0, 65, 250, 500, 1000};
    return voltageCode < 5 ? volts[voltageCode] : 0;
}

FpgaBoard& FpgaBoard::Instance()
{
    // Never destroyed: the capture thread runs until the process ends with _exit.
    static FpgaBoard* board = [] {
        auto* b = new FpgaBoard;
        std::thread capture([b] { b->Run(); });
        // Named, so that a look at the process's threads tells it from the others.
        pthread_setname_np(capture.native_handle(), "fpga-board");
        capture.detach();
        return b;
    }();
    return *board;
}

FpgaBoard::FpgaBoard() = default;

void FpgaBoard::ClaimOwnership()
{
    std::string path = OwnerPath();
    if (path.empty()) return;
    WriteStateFile(path, std::to_string(getpid()) + " " + ProcessStartTime(getpid()) + "\n");
}

bool FpgaBoard::OwnedHere()
{
    std::string path = OwnerPath();
    if (path.empty()) return true;
    std::istringstream in(ReadStateFile(path));
    long pid = 0;
    std::string start;
    if (!(in >> pid >> start)) return true;
    if (pid == getpid()) return true;
    return ProcessStartTime(pid) != start; // the owner has ended
}

USHORT FpgaBoard::Read(DWORD offset)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int channel = offset == kCh1Data ? 0 : offset == kCh2Data ? 1 : -1;
    if (channel < 0) return 0;
    auto& stream = m_stream[channel];
    auto& pos = m_readPos[channel];
    return pos < stream.size() ? stream[pos++] : USHORT{0};
}

void FpgaBoard::ArmLocked(int channel)
{
    m_state.armed[channel] = true;
    m_stream[channel].clear();
    m_readPos[channel] = 0;
    m_armTick = clock::TickMs();
}

void FpgaBoard::Write(DWORD offset, USHORT value)
{
    m_log.Append(offset, value, GetCurrentThreadId());
    std::unique_lock<std::mutex> guard(m_lock);
    bool wake = false;
    switch (offset) {
    case kControl:
        m_state.control = value;
        if (value == 2) {
            ArmLocked(0);
            ArmLocked(1);
            m_paceTick = m_armTick;
            wake = true;
        }
        LogEvent(value == 2 ? "board-run" : "board-control", std::to_string(value));
        break;
    case kInterval:
        m_state.intervalCode = value;
        break;
    case kReg08:
        m_state.reg08 = value;
        break;
    case kLength:
        m_state.length = value;
        break;
    case kDelay1Hi:
        m_delay1Hi = value;
        break;
    case kDelay1Lo:
        m_state.delay1 = (static_cast<DWORD>(m_delay1Hi) << 16) | value;
        break;
    case kDelay2Hi:
        m_delay2Hi = value;
        break;
    case kDelay2Lo:
        m_state.delay2 = (static_cast<DWORD>(m_delay2Hi) << 16) | value;
        break;
    case kMode:
        m_state.mode = value;
        break;
    case kVoltage:
        m_state.voltageCode = value;
        break;
    case kGain:
        if (value <= 200)
            m_state.gainA = value;
        else
            m_state.gainB = static_cast<USHORT>(value - 200);
        break;
    case kReg8C:
        m_state.reg8C = value;
        break;
    case kCh1Reset:
    case kCh2Reset:
        if (value == 0) {
            ArmLocked(offset == kCh1Reset ? 0 : 1);
            wake = true;
        }
        break;
    default:
        break;
    }
    PublishLocked();
    std::shared_ptr<const WriteObserver> observer = m_observer;
    guard.unlock();
    if (wake) m_cv.notify_all();
    if (observer) (*observer)(offset, value);
}

void FpgaBoard::SetWriteObserver(WriteObserver observer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_observer = observer ? std::make_shared<const WriteObserver>(std::move(observer)) : nullptr;
}

void FpgaBoard::SetNotifyThread(DWORD threadId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_notifyThread = threadId;
}

DWORD FpgaBoard::NotifyThread() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notifyThread;
}

FpgaBoard::State FpgaBoard::Snapshot() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

void FpgaBoard::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_state = State{};
    m_delay1Hi = m_delay2Hi = 0;
    for (int c = 0; c < 2; ++c) {
        m_stream[c].clear();
        m_readPos[c] = 0;
    }
    m_armTick = 0;
    m_paceTick = 0;
    m_notifyThread = 0;
    m_observer.reset();
    m_settings = Settings{};
    for (Signal& signal : m_signal)
        signal = Signal{};
    m_missingText.clear();
    m_missingLeft = 0;
    m_published.clear();
    m_log.Clear();
    m_cv.notify_all();
}

void FpgaBoard::PublishLocked()
{
    std::ostringstream text;
    const State& s = m_state;
    text << "control = " << s.control << "\ninterval_code = " << s.intervalCode << "\nreg08 = " << s.reg08
         << "\nlength = " << s.length << "\ndelay1 = " << s.delay1 << "\ndelay2 = " << s.delay2 << "\nmode = " << s.mode
         << "\nvoltage_code = " << s.voltageCode << "\ngain_a = " << s.gainA << "\ngain_b = " << s.gainB
         << "\nreg8c = " << s.reg8C << "\n";
    std::string now = text.str();
    if (now == m_published) return;
    m_published = now;
    std::string dir = PlatformStateDir();
    if (!dir.empty()) WriteStateFile(dir + "/board.state", now);
}

const FpgaBoard::Settings& FpgaBoard::SettingsLocked()
{
    // Read after the generation: a change in between makes the next look read
    // them again.
    const std::uint64_t generation = bench::CurrentGeneration();
    if (generation == m_settings.generation) return m_settings;
    Settings& s = m_settings;
    s.generation = generation;
    s.placement = SignalModel::CurrentPlacement();
    const auto acquisition = bench::Section("acquisition");
    s.seed = static_cast<std::uint64_t>(bench::IntOf(acquisition, "seed", 1));
    s.missingText = bench::ValueOf(acquisition, "missing_start_word", "0");
    s.missingCount = bench::IntOf(acquisition, "missing_start_word", 0);
    s.periodMs = std::max<long long>(bench::IntOf(acquisition, "frame_period_ms", 50), 1);
    s.stopFrames = bench::BoolOf(acquisition, "stop_frames", false);
    return s;
}

void FpgaBoard::CaptureLocked()
{
    ++m_state.frames;
    const Settings& settings = SettingsLocked();
    if (settings.missingText != m_missingText) {
        m_missingText = settings.missingText;
        m_missingLeft = settings.missingCount;
    }
    bool missing = m_missingLeft > 0;
    if (missing) --m_missingLeft;
    for (int c = 0; c < 2; ++c) {
        Acquisition acquisition;
        acquisition.intervalUs = m_state.IntervalUs();
        acquisition.samples = m_state.Samples();
        acquisition.delayUs = m_state.DelayUs();
        acquisition.gain = c == 0 ? m_state.gainA : m_state.gainB;
        acquisition.transmitting = m_state.voltageCode != 0;
        Signal& signal = m_signal[c];
        if (!signal.made || !(signal.placement == settings.placement) || !(signal.acquisition == acquisition)) {
            signal.values = SignalModel::Signal(settings.placement, acquisition, c + 1);
            signal.placement = settings.placement;
            signal.acquisition = acquisition;
            signal.made = true;
        }
        const std::size_t samples = signal.values.size();
        auto& stream = m_stream[c];
        stream.assign(4 + samples + 5, USHORT{0});
        stream[2] = c == 1 && missing ? USHORT{0x1234} : kStartWord;
        stream[3] = static_cast<USHORT>(m_state.frames & 0xFFFF);
        SignalModel::RecordOfSignal(signal.values, settings.placement, c + 1, m_state.frames, settings.seed,
                                    stream.data() + 4);
        m_readPos[c] = 0;
        m_state.armed[c] = false;
    }
}

void FpgaBoard::Run()
{
    using namespace std::chrono_literals;
    // A move of the virtual clock (an advance, a new rate) wakes the wait for the
    // next frame, which then looks at its due time again: the board keeps to the
    // clock the programs see, not to the real time the wait was computed in.
    clock::AddAdvanceWaiter(
        std::numeric_limits<std::uint64_t>::max(),
        [](void* context) {
            auto* board = static_cast<FpgaBoard*>(context);
            std::lock_guard<std::mutex> guard(board->m_lock);
            board->m_cv.notify_all();
        },
        this);
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        if (!m_state.Capturing()) {
            m_cv.wait(lock);
            continue;
        }
        const Settings& settings = SettingsLocked();
        const auto period = static_cast<std::uint64_t>(settings.periodMs);
        // The board's first frame after the later arming: those it made while a
        // channel still held the frame before were passed over.
        std::uint64_t due = m_paceTick + period;
        if (m_armTick > due) due += (m_armTick - due + period - 1) / period * period;
        const std::uint64_t now = clock::TickMs();
        if (now < due) {
            m_cv.wait_until(lock, clock::RealDeadline(static_cast<std::uint32_t>(due - now)));
            continue;
        }
        // Faults and a board that belongs to another process: look again shortly.
        if (settings.stopFrames || !OwnedHere()) {
            m_cv.wait_for(lock, 100ms);
            continue;
        }
        // Woken late (a busy machine), this thread captures the board's latest
        // frame, not one a period after the last: the board keeps its pace.
        const std::uint64_t made = due + (now - due) / period * period;
        m_state.passedOver += static_cast<std::uint32_t>((made - m_paceTick) / period - 1);
        m_paceTick = made;
        CaptureLocked();
        DWORD target = m_notifyThread;
        lock.unlock();
        if (target) PostThreadMessage(target, kSampleReadMessage, 0, 0);
        lock.lock();
    }
}

} // namespace platform::devices
