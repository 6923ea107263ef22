#include "crack/ui/QcCrackGraphDlg.h"

#include <algorithm>
#include <cmath>

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackGridCell.h"
#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/SchemeGridCtrl.h"
#include "framework/UiState.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/WindowDC.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridDefs.h"
#include "platform/ui/WindowApi.h"

namespace
{

constexpr COLORREF kNonCrossColour = RGB(255, 0, 0);
constexpr COLORREF kCrackColour = RGB(0, 0, 255);
constexpr COLORREF kTextColour = RGB(0, 102, 153);
constexpr UINT kGraphHeaderFormat = DT_CENTER | DT_WORDBREAK;
constexpr UINT kGraphCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr int kRowsPerPage = 9;
// Pixels a release must lie above or below the press to turn the page.
constexpr int kSwipeDistance = 30;

CString GraphLangMessage(int n)
{
    return LoadLangMessage(n, g_UiState.m_strLangFile);
}

struct Axes {
    CPoint origin;
    CPoint timeEnd;
    CPoint distanceEnd;
    float sx = 1.0f;
    float sy = 3.0f;
    CPoint At(const CSonicPoint& p) const { return CQcCrackGraphDlg::MapPoint(origin, sx, sy, p); }
};

void DrawCurve(CDC& dc, const CSonicComponent& record, const Axes& axes, COLORREF colour)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, colour);
    CPen* old = dc.SelectObject(&pen);
    const int n = record.m_nPointCount < record.m_arrPoints.GetSize() ? record.m_nPointCount
                                                                      : static_cast<int>(record.m_arrPoints.GetSize());
    for (int i = 0; i < n; ++i) {
        const CPoint at = axes.At(record.m_arrPoints[i]);
        if (i == 0) dc.MoveTo(at);
        dc.LineTo(at);
    }
    dc.SelectObject(old);
}

void DrawLabel(CDC& dc, const CString& text, int left, int top, int right, int bottom)
{
    // The boxes are fixed in pixels: a title wider than its box ("Depth:--" in
    // the chart's font) is drawn smaller rather than cut.
    DrawFittedText(&dc, text, CRect(left, top, right, bottom), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace

BEGIN_MESSAGE_MAP(CQcCrackGraphDlg, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CQcCrackGraphDlg::CQcCrackGraphDlg() : m_pGrid(new CSchemeGridCtrl)
{
    m_pGrid->SetDefaultCellType(RUNTIME_CLASS(CCrackGridCell));
}

CQcCrackGraphDlg::~CQcCrackGraphDlg()
{
    if (m_pGrid->GetSafeHwnd()) m_pGrid->DestroyWindow();
    delete m_pGrid;
}

BOOL CQcCrackGraphDlg::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD, rect, pParent, nID)) return FALSE;
    GetClientRect(&m_rcClient);
    {
        CWindowDC dc(this);
        m_dcMem.CreateCompatibleDC(&dc);
        m_bmpMem.CreateCompatibleBitmap(&dc, m_rcClient.Width(), m_rcClient.Height());
    }
    const CRect gridRect(-1, -1, m_rcClient.right + 1, m_rcClient.bottom * 3 / 5 - 15);
    if (m_pGrid->Create(gridRect, this, IDC_STATISTICS, WS_CHILD | WS_VISIBLE | WS_TABSTOP)) {
        m_pGrid->SetFont(&g_UiState.m_fonts[4], TRUE);
        m_pGrid->SetTextColor(g_UiState.m_crText);
        m_pGrid->ShowWindow(SW_SHOW);
    }
    return TRUE;
}

int CQcCrackGraphDlg::ToPixel(double value)
{
    if (std::isnan(value)) return 0;
    if (value > 32767.0) return 32767;
    if (value < -32767.0) return -32767;
    return static_cast<int>(value);
}

CPoint CQcCrackGraphDlg::MapPoint(const CPoint& origin, float sx, float sy, const CSonicPoint& point)
{
    // The whole sum is truncated, origin included: a fraction of the scaled
    // distance lifts the point into the pixel above.
    return CPoint(ToPixel(origin.x + point.m_fSoundTime / sx), ToPixel(origin.y - point.m_fDistance / sy));
}

int CQcCrackGraphDlg::RecordOfRow(int nRow, int nPage)
{
    return nPage == 2 ? nRow + kRowsPerPage - 1 : nRow - 1;
}

CString CQcCrackGraphDlg::FormatDepthText(int nRecord)
{
    const CCrackResultSet& set = g_CrackDoc.m_resultSet;
    if (nRecord < 0 || nRecord >= set.m_arrRecords.GetSize()) return u"--";
    const CCrackRecord& record = set.m_arrRecords[nRecord];
    const float depth = record.FindPhaseReversalPoint() > 0 ? record.m_fPhaseDepth : record.m_fCrackDepth;
    if (record.m_nOrdinary == 0 || !(depth >= 0.0f)) return u"--";
    CString text;
    text.Format(u"%.1f", static_cast<double>(depth));
    return text;
}

void CQcCrackGraphDlg::Redraw()
{
    FillStatisticsGrid();
    RedrawChart();
}

void CQcCrackGraphDlg::RedrawChart()
{
    if (!GetSafeHwnd()) return;
    CBitmap* old = m_dcMem.SelectObject(&m_bmpMem);
    DrawChart(m_dcMem);
    m_dcMem.SelectObject(old);
    Invalidate(FALSE);
}

void CQcCrackGraphDlg::OnPaint()
{
    CPaintDC dc(this);
    CBitmap* old = m_dcMem.SelectObject(&m_bmpMem);
    dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_dcMem, 0, 0, SRCCOPY);
    m_dcMem.SelectObject(old);
}

void CQcCrackGraphDlg::DrawFrame()
{
    if (!m_dcMem.GetSafeHdc()) return;
    CBitmap* old = m_dcMem.SelectObject(&m_bmpMem);
    CBrush frame(m_crFrame);
    m_dcMem.FrameRect(&m_rcClient, &frame);
    m_dcMem.SelectObject(old);
}

void CQcCrackGraphDlg::DrawChart(CDC& dc)
{
    const COLORREF back = g_UiState.m_nColorScheme == 1 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    dc.FillSolidRect(&m_rcClient, back);
    {
        CBrush frame(m_crFrame);
        dc.FrameRect(&m_rcClient, &frame);
    }
    const int current = g_CrackDoc.m_nCurrentCrack;
    if (current < 0 || current >= g_CrackDoc.m_sonicFile.m_arrComponents.GetSize()) return;

    const int R = m_rcClient.right;
    const int B = m_rcClient.bottom;
    Axes axes;
    axes.origin = CPoint(8, B - 12);
    axes.timeEnd = CPoint(R - 8, B - 12);
    axes.distanceEnd = CPoint(8, B * 3 / 5 - 5);

    CPen pen;
    pen.CreatePen(PS_SOLID, 1, g_UiState.m_crText);
    CPen* oldPen = dc.SelectObject(&pen);
    CFont* oldFont = dc.SelectObject(&g_UiState.m_fonts[0]);
    const CPoint& X = axes.timeEnd;
    const CPoint& Y = axes.distanceEnd;
    dc.MoveTo(axes.origin);
    dc.LineTo(X);
    dc.MoveTo(axes.origin);
    dc.LineTo(Y);
    const int arrows[4][4] = {{X.x, X.y, X.x - 6, X.y + 5},
                              {X.x, X.y, X.x - 6, X.y - 5},
                              {Y.x, Y.y, Y.x + 5, Y.y + 6},
                              {Y.x, Y.y, Y.x - 5, Y.y + 6}};
    for (const auto& a : arrows) {
        dc.MoveTo(a[0], a[1]);
        dc.LineTo(a[2], a[3]);
    }
    dc.SetTextColor(kTextColour);
    const CString depth = FormatDepthText(current);
    DrawLabel(dc, FormatLangMessage(80, g_UiState.m_strLangFile, u"%s", static_cast<LPCTSTR>(depth)), X.x - 100,
              Y.y - 5, X.x, Y.y + 20);
    DrawLabel(dc, u"T", X.x - 20, X.y - 20, X.x, X.y - 5);
    DrawLabel(dc, u"L", Y.x, Y.y - 5, Y.x + 20, Y.y + 20);

    const CSonicComponent& shown = g_CrackDoc.m_sonicFile.m_arrComponents[current];
    const int n = shown.m_nPointCount;
    if (n > 0 && n <= shown.m_arrPoints.GetSize()) {
        // Only the last point is fitted in, ten steps at the most.
        const CSonicPoint& last = shown.m_arrPoints[n - 1];
        for (int i = 0; i < 10 && !(axes.origin.x + last.m_fSoundTime / axes.sx < X.x + 10); ++i)
            axes.sx += 1.0f;
        for (int i = 0; i < 10 && !(axes.origin.y - last.m_fDistance / axes.sy > Y.y - 10); ++i)
            axes.sy += 1.0f;
    }
    DrawCurve(dc, shown, axes, current == 0 ? kNonCrossColour : kCrackColour);
    if (current > 0) DrawCurve(dc, g_CrackDoc.m_sonicFile.m_arrComponents[0], axes, kNonCrossColour);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

void CQcCrackGraphDlg::FillStatisticsGrid()
{
    if (!m_pGrid->GetSafeHwnd()) return;
    const int page = m_pStatPage && *m_pStatPage == 2 ? 2 : 1;
    const int n = static_cast<int>(g_CrackDoc.m_sonicFile.m_arrComponents.GetSize()) + 1;
    int rows = page == 2 ? n % 10 + 1 : (n < 10 ? n : 10);
    if (g_CrackPara.m_szComponent[0] == '\0') rows = 1;
    m_pGrid->SetRowCount(rows);
    m_pGrid->SetColumnCount(3);
    m_pGrid->SetFixedRowCount(1);
    m_pGrid->SetFixedColumnCount(1);
    const int W = m_rcClient.Width();
    m_pGrid->SetColumnWidth(0, W / 5);
    m_pGrid->SetColumnWidth(1, W * 2 / 5);
    m_pGrid->SetColumnWidth(2, W * 2 / 5);
    const int titles[3] = {66, 67, 69};
    for (int c = 0; c < 3; ++c) {
        m_pGrid->SetItemText(0, c, GraphLangMessage(titles[c]));
        m_pGrid->SetItemFormat(0, c, kGraphHeaderFormat | DT_VCENTER);
    }
    // The English depth title takes two lines: the title row is as high as its
    // texts, so that the second one is not cut off.
    m_pGrid->AutoSizeRow(0);
    const CCrackResultSet& set = g_CrackDoc.m_resultSet;
    for (int r = 1; r < rows && g_CrackDoc.m_nCurrentCrack >= 0; ++r) {
        const int i = RecordOfRow(r, page);
        CString number;
        number.Format(u"%d", i + 1);
        m_pGrid->SetItemText(r, 0, number);
        m_pGrid->SetItemText(
            r, 1, i < set.m_arrRecords.GetSize() ? ReadGbkField(set.m_arrRecords[i].m_szCrackName, 20) : CString());
        m_pGrid->SetItemText(r, 2, FormatDepthText(i));
        for (int c = 0; c < 3; ++c) {
            m_pGrid->SetItemFormat(r, c, kGraphCellFormat);
            if (c == 0) continue;
            m_pGrid->SetItemBkColour(r, c, g_UiState.m_crBack);
            m_pGrid->SetItemState(r, c, m_pGrid->GetItemState(r, c) | GVIS_READONLY);
        }
    }
    // The row numbered like the result grid's current cell is scrolled into
    // view (within this grid's two data columns).
    const int shown = g_UiState.m_nShownPoint;
    if (rows > 1) m_pGrid->SetRowHeight(1, m_pGrid->GetRowHeight(0));
    if (shown >= 1 && shown < rows) {
        m_pGrid->SetRowHeight(shown, m_pGrid->GetRowHeight(0));
        m_pGrid->EnsureVisible(shown, std::clamp(static_cast<int>(g_UiState.m_nGridColumn), 1, 2));
    }
    m_pGrid->EnsureVisible(0, 0);
    m_pGrid->Invalidate();
}

BOOL CQcCrackGraphDlg::PreTranslateMessage(MSG* pMsg)
{
    if (HandleGridSwipe(pMsg)) return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CQcCrackGraphDlg::HandleGridSwipe(const MSG* pMsg)
{
    if (!pMsg || !m_pGrid->GetSafeHwnd() || pMsg->hwnd != m_pGrid->GetSafeHwnd()) return FALSE;
    if (pMsg->message == WM_LBUTTONDOWN) {
        m_ptPress = pMsg->pt;
        m_bPressSeen = 1;
        return FALSE;
    }
    if (pMsg->message != WM_LBUTTONUP) return FALSE;
    m_ptRelease = pMsg->pt;
    const int dy = m_ptRelease.y - m_ptPress.y;
    if ((dy > kSwipeDistance || dy < -kSwipeDistance) && m_bPressSeen &&
        g_CrackDoc.m_sonicFile.m_arrComponents.GetSize() > kRowsPerPage) {
        // The other page, from its first record.
        const bool toSecond = !m_pStatPage || *m_pStatPage == 1;
        g_CrackDoc.m_nCurrentCrack = toSecond ? kRowsPerPage : 0;
        if (m_pStatPage) *m_pStatPage = toSecond ? 2 : 1;
        // The release is the pane's: the grid lets go of its press.
        if (::GetCapture() == m_pGrid->GetSafeHwnd()) ::ReleaseCapture();
        if (auto* dlg = dynamic_cast<CCrackDlg*>(GetParent())) dlg->SelectCrack();
        return TRUE;
    }
    m_bPressSeen = 0;
    return FALSE;
}

BOOL CQcCrackGraphDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (wParam != IDC_STATISTICS || !header || header->idFrom != IDC_STATISTICS)
        return CWnd::OnNotify(wParam, lParam, pResult);
    *pResult = 1;
    const auto* item = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    if (item->iRow < 1 || item->iColumn < 1) return FALSE;
    const int target = RecordOfRow(item->iRow, m_pStatPage && *m_pStatPage == 2 ? 2 : 1);
    // A crack set up and not yet measured has a row too: taking it up sets it
    // up again.
    if (target != g_CrackDoc.m_nCurrentCrack && target < g_CrackDoc.m_sonicFile.m_arrComponents.GetSize() &&
        target < g_CrackDoc.m_resultSet.m_arrRecords.GetSize()) {
        g_CrackDoc.m_nCurrentCrack = target;
        if (auto* dlg = dynamic_cast<CCrackDlg*>(GetParent())) dlg->SelectCrack();
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}
