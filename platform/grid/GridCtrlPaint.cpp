// The grid's painting: the background, the visible cells and the grid lines.
#include "platform/grid/GridCtrl.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/PaintDC.h"
#include "platform/grid/GridInPlaceEdit.h"

// ---- Painting ------------------------------------------------------------------------------------------------

void CGridCtrl::Refresh()
{
    // UpdateWindow paints at once instead of waiting for the next WM_PAINT.
    if (!m_hWnd) return;
    Invalidate();
    UpdateWindow();
}

BOOL CGridCtrl::RedrawCell(int nRow, int nCol, CDC* pDC)
{
    CRect rect;
    if (!m_hWnd || !GetCellRect(nRow, nCol, rect)) return FALSE;
    // With a DC the cell is drawn straight away. Without one, its area is invalidated, widened by
    // one pixel because GetCellRect's right and bottom are the last pixels, which InvalidateRect
    // would exclude.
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
    // The cells end where the fixed size plus the shown part of the non-fixed extent ends, limited
    // to the client area.
    const int right =
        std::min<int>(client.right, fixedW + NonFixedExtent(SB_HORZ) - Offset(SB_HORZ, FirstScrolled(SB_HORZ)));
    const int bottom =
        std::min<int>(client.bottom, fixedH + NonFixedExtent(SB_VERT) - Offset(SB_VERT, FirstScrolled(SB_VERT)));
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
    // Each area is filled with its own colour. Empty areas, such as a missing fixed row, are
    // skipped. TRUE tells Windows the background is erased.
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
        // A cell that is scrolled off moves the editor to a small rectangle outside the client
        // area. GetWindowRect gives screen coordinates, so they are converted before comparing,
        // and the editor moves only when its place differs.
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
    // The fixed items, then the scrolled ones, are listed with their pixel start and size,
    // stopping once a start reaches the limit. An item that crosses the edge is still listed.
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
        for (const CRect& r :
             {CRect(cellsRight, 0, client.right, client.bottom), CRect(0, cellsBottom, cellsRight, client.bottom)})
            if (!r.IsRectEmpty()) pDC->FillRect(r, &brush);
    }
    // Each listed cell draws into its inclusive rectangle, built from its start and size.
    for (const Line& r : rows)
        for (const Line& c : cols)
            GetCell(r.index, c.index)
                ->Draw(pDC, r.index, c.index, CRect(c.at, r.at, c.at + c.size - 1, r.at + r.size - 1), TRUE);

    // Grid lines fall on the last pixel row or column of each non-fixed cell. They run from the
    // end of the fixed area to the last cell, so the fixed titles get none.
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
    // The previous pen is selected back before the local pen is destroyed at the end of the scope.
    pDC->SelectObject(old);
}
