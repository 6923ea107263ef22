// CString: the wide (UTF-16) string of the original framework. Lengths and indexes
// are in UTF-16 code units. 8-bit text converts from and to the device's ANSI code
// page (GBK, 936), as the wide build did.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Win32Types.h"

namespace platform
{

// One argument of a printf-style call, with its kind kept so that Format can check
// conversions at run time: language texts are used as format strings, so a format
// may ask for arguments that were never passed, or of another kind.
struct FormatArg {
    enum Kind { Int, UInt, Double, WideString, NarrowString, WideChar, Pointer };
    Kind kind;
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
        const char16_t* ws;
        const char* ns;
        const void* p;
        char16_t wc;
    };
};

} // namespace platform

class CString;
class CStringA;

namespace platform
{

template <class T> FormatArg MakeFormatArg(const T& v)
{
    FormatArg a{};
    if constexpr (std::is_same_v<T, char16_t>) {
        a.kind = FormatArg::WideChar;
        a.wc = v;
    } else if constexpr (std::is_same_v<T, bool>) {
        a.kind = FormatArg::Int;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        if constexpr (std::is_signed_v<T> || std::is_enum_v<T>) {
            a.kind = FormatArg::Int;
            a.i = static_cast<std::int64_t>(v);
        } else {
            a.kind = FormatArg::UInt;
            a.u = static_cast<std::uint64_t>(v);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        a.kind = FormatArg::Double;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_convertible_v<T, const char16_t*>) {
        a.kind = FormatArg::WideString;
        a.ws = static_cast<const char16_t*>(v);
    } else if constexpr (std::is_convertible_v<T, const char*>) {
        a.kind = FormatArg::NarrowString;
        a.ns = static_cast<const char*>(v);
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        a.kind = FormatArg::Pointer;
        a.p = reinterpret_cast<const void*>(v);
    } else {
        static_assert(!sizeof(T), "type not accepted by Format");
    }
    return a;
}

// The formatting engine (Windows wide-printf rules). Implemented in StringFormat.cpp.
std::u16string FormatWide(const char16_t* format, const FormatArg* args, std::size_t count);

} // namespace platform

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char16_t* text);
    CString(const char16_t* text, int length);
    CString(char16_t ch, int repeat = 1);
    CString(const char* ansi); // GBK
    CString(const CStringA& ansi);
    CString(std::u16string text) : m_s(std::move(text)) {}
    CString(std::u16string_view text) : m_s(text) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char16_t* text);
    CString& operator=(char16_t ch);
    CString& operator=(const char* ansi);

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }

    TCHAR GetAt(int index) const;
    void SetAt(int index, TCHAR ch);
    TCHAR operator[](int index) const { return GetAt(index); }
    operator LPCTSTR() const { return m_s.c_str(); }
    LPCTSTR GetString() const { return m_s.c_str(); }

    // GetBuffer hands out a writable buffer of at least minLength units (plus the
    // terminator); ReleaseBuffer(-1) takes the length up to the first NUL.
    LPTSTR GetBuffer(int minLength);
    LPTSTR GetBuffer() { return GetBuffer(0); }
    LPTSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator+=(const CString& s);
    CString& operator+=(const char16_t* s);
    CString& operator+=(char16_t ch);
    CString& operator+=(const char* ansi);

    int Compare(LPCTSTR s) const;
    int CompareNoCase(LPCTSTR s) const;

    int Find(TCHAR ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR chars) const;

    int Replace(TCHAR oldCh, TCHAR newCh);
    int Replace(LPCTSTR oldText, LPCTSTR newText);
    int Insert(int index, TCHAR ch);
    int Insert(int index, LPCTSTR text);
    int Remove(TCHAR ch);
    // Clamps a negative index to 0 and a count past the end; returns the new length.
    int Delete(int index, int count = 1);

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCTSTR chars) const;
    CString SpanExcluding(LPCTSTR chars) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& TrimLeft();
    CString& TrimLeft(TCHAR ch);
    CString& TrimLeft(LPCTSTR chars);
    CString& TrimRight();
    CString& TrimRight(TCHAR ch);
    CString& TrimRight(LPCTSTR chars);
    CString& Trim();
    CString& Trim(TCHAR ch);
    CString& Trim(LPCTSTR chars);

    template <class... Args> void Format(LPCTSTR format, const Args&... args)
    {
        std::array<platform::FormatArg, sizeof...(Args)> list{platform::MakeFormatArg(Decay(args))...};
        m_s = platform::FormatWide(format, list.data(), list.size());
    }
    template <class... Args> void AppendFormat(LPCTSTR format, const Args&... args)
    {
        std::array<platform::FormatArg, sizeof...(Args)> list{platform::MakeFormatArg(Decay(args))...};
        m_s += platform::FormatWide(format, list.data(), list.size());
    }

    // 8-bit forms in the ANSI code page (GBK): '?' for what GBK cannot hold.
    std::string ToAnsi() const;
    const std::u16string& Str() const { return m_s; }
    std::u16string& Str() { return m_s; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char16_t* b) { return a.m_s == (b ? b : u""); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_s > b.m_s; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_s <= b.m_s; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_s >= b.m_s; }

private:
    template <class T> static decltype(auto) Decay(const T& v)
    {
        if constexpr (std::is_same_v<T, CString>) {
            return v.GetString();
        } else if constexpr (std::is_same_v<T, CStringA>) {
            return AnsiPointer(v);
        } else if constexpr (std::is_array_v<T>) {
            return static_cast<const std::remove_extent_t<T>*>(v);
        } else {
            return (v);
        }
    }
    static const char* AnsiPointer(const CStringA& s);

    std::u16string m_s;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char16_t* b);
CString operator+(const char16_t* a, const CString& b);
CString operator+(const CString& a, char16_t b);
CString operator+(char16_t a, const CString& b);

using CStringW = CString;

// 8-bit string in the ANSI code page (GBK): the buffers of fixed-width fields,
// network strings and the 8-bit parameter blocks.
class CStringA
{
public:
    CStringA() = default;
    CStringA(const char* text) : m_s(text ? text : "") {}
    CStringA(const char* text, int length) : m_s(text, static_cast<std::size_t>(length)) {}
    CStringA(std::string text) : m_s(std::move(text)) {}
    CStringA(const CString& wide) : m_s(wide.ToAnsi()) {}
    CStringA(const char16_t* wide) : m_s(CString(wide).ToAnsi()) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    CStringA& operator+=(const CStringA& s)
    {
        m_s += s.m_s;
        return *this;
    }
    friend bool operator==(const CStringA& a, const CStringA& b) { return a.m_s == b.m_s; }
    const std::string& Str() const { return m_s; }

private:
    std::string m_s;
};

inline const char* CString::AnsiPointer(const CStringA& s)
{
    return s.GetString();
}
