// CCrackGridCell: the cell of the crack program's two grids (the result grid
// and the chart pane's statistics). It draws as the kit's cell except in its
// text step, where the vertical placement follows the text: a text without a
// line break (or with one only at its very start) is centred vertically; a
// text that breaks into lines is drawn 3 pixels lower, and a centred one loses
// its vertical centring. A grid takes it with SetDefaultCellType.
#pragma once

#include "platform/grid/GridCell.h"

class CCrackGridCell : public CGridCell
{
    DECLARE_DYNCREATE(CCrackGridCell)
public:
    CCrackGridCell() = default;

    // The drawing flags for `text` with the cell's flags, and the text
    // rectangle moved as the rule above says.
    static UINT TextFormat(LPCTSTR text, UINT nFormat, CRect& rcText);

protected:
    void DrawCellText(CDC* pDC, CRect rcText, UINT nFormat) override;
};
