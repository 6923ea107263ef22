// CImageButton: the owner-drawn push button of the launcher's menu. It shows one
// of up to four pictures by its state (0 normal, 1 focused, 2 disabled,
// 3 pressed), cut from one PNG strip whose cells lie side by side; the whole
// strip is scaled onto n cells of the button's size and blended over what the
// source DC holds behind the button, so transparent parts show that background.
// It can draw its window text over the picture (the menu leaves that off).
//
// The window must exist and be placed before LoadImageStrip. A successful load
// replaces the pictures; a failed one keeps the old ones. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/imaging/Imaging.h"
#include "platform/ui/Button.h"

class CDC;

class CImageButton : public CButton
{
    DECLARE_DYNAMIC(CImageButton)
public:
    CImageButton();
    ~CImageButton() override;

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // TRUE when the n pictures were made; FALSE after the message box
    // "无法打开!<path>" when the file does not decode.
    BOOL LoadImageStrip(LPCTSTR path, int n, IImagingFactory* factory, CDC* pSourceDC);

    void ShowText(BOOL show) { m_bShowText = show; }
    void SetTextColor(COLORREF color) { m_crTextColor = color; }
    COLORREF GetTextColor() const { return m_crTextColor; }

    // The picture drawn for an item state: 1 focused, else 2 disabled, else
    // 3 pressed, each only when that picture exists; otherwise 0; -1 without pictures.
    int ImageIndexFor(UINT itemState) const;
    int GetImageCount() const { return static_cast<int>(m_arrBitmaps.size()); }
    CBitmap* GetImage(int index) const;

    std::vector<std::unique_ptr<CBitmap>> m_arrBitmaps;
    BOOL m_bShowText = FALSE;
    COLORREF m_crTextColor = 0;
};
