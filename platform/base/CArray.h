// CArray: a growable array with value semantics (copies are deep), and CPtrArray.
//
// SetSize(n) default-constructs new elements (numbers and plain structures are
// zero) and destroys removed ones; SetSizeForOverwrite(n) leaves new elements of
// such plain types unset, for an array that is written over at once. Element
// addresses change when the array grows: never keep a pointer or reference across
// Add, InsertAt or SetSize.
//
// Safe form: a negative size or count and any index outside the array throw
// CInvalidArgException*; an allocation that fails throws CMemoryException*. (On the
// device a bad index read or wrote past the array.)
#pragma once

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Exceptions.h"

namespace platform::detail
{

// Constructs as std::allocator does, except that an element of a type with
// nothing to construct is left unset when no value is given: the array sets
// such elements itself where they must be zero.
template <class T> struct ArrayAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = ArrayAllocator<U>;
    };
    ArrayAllocator() = default;
    template <class U> ArrayAllocator(const ArrayAllocator<U>&) noexcept {}
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0 && std::is_trivially_default_constructible_v<U>)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

} // namespace platform::detail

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
        const std::size_t old = m_data.size();
        SetSizeForOverwrite(newSize);
        if constexpr (std::is_trivially_default_constructible_v<TYPE>)
            if (m_data.size() > old) std::fill(m_data.begin() + static_cast<std::ptrdiff_t>(old), m_data.end(), TYPE{});
    }
    void SetSizeForOverwrite(INT_PTR newSize)
    {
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

    std::vector<TYPE, platform::detail::ArrayAllocator<TYPE>> m_data;
};

class CPtrArray : public CArray<void*, void*>
{
};
