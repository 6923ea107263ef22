#include "crack/ui/CrackGridCell.h"

#include "platform/gdi/DC.h"

IMPLEMENT_DYNCREATE(CCrackGridCell, CGridCell)

namespace
{
// A multi-line title sits this far below the text rectangle's top.
constexpr int kLineBreakDrop = 3;
} // namespace

UINT CCrackGridCell::TextFormat(LPCTSTR text, UINT nFormat, CRect& rcText)
{
    int breakAt = -1;
    for (int i = 0; text && text[i] != 0; ++i) {
        if (text[i] == u'\n') {
            breakAt = i;
            break;
        }
    }
    if (breakAt <= 0) return nFormat | DT_VCENTER;
    if (nFormat & DT_CENTER) nFormat &= ~static_cast<UINT>(DT_VCENTER);
    rcText.OffsetRect(0, kLineBreakDrop);
    return nFormat;
}

void CCrackGridCell::DrawCellText(CDC* pDC, CRect rcText, UINT nFormat)
{
    const UINT format = TextFormat(GetText(), nFormat, rcText);
    pDC->DrawText(GetText(), -1, rcText, format);
}
