// CSchemeGridCtrl: the result grid of the testing programs' main dialogs, the
// window system's grid control tied to the UI state's colour scheme and fonts.
// A main dialog creates its result table as this class; everything else is the
// grid's own.
//
//   - Default cells, set once when the grid object is built: the normal cell
//     keeps the grid's window-text on window colours; the three fixed kinds
//     take g_UiState.m_crGridText on m_crGridBack. A later scheme change does
//     not reach them (the programs rebuild the grid with the dialog).
//   - The window area right of and below the cells is black while
//     g_UiState.m_nGridScheme is 1, else white, read at every erase.
//   - No context menu; owner-drawn menu items get their background, the fifth
//     font and the text colour (their text is left to the menu), and measure
//     as high as the third font and four times as wide.
//
// UI thread only; g_UiState outlives every grid.
#pragma once

#include "platform/grid/GridCtrl.h"

class CSchemeGridCtrl : public CGridCtrl
{
    DECLARE_DYNCREATE(CSchemeGridCtrl)
public:
    explicit CSchemeGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);

    // Colours of a selected menu item's background and of a grayed item's text.
    static constexpr COLORREF kMenuSelectedBack = RGB(30, 50, 250);
    static constexpr COLORREF kMenuGrayedText = RGB(100, 100, 100);

    BOOL OnEraseBkgnd(CDC* pDC);
    void OnContextMenu(CWnd* pWnd, CPoint pos);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    DECLARE_MESSAGE_MAP()
};
