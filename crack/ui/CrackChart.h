// CCrackChart: the chart pane of the crack main dialog (the right-hand area):
// the time-distance chart of the NonCross record (red) and of the current
// crack (blue) with the fitted NonCross line, and the depths of the current
// crack underneath. Everything is drawn from g_CrackDoc into an off-screen
// picture at each Redraw; WM_PAINT copies it.
//
// Values come from files, so every point is brought into the drawable range
// before it becomes a pixel (a value that is no number lands on the origin).
// UI thread only.
#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

class CCrackChart : public CWnd {
public:
    CCrackChart() = default;

    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
    void Redraw();
    // A chart value as a pixel offset from the origin: truncated, within
    // -32767..32767, a value that is no number 0.
    static int ToPixel(double value);

protected:
    void OnPaint();
    void DrawChart(CDC& dc, const CRect& client);

    DECLARE_MESSAGE_MAP()
};
