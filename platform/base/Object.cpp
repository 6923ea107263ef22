#include "platform/base/Object.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// The serial classes by name. Registered during static initialisation (also of
// a library loaded later, from its loading thread) and looked up from any thread.
struct SerialClasses {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};

SerialClasses& Serial()
{
    static SerialClasses s;
    return s;
}

} // namespace

namespace platform
{

SerialClassRegistration::SerialClassRegistration(CRuntimeClass* cls) : m_class(cls)
{
    auto& s = Serial();
    std::lock_guard<std::mutex> guard(s.lock);
    s.classes.push_back(cls);
}

SerialClassRegistration::~SerialClassRegistration()
{
    auto& s = Serial();
    std::lock_guard<std::mutex> guard(s.lock);
    std::erase(s.classes, m_class);
}

} // namespace platform

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CObject::~CObject() = default;

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &CObject::classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
        if (c == base) return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName) return nullptr;
    auto& s = Serial();
    std::lock_guard<std::mutex> guard(s.lock);
    // The newest first: a class of a library loaded later hides one of the same name.
    for (auto it = s.classes.rbegin(); it != s.classes.rend(); ++it)
        if (std::strcmp((*it)->m_lpszClassName, lpszClassName) == 0) return *it;
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR lpszClassName)
{
    if (!lpszClassName) return nullptr;
    // Class names are ASCII identifiers: any other character matches no class.
    std::string narrow;
    for (const char16_t* p = lpszClassName; *p; ++p) {
        if (*p > 0x7f) return nullptr;
        narrow.push_back(static_cast<char>(*p));
    }
    return FromName(narrow.c_str());
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* cls = FromName(lpszClassName);
    return cls ? cls->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR lpszClassName)
{
    CRuntimeClass* cls = FromName(lpszClassName);
    return cls ? cls->CreateObject() : nullptr;
}
