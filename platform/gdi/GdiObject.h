// CGdiObject: the C++ owner of one GDI handle. Deleting the wrapper deletes the
// object (unless it was detached).
//
// FromHandle gives the permanent wrapper that owns the handle, or a temporary one
// kept until the handle's object is deleted (stock objects: for the life of the
// process). Code keeps the pointer SelectObject returns only to select it back.
#pragma once

#include "platform/base/Object.h"
#include "platform/gdi/Gdi.h"

class CGdiObject : public CObject
{
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    static CGdiObject* FromHandle(HGDIOBJ handle);

    // Takes ownership of the handle; an object already held is deleted first, so a
    // re-created pen or brush never leaks its predecessor.
    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int index);
    int GetObject(int size, LPVOID buffer) const;
    UINT GetObjectType() const;

    HGDIOBJ m_hObject = nullptr;
};
