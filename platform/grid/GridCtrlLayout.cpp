// The grid's geometry: row heights and column widths, where each cell lies on
// the window, the scroll bars and scrolling.
#include "platform/grid/GridCtrl.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/ui/UiMetrics.h"

// ---- Sizes ------------------------------------------------------------------------------------------

BOOL CGridCtrl::SetRowHeight(int nRow, int height)
{
    // A negative index or height, or an index past the end, is refused. Zero is allowed.
    // SizesChanged drops the cached sums from this row on before the scroll bars are fitted again.
    if (nRow < 0 || nRow >= GetRowCount() || height < 0) return FALSE;
    m_rowHeights[static_cast<std::size_t>(nRow)] = height;
    SizesChanged(SB_VERT, nRow);
    ResetScrollBars();
    if (m_hWnd) Invalidate();
    return TRUE;
}

int CGridCtrl::GetRowHeight(int nRow) const
{
    // -1 stands for an index out of range, never a real height.
    return nRow >= 0 && nRow < GetRowCount() ? m_rowHeights[static_cast<std::size_t>(nRow)] : -1;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= GetColumnCount() || width < 0) return FALSE;
    m_colWidths[static_cast<std::size_t>(nCol)] = width;
    SizesChanged(SB_HORZ, nCol);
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
    // This is the sum of the fixed rows' heights, read from the edge sums. With more fixed rows
    // than rows, it is the height of all the rows.
    return Edges(SB_VERT)[static_cast<std::size_t>(std::min(m_nFixedRows, GetRowCount()))];
}

int CGridCtrl::GetFixedColumnWidth() const
{
    return Edges(SB_HORZ)[static_cast<std::size_t>(std::min(m_nFixedCols, GetColumnCount()))];
}

void CGridCtrl::AutoSize()
{
    // All sizes are measured on a memory DC compatible with the screen. Each row takes its tallest
    // cell extent and each column its widest, in one pass, and then all cached sums are dropped
    // from 0.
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
    SizesChanged(SB_VERT, 0);
    SizesChanged(SB_HORZ, 0);
    ResetScrollBars();
    if (m_hWnd) Invalidate();
}

void CGridCtrl::AutoSizeColumns()
{
    for (int c = 0; c < GetColumnCount(); ++c)
        AutoSizeColumn(c);
}

void CGridCtrl::AutoSizeRows()
{
    for (int r = 0; r < GetRowCount(); ++r)
        AutoSizeRow(r);
}

BOOL CGridCtrl::AutoSizeColumn(int nCol)
{
    // An invalid column or a grid with no rows gives FALSE. Otherwise the widest extent down the
    // column goes to SetColumnWidth, which also refits the scroll bars.
    if (nCol < 0 || nCol >= GetColumnCount() || GetRowCount() == 0) return FALSE;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    int width = 0;
    for (int r = 0; r < GetRowCount(); ++r)
        width = std::max(width, static_cast<int>(GetCell(r, nCol)->GetCellExtent(&dc).cx));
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

const std::vector<int>& CGridCtrl::Edges(int nBar) const
{
    // edges[i] is the total size of items 0 to i-1, so it has one entry more than sizes: heights
    // 20, 30, 25 give 0, 20, 50, 75. The valid value counts the leading sums still correct, and
    // only those after it are recomputed.
    const bool rows = nBar == SB_VERT;
    const std::vector<int>& sizes = rows ? m_rowHeights : m_colWidths;
    std::vector<int>& edges = rows ? m_rowEdges : m_colEdges;
    int& valid = rows ? m_rowEdgesValid : m_colEdgesValid;
    const int count = static_cast<int>(sizes.size());
    if (valid == count && edges.size() == sizes.size() + 1) return edges;
    // Rows or columns added at the end leave the sums before them whole.
    valid = std::min(valid, count);
    // When items were removed, valid was clamped above and the vector shrinks. edges[0] is always
    // 0.
    edges.resize(sizes.size() + 1);
    edges[0] = 0;
    for (int i = valid; i < count; ++i)
        edges[static_cast<std::size_t>(i) + 1] =
            edges[static_cast<std::size_t>(i)] + sizes[static_cast<std::size_t>(i)];
    valid = count;
    return edges;
}

void CGridCtrl::SizesChanged(int nBar, int index)
{
    int& valid = nBar == SB_VERT ? m_rowEdgesValid : m_colEdgesValid;
    // A change at index leaves edges[index] correct, since that sum uses only earlier sizes. Here
    // valid only ever goes down, never below 0.
    valid = std::max(0, std::min(valid, index));
}

int CGridCtrl::Offset(int nBar, int index) const
{
    // This gives the pixels of non-fixed items before index. Indexes at or before the fixed count
    // give 0, and indexes past the end are clamped. With heights 20, 30, 25 and one fixed row,
    // index 2 gives 50 - 20 = 30 and index 3 gives 55.
    const std::vector<int>& edges = Edges(nBar);
    const int count = static_cast<int>(edges.size()) - 1;
    const int fixed = std::min(nBar == SB_VERT ? m_nFixedRows : m_nFixedCols, count);
    if (index <= fixed) return 0;
    return edges[static_cast<std::size_t>(std::min(index, count))] - edges[static_cast<std::size_t>(fixed)];
}

int CGridCtrl::NonFixedExtent(int nBar) const
{
    // The offset at the count is the total size of all non-fixed items.
    return Offset(nBar, nBar == SB_VERT ? GetRowCount() : GetColumnCount());
}

int CGridCtrl::ScrollPos(int nBar) const
{
    // Without a window the scroll position is taken as 0.
    return m_hWnd ? GetScrollPos(nBar) : 0;
}

int CGridCtrl::FirstScrolled(int nBar) const
{
    const std::vector<int>& edges = Edges(nBar);
    const int count = static_cast<int>(edges.size()) - 1;
    const int fixed = nBar == SB_VERT ? m_nFixedRows : m_nFixedCols;
    // With no non-fixed items, the fixed count is returned and no scrolled item exists.
    if (fixed >= count) return fixed;
    const int pos = ScrollPos(nBar);
    // The first row (column) that starts at or beyond the scroll position.
    const auto from = edges.begin() + fixed;
    // With edges 0, 20, 50, 75, one fixed row and pos 30, the search is for 50, which is found at
    // index 2. Pos 10 searches for 30 and also gives 2, so a partly scrolled item is skipped.
    const auto found = std::lower_bound(from, edges.end(), *from + pos);
    // A position beyond all sums gives the count, and then no non-fixed item shows.
    return found == edges.end() ? count : static_cast<int>(found - edges.begin());
}

void CGridCtrl::ResetScrollBars()
{
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const DWORD style = GetStyle();
    const int bar = platform::ui::kScrollBarWidth;
    // These are the client sizes as if no bar were shown, found by adding back each bar the style
    // has now.
    const int fullW = client.Width() + ((style & WS_VSCROLL) ? bar : 0);
    const int fullH = client.Height() + ((style & WS_HSCROLL) ? bar : 0);
    const int totalH = NonFixedExtent(SB_VERT), totalW = NonFixedExtent(SB_HORZ);
    const int fixedH = GetFixedRowHeight(), fixedW = GetFixedColumnWidth();
    // A bar is needed when the non-fixed extent exceeds the space beside the fixed cells. Once one
    // bar is needed, the other axis is tested again with that bar's width taken away, so 175
    // pixels of rows in 180 free need a vertical bar only once a horizontal bar wider than 5
    // appears.
    bool needV = totalH > fullH - fixedH;
    bool needH = totalW > fullW - fixedW;
    if (needV && !needH) needH = totalW > fullW - bar - fixedW;
    if (needH && !needV) needV = totalH > fullH - bar - fixedH;
    const DWORD want = (needV ? WS_VSCROLL : 0) | (needH ? WS_HSCROLL : 0);
    // The style changes only when the set of bars differs, removing the unwanted bars and adding
    // the wanted ones.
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
            // A needed bar ranges over 0 to total-1, with the visible space as its page, at least
            // 1. A bar that is not needed gets range and page 0 and its position reset to 0, so no
            // leftover offset hides cells.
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
    // Negative positions become 0, and Windows clamps the upper end to the range, so INT_MAX
    // scrolls to the end. The window repaints only when the position really changed.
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
    // Steps go by whole items, starting from the first one shown, so the position always lands on
    // an item's start.
    const int first = FirstScrolled(nBar);
    switch (nSBCode) {
    case SB_LINEDOWN: // and SB_LINERIGHT
        // Line down brings the next item's start to the top. When no item is left, nothing
        // happens.
        if (first < count) ScrollTo(nBar, Offset(nBar, first + 1));
        break;
    case SB_LINEUP: // and SB_LINELEFT
        ScrollTo(nBar, first > fixed ? Offset(nBar, first - 1) : 0);
        break;
    case SB_PAGEDOWN: {
        // The first row that does not show whole comes to the top.
        int next = first;
        while (next < count && Offset(nBar, next + 1) - Offset(nBar, first) <= page)
            ++next;
        // With a page of 100 and rows of 40, next passes sums of 40 and 80 and stops at 120, so
        // the row two after first comes to the top. At least one row always advances, even one
        // taller than the page.
        ScrollTo(nBar, Offset(nBar, std::max(next, first + 1)));
        break;
    }
    case SB_PAGEUP: {
        // As many rows above as fit in the window come into view.
        int top = first;
        while (top > fixed && Offset(nBar, first) - Offset(nBar, top - 1) <= page)
            --top;
        // If not even the item just above fits in the page, it still moves up by one item.
        ScrollTo(nBar, Offset(nBar, top < first ? top : std::max(first - 1, fixed)));
        break;
    }
    case SB_TOP:
        ScrollTo(nBar, 0);
        break;
    case SB_BOTTOM:
        ScrollTo(nBar, INT_MAX);
        break;
    default:
        break;
    }
}

void CGridCtrl::OnSize(UINT, int, int)
{
    ResetScrollBars();
    Invalidate();
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    // Scrolling cancels any armed edit and commits an open edit before the cells move.
    m_bPrepareEdit = false;
    EndEditing(TRUE);
    // Thumb codes carry the absolute position in nPos. Every other code steps by items through
    // Scroll.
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
    // Fixed items sit at their edge sums. Non-fixed ones come after the fixed area, shifted by the
    // first scrolled offset. Items scrolled off above or to the left give FALSE, while items past
    // the client area still get a rectangle outside it.
    auto origin = [this](int nBar, int index, int& at) {
        const int fixed = nBar == SB_VERT ? m_nFixedRows : m_nFixedCols;
        if (index < fixed) {
            at = Edges(nBar)[static_cast<std::size_t>(index)];
            return true;
        }
        const int first = FirstScrolled(nBar);
        if (index < first) return false;
        at =
            (nBar == SB_VERT ? GetFixedRowHeight() : GetFixedColumnWidth()) + Offset(nBar, index) - Offset(nBar, first);
        return true;
    };
    int x = 0, y = 0;
    if (!origin(SB_HORZ, nCol, x) || !origin(SB_VERT, nRow, y)) return FALSE;
    *pRect = RECT{x, y, x + GetColumnWidth(nCol) - 1, y + GetRowHeight(nRow) - 1};
    return TRUE;
}

CCellID CGridCtrl::GetCellFromPt(CPoint point) const
{
    // The sizes are summed over the fixed items and then from the first scrolled one. A negative
    // coordinate, or one past the last item, gives -1 and so the empty id. A zero-size item never
    // matches.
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
    // Only the top-left corner is tested, so a partly shown cell counts as visible.
    return rect.left < client.right && rect.top < client.bottom;
}

CCellID CGridCtrl::GetTopleftNonFixedCell() const
{
    // Either index may equal the count when no non-fixed item shows.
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
        // Fixed items always show, so their axis is left alone. An item scrolled off before the
        // first one shown is scrolled to its start.
        if (a.index < a.fixed) continue;
        const int first = FirstScrolled(a.nBar);
        if (a.index < first) {
            ScrollTo(a.nBar, Offset(a.nBar, a.index));
            continue;
        }
        // The item needs no scroll when its end lies within the page measured from the first item
        // shown.
        if (Offset(a.nBar, a.index + 1) - Offset(a.nBar, first) <= a.page) continue;
        // The first row (column) after the first shown from which the cell shows
        // whole; the cell itself at the top when it is higher than the page.
        int top = first + 1;
        if (top < a.index) {
            const std::vector<int>& edges = Edges(a.nBar);
            const int bottom = edges[static_cast<std::size_t>(a.index) + 1];
            // With one fixed row of 20 and rows of 30, edges run 0, 20, 50, 80, 110, 140, 170. For
            // row 5 with a page of 100, the search over 50, 80, 110 for 70 finds index 3, and rows
            // 3 to 5 then fill 90 pixels.
            top = static_cast<int>(std::lower_bound(edges.begin() + top, edges.begin() + a.index, bottom - a.page) -
                                   edges.begin());
        }
        ScrollTo(a.nBar, Offset(a.nBar, top));
    }
}
