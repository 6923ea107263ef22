// CCrackDlg, measuring: sampling on the acquisition thread, frames and cursor
// readings taken as the points of the current record, a record committed with
// its first point, re-testing and the zero-time calibration.
#include <cstring>

#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackSample.h"
#include "crack/ui/QcCrackGraphDlg.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/PromptReSample.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/CTime.h"

namespace
{

SHORT State()
{
    return g_UiState.m_nSampleState;
}

} // namespace

void CCrackDlg::NamePoint(CSonicPoint& point, int n) const
{
    point.SetName(g_CrackDoc.m_nCurrentCrack + 1, n);
}

void CCrackDlg::GiveSampleBlock(CSample& sample)
{
    auto& crackSample = static_cast<CCrackSample&>(sample);
    crackSample.SetCrackPara(&g_CrackPara);
    crackSample.SetCurrentRecord(g_CrackDoc.m_nCurrentCrack);
}

void CCrackDlg::HandOverRecord()
{
    SelectCurrentRecord();
    CTestMainDlg::HandOverComponent();
    if (m_pChart) m_pChart->Redraw();
}

void CCrackDlg::SelectCurrentComponent()
{
    SelectCurrentRecord();
}

void CCrackDlg::HandOverComponent()
{
    HandOverRecord();
}

int CCrackDlg::PointCapacity() const
{
    return kMaxPoints;
}

void CCrackDlg::OnSample()
{
    m_bRetestStopped = 0;
    // The calibration's end leaves the buttons as its announcement found them.
    if (State() == kZeroCalibration) {
        FinishZeroCalibration();
        return;
    }
    CTestMainDlg::OnSample();
}

void CCrackDlg::TakeUpPointCounter() {}

void CCrackDlg::RefreshMeasuring(int, int)
{
    RefreshDisplay(4);
}

void CCrackDlg::RetestStopped()
{
    m_bRetestStopped = 1;
    m_btnRetest.ShowWindow(SW_SHOW);
}

void CCrackDlg::StartNewComponent()
{
    SelectCurrentRecord();
    if (!m_pComponent || !m_pRecord) return;
    const int index = g_CrackDoc.m_nCurrentCrack;
    {
        CFrameLockHold lock;
        // Fifteen slots, each named in advance: a point counted blank keeps it.
        m_pComponent->m_arrPoints.SetSize(kMaxPoints);
        for (int i = 0; i < kMaxPoints; ++i) {
            CSonicPoint& slot = m_pComponent->m_arrPoints[i];
            slot.Reset(m_pComponent->m_nBufferLength);
            NamePoint(slot, i + 1);
        }
        m_pRecord->m_arrPoints.SetSize(kMaxPoints);
        m_pRecord->m_nOrdinary = index == 0 ? 0 : 1;
    }
    StampComponentInfo();
    HandOverRecord();
}

void CCrackDlg::StampComponentInfo()
{
    SelectCurrentRecord();
    if (!m_pRecord) return;
    CCrackRecord& record = *m_pRecord;
    StampInstrumentTexts(g_CrackDoc.m_sonicFile.m_Header,
                         {{record.m_szInstrumentModel, record.m_szInstrumentNumber, record.m_szCalibrationCert,
                           record.m_szTester, record.m_szTesterCert},
                          sizeof record.m_szTester,
                          record.m_szTestDate,
                          sizeof record.m_szTestDate,
                          record.m_szCastDate,
                          sizeof record.m_szCastDate});
}

void CCrackDlg::FinishMeasuring(int n)
{
    CTestMainDlg::FinishMeasuring(n);
    // A run without a point refreshes the readout block too.
    if (n < 1) UpdateWaveInfo();
}

void CCrackDlg::ShowRunResults(int)
{
    ComputeDepths();
    RefreshDisplay(1);
}

void CCrackDlg::AdvancePoint()
{
    CTestMainDlg::AdvancePoint();
    // The new record has a point now: NewCrack may follow.
    if (m_pComponent) m_bNewCrackEmpty = 0;
    if (m_pChart) m_pChart->RedrawChart();
}

void CCrackDlg::TakingFirstPoint()
{
    // The first point commits the record; an earlier record taken again
    // never uncounts the later ones.
    g_CrackDoc.CommitCurrentRecord();
}

void CCrackDlg::StorePoint(int n)
{
    SelectCurrentRecord();
    if (n < 1 || !m_pComponent || !m_pRecord || !m_pWaveView || !m_pWaveView->m_pPoint) return;
    CFrameLockHold lock;
    if (m_pComponent->m_arrPoints.GetSize() < n) m_pComponent->m_arrPoints.SetSize(n);
    if (m_pRecord->m_arrPoints.GetSize() < n) m_pRecord->m_arrPoints.SetSize(n);
    const CSonicPoint& shown = *m_pWaveView->m_pPoint;
    m_pComponent->m_arrPoints[n - 1] = shown;
    CCrackPoint& point = m_pRecord->m_arrPoints[n - 1];
    std::memcpy(point.m_szName, shown.m_szName, sizeof point.m_szName);
    point.m_fTime = shown.m_fSoundTime;
    point.m_fRawTime = shown.m_fArrivalTime;
    point.m_fDistance = shown.m_fDistance;
    point.m_nValid = shown.m_nValid;
    point.m_nPhaseReversal = 0;
    point.m_nMarker = MARK_RETAIN;
    point.m_fDepth = 0.0f;
    // A re-test replaces points; it adds none.
    if (State() == kSampling) {
        m_pComponent->m_nPointCount = static_cast<SHORT>(n);
        m_pRecord->m_nPointCount = static_cast<SHORT>(n);
    }
}

BOOL CCrackDlg::IsShownPointLocked()
{
    SelectCurrentRecord();
    if (g_CrackDoc.m_nCurrentCrack < 1 || !m_pRecord) return FALSE;
    const int k = g_UiState.m_nShownPoint - 1;
    if (k < 0 || k >= m_pRecord->m_arrPoints.GetSize()) return FALSE;
    const CCrackPoint& point = m_pRecord->m_arrPoints[k];
    return point.m_nPhaseReversal > 0 || point.m_nMarker == MARK_RETAIN_MANUAL || point.m_nMarker == MARK_REJECT_MANUAL
               ? TRUE
               : FALSE;
}

LRESULT CCrackDlg::OnWavePick(WPARAM, LPARAM)
{
    SelectCurrentRecord();
    if (!m_pComponent || !m_pRecord) return 0;
    const int next = m_pComponent->m_nPointCount + 1;
    if (PointNamed(next)) {
        // The view shows the reading for the next point: it is appended.
        if (g_UiState.m_nPointCounter >= kMaxPoints) return 0;
        ++g_UiState.m_nPointCounter;
        m_pComponent->m_nPointCount = static_cast<SHORT>(next);
        m_pRecord->m_nPointCount = static_cast<SHORT>(next);
        g_UiState.m_nShownPoint = static_cast<SHORT>(g_UiState.m_nPointCounter);
    } else if (g_UiState.m_bRetesting) {
        if (m_bRetestStopped) ++g_UiState.m_nPointCounter;
        if (g_UiState.m_nPointCounter == m_pComponent->m_nPointCount) g_UiState.m_bRetesting = 0;
    }
    StorePoint(g_UiState.m_nShownPoint);
    ComputeDepths();
    RefreshDisplay(0);
    g_UiState.m_bModified = 1;
    return 1;
}

LRESULT CCrackDlg::OnAcceptPoint(WPARAM, LPARAM)
{
    if (g_UiState.m_bDataTaken < 1) return 0;
    SelectCurrentRecord();
    if (!m_pComponent || !m_pRecord) return 0;
    if (HoldBlankForWaitingReading()) return 1;
    const int next = m_pComponent->m_nPointCount + 1;
    if (!BlankCountsPoint(next) || g_UiState.m_nPointCounter >= kMaxPoints) return 0;
    // No reading: the point keeps the empty slot it got when the record started.
    ++g_UiState.m_nPointCounter;
    m_pComponent->m_nPointCount = static_cast<SHORT>(next);
    m_pRecord->m_nPointCount = static_cast<SHORT>(next);
    g_UiState.m_nShownPoint = static_cast<SHORT>(g_UiState.m_nPointCounter);
    RefreshDisplay(4);
    return 1;
}

void CCrackDlg::OnRetest()
{
    if (State() == kRetesting) return;
    SelectCurrentRecord();
    const int count = m_pComponent ? m_pComponent->m_nPointCount : 0;
    // The question names the current record and its points as they stand.
    const RetestCounts counts{g_CrackPara.m_nPointCount2, g_CrackPara.m_nPointCount,
                              g_CrackDoc.m_nCurrentCrack >= 0 ? count : -1, g_CrackDoc.m_nCurrentCrack + 1};
    if (g_UiState.m_bRetesting)
        AskToEndRetest(counts, count);
    else
        AskToStartRetest(counts, count);
}

float CCrackDlg::SamplingInterval() const
{
    return g_CrackPara.m_fInterval;
}

void CCrackDlg::StoreZeroTime(float fZeroTime)
{
    g_CrackPara.m_fZeroTime = fZeroTime;
    SaveCrackPara();
    SelectCurrentRecord();
    if (m_pComponent) m_pComponent->m_fZeroTime = fZeroTime;
}
