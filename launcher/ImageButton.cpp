#include "launcher/ImageButton.h"

#include "platform/gdi/DC.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"

IMPLEMENT_DYNAMIC(CImageButton, CButton)

CImageButton::CImageButton() = default;

CImageButton::~CImageButton() = default;

void CImageButton::PreSubclassWindow()
{
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

BOOL CImageButton::LoadImageStrip(LPCTSTR path, int n, IImagingFactory* factory, CDC* pSourceDC)
{
    if (!factory || !pSourceDC || n <= 0) return FALSE;
    // 1.
    IImage* image = nullptr;
    if (FAILED(factory->CreateImageFromFile(path, &image)) || !image) {
        AfxMessageBox(CString(u"无法打开!") + path, MB_OK);
        return FALSE;
    }
    // 2.
    CRect r;
    GetWindowRect(&r);
    GetParent()->ScreenToClient(&r);
    const int w = r.Width();
    const int h = r.Height();
    // 3.
    CDC strip;
    strip.CreateCompatibleDC(pSourceDC);
    CBitmap stripBitmap;
    stripBitmap.CreateCompatibleBitmap(pSourceDC, n * w, h);
    CBitmap* oldStrip = strip.SelectObject(&stripBitmap);
    // 4. Every cell starts with what lies behind the button.
    for (int k = 0; k < n; ++k)
        strip.BitBlt(k * w, 0, w, h, pSourceDC, r.left, r.top, SRCCOPY);
    // 5.
    RECT whole{0, 0, n * w, h};
    image->Draw(strip.GetSafeHdc(), &whole, nullptr);
    // 6. and 7.
    std::vector<std::unique_ptr<CBitmap>> cells;
    CDC cell;
    cell.CreateCompatibleDC(pSourceDC);
    for (int k = 0; k < n; ++k) {
        auto bitmap = std::make_unique<CBitmap>();
        bitmap->CreateCompatibleBitmap(pSourceDC, w, h);
        CBitmap* old = cell.SelectObject(bitmap.get());
        cell.BitBlt(0, 0, w, h, &strip, k * w, 0, SRCCOPY);
        cell.SelectObject(old);
        cells.push_back(std::move(bitmap));
    }
    m_arrBitmaps = std::move(cells);
    // 8.
    strip.SelectObject(oldStrip);
    image->Release();
    Invalidate(FALSE);
    return TRUE;
}

int CImageButton::ImageIndexFor(UINT itemState) const
{
    if (m_arrBitmaps.empty()) return -1;
    auto has = [this](int i) { return static_cast<int>(m_arrBitmaps.size()) > i && m_arrBitmaps[i]->GetSafeHandle(); };
    if ((itemState & ODS_FOCUS) && has(1)) return 1;
    if ((itemState & ODS_DISABLED) && has(2)) return 2;
    if ((itemState & ODS_SELECTED) && has(3)) return 3;
    return 0;
}

CBitmap* CImageButton::GetImage(int index) const
{
    if (index < 0 || index >= GetImageCount()) return nullptr;
    return m_arrBitmaps[index].get();
}

void CImageButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect item(lpDrawItemStruct->rcItem);
    const UINT state = lpDrawItemStruct->itemState;
    if (CBitmap* bitmap = GetImage(ImageIndexFor(state)); bitmap && bitmap->GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(dc);
        if (CBitmap* old = mem.SelectObject(bitmap)) {
            dc->BitBlt(item.left, item.top, item.Width(), item.Height(), &mem, 0, 0, SRCCOPY);
            mem.SelectObject(old);
        }
    }
    if (!m_bShowText) return;
    CString text;
    GetWindowText(text);
    CRect place = item;
    COLORREF color = m_crTextColor;
    if (state & ODS_SELECTED)
        place.OffsetRect(2, 2);
    else if (state & ODS_DISABLED)
        color = 0x00AFAFAF;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(color);
    dc->DrawText(text, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
