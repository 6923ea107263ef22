#include "crack/ui/CrackChart.h"

#include <algorithm>
#include <cmath>

#include "crack/data/CrackDoc.h"
#include "crack/ui/CrackGlobals.h"
#include "framework/UiState.h"
#include "platform/gdi/PaintDC.h"

namespace {

constexpr int kMargin = 30;
constexpr COLORREF kNonCrossColour = RGB(255, 0, 0);
constexpr COLORREF kCrackColour = RGB(0, 0, 255);

struct Scale {
    CPoint origin;
    double perPixelX = 1.0;  // µs per pixel
    double perPixelY = 1.0;  // mm per pixel
    CPoint At(float time, float distance) const
    {
        return CPoint(origin.x + CCrackChart::ToPixel(time / perPixelX),
                      origin.y - CCrackChart::ToPixel(distance / perPixelY));
    }
};

void Extend(const CCrackRecord& record, const CSonicComponent* sampling, float& maxTime, float& maxDistance)
{
    (void)sampling;
    for (int i = 0; i < record.m_nPointCount && i < record.m_arrPoints.GetSize(); ++i) {
        const CCrackPoint& p = record.m_arrPoints[i];
        if (std::isfinite(p.m_fTime)) maxTime = std::max(maxTime, p.m_fTime);
        if (std::isfinite(p.m_fDistance)) maxDistance = std::max(maxDistance, p.m_fDistance);
    }
}

void DrawPoints(CDC& dc, const CCrackRecord& record, const Scale& scale, COLORREF colour)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, colour);
    CPen* old = dc.SelectObject(&pen);
    for (int i = 0; i < record.m_nPointCount && i < record.m_arrPoints.GetSize(); ++i) {
        const CCrackPoint& p = record.m_arrPoints[i];
        if (p.m_nValid <= 0) continue;
        CPoint at = scale.At(p.m_fTime, p.m_fDistance);
        dc.Ellipse(at.x - 3, at.y - 3, at.x + 4, at.y + 4);
        if (i == 0)
            dc.MoveTo(at);
        else
            dc.LineTo(at);
    }
    dc.SelectObject(old);
}

CString DepthText(const TCHAR* label, float depth)
{
    CString text;
    if (depth < 0.0f || !std::isfinite(depth))
        text.Format(u"%s ---", label);
    else
        text.Format(u"%s %.1f mm", label, static_cast<double>(depth));
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCrackChart, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CCrackChart::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_BORDER, rect, pParent, nID);
}

int CCrackChart::ToPixel(double value)
{
    if (std::isnan(value)) return 0;
    if (value > 32767.0) return 32767;
    if (value < -32767.0) return -32767;
    return static_cast<int>(value);
}

void CCrackChart::Redraw()
{
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CCrackChart::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* oldBitmap = mem.SelectObject(&bitmap);
    DrawChart(mem, client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(oldBitmap);
}

void CCrackChart::DrawChart(CDC& dc, const CRect& client)
{
    dc.FillSolidRect(&client, g_UiState.m_crBack);
    const CCrackResultSet& set = g_CrackDoc.m_resultSet;
    const int current = g_CrackDoc.m_nCurrentCrack;
    const bool hasNonCross = set.m_arrRecords.GetSize() > 0;
    const bool hasCrack = current >= 1 && current < set.m_arrRecords.GetSize();

    float maxTime = 1.0f, maxDistance = 1.0f;
    if (hasNonCross) Extend(set.m_arrRecords[0], nullptr, maxTime, maxDistance);
    if (hasCrack) Extend(set.m_arrRecords[current], nullptr, maxTime, maxDistance);

    const int chartHeight = client.Height() * 3 / 5;
    Scale scale;
    scale.origin = CPoint(kMargin, chartHeight - kMargin);
    const int width = std::max(1, client.Width() - 2 * kMargin);
    const int height = std::max(1, chartHeight - 2 * kMargin);
    scale.perPixelX = std::max(1e-6, static_cast<double>(maxTime) * 1.1 / width);
    scale.perPixelY = std::max(1e-6, static_cast<double>(maxDistance) * 1.1 / height);

    CPen axisPen;
    axisPen.CreatePen(PS_SOLID, 1, g_UiState.m_crText);
    CPen* oldPen = dc.SelectObject(&axisPen);
    dc.MoveTo(scale.origin.x, kMargin / 2);
    dc.LineTo(scale.origin);
    dc.LineTo(client.Width() - kMargin / 2, scale.origin.y);
    dc.SelectObject(oldPen);

    CFont* oldFont = dc.SelectObject(&g_UiState.m_fonts[0]);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(g_UiState.m_crText);
    dc.TextOut(2, 2, CString(u"L(mm)"));
    dc.TextOut(client.Width() - 50, scale.origin.y + 4, CString(u"t(us)"));

    if (hasNonCross) DrawPoints(dc, set.m_arrRecords[0], scale, kNonCrossColour);
    if (hasCrack) {
        const CCrackRecord& crack = set.m_arrRecords[current];
        DrawPoints(dc, crack, scale, kCrackColour);
        dc.TextOut(4, chartHeight + 4, DepthText(u"H", crack.m_fCrackDepth));
        dc.TextOut(4, chartHeight + 28, DepthText(u"Hp", crack.m_fPhaseDepth));
    }
    dc.SelectObject(oldFont);
}
