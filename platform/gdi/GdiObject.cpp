#include "platform/gdi/GdiObject.h"

#include <mutex>
#include <unordered_map>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObjectTable.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Rgn.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

namespace
{

struct WrapperMaps {
    std::mutex lock;
    std::unordered_map<HGDIOBJ, CGdiObject*> permanent;
    std::unordered_map<HGDIOBJ, CGdiObject*> temporary;
};

WrapperMaps& WrapperMapsOf()
{
    static WrapperMaps* maps = new WrapperMaps;
    return *maps;
}

void ForgetHandle(HGDIOBJ handle)
{
    CGdiObject* doomed = nullptr;
    {
        WrapperMaps& m = WrapperMapsOf();
        std::lock_guard guard(m.lock);
        m.permanent.erase(handle);
        auto it = m.temporary.find(handle);
        if (it != m.temporary.end()) {
            doomed = it->second;
            m.temporary.erase(it);
        }
    }
    if (doomed) {
        doomed->m_hObject = nullptr;
        delete doomed;
    }
}

CGdiObject* MakeWrapper(DWORD type)
{
    switch (type) {
    case OBJ_PEN:
        return new CPen;
    case OBJ_BRUSH:
        return new CBrush;
    case OBJ_FONT:
        return new CFont;
    case OBJ_BITMAP:
        return new CBitmap;
    case OBJ_REGION:
        return new CRgn;
    default:
        return new CGdiObject;
    }
}

} // namespace

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle)
{
    if (!handle) return nullptr;
    const DWORD type = ::GetObjectType(handle);
    if (type == 0) return nullptr;
    platform::gdi::SetObjectDeletedHook(&ForgetHandle);
    WrapperMaps& m = WrapperMapsOf();
    std::lock_guard guard(m.lock);
    if (auto it = m.permanent.find(handle); it != m.permanent.end()) return it->second;
    if (auto it = m.temporary.find(handle); it != m.temporary.end()) return it->second;
    CGdiObject* wrapper = MakeWrapper(type);
    wrapper->m_hObject = handle;
    m.temporary.emplace(handle, wrapper);
    return wrapper;
}

BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (!handle) return FALSE;
    if (m_hObject) DeleteObject();
    platform::gdi::SetObjectDeletedHook(&ForgetHandle);
    m_hObject = handle;
    WrapperMaps& m = WrapperMapsOf();
    std::lock_guard guard(m.lock);
    m.permanent[handle] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    if (handle) {
        WrapperMaps& m = WrapperMapsOf();
        std::lock_guard guard(m.lock);
        auto it = m.permanent.find(handle);
        if (it != m.permanent.end() && it->second == this) m.permanent.erase(it);
    }
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index)
{
    return Attach(::GetStockObject(index));
}

int CGdiObject::GetObject(int size, LPVOID buffer) const
{
    return ::GetObject(m_hObject, size, buffer);
}

UINT CGdiObject::GetObjectType() const
{
    return ::GetObjectType(m_hObject);
}
