// CNumCalc: the split-radix transform on f32 arrays, autocorrelation and the
// 4096-point spectrum of a waveform.
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "acquisition/NumCalc.h"
#include "platform/ui/MessageBoxApi.h"

namespace
{

constexpr int kSpectrumPoints = 4096;

// Each byte with its bits in reverse order.
constexpr auto kReversedBytes = [] {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (b & (1 << bit)) r |= 0x80 >> bit;
        table[b] = static_cast<unsigned char>(r);
    }
    return table;
}();

int PowerOfTwoExponent(int n)
{
    for (int m = 1; m <= 16; ++m)
        if (n == (1 << m)) return m;
    return 0;
}

// The twiddle factors of one block length and direction: cos a, sin a, cos 3a and
// sin 3a for a = j x e, j = 0 .. L/4 - 1, each computed in f64 and kept in f32.
// They depend on nothing else, so each table is computed once per process and
// then only read (the sines and cosines were most of a transform's time).
struct Twiddles {
    std::vector<float> cc1, ss1, cc3, ss3;
};

void ComputeTwiddles(Twiddles& t, int length, int direction)
{
    const float twoPi = 8.0f * std::atan(1.0f);
    const int quarter = length / 4;
    const float e = -static_cast<float>(direction) * twoPi / static_cast<float>(length);
    t.cc1.resize(quarter);
    t.ss1.resize(quarter);
    t.cc3.resize(quarter);
    t.ss3.resize(quarter);
    for (int j = 0; j < quarter; ++j) {
        const float a = static_cast<float>(j) * e;
        const float a3 = 3.0f * a;
        t.cc1[j] = static_cast<float>(std::cos(static_cast<double>(a)));
        t.ss1[j] = static_cast<float>(std::sin(static_cast<double>(a)));
        t.cc3[j] = static_cast<float>(std::cos(static_cast<double>(a3)));
        t.ss3[j] = static_cast<float>(std::sin(static_cast<double>(a3)));
    }
}

// Direction -1 and +1 are kept (indexed by log2 of the length); any other
// direction is computed for the call. Once published a table never changes, so
// a transform only reads the pointer.
const Twiddles& KeptTwiddles(int length, int direction)
{
    static std::atomic<const Twiddles*> tables[2][17];
    static std::mutex making;
    const int side = direction == -1 ? 0 : 1;
    const int log2 = std::countr_zero(static_cast<unsigned>(length));
    std::atomic<const Twiddles*>& slot = tables[side][log2];
    if (const Twiddles* t = slot.load(std::memory_order_acquire)) return *t;
    std::lock_guard<std::mutex> guard(making);
    if (!slot.load(std::memory_order_relaxed)) {
        auto* t = new Twiddles; // kept for the life of the process
        ComputeTwiddles(*t, length, direction);
        slot.store(t, std::memory_order_release);
    }
    return *slot.load(std::memory_order_relaxed);
}

// W lanes of f32, each lane computed exactly as the scalar code would.
typedef float Lanes4 __attribute__((vector_size(16)));
typedef float Lanes2 __attribute__((vector_size(8)));
template <int W> struct LanesOf;
template <> struct LanesOf<4> {
    using Type = Lanes4;
};
template <> struct LanesOf<2> {
    using Type = Lanes2;
};
template <int W> using Lanes = typename LanesOf<W>::Type;

template <int W> inline Lanes<W> Load(const float* p)
{
    Lanes<W> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int W> inline void Store(float* p, Lanes<W> v)
{
    std::memcpy(p, &v, sizeof v);
}

// Butterflies j .. j + W - 1 of the block whose quarters start at x0..x3, y0..y3.
template <int Direction, int W>
inline void Butterflies(float* x0, float* x1, float* x2, float* x3, float* y0, float* y1, float* y2, float* y3, int j,
                        const Twiddles& t)
{
    using V = Lanes<W>;
    const V a0 = Load<W>(x0 + j), a1 = Load<W>(x1 + j), a2 = Load<W>(x2 + j), a3 = Load<W>(x3 + j);
    const V b0 = Load<W>(y0 + j), b1 = Load<W>(y1 + j), b2 = Load<W>(y2 + j), b3 = Load<W>(y3 + j);
    const V r1 = a0 - a2, s1 = b0 - b2, r2 = a1 - a3, s2 = b1 - b3;
    Store<W>(x0 + j, a0 + a2);
    Store<W>(y0 + j, b0 + b2);
    Store<W>(x1 + j, a1 + a3);
    Store<W>(y1 + j, b1 + b3);
    V p, q, r, s;
    if constexpr (Direction == -1) {
        p = r1 - s2;
        q = r1 + s2;
        r = r2 - s1;
        s = r2 + s1;
    } else {
        p = r1 + s2;
        q = r1 - s2;
        r = -r2 - s1;
        s = -r2 + s1;
    }
    const V cc1 = Load<W>(&t.cc1[j]), ss1 = Load<W>(&t.ss1[j]), cc3 = Load<W>(&t.cc3[j]), ss3 = Load<W>(&t.ss3[j]);
    Store<W>(x2 + j, q * cc1 - r * ss1);
    Store<W>(y2 + j, -r * cc1 - q * ss1);
    Store<W>(x3 + j, p * cc3 + s * ss3);
    Store<W>(y3 + j, s * cc3 - p * ss3);
}

// The L-shaped butterflies j = 0 .. quarter - 1 of the block starting at i0.
// Butterflies of one stage touch separate elements, so the block-by-block order
// gives the same values as the order j by j.
template <int Direction> void BlockButterflies(float* x, float* y, int i0, int quarter, const Twiddles& t)
{
    float* x0 = x + i0;
    float* x1 = x0 + quarter;
    float* x2 = x1 + quarter;
    float* x3 = x2 + quarter;
    float* y0 = y + i0;
    float* y1 = y0 + quarter;
    float* y2 = y1 + quarter;
    float* y3 = y2 + quarter;
    if (quarter >= 4) {
        for (int j = 0; j < quarter; j += 4) // quarters are powers of two
            Butterflies<Direction, 4>(x0, x1, x2, x3, y0, y1, y2, y3, j, t);
    } else if (quarter == 2) {
        Butterflies<Direction, 2>(x0, x1, x2, x3, y0, y1, y2, y3, 0, t);
    } else {
        const float r1 = x0[0] - x2[0];
        const float s1 = y0[0] - y2[0];
        const float r2 = x1[0] - x3[0];
        const float s2 = y1[0] - y3[0];
        x0[0] += x2[0];
        y0[0] += y2[0];
        x1[0] += x3[0];
        y1[0] += y3[0];
        float p, q, r, s;
        if constexpr (Direction == -1) {
            p = r1 - s2;
            q = r1 + s2;
            r = r2 - s1;
            s = r2 + s1;
        } else {
            p = r1 + s2;
            q = r1 - s2;
            r = -r2 - s1;
            s = -r2 + s1;
        }
        x2[0] = q * t.cc1[0] - r * t.ss1[0];
        y2[0] = -r * t.cc1[0] - q * t.ss1[0];
        x3[0] = p * t.cc3[0] + s * t.ss3[0];
        y3[0] = s * t.cc3[0] - p * t.ss3[0];
    }
}

// The pairs (i, rev(i)) with i < rev(i) of a count of 2^m, kept like the twiddles.
const std::vector<std::uint16_t>& ReversalPairs(int m)
{
    static std::atomic<const std::vector<std::uint16_t>*> tables[17];
    static std::mutex making;
    if (const auto* t = tables[m].load(std::memory_order_acquire)) return *t;
    std::lock_guard<std::mutex> guard(making);
    if (!tables[m].load(std::memory_order_relaxed)) {
        auto* pairs = new std::vector<std::uint16_t>; // kept for the life of the process
        const int n = 1 << m;
        for (int i = 0; i < n; ++i) {
            const unsigned r =
                ((static_cast<unsigned>(kReversedBytes[i & 0xFF]) << 8) | kReversedBytes[(i >> 8) & 0xFF]) >> (16 - m);
            if (static_cast<unsigned>(i) < r) {
                pairs->push_back(static_cast<std::uint16_t>(i));
                pairs->push_back(static_cast<std::uint16_t>(r));
            }
        }
        tables[m].store(pairs, std::memory_order_release);
    }
    return *tables[m].load(std::memory_order_relaxed);
}

} // namespace

void CNumCalc::Fft(float* x, float* y, int n, int direction) const
{
    const int m = PowerOfTwoExponent(n);
    if (m == 0) {
        AfxMessageBox(u" N is not a power of 2 ! \n", MB_OK);
        return;
    }
    int length = n;
    Twiddles computed;
    for (int stage = 1; stage <= m - 1; ++stage) {
        const int quarter = length / 4;
        const Twiddles* t = &computed;
        if (direction == -1 || direction == 1)
            t = &KeptTwiddles(length, direction);
        else
            ComputeTwiddles(computed, length, direction);
        // The blocks of butterfly j start at the same places shifted by j: those
        // of j = 0 (multiples of the length, so that "below n - 1" holds for
        // every j alike) are walked once, each block doing all its j.
        int start = 0;
        int step = 2 * length;
        do {
            for (int i0 = start; i0 < n - 1; i0 += step) {
                if (direction == -1)
                    BlockButterflies<-1>(x, y, i0, quarter, *t);
                else
                    BlockButterflies<1>(x, y, i0, quarter, *t);
            }
            start = 2 * step - length;
            step *= 4;
        } while (start < n - 1);
        length /= 2;
    }

    int start = 0;
    int step = 4;
    do {
        for (int i = start; i < n - 1; i += step) {
            const double x0 = x[i], x1 = x[i + 1], y0 = y[i], y1 = y[i + 1];
            x[i] = static_cast<float>(x0 + x1);
            x[i + 1] = static_cast<float>(x0 - x1);
            y[i] = static_cast<float>(y0 + y1);
            y[i + 1] = static_cast<float>(y0 - y1);
        }
        start = 2 * step - 2;
        step *= 4;
    } while (start < n - 1);

    // Bit reversal: element i trades places with element rev(i), as the counter
    // from 1 stepping j through the reversed order does. Up to 8192 values (64 KiB)
    // the pairs are swapped in place. Beyond, swapping reads and writes lines a
    // half, a quarter... of the array apart, which share cache sets: the values
    // are gathered from a copy and written in order instead.
    if (n <= 8192) {
        const std::vector<std::uint16_t>& pairs = ReversalPairs(m);
        for (std::size_t k = 0; k < pairs.size(); k += 2) {
            std::swap(x[pairs[k]], x[pairs[k + 1]]);
            std::swap(y[pairs[k]], y[pairs[k + 1]]);
        }
    } else {
        const int shift = 16 - m;
        thread_local std::vector<float> copy;
        copy.assign(x, x + n);
        copy.insert(copy.end(), y, y + n);
        const float* cx = copy.data();
        const float* cy = cx + n;
        for (int i = 0; i < n; ++i) {
            const unsigned r =
                ((static_cast<unsigned>(kReversedBytes[i & 0xFF]) << 8) | kReversedBytes[(i >> 8) & 0xFF]) >> shift;
            x[i] = cx[r];
            y[i] = cy[r];
        }
    }

    if (direction == 1)
        for (int i = 0; i < n; ++i) {
            x[i] /= static_cast<float>(n);
            y[i] /= static_cast<float>(n);
        }
}

void CNumCalc::AutoCorrelate(const float* samples, float* output, int n) const
{
    for (int k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (int j = 0; j + k < n; ++j)
            sum += samples[j] * samples[j + k];
        output[k] = sum;
    }
}

float CNumCalc::PeriodToFrequency(int n, float interval) const
{
    return 1000000.0f / (static_cast<float>(n) * interval);
}

float CNumCalc::ComputeSpectrum(const float* samples, float* output, int n, int mode, int* peakIndex) const
{
    if (n > kSpectrumPoints) n = kSpectrumPoints;
    std::vector<float> re(kSpectrumPoints, 0.0f);
    std::vector<float> im(kSpectrumPoints, 0.0f);
    for (int i = 0; i < n; ++i)
        re[i] = samples[i];
    if (mode == 1) {
        std::vector<float> correlated(kSpectrumPoints);
        AutoCorrelate(re.data(), correlated.data(), kSpectrumPoints);
        re.swap(correlated);
    }
    Fft(re.data(), im.data(), kSpectrumPoints, -1);
    for (int k = 0; k < n; ++k) {
        if (mode == 0 || mode == 1) {
            output[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        } else if (std::fabs(re[k]) <= 1e-6f * std::fabs(im[k])) {
            output[k] = im[k] * re[k] > 0.0f ? 90.0f : -90.0f;
        } else {
            output[k] = std::atan(im[k] / re[k]) * 360.0f / 6.2831855f;
        }
    }
    float largest = 0.0f;
    for (int k = 0; k < n; ++k)
        if (output[k] > largest) {
            largest = output[k];
            if (peakIndex) *peakIndex = k;
        }
    return largest;
}
