// CObject and run-time class records: the classes that the system creates by
// run-time class (thread classes, dialogs) and asks IsKindOf.
#pragma once

#include "platform/base/Win32Types.h"

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();

    // NULL when the class was declared without DECLARE_DYNCREATE.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;

    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass() { return &classCObject; }
    static CRuntimeClass* _GetBaseClass() { return nullptr; }

protected:
    CObject() = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                      \
public:                                                  \
    static CRuntimeClass class##class_name;              \
    static CRuntimeClass* GetThisClass();                \
    CRuntimeClass* GetRuntimeClass() const override;     \
    static CRuntimeClass* _GetBaseClass();

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define R8_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                                          \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), 0xFFFF, \
                                                   pfnNew, &class_name::_GetBaseClass};                      \
    CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; }                     \
    CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }            \
    CRuntimeClass* class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) R8_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                   \
    CObject* class_name::CreateObject() { return new class_name; }        \
    R8_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)

