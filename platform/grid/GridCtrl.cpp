#include "platform/grid/GridCtrl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <string_view>

#include "platform/gdi/ClientDC.h"
#include "platform/gdi/PaintDC.h"
#include "platform/grid/GridInPlaceEdit.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

namespace {

constexpr TCHAR kGridClassName[] = u"GridCtrl";
constexpr DWORD kGridStateBits = GVIS_FOCUSED | GVIS_SELECTED | GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL;

LPCTSTR GridClass()
{
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = kGridClassName;
    AfxRegisterClass(&wc);
    return kGridClassName;
}

// A notification's handler may delete the grid or destroy its window.
bool Gone(const std::weak_ptr<int>& life, HWND hwnd)
{
    return life.expired() || !::IsWindow(hwnd);
}

}  // namespace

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
    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
}

CGridCtrl::~CGridCtrl()
{
    m_life.reset();
    if (m_hWnd) DestroyWindow();
    m_pEditor.reset();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    if (!CWnd::Create(GridClass(), nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
    ResetScrollBars();
    return TRUE;
}

// ---- Structure ------------------------------------------------------------------------------------

BOOL CGridCtrl::SetRowCount(int nRows)
{
    if (nRows < 0) return FALSE;
    if (nRows == GetRowCount()) return TRUE;
    CloseEditor();
    if (nRows < GetRowCount()) {
        m_rows.resize(static_cast<std::size_t>(nRows));
        m_rowHeights.resize(static_cast<std::size_t>(nRows));
        m_nFixedRows = std::min(m_nFixedRows, nRows);
    } else {
        for (int r = GetRowCount(); r < nRows; ++r) {
            m_rowHeights.push_back(GetDefaultCell(r < m_nFixedRows, FALSE)->GetHeight());
            Row row;
            for (int c = 0; c < GetColumnCount(); ++c) row.emplace_back(CreateCell(r, c));
            m_rows.push_back(std::move(row));
        }
    }
    if (!IsValid(m_idCurrentCell)) m_idCurrentCell = CCellID();
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols < 0) return FALSE;
    if (nCols == GetColumnCount()) return TRUE;
    CloseEditor();
    if (nCols < GetColumnCount()) {
        for (Row& row : m_rows) row.resize(static_cast<std::size_t>(nCols));
        m_colWidths.resize(static_cast<std::size_t>(nCols));
        m_nFixedCols = std::min(m_nFixedCols, nCols);
    } else {
        const int old = GetColumnCount();
        for (int c = old; c < nCols; ++c) m_colWidths.push_back(GetDefaultCell(FALSE, c < m_nFixedCols)->GetWidth());
        for (int r = 0; r < GetRowCount(); ++r)
            for (int c = old; c < nCols; ++c) m_rows[static_cast<std::size_t>(r)].emplace_back(CreateCell(r, c));
    }
    if (!IsValid(m_idCurrentCell)) m_idCurrentCell = CCellID();
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0) return FALSE;
    if (nFixedRows > GetRowCount() && !SetRowCount(nFixedRows)) return FALSE;
    if (nFixedRows == m_nFixedRows) return TRUE;
    CloseEditor();
    m_nFixedRows = nFixedRows;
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
    m_nFixedRows = 0;
    m_nFixedCols = 0;
    m_idCurrentCell = CCellID();
    if (m_hWnd) {
        SetScrollPos(SB_VERT, 0, FALSE);
        SetScrollPos(SB_HORZ, 0, FALSE);
    }
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetDefaultCellType(CRuntimeClass* pRuntimeClass)
{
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
    if (!cell) cell = new CGridCell;
    cell->SetGrid(this);
    const bool fixedRow = nRow < m_nFixedRows, fixedCol = nCol < m_nFixedCols;
    DWORD kind = (fixedRow ? GVIS_FIXEDROW : 0) | (fixedCol ? GVIS_FIXEDCOL : 0);
    if (kind) kind |= GVIS_FIXED;
    cell->SetState(kind);
    cell->SetFormat(GetDefaultCell(fixedRow, fixedCol)->GetFormat());
    return cell;
}

void CGridCtrl::SetCellKindBits(int nRow, int nCol)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return;
    DWORD kind = (nRow < m_nFixedRows ? GVIS_FIXEDROW : 0) | (nCol < m_nFixedCols ? GVIS_FIXEDCOL : 0);
    DWORD state = cell->GetState() & ~static_cast<DWORD>(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    // A fixed cell is never focused or selected.
    if (kind) state = (state & ~static_cast<DWORD>(GVIS_FOCUSED | GVIS_SELECTED)) | kind | GVIS_FIXED;
    cell->SetState(state);
}

void CGridCtrl::UpdateFixedBits()
{
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c) SetCellKindBits(r, c);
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
    return m_rows[static_cast<std::size_t>(nRow)][static_cast<std::size_t>(nCol)].get();
}

BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCTSTR str)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetText(str);
    RedrawCell(nRow, nCol);
    return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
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
    return IsValid(nRow, nCol) && (nRow < m_nFixedRows || nCol < m_nFixedCols);
}

BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const
{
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
    return const_cast<CGridDefaultCell*>(cell);
}

void CGridCtrl::SetFixedTextColor(COLORREF clr)
{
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

// ---- Sizes ------------------------------------------------------------------------------------------

BOOL CGridCtrl::SetRowHeight(int nRow, int height)
{
    if (nRow < 0 || nRow >= GetRowCount() || height < 0) return FALSE;
    m_rowHeights[static_cast<std::size_t>(nRow)] = height;
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

int CGridCtrl::GetRowHeight(int nRow) const
{
    return nRow >= 0 && nRow < GetRowCount() ? m_rowHeights[static_cast<std::size_t>(nRow)] : -1;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= GetColumnCount() || width < 0) return FALSE;
    m_colWidths[static_cast<std::size_t>(nCol)] = width;
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int nCol) const
{
    return nCol >= 0 && nCol < GetColumnCount() ? m_colWidths[static_cast<std::size_t>(nCol)] : -1;
}

int CGridCtrl::GetFixedRowHeight() const
{
    int h = 0;
    for (int r = 0; r < m_nFixedRows; ++r) h += m_rowHeights[static_cast<std::size_t>(r)];
    return h;
}

int CGridCtrl::GetFixedColumnWidth() const
{
    int w = 0;
    for (int c = 0; c < m_nFixedCols; ++c) w += m_colWidths[static_cast<std::size_t>(c)];
    return w;
}

void CGridCtrl::AutoSize()
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), 0);
    std::fill(m_colWidths.begin(), m_colWidths.end(), 0);
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c) {
            CSize size = GetCell(r, c)->GetCellExtent(&dc);
            int& h = m_rowHeights[static_cast<std::size_t>(r)];
            int& w = m_colWidths[static_cast<std::size_t>(c)];
            h = std::max(h, static_cast<int>(size.cy));
            w = std::max(w, static_cast<int>(size.cx));
        }
    ResetScrollBars();
    if (m_hWnd) Invalidate();
}

void CGridCtrl::AutoSizeColumns()
{
    for (int c = 0; c < GetColumnCount(); ++c) AutoSizeColumn(c);
}

void CGridCtrl::AutoSizeRows()
{
    for (int r = 0; r < GetRowCount(); ++r) AutoSizeRow(r);
}

BOOL CGridCtrl::AutoSizeColumn(int nCol)
{
    if (nCol < 0 || nCol >= GetColumnCount() || GetRowCount() == 0) return FALSE;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    int width = 0;
    for (int r = 0; r < GetRowCount(); ++r) width = std::max(width, static_cast<int>(GetCell(r, nCol)->GetCellExtent(&dc).cx));
    return SetColumnWidth(nCol, width);
}

BOOL CGridCtrl::AutoSizeRow(int nRow)
{
    if (nRow < 0 || nRow >= GetRowCount() || GetColumnCount() == 0) return FALSE;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    int height = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        height = std::max(height, static_cast<int>(GetCell(nRow, c)->GetCellExtent(&dc).cy));
    return SetRowHeight(nRow, height);
}

// ---- Geometry and scrolling ---------------------------------------------------------------------------
// Rows go with SB_VERT, columns with SB_HORZ. Positions count pixels of the
// non-fixed cells: Offset(bar, i) is where row (column) i starts among them.

int CGridCtrl::Offset(int nBar, int index) const
{
    const std::vector<int>& sizes = nBar == SB_VERT ? m_rowHeights : m_colWidths;
    const int fixed = nBar == SB_VERT ? m_nFixedRows : m_nFixedCols;
    int offset = 0;
    for (int i = fixed; i < index && i < static_cast<int>(sizes.size()); ++i) offset += sizes[static_cast<std::size_t>(i)];
    return offset;
}

int CGridCtrl::NonFixedExtent(int nBar) const
{
    return Offset(nBar, nBar == SB_VERT ? GetRowCount() : GetColumnCount());
}

int CGridCtrl::ScrollPos(int nBar) const
{
    return m_hWnd ? GetScrollPos(nBar) : 0;
}

int CGridCtrl::FirstScrolled(int nBar) const
{
    const std::vector<int>& sizes = nBar == SB_VERT ? m_rowHeights : m_colWidths;
    const int fixed = nBar == SB_VERT ? m_nFixedRows : m_nFixedCols;
    const int pos = ScrollPos(nBar);
    int offset = 0;
    int i = fixed;
    while (i < static_cast<int>(sizes.size()) && offset < pos) offset += sizes[static_cast<std::size_t>(i++)];
    return i;
}

void CGridCtrl::ResetScrollBars()
{
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const DWORD style = GetStyle();
    const int bar = platform::ui::kScrollBarWidth;
    const int fullW = client.Width() + ((style & WS_VSCROLL) ? bar : 0);
    const int fullH = client.Height() + ((style & WS_HSCROLL) ? bar : 0);
    const int totalH = NonFixedExtent(SB_VERT), totalW = NonFixedExtent(SB_HORZ);
    const int fixedH = GetFixedRowHeight(), fixedW = GetFixedColumnWidth();
    bool needV = totalH > fullH - fixedH;
    bool needH = totalW > fullW - fixedW;
    if (needV && !needH) needH = totalW > fullW - bar - fixedW;
    if (needH && !needV) needV = totalH > fullH - bar - fixedH;
    const DWORD want = (needV ? WS_VSCROLL : 0) | (needH ? WS_HSCROLL : 0);
    if ((style & (WS_VSCROLL | WS_HSCROLL)) != want) ModifyStyle((WS_VSCROLL | WS_HSCROLL) & ~want, want);

    struct {
        int nBar;
        bool need;
        int total;
        int page;
    } bars[] = {{SB_VERT, needV, totalH, fullH - (needH ? bar : 0) - fixedH},
                {SB_HORZ, needH, totalW, fullW - (needV ? bar : 0) - fixedW}};
    for (const auto& b : bars) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        if (b.need) {
            si.nMax = b.total - 1;
            si.nPage = static_cast<UINT>(std::max(b.page, 1));
        } else {
            si.fMask |= SIF_POS;
        }
        SetScrollInfo(b.nBar, &si, TRUE);
    }
}

void CGridCtrl::ScrollTo(int nBar, int pos)
{
    if (!m_hWnd) return;
    int old = GetScrollPos(nBar);
    SetScrollPos(nBar, std::max(pos, 0), TRUE);
    if (GetScrollPos(nBar) != old) Invalidate();
}

void CGridCtrl::Scroll(int nBar, UINT nSBCode)
{
    const std::vector<int>& sizes = nBar == SB_VERT ? m_rowHeights : m_colWidths;
    const int fixed = nBar == SB_VERT ? m_nFixedRows : m_nFixedCols;
    const int count = static_cast<int>(sizes.size());
    CRect client;
    GetClientRect(&client);
    const int page = (nBar == SB_VERT ? client.Height() - GetFixedRowHeight() : client.Width() - GetFixedColumnWidth());
    const int first = FirstScrolled(nBar);
    switch (nSBCode) {
    case SB_LINEDOWN: // and SB_LINERIGHT
        if (first < count) ScrollTo(nBar, Offset(nBar, first + 1));
        break;
    case SB_LINEUP: // and SB_LINELEFT
        ScrollTo(nBar, first > fixed ? Offset(nBar, first - 1) : 0);
        break;
    case SB_PAGEDOWN: {
        // The first row that does not show whole comes to the top.
        int next = first;
        while (next < count && Offset(nBar, next + 1) - Offset(nBar, first) <= page) ++next;
        ScrollTo(nBar, Offset(nBar, std::max(next, first + 1)));
        break;
    }
    case SB_PAGEUP: {
        // As many rows above as fit in the window come into view.
        int top = first;
        while (top > fixed && Offset(nBar, first) - Offset(nBar, top - 1) <= page) --top;
        ScrollTo(nBar, Offset(nBar, top < first ? top : std::max(first - 1, fixed)));
        break;
    }
    case SB_TOP: ScrollTo(nBar, 0); break;
    case SB_BOTTOM: ScrollTo(nBar, INT_MAX); break;
    default: break;
    }
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    m_bPrepareEdit = false;
    EndEditing(TRUE);
    if (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK)
        ScrollTo(SB_VERT, static_cast<int>(nPos));
    else
        Scroll(SB_VERT, nSBCode);
}

void CGridCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    m_bPrepareEdit = false;
    EndEditing(TRUE);
    if (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK)
        ScrollTo(SB_HORZ, static_cast<int>(nPos));
    else
        Scroll(SB_HORZ, nSBCode);
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT pRect) const
{
    if (!pRect || !IsValid(nRow, nCol)) return FALSE;
    auto origin = [this](int nBar, int index, int& at) {
        const int fixed = nBar == SB_VERT ? m_nFixedRows : m_nFixedCols;
        if (index < fixed) {
            const std::vector<int>& sizes = nBar == SB_VERT ? m_rowHeights : m_colWidths;
            at = 0;
            for (int i = 0; i < index; ++i) at += sizes[static_cast<std::size_t>(i)];
            return true;
        }
        const int first = FirstScrolled(nBar);
        if (index < first) return false;
        at = (nBar == SB_VERT ? GetFixedRowHeight() : GetFixedColumnWidth()) + Offset(nBar, index) - Offset(nBar, first);
        return true;
    };
    int x = 0, y = 0;
    if (!origin(SB_HORZ, nCol, x) || !origin(SB_VERT, nRow, y)) return FALSE;
    *pRect = RECT{x, y, x + GetColumnWidth(nCol) - 1, y + GetRowHeight(nRow) - 1};
    return TRUE;
}

CCellID CGridCtrl::GetCellFromPt(CPoint point) const
{
    auto indexAt = [this](int nBar, int at) {
        const std::vector<int>& sizes = nBar == SB_VERT ? m_rowHeights : m_colWidths;
        const int fixed = nBar == SB_VERT ? m_nFixedRows : m_nFixedCols;
        const int count = static_cast<int>(sizes.size());
        if (at < 0) return -1;
        int edge = 0;
        for (int i = 0; i < fixed; ++i) {
            edge += sizes[static_cast<std::size_t>(i)];
            if (at < edge) return i;
        }
        for (int i = FirstScrolled(nBar); i < count; ++i) {
            edge += sizes[static_cast<std::size_t>(i)];
            if (at < edge) return i;
        }
        return -1;
    };
    int row = indexAt(SB_VERT, point.y), col = indexAt(SB_HORZ, point.x);
    return row >= 0 && col >= 0 ? CCellID(row, col) : CCellID();
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol) const
{
    CRect rect;
    if (!m_hWnd || !GetCellRect(nRow, nCol, rect)) return FALSE;
    CRect client;
    GetClientRect(&client);
    return rect.left < client.right && rect.top < client.bottom;
}

CCellID CGridCtrl::GetTopleftNonFixedCell() const
{
    return CCellID(FirstScrolled(SB_VERT), FirstScrolled(SB_HORZ));
}

void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    if (!m_hWnd || !IsValid(nRow, nCol)) return;
    CRect client;
    GetClientRect(&client);
    struct {
        int nBar;
        int index;
        int fixed;
        int page;
    } axes[] = {{SB_VERT, nRow, m_nFixedRows, client.Height() - GetFixedRowHeight()},
                {SB_HORZ, nCol, m_nFixedCols, client.Width() - GetFixedColumnWidth()}};
    for (const auto& a : axes) {
        if (a.index < a.fixed) continue;
        const int first = FirstScrolled(a.nBar);
        if (a.index < first) {
            ScrollTo(a.nBar, Offset(a.nBar, a.index));
            continue;
        }
        if (Offset(a.nBar, a.index + 1) - Offset(a.nBar, first) <= a.page) continue;
        int top = first + 1;
        while (top < a.index && Offset(a.nBar, a.index + 1) - Offset(a.nBar, top) > a.page) ++top;
        ScrollTo(a.nBar, Offset(a.nBar, top));
    }
}

// ---- Focus and selection -------------------------------------------------------------------------------

CCellID CGridCtrl::SetFocusCell(int nRow, int nCol)
{
    CCellID old = m_idCurrentCell;
    CCellID cell(nRow, nCol);
    if (!IsValid(cell) || IsCellFixed(nRow, nCol)) cell = CCellID();
    if (cell == old) return old;
    if (CGridCellBase* c = GetCell(old.row, old.col)) c->SetState(c->GetState() & ~static_cast<DWORD>(GVIS_FOCUSED));
    if (CGridCellBase* c = GetCell(cell.row, cell.col)) c->SetState(c->GetState() | GVIS_FOCUSED);
    m_idCurrentCell = cell;
    // The titles of the focus cell's row and column change with it.
    if (m_hWnd) Invalidate();
    return old;
}

void CGridCtrl::ClearSelection()
{
    for (Row& row : m_rows)
        for (auto& cell : row) cell->SetState(cell->GetState() & ~static_cast<DWORD>(GVIS_SELECTED));
}

void CGridCtrl::SelectCell(int nRow, int nCol)
{
    ClearSelection();
    if (!IsValid(nRow, nCol) || IsCellFixed(nRow, nCol)) return;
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
        for (const auto& cell : row) count += cell->IsSelected() ? 1 : 0;
    return count;
}

bool CGridCtrl::NotifySelection(int nRow, int nCol)
{
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    SendMessageToParent(nRow, nCol, GVN_SELCHANGING);
    if (Gone(life, self)) return false;
    if (!IsValid(nRow, nCol) || IsCellFixed(nRow, nCol)) return true;
    SelectCell(nRow, nCol);
    SendMessageToParent(nRow, nCol, GVN_SELCHANGED);
    return !Gone(life, self);
}

void CGridCtrl::MoveFocusBy(int dRow, int dCol)
{
    if (!IsValid(m_idCurrentCell)) {
        MoveFocusTo(m_nFixedRows, m_nFixedCols);
        return;
    }
    MoveFocusTo(m_idCurrentCell.row + dRow, m_idCurrentCell.col + dCol);
}

void CGridCtrl::MoveFocusTo(int nRow, int nCol)
{
    if (GetRowCount() <= m_nFixedRows || GetColumnCount() <= m_nFixedCols) return;
    const CCellID target(std::clamp(nRow, m_nFixedRows, GetRowCount() - 1),
                         std::clamp(nCol, m_nFixedCols, GetColumnCount() - 1));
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
    while (first + rows < GetRowCount() && Offset(SB_VERT, first + rows + 1) - Offset(SB_VERT, first) <= page) ++rows;
    return std::max(rows, 1);
}

// ---- Sorting ---------------------------------------------------------------------------------------------

int CGridCtrl::pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    auto* a = reinterpret_cast<const CGridCellBase*>(lParam1);
    auto* b = reinterpret_cast<const CGridCellBase*>(lParam2);
    if (!a || !b) return 0;
    const std::u16string_view ta = a->GetText() ? a->GetText() : u"";
    const std::u16string_view tb = b->GetText() ? b->GetText() : u"";
    return ta.compare(tb);
}

int CGridCtrl::pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    auto number = [](LPARAM p) {
        auto* cell = reinterpret_cast<const CGridCellBase*>(p);
        if (!cell || !cell->GetText()) return 0L;
        // Digits are ASCII in every text the grid shows; other characters end the number.
        std::string ascii;
        for (const TCHAR* t = cell->GetText(); *t && *t < 0x80; ++t) ascii += static_cast<char>(*t);
        return std::strtol(ascii.c_str(), nullptr, 10);
    };
    const long a = number(lParam1), b = number(lParam2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data)
{
    if (nCol < 0 || nCol >= GetColumnCount()) return FALSE;
    if (!pfnCompare) pfnCompare = m_pfnCompare ? m_pfnCompare : pfnCellTextCompare;
    CloseEditor();
    const auto fixed = static_cast<std::size_t>(m_nFixedRows);
    if (m_rows.size() > fixed) {
        std::vector<std::size_t> order(m_rows.size() - fixed);
        std::iota(order.begin(), order.end(), fixed);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            const int r = pfnCompare(reinterpret_cast<LPARAM>(m_rows[x][static_cast<std::size_t>(nCol)].get()),
                                     reinterpret_cast<LPARAM>(m_rows[y][static_cast<std::size_t>(nCol)].get()), data);
            return bAscending ? r < 0 : r > 0;
        });
        std::vector<Row> rows;
        std::vector<int> heights;
        for (std::size_t i : order) {
            rows.push_back(std::move(m_rows[i]));
            heights.push_back(m_rowHeights[i]);
        }
        std::move(rows.begin(), rows.end(), m_rows.begin() + static_cast<std::ptrdiff_t>(fixed));
        std::copy(heights.begin(), heights.end(), m_rowHeights.begin() + static_cast<std::ptrdiff_t>(fixed));
        // The focus cell is where its cell went.
        if (IsValid(m_idCurrentCell) && m_idCurrentCell.row >= m_nFixedRows) {
            for (int r = m_nFixedRows; r < GetRowCount(); ++r)
                if (GetCell(r, m_idCurrentCell.col)->IsFocused()) {
                    m_idCurrentCell.row = r;
                    break;
                }
        }
    }
    m_nSortColumn = nCol;
    m_bAscending = bAscending;
    if (m_hWnd) Invalidate();
    return TRUE;
}

// ---- Input -----------------------------------------------------------------------------------------------

void CGridCtrl::CancelPress()
{
    m_bPressed = false;
    m_bPrepareEdit = false;
    m_bDragging = false;
    m_idPressCell = CCellID();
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
    CancelPress();
    EndEditing(TRUE);
    if (Gone(life, self)) return;
    if (::GetFocus() != m_hWnd) SetFocus();

    CCellID cell = GetCellFromPt(point);
    if (!IsValid(cell)) return;
    m_idPressCell = cell;
    m_idDragCell = cell;
    m_bPressed = true;
    GetCellRect(cell, m_rcPress);
    if (!IsCellFixed(cell.row, cell.col)) {
        if (cell == m_idCurrentCell) {
            m_bPrepareEdit = IsCellEditable(cell.row, cell.col);
        } else {
            SetFocusCell(cell);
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
    const CCellID cell = m_idPressCell;
    const bool prepareEdit = m_bPrepareEdit && !m_bDragging;
    // A tap presses and releases on the same place; a drag is no request to edit.
    const bool inPlace = m_rcPress.left <= point.x && point.x <= m_rcPress.right && m_rcPress.top <= point.y &&
                         point.y <= m_rcPress.bottom;
    CancelPress();
    if (!IsValid(cell)) return;

    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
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
    if (Gone(life, self) || !m_bPressed || !IsValid(m_idPressCell)) return;
    SendMessageToParent(m_idPressCell.row, m_idPressCell.col, NM_DBLCLK);
}

void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bPressed || !(nFlags & MK_LBUTTON) || !m_bEnableSelection || !IsValid(m_idPressCell) ||
        IsCellFixed(m_idPressCell.row, m_idPressCell.col))
        return;
    CCellID cell = GetCellFromPt(point);
    if (!IsValid(cell)) return;
    cell.row = std::max(cell.row, m_nFixedRows);
    cell.col = std::max(cell.col, m_nFixedCols);
    if (cell == m_idDragCell) return;
    m_bDragging = true;
    m_idDragCell = cell;
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    SendMessageToParent(cell.row, cell.col, GVN_SELCHANGING);
    if (Gone(life, self) || !m_bPressed || !IsValid(m_idPressCell) || !IsValid(cell)) return;
    SelectRange(m_idPressCell, cell);
    SendMessageToParent(cell.row, cell.col, GVN_SELCHANGED);
}

void CGridCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const int row = IsValid(m_idCurrentCell) ? m_idCurrentCell.row : m_nFixedRows;
    switch (nChar) {
    case VK_UP: MoveFocusBy(-1, 0); break;
    case VK_DOWN: MoveFocusBy(1, 0); break;
    case VK_LEFT: MoveFocusBy(0, -1); break;
    case VK_RIGHT: MoveFocusBy(0, 1); break;
    case VK_NEXT: MoveFocusBy(RowsPerPage(), 0); break;
    case VK_PRIOR: MoveFocusBy(-RowsPerPage(), 0); break;
    case VK_HOME: MoveFocusTo(ctrl ? m_nFixedRows : row, m_nFixedCols); break;
    case VK_END: MoveFocusTo(ctrl ? GetRowCount() - 1 : row, GetColumnCount() - 1); break;
    default: CWnd::OnKeyDown(nChar, nRepCnt, nFlags); break;
    }
}

UINT CGridCtrl::OnGetDlgCode()
{
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void CGridCtrl::OnEnable(BOOL bEnable)
{
    if (!bEnable) {
        CancelPress();
        EndEditing(TRUE);
    }
    if (m_hWnd) Invalidate();
}

void CGridCtrl::OnSize(UINT, int, int)
{
    ResetScrollBars();
    Invalidate();
}

void CGridCtrl::OnDestroy()
{
    CancelPress();
    CloseEditor();
    CWnd::OnDestroy();
}

LRESULT CGridCtrl::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    LOGFONT lf{};
    HFONT font = reinterpret_cast<HFONT>(wParam);
    if (font && ::GetObject(font, sizeof lf, &lf) == sizeof lf) {
        for (CGridDefaultCell* cell : {&m_cellDefault, &m_cellFixedRowDef, &m_cellFixedColDef, &m_cellFixedRowColDef})
            cell->SetFont(&lf);
    }
    if (lParam && m_hWnd) Invalidate();
    return 0;
}

LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(static_cast<HFONT>(*m_cellDefault.GetFontObject()));
}

LRESULT CGridCtrl::SendMessageToParent(int nRow, int nCol, UINT nMessage) const
{
    if (!m_hWnd) return 0;
    CWnd* owner = GetOwner();
    if (!owner || !owner->GetSafeHwnd()) return 0;
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = nMessage;
    nm.iRow = nRow;
    nm.iColumn = nCol;
    return owner->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// ---- In-place editing ---------------------------------------------------------------------------------------

BOOL CGridCtrl::IsEditing() const
{
    return m_pEditor && !m_pEditor->IsEnded();
}

void CGridCtrl::EndEditing(BOOL bKeepText)
{
    if (IsEditing()) m_pEditor->EndEdit(bKeepText);
    // Outside the editor's handlers the end is taken at once, so the parent hears
    // of it before whatever ended it.
    OnEditEnded(0, 0);
}

void CGridCtrl::OnEditCell(int nRow, int nCol)
{
    if (!IsCellEditable(nRow, nCol)) return;
    EnsureVisible(nRow, nCol);
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    LRESULT refused = SendMessageToParent(nRow, nCol, GVN_BEGINLABELEDIT);
    if (Gone(life, self) || refused) return;
    CRect rect;
    if (!IsWindowEnabled() || !IsCellEditable(nRow, nCol) || !GetCellRect(nRow, nCol, rect)) return;
    CloseEditor();
    CGridCellBase* cell = GetCell(nRow, nCol);
    m_pEditor = std::make_unique<CGridInPlaceEdit>(this, nRow, nCol);
    if (!m_pEditor->Create(rect, cell->GetFontObject(), cell->GetText())) m_pEditor.reset();
}

void CGridCtrl::CloseEditor()
{
    if (!m_pEditor) return;
    m_pEditor->Abandon();
    if (m_hWnd && ::GetFocus() == m_pEditor->GetSafeHwnd()) SetFocus();
    m_pEditor.reset();
}

LRESULT CGridCtrl::OnEditEnded(WPARAM, LPARAM)
{
    if (!m_pEditor || !m_pEditor->IsEnded()) return 0;
    const int row = m_pEditor->GetRow(), col = m_pEditor->GetColumn();
    const CString text = m_pEditor->GetResult();
    const BOOL keep = m_pEditor->KeepsText();
    m_pEditor.reset();

    const CString old = GetItemText(row, col);
    if (keep) SetItemText(row, col, text);
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    LRESULT result = SendMessageToParent(row, col, GVN_ENDLABELEDIT);
    if (Gone(life, self)) return 0;
    if (keep && result < 0) SetItemText(row, col, old);
    return 0;
}

// ---- Painting ------------------------------------------------------------------------------------------------

void CGridCtrl::Refresh()
{
    if (!m_hWnd) return;
    Invalidate();
    UpdateWindow();
}

BOOL CGridCtrl::RedrawCell(int nRow, int nCol, CDC* pDC)
{
    CRect rect;
    if (!m_hWnd || !GetCellRect(nRow, nCol, rect)) return FALSE;
    if (pDC) return GetCell(nRow, nCol)->Draw(pDC, nRow, nCol, rect, TRUE);
    CRect area(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    InvalidateRect(area, TRUE);
    return TRUE;
}

BOOL CGridCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    const int right = std::min<int>(client.right, fixedW + NonFixedExtent(SB_HORZ) - Offset(SB_HORZ, FirstScrolled(SB_HORZ)));
    const int bottom = std::min<int>(client.bottom, fixedH + NonFixedExtent(SB_VERT) - Offset(SB_VERT, FirstScrolled(SB_VERT)));
    struct Area {
        CRect rect;
        COLORREF colour;
    } areas[] = {
        {CRect(0, 0, fixedW, fixedH), m_cellFixedRowColDef.GetBackClr()},
        {CRect(0, fixedH, fixedW, bottom), m_cellFixedColDef.GetBackClr()},
        {CRect(fixedW, 0, right, fixedH), m_cellFixedRowDef.GetBackClr()},
        {CRect(fixedW, fixedH, right, bottom), m_cellDefault.GetBackClr()},
        {CRect(right, 0, client.right, client.bottom), m_crGridBkColour},
        {CRect(0, bottom, right, client.bottom), m_crGridBkColour},
    };
    for (const Area& a : areas) {
        if (a.rect.IsRectEmpty()) continue;
        CBrush brush;
        brush.CreateSolidBrush(a.colour);
        pDC->FillRect(a.rect, &brush);
    }
    return TRUE;
}

void CGridCtrl::OnPaint()
{
    // A program may scroll by SetScrollPos while a cell is edited: the editor
    // follows its cell (out of sight when the cell is).
    if (IsEditing()) {
        CRect cell, now;
        if (!GetCellRect(m_pEditor->GetRow(), m_pEditor->GetColumn(), cell)) cell.SetRect(-100, -100, -10, -10);
        m_pEditor->GetWindowRect(now);
        ScreenToClient(now);
        if (!now.EqualRect(cell)) m_pEditor->MoveWindow(cell);
    }
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CGridCtrl::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    struct Line {
        int index;
        int at;
        int size;
    };
    auto visible = [this](int nBar, int limit) {
        const std::vector<int>& sizes = nBar == SB_VERT ? m_rowHeights : m_colWidths;
        const int fixed = nBar == SB_VERT ? m_nFixedRows : m_nFixedCols;
        std::vector<Line> lines;
        int at = 0;
        for (int i = 0; i < fixed && at < limit; ++i) {
            lines.push_back({i, at, sizes[static_cast<std::size_t>(i)]});
            at += sizes[static_cast<std::size_t>(i)];
        }
        for (int i = FirstScrolled(nBar); i < static_cast<int>(sizes.size()) && at < limit; ++i) {
            lines.push_back({i, at, sizes[static_cast<std::size_t>(i)]});
            at += sizes[static_cast<std::size_t>(i)];
        }
        return lines;
    };
    const std::vector<Line> rows = visible(SB_VERT, client.bottom);
    const std::vector<Line> cols = visible(SB_HORZ, client.right);
    // A paint without an erase still covers the whole window: what lies beneath
    // (the main screen's area captions) must not show beside or below the cells.
    {
        const int cellsRight = cols.empty() ? 0 : std::min<int>(cols.back().at + cols.back().size, client.right);
        const int cellsBottom = rows.empty() ? 0 : std::min<int>(rows.back().at + rows.back().size, client.bottom);
        CBrush brush;
        brush.CreateSolidBrush(m_crGridBkColour);
        for (const CRect& r : {CRect(cellsRight, 0, client.right, client.bottom),
                               CRect(0, cellsBottom, cellsRight, client.bottom)})
            if (!r.IsRectEmpty()) pDC->FillRect(r, &brush);
    }
    for (const Line& r : rows)
        for (const Line& c : cols)
            GetCell(r.index, c.index)
                ->Draw(pDC, r.index, c.index, CRect(c.at, r.at, c.at + c.size - 1, r.at + r.size - 1), TRUE);

    if (m_nGridLines == GVL_NONE || rows.empty() || cols.empty()) return;
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    const int right = std::min<int>(cols.back().at + cols.back().size, client.right);
    const int bottom = std::min<int>(rows.back().at + rows.back().size, client.bottom);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, m_crGridLineColour);
    CPen* old = pDC->SelectObject(&pen);
    if (m_nGridLines & GVL_VERT)
        for (const Line& c : cols) {
            if (c.index < m_nFixedCols) continue;
            pDC->MoveTo(c.at + c.size - 1, fixedH);
            pDC->LineTo(c.at + c.size - 1, bottom);
        }
    if (m_nGridLines & GVL_HORZ)
        for (const Line& r : rows) {
            if (r.index < m_nFixedRows) continue;
            pDC->MoveTo(fixedW, r.at + r.size - 1);
            pDC->LineTo(right, r.at + r.size - 1);
        }
    pDC->SelectObject(old);
}
