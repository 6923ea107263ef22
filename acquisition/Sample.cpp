/*
 * The acquisition thread's side of CSample: board programming, the per-frame path and the
 * automatic gain and delay search. ProgramFpga takes a limited snapshot of the parameter block and
 * writes it, with the current delay and gain, into the board registers. AcquireFrame reads a frame
 * and, under the frame lock, records the delay and gain it was captured with, copies the chosen
 * channel into m_pWave, smooths it, detects the first arrival, steers the search and posts
 * WM_FRAME_READY. FillWaveRecord then copies that state into a point on the UI thread. Register
 * writes from either thread are bracketed by LockRegisters and UnlockRegisters.
 */
#include "acquisition/Sample.h"

#include <cmath>
#include <cstring>

#include "acquisition/SampleMessages.h"
#include "base/NumericHelpers.h"
#include "platform/ui/WindowApi.h"
#include "records/SonicComponent.h"
#include "records/SonicPoint.h"

IMPLEMENT_DYNCREATE(CSample, CSampleThread)

BEGIN_MESSAGE_MAP(CSample, CSampleThread)
ON_THREAD_MESSAGE(WM_SAMPLE_REARM, OnRearm)
ON_THREAD_MESSAGE(WM_SAMPLE_GAIN_UP, OnGainUp)
ON_THREAD_MESSAGE(WM_SAMPLE_GAIN_DOWN, OnGainDown)
ON_THREAD_MESSAGE(WM_SAMPLE_DELAY_UP, OnDelayUp)
ON_THREAD_MESSAGE(WM_SAMPLE_DELAY_DOWN, OnDelayDown)
ON_THREAD_MESSAGE(WM_SAMPLE_THRESHOLD_UP, OnThresholdUp)
ON_THREAD_MESSAGE(WM_SAMPLE_THRESHOLD_DOWN, OnThresholdDown)
END_MESSAGE_MAP()

namespace
{

constexpr SHORT kSampleDefaultThreshold = 192;
constexpr SHORT kDefaultGainLimit = 200;
constexpr SHORT kMaxThreshold = 2048;
constexpr SHORT kMinThreshold = 64;
constexpr SHORT kThresholdStep = 32;
constexpr float kDelayStep = 10.0f;

// The automatic search.
constexpr LONG kDelayForward = 896; // arrival before the record: move later
constexpr LONG kDelayBack = 50;     // signal fills the record's start: move earlier
constexpr SHORT kGainStepNoSignal = 4;
// AutoAdjust compares the peak divided by 16, so 56 means about 896 counts, and the tolerance of
// 16 accepts 40 through 72, a peak magnitude of about 640 to 1167.
constexpr int kTargetLevel = 56; // first peak in units of 16 counts
constexpr int kLevelTolerance = 16;
constexpr LONG kTimedOutDelay = 188; // behind -q when the search gives up
// With 1024 samples the quarter is 256 and the half 512; with 512 samples or fewer both are 0.
constexpr int kShortRecord = 512;    // no quarter or half offset up to this

// Arrival time: the interval in tenths of a nanosecond.
constexpr double kIntervalScale = 10000.0;

// The board programming clears the first 4096 bytes of the processed samples.
constexpr std::size_t kClearedWaveBytes = 4096;

// Clamps a 64-bit sum to the LONG range, so delay arithmetic near the limits sticks at the limit
// instead of wrapping.
LONG SaturateToLong(long long v)
{
    if (v > 0x7FFFFFFFLL) return 0x7FFFFFFF;
    if (v < -0x7FFFFFFFLL - 1) return -0x7FFFFFFF - 1;
    return static_cast<LONG>(v);
}

// 2147483647.0f rounds up to 2^31, so the >= test also catches every float just beyond LONG's
// range; NaN becomes 0.
LONG SaturateToLong(float v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return 0x7FFFFFFF;
    if (v <= -2147483648.0f) return -0x7FFFFFFF - 1;
    return static_cast<LONG>(v);
}

int RecordQuarter(int nSamples)
{
    return nSamples > kShortRecord ? nSamples / 4 : 0;
}
int RecordHalf(int nSamples)
{
    return nSamples > kShortRecord ? nSamples / 2 : 0;
}

} // namespace

// m_pWave is zero-filled at FPGA_MAX_SAMPLES entries and owned here; the destructor frees it.
CSample::CSample()
    : m_pComponent(nullptr), m_nDelay(0), m_nFrameDelay(0), m_nFrameGain(kStartGain),
      m_nThreshold(kSampleDefaultThreshold), m_nBaseline(0), m_nOnset(0), m_nPeakIndex(0), m_nOnsetMethod(0),
      m_nOnsetStatus(0), m_nPeak(0), m_bAutoAdjust(1), m_bAdjustDone(0), m_bResetRequest(FALSE),
      m_pWave(new USHORT[FPGA_MAX_SAMPLES]()), m_nFrameCount(0), m_nGainLimit(kDefaultGainLimit), m_pFrameLock(nullptr)
{
    m_hNotifyWnd = nullptr;
    m_nGain = kStartGain;
}

CSample::~CSample()
{
    delete[] m_pWave;
}

// The base class has no block, so both threads get the defaults and nothing is locked.
SamplingSnapshot CSample::ReadSamplingBlock()
{
    // Without a block the defaults stand; m_snapshot belongs to the acquisition
    // thread and is not read here, since the UI thread calls this too.
    return SamplingSnapshot{};
}

void CSample::StoreBlockBaseline(SHORT) {}

void CSample::ProgramFpga()
{
    // The UI thread may still be copying the last frame; the clear waits for it.
    if (m_pFrameLock != nullptr) EnterCriticalSection(m_pFrameLock);
    // 4096 bytes are the first 2048 samples; samples beyond a shorter frame's count keep these
    // zeros.
    std::memset(m_pWave, 0, kClearedWaveBytes);
    if (m_pFrameLock != nullptr) LeaveCriticalSection(m_pFrameLock);

    // exchange clears the flag as it reads it, so one request resets the search exactly once,
    // before the registers below are written.
    if (m_bResetRequest.exchange(FALSE)) ResetAutoAdjust();

    // The fresh snapshot is passed with the previous one to LimitSnapshot; m_nSampleCount is set
    // from the result before the length register, and UnpackFrame and the detection use it.
    m_snapshot = LimitSnapshot(ReadSamplingBlock(), m_snapshot);
    m_nBaseline = m_snapshot.nBaseline;
    SetReg8C(1);
    SetInterval(m_snapshot.fInterval);
    m_nSampleCount = m_snapshot.nSampleLength;
    SetLength(m_snapshot.nSampleLength);
    SetVoltage(m_snapshot.nVoltage);
    SetReg08(m_snapshot.nReg08);
    SetMode(m_snapshot.nMode);

    LockRegisters();
    SetDelay1(m_nDelay);
    SetDelay2(m_nDelay);
    UnlockRegisters();
    LockRegisters();
    SetGainA(static_cast<USHORT>(m_nGain.load()));
    SetGainB(static_cast<USHORT>(m_nGain.load()));
    UnlockRegisters();
}

// Each start restarts the search at delay 0 and kStartGain on the next programming.
void CSample::Start()
{
    RequestAutoReset();
    CSampleThread::Start();
}

void CSample::Stop()
{
    CSampleThread::Stop();
}

void CSample::OnRearm(WPARAM, LPARAM)
{
    ProgramFpga();
    ClearChannels();
}

// Field and both delay registers change inside one register lock, so the two threads never
// interleave half an update.
void CSample::SetDelay(LONG nDelay)
{
    LockRegisters();
    m_nDelay = nDelay;
    SetDelay1(nDelay);
    SetDelay2(nDelay);
    UnlockRegisters();
}

void CSample::SetGain(SHORT nGain)
{
    LockRegisters();
    m_nGain = nGain;
    SetGainA(static_cast<USHORT>(nGain));
    SetGainB(static_cast<USHORT>(nGain));
    UnlockRegisters();
}

void CSample::SetBaseline(SHORT nBaseline)
{
    m_nBaseline = nBaseline;
    CSamplingBlockLock lock;
    StoreBlockBaseline(nBaseline);
}

void CSample::RefreshGainDelay()
{
    LockRegisters();
    SetGainA(static_cast<USHORT>(m_nGain.load()));
    SetGainB(static_cast<USHORT>(m_nGain.load()));
    SetDelay1(m_nDelay);
    SetDelay2(m_nDelay);
    SetReg8C(1);
    UnlockRegisters();
}

// Zeroing the frame count reopens the kAdjustFrames window of automatic steps.
void CSample::ResetAutoAdjust()
{
    SetDelay(0);
    m_bAutoAdjust = 1;
    m_nFrameCount = 0;
    SetGain(kStartGain);
    m_bAdjustDone = 0;
}

void CSample::AcquireFrame()
{
    ReadFrame();
    if (m_pFrameLock != nullptr) EnterCriticalSection(m_pFrameLock);
    // Copied before AutoAdjust changes the settings for the next frame, so FillWaveRecord reports
    // what this frame was captured with.
    m_nFrameDelay = m_nDelay.load();
    m_nFrameGain = m_nGain.load();
    UnpackFrame();
    DetectFirstArrival();
    AutoAdjust();
    if (m_bResetRequest.exchange(FALSE)) ResetAutoAdjust();
    m_nFrameCount = static_cast<SHORT>(m_nFrameCount + 1);
    // Posted while the lock is still held; FillWaveRecord, which runs under the same lock, cannot
    // start before the frame is complete.
    PostMessage(m_hNotifyWnd, WM_FRAME_READY, 1, 0);
    if (m_pFrameLock != nullptr) LeaveCriticalSection(m_pFrameLock);
}

void CSample::UnpackFrame()
{
    // Channel 1 takes the A data, any other value the B data.
    AttachFrame(m_pFrame, m_snapshot.nChannel == 1 ? m_pRawA : m_pRawB);
    DWORD nCount = m_nSampleCount;
    if (nCount > FPGA_MAX_SAMPLES) nCount = FPGA_MAX_SAMPLES;
    // The copy is bounded by the sample count, the buffer size and the words read less 2.
    if (nCount > m_nReadWords - 2) nCount = m_nReadWords - 2;
    std::memcpy(m_pWave, m_pFrame->pSamples, nCount * sizeof(USHORT));
    SmoothWaveform();
}

void CSample::SmoothWaveform()
{
    int n = m_nSampleCount;
    if (n > FPGA_MAX_SAMPLES) n = FPGA_MAX_SAMPLES;
    if (n <= 0) return;
    USHORT* wave = m_pWave;
    // Samples are centred on 2048 for the filter and clamped back to 0..4095 on writing.
    auto centred = [wave](int i) { return static_cast<int>(wave[i]) - 2048; };
    auto put = [wave](int i, int y) {
        const int v = y + 2048;
        wave[i] = static_cast<USHORT>(v < 0 ? 0 : (v > 4095 ? 4095 : v));
    };
    // Records under 5 samples are only clamped.
    if (n < 5) {
        for (int i = 0; i < n; ++i)
            put(i, centred(i));
        return;
    }
    // In place: y[i-1] and y[i-2] are already smoothed when y[i] is computed. The
    // window of five values stays in registers and each value is written back
    // once it is final, two places behind the one being smoothed.
    int a = centred(0), b = centred(1), c = centred(2), d = centred(3);
    for (int i = 2; i <= n - 3; ++i) {
        const int e = centred(i + 2);
        // A five-point quadratic smoothing with weights -3, 12, 17, 12, -3 over 35; a flat run of
        // 35 gives (595 + 840 - 210) / 35 = 35 unchanged, and integer division cuts toward zero.
        // The first two and last two samples are written unsmoothed.
        const int smoothed = (17 * c + 12 * (b + d) - 3 * (a + e)) / 35;
        put(i - 2, a);
        a = b;
        b = smoothed;
        c = d;
        d = e;
    }
    put(n - 4, a);
    put(n - 3, b);
    put(n - 2, c);
    put(n - 1, d);
}

void CSample::AutoAdjust()
{
    // After 30 frames the search stops stepping; the timeout branch below then sets the final
    // delay.
    if (m_nFrameCount >= kAdjustFrames) m_bAutoAdjust = 0;
    if (m_bAdjustDone == 1) return;
    const int nSamples = m_nSampleCount;
    const int q = RecordQuarter(nSamples);
    const int h = RecordHalf(nSamples);
    const LONG nDelay = m_nDelay;

    if (m_bAutoAdjust) {
        // With a positive interval this holds when delay + onset + quarter is zero or negative, so
        // the record starts too early and the delay moves 896 later.
        if (static_cast<float>(static_cast<long long>(nDelay) + m_nOnset + q) * m_fInterval.load() < 1e-8) {
            SetDelay(SaturateToLong(static_cast<long long>(nDelay) + kDelayForward));
            return;
        }
        if (m_nOnsetStatus == 1) {
            const int a = std::abs(static_cast<int>(m_nPeak * 0.0625f));
            if (std::abs(static_cast<int>(a - 56.0)) <= kLevelTolerance) {
                // Places the onset half a record in: onset 300, delay 0 and 1024 samples give a
                // delay of 300 - 512 = -212.
                SetDelay(SaturateToLong(static_cast<long long>(m_nOnset) + nDelay - h));
                m_bAdjustDone = 1;
                return;
            }
            int nGain;
            // A peak under 16 in magnitude also truncates to 0 and takes this branch.
            if (a == 0) {
                // A peak scan that ran to the end of the record: the weakest
                // signal, so the largest step, which the limit then bounds.
                nGain = m_nGainLimit;
            } else {
                // The step is trunc(51 log10(a / 56)): a = 112 gives 15, lowering gain 26 to 11; a
                // = 28 gives -15, raising it to 41.
                const auto nStep = static_cast<SHORT>(static_cast<int>(51.0 * std::log10(a / double(kTargetLevel))));
                nGain = m_nGain - nStep;
            }
            if (nGain <= kMinGain) nGain = kMinGain;
            if (nGain > m_nGainLimit) nGain = m_nGainLimit;
            SetGain(static_cast<SHORT>(nGain));
            return;
        }
        // Status -1 means the scan put the arrival in the first 8 samples; the delay moves 50
        // earlier but not below minus the quarter record.
        if (m_nOnsetStatus == -1) {
            long long d = static_cast<long long>(nDelay) - kDelayBack;
            if (d < -q) d = -q;
            SetDelay(SaturateToLong(d));
            return;
        }
        // No arrival found: gain rises by 4 per frame up to the limit.
        int nGain = m_nGain + kGainStepNoSignal;
        if (nGain > m_nGainLimit) nGain = m_nGainLimit;
        SetGain(static_cast<SHORT>(nGain));
        return;
    }
    if (m_nFrameCount >= kAdjustFrames) {
        // With 1024 samples the delay ends at -256 - 188 = -444.
        SetDelay(-q - kTimedOutDelay);
        m_bAdjustDone = 1;
    }
}

void CSample::OnGainUp(WPARAM, LPARAM)
{
    const SHORT nGain = m_nGain;
    if (nGain < m_nGainLimit) SetGain(static_cast<SHORT>(nGain + 1));
}

void CSample::OnGainDown(WPARAM, LPARAM)
{
    const SHORT nGain = m_nGain;
    // Steps down by one and clamps at kMinGain.
    if (nGain > kMinGain) SetGain(static_cast<SHORT>(nGain - 1 > kMinGain ? nGain - 1 : kMinGain));
}

// The sum is formed in float, as the operator's steps always were.
void CSample::OnDelayUp(WPARAM, LPARAM)
{
    SetDelay(SaturateToLong(static_cast<float>(m_nDelay) + kDelayStep));
}
void CSample::OnDelayDown(WPARAM, LPARAM)
{
    SetDelay(SaturateToLong(static_cast<float>(m_nDelay) - kDelayStep));
}

void CSample::OnThresholdUp(WPARAM, LPARAM)
{
    const SHORT t = m_nThreshold;
    if (t < kMaxThreshold) m_nThreshold = static_cast<SHORT>(t + kThresholdStep);
}

void CSample::OnThresholdDown(WPARAM, LPARAM)
{
    const SHORT t = m_nThreshold;
    if (t > kMinThreshold) m_nThreshold = static_cast<SHORT>(t - kThresholdStep);
}

// Interval 0.1 gives k = 1000; delay 100 and onset 50 give 150 × 1000 / 10000 = 15.0.
float CSample::ArrivalTime(LONG nDelay, int nOnset, float fInterval)
{
    const long long k = std::llround(static_cast<double>(fInterval) * kIntervalScale);
    const long long nProduct = (static_cast<long long>(nDelay) + nOnset) * k;
    return static_cast<float>(nProduct / kIntervalScale);
}

void CSample::FillPointPlace(CSonicPoint&, int, int) {}

// Formats the name only when group or point changes; otherwise it copies the cached name.
void CSample::NameShownPoint(CSonicPoint& p, int nGroup, int nPoint)
{
    if (!m_bNamed || nGroup != m_nNamedGroup || nPoint != m_nNamedPoint) {
        CSonicPoint::FormatName(m_szNamed, nGroup, nPoint);
        m_nNamedGroup = nGroup;
        m_nNamedPoint = nPoint;
        m_bNamed = true;
    }
    std::memcpy(p.m_szName, m_szNamed, sizeof p.m_szName);
}

void CSample::FillComponentModes(CSonicComponent& c, const SamplingSnapshot&)
{
    c.m_nAcqMode = 2;
    c.m_nAcqFlag = 1;
}

// Runs on the UI thread and takes its own block snapshot, since m_snapshot belongs to the
// acquisition thread.
void CSample::FillWaveRecord(CSonicPoint& p, int nPointCounter, int nRule)
{
    const SamplingSnapshot block = ReadSamplingBlock();
    if (m_pComponent != nullptr) {
        FillComponentModes(*m_pComponent, block);
        m_pComponent->m_nChannel = block.nChannel;
        m_pComponent->m_nThreshold = static_cast<WORD>(m_nThreshold.load());
        m_pComponent->m_nVoltage = block.nVoltage;
    }

    FillPointPlace(p, nPointCounter, nRule);
    const LONG nDelay = m_nFrameDelay;
    const SHORT nGain = m_nFrameGain;
    // Uses the frame's captured delay and gain, not the current ones, which the search may already
    // have moved.
    p.m_fArrivalTime = ArrivalTime(nDelay, m_nOnset, m_fInterval);
    p.m_fSoundTime = p.m_fArrivalTime - block.fZeroTime;
    p.m_fAmplitude = AmplitudeToDecibels(nGain, m_nPeak, 1);
    p.m_fFrequency = 0.0f;
    p.m_nValid = 1;
    p.m_bManualPick = 0;
    p.m_nGain = static_cast<WORD>(nGain);
    p.m_nOnset = static_cast<WORD>(m_nOnset);
    p.m_nPeak = m_nPeak;
    p.m_nPickIndex = 0;
    p.m_nPickAmplitude = 0;
    p.m_nBaseline = m_nBaseline;
    // The delay is narrowed to SHORT in the point.
    p.m_nDelay = static_cast<SHORT>(nDelay);

    int n = m_nSampleCount;
    if (n > FPGA_MAX_SAMPLES) n = FPGA_MAX_SAMPLES;
    p.m_nSampleCount = static_cast<SHORT>(n);
    p.m_nSpare = 0;
    // Releases the old sample storage before sizing the array to exactly n and copying the
    // processed wave.
    p.m_arrSamples.RemoveAll();
    p.m_arrSamples.FreeExtra();
    p.m_arrSamples.SetSize(n);
    std::memcpy(p.m_arrSamples.GetData(), m_pWave, static_cast<std::size_t>(n) * sizeof(USHORT));
}
