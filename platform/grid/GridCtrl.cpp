// The grid's window and message map, its rows and columns, cells, default cells and sorting.
#include "platform/grid/GridCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>

#include "platform/grid/GridInPlaceEdit.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

// Pairs with DECLARE_DYNCREATE in the class, so the grid can be created through its runtime class.
IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

namespace
{

constexpr TCHAR kGridClassName[] = u"GridCtrl";
// These are the bits SetItemState takes from the cell's current state instead of from the caller,
// because the grid keeps them in step with the focus cell, the selection and the fixed counts.
constexpr DWORD kGridStateBits = GVIS_FOCUSED | GVIS_SELECTED | GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL;

// Registers the class before each Create. CS_DBLCLKS makes the window receive WM_LBUTTONDBLCLK,
// which OnLButtonDblClk handles.
LPCTSTR GridClass()
{
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = kGridClassName;
    AfxRegisterClass(&wc);
    return kGridClassName;
}

} // namespace

// kEditEndedMessage is posted by the in-place editor when an edit ends, so OnEditEnded runs after
// the editor's own handler has returned.
BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_ENABLE()
ON_WM_DESTROY()
ON_MESSAGE(WM_SETFONT, OnSetFont)
ON_MESSAGE(WM_GETFONT, OnGetFont)
ON_MESSAGE(kEditEndedMessage, OnEditEnded)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : m_crGridBkColour(::GetSysColor(COLOR_BTNFACE)), m_crGridLineColour(RGB(192, 192, 192))
{
    // Pairs each default cell with the fixed bits it carries. The three fixed defaults also get
    // the button-face background, while the plain default keeps its own.
    struct Kind {
        CGridDefaultCell& cell;
        DWORD state;
    } kinds[] = {{m_cellDefault, 0},
                 {m_cellFixedRowDef, GVIS_FIXED | GVIS_FIXEDROW},
                 {m_cellFixedColDef, GVIS_FIXED | GVIS_FIXEDCOL},
                 {m_cellFixedRowColDef, GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL}};
    for (Kind& k : kinds) {
        k.cell.SetGrid(this);
        k.cell.SetState(k.state);
        if (k.state) k.cell.SetBackClr(::GetSysColor(COLOR_BTNFACE));
    }
    // Rows and columns are made while the fixed counts are still 0, so every cell starts
    // non-fixed. The fixed setters then mark them through UpdateFixedBits. For example, (3, 2, 1,
    // 1) builds 3x2 plain cells, then marks row 0, then column 0.
    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
}

CGridCtrl::~CGridCtrl()
{
    // The grid's own share is released first, so a copy taken by a caller across a notification is
    // left as the only owner of the value.
    m_life.reset();
    // The window is destroyed while the rows and the editor still exist, because the handlers run
    // by destruction may use them.
    if (m_hWnd) DestroyWindow();
    m_pEditor.reset();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    if (!CWnd::Create(GridClass(), nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
    // Cells made by the constructor existed before the window did, so the bars are fitted now.
    ResetScrollBars();
    return TRUE;
}

// ---- Structure ------------------------------------------------------------------------------------

BOOL CGridCtrl::SetRowCount(int nRows)
{
    if (nRows < 0) return FALSE;
    // An unchanged count returns early, without closing the editor or repainting.
    if (nRows == GetRowCount()) return TRUE;
    // The editor may sit on a cell that is about to go or move, so it is closed first.
    CloseEditor();
    if (nRows < GetRowCount()) {
        m_rows.resize(static_cast<std::size_t>(nRows));
        m_rowHeights.resize(static_cast<std::size_t>(nRows));
        // Shrinking drops the removed cells with their unique_ptrs and marks the running sums
        // stale from the cut. The fixed count is clamped so that it never exceeds the row count.
        SizesChanged(SB_VERT, nRows);
        m_nFixedRows = std::min(m_nFixedRows, nRows);
    } else {
        for (int r = GetRowCount(); r < nRows; ++r) {
            // Appending leaves the running sums of earlier heights unchanged, so growth calls no
            // SizesChanged. Each new row takes its height from the matching default cell.
            m_rowHeights.push_back(GetDefaultCell(r < m_nFixedRows, FALSE)->GetHeight());
            Row row;
            for (int c = 0; c < GetColumnCount(); ++c)
                row.emplace_back(CreateCell(r, c));
            m_rows.push_back(std::move(row));
        }
    }
    // A focus cell that fell outside the grid is cleared to (-1, -1).
    if (!IsValid(m_idCurrentCell)) m_idCurrentCell = CCellID();
    ResetScrollBars();
    // There is no window yet when the constructor calls this, so repainting waits for one.
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols < 0) return FALSE;
    if (nCols == GetColumnCount()) return TRUE;
    CloseEditor();
    if (nCols < GetColumnCount()) {
        for (Row& row : m_rows)
            row.resize(static_cast<std::size_t>(nCols));
        m_colWidths.resize(static_cast<std::size_t>(nCols));
        SizesChanged(SB_HORZ, nCols);
        m_nFixedCols = std::min(m_nFixedCols, nCols);
    } else {
        // Widths are appended first. Then each existing row gets cells for the new columns. For
        // example, growing from 1 to 3 columns adds cells (r, 1) and (r, 2) to every row r.
        const int old = GetColumnCount();
        for (int c = old; c < nCols; ++c)
            m_colWidths.push_back(GetDefaultCell(FALSE, c < m_nFixedCols)->GetWidth());
        for (int r = 0; r < GetRowCount(); ++r)
            for (int c = old; c < nCols; ++c)
                m_rows[static_cast<std::size_t>(r)].emplace_back(CreateCell(r, c));
    }
    if (!IsValid(m_idCurrentCell)) m_idCurrentCell = CCellID();
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0) return FALSE;
    // A fixed count above the row count grows the grid first. For example, SetFixedRowCount(5) on
    // 3 rows adds two plain rows, then marks all five as fixed.
    if (nFixedRows > GetRowCount() && !SetRowCount(nFixedRows)) return FALSE;
    if (nFixedRows == m_nFixedRows) return TRUE;
    CloseEditor();
    m_nFixedRows = nFixedRows;
    // Recomputes the fixed bits of every cell and clears a focus cell that has become fixed.
    UpdateFixedBits();
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols < 0) return FALSE;
    if (nFixedCols > GetColumnCount() && !SetColumnCount(nFixedCols)) return FALSE;
    if (nFixedCols == m_nFixedCols) return TRUE;
    CloseEditor();
    m_nFixedCols = nFixedCols;
    UpdateFixedBits();
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::DeleteAllItems()
{
    CloseEditor();
    m_rows.clear();
    m_rowHeights.clear();
    m_colWidths.clear();
    // Both sums restart from index 0.
    SizesChanged(SB_VERT, 0);
    SizesChanged(SB_HORZ, 0);
    m_nFixedRows = 0;
    m_nFixedCols = 0;
    m_idCurrentCell = CCellID();
    if (m_hWnd) {
        // Both positions are zeroed without redrawing before the bars are refitted, so an emptied
        // grid starts again at the top.
        SetScrollPos(SB_VERT, 0, FALSE);
        SetScrollPos(SB_HORZ, 0, FALSE);
    }
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetDefaultCellType(CRuntimeClass* pRuntimeClass)
{
    // NULL is accepted and means CGridCell. A class that does not derive from CGridCellBase, or
    // cannot be created, is refused, and the previous type stays. Only cells made afterwards are
    // affected.
    if (pRuntimeClass &&
        (!pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase)) || !pRuntimeClass->m_pfnCreateObject))
        return FALSE;
    m_pRtcDefault = pRuntimeClass;
    return TRUE;
}

CGridCellBase* CGridCtrl::CreateCell(int nRow, int nCol)
{
    CGridCellBase* cell = nullptr;
    if (m_pRtcDefault) cell = static_cast<CGridCellBase*>(m_pRtcDefault->CreateObject());
    // If the runtime class yields nothing, a plain CGridCell is used.
    if (!cell) cell = new CGridCell;
    cell->SetGrid(this);
    const bool fixedRow = nRow < m_nFixedRows, fixedCol = nCol < m_nFixedCols;
    // The fixed bits come from the counts. For example, with 1 fixed row and 1 fixed column, cell
    // (0, 2) gets GVIS_FIXEDROW | GVIS_FIXED. Only these bits are set, so a new cell is never
    // focused or selected.
    DWORD kind = (fixedRow ? GVIS_FIXEDROW : 0) | (fixedCol ? GVIS_FIXEDCOL : 0);
    if (kind) kind |= GVIS_FIXED;
    cell->SetState(kind);
    // Only the format is copied from the matching default cell.
    cell->SetFormat(GetDefaultCell(fixedRow, fixedCol)->GetFormat());
    return cell;
}

void CGridCtrl::SetCellKindBits(int nRow, int nCol)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return;
    DWORD kind = (nRow < m_nFixedRows ? GVIS_FIXEDROW : 0) | (nCol < m_nFixedCols ? GVIS_FIXEDCOL : 0);
    // The three fixed bits are cleared first, so a cell that stops being fixed loses them. Other
    // bits, such as GVIS_READONLY, stay.
    DWORD state = cell->GetState() & ~static_cast<DWORD>(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    // A fixed cell is never focused or selected.
    if (kind) state = (state & ~static_cast<DWORD>(GVIS_FOCUSED | GVIS_SELECTED)) | kind | GVIS_FIXED;
    cell->SetState(state);
}

void CGridCtrl::UpdateFixedBits()
{
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            SetCellKindBits(r, c);
    if (IsValid(m_idCurrentCell) && IsCellFixed(m_idCurrentCell.row, m_idCurrentCell.col)) m_idCurrentCell = CCellID();
}

// ---- Cells -----------------------------------------------------------------------------------------

BOOL CGridCtrl::IsValid(int nRow, int nCol) const
{
    return nRow >= 0 && nRow < GetRowCount() && nCol >= 0 && nCol < GetColumnCount();
}

CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const
{
    if (!IsValid(nRow, nCol)) return nullptr;
    // The row owns the cell. Sorting moves the unique_ptr, not the cell, so the pointer stays
    // valid but may then belong to another row. Removing the row or column frees it.
    return m_rows[static_cast<std::size_t>(nRow)][static_cast<std::size_t>(nCol)].get();
}

BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCTSTR str)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    // Each setter returns FALSE for a cell out of range, changing nothing. Otherwise it repaints
    // just that cell.
    if (!cell) return FALSE;
    cell->SetText(str);
    RedrawCell(nRow, nCol);
    return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    // An out-of-range cell reads as an empty string. The other getters give 0, CLR_DEFAULT or null
    // instead.
    return cell ? CString(cell->GetText()) : CString();
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetFormat(nFormat);
    RedrawCell(nRow, nCol);
    return TRUE;
}

UINT CGridCtrl::GetItemFormat(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetFormat() : 0;
}

BOOL CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF cr)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetBackClr(cr);
    RedrawCell(nRow, nCol);
    return TRUE;
}

COLORREF CGridCtrl::GetItemBkColour(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetBackClr() : CLR_DEFAULT;
}

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF cr)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetTextClr(cr);
    RedrawCell(nRow, nCol);
    return TRUE;
}

COLORREF CGridCtrl::GetItemFgColour(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetTextClr() : CLR_DEFAULT;
}

BOOL CGridCtrl::SetItemFont(int nRow, int nCol, const LOGFONT* lf)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetFont(lf);
    RedrawCell(nRow, nCol);
    return TRUE;
}

const LOGFONT* CGridCtrl::GetItemFont(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetFont() : nullptr;
}

BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    // For example, if the cell holds FIXED|FIXEDROW and the caller passes SELECTED|READONLY, the
    // result is READONLY|FIXED|FIXEDROW: the caller's SELECTED is dropped.
    cell->SetState((state & ~kGridStateBits) | (cell->GetState() & kGridStateBits));
    RedrawCell(nRow, nCol);
    return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetState() : 0;
}

BOOL CGridCtrl::IsCellFixed(int nRow, int nCol) const
{
    // Decided by the counts, not by the cell's bits.
    return IsValid(nRow, nCol) && (nRow < m_nFixedRows || nCol < m_nFixedCols);
}

BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const
{
    // Requires an editable grid, a cell in range, not fixed and not marked read-only.
    return m_bEditable && IsValid(nRow, nCol) && !IsCellFixed(nRow, nCol) &&
           !(GetItemState(nRow, nCol) & GVIS_READONLY);
}

BOOL CGridCtrl::IsCellSelected(int nRow, int nCol) const
{
    return (GetItemState(nRow, nCol) & GVIS_SELECTED) != 0;
}

// ---- Defaults ---------------------------------------------------------------------------------------

CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const
{
    const CGridDefaultCell* cell = &m_cellDefault;
    if (bFixedRow && bFixedCol)
        cell = &m_cellFixedRowColDef;
    else if (bFixedRow)
        cell = &m_cellFixedRowDef;
    else if (bFixedCol)
        cell = &m_cellFixedColDef;
    // The method is const but hands out a writable default, which callers use to colour it.
    return const_cast<CGridDefaultCell*>(cell);
}

void CGridCtrl::SetFixedTextColor(COLORREF clr)
{
    // The plain default cell keeps its text colour.
    m_cellFixedRowDef.SetTextClr(clr);
    m_cellFixedColDef.SetTextClr(clr);
    m_cellFixedRowColDef.SetTextClr(clr);
}

void CGridCtrl::SetFixedBkColor(COLORREF clr)
{
    m_cellFixedRowDef.SetBackClr(clr);
    m_cellFixedColDef.SetBackClr(clr);
    m_cellFixedRowColDef.SetBackClr(clr);
}

LRESULT CGridCtrl::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    LOGFONT lf{};
    HFONT font = reinterpret_cast<HFONT>(wParam);
    // The fonts change only when the handle yields a whole LOGFONT. All four defaults take the
    // same one.
    if (font && ::GetObject(font, sizeof lf, &lf) == sizeof lf) {
        for (CGridDefaultCell* cell : {&m_cellDefault, &m_cellFixedRowDef, &m_cellFixedColDef, &m_cellFixedRowColDef})
            cell->SetFont(&lf);
    }
    // A non-zero lParam asks for a repaint, as WM_SETFONT defines.
    if (lParam && m_hWnd) Invalidate();
    return 0;
}

LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(static_cast<HFONT>(*m_cellDefault.GetFontObject()));
}

// ---- Sorting ---------------------------------------------------------------------------------------------

int CGridCtrl::pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    auto* a = reinterpret_cast<const CGridCellBase*>(lParam1);
    auto* b = reinterpret_cast<const CGridCellBase*>(lParam2);
    // A missing cell compares equal. Null text counts as empty.
    if (!a || !b) return 0;
    const std::u16string_view ta = a->GetText() ? a->GetText() : u"";
    const std::u16string_view tb = b->GetText() ? b->GetText() : u"";
    // Compares UTF-16 code units in order. Only the sign is used.
    return ta.compare(tb);
}

int CGridCtrl::pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    auto number = [](LPARAM p) {
        auto* cell = reinterpret_cast<const CGridCellBase*>(p);
        if (!cell || !cell->GetText()) return 0LL;
        // Digits are ASCII in every text the grid shows; other characters end the number.
        std::string ascii;
        // For example, "42kg" gives 42, and "abc" or an empty text gives 0. strtoll skips leading
        // spaces.
        for (const TCHAR* t = cell->GetText(); *t && *t < 0x80; ++t)
            ascii += static_cast<char>(*t);
        // 64 bits on every target: a 32-bit long would take every number past
        // 2^31 for the same one on the device, and sort them apart on x86-64.
        return std::strtoll(ascii.c_str(), nullptr, 10);
    };
    const long long a = number(lParam1), b = number(lParam2);
    // The values are compared rather than subtracted, so a difference past int's range cannot flip
    // the sign.
    return a < b ? -1 : (a > b ? 1 : 0);
}

BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data)
{
    // A column out of range is refused before anything changes. A null compare function falls back
    // to the one set with SetCompareFunction, then to text order.
    if (nCol < 0 || nCol >= GetColumnCount()) return FALSE;
    if (!pfnCompare) pfnCompare = m_pfnCompare ? m_pfnCompare : pfnCellTextCompare;
    CloseEditor();
    const auto fixed = static_cast<std::size_t>(m_nFixedRows);
    if (m_rows.size() > fixed) {
        // Holds the indices of the non-fixed rows only. For example, with 1 fixed row out of 4,
        // the indices are {1, 2, 3}.
        std::vector<std::size_t> order(m_rows.size() - fixed);
        std::iota(order.begin(), order.end(), fixed);
        // stable_sort keeps equal rows in order. Descending tests r > 0 instead of reversing the
        // result, so equal rows still keep their order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            const int r = pfnCompare(reinterpret_cast<LPARAM>(m_rows[x][static_cast<std::size_t>(nCol)].get()),
                                     reinterpret_cast<LPARAM>(m_rows[y][static_cast<std::size_t>(nCol)].get()), data);
            return bAscending ? r < 0 : r > 0;
        });
        // The rows are gathered in sorted order before being written back, because writing them in
        // place would overwrite rows not yet read.
        std::vector<Row> rows;
        std::vector<int> heights;
        for (std::size_t i : order) {
            rows.push_back(std::move(m_rows[i]));
            heights.push_back(m_rowHeights[i]);
        }
        std::move(rows.begin(), rows.end(), m_rows.begin() + static_cast<std::ptrdiff_t>(fixed));
        std::copy(heights.begin(), heights.end(), m_rowHeights.begin() + static_cast<std::ptrdiff_t>(fixed));
        // Heights have been reordered from the first non-fixed row on, so the sums are stale from
        // there.
        SizesChanged(SB_VERT, m_nFixedRows);
        // The focus cell is where its cell went.
        if (IsValid(m_idCurrentCell) && m_idCurrentCell.row >= m_nFixedRows) {
            // The focus cell is found again by its cell's own focused flag, searching its column.
            for (int r = m_nFixedRows; r < GetRowCount(); ++r)
                if (GetCell(r, m_idCurrentCell.col)->IsFocused()) {
                    m_idCurrentCell.row = r;
                    break;
                }
        }
    }
    // Recorded even when there are no rows to sort, so the title arrow shows the last request.
    m_nSortColumn = nCol;
    m_bAscending = bAscending;
    if (m_hWnd) Invalidate();
    return TRUE;
}
