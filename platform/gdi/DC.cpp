/*
 * Maps HDC handles to CDC objects in two process-wide maps. Permanent entries come from Attach and
 * leave on Detach; temporary ones are made by FromHandle for handles that no CDC holds. A hook set
 * in the device-context table calls ForgetDC when a DC is destroyed, which drops both entries and
 * deletes a temporary wrapper. Drawing methods forward to the Win32-style functions on m_hDC, and
 * selections are turned back into C++ objects through CGdiObject::FromHandle.
 */
#include "platform/gdi/DC.h"

#include <mutex>
#include <unordered_map>

#include "platform/gdi/DeviceContext.h"

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace
{

// permanent points at CDCs that Attach bound and does not own them; temporary owns the wrappers
// FromHandle made. lock guards both maps.
struct DcMaps {
    std::mutex lock;
    std::unordered_map<HDC, CDC*> permanent;
    std::unordered_map<HDC, CDC*> temporary;
};

DcMaps& Maps()
{
    // Allocated once and never freed, so the maps still exist when static CDCs are destroyed at
    // exit.
    static DcMaps* maps = new DcMaps;
    return *maps;
}

void ForgetDC(HDC hdc)
{
    // The temporary wrapper is deleted after the lock is released. Its handles are nulled first so
    // that ~CDC does not call DeleteDC on a DC that is already gone.
    CDC* doomed = nullptr;
    {
        DcMaps& m = Maps();
        std::lock_guard guard(m.lock);
        m.permanent.erase(hdc);
        auto it = m.temporary.find(hdc);
        if (it != m.temporary.end()) {
            doomed = it->second;
            m.temporary.erase(it);
        }
    }
    if (doomed) {
        doomed->m_hDC = doomed->m_hAttribDC = nullptr;
        delete doomed;
    }
}

template <class T> T* Wrap(HGDIOBJ handle)
{
    return static_cast<T*>(CGdiObject::FromHandle(handle));
}

} // namespace

CDC::~CDC()
{
    if (m_hDC) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hdc)
{
    // Only handles known to the device-context table get a wrapper; null and unknown handles give
    // null.
    if (!hdc || !platform::gdi::LookupDC(hdc)) return nullptr;
    // The hook is set before any temporary wrapper is made, so destroying its DC removes it.
    platform::gdi::SetDcDeletedHook(&ForgetDC);
    DcMaps& m = Maps();
    std::lock_guard guard(m.lock);
    if (auto it = m.permanent.find(hdc); it != m.permanent.end()) return it->second;
    if (auto it = m.temporary.find(hdc); it != m.temporary.end()) return it->second;
    CDC* dc = new CDC;
    dc->m_hDC = dc->m_hAttribDC = hdc;
    m.temporary.emplace(hdc, dc);
    return dc;
}

BOOL CDC::Attach(HDC hdc)
{
    // Refuses a null handle and a CDC that already holds one. Attaching a handle again replaces
    // the earlier CDC in the permanent map.
    if (!hdc || m_hDC) return FALSE;
    platform::gdi::SetDcDeletedHook(&ForgetDC);
    m_hDC = m_hAttribDC = hdc;
    DcMaps& m = Maps();
    std::lock_guard guard(m.lock);
    m.permanent[hdc] = this;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    if (hdc) {
        DcMaps& m = Maps();
        std::lock_guard guard(m.lock);
        auto it = m.permanent.find(hdc);
        // Erased only when this CDC is the registered one, so a stale owner's Detach leaves a
        // later Attach's entry in place.
        if (it != m.permanent.end() && it->second == this) m.permanent.erase(it);
    }
    m_hDC = m_hAttribDC = nullptr;
    return hdc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

CPen* CDC::SelectObject(CPen* pen)
{
    return Wrap<CPen>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return Wrap<CBrush>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr));
}

CFont* CDC::SelectObject(CFont* font)
{
    return Wrap<CFont>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return Wrap<CBitmap>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr));
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object ? object->m_hObject : nullptr));
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CPen* CDC::GetCurrentPen() const
{
    return Wrap<CPen>(::GetCurrentObject(m_hDC, OBJ_PEN));
}

CBrush* CDC::GetCurrentBrush() const
{
    return Wrap<CBrush>(::GetCurrentObject(m_hDC, OBJ_BRUSH));
}

CFont* CDC::GetCurrentFont() const
{
    return Wrap<CFont>(::GetCurrentObject(m_hDC, OBJ_FONT));
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return Wrap<CBitmap>(::GetCurrentObject(m_hDC, OBJ_BITMAP));
}

CPoint CDC::MoveTo(int x, int y)
{
    CPoint previous;
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    ::SetBkColor(m_hDC, color);
    // Fills through the table's DeviceContext directly; an unknown handle or a null rect draws
    // nothing.
    if (auto* dc = platform::gdi::LookupDC(m_hDC); dc && rect) dc->Fill(*rect, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Width and height become right and bottom: (10, 20, 5, 3) gives {10, 20, 15, 23}.
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush)
{
    ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush)
{
    if (!rgn || !brush) return FALSE;
    return ::FillRgn(m_hDC, *rgn, *brush);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, rop);
}

CSize CDC::GetTextExtent(LPCTSTR text, int length) const
{
    CSize size;
    ::GetTextExtentPoint32(m_hDC, text, length, &size);
    return size;
}
