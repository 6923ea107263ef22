// CQcCrackGraphDlg: the pane on the right of the crack main dialog. Its upper part
// is a statistics grid of the component's records (number, name, depth), nine
// to a page; a tap on a row makes that record current and has the main dialog
// select it, and a vertical swipe over it turns to the other page (taking up
// its first record) once the component has ten records. Its lower part is the time-distance chart of the current record
// (sound time across, distance upwards, points joined in point order), with
// the NonCross record as a second, red line when a crack is current, titled
// with the record's depth, the pane framed in black in both schemes. Everything is drawn from g_CrackDoc into an
// off-screen picture at each Redraw; WM_PAINT copies it.
//
// Values come from files, so every point is brought into the drawable range
// before it becomes a pixel (a value that is no number lands on the origin).
// UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

class CGridCtrl;
class CSonicPoint;

class CQcCrackGraphDlg : public CWnd
{
public:
    enum { IDC_STATISTICS = 105 };

    CQcCrackGraphDlg();
    ~CQcCrackGraphDlg() override;

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
    // Chart and statistics grid.
    void Redraw();
    // The chart only (every frame while sampling).
    void RedrawChart();
    // "%.1f" of a crack's depth (the phase-reversal depth when the phase
    // reversal lies after the first point), "--" for the NonCross record or
    // no depth.
    static CString FormatDepthText(int nRecord);
    // A chart value as a pixel offset: truncated, within -32767..32767, a
    // value that is no number 0.
    static int ToPixel(double value);
    // The pixel of a point on axes from `origin` with time divisor sx and
    // distance divisor sy.
    static CPoint MapPoint(const CPoint& origin, float sx, float sy, const CSonicPoint& point);
    // The record a statistics row shows on a page (1 or 2).
    static int RecordOfRow(int nRow, int nPage);

    CGridCtrl* m_pGrid = nullptr;
    int* m_pStatPage = nullptr; // the main dialog's page number

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The page swipe over the statistics grid: TRUE when a release ended a
    // swipe that turned the page.
    BOOL HandleGridSwipe(const MSG* pMsg);
    // Frames the picture with a 1-pixel frame in m_crFrame. Nothing in the
    // program calls it: the chart draws its own frame.
    void DrawFrame();

    // Black in both schemes: on the dark one the frame melts into the background.
    COLORREF m_crFrame = RGB(0, 0, 0);

protected:
    void OnPaint();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void DrawChart(CDC& dc);
    void FillStatisticsGrid();

    CPoint m_ptPress; // screen positions of the last press and release on the grid
    CPoint m_ptRelease;
    int m_bPressSeen = 0;
    CRect m_rcClient;
    CDC m_dcMem;
    CBitmap m_bmpMem;

    DECLARE_MESSAGE_MAP()
};
