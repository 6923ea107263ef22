// Bench control of the simulated instrument for tests: what a person at the bench
// would do (move the transducers, change the battery, insert the card, switch
// networks on, provoke faults) and what an oscilloscope on the board would show
// (how it was programmed, the register writes).
//
// Settings go through bench.ini, so every process of the current device image
// follows them (the simulator re-reads the file when it changes). Each change
// writes a new "[bench] generation" with its values and returns once every
// running program of the image has reported that generation applied (its event
// "bench-applied N"), so the next step of a test meets the new bench. The board's
// programmed state is read from the image (".platform/board.state"), so a test
// can check a program running in another process; the register log is the
// calling process's own board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/RegisterLog.h"

namespace platform::testing
{

// How long a change waits for the running programs to take it (real time).
constexpr int kBenchTimeoutMs = 10000;

namespace Bench
{
// One bench.ini value, written atomically; false when a running program of the
// image did not report the new generation within `timeoutMs` (it names them on
// stderr). The setters below work the same way and report a timeout there.
bool Set(const std::string& section, const std::string& key, const std::string& value, int timeoutMs = kBenchTimeoutMs);
// The value as the file holds it now.
std::string Get(const std::string& section, const std::string& key, const std::string& fallback = {});
} // namespace Bench

// One position of the transducers on the specimen ([placement.N] in bench.ini).
// Unset fields keep the [specimen] defaults.
struct PlacementSpec {
    std::optional<double> pathMm{};
    std::optional<double> velocityKmS{};
    std::optional<double> zeroTimeUs{};
    std::optional<double> arrivalUs{};
    std::optional<double> crackDepthMm{};
    std::optional<double> amplitudeDb{};
    std::optional<double> noiseCounts{};
    std::optional<double> frequencyKhz{};
    std::optional<double> decayPeriods{};
    std::optional<bool> inverted{};
    std::optional<bool> signal{};
    std::optional<int> channels{}; // 1 or 2; unset = both
};

void DefinePlacement(int index, const PlacementSpec& placement);
// Moves the transducers to placement `index`: the next capture uses it.
void SetPlacement(int index);

// Battery converter: a steady raw reading, or a script of readings (one per
// request, the last repeated), and the power board's state line (empty = none).
void SetBatteryReading(int raw);
void SetBatterySequence(const std::vector<int>& raws);
void SetBatteryState(const std::string& state);

// The storage card: present while "<image>/Storage Card" exists; a removed card's
// folder is kept under ".platform/" and comes back on insertion.
void InsertCard();
void RemoveCard();
bool CardPresent();

// A network the wireless adapter can see ([wifi.net.N]).
struct NetworkSpec {
    std::string ssid{};
    int privacy = 1; // 1 open, 0 WEP, 4 TKIP, 6 AES
    int auth = 0;
    int infrastructure = 1;
    int rssi = -50;
    std::string bssid{}; // "02:00:00:00:00:01"; derived from the index when empty
    std::string key{};   // WEP text or 0x-hex, or the WPA pass phrase
    int keyIndex = 1;    // WEP key index 1..4
    std::string ip{};    // the lease the network gives
    std::string dhcpServer{};
    int frequencyKhz = 2437000; // the channel's centre (channel 6)
    std::string rates{};        // beacon rate bytes, "0x82,0x84,..."; empty: the adapter's default eight
};
void SetNetwork(int index, const NetworkSpec& network);
void RemoveNetwork(int index);

// Faults of the acquisition board.
void InjectMissingStartWord(int frames);
void SetStopFrames(bool stop);
void SetAcquisitionPresent(bool present);
void SetNoiseOnly(bool noiseOnly); // on the current placement
void SetFramePeriod(int ms);

// What the board holds now, as the image records it. Empty when the board of
// this image was never programmed.
struct BoardProgram {
    int control = 0;
    int intervalCode = 0;
    double intervalUs = 0.0;
    int samples = 0;
    DWORD delayWord = 0;
    double delayUs = 0.0;
    int gainA = 0;
    int gainB = 0;
    int voltageCode = 0;
    int voltageV = 0;
    int mode = 0;
    int reg08 = 0;
    int reg8C = 0;
};
std::optional<BoardProgram> ReadBoardProgram();

// The calling process's register writes, oldest first, and a fresh start.
std::vector<platform::devices::RegisterWrite> RegisterLog();
void ClearRegisterLog();
// The board back to power-on (stopped, registers 0, no notified thread).
void ResetBoard();

// The virtual clock of this process moved on by `ms` at once; the UI loop looks
// at its timers again (a program in another process moves its own clock through
// its control channel).
void AdvanceClock(std::uint64_t ms);
// How fast the virtual clock of every process of the image runs against real
// time ([clock] rate; 1 by default). Set when the image is made, before the
// programs start: a change of rate while they run moves their clocks on from
// the moment each one sees it.
void SetClockRate(double rate);

// The image's event log (".platform/events.log", every process of the image):
// the arguments of each line of `event` that contain `argumentsPart`, oldest first.
std::vector<std::string> Events(const std::string& event, const std::string& argumentsPart = {});
// Waits until at least `count` such lines are there; false after `timeoutMs`
// (real time). It reads the file again every few milliseconds and pumps no
// messages: call it from a driver thread or with the program in another process;
// on the UI thread use UiSession::PumpUntil with Events(...).size().
bool WaitForEvent(const std::string& event, const std::string& argumentsPart, int timeoutMs, std::size_t count = 1);

} // namespace platform::testing
