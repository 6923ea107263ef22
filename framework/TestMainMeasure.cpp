// CTestMainDlg, measuring: the acquisition thread's start, Save, the frames it
// reports and the zero-time calibration run, shared by the programs; what a
// point is and where a component keeps it are the program's (AdvancePoint,
// StoreZeroTime and the other hooks).
#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/base/CTime.h"
#include "strength/data/SonicFile.h"

extern CSysPara g_SysPara;

namespace {

SHORT State() { return g_UiState.m_nSampleState; }

}  // namespace

CSample* CTestMainDlg::BeginSampleThread(CRuntimeClass* pThreadClass)
{
    SelectCurrentComponent();
    auto* sample =
        static_cast<CSample*>(AfxBeginThread(pThreadClass, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (sample == nullptr) return nullptr;
    m_pSample = sample;
    m_nSampleThreadId = sample->m_nThreadID;
    sample->m_hNotifyWnd = GetSafeHwnd();
    sample->SetFrameLock(&theApp.m_csFrame);
    sample->SetComponent(m_pComponent);
    return sample;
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
        if (!IsShownPointLocked() && m_pWaveView) m_pWaveView->PostMessage(WM_WAVE_PICK, 0, 0);
    }
}

BOOL CTestMainDlg::IsShownPointLocked() { return FALSE; }

LRESULT CTestMainDlg::OnFrameReady(WPARAM wParam, LPARAM)
{
    // A frame that was under way when sampling stopped: dropped, not re-armed.
    if (State() == kIdle) return 0;
    if (wParam >= 1) {
        // Held until the full-component box is closed (the lock is recursive).
        CFrameLockHold lock;
        if (wParam == 1 && m_pSample && m_pWaveView && m_pWaveView->m_pPoint) {
            m_pSample->FillWaveRecord(*m_pWaveView->m_pPoint, g_UiState.m_nPointCounter, 0);
            NoteRunFrame(*m_pWaveView->m_pPoint);
            UpdateWaveInfo();
            m_pWaveView->Redraw();
        }
        if (m_bAcceptNext == 1) AdvancePoint();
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
