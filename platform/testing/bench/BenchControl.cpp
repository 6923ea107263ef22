#include "platform/testing/bench/BenchControl.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/FpgaBoard.h"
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

void SetOptional(const std::string& section, const char* key, const std::optional<double>& v)
{
    if (v) bench::Set(section, key, Number(*v));
}

std::string ImagePath(const std::string& relative)
{
    return DeviceRoot() + "/" + relative;
}

} // namespace

void DefinePlacement(int index, const PlacementSpec& placement)
{
    std::string s = PlacementSection(index);
    SetOptional(s, "path_mm", placement.pathMm);
    SetOptional(s, "velocity_km_s", placement.velocityKmS);
    SetOptional(s, "zero_time_us", placement.zeroTimeUs);
    SetOptional(s, "arrival_us", placement.arrivalUs);
    SetOptional(s, "crack_depth_mm", placement.crackDepthMm);
    SetOptional(s, "amplitude_db", placement.amplitudeDb);
    SetOptional(s, "noise_counts", placement.noiseCounts);
    SetOptional(s, "frequency_khz", placement.frequencyKhz);
    SetOptional(s, "decay_periods", placement.decayPeriods);
    if (placement.inverted) bench::Set(s, "inverted", *placement.inverted ? "1" : "0");
    if (placement.signal) bench::Set(s, "signal", *placement.signal ? "1" : "0");
    if (placement.channels) bench::Set(s, "channels", std::to_string(*placement.channels));
}

void SetPlacement(int index)
{
    bench::Set("specimen", "placement", std::to_string(index));
}

void SetBatteryReading(int raw)
{
    bench::Set("battery", "sequence", "");
    bench::Set("battery", "raw", std::to_string(raw));
}

void SetBatterySequence(const std::vector<int>& raws)
{
    std::string text;
    for (int r : raws)
        text += (text.empty() ? "" : ",") + std::to_string(r);
    bench::Set("battery", "sequence", text);
}

void SetBatteryState(const std::string& state)
{
    bench::Set("battery", "state", state);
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
    bench::Set("storage", "card", "present");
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
    bench::Set("storage", "card", "absent");
}

bool CardPresent()
{
    std::error_code ec;
    return fs::is_directory(ImagePath("Storage Card"), ec);
}

void SetNetwork(int index, const NetworkSpec& network)
{
    std::string s = "wifi.net." + std::to_string(index);
    bench::Set(s, "ssid", network.ssid);
    bench::Set(s, "privacy", std::to_string(network.privacy));
    bench::Set(s, "auth", std::to_string(network.auth));
    bench::Set(s, "infrastructure", std::to_string(network.infrastructure));
    bench::Set(s, "rssi", std::to_string(network.rssi));
    bench::Set(s, "bssid", network.bssid);
    bench::Set(s, "key", network.key);
    bench::Set(s, "key_index", std::to_string(network.keyIndex));
    bench::Set(s, "ip", network.ip);
    bench::Set(s, "dhcp_server", network.dhcpServer);
}

void RemoveNetwork(int index)
{
    bench::Set("wifi.net." + std::to_string(index), "ssid", "");
}

void InjectMissingStartWord(int frames)
{
    // The board restarts its count whenever the value's text changes, so each
    // injection carries a tag of its own after the number.
    static std::atomic<unsigned> serial{0};
    bench::Set("acquisition", "missing_start_word", std::to_string(frames) + " #" + std::to_string(++serial));
}

void SetStopFrames(bool stop)
{
    bench::Set("acquisition", "stop_frames", stop ? "1" : "0");
}

void SetAcquisitionPresent(bool present)
{
    bench::Set("acquisition", "present", present ? "1" : "0");
}

void SetNoiseOnly(bool noiseOnly)
{
    int index = static_cast<int>(bench::GetInt("specimen", "placement", 1));
    bench::Set(PlacementSection(index), "signal", noiseOnly ? "0" : "1");
}

void SetFramePeriod(int ms)
{
    bench::Set("acquisition", "frame_period_ms", std::to_string(ms));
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

std::vector<std::string> Events(const std::string& event, const std::string& argumentsPart)
{
    std::vector<std::string> found;
    const std::string path = devices::EventLogPath();
    if (path.empty()) return found;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // <ms> <pid> <program> <event> <arguments>
        std::size_t at = 0;
        for (int field = 0; field < 3 && at != std::string::npos; ++field) {
            at = line.find(' ', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) continue;
        const std::size_t end = line.find(' ', at);
        if (line.compare(at, end == std::string::npos ? std::string::npos : end - at, event) != 0) continue;
        std::string arguments = end == std::string::npos ? std::string() : line.substr(end + 1);
        if (arguments.find(argumentsPart) != std::string::npos) found.push_back(std::move(arguments));
    }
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
