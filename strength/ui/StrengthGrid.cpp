// CStrengthDlg, result grid: the table of the current component (one row per
// point, the area's values repeated on each row of a test area), the refreshes
// other screens call, the typed values of a test area and the strength
// computation from the selected curve.
//
// The grid holds nothing of its own: every refresh rewrites it from the
// document. Row r shows point r (element r - 1 of the point array) in test area
// (r - 1) / points per area; a row whose point or area the arrays do not hold (a
// count larger than what a file brought) stays empty instead of being read past
// the end.
//
// Choices made here:
// - The strength column shows the area's final strength (after the core
//   correction), the value the evaluation of the component is made from.
// - A walk through the test areas ends with the current point on the last row
//   whose values were confirmed (the row tapped when none was).
// - A rebuild scrolls the current cell into view; long components (8 points or
//   more) follow the current point only as far as SelectGridRow says.
// - A drag that starts in the grid's body while idle with data is the dialog's:
//   its moves never reach the grid, whether they scroll or not.
// - The curve is loaded by CRebCurve::LoadCurveFile, which refuses a name that
//   is not a plain file name of the curve folder and a short or damaged file:
//   every such case is "curve file cannot be opened", with the results as they
//   were. The frame lock is held only around the calculation itself.
#include <algorithm>

#include "acquisition/WaveView.h"
#include "framework/DataNames.h"
#include "framework/InputDlg.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/PointInputDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridDefs.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/RebCurve.h"
#include "strength/data/StrengthCalc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthInput.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace
{

constexpr UINT kHeaderFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
constexpr UINT kCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr COLORREF kCurrentRowLight = RGB(255, 255, 0);
constexpr COLORREF kCurrentRowDark = RGB(50, 50, 255);
// Below this many points a refresh rebuilds the whole grid; from it on only the
// two rows whose highlight changes are rewritten.
constexpr int kRowRefreshPoints = 8;
// The grid follows the current point only when it lies further than this many
// rows from the top visible one.
constexpr int kScrollRows = 20;

// The rules that evaluate without a carbonation depth (and so show no column
// for it): the national rule of 2020, the highway rule and rule 12.
bool HasCarbonationColumn(int nRule)
{
    return nRule != 0 && nRule != 11 && nRule != 12;
}

int GridColumns()
{
    return HasCarbonationColumn(g_ProjectDoc.m_StrengthData.m_CurveRecord.ShownCurve().nRule) ? 9 : 8;
}

// Points per test area of a component; a damaged count of 0 or below counts as
// one, so that the area of a row is always defined.
int PointsPerArea(const CSonicComponent& component)
{
    return component.m_nPointsPerArea > 0 ? component.m_nPointsPerArea : 1;
}

// The area holds rebound readings when the mean of the middle ten of its
// sixteen values (sorted places 4 to 13) is at least 0.001.
bool HasReboundReadings(const CTestArea& area)
{
    SHORT sorted[CTestArea::kReboundCount];
    std::copy(std::begin(area.m_nRebound), std::end(area.m_nRebound), sorted);
    std::sort(std::begin(sorted), std::end(sorted));
    float sum = 0.0f;
    for (int i = 3; i < 13; ++i)
        sum += static_cast<float>(sorted[i]);
    return sum / 10.0f >= 0.001f;
}

CString Number(LPCTSTR format, float value)
{
    CString text;
    text.Format(format, static_cast<double>(value));
    return text;
}

} // namespace

void CStrengthDlg::FillGrid(int nMode)
{
    if (g_ProjectDoc.m_nCurComponent < 0) return;
    SelectCurrentComponent();
    if (nMode == 0)
        RebuildGrid(
            GridColumns(), TRUE, [this] { FillGridHeader(); }, [this](int r) { FillGridRow(r); });
    g_UiState.m_nLastGridRow = g_UiState.m_nShownPoint;
}

void CStrengthDlg::FillGridHeader()
{
    const LPCTSTR langFile = g_UiState.m_strLangFile;
    const int columns = m_pGrid->GetColumnCount();
    for (int c = 0; c < columns; ++c) {
        int message = 72 + c;
        // Without the carbonation column the strength moves into column 7.
        if (c == 7 && columns == 8) message = 80;
        m_pGrid->SetItemText(0, c, LoadLangMessage(message, langFile));
        m_pGrid->SetItemFormat(0, c, kHeaderFormat);
    }
}

void CStrengthDlg::FillGridRow(int nRow)
{
    if (!m_pGrid || !m_pComponent || !m_pStrengthComp || nRow < 1 || nRow >= m_pGrid->GetRowCount()) return;
    const int columns = m_pGrid->GetColumnCount();
    const int index = nRow - 1;
    const int area = index / PointsPerArea(*m_pComponent);
    const bool hasPoint = index < m_pComponent->m_arrPoints.GetSize();
    const bool hasArea = area < m_pStrengthComp->m_arrAreas.GetSize();

    CString texts[9];
    UINT readOnly[9] = {0, 0, 0, GVIS_READONLY, GVIS_READONLY, 0, GVIS_READONLY, 0, GVIS_READONLY};
    if (columns == 8) readOnly[7] = GVIS_READONLY;
    if (hasPoint) {
        const CSonicPoint& point = m_pComponent->m_arrPoints[index];
        texts[0] = ReadGbkField(point.m_szName, sizeof point.m_szName);
        const bool second = g_ProjectDoc.m_StrengthData.m_CurveRecord.ShownCurve().nRule == 11 && nRow % 2 == 0;
        texts[1] = Number(u"%.0f", second ? point.m_fDistance2 : point.m_fDistance);
        texts[2] = point.m_nValid > 0 ? Number(u"%.2f", point.m_fSoundTime) : CString(u"---");
    }
    if (hasArea) {
        const CTestArea& a = m_pStrengthComp->m_arrAreas[area];
        texts[3] = Number(u"%.2f", a.m_fVelocity);
        texts[4] = Number(u"%.2f", a.m_fCorrVelocity);
        texts[5] = Number(u"%.1f", a.m_fRm);
        texts[6] = Number(u"%.1f", a.m_fCorrRebound);
        // The area's final strength, after the core correction.
        const CString strength = Number(u"%.1f", a.m_fCorrStrength);
        if (columns == 9) {
            texts[7] = Number(u"%.1f", a.m_fCarbonation);
            texts[8] = strength;
        } else {
            texts[7] = strength;
        }
        if (HasReboundReadings(a)) readOnly[5] = GVIS_READONLY;
    }

    const bool current = nRow == g_UiState.m_nShownPoint;
    const COLORREF highlight = g_UiState.m_nColorScheme == 1 ? kCurrentRowDark : kCurrentRowLight;
    for (int c = 0; c < columns; ++c) {
        m_pGrid->SetItemText(nRow, c, texts[c]);
        m_pGrid->SetItemFormat(nRow, c, kCellFormat);
        if (c == 0) continue;
        const UINT state = m_pGrid->GetItemState(nRow, c);
        m_pGrid->SetItemState(nRow, c, (state & ~GVIS_READONLY) | readOnly[c]);
        m_pGrid->SetItemBkColour(nRow, c, current ? highlight : g_UiState.m_crBack);
    }
}

void CStrengthDlg::RefreshDisplay(int nMode, int nPoint)
{
    auto refreshPage = [this] {
        if (m_pResultPage) m_pResultPage->Refresh();
    };
    auto selectOrFill = [this] {
        if (m_pComponent && m_pComponent->m_nPointCount >= kRowRefreshPoints)
            SelectGridRow(TRUE);
        else
            FillGrid(0);
    };
    SelectCurrentComponent();
    switch (nMode) {
    case 0:
        ShowPoint(g_UiState.m_nShownPoint);
        FillGrid(0);
        refreshPage();
        break;
    case 1:
        FillGrid(0);
        refreshPage();
        break;
    case 2:
        ShowPoint(nPoint);
        FillGrid(0);
        refreshPage();
        break;
    case 3:
        selectOrFill();
        ShowPoint(g_UiState.m_nShownPoint);
        break;
    case 4:
        selectOrFill();
        break;
    default:
        break;
    }
}

void CStrengthDlg::ResetDisplay()
{
    g_ProjectDoc.NewDocument(g_TestPara);
    SelectCurrentComponent();
    g_UiState.m_bDataTaken = 0;
    g_UiState.m_bFileLoaded = 0;
    g_UiState.m_bModified = 0;
    g_UiState.m_nPointCounter = 0;
    g_UiState.m_bRetesting = 0;
    g_UiState.m_bZeroRequested = 0;
    g_UiState.m_nSampleState = 0;
    g_UiState.m_nShownPoint = 1;
    g_UiState.m_nGridColumn = 1;
    if (m_pGrid && m_pGrid->GetSafeHwnd()) {
        m_pGrid->DeleteAllItems();
        m_pGrid->ShowWindow(SW_SHOW);
        m_pGrid->RedrawWindow();
        InvalidateRect(&g_UiState.m_rcGrid);
    }
    if (m_pWaveView && m_pWaveView->GetSafeHwnd()) m_pWaveView->ResetView();
    // File and the settings' reset change the project while the page is hidden;
    // its box must not go on naming the old one.
    if (m_pCommonPage) m_pCommonPage->ShowProject();
    if (m_pResultPage) {
        m_pResultPage->m_pComponent = m_pComponent;
        m_pResultPage->Refresh();
    }
    FillGrid(0);
}

BOOL CStrengthDlg::ComputeStrength()
{
    SelectCurrentComponent();
    if (g_ProjectDoc.m_nCurComponent < 0 || !m_pComponent || m_pComponent->m_nPointCount <= 0) return FALSE;

    // The name comes from the parameter file or an opened data file: the curve
    // reader refuses one that is not a plain file name of the curve folder, and
    // a file that is short or damaged, leaving the curve (and so the results)
    // as they were.
    CRebCurve curve;
    if (!curve.LoadCurveFile(ReadGbkField(g_TestPara.m_szCurveFile, sizeof g_TestPara.m_szCurveFile))) {
        ShowMessage(LoadLangMessage(87, g_UiState.m_strLangFile));
        return FALSE;
    }
    CStrengthCalc calc;
    calc.m_pCurveRecord = &g_ProjectDoc.m_StrengthData.m_CurveRecord;
    calc.m_pRebCurve = &curve;
    CFrameLockHold lock;
    calc.CalcComponentStrength(g_ProjectDoc.m_SonicFile, g_ProjectDoc.m_StrengthData);
    return TRUE;
}

void CStrengthDlg::EditGridCell(int nRow, int nColumn)
{
    // The values of an area are typed in the input dialog.
    const bool carbonation = nColumn == 7 && m_pGrid && m_pGrid->GetColumnCount() == 9;
    if (nColumn == 1 || nColumn == 5 || carbonation) EditAreaValues(nRow, nColumn);
}

void CStrengthDlg::ShowTappedRow()
{
    RefreshDisplay(3);
}

void CStrengthDlg::EditAreaValues(int nRow, int nColumn)
{
    if (g_ProjectDoc.m_nCurComponent < 0) return;
    SelectCurrentComponent();
    if (!m_pComponent || !m_pGrid) return;
    const int step = PointsPerArea(*m_pComponent);
    // The walk goes down the same place of each following test area until a
    // dialog is cancelled or the rows run out; the current point ends on the
    // last row whose values were confirmed (the first row when none was).
    int last = nRow;
    for (int row = nRow; row < m_pGrid->GetRowCount(); row += step) {
        if (InputAreaValues(row, nColumn) != 1) break;
        last = row;
    }
    if (g_UiState.m_bModified == 1) {
        g_UiState.m_nShownPoint = static_cast<SHORT>(last);
        ComputeStrength();
        RefreshDisplay(0);
    }
}

int CStrengthDlg::InputAreaValues(int nRow, int nColumn)
{
    SelectCurrentComponent();
    if (!m_pComponent || !m_pStrengthComp || nRow < 1) return 0;
    const int points = PointsPerArea(*m_pComponent);
    const int index = nRow - 1;
    const int areaIndex = index / points;
    if (index >= m_pComponent->m_arrPoints.GetSize() || areaIndex >= m_pStrengthComp->m_arrAreas.GetSize()) return 0;
    CSonicPoint& point = m_pComponent->m_arrPoints[index];
    CTestArea& area = m_pStrengthComp->m_arrAreas[areaIndex];

    // What the dialog offers: a value the user leaves as it is is not written
    // back, so an OK with nothing typed changes nothing (not even a carbonation
    // shown as 0, or the area's other points' distances).
    const float offeredDistance = point.m_fDistance;
    const float offeredDistance2 = point.m_fDistance2;
    const float offeredRebound = area.m_fRm;
    const float offeredCarbonation = area.m_fCarbonation <= 0.001f ? 0.0f : area.m_fCarbonation;
    g_UiState.m_fInputDistance = offeredDistance;
    g_UiState.m_fInputDistance2 = offeredDistance2;
    g_UiState.m_fInputTime = point.m_fSoundTime;
    g_UiState.m_fInputRebound = offeredRebound;
    g_UiState.m_fInputCarbonation = offeredCarbonation;
    // The core strength rides along untouched: the input dialog does not show it.
    const float coreStrength = area.m_fCoreStrength;
    g_UiState.m_nInputChanged = 0;
    switch (nColumn) {
    case 1:
        g_UiState.m_nInputMode = 0;
        break;
    case 2:
        g_UiState.m_nInputMode = 1;
        break;
    case 4:
        g_UiState.m_nInputMode = 2;
        break;
    case 5:
        g_UiState.m_nInputMode = 3;
        break;
    case 7:
        g_UiState.m_nInputMode = 4;
        break;
    default:
        break;
    }
    // The area number: the first three characters of the point's name.
    const CString name = ReadGbkField(point.m_szName, sizeof point.m_szName);
    g_UiState.m_strInputCaption = FormatLangMessage(40, g_UiState.m_strLangFile, u"%s", name.Left(3));

    CInputDlg dlg;
    dlg.m_context = StrengthInputContext(g_ProjectDoc, g_TestPara);
    if (dlg.DoModal() != IDOK) return 0;

    // The dialog ran a loop of its own: the document may have moved meanwhile.
    SelectCurrentComponent();
    if (!m_pComponent || !m_pStrengthComp || areaIndex >= m_pStrengthComp->m_arrAreas.GetSize()) return 0;
    CTestArea& stored = m_pStrengthComp->m_arrAreas[areaIndex];
    const BOOL reboundChanged = CPointInputDlg::ValueChanged(g_UiState.m_fInputRebound, offeredRebound);
    const BOOL carbonationChanged = CPointInputDlg::ValueChanged(g_UiState.m_fInputCarbonation, offeredCarbonation);
    const BOOL distanceChanged = CPointInputDlg::ValueChanged(g_UiState.m_fInputDistance, offeredDistance) ||
                                 CPointInputDlg::ValueChanged(g_UiState.m_fInputDistance2, offeredDistance2);
    g_UiState.m_nInputChanged = 0;
    // Confirmed as offered: the walk goes on, the component stays as it was.
    if (!reboundChanged && !carbonationChanged && !distanceChanged) return 1;
    if (reboundChanged) stored.m_fRm = g_UiState.m_fInputRebound;
    if (carbonationChanged) stored.m_fCarbonation = g_UiState.m_fInputCarbonation;
    stored.m_fCoreStrength = coreStrength;
    if (distanceChanged) {
        const int count = std::min(static_cast<int>(m_pComponent->m_nPointCount),
                                   static_cast<int>(m_pComponent->m_arrPoints.GetSize()));
        for (int i = 0; i < points; ++i) {
            const int k = areaIndex * points + i;
            if (k >= count) break;
            m_pComponent->m_arrPoints[k].m_fDistance = g_UiState.m_fInputDistance;
            m_pComponent->m_arrPoints[k].m_fDistance2 = g_UiState.m_fInputDistance2;
        }
        stored.m_fDistance = g_UiState.m_fInputDistance;
        stored.m_fDistance2 = g_UiState.m_fInputDistance2;
    }
    g_UiState.m_bModified = 1;
    return 1;
}

void CStrengthDlg::SelectGridRow(BOOL bScroll)
{
    SelectCurrentComponent();
    if (!m_pGrid || !m_pComponent) return;
    const int rows = std::max(0, static_cast<int>(m_pComponent->m_nPointCount)) + 1;
    m_pGrid->SetRowCount(rows);
    const int current = g_UiState.m_nShownPoint;
    const int column = g_UiState.m_nGridColumn;
    int previous = g_UiState.m_nLastGridRow;
    if (previous > 0 && previous < rows) {
        FillGridRow(previous);
        // The normal height: row 1's, or row 2's when row 1 is the one restored.
        const int model = previous == 1 ? 2 : 1;
        if (model < rows) m_pGrid->SetRowHeight(previous, m_pGrid->GetRowHeight(model));
    }
    FillGridRow(current);

    if (!m_pGrid->IsCellVisible(current, column)) {
        for (int r = 1; r < rows; ++r) {
            if (m_pGrid->IsCellVisible(r, 2)) {
                previous = r;
                break;
            }
        }
        g_UiState.m_nLastGridRow = static_cast<SHORT>(previous);
    }
    int target = 0;
    if (rows > 1) {
        const float span = static_cast<float>(rows - 1);
        if (current - previous > kScrollRows)
            target = static_cast<int>(static_cast<float>(current - kScrollRows) / span * 1000.0f);
        else if (previous - current > kScrollRows)
            target = static_cast<int>(static_cast<float>(current + kScrollRows) / span * 1000.0f);
    }
    if (bScroll && target >= 1) {
        int low = 0, high = 0;
        m_pGrid->GetScrollRange(SB_VERT, &low, &high);
        m_pGrid->SetScrollPos(SB_VERT, static_cast<int>(static_cast<long long>(high) * target / 1000));
        m_pGrid->RedrawWindow();
    }
    if (current >= 1 && current < rows) {
        m_pGrid->SetFocusCell(current, column);
        m_pGrid->SetRowHeight(current, m_pGrid->GetRowHeight(0));
    }
    m_pGrid->Invalidate();
    g_UiState.m_nLastGridRow = g_UiState.m_nShownPoint;
}
