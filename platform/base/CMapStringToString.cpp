#include "platform/base/CMapStringToString.h"

#include "platform/base/Exceptions.h"

namespace
{

template <class F> decltype(auto) Guard(F&& f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

} // namespace

BOOL CMapStringToString::Lookup(LPCTSTR key, CString& value) const
{
    auto it = m_map.find(Key(key));
    if (it == m_map.end()) return FALSE;
    value = it->second;
    return TRUE;
}

void CMapStringToString::SetAt(LPCTSTR key, LPCTSTR value)
{
    Guard([&] { m_map[Key(key)] = CString(value); });
}

CString& CMapStringToString::operator[](LPCTSTR key)
{
    return Guard([&]() -> CString& { return m_map[Key(key)]; });
}

BOOL CMapStringToString::RemoveKey(LPCTSTR key)
{
    return m_map.erase(Key(key)) ? TRUE : FALSE;
}

void CMapStringToString::InitHashTable(UINT hashSize, BOOL allocNow)
{
    (void)allocNow;
    m_hashSize = hashSize;
    Guard([&] { m_map.rehash(hashSize); });
}
