// CArray: a growable array with value semantics (copies are deep), and CPtrArray.
//
// SetSize(n) default-constructs new elements and destroys removed ones. Element
// addresses change when the array grows: never keep a pointer or reference across
// Add, InsertAt or SetSize.
//
// Safe form: a negative size or count and any index outside the array throw
// CInvalidArgException*; an allocation that fails throws CMemoryException*. (On the
// device a bad index read or wrote past the array.)
#pragma once

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/base/Exceptions.h"

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray
{
public:
    CArray() = default;
    CArray(const CArray& other)
    {
        Guard([&] { m_data = other.m_data; });
    }
    CArray(CArray&&) noexcept = default;
    CArray& operator=(const CArray& other)
    {
        if (this != &other) Copy(other);
        return *this;
    }
    CArray& operator=(CArray&&) noexcept = default;
    virtual ~CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // growBy is accepted for compatibility; growth is amortised anyway.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        (void)growBy;
        if (newSize < 0) AfxThrowInvalidArgException();
        Guard([&] { m_data.resize(static_cast<std::size_t>(newSize)); });
    }
    void FreeExtra()
    {
        Guard([&] { m_data.shrink_to_fit(); });
    }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return m_data[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_data[Checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE element) { m_data[Checked(index)] = element; }
    TYPE& ElementAt(INT_PTR index) { return m_data[Checked(index)]; }
    const TYPE& ElementAt(INT_PTR index) const { return m_data[Checked(index)]; }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return GetAt(index); }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // Grows the array when index is past the end.
    void SetAtGrow(INT_PTR index, ARG_TYPE element)
    {
        if (index < 0) AfxThrowInvalidArgException();
        TYPE copy(element); // element may live in this array
        if (index >= GetSize()) SetSize(index + 1);
        m_data[static_cast<std::size_t>(index)] = std::move(copy);
    }
    INT_PTR Add(ARG_TYPE element)
    {
        TYPE copy(element);
        Guard([&] { m_data.push_back(std::move(copy)); });
        return GetSize() - 1;
    }
    // Appends the other array; returns the index of its first element here.
    INT_PTR Append(const CArray& other)
    {
        INT_PTR first = GetSize();
        if (&other == this) {
            CArray copy(other);
            Guard([&] { m_data.insert(m_data.end(), copy.m_data.begin(), copy.m_data.end()); });
        } else {
            Guard([&] { m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end()); });
        }
        return first;
    }
    void Copy(const CArray& other)
    {
        if (&other != this) Guard([&] { m_data = other.m_data; });
    }
    // Inserts count copies before index; an index past the end grows the array
    // first, as SetSize does.
    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1)
    {
        if (index < 0 || count < 0) AfxThrowInvalidArgException();
        TYPE copy(element);
        if (index > GetSize()) SetSize(index);
        Guard([&] { m_data.insert(m_data.begin() + index, static_cast<std::size_t>(count), copy); });
    }
    void InsertAt(INT_PTR startIndex, const CArray* other)
    {
        if (!other || startIndex < 0) AfxThrowInvalidArgException();
        CArray copy(*other);
        if (startIndex > GetSize()) SetSize(startIndex);
        Guard([&] { m_data.insert(m_data.begin() + startIndex, copy.m_data.begin(), copy.m_data.end()); });
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || count < 0 || index > GetSize() || count > GetSize() - index) AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }

private:
    std::size_t Checked(INT_PTR index) const
    {
        if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
        return static_cast<std::size_t>(index);
    }
    template <class F> static void Guard(F&& f)
    {
        try {
            f();
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        } catch (const std::length_error&) {
            AfxThrowMemoryException();
        }
    }

    std::vector<TYPE> m_data;
};

class CPtrArray : public CArray<void*, void*>
{
};
