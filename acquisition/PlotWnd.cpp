/*
 * Draws a plot into an off-screen bitmap the size of the client area and copies that bitmap to the
 * window on each paint. Window creation computes the plot and data rectangles from the margin and
 * the label strip, then makes the memory DC and bitmap; ResizePlot remakes both and calls the
 * subclass's Redraw. The public drawing methods select the bitmap into m_dcMem only for their own
 * work and restore the previous selection afterwards. Traces and axes record what they painted in
 * m_covered and m_touched, and FillCovered repaints only the covered rectangles with the
 * background before the next picture.
 */
#include "acquisition/PlotWnd.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gdi/ClientDC.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/Pen.h"
#include "platform/resources/DialogStyles.h"
#include "platform/ui/WindowClasses.h"

BEGIN_MESSAGE_MAP(CPlotWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace
{

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Colours 1..8 of the two schemes: trace, background, axis, -, -, marker, cursor, -.
constexpr COLORREF kScheme0[CPlotWnd::kColors] = {kBlack, kWhite, kBlack,           kWhite,
                                                  kBlack, kBlack, RGB(255, 255, 0), kWhite};
// Scheme 1 swaps black and white against scheme 0 and uses a different cursor colour; the
// constructor picks it only for nColorScheme == 1.
constexpr COLORREF kScheme1[CPlotWnd::kColors] = {kWhite, kBlack, kWhite,         kBlack,
                                                  kWhite, kWhite, RGB(0, 0, 255), kBlack};

// The strip under the data rectangle for axis labels: 22 / 210 of the plot height.
constexpr int kLabelStripNum = 22;
// Integer division, so a plot 300 pixels high loses 300 * 22 / 210 = 31 rows to the strip.
constexpr int kLabelStripDen = 210;
constexpr int kLabelBoxHeight = 20;
constexpr int kVerticalLabelWidth = 50;

// A rectangle the background fill need not have covered costs a fill call of
// its own; columns of a trace are filled together while that wastes no more
// than this many pixels.
constexpr int kCoverSlack = 256;
// Beyond this many noted rectangles the whole picture counts as covered.
constexpr std::size_t kMostNoted = 2048;

} // namespace

// m_clrDefault is copied before the scheme switch, so it always holds scheme 0 and m_clrAlt always
// holds scheme 1. Any scheme number other than 1 leaves m_clr at scheme 0.
CPlotWnd::CPlotWnd(int nColorScheme)
    : m_nMargin(0), m_clrBack(kWhite), m_dScaleX(1.0), m_dScaleY(1.0), m_fZoomX(1.0f), m_fZoomY(1.0f)
{
    std::copy(std::begin(kScheme0), std::end(kScheme0), m_clr);
    std::copy(std::begin(m_clr), std::end(m_clr), m_clrDefault);
    std::copy(std::begin(kScheme1), std::end(kScheme1), m_clrAlt);
    if (nColorScheme == 1) std::copy(std::begin(m_clrAlt), std::end(m_clrAlt), m_clr);
}

// Every method that selects m_bmpMem restores the old bitmap afterwards, so the bitmap is not left
// selected into m_dcMem when it is deleted here.
CPlotWnd::~CPlotWnd()
{
    if (m_bmpMem.GetSafeHandle() != nullptr) m_bmpMem.DeleteObject();
    if (m_dcMem.GetSafeHdc() != nullptr) m_dcMem.DeleteDC();
}

BOOL CPlotWnd::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void*)
{
    // The class is registered once, on the first Create. Its redraw styles repaint the whole
    // window when it is resized.
    static LPCTSTR s_className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    return CreateEx(WS_EX_STATICEDGE, s_className, _T(""), dwStyle, rect, pParentWnd, nID);
}

BOOL CPlotWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

// Example: client 400 x 300 with margin 10. Without all edges, the plot is (10,10)-(400,300), and
// its height of 290 loses 290 * 22 / 210 = 30, giving a data bottom of 270. With all edges, the
// plot is (10,10)-(390,290), and its height of 280 loses 29, giving a data bottom of 261.
void CPlotWnd::ComputeRects(BOOL bAllEdges)
{
    GetClientRect(&m_rcClient);
    m_rcPlot = m_rcClient;
    m_rcPlot.left += m_nMargin;
    m_rcPlot.top += m_nMargin;
    if (bAllEdges) {
        m_rcPlot.right -= m_nMargin;
        m_rcPlot.bottom -= m_nMargin;
    }
    m_rcData = m_rcPlot;
    m_rcData.bottom -= m_rcPlot.Height() * kLabelStripNum / kLabelStripDen;
}

// m_rcClient must be current before this call, because the bitmap takes its size. The whole client
// is noted as covered, so the first FillCovered paints the entire new image.
BOOL CPlotWnd::CreateMemoryImage()
{
    // A new image is black: nothing of a picture is in it yet.
    NoteWhole();
    CDC* pDC = GetDC();
    if (pDC == nullptr) return FALSE;
    const BOOL ok = m_dcMem.CreateCompatibleDC(pDC) &&
                    m_bmpMem.CreateCompatibleBitmap(pDC, m_rcClient.Width(), m_rcClient.Height());
    ReleaseDC(pDC);
    return ok;
}

int CPlotWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    ComputeRects(FALSE);
    // If the image cannot be made, DrawBackground returns at once and OnPaint copies nothing.
    CreateMemoryImage();
    DrawBackground();
    return 0;
}

void CPlotWnd::OnPaint()
{
    // The paint DC is created before the check, so the update region is validated even when there
    // is no image to copy.
    CPaintDC dc(this);
    if (m_dcMem.GetSafeHdc() == nullptr) return;
    CBitmap* pOld = m_dcMem.SelectObject(&m_bmpMem);
    dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_dcMem, 0, 0, SRCCOPY);
    m_dcMem.SelectObject(pOld);
}

// Both the bitmap and the DC are dropped and remade at the new client size. The margin is now
// taken from all four edges, and the subclass then composes a fresh picture.
void CPlotWnd::ResizePlot()
{
    if (m_bmpMem.GetSafeHandle() != nullptr) m_bmpMem.DeleteObject();
    if (m_dcMem.GetSafeHdc() != nullptr) m_dcMem.DeleteDC();
    ComputeRects(TRUE);
    CreateMemoryImage();
    Redraw();
}

// The whole image becomes background, so nothing covered remains, while every pixel counts as
// touched.
void CPlotWnd::DrawBackground()
{
    if (m_dcMem.GetSafeHdc() == nullptr) return;
    CBitmap* pOld = m_dcMem.SelectObject(&m_bmpMem);
    m_dcMem.FillSolidRect(&m_rcClient, m_clrBack);
    m_dcMem.SelectObject(pOld);
    m_covered.clear();
    m_touched.assign(1, m_rcClient);
}

// Both lists shrink to one client-sized rectangle, so the next FillCovered repaints everything and
// readouts are redrawn everywhere.
void CPlotWnd::NoteWhole()
{
    m_covered.assign(1, m_rcClient);
    m_touched.assign(1, m_rcClient);
}

// The rectangle is first clipped to the client, and one lying wholly outside it is dropped. Past
// kMostNoted entries, the list collapses to the whole client and then grows again from there.
void CPlotWnd::NoteTouched(const CRect& rect)
{
    CRect r;
    if (!r.IntersectRect(&rect, &m_rcClient)) return;
    if (m_touched.size() >= kMostNoted)
        m_touched.assign(1, m_rcClient);
    else
        m_touched.push_back(r);
}

// The clipped rectangle is also recorded as touched, because the background fill will set those
// pixels again.
void CPlotWnd::NoteCovered(const CRect& rect)
{
    CRect r;
    if (!r.IntersectRect(&rect, &m_rcClient)) return;
    if (m_covered.size() >= kMostNoted)
        m_covered.assign(1, m_rcClient);
    else
        m_covered.push_back(r);
    NoteTouched(r);
}

// Takes the union of each segment's box, widened by the pen's reach, per pixel column, clipping
// columns to the client while leaving rows for NoteCovered to clip. Neighbouring columns are then
// grouped into rectangles.
void CPlotWnd::NoteCoveredPolyline(const POINT* points, int count, int nPenWidth)
{
    if (count <= 0) return;
    const int width = m_rcClient.Width();
    if (width <= 0) return;
    // A wide pen puts the pixels whose centres lie within half its width of
    // the line (a hair up and left deciding those on its outline), so none
    // lies more than half the width, in whole pixels, beside a segment's box.
    const int reach = nPenWidth <= 1 ? 0 : nPenWidth / 2;
    // The sentinels make an untouched column have top > bottom, which the run loop treats as a
    // gap.
    m_columnTop.assign(static_cast<std::size_t>(width), std::numeric_limits<int>::max());
    m_columnBottom.assign(static_cast<std::size_t>(width), std::numeric_limits<int>::min());
    int first = width, last = -1;
    // Each segment's pixels lie in its bounding box (the end point of each is
    // the start of the next); a single point, in its own.
    const int segments = count > 1 ? count - 1 : 1;
    for (int k = 0; k < segments; ++k) {
        const POINT& a = points[k];
        const POINT& b = points[count > 1 ? k + 1 : k];
        const int x0 = std::max(std::min(a.x, b.x) - reach, 0);
        const int x1 = std::min(std::max(a.x, b.x) + reach, width - 1);
        const int y0 = std::min(a.y, b.y) - reach;
        const int y1 = std::max(a.y, b.y) + reach;
        for (int x = x0; x <= x1; ++x) {
            m_columnTop[x] = std::min(m_columnTop[x], y0);
            m_columnBottom[x] = std::max(m_columnBottom[x], y1);
        }
        // x0 > x1 only when the box lies wholly left or right of the client. Such a segment marks
        // no column and does not widen first or last.
        if (x0 <= x1) {
            first = std::min(first, x0);
            last = std::max(last, x1);
        }
    }
    // Neighbouring columns go in one rectangle while it overfills little.
    int runStart = -1, runTop = 0, runBottom = 0;
    long long runPixels = 0;
    // Emits columns runStart up to end (exclusive) and rows runTop through runBottom. The bottom
    // gets + 1 because the rectangle's bottom is exclusive.
    auto close = [&](int end) {
        if (runStart >= 0) NoteCovered(CRect(runStart, runTop, end, runBottom + 1));
        runStart = -1;
    };
    for (int x = first; x <= last; ++x) {
        const int top = m_columnTop[x], bottom = m_columnBottom[x];
        if (top > bottom) {
            close(x);
            continue;
        }
        const long long pixels = static_cast<long long>(bottom) - top + 1;
        if (runStart >= 0) {
            const int t = std::min(runTop, top), b = std::max(runBottom, bottom);
            const long long merged = static_cast<long long>(x - runStart + 1) * (static_cast<long long>(b) - t + 1);
            // Merging is allowed while the joined box wastes at most kCoverSlack pixels. Example:
            // columns 10 and 11 each span rows 0..9 (20 pixels), and column 12 spans rows
            // 100..109. Merged, that is 3 * 110 = 330 pixels, a waste of 300, so the run is
            // closed. If column 12 spanned rows 5..14 instead, the merge would be 3 * 15 = 45, a
            // waste of 15, so it joins.
            if (merged - (runPixels + pixels) <= kCoverSlack) {
                runTop = t;
                runBottom = b;
                runPixels += pixels;
                continue;
            }
            close(x);
        }
        runStart = x;
        runTop = top;
        runBottom = bottom;
        runPixels = pixels;
    }
    // Flushes the last run. When no column was marked, last is -1, the loop never ran and nothing
    // is noted.
    close(last + 1);
}

void CPlotWnd::FillCovered()
{
    // Without an image, there is nothing to fill, so the record is simply dropped.
    if (m_dcMem.GetSafeHdc() == nullptr) {
        m_covered.clear();
        return;
    }
    CBitmap* pOld = m_dcMem.SelectObject(&m_bmpMem);
    m_dcMem.SetBkColor(m_clrBack);
    for (const CRect& r : m_covered)
        m_dcMem.FillSolidRect(&r, m_clrBack);
    m_dcMem.SelectObject(pOld);
    // The filled pixels count as touched, so readouts overlapping them are drawn again.
    for (const CRect& r : m_covered)
        NoteTouched(r);
    m_covered.clear();
}

// The index position is truncated to a pixel, and points beyond the data rectangle along it are
// dropped. The value is scaled, measured up from the bottom (mode 0) or right from the left (mode
// 1), and clamped into the rectangle. Example: bottom 270, v 100, m_dScaleY 0.5, m_fZoomY 2 give y
// = 170.
BOOL CPlotWnd::MapPoint(const CPlotTrace& trace, double pos, float v, POINT* pt) const
{
    const CRect& r = m_rcData;
    if (trace.nMode == 0) {
        const int x = static_cast<int>(r.left + pos);
        if (x < r.left || x > r.right) return FALSE;
        const int y = static_cast<int>(r.bottom - v * m_dScaleY * m_fZoomY);
        *pt = {x, std::clamp(y, static_cast<int>(r.top), static_cast<int>(r.bottom))};
    } else {
        const int y = static_cast<int>(r.top + pos);
        if (y < r.top || y > r.bottom) return FALSE;
        const int x = static_cast<int>(r.left + v * m_dScaleX * m_fZoomY);
        *pt = {std::clamp(x, static_cast<int>(r.left), static_cast<int>(r.right)), y};
    }
    return TRUE;
}

void CPlotWnd::Polyline(const CPlotTrace& trace, const POINT* points, int count)
{
    if (count <= 0) return;
    // Each call builds its own pen from the trace. Afterwards the points are noted column by
    // column with the same pen width, so the covered area matches what was drawn.
    CPen pen(trace.nPenStyle, trace.nPenWidth, trace.crColor);
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CPen* pOldPen = m_dcMem.SelectObject(&pen);
    m_dcMem.Polyline(points, count);
    m_dcMem.SelectObject(pOldPen);
    m_dcMem.SelectObject(pOldBitmap);
    NoteCoveredPolyline(points, count, trace.nPenWidth);
}

// Plots every value. ppx is values per pixel, so value i sits at i / ppx pixels, times the
// horizontal zoom. Example: 2000 values over 500 pixels give ppx 4, putting value 10 at 2.5 *
// zoom. Points dropped by MapPoint do not use up the point limit.
void CPlotWnd::DrawTrace(const CPlotTrace& trace)
{
    if (trace.nCount <= 0 || trace.nWidth <= 0 || trace.pValues == nullptr || m_dcMem.GetSafeHdc() == nullptr) return;
    POINT points[kMaxTracePoints];
    int n = 0;
    const double ppx = static_cast<double>(trace.nCount) / trace.nWidth;
    for (int i = 0; i < trace.nCount && n < kMaxTracePoints; ++i)
        if (MapPoint(trace, (i / ppx) * m_fZoomX, trace.pValues[i], &points[n])) ++n;
    Polyline(trace, points, n);
}

// Plots one value per pixel column, taking value floor(i * ppx). Example: ppx 4 makes column 3 use
// value 12. With fewer values than pixels, values repeat: 100 values over 400 pixels make columns
// 0..3 all use value 0.
void CPlotWnd::DrawTraceDense(const CPlotTrace& trace)
{
    if (trace.nCount <= 0 || trace.nWidth <= 0 || trace.pValues == nullptr || m_dcMem.GetSafeHdc() == nullptr) return;
    POINT points[kMaxTracePoints];
    int n = 0;
    const double ppx = static_cast<double>(trace.nCount) / trace.nWidth;
    for (int i = 0; i < trace.nWidth && n < kMaxTracePoints; ++i) {
        const int index = static_cast<int>(i * ppx);
        if (index >= trace.nCount) break;
        if (MapPoint(trace, static_cast<double>(i) * m_fZoomX, trace.pValues[index], &points[n])) ++n;
    }
    Polyline(trace, points, n);
}

// For each pixel column, draws a vertical stroke through the lowest and highest of the values that
// fall in that column, then ends at the column's last value. Peaks between sampled points
// therefore stay visible.
void CPlotWnd::DrawTraceSegments(const CPlotTrace& trace)
{
    if (trace.nCount <= 0 || trace.nWidth <= 0 || trace.pValues == nullptr || m_dcMem.GetSafeHdc() == nullptr) return;
    // Worked along the index axis (a) and the value axis (b); mode 1 swaps them.
    const bool bAlongX = trace.nMode == 0;
    const CRect& r = m_rcData;
    const int aLow = bAlongX ? r.left : r.top;
    const int aHigh = bAlongX ? r.right : r.bottom;
    const int bLow = bAlongX ? r.top : r.left;
    const int bHigh = bAlongX ? r.bottom : r.right;
    auto valueToB = [&](float v) {
        return bAlongX ? static_cast<int>(r.bottom - v * m_dScaleY * m_fZoomY)
                       : static_cast<int>(r.left + v * m_dScaleX * m_fZoomY);
    };
    auto point = [&](int a, int b) { return bAlongX ? POINT{a, b} : POINT{b, a}; };

    POINT points[kMaxTracePoints];
    int n = 0;
    int prevB = 0;
    bool started = false;
    const double ppx = static_cast<double>(trace.nCount) / trace.nWidth;
    for (int i = 0; i < trace.nWidth; ++i) {
        const int a = static_cast<int>(aLow + static_cast<double>(i) * m_fZoomX);
        const int from = static_cast<int>(i * ppx);
        const int to = std::min(static_cast<int>((i + 1) * ppx), trace.nCount);
        // When values are sparser than pixels, some columns get none. Example: with ppx 0.5,
        // column 0 spans [0,0) and is skipped, while column 1 gets value 0.
        if (from >= to) continue;
        const int first = valueToB(trace.pValues[from]);
        int lowest = first;
        int highest = first;
        for (int k = from + 1; k < to; ++k) {
            const int b = valueToB(trace.pValues[k]);
            lowest = std::min(lowest, b);
            highest = std::max(highest, b);
        }
        // The column's last point is clamped like its extremes.
        const int last = std::clamp(valueToB(trace.pValues[to - 1]), bLow, bHigh);
        // Columns off the data rectangle are skipped without breaking the line, so the next kept
        // column connects to the last kept one.
        if (a < aLow || a > aHigh) continue;
        lowest = std::clamp(lowest, bLow, bHigh);
        highest = std::clamp(highest, bLow, bHigh);
        if (!started) {
            prevB = std::clamp(first, bLow, bHigh);
            points[n++] = point(a, prevB);
            started = true;
        }
        // Each column adds three points. Once three more would not fit, the trace stops at the
        // column before.
        if (n + 3 > kMaxTracePoints) break;
        // When the previous column ended at or before this column's first value on the value axis,
        // the stroke starts at the low end; otherwise it starts at the high end.
        const bool topFirst = prevB <= first;
        points[n++] = point(a, topFirst ? lowest : highest);
        points[n++] = point(a, topFirst ? highest : lowest);
        points[n++] = point(a, last);
        prevB = last;
    }
    Polyline(trace, points, n);
}

// Only horizontal or vertical axes get ticks and labels; a slanted one gets just its line, and a
// zero-length one draws nothing. The axis line goes over the ticks last.
void CPlotWnd::DrawAxis(const CPlotAxis& axis)
{
    const bool bPoint = axis.ptStart.x == axis.ptEnd.x && axis.ptStart.y == axis.ptEnd.y;
    if (bPoint || m_dcMem.GetSafeHdc() == nullptr) return;
    // Labels and units may reach anywhere: the next fill is whole.
    NoteWhole();
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    const int nOldMode = m_dcMem.SetBkMode(TRANSPARENT);
    CPen pen(PS_SOLID, axis.nPenWidth, axis.crLine);
    CPen* pOldPen = m_dcMem.SelectObject(&pen);
    CFont* pOldFont = axis.pLabelFont != nullptr ? m_dcMem.SelectObject(axis.pLabelFont) : nullptr;

    if (axis.ptStart.y == axis.ptEnd.y)
        DrawAxisHorizontal(axis);
    else if (axis.ptStart.x == axis.ptEnd.x)
        DrawAxisVertical(axis);

    m_dcMem.MoveTo(axis.ptStart);
    m_dcMem.LineTo(axis.ptEnd);
    if (pOldFont != nullptr) m_dcMem.SelectObject(pOldFont);
    m_dcMem.SelectObject(pOldPen);
    m_dcMem.SetBkMode(nOldMode);
    m_dcMem.SelectObject(pOldBitmap);
}

namespace
{

enum class Tick { Minor, Half, Major };

// The first rule that applies: a minor tick off the divisions (unless a half
// tick belongs there), a half tick at half a division, else a major tick.
Tick TickAt(const CPlotAxis& axis, int r)
{
    const int half = axis.nDivision / 2;
    const bool onDivision = r % axis.nDivision == 0;
    const bool onHalf = half != 0 && r % half == 0;
    if (!onDivision && axis.nMinorTick != 0 && (!onHalf || axis.nHalfTick == 0)) return Tick::Minor;
    if (onHalf && !onDivision && axis.nHalfTick != 0) return Tick::Half;
    return Tick::Major;
}

int TickLength(const CPlotAxis& axis, Tick tick)
{
    return tick == Tick::Minor ? axis.nMinorTick : tick == Tick::Half ? axis.nHalfTick : axis.nMajorTick;
}

// The parts of a tick on the first side (above / right) and the second.
void SplitTick(const CPlotAxis& axis, int length, int* first, int* second)
{
    *first = axis.nTickSide == 0 ? length : axis.nTickSide == 1 ? 0 : length / 2;
    *second = axis.nTickSide == 0 ? 0 : axis.nTickSide == 1 ? length : length / 2;
}

} // namespace

// nMinor is pixels per minor step. Example: division 50 with 5 subdivisions gives 10; an axis 300
// pixels long gives 30 steps, and the tick at the end point is not drawn. value starts as the axis
// value at the first major tick.
void CPlotWnd::DrawAxisHorizontal(const CPlotAxis& axis)
{
    const int nMinor = axis.nSubdivisions > 0 ? axis.nDivision / axis.nSubdivisions : 0;
    if (nMinor <= 0 || axis.nDivision <= 0) return;
    const int x0 = axis.ptStart.x;
    const int y = axis.ptStart.y;
    const int nSteps = (axis.ptEnd.x - x0) / nMinor;
    double value = axis.fStartValue + (nMinor * axis.nFirstStep) / m_dScaleX / m_fZoomX;
    int majorUp = 0;
    int majorDown = 0;
    SplitTick(axis, axis.nMajorTick, &majorUp, &majorDown);
    // Label boxes are one division wide. They sit above the major tick's upper part, raised by
    // nLabelDy, and shift one division per major tick.
    CRect box(x0 - axis.nLabelDx, 0, x0 - axis.nLabelDx + axis.nDivision, 0);
    box.bottom = y - majorUp - axis.nLabelDy;
    box.top = box.bottom - kLabelBoxHeight;
    const double f = axis.strUnit.IsEmpty() ? 1.0 : 1.5;

    for (int k = 0; k < nSteps; ++k) {
        const int x = x0 + k * nMinor;
        const Tick tick = TickAt(axis, x - x0 - axis.nFirstStep * nMinor);
        int up = 0;
        int down = 0;
        SplitTick(axis, TickLength(axis, tick), &up, &down);
        m_dcMem.MoveTo(x, y - up);
        m_dcMem.LineTo(x, y + down);
        if (tick != Tick::Major) continue;
        // Near the end, labels are left out so they do not crowd the end of the axis; the 1.5
        // factor keeps extra room when a unit is shown. Example: 30 steps, 5 subdivisions and a
        // unit require at least 7.5 remaining steps, so the major tick at k = 25 goes unlabelled.
        // Its box and value still advance.
        if (nSteps - k >= axis.nSubdivisions * f) {
            CString label;
            label.Format(axis.strFormat, value);
            m_dcMem.SetTextColor(axis.crText);
            m_dcMem.DrawText(label, &box, DT_SINGLELINE | DT_BOTTOM);
        }
        box.OffsetRect(axis.nDivision, 0);
        value += axis.nDivision / m_dScaleX / m_fZoomX;
    }
    // The unit goes into the box after the last major tick, stretched to the axis end and
    // right-aligned.
    if (!axis.strUnit.IsEmpty()) {
        CFont* pOld = axis.pUnitFont != nullptr ? m_dcMem.SelectObject(axis.pUnitFont) : nullptr;
        CRect unit = box;
        unit.right = axis.ptEnd.x;
        m_dcMem.SetTextColor(axis.crText);
        m_dcMem.DrawText(axis.strUnit, &unit, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT);
        if (pOld != nullptr) m_dcMem.SelectObject(pOld);
    }
}

void CPlotWnd::DrawAxisVertical(const CPlotAxis& axis)
{
    const int nMinor = axis.nSubdivisions > 0 ? axis.nDivision / axis.nSubdivisions : 0;
    if (nMinor <= 0 || axis.nDivision <= 0) return;
    const int x = axis.ptStart.x;
    const int y0 = axis.ptStart.y;
    // Screen y grows downward, so an end above the start means the axis runs upward and ticks step
    // by -1 per pixel.
    const bool bUp = axis.ptEnd.y <= y0;
    const int dir = bUp ? -1 : 1;
    const int nSteps = std::abs(axis.ptEnd.y - y0) / nMinor;
    double value = axis.fStartValue + (nMinor * axis.nFirstStep * m_dScaleY) / m_fZoomX;
    int majorRight = 0;
    int majorLeft = 0;
    SplitTick(axis, axis.nMajorTick, &majorRight, &majorLeft);
    // Label boxes right of the ticks, bottom-aligned going up, top-aligned going down.
    CRect box(x + majorRight - axis.nLabelDx, 0, x + majorRight - axis.nLabelDx + kVerticalLabelWidth, 0);
    if (bUp) {
        box.bottom = y0 - axis.nLabelDy;
        box.top = box.bottom - kLabelBoxHeight;
    } else {
        box.top = y0 - axis.nLabelDy;
        box.bottom = box.top + kLabelBoxHeight;
    }
    const UINT nAlign = DT_SINGLELINE | (bUp ? DT_BOTTOM : DT_TOP);
    const double f = axis.strUnit.IsEmpty() ? 1.0 : 1.5;

    for (int k = 0; k < nSteps; ++k) {
        const int y = y0 + dir * k * nMinor;
        // Tick kinds are chosen by distance along the axis from the first major tick, regardless
        // of direction, matching the horizontal case.
        const Tick tick = TickAt(axis, k * nMinor - axis.nFirstStep * nMinor);
        int right = 0;
        int left = 0;
        SplitTick(axis, TickLength(axis, tick), &right, &left);
        m_dcMem.MoveTo(x - left, y);
        m_dcMem.LineTo(x + right, y);
        if (tick != Tick::Major) continue;
        if (nSteps - k >= axis.nSubdivisions * f) {
            CString label;
            label.Format(axis.strFormat, value);
            m_dcMem.SetTextColor(axis.crText);
            m_dcMem.DrawText(label, &box, nAlign);
        }
        box.OffsetRect(0, dir * axis.nDivision);
        value += axis.nDivision * m_dScaleY / m_fZoomX;
    }
    if (!axis.strUnit.IsEmpty()) {
        CFont* pOld = axis.pUnitFont != nullptr ? m_dcMem.SelectObject(axis.pUnitFont) : nullptr;
        CRect unit = box;
        // The box is moved so that its aligned edge (bottom going up, top going down) lies on the
        // axis end.
        unit.OffsetRect(0, axis.ptEnd.y - (bUp ? unit.bottom : unit.top));
        m_dcMem.SetTextColor(axis.crText);
        m_dcMem.DrawText(axis.strUnit, &unit, nAlign);
        if (pOld != nullptr) m_dcMem.SelectObject(pOld);
    }
}
