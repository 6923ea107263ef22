// The grid's input: the focus cell and the selection, stylus presses, drags
// and taps, keys, and what disabling or destroying the window ends.
#include "platform/grid/GridCtrl.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/grid/GridInternals.h"
#include "platform/ui/WindowApi.h"

using platform::grid::Gone;

// ---- Focus and selection -------------------------------------------------------------------------------

CCellID CGridCtrl::SetFocusCell(int nRow, int nCol)
{
    CCellID old = m_idCurrentCell;
    CCellID cell(nRow, nCol);
    // An invalid or fixed target clears the focus, because it becomes the default CCellID. The
    // previous focus cell is still returned.
    if (!IsValid(cell) || IsCellFixed(nRow, nCol)) cell = CCellID();
    if (cell == old) return old;
    // Only the GVIS_FOCUSED bit changes. GetCell's result is tested because either the old or the
    // new id may be the empty one.
    if (CGridCellBase* c = GetCell(old.row, old.col)) c->SetState(c->GetState() & ~static_cast<DWORD>(GVIS_FOCUSED));
    if (CGridCellBase* c = GetCell(cell.row, cell.col)) c->SetState(c->GetState() | GVIS_FOCUSED);
    m_idCurrentCell = cell;
    // The titles of the focus cell's row and column change with it.
    if (m_hWnd) Invalidate();
    return old;
}

void CGridCtrl::ClearSelection()
{
    // Only cell state changes here and nothing is repainted. The callers that change the selection
    // invalidate afterwards.
    for (Row& row : m_rows)
        for (auto& cell : row)
            cell->SetState(cell->GetState() & ~static_cast<DWORD>(GVIS_SELECTED));
}

void CGridCtrl::SelectCell(int nRow, int nCol)
{
    ClearSelection();
    if (!IsValid(nRow, nCol) || IsCellFixed(nRow, nCol)) return;
    // In list mode, selecting a cell selects its whole row, from the first non-fixed column to the
    // last. Otherwise only the one cell is selected.
    const int from = m_bListMode ? m_nFixedCols : nCol;
    const int to = m_bListMode ? GetColumnCount() - 1 : nCol;
    for (int c = from; c <= to; ++c) {
        CGridCellBase* cell = GetCell(nRow, c);
        cell->SetState(cell->GetState() | GVIS_SELECTED);
    }
    if (m_hWnd) Invalidate();
}

void CGridCtrl::SelectRange(CCellID from, CCellID to)
{
    ClearSelection();
    // The lower bounds are raised to the first non-fixed index, and the loops stop at the counts.
    // With one fixed row, one fixed column and 4 rows, a range from (0,2) to (5,1) selects rows 1
    // to 3, columns 1 to 2.
    const int minRow = std::max(std::min(from.row, to.row), m_nFixedRows);
    const int maxRow = std::max(from.row, to.row);
    const int minCol = m_bListMode ? m_nFixedCols : std::max(std::min(from.col, to.col), m_nFixedCols);
    const int maxCol = m_bListMode ? GetColumnCount() - 1 : std::max(from.col, to.col);
    for (int r = minRow; r <= maxRow && r < GetRowCount(); ++r)
        for (int c = minCol; c <= maxCol && c < GetColumnCount(); ++c) {
            CGridCellBase* cell = GetCell(r, c);
            cell->SetState(cell->GetState() | GVIS_SELECTED);
        }
    if (m_hWnd) Invalidate();
}

BOOL CGridCtrl::GetSelectedRange(int& minRow, int& minCol, int& maxRow, int& maxCol) const
{
    // The bounds start beyond any index, so the first selected cell sets all four. With no
    // selected cell, every bound ends as -1 and the result is FALSE.
    minRow = minCol = INT_MAX;
    maxRow = maxCol = -1;
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (GetCell(r, c)->IsSelected()) {
                minRow = std::min(minRow, r);
                minCol = std::min(minCol, c);
                maxRow = std::max(maxRow, r);
                maxCol = std::max(maxCol, c);
            }
    if (maxRow < 0) {
        minRow = minCol = -1;
        return FALSE;
    }
    return TRUE;
}

int CGridCtrl::GetSelectedCount() const
{
    int count = 0;
    for (const Row& row : m_rows)
        for (const auto& cell : row)
            count += cell->IsSelected() ? 1 : 0;
    return count;
}

bool CGridCtrl::NotifySelection(int nRow, int nCol)
{
    // GVN_SELCHANGING is sent for any target, even one that then turns out invalid or fixed. The
    // result is false only when Gone reports true after a notification, which tells callers to
    // touch nothing more.
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    SendMessageToParent(nRow, nCol, GVN_SELCHANGING);
    if (Gone(life, self)) return false;
    // The parent's handler may have rebuilt the grid, so the cell is checked again before it is
    // selected.
    if (!IsValid(nRow, nCol) || IsCellFixed(nRow, nCol)) return true;
    SelectCell(nRow, nCol);
    SendMessageToParent(nRow, nCol, GVN_SELCHANGED);
    return !Gone(life, self);
}

void CGridCtrl::MoveFocusBy(int dRow, int dCol)
{
    // With no focus cell, any move lands on the first non-fixed cell rather than on an offset from
    // nothing.
    if (!IsValid(m_idCurrentCell)) {
        MoveFocusTo(m_nFixedRows, m_nFixedCols);
        return;
    }
    MoveFocusTo(m_idCurrentCell.row + dRow, m_idCurrentCell.col + dCol);
}

void CGridCtrl::MoveFocusTo(int nRow, int nCol)
{
    // With no non-fixed row or column there is nowhere to move. Otherwise the target is clamped:
    // with 10 rows and 1 fixed, moving from row 3 by -5 gives -2, which becomes row 1.
    if (GetRowCount() <= m_nFixedRows || GetColumnCount() <= m_nFixedCols) return;
    const CCellID target(std::clamp(nRow, m_nFixedRows, GetRowCount() - 1),
                         std::clamp(nCol, m_nFixedCols, GetColumnCount() - 1));
    // Moving onto the current focus cell sends no notification.
    if (target == m_idCurrentCell) return;
    SetFocusCell(target);
    EnsureVisible(target);
    NotifySelection(target.row, target.col);
}

int CGridCtrl::RowsPerPage() const
{
    if (!m_hWnd) return 1;
    CRect client;
    GetClientRect(&client);
    const int page = client.Height() - GetFixedRowHeight();
    const int first = FirstScrolled(SB_VERT);
    int rows = 0;
    // This counts the rows from the first scrolled one that fit whole below the fixed rows. With a
    // page of 100 and rows of 30, the sums 30, 60 and 90 fit and 120 stops, giving 3. At least 1
    // is returned, so paging always moves.
    while (first + rows < GetRowCount() && Offset(SB_VERT, first + rows + 1) - Offset(SB_VERT, first) <= page)
        ++rows;
    return std::max(rows, 1);
}

// ---- Input -----------------------------------------------------------------------------------------------

void CGridCtrl::CancelPress()
{
    m_bPressed = false;
    m_bPrepareEdit = false;
    m_bDragging = false;
    m_idPressCell = CCellID();
    // Capture is released only when this window holds it, so another window's capture is left
    // alone.
    if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
}

LRESULT CGridCtrl::OnCaptureChanged(WPARAM, LPARAM lParam)
{
    // Whoever took the stylus away also takes its release: the press ends
    // without a click.
    if (reinterpret_cast<HWND>(lParam) != m_hWnd) CancelPress();
    return 0;
}

void CGridCtrl::OnLButtonDown(UINT, CPoint point)
{
    if (!IsWindowEnabled()) return;
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    // A previous press ends and any open edit is committed first. Committing notifies the parent,
    // which may destroy the grid, hence the Gone check.
    CancelPress();
    EndEditing(TRUE);
    if (Gone(life, self)) return;
    if (::GetFocus() != m_hWnd) SetFocus();

    CCellID cell = GetCellFromPt(point);
    if (!IsValid(cell)) return;
    m_idPressCell = cell;
    m_idDragCell = cell;
    m_bPressed = true;
    // m_rcPress keeps the pressed cell's rectangle so that OnLButtonUp can tell a tap from a
    // release elsewhere.
    GetCellRect(cell, m_rcPress);
    if (!IsCellFixed(cell.row, cell.col)) {
        // A second press on the focus cell arms an edit for the release. A press on another cell
        // moves the focus and selection at once. A press on a fixed cell changes neither.
        if (cell == m_idCurrentCell) {
            m_bPrepareEdit = IsCellEditable(cell.row, cell.col);
        } else {
            SetFocusCell(cell);
            // A false result means the grid may be gone, so nothing more is touched, not even the
            // capture.
            if (!NotifySelection(cell.row, cell.col)) return;
        }
    }
    // A handler may have run a modal loop in which the stylus was lifted: the
    // grid takes the capture only for a press that is still on.
    if (m_bPressed && ::GetKeyState(VK_LBUTTON) < 0) SetCapture();
}

void CGridCtrl::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bPressed) return;
    // The press cell and the armed edit are copied before CancelPress clears them.
    const CCellID cell = m_idPressCell;
    const bool prepareEdit = m_bPrepareEdit && !m_bDragging;
    // A tap presses and releases on the same place; a drag is no request to edit.
    const bool inPlace = m_rcPress.left <= point.x && point.x <= m_rcPress.right && m_rcPress.top <= point.y &&
                         point.y <= m_rcPress.bottom;
    CancelPress();
    if (!IsValid(cell)) return;

    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    // A tap on a non-fixed column title sorts by that column. A new column sorts ascending, and
    // the column already sorted flips its direction.
    if (m_bSortOnClick && inPlace && cell.row < m_nFixedRows && cell.col >= m_nFixedCols)
        SortItems(cell.col, cell.col == m_nSortColumn ? !m_bAscending : TRUE);
    SendMessageToParent(cell.row, cell.col, NM_CLICK);
    if (Gone(life, self) || !prepareEdit || !inPlace) return;
    // The handler may have rebuilt the grid or moved the focus.
    if (!IsWindowEnabled() || cell != m_idCurrentCell || !IsCellEditable(cell.row, cell.col)) return;
    OnEditCell(cell.row, cell.col);
}

void CGridCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    OnLButtonDown(nFlags, point);
    // The double click first acts as a press. NM_DBLCLK is sent only when that press is still on,
    // on a valid cell, after its own notifications.
    if (Gone(life, self) || !m_bPressed || !IsValid(m_idPressCell)) return;
    SendMessageToParent(m_idPressCell.row, m_idPressCell.col, NM_DBLCLK);
}

void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    // Drag selection runs only while a press that began on a non-fixed cell goes on with the
    // button held and selection enabled.
    if (!m_bPressed || !(nFlags & MK_LBUTTON) || !m_bEnableSelection || !IsValid(m_idPressCell) ||
        IsCellFixed(m_idPressCell.row, m_idPressCell.col))
        return;
    CCellID cell = GetCellFromPt(point);
    if (!IsValid(cell)) return;
    // A drag into the fixed titles is pulled to the first non-fixed row or column, so the range
    // never includes fixed cells.
    cell.row = std::max(cell.row, m_nFixedRows);
    cell.col = std::max(cell.col, m_nFixedCols);
    // Moves within one cell send nothing. The first move to another cell marks the press as a
    // drag, which stops the release from opening an editor.
    if (cell == m_idDragCell) return;
    m_bDragging = true;
    m_idDragCell = cell;
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    SendMessageToParent(cell.row, cell.col, GVN_SELCHANGING);
    // The press state is checked again, because the GVN_SELCHANGING handler may have ended the
    // press.
    if (Gone(life, self) || !m_bPressed || !IsValid(m_idPressCell) || !IsValid(cell)) return;
    SelectRange(m_idPressCell, cell);
    SendMessageToParent(cell.row, cell.col, GVN_SELCHANGED);
}

void CGridCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    // Home and End without Ctrl stay in the focus row, or in the first non-fixed row when there is
    // no focus. With Ctrl they go to the first or last row.
    const int row = IsValid(m_idCurrentCell) ? m_idCurrentCell.row : m_nFixedRows;
    switch (nChar) {
    case VK_UP:
        MoveFocusBy(-1, 0);
        break;
    case VK_DOWN:
        MoveFocusBy(1, 0);
        break;
    case VK_LEFT:
        MoveFocusBy(0, -1);
        break;
    case VK_RIGHT:
        MoveFocusBy(0, 1);
        break;
    case VK_NEXT:
        // Paging moves by the rows that fit whole on the current page. MoveFocusTo clamps the
        // result to the grid.
        MoveFocusBy(RowsPerPage(), 0);
        break;
    case VK_PRIOR:
        MoveFocusBy(-RowsPerPage(), 0);
        break;
    case VK_HOME:
        MoveFocusTo(ctrl ? m_nFixedRows : row, m_nFixedCols);
        break;
    case VK_END:
        MoveFocusTo(ctrl ? GetRowCount() - 1 : row, GetColumnCount() - 1);
        break;
    default:
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        break;
    }
}

UINT CGridCtrl::OnGetDlgCode()
{
    // The dialog manager is told to pass arrow keys and characters to the grid instead of using
    // them to move between controls.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void CGridCtrl::OnEnable(BOOL bEnable)
{
    if (!bEnable) {
        // Disabling ends a press and commits any open edit.
        CancelPress();
        EndEditing(TRUE);
    }
    if (m_hWnd) Invalidate();
}

void CGridCtrl::OnDestroy()
{
    CancelPress();
    // CloseEditor drops the editor without sending GVN_ENDLABELEDIT, so the parent hears of no
    // edit while the grid is being destroyed.
    CloseEditor();
    CWnd::OnDestroy();
}
