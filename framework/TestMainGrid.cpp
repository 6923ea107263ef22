// CTestMainDlg, the result grid: its rebuild from the component, the fit to
// the screen's width, a tapped row shown in the waveform view, and the
// stylus drag that scrolls it.
#include <algorithm>

#include "acquisition/WaveView.h"
#include "framework/SchemeGridCtrl.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/grid/GridCtrl.h"
#include "records/SonicComponent.h"

// Sizes the grid to one header row plus one row per point, with a negative count giving only the
// header. It then lets the caller fill the header and rows 1 to count, and fits the width. For
// example, 12 points give 13 rows and fillRow runs with 1 to 12. The shown point, if it lies in
// that range, takes the header's row height and is scrolled into view.
void CTestMainDlg::RebuildGrid(int nColumns, BOOL bFocusCurrent, const std::function<void()>& fillHeader,
                               const std::function<void(int)>& fillRow)
{
    if (!m_pComponent || !m_pGrid || !m_pGrid->GetSafeHwnd()) return;
    const int rows = std::max(0, static_cast<int>(m_pComponent->m_nPointCount)) + 1;
    m_pGrid->SetRowCount(rows);
    m_pGrid->SetColumnCount(nColumns);
    m_pGrid->SetFixedRowCount(1);
    m_pGrid->SetFixedColumnCount(1);
    fillHeader();
    for (int r = 1; r < rows; ++r)
        fillRow(r);
    FitGridToWidth();
    const int current = g_UiState.m_nShownPoint;
    if (current >= 1 && current < rows) {
        m_pGrid->SetRowHeight(current, m_pGrid->GetRowHeight(0));
        if (bFocusCurrent) m_pGrid->SetFocusCell(current, g_UiState.m_nGridColumn);
        m_pGrid->EnsureVisible(current, g_UiState.m_nGridColumn);
    }
    m_pGrid->Invalidate();
}

// Puts the normal font back if the grid holds another, then autosizes. If the summed column widths
// exceed the client width, the font height is shrunk one step at a time, keeping its sign, down to
// 10. For example, a height of -16 tries -15, then -14 and so on until the columns fit.
void CTestMainDlg::FitGridToWidth()
{
    CFont& normal = g_UiState.m_fonts[4];
    if (reinterpret_cast<HFONT>(m_pGrid->SendMessage(WM_GETFONT)) != static_cast<HFONT>(normal))
        m_pGrid->SetFont(&normal, FALSE);
    m_pGrid->AutoSize();
    CRect client;
    m_pGrid->GetClientRect(&client);
    auto needed = [this] {
        int width = 0;
        for (int c = 0; c < m_pGrid->GetColumnCount(); ++c)
            width += m_pGrid->GetColumnWidth(c);
        return width;
    };
    LOGFONT lf{};
    // When the font's description cannot be read, the grid keeps the normal font even if it is too
    // wide.
    if (needed() <= client.Width() || !normal.GetLogFont(&lf)) return;
    const int sign = lf.lfHeight < 0 ? -1 : 1;
    for (int height = lf.lfHeight * sign - 1; height >= 10 && needed() > client.Width(); --height) {
        lf.lfHeight = sign * height;
        // The grid is switched to the normal font before the fitted font is deleted, so it never
        // holds a deleted font.
        m_pGrid->SetFont(&normal, FALSE);
        m_fontFittedGrid.DeleteObject();
        if (!m_fontFittedGrid.CreateFontIndirect(&lf)) break;
        m_pGrid->SetFont(&m_fontFittedGrid, FALSE);
        m_pGrid->AutoSize();
    }
}

int CTestMainDlg::GetCurrentPointCount()
{
    SelectCurrentComponent();
    // Gives -1 when no component is selected.
    return m_pComponent ? m_pComponent->m_nPointCount : -1;
}

void CTestMainDlg::ShowPoint(int nPoint)
{
    SelectCurrentComponent();
    if (!m_pComponent || !m_pWaveView) return;
    // The point is copied only while a CFrameLockHold is held.
    m_pWaveView->m_pComponent = m_pComponent;
    // Callers pass a number within the point count; one outside the array
    // shows nothing new rather than reading past it.
    if (nPoint >= 1 && nPoint <= m_pComponent->m_arrPoints.GetSize() && m_pWaveView->m_pPoint) {
        CFrameLockHold lock;
        *m_pWaveView->m_pPoint = m_pComponent->m_arrPoints[nPoint - 1];
    }
    UpdateWaveInfo();
    m_pWaveView->Redraw();
}

BOOL CTestMainDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only the grid's own notes are handled here, and only while data is taken; all others go to
    // the dialog.
    if (wParam != IDC_GRID || !header || header->idFrom != IDC_GRID || g_UiState.m_bDataTaken != 1)
        return CDialog::OnNotify(wParam, lParam, pResult);
    if (m_bAnswerEveryGridNote) *pResult = 1;
    const auto* item = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    const int row = item->iRow;
    const int column = item->iColumn;
    // Row 0 and column 0 are the fixed header cells, so a note on them is not handled.
    if (row < 1 || column < 1) return FALSE;

    if (header->code == GVN_BEGINLABELEDIT) {
        // Values are typed in the program's own dialogs.
        *pResult = 1;
        EditGridCell(row, column);
        return TRUE;
    }
    // A tap on the point already shown goes to the grid's default handling, and nothing is
    // redrawn.
    if (row == g_UiState.m_nShownPoint) {
        CDialog::OnNotify(wParam, lParam, pResult);
        return TRUE;
    }
    g_UiState.m_nShownPoint = static_cast<SHORT>(row);
    g_UiState.m_nGridColumn = static_cast<SHORT>(column);
    ShowTappedRow();
    return TRUE;
}

void CTestMainDlg::EditGridCell(int, int) {}

void CTestMainDlg::ShowTappedRow() {}

// Button down and up only record the drag and return FALSE, so the grid still gets them. A move is
// consumed only while dragging, with at least m_nDragMinRows rows, data taken and sample state 0.
BOOL CTestMainDlg::HandleGridDrag(MSG* pMsg)
{
    CGridCtrl* grid = m_pDragGrid;
    if (!pMsg || !grid || !grid->GetSafeHwnd() || pMsg->hwnd != grid->GetSafeHwnd()) return FALSE;
    switch (pMsg->message) {
    case WM_LBUTTONDOWN:
        m_ptDragLast = pMsg->pt;
        m_bGridDragging = TRUE;
        return FALSE;
    case WM_LBUTTONUP:
        m_bGridDragging = FALSE;
        return FALSE;
    case WM_MOUSEMOVE:
        break;
    default:
        return FALSE;
    }
    if (!m_bGridDragging || grid->GetRowCount() < m_nDragMinRows) return FALSE;

    // Positions are the stylus's screen positions; the grid rectangle of the
    // layout is in the dialog's client coordinates.
    CRect area = g_UiState.m_rcGrid;
    ClientToScreen(&area);
    const CPoint start = m_ptDragLast;
    if (!area.PtInRect(start) || g_UiState.m_bDataTaken != 1 || g_UiState.m_nSampleState != 0) return FALSE;
    const int rowHeight = grid->GetRowCount() > 1 ? grid->GetRowHeight(1) : grid->GetRowHeight(0);
    // With a single column the width is 0, so any sideways movement scrolls.
    const int columnWidth = grid->GetColumnCount() > 1 ? grid->GetColumnWidth(1) : 0;
    // The start must lie below the header row, left of the last column-width strip and above the
    // last row-height strip.
    const bool inBody = start.y > area.top + grid->GetRowHeight(0) + 1 && start.x <= area.right - columnWidth &&
                        start.y <= area.bottom - rowHeight;
    if (!inBody) return FALSE;

    const CPoint now = pMsg->pt;
    const int dy = now.y - start.y;
    const int dx = now.x - start.x;
    // The content follows the stylus: pulling up shows the rows further down.
    if (dy < -rowHeight || dy > rowHeight) {
        grid->SendMessage(WM_VSCROLL, MAKEWPARAM(dy < 0 ? SB_PAGEDOWN : SB_PAGEUP, 0), 0);
        m_ptDragLast = now;
    }
    if (dx < -columnWidth || dx > columnWidth) {
        grid->SendMessage(WM_HSCROLL, MAKEWPARAM(dx < 0 ? SB_LINERIGHT : SB_LINELEFT, 0), 0);
        m_ptDragLast = now;
    }
    return TRUE;
}
