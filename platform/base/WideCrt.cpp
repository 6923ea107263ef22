#include "platform/base/WideCrt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace
{

bool IsBlank(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
}

char16_t Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Shared by the signed and unsigned forms: the magnitude, saturated at `limit`
// (with *overflow set), and where parsing stopped.
std::uint64_t ParseInteger(const char16_t* text, char16_t** end, int base, bool& negative, bool& overflow,
                           std::uint64_t limit)
{
    negative = false;
    overflow = false;
    const char16_t* p = text;
    if (end) *end = const_cast<char16_t*>(text);
    if (!p || (base != 0 && (base < 2 || base > 36))) return 0;
    while (IsBlank(*p))
        ++p;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == u'0' ? 8 : 10;
    }
    const char16_t* first = p;
    std::uint64_t value = 0;
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        if (value > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
            overflow = true;
            value = limit;
        } else if (!overflow) {
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        }
    }
    if (p == first) {
        negative = false;
        return 0; // nothing converted: *end stays at the start
    }
    if (end) *end = const_cast<char16_t*>(p);
    return value;
}

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

LONG wcstol(const char16_t* text, char16_t** end, int base)
{
    bool negative, overflow;
    // The negative side reaches one further than the positive.
    std::uint64_t m = ParseInteger(text, end, base, negative, overflow, 0x80000000ull);
    if (!negative && m > 0x7FFFFFFFull) {
        m = 0x7FFFFFFF;
        overflow = true;
    }
    if (overflow) errno = ERANGE;
    return negative ? static_cast<LONG>(-static_cast<std::int64_t>(m)) : static_cast<LONG>(m);
}

ULONG wcstoul(const char16_t* text, char16_t** end, int base)
{
    bool negative, overflow;
    std::uint64_t m = ParseInteger(text, end, base, negative, overflow, 0xFFFFFFFFull);
    if (overflow) {
        errno = ERANGE;
        return 0xFFFFFFFFu;
    }
    return negative ? static_cast<ULONG>(0u - static_cast<ULONG>(m)) : static_cast<ULONG>(m);
}

int _wtoi(const char16_t* text)
{
    return static_cast<int>(wcstol(text, nullptr, 10));
}

LONG _wtol(const char16_t* text)
{
    return wcstol(text, nullptr, 10);
}

double wcstod(const char16_t* text, char16_t** end)
{
    if (end) *end = const_cast<char16_t*>(text);
    if (!text) return 0;
    const char16_t* p = text;
    while (IsBlank(*p))
        ++p;
    std::string ascii;
    if (*p == u'+' || *p == u'-') ascii.push_back(static_cast<char>(*p++));
    std::size_t digits = 0;
    auto takeDigits = [&] {
        while (*p >= u'0' && *p <= u'9') {
            ascii.push_back(static_cast<char>(*p++));
            ++digits;
        }
    };
    takeDigits();
    if (*p == u'.') {
        ascii.push_back('.');
        ++p;
        takeDigits();
    }
    if (digits == 0) return 0;
    if (*p == u'e' || *p == u'E') {
        const char16_t* q = p + 1;
        if (*q == u'+' || *q == u'-') ++q;
        if (*q >= u'0' && *q <= u'9') {
            ascii.push_back('e');
            for (++p; p < q; ++p)
                ascii.push_back(static_cast<char>(*p));
            while (*p >= u'0' && *p <= u'9')
                ascii.push_back(static_cast<char>(*p++));
        }
    }
    if (end) *end = const_cast<char16_t*>(p);
    return strtod_l(ascii.c_str(), nullptr, CLocale());
}

double _wtof(const char16_t* text)
{
    return wcstod(text, nullptr);
}

std::size_t wcslen(const char16_t* s)
{
    std::size_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

char16_t* wcscpy(char16_t* dst, const char16_t* src)
{
    std::size_t i = 0;
    for (; src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

char16_t* wcsncpy(char16_t* dst, const char16_t* src, std::size_t n)
{
    std::size_t i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = src[i];
    for (; i < n; ++i)
        dst[i] = 0;
    return dst;
}

char16_t* wcscat(char16_t* dst, const char16_t* src)
{
    wcscpy(dst + wcslen(dst), src);
    return dst;
}

char16_t* wcsncat(char16_t* dst, const char16_t* src, std::size_t n)
{
    char16_t* d = dst + wcslen(dst);
    std::size_t i = 0;
    for (; i < n && src[i]; ++i)
        d[i] = src[i];
    d[i] = 0;
    return dst;
}

int wcsncmp(const char16_t* a, const char16_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (!a[i]) return 0;
    }
    return 0;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    return wcsncmp(a, b, static_cast<std::size_t>(-1));
}

int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = Lower(a[i]);
        char16_t y = Lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
    return 0;
}

int _wcsicmp(const char16_t* a, const char16_t* b)
{
    return _wcsnicmp(a, b, static_cast<std::size_t>(-1));
}

const char16_t* wcschr(const char16_t* s, char16_t c)
{
    for (;; ++s) {
        if (*s == c) return s;
        if (!*s) return nullptr;
    }
}

char16_t* wcschr(char16_t* s, char16_t c)
{
    return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsrchr(const char16_t* s, char16_t c)
{
    const char16_t* hit = nullptr;
    for (;; ++s) {
        if (*s == c) hit = s;
        if (!*s) return hit;
    }
}

char16_t* wcsrchr(char16_t* s, char16_t c)
{
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsstr(const char16_t* s, const char16_t* sub)
{
    if (!*sub) return s;
    for (; *s; ++s) {
        std::size_t i = 0;
        while (sub[i] && s[i] == sub[i])
            ++i;
        if (!sub[i]) return s;
    }
    return nullptr;
}

char16_t* wcsstr(char16_t* s, const char16_t* sub)
{
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), sub));
}
