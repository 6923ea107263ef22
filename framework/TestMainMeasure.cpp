// CTestMainDlg, measuring: the acquisition thread's start, Save, the frames it
// reports and the zero-time calibration run, shared by the programs; what a
// point is and where a component keeps it are the program's (AdvancePoint,
// StoreZeroTime and the other hooks).
#include <cstring>

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/DataNames.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/PromptReSample.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/base/CTime.h"
#include "platform/ui/WindowApi.h"
#include "records/SonicFile.h"

namespace
{

SHORT State()
{
    return g_UiState.m_nSampleState;
}

CString LangMessage(int n)
{
    return LoadLangMessage(n, g_UiState.m_strLangFile);
}

} // namespace

void CTestMainDlg::StartSampleThread(CRuntimeClass* pThreadClass)
{
    SelectCurrentComponent();
    auto* sample = static_cast<CSample*>(AfxBeginThread(pThreadClass, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (sample != nullptr) {
        m_pSample = sample;
        m_nSampleThreadId = sample->m_nThreadID;
        sample->m_hNotifyWnd = GetSafeHwnd();
        sample->SetFrameLock(&theApp.m_csFrame);
        sample->SetComponent(m_pComponent);
        GiveSampleBlock(*sample);
        sample->ResumeThread();
    }
    // The view's drags reach the thread (none when it could not be made).
    if (m_pWaveView) m_pWaveView->m_pSample = m_pSample;
}

void CTestMainDlg::HandOverComponent()
{
    if (m_pSample) {
        m_pSample->SetComponent(m_pComponent);
        GiveSampleBlock(*m_pSample);
    }
    if (m_pWaveView) m_pWaveView->m_pComponent = m_pComponent;
}

BOOL CTestMainDlg::PointNamed(int n) const
{
    if (!m_pWaveView || !m_pWaveView->m_pPoint) return FALSE;
    CSonicPoint named;
    NamePoint(named, n);
    return std::strncmp(m_pWaveView->m_pPoint->m_szName, named.m_szName, sizeof named.m_szName) == 0;
}

BOOL CTestMainDlg::ComponentFull()
{
    SelectCurrentComponent();
    return m_pComponent && m_pComponent->m_nPointCount >= PointCapacity() ? TRUE : FALSE;
}

BOOL CTestMainDlg::RefuseCursorReading()
{
    // The view's record may hold the frame that stopped a full run, or a point
    // of it shown again: either would overwrite a stored point. Asked first, so
    // that every pick a full component refuses says why, whichever point shows.
    if (ComponentFull()) {
        ShowMessage(LangMessage(153));
        return TRUE;
    }
    // A point the operator fixed by hand keeps its reading and its mark.
    return IsShownPointLocked();
}

LRESULT CTestMainDlg::OnCursorReading(WPARAM wParam, LPARAM lParam)
{
    if (!RefuseCursorReading()) return OnWavePick(wParam, lParam);
    // The view took the cursor's reading into its record before asking: the
    // shown point goes back into it, so that nothing shows or is later stored
    // from the refused reading.
    const int shown = g_UiState.m_nShownPoint;
    if (shown >= 1 && shown <= GetCurrentPointCount()) CTestMainDlg::ShowPoint(shown);
    return 0;
}

BOOL CTestMainDlg::BlankCountsPoint(int n) const
{
    switch (State()) {
    case kSampling:
    case kRetesting:
        return g_UiState.m_nPointCounter + 1 == n;
    case kIdle:
        return PointNamed(n);
    default:
        return FALSE;
    }
}

BOOL CTestMainDlg::HoldBlankForWaitingReading()
{
    if ((State() != kSampling && State() != kRetesting) || m_bAcceptNext != 1) return FALSE;
    ++m_nBlanksHeld;
    return TRUE;
}

void CTestMainDlg::CountHeldBlanks()
{
    while (m_nBlanksHeld > 0 && m_bAcceptNext == 0) {
        --m_nBlanksHeld;
        OnAcceptPoint(0, 0);
    }
}

BOOL CTestMainDlg::RefuseRunWithoutBoard()
{
    if (!m_pSample || !m_pSample->BoardMissing()) return FALSE;
    ::MessageBox(GetSafeHwnd(), CSampleThread::kNoBoardNotice, CSampleThread::kNoBoardCaption, MB_OK);
    return TRUE;
}

void CTestMainDlg::TakeUpPointCounter()
{
    SelectCurrentComponent();
    g_UiState.m_nPointCounter = m_pComponent ? m_pComponent->m_nPointCount : 0;
}

void CTestMainDlg::ToggleSampling()
{
    if (State() != kIdle) {
        StopSamplingRun();
        FinishMeasuring(g_UiState.m_nPointCounter);
        return;
    }
    TakeUpPointCounter();
    const int counter = g_UiState.m_nPointCounter;
    if (counter != 0) {
        // Measuring goes on after the last stored point.
        g_UiState.m_nShownPoint = static_cast<SHORT>(counter);
        RefreshMeasuring(counter, counter + 1);
    } else {
        StartNewComponent();
    }
    PostToSampler(WM_SAMPLE_START, 1, 1);
    g_UiState.m_nSampleState = kSampling;
}

void CTestMainDlg::ToggleRetest()
{
    if (State() != kIdle) {
        StopSamplingRun();
        FinishMeasuring(g_UiState.m_nShownPoint);
        RetestStopped();
        return;
    }
    g_UiState.m_nShownPoint = static_cast<SHORT>(g_UiState.m_nPointCounter + 1);
    RefreshMeasuring(g_UiState.m_nShownPoint, g_UiState.m_nShownPoint);
    PostToSampler(WM_SAMPLE_START, 1, 1);
    g_UiState.m_nSampleState = kRetesting;
    // Re-arming restarts a blink still running from an earlier re-test.
    SetTimer(kRetestBlinkTimer, kRetestBlinkPeriod, nullptr);
}

void CTestMainDlg::RetestStopped() {}

void CTestMainDlg::AskToStartRetest(const RetestCounts& counts, int nStored)
{
    if (RefuseRunWithoutBoard()) return;
    // The re-test starts at the point shown.
    g_UiState.m_nPointCounter = g_UiState.m_nShownPoint - 1;
    CPromptReSample dlg(counts);
    if (dlg.DoModal() != IDOK) {
        g_UiState.m_nPointCounter = nStored;
        return;
    }
    g_UiState.m_bRetesting = 1;
    OnSample();
}

BOOL CTestMainDlg::AskToEndRetest(const RetestCounts& counts, int nStored)
{
    CPromptReSample dlg(counts);
    if (dlg.DoModal() != IDOK) return FALSE;
    g_UiState.m_bRetesting = 0;
    g_UiState.m_nPointCounter = nStored;
    return TRUE;
}

void CTestMainDlg::FinishMeasuring(int n)
{
    if (n < 1) return;
    if (g_UiState.m_bDataTaken == 1 && g_UiState.m_bModified) {
        ShowRunResults(n);
        SaveComponentFile();
    } else {
        ShowUnchangedRun(n);
    }
    UpdateWaveInfo();
}

void CTestMainDlg::ShowUnchangedRun(int) {}

void CTestMainDlg::AdvancePoint()
{
    m_bAcceptNext = 0;
    SelectCurrentComponent();
    if (!m_pComponent) return;
    int& counter = g_UiState.m_nPointCounter;
    if (State() == kSampling || State() == kRetesting) {
        if (State() == kSampling && counter == 0) TakingFirstPoint();
        ++counter;
        StorePoint(counter);
        SelectCurrentComponent();
        const int last = m_pComponent->m_nPointCount;
        const bool caughtUp = m_bRetestEndsPastLastPoint ? counter >= last : counter == last;
        if (g_UiState.m_bRetesting && caughtUp) {
            // The re-test has reached the last measured point: measuring goes on
            // as normal sampling.
            g_UiState.m_nSampleState = kSampling;
            g_UiState.m_bRetesting = 0;
        }
    }
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bModified = 1;
    if (counter <= 0) return;
    const bool ahead = State() == kRetesting && counter < m_pComponent->m_nPointCount;
    g_UiState.m_nShownPoint = static_cast<SHORT>(ahead ? counter + 1 : counter);
    ShowTakenPoint(g_UiState.m_nShownPoint, counter);
}

void CTestMainDlg::TakingFirstPoint() {}

void CTestMainDlg::ShowTakenPoint(int nPoint, int nCounter)
{
    RefreshMeasuring(nPoint, nCounter + 1);
}

void CTestMainDlg::StampInstrumentTexts(CSonicHeader& header, const InstrumentFields& fields)
{
    // The casting date lies four weeks before the test date.
    constexpr LONG kCastingDaysBack = 28;
    constexpr const TCHAR* kDateFormat = u"%Y年%m月%d日";
    CopyToGbkField(header.m_szSpareTexts[CSonicHeader::kSpareTexts - 1], sizeof header.m_szSpareTexts[0],
                   g_SysPara.strProduceCompany);
    const CString* texts[5] = {&g_SysPara.strDeviceType, &g_SysPara.strDeviceSerialNum, &g_SysPara.strCertification,
                               &g_SysPara.strTestMan, &g_SysPara.strTestCard};
    for (int i = 0; i < 5; ++i)
        CopyToGbkField(fields.texts[i], fields.width, *texts[i]);
    const CTime today = CTime::GetCurrentTime();
    CopyToGbkField(fields.testDate, fields.testDateWidth, today.Format(kDateFormat));
    const CTime casting = today - CTimeSpan(kCastingDaysBack, 0, 0, 0);
    CopyToGbkField(fields.castDate, fields.castDateWidth, casting.Format(kDateFormat));
}

void CTestMainDlg::OnSave()
{
    const SHORT state = State();
    if (state == kSampling || state == kRetesting) {
        if (!m_bRunReading) return;
        m_bAcceptNext = 1;
        if (g_UiState.m_bDataTaken == 0) {
            // The first point starts a new component, which has no file yet.
            g_UiState.m_strSourceFile.Empty();
            g_UiState.m_bReplaceAgreed = FALSE;
            if (SaveTargetExists()) {
                // Frames go on inside the question; none is taken until it is answered.
                m_bAcceptNext = 0;
                if (ShowMessage(LoadLangMessage(m_nOverwriteMessage, g_UiState.m_strLangFile), 0) == IDOK) {
                    m_bAcceptNext = 1;
                    g_UiState.m_bReplaceAgreed = TRUE;
                }
            }
        }
    } else if (state == kIdle) {
        // Refused before the view takes the reading, with the same words as a
        // pick that reaches the view another way (OnCursorReading).
        if (!RefuseCursorReading() && m_pWaveView) m_pWaveView->PostMessage(WM_WAVE_PICK, 0, 0);
    }
}

BOOL CTestMainDlg::IsShownPointLocked()
{
    return FALSE;
}

LRESULT CTestMainDlg::OnFrameReady(WPARAM wParam, LPARAM)
{
    // A frame that was under way when sampling stopped: dropped, not re-armed.
    if (State() == kIdle) return 0;
    if (wParam >= 1) {
        // Held until the full-component box is closed (the lock is recursive).
        CFrameLockHold lock;
        // A run on a component whose points are all taken: its frame is no
        // point's reading and stays out of the view's record.
        const bool takenAll = State() != kZeroCalibration && g_UiState.m_nPointCounter >= PointCapacity();
        if (wParam == 1 && !takenAll && m_pSample && m_pWaveView && m_pWaveView->m_pPoint) {
            m_pSample->FillWaveRecord(*m_pWaveView->m_pPoint, g_UiState.m_nPointCounter, 0);
            NoteRunFrame(*m_pWaveView->m_pPoint);
            UpdateWaveInfo();
            m_pWaveView->Redraw();
        }
        if (m_bAcceptNext == 1 && !takenAll) {
            AdvancePoint();
            CountHeldBlanks();
        }
        // The calibration measures on the standard rod and takes no points.
        if (State() != kZeroCalibration && g_UiState.m_nPointCounter >= PointCapacity()) {
            OnSample();
            ShowMessage(LoadLangMessage(153, g_UiState.m_strLangFile));
        }
    }
    PostToSampler(WM_SAMPLE_REARM);
    return 1;
}

void CTestMainDlg::NoteRunFrame(const CSonicPoint& shown)
{
    if (shown.m_nOnset < static_cast<WORD>(shown.m_nSampleCount)) m_bRunReading = TRUE;
}

void CTestMainDlg::OnSample()
{
    // A run starts or ends here: a reading of the last run is none of the next.
    m_bRunReading = FALSE;
    if (State() == kIdle && RefuseRunWithoutBoard()) return;
    if (State() == kZeroCalibration)
        FinishZeroCalibration();
    else if (g_UiState.m_bRetesting)
        ToggleRetest();
    else
        ToggleSampling();
    UpdateButtons();
}

void CTestMainDlg::StartZeroSampling()
{
    if (RefuseRunWithoutBoard()) {
        g_UiState.m_bZeroRequested = 0;
        return;
    }
    SelectCurrentComponent();
    if (!m_pComponent) return;
    g_UiState.m_nSampleState = kZeroCalibration;
    HandOverComponent();
    UpdateButtons();
    PostToSampler(WM_SAMPLE_START, 1, 1);
}

void CTestMainDlg::FinishZeroCalibration()
{
    const float t0 = ZeroRunTime(SamplingInterval());
    StopSamplingRun();
    UpdateButtons();
    if (AnnounceZeroTime(t0)) StoreZeroTime(t0);
    g_UiState.m_bZeroRequested = 0;
    UpdateWaveInfo();
    if (m_pWaveView) m_pWaveView->Redraw();
}

void CTestMainDlg::StopSamplingRun()
{
    // Every stop carries (1, 1); a Save pressed just before it must not make
    // the first frame of the next run a point.
    if (m_nSampleThreadId != 0) ::PostThreadMessage(m_nSampleThreadId, WM_SAMPLE_STOP, 1, 1);
    g_UiState.m_nSampleState = 0;
    m_bAcceptNext = 0;
    m_nBlanksHeld = 0;
    m_bRunReading = FALSE;
}

float CTestMainDlg::ZeroRunTime(float fInterval)
{
    // The thread's own conversion: the interval in tenths of a nanosecond
    // keeps 0.025 µs exact.
    float t0 = 0.0f;
    {
        CFrameLockHold lock;
        if (m_pSample) t0 = CSample::ArrivalTime(m_pSample->m_nFrameDelay, m_pSample->m_nOnset, fInterval);
    }
    return t0 - g_UiState.m_fZeroRodTime;
}

BOOL CTestMainDlg::AnnounceZeroTime(float fZeroTime)
{
    // A zero time above this is taken for a mistaken calibration.
    constexpr float kMaxZeroTime = 100.0f;
    if (fZeroTime > kMaxZeroTime) {
        ShowMessage(LangMessage(143));
        return FALSE;
    }
    ShowMessage(FormatLangMessage(144, g_UiState.m_strLangFile, u"%0.2f", static_cast<double>(fZeroTime)));
    return TRUE;
}
