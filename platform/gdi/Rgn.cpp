#include "platform/gdi/Rgn.h"

IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    return Attach(::CreateRectRgn(left, top, right, bottom));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect)
{
    return Attach(::CreateRectRgnIndirect(rect));
}

int CRgn::CombineRgn(CRgn* src1, CRgn* src2, int mode)
{
    return ::CombineRgn(*this, src1 ? static_cast<HRGN>(*src1) : nullptr, src2 ? static_cast<HRGN>(*src2) : nullptr,
                        mode);
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    ::SetRectRgn(*this, left, top, right, bottom);
}
