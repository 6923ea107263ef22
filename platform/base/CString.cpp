#include "platform/base/CString.h"

#include <algorithm>
#include <cstring>

#include "platform/text/Codepage.h"

namespace
{

std::size_t Len(const char16_t* s)
{
    return s ? std::char_traits<char16_t>::length(s) : 0;
}

// Simple case mapping for the ranges the system meets: ASCII, Latin-1, Greek,
// Cyrillic and full-width Latin. CJK has no case.
char16_t ToUpper(char16_t c)
{
    if (c >= u'a' && c <= u'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
    return c;
}

char16_t ToLower(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x3000 || c == 0xA0;
}

} // namespace

CString::CString(const char16_t* text) : m_s(text ? text : u"") {}

CString::CString(const char16_t* text, int length)
{
    if (text && length > 0) m_s.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char16_t ch, int repeat)
{
    if (repeat > 0) m_s.assign(static_cast<std::size_t>(repeat), ch);
}

CString::CString(const char* ansi) : m_s(platform::text::GbkToWide(ansi ? ansi : "")) {}

CString::CString(const CStringA& ansi) : m_s(platform::text::GbkToWide(ansi.Str())) {}

CString& CString::operator=(const char16_t* text)
{
    m_s = text ? text : u"";
    return *this;
}

CString& CString::operator=(char16_t ch)
{
    m_s.assign(1, ch);
    return *this;
}

CString& CString::operator=(const char* ansi)
{
    m_s = platform::text::GbkToWide(ansi ? ansi : "");
    return *this;
}

TCHAR CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength()) return 0;
    return m_s[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, TCHAR ch)
{
    if (index >= 0 && index < GetLength()) m_s[static_cast<std::size_t>(index)] = ch;
}

LPTSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) m_s.resize(static_cast<std::size_t>(minLength), 0);
    return m_s.data();
}

LPTSTR CString::GetBufferSetLength(int length)
{
    m_s.resize(static_cast<std::size_t>(std::max(length, 0)), 0);
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        std::size_t n = std::char_traits<char16_t>::length(m_s.c_str());
        m_s.resize(n);
    } else if (static_cast<std::size_t>(newLength) <= m_s.size()) {
        m_s.resize(static_cast<std::size_t>(newLength));
    }
}

CString& CString::operator+=(const CString& s)
{
    m_s += s.m_s;
    return *this;
}

CString& CString::operator+=(const char16_t* s)
{
    if (s) m_s += s;
    return *this;
}

CString& CString::operator+=(char16_t ch)
{
    m_s.push_back(ch);
    return *this;
}

CString& CString::operator+=(const char* ansi)
{
    m_s += platform::text::GbkToWide(ansi ? ansi : "");
    return *this;
}

int CString::Compare(LPCTSTR s) const
{
    int r = m_s.compare(s ? s : u"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(LPCTSTR s) const
{
    std::u16string_view b(s ? s : u"");
    std::size_t n = std::min(m_s.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = ToLower(m_s[i]);
        char16_t y = ToLower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (m_s.size() == b.size()) return 0;
    return m_s.size() < b.size() ? -1 : 1;
}

int CString::Find(TCHAR ch, int start) const
{
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    auto p = m_s.find(ch, static_cast<std::size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCTSTR sub, int start) const
{
    if (!sub) return -1;
    if (start < 0) start = 0;
    if (start > GetLength()) return -1;
    auto p = m_s.find(sub, static_cast<std::size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(TCHAR ch) const
{
    auto p = m_s.rfind(ch);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCTSTR chars) const
{
    if (!chars) return -1;
    auto p = m_s.find_first_of(chars);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(TCHAR oldCh, TCHAR newCh)
{
    int n = 0;
    for (auto& c : m_s) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

int CString::Replace(LPCTSTR oldText, LPCTSTR newText)
{
    std::size_t oldLen = Len(oldText);
    if (oldLen == 0) return 0;
    std::u16string_view with(newText ? newText : u"");
    std::u16string out;
    int n = 0;
    std::size_t pos = 0;
    while (true) {
        auto hit = m_s.find(oldText, pos, oldLen);
        if (hit == std::u16string::npos) break;
        out.append(m_s, pos, hit - pos);
        out.append(with);
        pos = hit + oldLen;
        ++n;
    }
    if (n == 0) return 0;
    out.append(m_s, pos, std::u16string::npos);
    m_s = std::move(out);
    return n;
}

int CString::Insert(int index, TCHAR ch)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<std::size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR text)
{
    index = std::clamp(index, 0, GetLength());
    if (text) m_s.insert(static_cast<std::size_t>(index), text);
    return GetLength();
}

int CString::Remove(TCHAR ch)
{
    auto before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Delete(int index, int count)
{
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) {
        count = std::min(count, GetLength() - index);
        m_s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    }
    return GetLength();
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first >= GetLength()) return CString();
    count = std::min(count, GetLength() - first);
    return CString(m_s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    if (count <= 0) return CString();
    if (count >= GetLength()) return *this;
    return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(LPCTSTR chars) const
{
    auto p = m_s.find_first_not_of(chars ? chars : u"");
    return Left(p == std::u16string::npos ? GetLength() : static_cast<int>(p));
}

CString CString::SpanExcluding(LPCTSTR chars) const
{
    auto p = m_s.find_first_of(chars ? chars : u"");
    return Left(p == std::u16string::npos ? GetLength() : static_cast<int>(p));
}

CString& CString::MakeUpper()
{
    for (auto& c : m_s)
        c = ToUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : m_s)
        c = ToLower(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

CString& CString::TrimLeft()
{
    std::size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(TCHAR ch)
{
    std::size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch)
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(LPCTSTR chars)
{
    auto p = m_s.find_first_not_of(chars ? chars : u"");
    m_s.erase(0, p == std::u16string::npos ? m_s.size() : p);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_s.empty() && IsSpace(m_s.back()))
        m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(TCHAR ch)
{
    while (!m_s.empty() && m_s.back() == ch)
        m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(LPCTSTR chars)
{
    auto p = m_s.find_last_not_of(chars ? chars : u"");
    m_s.erase(p == std::u16string::npos ? 0 : p + 1);
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::Trim(TCHAR ch)
{
    return TrimRight(ch).TrimLeft(ch);
}

CString& CString::Trim(LPCTSTR chars)
{
    return TrimRight(chars).TrimLeft(chars);
}

std::string CString::ToAnsi() const
{
    return platform::text::WideToGbk(m_s);
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char16_t* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char16_t* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char16_t b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char16_t a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

char* CStringA::GetBuffer(int minLength)
{
    if (minLength > GetLength()) m_s.resize(static_cast<std::size_t>(minLength), 0);
    return m_s.data();
}

void CStringA::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        m_s.resize(std::strlen(m_s.c_str()));
    } else if (static_cast<std::size_t>(newLength) <= m_s.size()) {
        m_s.resize(static_cast<std::size_t>(newLength));
    }
}
