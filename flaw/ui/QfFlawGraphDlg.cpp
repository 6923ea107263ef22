#include "flaw/ui/QfFlawGraphDlg.h"

#include <algorithm>
#include <cstdlib>

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "framework/UiState.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/WindowApi.h"

namespace
{

constexpr COLORREF kCurrentFill = RGB(0, 255, 0);
constexpr int kSetupCell = 40;
constexpr int kPointInset = 15;   // a measured point's circle inside its cell
constexpr int kSquareInset = 4;   // velocity mark
constexpr int kCircleInset = 5;   // amplitude mark and frequency cross
constexpr int kVisibleInset = 10; // the margin ScrollToCurrentPoint keeps
constexpr int kScrollLead = 80;
constexpr int kDragThreshold = 5;
constexpr int kDragLimit = 18;
constexpr int kHitOffset = 10;
constexpr int kLegendGap = 4; // between stacked legend entries

bool ChineseInterface()
{
    return g_SysPara.m_nLanguage != 1 && !IsEnglishEdition();
}

// The cell of a node: one cell size centred on it.
CRect CellAround(int x, int y, int w, int h)
{
    return CRect(x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h);
}

} // namespace

IMPLEMENT_DYNAMIC(CQfFlawGraphDlg, CDialog)

BEGIN_MESSAGE_MAP(CQfFlawGraphDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_CONTEXTMENU()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_BN_CLICKED(IDC_SCROLL_DOWN, OnScrollDownButton)
END_MESSAGE_MAP()

CQfFlawGraphDlg::CQfFlawGraphDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    const bool dark = g_UiState.m_nColorScheme == 1;
    m_crBack = dark ? RGB(0, 0, 0) : RGB(255, 255, 255);
    m_crLine = dark ? RGB(255, 255, 255) : RGB(0, 0, 255);
    m_crMark1 = RGB(255, 0, 0);
    m_crMark2 = RGB(255, 0, 0);
    m_crWorkFill = RGB(255, 255, 0);
    m_crFrame = RGB(0, 0, 0);
}

CQfFlawGraphDlg::~CQfFlawGraphDlg()
{
    m_nGridRows = 0;
    m_nGridCols = 0;
}

BOOL CQfFlawGraphDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[2], g_UiState.m_rcGraphPane);

    GetClientRect(&m_rcView);
    CDC* pDC = GetDC();
    m_memDC.CreateCompatibleDC(pDC);
    m_bmpPlan.CreateCompatibleBitmap(pDC, m_rcView.Width(), m_rcView.Height());
    ReleaseDC(pDC);
    m_memDC.SelectObject(&m_bmpPlan);
    if (m_rcView.Width() < 0 || m_rcView.Height() < 0) return FALSE;

    ClearPicture();
    m_siVert = {sizeof(SCROLLINFO), SIF_ALL, 0, 600, kPageStep, 0, 0};
    m_siHorz = {sizeof(SCROLLINFO), SIF_ALL, 0, 400, kPageStep, 0, 0};
    SetScrollInfo(SB_VERT, &m_siVert, TRUE);
    SetScrollInfo(SB_HORZ, &m_siHorz, TRUE);
    HideScrollBars();
    m_rcGrid = CRect(20, 20, 400, 400);
    return TRUE;
}

void CQfFlawGraphDlg::HideScrollBars()
{
    ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0);
}

void CQfFlawGraphDlg::ReadScrollStates()
{
    m_siVert.cbSize = m_siHorz.cbSize = sizeof(SCROLLINFO);
    m_siVert.fMask = m_siHorz.fMask = SIF_ALL;
    GetScrollInfo(SB_VERT, &m_siVert, SIF_ALL);
    GetScrollInfo(SB_HORZ, &m_siHorz, SIF_ALL);
}

void CQfFlawGraphDlg::TakeCurrentRecords()
{
    m_pSonicComponent = g_FlawDoc.CurrentSonic();
    m_pFlawComponent = g_FlawDoc.CurrentFlaw();
    if (!m_pFlawComponent) return;
    m_pFlawComponent->BuildGridIndex();
    m_nGridRows = m_pFlawComponent->m_nRows + 1;
    m_nGridCols = m_pFlawComponent->m_nColumns + 1;
}

BOOL CQfFlawGraphDlg::SetupGrid()
{
    m_nCellWidth = m_nCellHeight = kSetupCell;
    m_nFontBase = 80;
    m_nCurPoint = 1;
    if (GetSafeHwnd()) {
        ReadScrollStates();
        if (m_siHorz.nPos != 0 || m_siVert.nPos != 0) ScrollWindow(m_siHorz.nPos, m_siVert.nPos);
    }
    if (!g_FlawDoc.CurrentSonic() || !g_FlawDoc.CurrentFlaw()) return FALSE;
    TakeCurrentRecords();
    m_bShowFrequency = m_pSonicComponent->m_nSpare52 != 0;

    m_nLines = g_FlawPara.m_nLines;
    m_nPointsPerLine = g_FlawPara.m_nPointsPerLine;
    m_rcGrid.right = m_rcGrid.left + (m_nPointsPerLine + 1) * m_nCellWidth;
    m_rcGrid.bottom = m_rcGrid.top + (m_nLines + 1) * m_nCellHeight;

    const CRect& a = g_UiState.m_rcGrid;
    m_siVert = {sizeof(SCROLLINFO), SIF_ALL, 0, a.Height() / 2 + 100 + std::abs(m_rcGrid.Height() - a.Height()),
                kPageStep,          0,       0};
    m_siHorz = {sizeof(SCROLLINFO), SIF_ALL, 0, a.Width() + std::abs(m_rcGrid.Width() - a.Width()), kPageStep, 0, 0};
    if (GetSafeHwnd()) {
        SetScrollInfo(SB_VERT, &m_siVert, TRUE);
        SetScrollInfo(SB_HORZ, &m_siHorz, TRUE);
        HideScrollBars();
    }
    return TRUE;
}

void CQfFlawGraphDlg::ResetToPoint(int nPoint)
{
    if (SetupGrid()) SelectPoint(nPoint);
}

void CQfFlawGraphDlg::SelectPoint(int nPoint)
{
    m_nCurPoint = nPoint;
    ScrollToCurrentPoint();
    Redraw();
}

void CQfFlawGraphDlg::Redraw()
{
    if (!GetSafeHwnd() || !m_memDC.GetSafeHdc()) return;
    ReadScrollStates();
    ClearPicture();
    DrawContent();
    InvalidateRect(&m_rcView, TRUE);
}

void CQfFlawGraphDlg::ClearPicture()
{
    if (!m_memDC.GetSafeHdc()) return;
    m_memDC.FillSolidRect(&m_rcView, m_crBack);
    m_memDC.SetBkMode(OPAQUE);
}

void CQfFlawGraphDlg::DrawContent()
{
    DrawGridLines();
    DrawPoints();
    if (!ChineseInterface()) return;
    if (g_UiState.m_nSampleState == 0 && g_UiState.m_bDataTaken == 1) {
        DrawAbnormalMarks(PARAM_VELOCITY);
        DrawAbnormalMarks(PARAM_AMPLITUDE);
        if (m_bShowFrequency) DrawAbnormalMarks(PARAM_FREQUENCY);
    }
    DrawLegend(m_rcGrid.left, m_rcGrid.bottom + 10);
}

CRect CQfFlawGraphDlg::MapArea() const
{
    CRect area = m_rcView;
    area.left = std::max(area.left, static_cast<LONG>(m_rcGrid.left + m_nCellWidth / 2));
    area.top = std::max(area.top, static_cast<LONG>(m_rcGrid.top + m_nCellHeight / 2));
    return area;
}

bool CQfFlawGraphDlg::ColumnShown(int x) const
{
    const CRect area = MapArea();
    const int left = x - m_nCellWidth / 2 + kSquareInset;
    return left >= area.left && left + m_nCellWidth - 2 * kSquareInset <= area.right;
}

bool CQfFlawGraphDlg::RowShown(int y) const
{
    const CRect area = MapArea();
    const int top = y - m_nCellHeight / 2 + kSquareInset;
    return top >= area.top && top + m_nCellHeight - 2 * kSquareInset <= area.bottom;
}

void CQfFlawGraphDlg::DrawLabel(int nSize, int x, int y, const CString& text)
{
    CFont font;
    font.CreatePointFont(nSize, u"宋体", &m_memDC);
    CFont* oldFont = m_memDC.SelectObject(&font);
    m_memDC.SetBkMode(TRANSPARENT);
    m_memDC.SetTextColor(m_crLine);
    // A gap to the next cell's number: a number wider than its cell is drawn
    // smaller rather than over its neighbour.
    CRect box(x, y, x + m_nCellWidth - 2, y + m_nCellHeight);
    DrawFittedText(&m_memDC, text, box, m_nTextFormat);
    m_memDC.SelectObject(oldFont);
}

void CQfFlawGraphDlg::DrawGridLines()
{
    const int sx = m_siHorz.nPos;
    const int sy = m_siVert.nPos;
    const CRect area = MapArea();
    CPen pen(PS_SOLID, 1, m_crLine);
    CPen* oldPen = m_memDC.SelectObject(&pen);
    // A line scrolled under the numbers would strike through them.
    for (int r = 1; r <= m_nLines; ++r) {
        const int y = m_rcGrid.top + r * m_nCellHeight - sy;
        if (y < area.top) continue;
        m_memDC.MoveTo(m_rcGrid.left - sx, y);
        m_memDC.LineTo(m_rcGrid.right - sx, y);
    }
    for (int c = 1; c <= m_nPointsPerLine; ++c) {
        const int x = m_rcGrid.left + c * m_nCellWidth - sx;
        if (x < area.left) continue;
        m_memDC.MoveTo(x, m_rcGrid.top - sy);
        m_memDC.LineTo(x, m_rcGrid.bottom - sy);
    }
    m_memDC.SelectObject(oldPen);
    // Row numbers move only vertically, column numbers only horizontally; a
    // number shows with its nodes, so it is never half off the page or over
    // the other edge's numbers.
    const int size = m_nFontBase * 12 / 10;
    CString text;
    for (int r = 1; r <= m_nLines; ++r) {
        const int y = m_rcGrid.top + r * m_nCellHeight - sy;
        if (!RowShown(y)) continue;
        text.Format(u"%d", r);
        DrawLabel(size, m_rcGrid.left, y, text);
    }
    for (int c = 1; c <= m_nPointsPerLine; ++c) {
        const int x = m_rcGrid.left + c * m_nCellWidth - sx;
        if (!ColumnShown(x)) continue;
        text.Format(u"%d", c);
        DrawLabel(size, x, m_rcGrid.top, text);
    }
}

void CQfFlawGraphDlg::DrawPoints()
{
    const int sx = m_siHorz.nPos;
    const int sy = m_siVert.nPos;
    const int measured =
        m_pSonicComponent && g_FlawDoc.CurrentSonic() == m_pSonicComponent ? m_pSonicComponent->m_nPointCount : 0;
    auto circle = [&](int r, int c) {
        const int x = m_rcGrid.left + c * m_nCellWidth - sx;
        const int y = m_rcGrid.top + r * m_nCellHeight - sy;
        if (!NodeShown(x, y)) return;
        CRect cell = CellAround(x, y, m_nCellWidth, m_nCellHeight);
        cell.DeflateRect(kPointInset, kPointInset);
        m_memDC.Ellipse(&cell);
    };
    CBrush fill(m_crMark2);
    CBrush* oldBrush = m_memDC.SelectObject(&fill);
    int i = 0;
    for (int r = 1; r <= m_nLines; ++r)
        for (int c = 1; c <= m_nPointsPerLine; ++c)
            if (++i <= measured) circle(r, c);
    CBrush current(kCurrentFill);
    m_memDC.SelectObject(&current);
    if (m_nCurPoint >= 1 && m_nPointsPerLine > 0)
        circle((m_nCurPoint - 1) / m_nPointsPerLine + 1, (m_nCurPoint - 1) % m_nPointsPerLine + 1);
    m_memDC.SelectObject(oldBrush);
}

void CQfFlawGraphDlg::DrawAbnormalMarks(int nParam)
{
    if (!g_FlawDoc.CurrentSonic() || !g_FlawDoc.CurrentFlaw()) return;
    TakeCurrentRecords();
    const CFlawComponent& record = *m_pFlawComponent;
    const int sx = m_siHorz.nPos;
    const int sy = m_siVert.nPos;
    const int points = static_cast<int>(record.m_arrPoints.GetSize());
    const CRect area = MapArea();
    CBrush* oldBrush = static_cast<CBrush*>(m_memDC.SelectStockObject(NULL_BRUSH));
    int j = 0;
    for (int r = 1; r <= record.m_nRows; ++r) {
        for (int c = 1; c <= record.m_nColumns; ++c, ++j) {
            const int p = j < record.m_arrCells.GetSize() ? record.m_arrCells[j] : -1;
            // The cell table comes from counts a file carried: a point index
            // outside the list is a cell with nothing to mark.
            if (p < 0 || p >= points) continue;
            const CFlawPoint& point = record.m_arrPoints[p];
            if (!point.IsMeasured()) continue;
            const int x = m_rcGrid.left + c * m_nCellWidth - sx;
            const int y = m_rcGrid.top + r * m_nCellHeight - sy;
            if (!NodeShown(x, y)) continue;
            CRect cell = CellAround(x, y, m_nCellWidth, m_nCellHeight);
            if (point.IsWorkMarked()) {
                CRect fill;
                fill.IntersectRect(&cell, &area);
                m_memDC.FillSolidRect(&fill, m_crWorkFill);
            }
            const WORD flag = point.GetFlag(nParam);
            if (flag != FLAG_ABNORMAL && flag != FLAG_NEIGHBOUR) continue;
            CPen pen(PS_SOLID, flag == FLAG_ABNORMAL ? 2 : 1, flag == FLAG_ABNORMAL ? m_crMark1 : m_crMark2);
            CPen* oldPen = m_memDC.SelectObject(&pen);
            if (nParam == PARAM_VELOCITY) {
                cell.DeflateRect(kSquareInset, kSquareInset);
                m_memDC.Rectangle(&cell);
            } else if (nParam == PARAM_AMPLITUDE) {
                cell.DeflateRect(kCircleInset, kCircleInset);
                m_memDC.Ellipse(&cell);
            } else {
                cell.DeflateRect(kCircleInset, kCircleInset);
                m_memDC.MoveTo(cell.left, cell.top);
                m_memDC.LineTo(cell.right, cell.bottom);
                m_memDC.MoveTo(cell.right, cell.top);
                m_memDC.LineTo(cell.left, cell.bottom);
            }
            m_memDC.SelectObject(oldPen);
        }
    }
    m_memDC.SelectObject(oldBrush);
}

void CQfFlawGraphDlg::DrawLegend(int x, int y)
{
    // The legend stays at the page's left edge as the row numbers do, so a map
    // scrolled sideways keeps it in view; where the page is too narrow for its
    // entries side by side (the 640 x 480 screen) they stand one under another.
    const int y0 = y - m_siVert.nPos;
    CPen pen(PS_SOLID, 2, m_crMark1);
    CBrush fill(m_crBack);
    CFont font;
    font.CreatePointFont(m_nFontBase * 15 / 10, u"宋体", &m_memDC);
    CPen* oldPen = m_memDC.SelectObject(&pen);
    CBrush* oldBrush = m_memDC.SelectObject(&fill);
    CFont* oldFont = m_memDC.SelectObject(&font);
    m_memDC.SetBkMode(TRANSPARENT);
    m_memDC.SetTextColor(m_crLine);
    const int entries = m_bShowFrequency ? 3 : 2;
    const bool stacked = x + (entries - 1) * 165 + 150 > m_rcView.right;
    const int lineHeight = std::max(15, static_cast<int>(m_memDC.GetTextExtent(CString(u"0")).cy)) + kLegendGap;
    const CRect area = MapArea();
    for (int i = 0; i < entries; ++i) {
        const int ex = stacked ? x : x + i * 165;
        const int ey = stacked ? y0 + i * lineHeight : y0;
        if (ey < area.top || ey + lineHeight - kLegendGap > area.bottom) continue;
        if (i == 0) {
            m_memDC.Rectangle(ex, ey, ex + 15, ey + 15);
        } else if (i == 1) {
            m_memDC.Ellipse(ex, ey, ex + 15, ey + 15);
        } else {
            m_memDC.MoveTo(ex, ey);
            m_memDC.LineTo(ex + 15, ey + 15);
            m_memDC.MoveTo(ex + 15, ey);
            m_memDC.LineTo(ex, ey + 15);
        }
        CRect box(ex + 30, ey, std::min(ex + 150, static_cast<int>(m_rcView.right)), ey + 35);
        DrawFittedText(&m_memDC, LoadLangMessage(83 + i, g_UiState.m_strLangFile), box, m_nTextFormat);
    }
    m_memDC.SelectObject(oldFont);
    m_memDC.SelectObject(oldBrush);
    m_memDC.SelectObject(oldPen);
}

void CQfFlawGraphDlg::DrawFrame()
{
    if (!m_memDC.GetSafeHdc()) return;
    CBrush frame(m_crFrame);
    m_memDC.FrameRect(&m_rcView, &frame);
    // The line's own pen: whatever an earlier routine left selected does not
    // decide its colour.
    CPen pen(PS_SOLID, 1, m_crFrame);
    CPen* oldPen = m_memDC.SelectObject(&pen);
    const int x = 50 - m_siHorz.nPos;
    m_memDC.MoveTo(x, 50 - m_siVert.nPos);
    m_memDC.LineTo(x, 200 - m_siVert.nPos);
    m_memDC.SelectObject(oldPen);
}

void CQfFlawGraphDlg::OnPaint()
{
    CPaintDC dc(this);
    dc.BitBlt(0, 0, m_rcView.Width(), m_rcView.Height(), &m_memDC, 0, 0, SRCCOPY);
}

// The picture covers the whole page: nothing to erase beneath it.
BOOL CQfFlawGraphDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

// ---- scrolling ----

void CQfFlawGraphDlg::ApplyPosition(int nBar, SCROLLINFO& si, int nPos)
{
    const int before = si.nPos;
    si.fMask = SIF_POS;
    si.nPos = nPos;
    SetScrollInfo(nBar, &si, TRUE);
    // The window keeps the position within its range; the content follows the
    // change it made.
    si.fMask = SIF_ALL;
    GetScrollInfo(nBar, &si, SIF_ALL);
    const int moved = before - si.nPos;
    if (moved != 0) {
        if (nBar == SB_HORZ)
            ScrollWindow(moved, 0);
        else
            ScrollWindow(0, moved);
    }
}

void CQfFlawGraphDlg::ScrollCommand(int nBar, SCROLLINFO& si, UINT nSBCode, int nTrack)
{
    si.cbSize = sizeof(SCROLLINFO);
    si.fMask = SIF_ALL;
    GetScrollInfo(nBar, &si, SIF_ALL);
    const int p = si.nPos;
    switch (nSBCode) {
    case SB_LINEUP:
        if (p - kLineStep >= si.nMin) ApplyPosition(nBar, si, p - kLineStep);
        break;
    case SB_LINEDOWN:
        if (p + kLineStep <= si.nMax) ApplyPosition(nBar, si, p + kLineStep);
        break;
    case SB_PAGEUP:
        if (p - kPageStep >= si.nMin) ApplyPosition(nBar, si, p - kPageStep);
        break;
    case SB_PAGEDOWN:
        if (p + kPageStep <= si.nMax) ApplyPosition(nBar, si, p + kPageStep);
        break;
    case SB_THUMBTRACK:
        if (nTrack < si.nMax)
            ApplyPosition(nBar, si, nTrack);
        else if (nBar == SB_HORZ || p < si.nMax)
            ApplyPosition(nBar, si, si.nMax);
        break;
    case SB_TOP:
        ApplyPosition(nBar, si, si.nMin);
        break;
    case SB_BOTTOM:
        ApplyPosition(nBar, si, si.nMax);
        break;
    default:
        break;
    }
    HideScrollBars();
}

void CQfFlawGraphDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    ScrollCommand(SB_HORZ, m_siHorz, nSBCode, static_cast<int>(nPos));
    Redraw();
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CQfFlawGraphDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    ScrollCommand(SB_VERT, m_siVert, nSBCode, static_cast<int>(nPos));
    CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
    Redraw();
}

void CQfFlawGraphDlg::OnScrollDownButton()
{
    ScrollCommand(SB_VERT, m_siVert, SB_LINEDOWN, 0);
    Redraw();
}

void CQfFlawGraphDlg::DragScrollLeft(int nStep)
{
    ReadScrollStates();
    if (m_siHorz.nPos < 1) return;
    // Towards the origin a drag stops exactly at the minimum.
    ApplyPosition(SB_HORZ, m_siHorz, std::max(static_cast<int>(m_siHorz.nPos) - nStep, m_siHorz.nMin));
    HideScrollBars();
    Redraw();
}

void CQfFlawGraphDlg::DragScrollUp(int nStep)
{
    ReadScrollStates();
    if (m_siVert.nPos < 1) return;
    ApplyPosition(SB_VERT, m_siVert, std::max(static_cast<int>(m_siVert.nPos) - nStep, m_siVert.nMin));
    HideScrollBars();
    Redraw();
}

void CQfFlawGraphDlg::DragScrollRight(int nStep)
{
    ReadScrollStates();
    // Away from it a step that would pass the maximum is not taken.
    if (m_siHorz.nPos + nStep > m_siHorz.nMax) return;
    ApplyPosition(SB_HORZ, m_siHorz, m_siHorz.nPos + nStep);
    HideScrollBars();
    Redraw();
}

void CQfFlawGraphDlg::DragScrollDown(int nStep)
{
    ReadScrollStates();
    if (m_siVert.nPos + nStep > m_siVert.nMax) return;
    ApplyPosition(SB_VERT, m_siVert, m_siVert.nPos + nStep);
    HideScrollBars();
    Redraw();
}

void CQfFlawGraphDlg::ScrollToCurrentPoint()
{
    if (!GetSafeHwnd()) return;
    ReadScrollStates();
    const int k = g_FlawPara.m_nPointsPerLine > 0 ? g_FlawPara.m_nPointsPerLine : 1;
    const int n = m_nCurPoint > 0 ? m_nCurPoint : 1;
    const int x = m_rcGrid.left + m_nCellWidth * ((n - 1) % k + 1) - m_siHorz.nPos;
    const int y = m_rcGrid.top + m_nCellHeight * ((n - 1) / k + 1) - m_siVert.nPos;
    // The point must come to lie where nodes are drawn, clear of the numbers.
    CRect visible = MapArea();
    visible.DeflateRect(m_nCellWidth / 2 - kSquareInset, m_nCellHeight / 2 - kSquareInset);
    if (visible.left > visible.right || visible.top > visible.bottom) {
        visible = m_rcView;
        visible.DeflateRect(kVisibleInset, kVisibleInset);
    }
    if (x >= visible.left && x <= visible.right && y >= visible.top && y <= visible.bottom) return;
    const int dx = x > visible.right || x < visible.left ? x - visible.right + kScrollLead : 0;
    const int dy = y > visible.bottom || y < visible.top ? y - visible.bottom + kScrollLead : 0;
    if (dx != 0) ApplyPosition(SB_HORZ, m_siHorz, m_siHorz.nPos + dx);
    if (dy != 0) ApplyPosition(SB_VERT, m_siVert, m_siVert.nPos + dy);
    HideScrollBars();
}

// ---- the pen ----

void CQfFlawGraphDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    m_ptDragStart = m_ptDragLast = screen;
    CDialog::OnLButtonDown(nFlags, point);
}

void CQfFlawGraphDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (g_UiState.m_nSampleState != 0 || !m_rcView.PtInRect(point) || nFlags != MK_LBUTTON) return;
    CPoint screen = point;
    ClientToScreen(&screen);
    const int dx = m_ptDragLast.x - screen.x;
    const int dy = m_ptDragLast.y - screen.y;
    if (std::abs(dy) > kDragThreshold || std::abs(dx) > kDragThreshold) {
        if (std::abs(dx) < kDragLimit && std::abs(dy) < std::abs(dx)) {
            if (dx < 1)
                DragScrollLeft(std::abs(5 * dx));
            else
                DragScrollRight(5 * dx);
        } else if (std::abs(dy) > kDragThreshold && std::abs(dy) < kDragLimit) {
            if (dy < 1)
                DragScrollUp(std::abs(3 * dy));
            else
                DragScrollDown(3 * dy);
        }
    }
    m_ptDragStart = m_ptDragLast = screen;
}

int CQfFlawGraphDlg::HitTestPoint(CPoint pt) const
{
    const CFlawComponent* record = g_FlawDoc.CurrentFlaw();
    const CSonicComponent* sonic = g_FlawDoc.CurrentSonic();
    if (!record || !sonic) return -1;
    const int rows = record->m_nRows;
    const int cols = record->m_nColumns;
    const int w = m_nCellWidth;
    const int h = m_nCellHeight;
    for (int r = 1; r <= rows + 1; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const CRect cell = CellAround(m_rcGrid.left + kHitOffset + w * c, m_rcGrid.top + kHitOffset + h * r, w, h);
            if (!cell.PtInRect(pt)) continue;
            const int n = (r - 1) * cols + c;
            return n <= sonic->m_nPointCount ? n : -1;
        }
    }
    return -1;
}

void CQfFlawGraphDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    ReadScrollStates();
    const CPoint content(point.x + m_siHorz.nPos, point.y + m_siVert.nPos);
    if (CFlawComponent* record = g_FlawDoc.CurrentFlaw()) record->BuildGridIndex();
    const int n = HitTestPoint(content);
    if (n == -1) return;
    g_UiState.m_nShownPoint = static_cast<SHORT>(n);
    if (auto* main = dynamic_cast<CFlawDlg*>(GetParent())) main->RefreshDisplay(3, 1, 1);
    CDialog::OnLButtonUp(nFlags, point);
}

void CQfFlawGraphDlg::OnContextMenu(CWnd*, CPoint) {}
void CQfFlawGraphDlg::OnDrawItem(int, LPDRAWITEMSTRUCT) {}
void CQfFlawGraphDlg::OnMeasureItem(int, LPMEASUREITEMSTRUCT) {}
