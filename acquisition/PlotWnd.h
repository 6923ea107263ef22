// CPlotWnd: the double-buffered plot window under the waveform view. Everything
// is drawn into a memory image of the client size; WM_PAINT only copies that
// image to the screen, so a repaint never recomputes a picture. The subclass
// composes its picture in Redraw from the drawing operations here (background,
// traces, axis) and invalidates the window.
//
// Geometry: m_rcPlot is the client rectangle moved in by m_nMargin (left and top
// when the window is created; all four edges in ResizePlot), m_rcData is
// m_rcPlot with its bottom raised by height x 22 / 210 for the axis labels.
// Scales are set by the subclass: m_dScaleY pixels per count for traces along x.
//
// Drawing only what changed: the drawing operations note what they put over the
// background (m_covered) and every rectangle they fill or draw (m_touched).
// FillCovered fills only the noted rectangles with the background, so that a
// picture drawn over it has the pixels of the same picture drawn over a whole
// DrawBackground; a subclass keeping parts of its picture from one drawing to
// the next (the waveform view's readouts) draws them again where m_touched says
// something else reached them.
//
// Lifecycle: constructed with its owner (the colour scheme of the user interface
// chooses the colour set then), Create makes the child window and OnCreate the
// memory image, which keeps its size until ResizePlot. UI thread only.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Wnd.h"

// One trace for the trace operations.
struct CPlotTrace {
    COLORREF crColor = RGB(0, 0, 0);
    int nMode = 0;  // 0: values along x, each a height; 1: along y, each a horizontal offset
    int nWidth = 0; // pixels the values are spread over
    int nCount = 0; // values
    int nPenWidth = 1;
    int nPenStyle = 0;              // PS_SOLID
    const float* pValues = nullptr; // owned by the caller
};

// One axis for DrawAxis.
struct CPlotAxis {
    COLORREF crLine = RGB(0, 0, 0);
    COLORREF crText = RGB(0, 0, 0);
    CPoint ptStart{0, 0};
    CPoint ptEnd{0, 0};
    float fStartValue = 0.0f;
    SHORT nTickSide = 0; // 0 above / right, 1 below / left, 2 half each
    SHORT nPenWidth = 1;
    SHORT nDivision = 50; // pixels per major division
    SHORT nSubdivisions = 5;
    SHORT nMajorTick = 6;
    SHORT nHalfTick = 0; // 0: no half-division ticks
    SHORT nMinorTick = 3;
    CString strFormat = _T("%.1f");
    CString strUnit;
    SHORT nLabelDx = 0;
    SHORT nLabelDy = 0;
    SHORT nFirstStep = 0; // minor steps before the first major tick
    CFont* pLabelFont = nullptr;
    CFont* pUnitFont = nullptr;
};

// One value label: a value and its text in a small box. The view keeps one
// beside its trace and axis, though nothing draws it.
struct CPlotLabel {
    float fValue = 0.0f;
    COLORREF crColor = RGB(255, 255, 255);
    CRect rcBox{0, 0, 20, 20};
    HFONT hFont = nullptr;
    int nFormat = 1;
    CString strText;
};

class CPlotWnd : public CWnd
{
public:
    static constexpr int kColors = 8;
    // A trace collects at most this many points; further points are not drawn.
    static constexpr int kMaxTracePoints = 4096;

    // nColorScheme: the user interface's colour scheme (1 = light on dark).
    explicit CPlotWnd(int nColorScheme = 0);
    ~CPlotWnd() override;

    // The class and window names are ignored: the window has its own class.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    virtual void ResizePlot();
    virtual void DrawBackground();
    virtual void DrawAxis(const CPlotAxis& axis);
    virtual void DrawTrace(const CPlotTrace& trace);
    virtual void DrawTraceSegments(const CPlotTrace& trace);
    virtual void DrawTraceDense(const CPlotTrace& trace);
    virtual void Redraw() = 0;

    // Colours 1..8 of the active set (index 0 is colour 1: the trace).
    COLORREF TraceColor() const { return m_clr[0]; }
    COLORREF AxisColor() const { return m_clr[2]; }
    COLORREF MarkerColor() const { return m_clr[5]; }
    COLORREF CursorColor() const { return m_clr[6]; }

    CRect m_rcClient;
    SHORT m_nMargin;
    CRect m_rcPlot;
    CRect m_rcData;
    CDC m_dcMem;
    CBitmap m_bmpMem;
    COLORREF m_clrBack;
    double m_dScaleX;
    double m_dScaleY;
    float m_fZoomX;
    float m_fZoomY;
    COLORREF m_clr[kColors];
    COLORREF m_clrDefault[kColors];
    COLORREF m_clrAlt[kColors];

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

    // Something drawn over the background there (also noted as touched).
    void NoteCovered(const CRect& rect);
    // Pixels set there that the next picture sets again the same way.
    void NoteTouched(const CRect& rect);
    // The polyline's pixels for a pen of that width, column by column.
    void NoteCoveredPolyline(const POINT* points, int count, int nPenWidth);
    // Fills what was covered since the last fill with the background (the DC's
    // background colour becomes it, as after DrawBackground) and forgets it.
    void FillCovered();

    std::vector<CRect> m_covered;
    std::vector<CRect> m_touched;

private:
    void ComputeRects(BOOL bAllEdges);
    BOOL CreateMemoryImage();
    // The point of value `v` at index position `pos` (pixels from the start
    // edge); FALSE when it falls outside the data rectangle along the index.
    BOOL MapPoint(const CPlotTrace& trace, double pos, float v, POINT* pt) const;
    void Polyline(const CPlotTrace& trace, const POINT* points, int count);
    void NoteWhole();

    std::vector<int> m_columnTop; // NoteCoveredPolyline's work, kept between drawings
    std::vector<int> m_columnBottom;
    void DrawAxisHorizontal(const CPlotAxis& axis);
    void DrawAxisVertical(const CPlotAxis& axis);
};
