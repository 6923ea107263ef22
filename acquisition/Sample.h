// CSample: the acquisition thread every testing program starts when its main
// dialog opens. It programs the board from the program's parameter block, and
// for every frame the driver announces it reads both channels, keeps the chosen
// one, smooths it, finds the first arrival and the first half-wave's peak, steers
// gain and delay by itself for the first frames after a start, and posts
// WM_FRAME_READY (1, 0) to m_hNotifyWnd.
//
// Lifecycle (in the main dialog):
//   pSample = (CSample*)AfxBeginThread(RUNTIME_CLASS(CStrengthSample), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
//   pSample->m_hNotifyWnd = GetSafeHwnd();
//   pSample->SetFrameLock(&theApp.m_csFrame);   // not in the flaw program
//   pSample->SetComponent(pComponent);
//   pSample->SetTestPara(&g_TestPara);           // the program's own block
//   pSample->ResumeThread();
// InitInstance programs the board from the block, so the hand-over comes first.
// The thread then lives as long as the process.
//
// One frame cycle: WM_SAMPLE_READ -> AcquireFrame -> WM_FRAME_READY -> the main
// dialog, under the frame lock, calls FillWaveRecord and redraws -> it posts
// WM_SAMPLE_REARM -> OnRearm programs the board again and re-arms both channels.
// Exactly one frame is in flight: the board captures only after the re-arm.
//
// Threads: the message handlers run on the acquisition thread. The UI thread
// calls SetGain, SetDelay, SetBaseline, SetThreshold and RequestAutoReset
// directly, without the frame lock: those fields are atomics and each register
// sequence is made under the register lock (see CSampleThread). FillWaveRecord
// runs on the UI thread under the frame lock, which AcquireFrame holds from
// unpacking to the post of WM_FRAME_READY (the lock is recursive). The parameter
// block is read only as a snapshot taken under CSamplingBlockLock.
//
// Each program starts its own class (CStrengthSample, CFlawSample,
// CCrackSample) that hands over its parameter block; without one the block's
// defaults stand and points are not named. Variants are hooks, not copies: the gain limit
// (m_nGainLimit, 199 in the flaw program), the frame lock (none in the flaw
// program, whose dialog takes it), the wave-start rule of SeekWaveStart
// (m_nWaveStartBelow, IsWaveStartSample), the block's fields (ReadSamplingBlock: trigger mode and
// register-8 setting) and the point's name and distances (FillPointPlace).
#pragma once

#include <atomic>

#include "acquisition/OnsetWindows.h"
#include "acquisition/SampleThread.h"
#include "acquisition/SamplingBlock.h"

class CSonicComponent;
class CSonicPoint;

class CSample : public CSampleThread
{
    DECLARE_DYNCREATE(CSample)
public:
    static constexpr SHORT kMinGain = 2;
    static constexpr SHORT kStartGain = 26;
    static constexpr int kAdjustFrames = 30;

    CSample();
    ~CSample() override;

    // Hand-over before the thread runs (and, while not sampling, later).
    void SetComponent(CSonicComponent* pComponent) { m_pComponent = pComponent; }
    // The application's frame lock; NULL makes AcquireFrame take none.
    void SetFrameLock(CRITICAL_SECTION* pFrameLock) { m_pFrameLock = pFrameLock; }

    // Operator's settings; callable from the UI thread.
    void SetDelay(LONG nDelay);
    LONG GetDelay() const { return m_nDelay; }
    void SetGain(SHORT nGain);
    SHORT GetGain() const { return m_nGain; }
    // Also stores the baseline into the parameter block (under the block lock).
    void SetBaseline(SHORT nBaseline);
    SHORT GetBaseline() const { return m_nBaseline; }
    void SetThreshold(SHORT nThreshold) { m_nThreshold = nThreshold; }
    SHORT GetThreshold() const { return m_nThreshold; }
    // The next ProgramFpga or frame restarts the automatic gain and delay search.
    void RequestAutoReset() { m_bResetRequest = TRUE; }
    void RefreshGainDelay();

    // UI thread, under the frame lock, after WM_FRAME_READY with wParam 1: the
    // current component takes the sampling settings, the point p the newest frame.
    // nPointCounter is the number of points already accepted into the component,
    // nRule the document's regional rule index.
    void FillWaveRecord(CSonicPoint& p, int nPointCounter, int nRule);
    // Arrival time in µs of (delay + onset) samples: the interval enters in tenths
    // of a nanosecond, the product as a 64-bit integer, the quotient in double.
    static float ArrivalTime(LONG nDelay, int nOnset, float fInterval);

    // Board programming and the frame (acquisition thread).
    void ProgramFpga() override;
    void Start() override;
    void Stop() override;
    void AcquireFrame() override;
    void UnpackFrame();
    void SmoothWaveform();
    void AutoAdjust();
    void ResetAutoAdjust();

    // First-arrival detection over samples 0..nCount-1 (nCount <= 4096).
    void DetectFirstArrival();
    void ScanOnset(const USHORT* pSamples, int nCount, SHORT nBaseline, SHORT nThreshold);
    void SeekWaveStart(const USHORT* pSamples, int nCount, SHORT nBaseline);
    void FitWaveStart(const USHORT* pSamples, int nCount, SHORT nBaseline);

    CSonicComponent* m_pComponent;
    std::atomic<LONG> m_nDelay;
    // Delay and gain the newest frame was captured with: the search sets the
    // next frame's before the dialog takes this one.
    std::atomic<LONG> m_nFrameDelay;
    std::atomic<SHORT> m_nFrameGain;
    std::atomic<SHORT> m_nThreshold;
    std::atomic<SHORT> m_nBaseline;
    SHORT m_nOnset;
    SHORT m_nPeakIndex;
    SHORT m_nOnsetMethod;
    SHORT m_nOnsetStatus;
    SHORT m_nPeak;
    WORD m_bAutoAdjust;
    WORD m_bAdjustDone;
    std::atomic<BOOL> m_bResetRequest;
    USHORT* m_pWave; // FPGA_MAX_SAMPLES processed samples
    SHORT m_nFrameCount;

    // Variant hooks.
    SHORT m_nGainLimit; // highest gain of the steps and the search
    // Where SeekWaveStart stops walking back: the first |y| below this (3 in
    // the flaw and crack programs); 0, |y| <= threshold / 10.
    SHORT m_nWaveStartBelow = 0;
    CRITICAL_SECTION* m_pFrameLock;

protected:
    // The program's block's sampling fields, read under CSamplingBlockLock;
    // without a block the defaults. Called on both threads.
    virtual SamplingSnapshot ReadSamplingBlock();
    // Stores the baseline into the block (the caller holds the block lock).
    virtual void StoreBlockBaseline(SHORT nBaseline);
    // Where SeekWaveStart stops walking back (m_nWaveStartBelow).
    virtual BOOL IsWaveStartSample(SHORT y) const;
    // The point's name and distances from the block (nothing without one).
    virtual void FillPointPlace(CSonicPoint& p, int nPointCounter, int nRule);
    // Names the point as CSonicPoint::SetName does; the name is formatted
    // again only when group or point changed since the last call (every frame
    // names the point anew). With FillWaveRecord, on the UI thread.
    void NameShownPoint(CSonicPoint& p, int nGroup, int nPoint);
    // The component's trigger-mode and register-8 words at every frame: fixed
    // 2 and 1 here, the block's settings in the flaw program.
    virtual void FillComponentModes(CSonicComponent& c, const SamplingSnapshot& block);

    void OnRearm(WPARAM wParam, LPARAM lParam);
    void OnGainUp(WPARAM wParam, LPARAM lParam);
    void OnGainDown(WPARAM wParam, LPARAM lParam);
    void OnDelayUp(WPARAM wParam, LPARAM lParam);
    void OnDelayDown(WPARAM wParam, LPARAM lParam);
    void OnThresholdUp(WPARAM wParam, LPARAM lParam);
    void OnThresholdDown(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

    SamplingSnapshot m_snapshot; // acquisition thread only

    // ScanOnset takes the quiet samples before the first loud one a block at a
    // time; off, it steps through every sample as the scan is written down. Both
    // end in the same state: the block skip only saves the time of a late arrival.
    bool m_bSkipQuietBlocks = true;

private:
    const OnsetWindow& CurrentOnsetWindow() const;

    // NameShownPoint's last name.
    bool m_bNamed = false;
    int m_nNamedGroup = 0;
    int m_nNamedPoint = 0;
    char m_szNamed[8] = {};
};
