// CBrush: a solid (or hollow) brush.
#pragma once

#include "platform/gdi/GdiObject.h"

// Wraps an HBRUSH kept in m_hObject. FromHandle casts whatever CGdiObject::FromHandle gives for
// the handle, and the HBRUSH conversion reads m_hObject directly.
class CBrush : public CGdiObject
{
    DECLARE_DYNAMIC(CBrush)
public:
    // Makes no handle. A Create method must attach one before the brush is selected.
    CBrush() = default;
    explicit CBrush(COLORREF color);

    static CBrush* FromHandle(HBRUSH brush) { return static_cast<CBrush*>(CGdiObject::FromHandle(brush)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateBrushIndirect(const LOGBRUSH* logBrush);
    int GetLogBrush(LOGBRUSH* logBrush) const { return GetObject(sizeof(LOGBRUSH), logBrush); }
};
