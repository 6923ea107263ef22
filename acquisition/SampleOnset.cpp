// CSample's first-arrival detection: the scan's state machine, the walk back to
// the wave start and the line fit through the rising edge.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "acquisition/Sample.h"
#include "base/NumericHelpers.h"

namespace
{

// The signed sample: the stored value with the baseline offset, less the 2048
// zero line, as a 16-bit value.
inline SHORT Signed(const USHORT* pSamples, int i, SHORT nBaseline)
{
    return static_cast<SHORT>(pSamples[i] + nBaseline - 2048);
}

inline int Magnitude(SHORT x)
{
    return std::abs(static_cast<int>(x));
}

// Samples looked at together while nothing is armed or counted.
constexpr int kQuietBlock = 16;

// The quiet samples before the first loud one (nothing armed, no loud count)
// change only the overall extreme, the quiet count and the run of equal values:
// the scan takes them a block at a time, which is most of a record with a late
// arrival. Returns the index of the first sample left to the sample-by-sample
// scan: the start of the first block holding a loud sample, or the end.
int SkipQuietBlocks(const USHORT* pSamples, int i, int nCount, SHORT nBaseline, SHORT nThreshold, SHORT& X, SHORT& Q,
                    SHORT& V, SHORT& R, SHORT& current)
{
    while (i + kQuietBlock <= nCount) {
        SHORT block[kQuietBlock];
        int loudest = 0;
        for (int k = 0; k < kQuietBlock; ++k) {
            block[k] = Signed(pSamples, i + k, nBaseline);
            loudest = std::max(loudest, Magnitude(block[k]));
        }
        if (loudest >= nThreshold) break;
        // The first sample of the block above the extreme so far becomes it.
        if (loudest > Magnitude(X)) {
            int k = 0;
            while (Magnitude(block[k]) != loudest)
                ++k;
            X = block[k];
        }
        Q = static_cast<SHORT>(Q + kQuietBlock);
        const SHORT last = block[kQuietBlock - 1];
        int run = 1;
        while (run < kQuietBlock && block[kQuietBlock - 1 - run] == last)
            ++run;
        if (run < kQuietBlock)
            R = static_cast<SHORT>(run);
        else
            R = static_cast<SHORT>(last == V ? R + kQuietBlock : kQuietBlock);
        V = last;
        current = last;
        i += kQuietBlock;
    }
    return i;
}

} // namespace

const OnsetWindow& CSample::CurrentOnsetWindow() const
{
    return OnsetWindowForIndex(IntervalToIndex(m_fInterval));
}

BOOL CSample::IsWaveStartSample(SHORT y) const
{
    if (m_nWaveStartBelow > 0) return Magnitude(y) < m_nWaveStartBelow;
    return Magnitude(y) <= m_nThreshold / 10;
}

void CSample::DetectFirstArrival()
{
    int n = m_nSampleCount;
    if (n > FPGA_MAX_SAMPLES) n = FPGA_MAX_SAMPLES;
    ScanOnset(m_pWave, n, m_nBaseline, m_nThreshold);
    if (m_nOnsetStatus == 1) {
        // Method 0 walks back and falls back to the line fit when the walk finds
        // no start; method 1 fits only.
        if (m_nOnsetMethod == 0) SeekWaveStart(m_pWave, n, m_nBaseline);
        if (m_nOnsetMethod == 1 || m_nOnsetStatus == 0) FitWaveStart(m_pWave, n, m_nBaseline);
    }
    // A frame without an arrival shows its arrival at the end of the record.
    if (m_nOnset == 0) m_nOnset = static_cast<SHORT>(n);
}

void CSample::ScanOnset(const USHORT* pSamples, int nCount, SHORT nBaseline, SHORT nThreshold)
{
    const int W = CurrentOnsetWindow().nQuiet;
    SHORT L = 0;    // loud count
    SHORT Q = 0;    // quiet count
    bool S = false; // in the signal: the first half-wave has ended
    bool A = false; // armed: inside the first half-wave
    SHORT M = 0;    // half-wave maximum magnitude
    SHORT J = 0;    // its index
    SHORT X = 0;    // overall extreme
    SHORT previous = 0;
    SHORT current = 0;
    SHORT V = 0; // last quiet value
    SHORT R = 1; // repeats of V
    SHORT nStatus = 0;
    int nOnset = 0;
    int nPeak = 0;
    int nPeakIndex = 0;

    bool bStopped = false;
    int i = 0;
    // Below this index the block skip found a loud sample: scan one by one.
    int nOneByOne = 0;
    for (; i < nCount; ++i) {
        if (m_bSkipQuietBlocks && !S && !A && L == 0 && i >= nOneByOne) {
            i = SkipQuietBlocks(pSamples, i, nCount, nBaseline, nThreshold, X, Q, V, R, current);
            nOneByOne = i + kQuietBlock;
            if (i >= nCount) break;
        }
        previous = current;
        current = Signed(pSamples, i, nBaseline);
        if (Magnitude(current) > Magnitude(X)) X = current;
        if (Magnitude(current) < nThreshold) {
            // The first quiet sample after the first loud run ends the first
            // half-wave and is not counted.
            if (S)
                ++L;
            else if (A) {
                A = false;
                S = true;
            }
            ++Q;
            if (current == V)
                ++R;
            else {
                R = 1;
                V = current;
            }
            // W quiet samples that are not one flat run discard the search so far.
            if (Q >= W && R < W) {
                L = 0;
                M = 0;
                A = false;
                S = false;
            }
        } else {
            if (static_cast<int>(previous) * current < 0 && !S && A) S = true;
            if (!S) {
                if (!A) {
                    A = true;
                    M = 0;
                }
                if (Magnitude(current) > M) {
                    M = static_cast<SHORT>(Magnitude(current));
                    J = static_cast<SHORT>(i);
                }
            }
            Q = 0;
            ++L;
            if (L >= 4 * W) {
                nStatus = 1;
                bStopped = true;
                break;
            }
        }
    }

    bool bFinished = false;
    if (!bStopped) {
        if (S)
            nStatus = 1;
        else {
            nStatus = 0;
            nPeak = X;
            bFinished = true;
        }
    }
    if (!bFinished && i - L <= 8) {
        nStatus = -1;
        nPeak = X;
        bFinished = true;
    }
    if (!bFinished) {
        nOnset = i - L;
        const SHORT y0 = Signed(pSamples, J, nBaseline);
        int P = Magnitude(y0);
        int K = J;
        bool bEnded = false;
        for (int j = J; j < nCount; ++j) {
            const SHORT x = Signed(pSamples, j, nBaseline);
            if (static_cast<int>(x) * y0 < 0) {
                nPeak = y0 < 0 ? -P : P;
                nPeakIndex = K;
                bEnded = true;
                break;
            }
            if (Magnitude(x) > P) {
                P = Magnitude(x);
                K = j;
            }
        }
        if (!bEnded) {
            nPeak = 0;
            nPeakIndex = 0;
        }
    }

    if (nPeak < -2048) nPeak = -2048;
    if (nPeak > 2047) nPeak = 2047;
    m_nOnset = static_cast<SHORT>(nOnset);
    m_nPeakIndex = static_cast<SHORT>(nPeakIndex);
    m_nPeak = static_cast<SHORT>(nPeak);
    m_nOnsetStatus = nStatus;
}

void CSample::SeekWaveStart(const USHORT* pSamples, int nCount, SHORT nBaseline)
{
    const int o = m_nOnset;
    if (o < 0 || o >= nCount) return;
    int nLimit = 3 * CurrentOnsetWindow().nFit;
    if (nLimit > o) nLimit = o;
    const SHORT y0 = Signed(pSamples, o, nBaseline);
    int j = o;
    int nSteps = 0;
    for (;;) {
        --j;
        if (j < 0) {
            m_nOnsetStatus = 0;
            return;
        }
        const SHORT y = Signed(pSamples, j, nBaseline);
        if (IsWaveStartSample(y)) {
            m_nOnset = static_cast<SHORT>(j);
            m_nOnsetStatus = 1;
            return;
        }
        if (static_cast<int>(y) * y0 < 0) {
            m_nOnset = static_cast<SHORT>(j + 1);
            m_nOnsetStatus = 1;
            return;
        }
        if (++nSteps >= nLimit) {
            m_nOnsetStatus = 0;
            return;
        }
    }
}

void CSample::FitWaveStart(const USHORT* pSamples, int nCount, SHORT nBaseline)
{
    const int o = m_nOnset;
    if (o < 0 || o >= nCount) return;
    const int F = CurrentOnsetWindow().nFit;
    int m = m_nPeakIndex - o + 1;
    if (m >= F) m = F;
    if (m <= 0) m = 1;
    if (o + m > nCount) m = nCount - o;

    float fSumT = 0.0f;
    float fSumV = 0.0f;
    for (int t = 0; t < m; ++t) {
        fSumT += static_cast<float>(t);
        fSumV += static_cast<float>(Signed(pSamples, o + t, nBaseline));
    }
    const float tm = fSumT / static_cast<float>(m);
    const float vm = fSumV / static_cast<float>(m);
    float Sxx = 0.0f;
    float Sxy = 0.0f;
    for (int t = 0; t < m; ++t) {
        const float dt = static_cast<float>(t) - tm;
        Sxx += dt * dt;
        Sxy += dt * (static_cast<float>(Signed(pSamples, o + t, nBaseline)) - vm);
    }
    if (std::fabs(static_cast<double>(Sxx)) < 0.0001 || std::fabs(static_cast<double>(Sxy)) < 0.0001) return;

    const float k = Sxy / Sxx;
    const float c = (vm - k * tm) / k;
    // The line crosses zero at t = -c. Its own rounding: a first decimal of 5 or
    // more rounds up, a negative c is cut toward zero.
    if (!std::isfinite(c) || std::fabs(c) > 32767.0f) return;
    int s = static_cast<int>(c);
    const float d = std::trunc(10.0f * c) / 10.0f;
    if (d - static_cast<float>(s) > 0.499) ++s;
    // A flat fit can put the crossing far outside the record; the arrival stays
    // a sample the record holds.
    int nOnset = o - s;
    if (nOnset < 0) nOnset = 0;
    if (nOnset > nCount - 1) nOnset = nCount - 1;
    m_nOnset = static_cast<SHORT>(nOnset);
    m_nOnsetStatus = 1;
}
