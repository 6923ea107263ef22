// CMapStringToString: CString keys (case-sensitive) to CString values. The order of
// the entries is unspecified; nothing in the system walks the map.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/base/CString.h"

class CMapStringToString
{
public:
    explicit CMapStringToString(INT_PTR blockSize = 10) { (void)blockSize; }
    virtual ~CMapStringToString() = default;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_map.empty(); }

    // FALSE (and value untouched) when the key is absent.
    BOOL Lookup(LPCTSTR key, CString& value) const;
    void SetAt(LPCTSTR key, LPCTSTR value);
    // The value of key, added empty when absent.
    CString& operator[](LPCTSTR key);
    BOOL RemoveKey(LPCTSTR key);
    void RemoveAll() { m_map.clear(); }

    // Bucket count hint; 17 unless set.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE);
    UINT GetHashTableSize() const { return m_hashSize; }

private:
    static std::u16string Key(LPCTSTR key) { return key ? std::u16string(key) : std::u16string(); }

    std::unordered_map<std::u16string, CString> m_map;
    UINT m_hashSize = 17;
};
