// CFlawDlg, measuring: sampling on the acquisition thread, the points of a new
// component, frames and cursor readings taken as points, re-testing and the
// zero-time calibration. No analysis runs per point: it runs when sampling
// stops.
#include <cstring>

#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawSample.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/PromptReSample.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/CTime.h"
#include "platform/ui/MessageBoxApi.h"

namespace
{

SHORT State()
{
    return g_UiState.m_nSampleState;
}

int PointsPerLine()
{
    return g_FlawPara.m_nPointsPerLine > 0 ? g_FlawPara.m_nPointsPerLine : 1;
}

// The re-test question counts in test lines.
RetestCounts RetestCountsOf(const CFlawDlg& dlg)
{
    return {g_FlawPara.m_nLines, g_FlawPara.m_nPointsPerLine, dlg.m_pComponent ? dlg.m_pComponent->m_nPointCount : -1};
}

} // namespace

// The block's project and component on the drive the save takes (the settings
// page's box may still show another project after File or a reset).
BOOL CFlawDlg::SaveTargetExists()
{
    CString path;
    return MakeFlawComponentPath(MakeFolder(GetStorageDataRoot(0)) ? 0 : 1, BlockProjectName(), BlockComponentName(),
                                 path) &&
           PathExists(path);
}

int CFlawDlg::PointCapacity() const
{
    return (g_FlawPara.m_nLines > 0 ? g_FlawPara.m_nLines : 1) * PointsPerLine();
}

void CFlawDlg::NamePoint(CSonicPoint& point, int n) const
{
    point.SetName((n - 1) / PointsPerLine() + 1, (n - 1) % PointsPerLine() + 1);
}

void CFlawDlg::GiveSampleBlock(CSample& sample)
{
    static_cast<CFlawSample&>(sample).SetFlawPara(&g_FlawPara);
}

void CFlawDlg::RefreshMeasuring(int nPoint, int nMapPoint)
{
    RefreshDisplay(4, nPoint, nMapPoint);
}

void CFlawDlg::StartNewComponent()
{
    BOOL made = FALSE;
    {
        CFrameLockHold lock;
        g_FlawDoc.NewDocument(g_FlawPara);
        SelectCurrentComponent();
        made = m_pComponent && m_pFlawComponent;
        if (made) {
            // Every point is named in advance: a point counted blank keeps this record.
            g_FlawDoc.GrowPointLists(PointCapacity(), PointsPerLine());
            if (m_pWaveView && m_pWaveView->m_pPoint) m_pWaveView->m_pPoint->Reset(m_pComponent->m_nBufferLength);
        }
    }
    if (made) {
        StampComponentInfo();
        HandOverComponent();
    }
    // The map starts over with the new component.
    ResetGridMap();
}

void CFlawDlg::StampComponentInfo()
{
    SelectCurrentComponent();
    if (!m_pFlawComponent) return;
    CFlawComponent& record = *m_pFlawComponent;
    StampInstrumentTexts(g_FlawDoc.m_SonicFile.m_Header, {{record.m_szModel, record.m_szSerial, record.m_szCertificate,
                                                           record.m_szTester, record.m_szTesterCard},
                                                          sizeof record.m_szModel,
                                                          record.m_szTestDate,
                                                          sizeof record.m_szTestDate,
                                                          record.m_szCastDate,
                                                          sizeof record.m_szCastDate});
}

void CFlawDlg::ShowRunResults(int n)
{
    RunFlawAnalysis();
    RefreshDisplay(1, n, n);
}

void CFlawDlg::ShowUnchangedRun(int n)
{
    SelectMapPoint(n);
}

void CFlawDlg::StorePoint(int n)
{
    SelectCurrentComponent();
    if (n < 1 || !m_pComponent || !m_pFlawComponent || !m_pWaveView || !m_pWaveView->m_pPoint) return;
    CFrameLockHold lock;
    g_FlawDoc.GrowPointLists(n, PointsPerLine());
    SelectCurrentComponent();
    const CSonicPoint& shown = *m_pWaveView->m_pPoint;
    m_pComponent->m_arrPoints[n - 1] = shown;
    CFlawPoint& point = m_pFlawComponent->m_arrPoints[n - 1];
    std::memcpy(point.m_szNumber, shown.m_szName, sizeof point.m_szNumber);
    point.m_fSoundTime = shown.m_fSoundTime;
    point.m_fArrivalTime = shown.m_fArrivalTime;
    point.m_fAmplitude = shown.m_fAmplitude;
    point.m_fFrequency = shown.m_fFrequency;
    point.m_nValid = static_cast<WORD>(shown.m_nValid);
    point.m_fDistance = g_FlawPara.m_fDistance;
    // The point holds a reading now (or none, for a reading marked invalid).
    g_FlawDoc.NoteUnreadPoints();
    // A re-test replaces points; it adds none.
    if (State() == kSampling) {
        m_pComponent->m_nPointCount = static_cast<SHORT>(n);
        m_pFlawComponent->m_nPointCount = static_cast<SHORT>(n);
    }
}

LRESULT CFlawDlg::OnWavePick(WPARAM, LPARAM)
{
    SelectCurrentComponent();
    if (!m_pComponent || !m_pFlawComponent) return 0;
    const int next = m_pComponent->m_nPointCount + 1;
    if (PointNamed(next)) {
        // The view shows the reading for the next point: it is appended.
        if (g_UiState.m_nPointCounter >= PointCapacity()) return 0;
        ++g_UiState.m_nPointCounter;
        m_pComponent->m_nPointCount = static_cast<SHORT>(next);
        m_pFlawComponent->m_nPointCount = static_cast<SHORT>(next);
        g_UiState.m_nShownPoint = static_cast<SHORT>(g_UiState.m_nPointCounter);
    }
    // A reading picked on an existing point replaces that point.
    StorePoint(g_UiState.m_nShownPoint);
    RunFlawAnalysis();
    RefreshDisplay(0, 1, 1);
    g_UiState.m_bModified = 1;
    return 1;
}

LRESULT CFlawDlg::OnAcceptPoint(WPARAM, LPARAM)
{
    if (g_UiState.m_bDataTaken < 1) return 0;
    SelectCurrentComponent();
    if (!m_pComponent || !m_pFlawComponent) return 0;
    if (HoldBlankForWaitingReading()) return 1;
    const int next = m_pComponent->m_nPointCount + 1;
    if (!BlankCountsPoint(next) || g_UiState.m_nPointCounter >= PointCapacity()) return 0;
    // No reading: the point keeps the empty record it got when the component
    // was started; one opened from a file saved mid-line gets it now.
    {
        CFrameLockHold lock;
        g_FlawDoc.GrowPointLists(next, PointsPerLine());
        SelectCurrentComponent();
    }
    ++g_UiState.m_nPointCounter;
    m_pComponent->m_nPointCount = static_cast<SHORT>(next);
    m_pFlawComponent->m_nPointCount = static_cast<SHORT>(next);
    g_UiState.m_nShownPoint = static_cast<SHORT>(g_UiState.m_nPointCounter);
    g_UiState.m_bModified = 1;
    RefreshDisplay(4, g_UiState.m_nShownPoint, g_UiState.m_nShownPoint);
    return 1;
}

void CFlawDlg::OnRetest()
{
    SelectCurrentComponent();
    const int count = m_pComponent ? m_pComponent->m_nPointCount : 0;
    if (!g_UiState.m_bRetesting) {
        // F13 asks while sampling too; the zero calibration measures the rod,
        // and its end must not come from a re-test question.
        if (State() != kIdle && State() != kSampling) return;
        // Frames go on behind the question: a Save still waiting for its frame
        // would count on from the lowered counter and overwrite a stored point.
        m_bAcceptNext = 0;
        m_nBlanksHeld = 0;
        AskToStartRetest(RetestCountsOf(*this), count);
        return;
    }
    // Stops a running re-test (F13 while the button is disabled) or starts it.
    OnSample();
    if (AskToEndRetest(RetestCountsOf(*this), count)) UpdateButtons();
}

void CFlawDlg::OnZero() {}

float CFlawDlg::SamplingInterval() const
{
    return g_FlawPara.m_fInterval;
}

void CFlawDlg::StoreZeroTime(float fZeroTime)
{
    g_FlawPara.m_fZeroTime = fZeroTime;
    SaveFlawPara();
    SelectCurrentComponent();
    if (m_pComponent) m_pComponent->m_fZeroTime = fZeroTime;
    if (m_pWaveView && m_pWaveView->m_pPoint) m_pWaveView->m_pPoint->m_fSoundTime = fZeroTime;
}
