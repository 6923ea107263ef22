#include "platform/devices/SignalModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/base/BenchSettings.h"

namespace platform::devices
{
namespace
{

std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A small generator of our own, so the noise of a seed is the same with every
// standard library.
class Gaussian
{
public:
    explicit Gaussian(std::uint64_t seed) : m_state(seed) {}
    double Next()
    {
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
        double u1 = Uniform(), u2 = Uniform();
        double r = std::sqrt(-2.0 * std::log(u1));
        m_spare = r * std::sin(2.0 * std::numbers::pi * u2);
        m_hasSpare = true;
        return r * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    double Uniform()
    {
        m_state = Mix(m_state);
        return (static_cast<double>(m_state >> 11) + 0.5) / 9007199254740992.0; // (0, 1)
    }
    std::uint64_t m_state;
    double m_spare = 0.0;
    bool m_hasSpare = false;
};

double Double(const std::string& section, const char* key, double fallback)
{
    return bench::GetDouble(section, key, bench::GetDouble("specimen", key, fallback));
}

} // namespace

double Placement::ArrivalUs() const
{
    if (arrivalUs) return *arrivalUs;
    double path = std::sqrt(pathMm * pathMm + 4.0 * crackDepthMm * crackDepthMm);
    return zeroTimeUs + path / velocityKmS;
}

double SignalModel::IntervalOfCode(int code)
{
    if (code <= 0) return 0.0167;
    if (code == 1) return 0.025;
    return 0.05 * std::ldexp(1.0, std::min(code, 15) - 2);
}

double SignalModel::DelayOfWord(DWORD word)
{
    double magnitude = static_cast<double>(word & 0x7FFFFFFFu) * 0.025;
    return (word & 0x80000000u) ? -magnitude : magnitude;
}

double SignalModel::Amplitude(double amplitudeDb, int gain)
{
    return std::pow(10.0, (amplitudeDb - 103.82 + 0.4254902 * gain) / 20.0);
}

Placement SignalModel::CurrentPlacement()
{
    std::string section = "placement." + std::to_string(bench::GetInt("specimen", "placement", 1));
    Placement p;
    p.zeroTimeUs = Double(section, "zero_time_us", p.zeroTimeUs);
    p.pathMm = Double(section, "path_mm", p.pathMm);
    p.velocityKmS = Double(section, "velocity_km_s", p.velocityKmS);
    if (bench::Has(section, "arrival_us") || bench::Has("specimen", "arrival_us"))
        p.arrivalUs = Double(section, "arrival_us", 0.0);
    p.crackDepthMm = Double(section, "crack_depth_mm", p.crackDepthMm);
    p.amplitudeDb = Double(section, "amplitude_db", p.amplitudeDb);
    p.noiseCounts = Double(section, "noise_counts", p.noiseCounts);
    p.frequencyKhz = Double(section, "frequency_khz", p.frequencyKhz);
    p.decayPeriods = Double(section, "decay_periods", p.decayPeriods);
    p.inverted = bench::GetBool(section, "inverted", bench::GetBool("specimen", "inverted", false));
    p.signal = bench::GetBool(section, "signal", bench::GetBool("specimen", "signal", true));
    std::string channels = bench::Get(section, "channels", bench::Get("specimen", "channels", "both"));
    p.channels = channels == "1" ? 1 : channels == "2" ? 2 : 0;
    if (!(p.velocityKmS > 0.0)) p.velocityKmS = 4.2;
    if (!(p.frequencyKhz > 0.0)) p.frequencyKhz = 50.0;
    if (!(p.decayPeriods > 0.0)) p.decayPeriods = Placement{}.decayPeriods;
    return p;
}

std::vector<double> SignalModel::Signal(const Placement& placement, const Acquisition& acquisition, int channel)
{
    std::vector<double> signal(static_cast<std::size_t>(std::max(acquisition.samples, 0)), 0.0);
    bool carries =
        placement.signal && acquisition.transmitting && (placement.channels == 0 || placement.channels == channel);
    if (!carries) return signal;
    double arrival = placement.ArrivalUs();
    double omega = 2.0 * std::numbers::pi * placement.frequencyKhz / 1000.0; // rad per µs
    double periodUs = 1000.0 / placement.frequencyKhz;
    double decay = placement.decayPeriods * periodUs / 3.0; // e^-3 = 5 % after decay_periods periods
    // The first half-wave of sin(wt) e^(-t/D) peaks where tan(wt) = wD.
    double peakAt = std::atan(omega * decay) / omega;
    double norm = std::sin(omega * peakAt) * std::exp(-peakAt / decay);
    double a = Amplitude(placement.amplitudeDb, acquisition.gain) / norm;
    if (placement.inverted) a = -a;
    for (std::size_t k = 0; k < signal.size(); ++k) {
        double tau = acquisition.delayUs + static_cast<double>(k) * acquisition.intervalUs - arrival;
        if (tau >= 0.0) signal[k] = a * std::sin(omega * tau) * std::exp(-tau / decay);
    }
    return signal;
}

void SignalModel::RecordOfSignal(const std::vector<double>& signal, const Placement& placement, int channel,
                                 std::uint32_t frameCounter, std::uint64_t seed, WORD* out)
{
    Gaussian noise(Mix(seed ^ Mix((static_cast<std::uint64_t>(frameCounter) << 8) | static_cast<unsigned>(channel))));
    for (std::size_t k = 0; k < signal.size(); ++k) {
        double s = signal[k];
        double n = placement.noiseCounts > 0.0 ? placement.noiseCounts * noise.Next() : 0.0;
        double v = 2048.0 + std::round(s + n);
        if (!std::isfinite(v)) v = s > 0.0 ? 4095.0 : 0.0; // a level from bench.ini beyond any gain
        out[k] = static_cast<WORD>(std::clamp(v, 0.0, 4095.0));
    }
}

std::vector<WORD> SignalModel::Record(const Placement& placement, const Acquisition& acquisition, int channel,
                                      std::uint32_t frameCounter, std::uint64_t seed)
{
    const std::vector<double> signal = Signal(placement, acquisition, channel);
    std::vector<WORD> record(signal.size());
    RecordOfSignal(signal, placement, channel, frameCounter, seed, record.data());
    return record;
}

} // namespace platform::devices
