#include "platform/grid/GridCellBase.h"

#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridDefaultCell.h"

IMPLEMENT_DYNAMIC(CGridCellBase, CObject)

namespace
{

// Border and grid line around the margins: fixed cells draw a 1-pixel border on
// each side, and each cell owns the grid line on its right and bottom.
constexpr int kCellFrame = 3;

class SavedDC
{
public:
    explicit SavedDC(CDC* dc) : m_dc(dc), m_saved(dc->SaveDC()) {}
    ~SavedDC() { m_dc->RestoreDC(m_saved); }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    CDC* m_dc;
    int m_saved;
};

void DrawLine(CDC* dc, COLORREF colour, std::initializer_list<CPoint> points)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    const CPoint* p = points.begin();
    dc->MoveTo(*p);
    for (++p; p != points.end(); ++p)
        dc->LineTo(*p);
    dc->SelectObject(old);
}

} // namespace

CGridDefaultCell* CGridCellBase::GetDefaultCell() const
{
    CGridCtrl* grid = GetGrid();
    return grid ? grid->GetDefaultCell(IsFixedRow(), IsFixedCol()) : nullptr;
}

BOOL CGridCellBase::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd)
{
    CGridCtrl* grid = GetGrid();
    if (!grid || !pDC || rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
    SavedDC saved(pDC);
    pDC->SetBkMode(TRANSPARENT);

    const CGridDefaultCell* def = GetDefaultCell();
    if (!def) return FALSE;

    COLORREF textClr = GetTextClr() == CLR_DEFAULT ? def->GetTextClr() : GetTextClr();
    COLORREF backClr = def->GetBackClr();
    if (GetBackClr() != CLR_DEFAULT) {
        backClr = GetBackClr();
        bEraseBkgnd = TRUE;
    }

    // Background by state. The rectangle grows by the grid-line pixel while it is
    // filled, so a cell without grid lines leaves no gap.
    const DWORD state = GetState();
    const bool lines = grid->GetGridLines() != GVL_NONE;
    if (state & (GVIS_FOCUSED | GVIS_DROPHILITED)) {
        if (state & GVIS_SELECTED) {
            backClr = ::GetSysColor(COLOR_HIGHLIGHT);
            textClr = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
            bEraseBkgnd = TRUE;
        }
        rect.right++;
        rect.bottom++;
        if (bEraseBkgnd) pDC->FillSolidRect(rect, backClr);
        if (lines) {
            rect.right--;
            rect.bottom--;
        }
        if (grid->GetFrameFocusCell()) {
            CBrush frame;
            frame.CreateSolidBrush(textClr);
            pDC->FrameRect(rect, &frame);
        }
        pDC->SetTextColor(textClr);
        if (!lines) {
            rect.right--;
            rect.bottom--;
        }
        rect.DeflateRect(0, 1, 1, 1);
    } else if (state & GVIS_SELECTED) {
        CRect fill(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        pDC->FillSolidRect(fill, ::GetSysColor(COLOR_HIGHLIGHT));
        pDC->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        if (bEraseBkgnd) {
            CRect fill(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            pDC->FillSolidRect(fill, backClr);
        }
        pDC->SetTextColor(textClr);
    }

    // Fixed cells: raised, or sunken where they title the focus cell's row or column.
    if (IsFixed() && lines) {
        CCellID focus = grid->GetFocusCell();
        bool tracked = grid->GetTrackFocusCell() && grid->IsValid(focus) && (focus.row == nRow || focus.col == nCol);
        if (tracked) {
            rect.right++;
            rect.bottom++;
            pDC->DrawEdge(rect, BDR_SUNKENINNER, BF_RECT);
            rect.DeflateRect(1, 1);
        } else {
            DrawLine(pDC, ::GetSysColor(COLOR_3DHILIGHT),
                     {CPoint(rect.right, rect.top), CPoint(rect.left, rect.top), CPoint(rect.left, rect.bottom)});
            DrawLine(pDC, ::GetSysColor(COLOR_3DDKSHADOW),
                     {CPoint(rect.right, rect.top), CPoint(rect.right, rect.bottom), CPoint(rect.left, rect.bottom)});
            rect.DeflateRect(1, 1);
        }
    }

    if (CFont* font = GetFontObject()) pDC->SelectObject(font);
    const int margin = static_cast<int>(GetMargin());
    rect.DeflateRect(margin, 0);

    // Images: the grid never has an image list (GetImageList), so there is no step here.

    if (nRow == 0 && grid->GetSortColumn() == nCol) DrawSortArrow(pDC, nCol, rect);

    CRect rcText = rect;
    GetTextRect(rcText);
    DrawCellText(pDC, rcText, GetFormat() | DT_NOPREFIX);
    return TRUE;
}

void CGridCellBase::DrawSortArrow(CDC* pDC, int, CRect& rect)
{
    const int margin = static_cast<int>(GetMargin());
    int side = pDC->GetTextExtent(u"M", 1).cy - 4;
    if (side >= rect.Height()) side = rect.Height() - 4;
    if (side <= 0 || side + rect.left >= rect.right + 2 * margin) return;
    const LOGFONT* lf = GetFont();
    const bool turned = lf && lf->lfEscapement == 900;

    CRect box;
    box.bottom = rect.bottom - 2;
    box.top = box.bottom - side;
    box.left = turned ? rect.left + (rect.Width() - side) / 2 : rect.right - side;
    box.right = box.left + side;
    const int mid = box.left + side / 2;
    const bool up = GetGrid()->GetSortAscending();
    CPoint apex(mid, up ? box.top : box.bottom);
    CPoint left(box.left, up ? box.bottom : box.top);
    CPoint right(box.right, up ? box.bottom : box.top);
    auto outline = [&](COLORREF colour, int shift) {
        CPen pen;
        pen.CreatePen(PS_SOLID, 0, colour);
        CPen* old = pDC->SelectObject(&pen);
        pDC->MoveTo(apex.x + shift, apex.y + shift);
        pDC->LineTo(left.x + shift, left.y + shift);
        pDC->LineTo(right.x + shift, right.y + shift);
        pDC->LineTo(apex.x + shift, apex.y + shift);
        pDC->SelectObject(old);
    };
    outline(::GetSysColor(COLOR_3DHILIGHT), 1);
    outline(::GetSysColor(COLOR_3DSHADOW), 0);
    if (!turned) rect.right -= side;
}

BOOL CGridCellBase::GetTextRect(LPRECT pRect)
{
    // Without images the text has all that the margins leave.
    return pRect != nullptr;
}

void CGridCellBase::DrawCellText(CDC* pDC, CRect rcText, UINT nFormat)
{
    pDC->DrawText(GetText(), -1, rcText, nFormat);
}

CSize CGridCellBase::GetTextExtent(LPCTSTR szText, CDC* pDC)
{
    CDC measure;
    if (!pDC) {
        if (!measure.CreateCompatibleDC(nullptr)) return CSize(0, 0);
        pDC = &measure;
    }
    SavedDC saved(pDC);
    if (CFont* font = GetFontObject()) pDC->SelectObject(font);
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    CRect calc(0, 0, 0, 0);
    if (szText && *szText) pDC->DrawText(szText, -1, calc, DT_CALCRECT | DT_NOPREFIX | (GetFormat() & DT_SINGLELINE));
    return CSize(calc.Width(), std::max<int>(calc.Height(), tm.tmHeight));
}

CSize CGridCellBase::GetCellExtent(CDC* pDC)
{
    CSize text = GetTextExtent(GetText(), pDC);
    const int pad = 2 * static_cast<int>(GetMargin()) + kCellFrame;
    return CSize(text.cx + pad, text.cy + pad);
}
