// The received wave of the simulated specimen: what one channel of the
// acquisition board records for one trigger, given where the transducers are
// (the placement) and how the board is programmed.
//
// Sample k lies at t_k = delay_us + k * interval_us after the trigger. The
// arrival is at T = zero_time_us + sqrt(path_mm^2 + 4 * crack_depth_mm^2) /
// velocity_km_s (mm / (km/s) = µs), or arrival_us when the placement gives it.
// For t_k >= T the clean signal is ±A * w(t_k - T): w is a sine burst of
// frequency_khz whose envelope falls to 5 % after decay_periods periods (by
// default a received pulse as 50 kHz transducers give it through concrete: a
// sharp first arrival, then ringing damped over twelve periods, long enough for
// the programs' first-arrival scan to take it for a signal),
// normalised so that its first half-wave peaks at exactly 1, negative first when
// the placement is inverted. A = 10^((amplitude_db - 103.82 + 0.4254902 * gain) /
// 20) counts, the inverse of the programs' own amplitude formula, so the level
// they report equals amplitude_db while nothing clips. The sample is
// clamp(2048 + round(s + noise), 0, 4095) with Gaussian noise of noise_counts rms
// drawn from a generator seeded by (seed, frame counter, channel): a run repeats
// exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/Win32Types.h"

namespace platform::devices
{

struct Placement {
    double zeroTimeUs = 10.0;
    double pathMm = 200.0;
    double velocityKmS = 4.2;
    std::optional<double> arrivalUs;
    double crackDepthMm = 0.0;
    double amplitudeDb = 120.0;
    double noiseCounts = 4.0;
    double frequencyKhz = 50.0;
    double decayPeriods = 12.0;
    bool inverted = false;
    bool signal = true;
    int channels = 0; // 0 both, 1 or 2 only that channel carries the signal

    double ArrivalUs() const;
    bool operator==(const Placement&) const = default;
};

// What the board is programmed with at the moment of a capture, per channel.
struct Acquisition {
    double intervalUs = 0.4;
    int samples = 2048;
    double delayUs = 0.0;
    int gain = 26;            // the gain code of the channel recorded
    bool transmitting = true; // a transmit voltage other than 0 V
    bool operator==(const Acquisition&) const = default;
};

class SignalModel
{
public:
    // Interval in µs of an interval code 0..15 (codes past 15 read as 15).
    static double IntervalOfCode(int code);
    // Signed delay in µs of the 32-bit sign-and-magnitude delay word (0.025 µs ticks).
    static double DelayOfWord(DWORD word);
    // The counts A of a first half-wave at this level and gain code.
    static double Amplitude(double amplitudeDb, int gain);

    // The placement the next capture uses, from bench.ini ([specimen] defaults,
    // [placement.N] overrides, N = [specimen] placement).
    static Placement CurrentPlacement();

    // One channel's record (channel 1 or 2): `samples` 12-bit values.
    static std::vector<WORD> Record(const Placement& placement, const Acquisition& acquisition, int channel,
                                    std::uint32_t frameCounter, std::uint64_t seed);
    // The same in two steps, for a caller that makes many frames under one
    // placement and programming: the clean signal s of each sample (0 where
    // nothing arrives), which depends on them only, and the record made from
    // it with one frame's noise into `out` (as many values as the signal has).
    // Record gives exactly what the second step gives for the first's signal.
    static std::vector<double> Signal(const Placement& placement, const Acquisition& acquisition, int channel);
    static void RecordOfSignal(const std::vector<double>& signal, const Placement& placement, int channel,
                               std::uint32_t frameCounter, std::uint64_t seed, WORD* out);
};

} // namespace platform::devices
