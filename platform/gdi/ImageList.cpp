#include "platform/gdi/ImageList.h"

#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiQt.h"

struct CImageList::Pictures {
    int cx = 0;
    int cy = 0;
    bool masked = false;
    std::vector<QImage> images;
};

CImageList::CImageList() = default;

CImageList::~CImageList() = default;

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int)
{
    if (cx <= 0 || cy <= 0) return FALSE;
    m_pPictures = std::make_unique<Pictures>();
    m_pPictures->cx = cx;
    m_pPictures->cy = cy;
    m_pPictures->masked = (nFlags & ILC_MASK) != 0;
    if (nInitial > 0) m_pPictures->images.reserve(static_cast<std::size_t>(nInitial));
    return TRUE;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    if (!m_pPictures || !pbmImage) return -1;
    QImage source = platform::gdi::ImageOf(static_cast<HBITMAP>(*pbmImage));
    if (source.isNull() || source.width() < m_pPictures->cx || source.height() < m_pPictures->cy) return -1;
    source = source.convertToFormat(QImage::Format_ARGB32);
    if (m_pPictures->masked) {
        const QRgb mask = platform::gdi::PixelOf(crMask) & 0x00FFFFFFu;
        for (int y = 0; y < source.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
            for (int x = 0; x < source.width(); ++x)
                if ((line[x] & 0x00FFFFFFu) == mask) line[x] = 0;
        }
    }
    const int first = static_cast<int>(m_pPictures->images.size());
    for (int x = 0; x + m_pPictures->cx <= source.width(); x += m_pPictures->cx)
        m_pPictures->images.push_back(source.copy(x, 0, m_pPictures->cx, m_pPictures->cy));
    return first;
}

int CImageList::GetImageCount() const
{
    return m_pPictures ? static_cast<int>(m_pPictures->images.size()) : 0;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT)
{
    if (!m_pPictures || !pDC || nImage < 0 || nImage >= GetImageCount()) return FALSE;
    platform::gdi::DeviceContext* dc = platform::gdi::LookupDC(pDC->GetSafeHdc());
    if (!dc) return FALSE;
    const RECT dest = {pt.x, pt.y, pt.x + m_pPictures->cx, pt.y + m_pPictures->cy};
    dc->DrawScaled(m_pPictures->images[static_cast<std::size_t>(nImage)], dest);
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    const BOOL had = m_pPictures != nullptr;
    m_pPictures.reset();
    return had;
}

BOOL CImageList::GetIconSize(int& cx, int& cy) const
{
    if (!m_pPictures) return FALSE;
    cx = m_pPictures->cx;
    cy = m_pPictures->cy;
    return TRUE;
}
