// CImageList: a row of equally sized pictures drawn by index, as the grid's
// cells draw their images. Pictures are copied in when added; with ILC_MASK the
// mask colour of an added bitmap becomes transparent.
//
// Any thread may build one; drawing happens on the thread that owns the DC.
#pragma once

#include <memory>

#include "platform/base/Win32Types.h"

class CBitmap;
class CDC;

#ifndef ILC_MASK
#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#endif

class CImageList
{
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Pictures of cx x cy pixels; nInitial and nGrow only size the storage.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // Cuts the bitmap into cx-wide pictures from the left and appends them;
    // the index of the first, or -1 when the list is not created or the bitmap
    // is unusable.
    int Add(CBitmap* pbmImage, COLORREF crMask);
    int GetImageCount() const;
    // Draws picture nImage with its top-left corner at pt; FALSE for an index
    // outside the list or a DC that is not one.
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    BOOL DeleteImageList();
    BOOL GetIconSize(int& cx, int& cy) const;

private:
    struct Pictures;
    std::unique_ptr<Pictures> m_pPictures;
};
