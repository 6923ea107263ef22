// CStrengthDlg, measuring: starting and stopping the acquisition thread's
// sampling, numbering a new component, taking frames and cursor readings as
// points, re-testing, and the zero-time calibration.
#include <cstring>

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/NotAFileText.h"
#include "framework/PromptReSample.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/CTime.h"
#include "records/RecordIo.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthSample.h"
#include "strength/ui/StrengthStartup.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace
{

SHORT State()
{
    return g_UiState.m_nSampleState;
}

int PointsPerArea()
{
    // A block loaded from a file never carries 0 (the load clamp), but a
    // division by it must not be possible either.
    return g_TestPara.m_nPointsPerArea > 0 ? g_TestPara.m_nPointsPerArea : 1;
}

int AreaOfPoint(int k)
{
    return (k - 1) / PointsPerArea() + 1;
}

int PlaceOfPoint(int k)
{
    return (k - 1) % PointsPerArea() + 1;
}

// The dialog's current component, refreshed from the document; FALSE when the
// document has none (then storing, starting and calibrating do nothing).
BOOL HasComponent(CStrengthDlg& dlg)
{
    dlg.SelectCurrentComponent();
    return dlg.m_pComponent != nullptr && dlg.m_pStrengthComp != nullptr;
}

// The re-test question counts in test areas of the block.
RetestCounts RetestCountsOf(const CStrengthDlg& dlg)
{
    return {static_cast<SHORT>(g_TestPara.m_nAreaCount), static_cast<SHORT>(g_TestPara.m_nPointsPerArea),
            dlg.m_pComponent ? dlg.m_pComponent->m_nPointCount : -1};
}

} // namespace

int CStrengthDlg::PointCapacity() const
{
    return g_TestPara.m_nAreaCount * PointsPerArea();
}

void CStrengthDlg::NamePoint(CSonicPoint& point, int k) const
{
    point.SetName(AreaOfPoint(k), PlaceOfPoint(k));
}

void CStrengthDlg::GiveSampleBlock(CSample& sample)
{
    static_cast<CStrengthSample&>(sample).SetTestPara(&g_TestPara);
}

void CStrengthDlg::RefreshMeasuring(int nPoint, int)
{
    RefreshDisplay(4, nPoint);
}

void CStrengthDlg::StartNewComponent()
{
    g_ProjectDoc.NewDocument(g_TestPara);
    if (!HasComponent(*this)) return;
    const int n = PointCapacity();
    const int nSamples = m_pComponent->m_nBufferLength;
    // Every point is named in advance: a point counted blank keeps this record.
    m_pComponent->m_arrPoints.SetSize(n);
    for (int k = 1; k <= n; ++k) {
        CSonicPoint& point = m_pComponent->m_arrPoints[k - 1];
        point.Reset(nSamples);
        NamePoint(point, k);
    }
    if (m_pWaveView != nullptr && m_pWaveView->m_pPoint != nullptr) m_pWaveView->m_pPoint->Reset(nSamples);
    // The method and the corner legs go where opening the file reads them
    // back: a component that came back as another method would have its
    // distances recomputed by the next settings OK.
    m_pComponent->m_nExtraParam = g_TestPara.m_nTestMethod;
    m_pStrengthComp->m_nL1 = recordio::FloatToShort(g_TestPara.m_fL1);
    m_pStrengthComp->m_nL2 = recordio::FloatToShort(g_TestPara.m_fL2);
    // The surface it is measured on goes into both surface words, as the
    // settings' OK writes a surface: an OK that changes nothing then finds
    // nothing to change.
    m_pStrengthComp->m_nSurface2 = m_pStrengthComp->m_nSurface;
    StampComponentInfo();
    // One record per point place; only the first m_nAreaCount are test areas.
    CArray<CTestArea>& areas = m_pStrengthComp->m_arrAreas;
    areas.SetSize(n);
    for (int i = 0; i < n; ++i) {
        areas[i].m_fCarbonation = 0.0f;
        areas[i].m_fRm = g_TestPara.m_fDefaultRm;
    }
    HandOverComponent();
    if (m_pResultPage != nullptr) {
        m_pResultPage->m_pComponent = m_pComponent;
        m_pResultPage->m_pStrengthComp = m_pStrengthComp;
    }
}

void CStrengthDlg::StampComponentInfo()
{
    // The record's second date is the test date, its first the casting date.
    CStrengthComponent& record = g_ProjectDoc.m_StrengthData.m_Component;
    static_assert(CStrengthComponent::kInstrumentTexts == 5);
    StampInstrumentTexts(g_ProjectDoc.m_SonicFile.m_Header,
                         {{record.m_szInstrument[0], record.m_szInstrument[1], record.m_szInstrument[2],
                           record.m_szInstrument[3], record.m_szInstrument[4]},
                          sizeof record.m_szInstrument[0],
                          record.m_szDate2,
                          sizeof record.m_szDate2,
                          record.m_szDate,
                          sizeof record.m_szDate});
}

void CStrengthDlg::ShowRunResults(int)
{
    ComputeStrength();
    RefreshDisplay(1);
}

LRESULT CStrengthDlg::OnFrameReady(WPARAM wParam, LPARAM)
{
    // A frame that was under way when sampling stopped: dropped, and the thread
    // is not re-armed.
    if (State() == kIdle) return 0;
    if (wParam >= 1) {
        CFrameLockHold lock;
        // A run on a component whose points are all taken: its frame is no
        // point's reading and stays out of the view's record.
        const bool takenAll = State() != kZeroCalibration && g_UiState.m_nPointCounter >= PointCapacity();
        if (wParam == 1 && !takenAll && m_pSample != nullptr && m_pWaveView != nullptr &&
            m_pWaveView->m_pPoint != nullptr) {
            m_pSample->FillWaveRecord(*m_pWaveView->m_pPoint, g_UiState.m_nPointCounter,
                                      g_ProjectDoc.m_StrengthData.m_CurveRecord.ShownCurve().nRule);
            NoteRunFrame(*m_pWaveView->m_pPoint);
            UpdateWaveInfo();
            m_pWaveView->Redraw();
        }
        if (m_bAcceptNext == 1 && !takenAll) {
            AdvancePoint();
            CountHeldBlanks();
        }
    }
    // The zero-time calibration measures on the standard rod and takes no
    // points: a full component must not end it.
    if (State() != kZeroCalibration && g_UiState.m_nPointCounter >= PointCapacity()) {
        OnSample();
        CString path;
        if (g_SysPara.m_bAutoUploadFile && CurrentComponentPath(path) && PathExists(path))
            UploadComponentFile(path, CString());
        ShowMessage(LoadLangMessage(153, g_UiState.m_strLangFile));
    }
    PostToSampler(WM_SAMPLE_REARM);
    return 1;
}

void CStrengthDlg::ShowTakenPoint(int nPoint, int)
{
    if (nPoint % PointsPerArea() == 0) {
        // A test area is complete.
        ComputeStrength();
        FillGrid(0);
    } else {
        RefreshDisplay(4, nPoint);
    }
}

void CStrengthDlg::StorePoint(int k)
{
    if (k < 1 || !HasComponent(*this) || m_pWaveView == nullptr || m_pWaveView->m_pPoint == nullptr) return;
    const int a = AreaOfPoint(k);
    const int slot = PlaceOfPoint(k) - 1;
    GrowPointRecords(*m_pComponent, k);
    const CSonicPoint& point = *m_pWaveView->m_pPoint;
    m_pComponent->m_arrPoints[k - 1] = point;

    // Areas read from an old file hold 5 slots, and a component opened from one
    // may be measured on with more points per area.
    GrowAreaRecords(a);
    CTestArea& area = m_pStrengthComp->m_arrAreas[a - 1];
    area.m_nAreaNo = static_cast<WORD>(a);
    if (slot < area.GetSlotCount()) {
        area.m_pSoundTimes[slot] = point.m_fSoundTime;
        area.m_pArrivalTimes[slot] = point.m_fArrivalTime;
        area.m_pValid[slot] = static_cast<WORD>(point.m_nValid);
    }
    area.m_fDistance = g_TestPara.m_fDistance;
    area.m_fDistance2 = g_TestPara.m_fDistance2;
    area.m_nState = 1;
    // A re-test replaces points; it neither adds points nor areas.
    if (State() == kSampling) {
        m_pComponent->m_nPointCount = static_cast<SHORT>(k);
        m_pStrengthComp->m_nAreaCount = static_cast<SHORT>(a);
    }
}

void CStrengthDlg::GrowAreaRecords(int nAreas)
{
    // An area beyond the array (more areas than an opened file had) is added.
    CArray<CTestArea>& areas = m_pStrengthComp->m_arrAreas;
    if (areas.GetSize() >= nAreas) return;
    const INT_PTR first = areas.GetSize();
    areas.SetSize(nAreas);
    for (INT_PTR i = first; i < nAreas; ++i)
        areas[i].m_fRm = g_TestPara.m_fDefaultRm;
}

LRESULT CStrengthDlg::OnWavePick(WPARAM, LPARAM)
{
    if (!HasComponent(*this) || m_pWaveView == nullptr || m_pWaveView->m_pPoint == nullptr) return 0;
    const int n = m_pComponent->m_nPointCount + 1;
    if (PointNamed(n)) {
        // The view shows the reading for the next point: it is appended.
        if (g_UiState.m_nPointCounter >= PointCapacity()) return 0;
        ++g_UiState.m_nPointCounter;
        GrowPointRecords(*m_pComponent, n);
        GrowAreaRecords(AreaOfPoint(n));
        m_pComponent->m_nPointCount = static_cast<SHORT>(n);
        // Its area takes part in the results from now on, as a blank point's does.
        if (m_pStrengthComp->m_nAreaCount < AreaOfPoint(n))
            m_pStrengthComp->m_nAreaCount = static_cast<SHORT>(AreaOfPoint(n));
        g_UiState.m_nShownPoint = static_cast<SHORT>(g_UiState.m_nPointCounter);
    }
    StorePoint(g_UiState.m_nShownPoint);
    ComputeStrength();
    RefreshDisplay(0, g_UiState.m_nShownPoint);
    g_UiState.m_bModified = 1;
    return 1;
}

LRESULT CStrengthDlg::OnAcceptPoint(WPARAM, LPARAM)
{
    if (g_UiState.m_bDataTaken < 1) return 0;
    if (!HasComponent(*this) || m_pWaveView == nullptr || m_pWaveView->m_pPoint == nullptr) return 1;
    if (HoldBlankForWaitingReading()) return 1;
    const int n = m_pComponent->m_nPointCount + 1;
    if (BlankCountsPoint(n)) {
        if (g_UiState.m_nPointCounter >= PointCapacity()) return 0;
        // No reading: point n keeps the empty record it was given when the
        // component was started.
        ++g_UiState.m_nPointCounter;
        GrowPointRecords(*m_pComponent, n);
        GrowAreaRecords(AreaOfPoint(n));
        m_pComponent->m_nPointCount = static_cast<SHORT>(n);
        m_pStrengthComp->m_nAreaCount = static_cast<SHORT>(AreaOfPoint(n));
        g_UiState.m_nShownPoint = static_cast<SHORT>(g_UiState.m_nPointCounter);
        g_UiState.m_bModified = 1;
        RefreshDisplay(4, g_UiState.m_nShownPoint);
    }
    return 1;
}

void CStrengthDlg::OnRetest()
{
    if (State() != kIdle) return;
    const int count = HasComponent(*this) ? m_pComponent->m_nPointCount : 0;
    if (!g_UiState.m_bRetesting)
        AskToStartRetest(RetestCountsOf(*this), count);
    else if (AskToEndRetest(RetestCountsOf(*this), count))
        UpdateButtons();
}

float CStrengthDlg::SamplingInterval() const
{
    return g_TestPara.m_fInterval;
}

void CStrengthDlg::StoreZeroTime(float fZeroTime)
{
    g_TestPara.m_fZeroTime = fZeroTime;
    if (!g_TestPara.Save(kStrengthParaFile)) ShowMessage(WithNotAFileLine(u"Write R8Strength.ini error!"));
    if (HasComponent(*this)) m_pComponent->m_fZeroTime = fZeroTime;
    if (m_pWaveView != nullptr && m_pWaveView->m_pPoint != nullptr) m_pWaveView->m_pPoint->m_fSoundTime = fZeroTime;
}
