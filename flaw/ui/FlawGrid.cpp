// CFlawDlg, result grid and display refresh: one row per point (name,
// distance, time, velocity, amplitude), the current point's row highlighted,
// abnormal values coloured while idle; the refreshes other screens call; the
// typed values of a point; the analysis.
//
// The grid holds nothing of its own: every refresh rewrites it from the
// document. A row whose point the lists do not hold stays empty rather than
// being read past the end.
#include <algorithm>
#include <cmath>

#include "acquisition/WaveView.h"
#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawInputDlg.h"
#include "flaw/ui/FlawOverlay.h"
#include "framework/DataNames.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/ResultDataDlg.h"
#include "framework/UiState.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridDefs.h"

namespace
{

constexpr int kColumns = 5;
constexpr UINT kHeaderFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
constexpr UINT kCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr COLORREF kCurrentRowLight = RGB(255, 255, 0);
constexpr COLORREF kCurrentRowDark = RGB(50, 50, 255);
constexpr COLORREF kVelocityAbnormal = RGB(255, 0, 0);
constexpr COLORREF kAmplitudeAbnormal = RGB(128, 128, 128);
// From this many points a refresh moves the highlight instead of rebuilding.
constexpr int kSelectRowPoints = 5;
// While measuring only rows this close to the current one are rewritten per
// frame (from row 4 on).
constexpr int kLiveRows = 2;
constexpr int kFirstLiveRow = 4;
// A jump of more rows than this scrolls the grid.
constexpr int kScrollJump = 20;
constexpr float kZeroTime = 1e-7f;

CString Number(LPCTSTR format, float value)
{
    CString text;
    text.Format(format, static_cast<double>(value));
    return text;
}

} // namespace

int CFlawDlg::RunFlawAnalysis()
{
    SelectCurrentComponent();
    if (!m_pComponent || !m_pFlawComponent || m_pComponent->m_nPointCount < 1) return 0;
    CFrameLockHold lock;
    g_FlawDoc.m_ResultSet.m_nBatchFlag = 0;
    // A reading stored since over a blank record counts from now on.
    g_FlawDoc.NoteUnreadPoints();
    CFlawCalc calc;
    calc.AnalyzeComponentSet(g_FlawDoc.m_ResultSet);
    return 1;
}

void CFlawDlg::FillGrid(int nMode)
{
    SelectCurrentComponent();
    if (!m_pComponent || !m_pFlawComponent) return;
    if (nMode == 0)
        RebuildGrid(
            kColumns, FALSE, [this] { FillHeader(); }, [this](int r) { FillRow(r); });
    g_UiState.m_nLastGridRow = g_UiState.m_nShownPoint;
}

void CFlawDlg::FillHeader()
{
    for (int c = 0; c < kColumns; ++c) {
        m_pGrid->SetItemText(0, c, LoadLangMessage(72 + c, g_UiState.m_strLangFile));
        m_pGrid->SetItemFormat(0, c, kHeaderFormat);
    }
}

void CFlawDlg::FillRow(int nRow, int nFlag)
{
    if (nFlag != 0 || !m_pGrid || !m_pComponent || !m_pFlawComponent) return;
    if (nRow < 1 || nRow >= m_pGrid->GetRowCount()) return;
    // Per frame only the neighbourhood of the current point is rewritten.
    if (g_UiState.m_nSampleState != 0 && nRow >= kFirstLiveRow && std::abs(nRow - g_UiState.m_nShownPoint) > kLiveRows)
        return;
    const int index = nRow - 1;
    const bool held = index < m_pComponent->m_arrPoints.GetSize() && index < m_pFlawComponent->m_arrPoints.GetSize();

    CString texts[kColumns];
    bool velocityAbnormal = false, amplitudeAbnormal = false;
    if (held) {
        const CSonicPoint& sonic = m_pComponent->m_arrPoints[index];
        const CFlawPoint& flaw = m_pFlawComponent->m_arrPoints[index];
        const CString name = ReadGbkField(sonic.m_szName, sizeof sonic.m_szName);
        texts[0] = flaw.IsWorkMarked() ? u"*" + name : name;
        if (flaw.IsMeasured()) {
            texts[1] = Number(u"%.0f", sonic.m_fDistance);
            texts[2] = Number(u"%.2f", sonic.m_fSoundTime);
            texts[3] = std::fabs(sonic.m_fSoundTime) <= kZeroTime
                           ? CString(u"---")
                           : Number(u"%.3f", sonic.m_fDistance / sonic.m_fSoundTime);
            texts[4] = Number(u"%.2f", sonic.m_fAmplitude);
        } else {
            for (int c = 1; c < kColumns; ++c)
                texts[c] = u"---";
        }
        // A point not measured is judged by nobody: a flag its record still
        // carries is not shown, as the map shows none.
        const bool judged = g_UiState.m_nSampleState == 0 && flaw.IsMeasured();
        velocityAbnormal = judged && flaw.GetFlag(PARAM_VELOCITY) == FLAG_ABNORMAL;
        amplitudeAbnormal = judged && flaw.GetFlag(PARAM_AMPLITUDE) == FLAG_ABNORMAL;
    }

    const bool current = nRow == g_UiState.m_nShownPoint;
    const COLORREF highlight = g_UiState.m_nGridScheme == 1 ? kCurrentRowDark : kCurrentRowLight;
    for (int c = 0; c < kColumns; ++c) {
        m_pGrid->SetItemText(nRow, c, texts[c]);
        m_pGrid->SetItemFormat(nRow, c, kCellFormat);
        if (c == 0) continue;
        COLORREF back = current ? highlight : g_UiState.m_crBack;
        UINT state = m_pGrid->GetItemState(nRow, c) & ~GVIS_READONLY;
        // The abnormal colours are applied last and so win over the highlight.
        if (c == 3 && velocityAbnormal) {
            back = kVelocityAbnormal;
            state |= GVIS_READONLY;
        }
        if (c == 4 && amplitudeAbnormal) back = kAmplitudeAbnormal;
        m_pGrid->SetItemState(nRow, c, state);
        m_pGrid->SetItemBkColour(nRow, c, back);
    }
}

void CFlawDlg::SelectRow(BOOL bScroll)
{
    SelectCurrentComponent();
    if (!m_pGrid || !m_pGrid->GetSafeHwnd() || !m_pComponent) return;
    const int rows = std::max(0, static_cast<int>(m_pComponent->m_nPointCount)) + 1;
    m_pGrid->SetRowCount(rows);
    const int current = g_UiState.m_nShownPoint;
    int previous = g_UiState.m_nLastGridRow;
    if (previous > 0 && previous < rows) {
        FillRow(previous);
        m_pGrid->SetRowHeight(previous, m_pGrid->GetRowHeight(previous == 1 ? 2 : 1));
    }
    FillRow(current);
    if (current >= 1 && current < rows && !m_pGrid->IsCellVisible(current, 0)) {
        for (int r = 1; r <= 4 && r < rows; ++r) {
            if (m_pGrid->IsCellVisible(r, 0)) {
                previous = r;
                break;
            }
        }
    }
    if (bScroll && std::abs(current - previous) > kScrollJump && rows > 1) {
        const int target = current > previous ? current - kScrollJump : current + kScrollJump;
        // The fraction of the way down, rounded down to thousandths.
        const double fraction = std::floor(static_cast<double>(target) / (rows - 1) * 1000.0) / 1000.0;
        const int maximum = m_pGrid->GetScrollLimit(SB_VERT);
        m_pGrid->SetScrollPos(SB_VERT, static_cast<int>(maximum * fraction));
        m_pGrid->Invalidate();
    }
    if (current >= 1 && current < rows) {
        m_pGrid->EnsureVisible(current, g_UiState.m_nGridColumn);
        m_pGrid->SetRowHeight(current, m_pGrid->GetRowHeight(0));
    }
    g_UiState.m_nLastGridRow = g_UiState.m_nShownPoint;
    m_pGrid->Invalidate();
}

void CFlawDlg::UpdateResultOverlay()
{
    if (!m_pResultData || !m_pResultData->GetSafeHwnd()) return;
    SelectCurrentComponent();
    UpdateFlawValues(*m_pResultData, m_pFlawComponent);
    m_pResultData->Refresh();
}

void CFlawDlg::RefreshDisplay(int nMode, int nPoint, int nMapPoint)
{
    SelectCurrentComponent();
    const int current = g_UiState.m_nShownPoint;
    auto selectOrFill = [this] {
        if (m_pComponent && m_pComponent->m_nPointCount >= kSelectRowPoints)
            SelectRow(TRUE);
        else
            FillGrid(0);
    };
    switch (nMode) {
    case 0:
        ShowPoint(current);
        SelectMapPoint(current);
        FillGrid(0);
        UpdateResultOverlay();
        break;
    case 1:
        FillGrid(0);
        SelectMapPoint(nMapPoint);
        UpdateResultOverlay();
        break;
    case 2:
        ShowPoint(nPoint);
        FillGrid(0);
        ResetGridMap();
        SelectMapPoint(nMapPoint);
        UpdateResultOverlay();
        break;
    case 3:
        selectOrFill();
        ShowPoint(current);
        SelectMapPoint(current);
        break;
    case 4:
        selectOrFill();
        SelectMapPoint(nMapPoint);
        break;
    default:
        break;
    }
}

void CFlawDlg::ResetDisplay()
{
    {
        CFrameLockHold lock;
        g_FlawDoc.NewDocument(g_FlawPara);
    }
    SelectCurrentComponent();
    g_UiState.m_bDataTaken = 0;
    g_UiState.m_bFileLoaded = 0;
    if (m_pGrid && m_pGrid->GetSafeHwnd()) {
        m_pGrid->DeleteAllItems();
        m_pGrid->ShowWindow(SW_SHOW);
        m_pGrid->RedrawWindow();
        InvalidateRect(&g_UiState.m_rcGrid);
    }
    g_UiState.m_bModified = 0;
    g_UiState.m_nPointCounter = 0;
    g_UiState.m_nShownPoint = 1;
    g_UiState.m_nGridColumn = 1;
    g_UiState.m_bRetesting = 0;
    g_UiState.m_nSampleState = 0;
    g_UiState.m_bZeroRequested = 0;
    if (m_pWaveView && m_pWaveView->GetSafeHwnd()) {
        m_pWaveView->m_pComponent = m_pComponent;
        m_pWaveView->ResetView();
    }
    if (m_pResultData && m_pResultData->GetSafeHwnd()) m_pResultData->ClearValues();
    ResetGridMap();
    FillGrid(0);
}

void CFlawDlg::EditGridCell(int nRow, int nColumn)
{
    if (nColumn == 1) EditPointValues(nRow, nColumn);
}

void CFlawDlg::ShowTappedRow()
{
    RefreshDisplay(3, 1, 1);
}

void CFlawDlg::EditPointValues(int nRow, int nColumn)
{
    SelectCurrentComponent();
    if (!m_pComponent || !m_pFlawComponent) return;
    const int index = nRow - 1;
    if (index < 0 || index >= m_pComponent->m_arrPoints.GetSize() || index >= m_pFlawComponent->m_arrPoints.GetSize())
        return;
    float offeredDistance = 0.0f, offeredAmplitude = 0.0f, offeredFrequency = 0.0f;
    {
        const CSonicPoint& sonic = m_pComponent->m_arrPoints[index];
        const CFlawPoint& flaw = m_pFlawComponent->m_arrPoints[index];
        offeredDistance = sonic.m_fDistance;
        offeredAmplitude = flaw.m_fAmplitude;
        offeredFrequency = flaw.m_fFrequency;
        g_UiState.m_fInputDistance = sonic.m_fDistance;
        g_UiState.m_fInputTime = sonic.m_fSoundTime;
        g_UiState.m_fInputAmplitude = flaw.m_fAmplitude;
        g_UiState.m_fInputFrequency = flaw.m_fFrequency;
        g_UiState.m_nInputChanged = 0;
        static const SHORT kKinds[] = {0, 0, 1, 1, 2, 3};
        g_UiState.m_nInputMode = nColumn >= 1 && nColumn <= 5 ? kKinds[nColumn] : 0;
        g_UiState.m_strInputCaption =
            FormatLangMessage(40, g_UiState.m_strLangFile, u"%s", ReadGbkField(sonic.m_szName, sizeof sonic.m_szName));
    }
    CFlawInputDlg dlg;
    if (dlg.DoModal() != IDOK || g_UiState.m_nInputChanged == 0) return;
    {
        // The lists may have changed while the dialog ran: the point is looked up again.
        CFrameLockHold lock;
        SelectCurrentComponent();
        if (!m_pComponent || !m_pFlawComponent || index >= m_pComponent->m_arrPoints.GetSize() ||
            index >= m_pFlawComponent->m_arrPoints.GetSize())
            return;
        CSonicPoint& sonic = m_pComponent->m_arrPoints[index];
        CFlawPoint& flaw = m_pFlawComponent->m_arrPoints[index];
        // The time is never taken back, and a value the dialog gives back as
        // it was offered is not written: the two records may hold it apart.
        if (CPointInputDlg::ValueChanged(g_UiState.m_fInputAmplitude, offeredAmplitude))
            flaw.m_fAmplitude = sonic.m_fAmplitude = g_UiState.m_fInputAmplitude;
        if (CPointInputDlg::ValueChanged(g_UiState.m_fInputFrequency, offeredFrequency))
            flaw.m_fFrequency = sonic.m_fFrequency = g_UiState.m_fInputFrequency;
        if (CPointInputDlg::ValueChanged(g_UiState.m_fInputDistance, offeredDistance))
            flaw.m_fDistance = sonic.m_fDistance = g_UiState.m_fInputDistance;
    }
    g_UiState.m_nInputChanged = 0;
    g_UiState.m_bModified = 1;
    RunFlawAnalysis();
    RefreshDisplay(0, 1, 1);
}
