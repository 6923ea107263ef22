// CQfFlawGraphDlg: the grid map of the flaw program (dialog 144), a child of
// the main dialog beside the result grid. It draws the current component's
// measuring grid as a plan: test lines as rows, points of a line as columns, a
// circle at every measured node, the current point in green, and in the
// Chinese interface, while idle with data, the analysis's abnormal flags as
// symbols (velocity a square, amplitude a circle, frequency a cross) with a
// legend under the grid. Everything is drawn into an off-screen picture that
// the paint handler copies.
//
// The map is larger than the page. Its scroll states (kept by the window, which
// keeps them within their ranges) are the content offset; the scroll bars
// themselves never show, their styles are removed after every change. The pen
// drags the map while the main dialog is idle; a tap on a measured node makes
// it the main dialog's current point.
//
// Lifecycle: constructed with the main dialog, created as its child when it
// opens, destroyed with it. UI thread only.
#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Dialog.h"

class CFlawComponent;
class CSonicComponent;
class CScrollBar;

class CQfFlawGraphDlg : public CDialog
{
    DECLARE_DYNAMIC(CQfFlawGraphDlg)
public:
    enum { IDD = 144 };
    enum { IDC_SCROLL_DOWN = 1085 };
    static constexpr int kLineStep = 50;
    static constexpr int kPageStep = 100;

    explicit CQfFlawGraphDlg(CWnd* pParent = nullptr);
    ~CQfFlawGraphDlg() override;

    BOOL OnInitDialog() override;

    // SetupGrid, then SelectPoint(n) when it succeeded.
    void ResetToPoint(int nPoint);
    // The current point n, scrolled into view, and the picture drawn anew.
    void SelectPoint(int nPoint);
    // FALSE without a current component; else the grid of the current records,
    // cells of 40, both offsets 0 and the ranges from the map's size.
    BOOL SetupGrid();
    // Both offsets read back from the window, the picture cleared and drawn.
    void Redraw();
    void ClearPicture();
    void DrawContent();
    void DrawGridLines();
    void DrawPoints();
    // Flag symbols of one parameter (PARAM_*) in the cells of the flaw
    // record's grid; a cell whose point index lies outside the record's point
    // list is left empty.
    void DrawAbnormalMarks(int nParam);
    void DrawLegend(int x, int y);
    // Frames the picture in m_crFrame and draws a line down from (50, 50) to
    // (50, 200) of the map, moved by the offsets. Nothing in the program calls it.
    void DrawFrame();
    // `text` in a cell-sized box at (x, y), "宋体" of `nSize` tenths of a point.
    void DrawLabel(int nSize, int x, int y, const CString& text);

    // The point number (from 1) of the node cell under the content position,
    // -1 when none or beyond the measured points.
    int HitTestPoint(CPoint pt) const;
    void ScrollToCurrentPoint();
    void DragScrollLeft(int nStep);
    void DragScrollRight(int nStep);
    void DragScrollUp(int nStep);
    void DragScrollDown(int nStep);

    CFlawComponent* m_pFlawComponent = nullptr;
    CSonicComponent* m_pSonicComponent = nullptr;
    int m_nCurPoint = 10;
    CRect m_rcGrid{20, 20, 400, 400};
    CRect m_rcView;
    CPoint m_ptDragStart;
    CPoint m_ptDragLast;
    int m_nFontBase = 80;
    int m_nCellWidth = 30;
    int m_nCellHeight = 30;
    int m_nGridRows = 0;
    int m_nGridCols = 0;
    int m_nLines = 10;
    int m_nPointsPerLine = 10;
    int m_bShowFrequency = 0;
    COLORREF m_crBack;
    COLORREF m_crLine;
    COLORREF m_crMark1;
    COLORREF m_crMark2;
    COLORREF m_crWorkFill;
    COLORREF m_crFrame;
    CDC m_memDC;
    CBitmap m_bmpPlan;
    UINT m_nTextFormat = 32;
    SCROLLINFO m_siVert{};
    SCROLLINFO m_siHorz{};

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnContextMenu(CWnd* pWnd, CPoint pos);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnScrollDownButton();

    DECLARE_MESSAGE_MAP()

private:
    // One scroll command on a bar (SB_HORZ or SB_VERT) with its state.
    void ScrollCommand(int nBar, SCROLLINFO& si, UINT nSBCode, int nTrack);
    // Stores the position into the window (which keeps it within the range)
    // and moves the content by the change the window actually made.
    void ApplyPosition(int nBar, SCROLLINFO& si, int nPos);
    void ReadScrollStates();
    void HideScrollBars();
    void TakeCurrentRecords();
    // The part of the page the grid shows in: right of the row numbers and
    // below the column numbers, which stay at the page's left and top edges.
    CRect MapArea() const;
    // A node at page position (x, y) is drawn only when its cell's marks fit
    // wholly in the map area: never half hidden at an edge or under a number.
    bool NodeShown(int x, int y) const { return ColumnShown(x) && RowShown(y); }
    bool ColumnShown(int x) const;
    bool RowShown(int y) const;
};
