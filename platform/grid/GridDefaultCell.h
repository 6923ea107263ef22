// CGridDefaultCell: the defaults of one kind of cell (normal, fixed row, fixed
// column, or the corner where fixed rows and columns meet): text and background
// colours, font, format, margin and the size of new rows and columns. The grid
// owns four of them (CGridCtrl::GetDefaultCell); cells whose colour is
// CLR_DEFAULT or that have no font of their own take these.
#pragma once

#include "platform/grid/GridCell.h"

class CGridDefaultCell : public CGridCell
{
    DECLARE_DYNCREATE(CGridDefaultCell)
public:
    CGridDefaultCell();
    ~CGridDefaultCell() override;

    // The default cell always has a font: NULL keeps the current one.
    void SetFont(const LOGFONT* plf) override;
    const LOGFONT* GetFont() const override { return &m_lfFont; }
    CFont* GetFontObject() const override { return const_cast<CFont*>(&m_Font); }
    UINT GetMargin() const override { return m_nMargin; }
    void SetMargin(UINT nMargin) { m_nMargin = nMargin; }

    // Size of new rows and columns of this kind; SetFont sets both from the font.
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    void SetWidth(int nWidth) { m_nWidth = nWidth; }
    void SetHeight(int nHeight) { m_nHeight = nHeight; }

private:
    void MeasureDefaults();

    LOGFONT m_lfFont{};
    CFont m_Font;
    UINT m_nMargin = 2;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
