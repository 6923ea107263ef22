// CCrackDlg, result grid and display refresh: one row per point of the current
// record (name, distance, time, and for a crack the NonCross time at the same
// point, the reject marker, the depth and the amplitude), the shown point's row
// highlighted; the refreshes other screens call; taps on the grid.
//
// The grid holds nothing of its own: every refresh rewrites it from the
// document. A row whose point the arrays do not hold stays empty rather than
// being read past the end.
#include <cstdlib>

#include "acquisition/WaveView.h"
#include "crack/data/CrackDoc.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackInputDlg.h"
#include "crack/ui/QcCrackGraphDlg.h"
#include "framework/DataNames.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/ResultDataDlg.h"
#include "framework/UiState.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridDefs.h"

namespace
{

constexpr UINT kHeaderFormat = DT_CENTER | DT_WORDBREAK;
constexpr UINT kCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr COLORREF kCurrentRowLight = 0x00FFFF;
constexpr COLORREF kCurrentRowDark = 0xFF3232;
// While sampling only rows 1..3 and those this close to the shown one are
// rewritten per frame.
constexpr int kLiveRows = 2;
constexpr int kFirstLiveRow = 4;

// Column titles: a crack, and the NonCross record.
constexpr int kCrackTitles[] = {72, 73, 74, 75, 77, 78, 76};
constexpr int kNonCrossTitles[] = {72, 73, 74, 76};
// Marker texts by value.
constexpr int kMarkerTexts[] = {81, 83, 82, 84};

CString GridLangMessage(int n)
{
    return LoadLangMessage(n, g_UiState.m_strLangFile);
}

CString Number(LPCTSTR format, float value)
{
    CString text;
    text.Format(format, static_cast<double>(value));
    return text;
}

bool IsCrack()
{
    return g_CrackDoc.m_nCurrentCrack >= 1;
}

// The input dialog's kind for an editor kind: 1 the distance with the
// keyboard, 2, 4 and 5 the other entries without; any other also the distance.
SHORT InputKindOf(int kind)
{
    switch (kind) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    default:
        return 0;
    }
}

int BaseColumns()
{
    return IsCrack() ? 7 : 4;
}

} // namespace

CString CCrackDlg::GetNonCrossTimeText(int k)
{
    if (g_CrackDoc.m_sonicFile.m_arrComponents.GetSize() < 1) return u"---";
    const CSonicComponent& nonCross = g_CrackDoc.m_sonicFile.m_arrComponents[0];
    if (k < 0 || k >= nonCross.m_arrPoints.GetSize()) return u"---";
    const CSonicPoint& point = nonCross.m_arrPoints[k];
    return point.m_nValid > 0 ? Number(u"%.2f", point.m_fSoundTime) : CString(u"---");
}

void CCrackDlg::FillGrid(int nMode)
{
    SelectCurrentRecord();
    if (!m_pComponent || !m_pRecord) return;
    if (nMode == 0) {
        // A record read from a file that carries the spare word gets one more column.
        const int columns = BaseColumns() + (m_pComponent->m_nSpare56 != 0 ? 1 : 0);
        RebuildGrid(
            columns, FALSE, [this] { FillGridHeader(); }, [this](int r) { FillGridRow(r); });
    }
    g_UiState.m_nLastGridRow = g_UiState.m_nShownPoint;
}

void CCrackDlg::FillGridHeader()
{
    const int base = BaseColumns();
    for (int c = 0; c < m_pGrid->GetColumnCount(); ++c) {
        CString title;
        if (c < base)
            title = GridLangMessage(IsCrack() ? kCrackTitles[c] : kNonCrossTitles[c]);
        else if (IsCrack())
            title = GridLangMessage(78);
        m_pGrid->SetItemText(0, c, title);
        m_pGrid->SetItemFormat(0, c, kHeaderFormat);
    }
}

void CCrackDlg::FillGridRow(int nRow)
{
    if (!m_pGrid || !m_pComponent || !m_pRecord) return;
    if (nRow < 1 || nRow >= m_pGrid->GetRowCount()) return;
    if (IsCrack() && nRow != g_UiState.m_nShownPoint && g_UiState.m_nSampleState > 0 && nRow >= kFirstLiveRow &&
        std::abs(nRow - g_UiState.m_nShownPoint) > kLiveRows)
        return;
    const int k = nRow - 1;
    const int columns = m_pGrid->GetColumnCount();
    CString texts[8];
    if (k < m_pComponent->m_arrPoints.GetSize() && k < m_pRecord->m_arrPoints.GetSize()) {
        const CSonicPoint& sonic = m_pComponent->m_arrPoints[k];
        const CCrackPoint& crack = m_pRecord->m_arrPoints[k];
        const bool valid = sonic.m_nValid > 0;
        const CString name = ReadGbkField(sonic.m_szName, sizeof sonic.m_szName);
        texts[0] = crack.m_nPhaseReversal != 0 ? u"*" + name : name;
        texts[1] = Number(u"%.1f", sonic.m_fDistance);
        texts[2] = valid ? Number(u"%.2f", sonic.m_fSoundTime) : CString(u"---");
        const CString amplitude = valid ? Number(u"%.2f", sonic.m_fAmplitude) : CString(u"---");
        if (IsCrack()) {
            texts[3] = GetNonCrossTimeText(k);
            if (m_pRecord->m_nOrdinary == 0 || !valid)
                texts[4] = u"---";
            else if (crack.m_nMarker >= 0 && crack.m_nMarker <= 3)
                texts[4] = GridLangMessage(kMarkerTexts[crack.m_nMarker]);
            texts[5] = m_pRecord->m_nOrdinary != 0 && crack.m_fDepth >= 0.0f && valid ? Number(u"%.1f", crack.m_fDepth)
                                                                                      : CString(u"---");
            texts[6] = amplitude;
        } else {
            texts[3] = amplitude;
        }
    }
    const bool current = nRow == g_UiState.m_nShownPoint;
    const COLORREF highlight = g_UiState.m_nColorScheme == 1 ? kCurrentRowDark : kCurrentRowLight;
    for (int c = 0; c < columns && c < 8; ++c) {
        m_pGrid->SetItemText(nRow, c, texts[c]);
        m_pGrid->SetItemFormat(nRow, c, kCellFormat);
        if (c == 0) continue;
        m_pGrid->SetItemBkColour(nRow, c, current ? highlight : g_UiState.m_crBack);
        const bool readOnly = IsCrack() ? (c == 5 || c == 6) : c == 3;
        UINT state = m_pGrid->GetItemState(nRow, c) & ~GVIS_READONLY;
        if (readOnly) state |= GVIS_READONLY;
        m_pGrid->SetItemState(nRow, c, state);
    }
}

void CCrackDlg::ShowPoint(int nPoint)
{
    CTestMainDlg::ShowPoint(nPoint);
    // Another point shown: a stopped re-test counts no further point.
    if (m_pComponent && m_pWaveView) m_bRetestStopped = 0;
}

void CCrackDlg::RefreshDisplay(int nMode, int nPoint)
{
    auto panes = [this] {
        if (m_pResultData && m_pResultData->GetSafeHwnd() && g_CrackDoc.m_nCurrentCrack >= 0) {
            const CCrackResultHeader& h = g_CrackDoc.m_resultSet.m_header;
            m_pResultData->m_strValue[0] = Number(u"%.1f", h.m_fA);
            m_pResultData->m_strValue[1] = Number(u"%.3f", h.m_fB);
            m_pResultData->m_strValue[2] = Number(u"%.3f", h.m_fR);
            m_pResultData->Refresh();
        }
        if (m_pChart) m_pChart->Redraw();
    };
    switch (nMode) {
    case 0:
        ShowPoint(g_UiState.m_nShownPoint);
        FillGrid(0);
        panes();
        break;
    case 1:
        FillGrid(0);
        panes();
        break;
    case 2:
        ShowPoint(nPoint);
        FillGrid(0);
        panes();
        break;
    case 3:
        FillGrid(0);
        ShowPoint(g_UiState.m_nShownPoint);
        break;
    case 4:
        FillGrid(0);
        break;
    default:
        break;
    }
}

void CCrackDlg::EditPointValues(int nPoint, int nKind)
{
    SelectCurrentRecord();
    if (g_CrackDoc.m_nCurrentCrack < 0 || !m_pComponent || !m_pRecord) return;
    const int index = nPoint - 1;
    auto holds = [this, index] {
        return m_pComponent && m_pRecord && index >= 0 && index < m_pComponent->m_arrPoints.GetSize() &&
               index < m_pRecord->m_arrPoints.GetSize();
    };
    if (!holds()) return;
    float offeredDistance = 0.0f, offeredAmplitude = 0.0f, offeredFrequency = 0.0f;
    {
        const CSonicPoint& sonic = m_pComponent->m_arrPoints[index];
        offeredDistance = sonic.m_fDistance;
        offeredAmplitude = sonic.m_fAmplitude;
        offeredFrequency = sonic.m_fFrequency;
        g_UiState.m_fInputDistance = sonic.m_fDistance;
        g_UiState.m_fInputTime = sonic.m_fSoundTime;
        // The amplitude and frequency are written back on OK: they start as the
        // point's own, so a changed distance leaves them as they were.
        g_UiState.m_fInputAmplitude = sonic.m_fAmplitude;
        g_UiState.m_fInputFrequency = sonic.m_fFrequency;
        g_UiState.m_nInputChanged = 0;
        g_UiState.m_nInputMode = InputKindOf(nKind);
        g_UiState.m_strInputCaption =
            FormatLangMessage(40, g_UiState.m_strLangFile, u"%s", ReadGbkField(sonic.m_szName, sizeof sonic.m_szName));
    }
    INT_PTR answer = IDCANCEL;
    {
        CCrackInputDlg dlg;
        answer = dlg.DoModal();
    }
    if (answer != IDOK || g_UiState.m_nInputChanged == 0) return;
    {
        // The arrays may have moved while the dialog ran: the point is taken again.
        CFrameLockHold lock;
        SelectCurrentRecord();
        if (!holds()) return;
        CSonicPoint& sonic = m_pComponent->m_arrPoints[index];
        CCrackPoint& crack = m_pRecord->m_arrPoints[index];
        // The time is never taken back, and a value the dialog gives back as
        // it was offered is not written: the crack point may hold its own
        // distance apart from the sampling point's.
        if (CPointInputDlg::ValueChanged(g_UiState.m_fInputAmplitude, offeredAmplitude))
            sonic.m_fAmplitude = g_UiState.m_fInputAmplitude;
        if (CPointInputDlg::ValueChanged(g_UiState.m_fInputFrequency, offeredFrequency))
            sonic.m_fFrequency = g_UiState.m_fInputFrequency;
        if (CPointInputDlg::ValueChanged(g_UiState.m_fInputDistance, offeredDistance))
            crack.m_fDistance = sonic.m_fDistance = g_UiState.m_fInputDistance;
    }
    g_UiState.m_nInputChanged = 0;
    g_UiState.m_bModified = 1;
    ComputeDepths();
    RefreshDisplay(0);
}

void CCrackDlg::EditGridCell(int nRow, int nColumn)
{
    if (nColumn == 1)
        TogglePhaseReversal(nRow);
    else if (nColumn == 4)
        MarkPointManually(nRow);
    else
        return;
    FillGrid(0);
    if (m_pChart) m_pChart->Redraw();
}

void CCrackDlg::ShowTappedRow()
{
    RefreshDisplay(3);
}
