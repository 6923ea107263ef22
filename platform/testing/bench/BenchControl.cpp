#include "platform/testing/bench/BenchControl.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/FpgaBoard.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/devices/SignalModel.h"

namespace platform::testing
{
namespace
{

namespace fs = std::filesystem;

std::string Number(double v)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    s << v;
    return s.str();
}

std::string PlacementSection(int index)
{
    return "placement." + std::to_string(index);
}

void AddOptional(std::vector<bench::Entry>& out, const std::string& section, const char* key,
                 const std::optional<double>& v)
{
    if (v) out.push_back({section, key, Number(*v)});
}

std::string ImagePath(const std::string& relative)
{
    return DeviceRoot() + "/" + relative;
}

struct LoggedEvent {
    long pid = 0;
    std::string event;
    std::string arguments;
};

// Every line of the image's event log: <ms> <pid> <program> <event> <arguments>.
std::vector<LoggedEvent> ReadEventLog()
{
    std::vector<LoggedEvent> found;
    const std::string path = devices::EventLogPath();
    if (path.empty()) return found;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string ms, pid, program;
        LoggedEvent e;
        if (!(fields >> ms >> pid >> program >> e.event)) continue;
        char* end = nullptr;
        e.pid = std::strtol(pid.c_str(), &end, 10);
        if (!end || *end) continue;
        std::getline(fields >> std::ws, e.arguments);
        found.push_back(std::move(e));
    }
    return found;
}

// The other processes of the image that follow the bench and still run.
std::set<long> RunningWatchers()
{
    std::set<long> pids;
    const long self = static_cast<long>(::getpid());
    for (const auto& e : ReadEventLog())
        if (e.event == "bench-watching" && e.pid != self && devices::ImageProcessRunning(e.pid)) pids.insert(e.pid);
    return pids;
}

// Writes the values and a new generation in one replacement of the file, then
// waits until every running program has reported that generation applied.
bool Apply(std::vector<bench::Entry> entries, int timeoutMs = kBenchTimeoutMs)
{
    bench::Reload();
    const long long generation = bench::GetInt("bench", "generation", 0) + 1;
    const std::string value = std::to_string(generation);
    entries.push_back({"bench", "generation", value});
    bench::Set(entries);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::set<long> waiting = RunningWatchers();
        for (const auto& e : ReadEventLog())
            if (e.event == "bench-applied" && e.arguments == value) waiting.erase(e.pid);
        if (waiting.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            std::string pids;
            for (long pid : waiting)
                pids += " " + std::to_string(pid);
            std::fprintf(stderr, "bench: generation %s not applied by process%s\n", value.c_str(), pids.c_str());
            return false;
        }
        // The programs report through the file: there is nothing to wait on but the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

namespace Bench
{

bool Set(const std::string& section, const std::string& key, const std::string& value, int timeoutMs)
{
    return Apply({{section, key, value}}, timeoutMs);
}

std::string Get(const std::string& section, const std::string& key, const std::string& fallback)
{
    bench::Reload();
    return bench::Get(section, key, fallback);
}

} // namespace Bench

void DefinePlacement(int index, const PlacementSpec& placement)
{
    const std::string s = PlacementSection(index);
    std::vector<bench::Entry> e;
    AddOptional(e, s, "path_mm", placement.pathMm);
    AddOptional(e, s, "velocity_km_s", placement.velocityKmS);
    AddOptional(e, s, "zero_time_us", placement.zeroTimeUs);
    AddOptional(e, s, "arrival_us", placement.arrivalUs);
    AddOptional(e, s, "crack_depth_mm", placement.crackDepthMm);
    AddOptional(e, s, "amplitude_db", placement.amplitudeDb);
    AddOptional(e, s, "noise_counts", placement.noiseCounts);
    AddOptional(e, s, "frequency_khz", placement.frequencyKhz);
    AddOptional(e, s, "decay_periods", placement.decayPeriods);
    if (placement.inverted) e.push_back({s, "inverted", *placement.inverted ? "1" : "0"});
    if (placement.signal) e.push_back({s, "signal", *placement.signal ? "1" : "0"});
    if (placement.channels) e.push_back({s, "channels", std::to_string(*placement.channels)});
    Apply(std::move(e));
}

void SetPlacement(int index)
{
    Apply({{"specimen", "placement", std::to_string(index)}});
}

void SetBatteryReading(int raw)
{
    Apply({{"battery", "sequence", ""}, {"battery", "raw", std::to_string(raw)}});
}

void SetBatterySequence(const std::vector<int>& raws)
{
    std::string text;
    for (int r : raws)
        text += (text.empty() ? "" : ",") + std::to_string(r);
    Apply({{"battery", "sequence", text}});
}

void SetBatteryState(const std::string& state)
{
    Apply({{"battery", "state", state}});
}

void InsertCard()
{
    std::error_code ec;
    fs::path card = ImagePath("Storage Card");
    fs::path kept = ImagePath(".platform/Storage Card");
    if (!fs::exists(card, ec)) {
        if (fs::exists(kept, ec))
            fs::rename(kept, card, ec);
        else
            fs::create_directories(card, ec);
    }
    Apply({{"storage", "card", "present"}});
}

void RemoveCard()
{
    std::error_code ec;
    fs::path card = ImagePath("Storage Card");
    fs::path kept = ImagePath(".platform/Storage Card");
    if (fs::exists(card, ec)) {
        fs::remove_all(kept, ec);
        fs::create_directories(kept.parent_path(), ec);
        fs::rename(card, kept, ec);
    }
    Apply({{"storage", "card", "absent"}});
}

bool CardPresent()
{
    std::error_code ec;
    return fs::is_directory(ImagePath("Storage Card"), ec);
}

void SetNetwork(int index, const NetworkSpec& network)
{
    const std::string s = "wifi.net." + std::to_string(index);
    Apply({{s, "ssid", network.ssid},
           {s, "privacy", std::to_string(network.privacy)},
           {s, "auth", std::to_string(network.auth)},
           {s, "infrastructure", std::to_string(network.infrastructure)},
           {s, "rssi", std::to_string(network.rssi)},
           {s, "bssid", network.bssid},
           {s, "key", network.key},
           {s, "key_index", std::to_string(network.keyIndex)},
           {s, "ip", network.ip},
           {s, "dhcp_server", network.dhcpServer},
           {s, "frequency_khz", std::to_string(network.frequencyKhz)},
           {s, "rates", network.rates}});
}

void RemoveNetwork(int index)
{
    Apply({{"wifi.net." + std::to_string(index), "ssid", ""}});
}

void InjectMissingStartWord(int frames)
{
    // The board restarts its count whenever the value's text changes, so each
    // injection carries a tag of its own after the number.
    static std::atomic<unsigned> serial{0};
    Apply({{"acquisition", "missing_start_word", std::to_string(frames) + " #" + std::to_string(++serial)}});
}

void SetStopFrames(bool stop)
{
    Apply({{"acquisition", "stop_frames", stop ? "1" : "0"}});
}

void SetAcquisitionPresent(bool present)
{
    Apply({{"acquisition", "present", present ? "1" : "0"}});
}

void SetNoiseOnly(bool noiseOnly)
{
    bench::Reload();
    int index = static_cast<int>(bench::GetInt("specimen", "placement", 1));
    Apply({{PlacementSection(index), "signal", noiseOnly ? "0" : "1"}});
}

void SetFramePeriod(int ms)
{
    Apply({{"acquisition", "frame_period_ms", std::to_string(ms)}});
}

std::optional<BoardProgram> ReadBoardProgram()
{
    std::ifstream in(ImagePath(".platform/board.state"));
    if (!in) return std::nullopt;
    std::map<std::string, unsigned long> v;
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find(" = ");
        if (eq == std::string::npos) continue;
        v[line.substr(0, eq)] = std::strtoul(line.c_str() + eq + 3, nullptr, 10);
    }
    BoardProgram p;
    p.control = static_cast<int>(v["control"]);
    p.intervalCode = static_cast<int>(v["interval_code"]);
    p.intervalUs = devices::SignalModel::IntervalOfCode(p.intervalCode);
    p.samples = v["length"] == 2 ? 4096 : 2048;
    p.delayWord = static_cast<DWORD>(v["delay1"]);
    p.delayUs = devices::SignalModel::DelayOfWord(p.delayWord);
    p.gainA = static_cast<int>(v["gain_a"]);
    p.gainB = static_cast<int>(v["gain_b"]);
    p.voltageCode = static_cast<int>(v["voltage_code"]);
    static const int volts[] = {0, 65, 250, 500, 1000};
    p.voltageV = p.voltageCode >= 0 && p.voltageCode < 5 ? volts[p.voltageCode] : 0;
    p.mode = static_cast<int>(v["mode"]);
    p.reg08 = static_cast<int>(v["reg08"]);
    p.reg8C = static_cast<int>(v["reg8c"]);
    return p;
}

std::vector<devices::RegisterWrite> RegisterLog()
{
    return devices::FpgaBoard::Instance().Log().Snapshot();
}

void ClearRegisterLog()
{
    devices::FpgaBoard::Instance().Log().Clear();
}

void ResetBoard()
{
    devices::FpgaBoard::Instance().Reset();
}

void AdvanceClock(std::uint64_t ms)
{
    clock::AdvanceMs(ms);
}

void SetClockRate(double rate)
{
    Apply({{"clock", "rate", Number(rate)}});
}

std::vector<std::string> Events(const std::string& event, const std::string& argumentsPart)
{
    std::vector<std::string> found;
    for (auto& e : ReadEventLog())
        if (e.event == event && e.arguments.find(argumentsPart) != std::string::npos)
            found.push_back(std::move(e.arguments));
    return found;
}

bool WaitForEvent(const std::string& event, const std::string& argumentsPart, int timeoutMs, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (Events(event, argumentsPart).size() >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Another process appends to the file: there is nothing to wait on but the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace platform::testing
