#include "platform/text/Codepage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "platform/base/LastError.h"

namespace platform::text
{
namespace
{

// iconv descriptors are not thread-safe: one pair per thread, opened on first use.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    iconv_t get() const { return m_cd; }
    void Reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

Converter& ToGbk()
{
    thread_local Converter c("CP936", "UTF-16LE");
    return c;
}

Converter& FromGbk()
{
    thread_local Converter c("UTF-16LE", "CP936");
    return c;
}

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::string WideToGbk(std::u16string_view text, bool* usedDefault)
{
    if (usedDefault) *usedDefault = false;
    // A UTF-16 unit gives at most two GBK bytes (a '?' one), so iconv writes
    // straight into the result: one call per run, no second copy.
    std::string out(text.size() * 2, '\0');
    char* o = out.data();
    std::size_t oLeft = out.size();
    auto put = [&](char ch) {
        if (oLeft == 0) {
            const std::size_t used = out.size();
            out.resize(out.size() * 2 + 16);
            o = out.data() + used;
            oLeft = out.size() - used;
        }
        *o++ = ch;
        --oLeft;
        if (usedDefault) *usedDefault = true;
    };
    Converter& c = ToGbk();
    // Work through the text a run at a time; iconv stops at anything unmappable.
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Lone surrogates are handled here: iconv would take them as errors of
        // unknown length.
        std::size_t end = pos;
        while (end < text.size()) {
            char16_t ch = text[end];
            if (IsHigh(ch)) {
                if (end + 1 < text.size() && IsLow(text[end + 1])) {
                    end += 2;
                    continue;
                }
                break;
            }
            if (IsLow(ch)) break;
            ++end;
        }
        const char* in = reinterpret_cast<const char*>(text.data() + pos);
        std::size_t inLeft = (end - pos) * 2;
        while (inLeft > 0) {
            if (iconv(c.get(), const_cast<char**>(&in), &inLeft, &o, &oLeft) != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                // Not for GBK's two bytes at most; kept sound for any converter.
                const std::size_t used = out.size() - oLeft;
                out.resize(out.size() * 2 + 16);
                o = out.data() + used;
                oLeft = out.size() - used;
                continue;
            }
            c.Reset();
            // Skip the offending code point.
            std::size_t unit = static_cast<std::size_t>(reinterpret_cast<const char16_t*>(in) - text.data());
            std::size_t width = (IsHigh(text[unit]) && unit + 1 < end) ? 2 : 1;
            put('?');
            in += width * 2;
            inLeft -= width * 2;
        }
        pos = end;
        if (pos < text.size()) {
            put('?');
            ++pos;
        }
    }
    out.resize(out.size() - oLeft);
    return out;
}

std::u16string GbkToWide(std::string_view bytes)
{
    // Every GBK byte or pair gives at most one UTF-16 unit, so iconv can write
    // straight into the result.
    std::u16string out(bytes.size(), u'\0');
    char* o = reinterpret_cast<char*>(out.data());
    std::size_t oLeft = out.size() * 2;
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    Converter& c = FromGbk();
    while (inLeft > 0) {
        std::size_t r = iconv(c.get(), const_cast<char**>(&in), &inLeft, &o, &oLeft);
        if (r != static_cast<std::size_t>(-1)) break;
        c.Reset();
        auto lead = static_cast<unsigned char>(in[0]);
        std::size_t skip = 1;
        if (lead >= 0x81 && lead <= 0xFE && inLeft >= 2) {
            auto trail = static_cast<unsigned char>(in[1]);
            if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE)) skip = 2;
        }
        const char16_t question = u'?';
        std::memcpy(o, &question, 2);
        o += 2;
        oLeft -= 2;
        in += skip;
        inLeft -= skip;
    }
    out.resize(out.size() - oLeft / 2);
    return out;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        unsigned char b = byte(i);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
            min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
            min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
            min = 0x10000;
        }
        if (len == 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Take the maximal valid prefix; an incomplete sequence is one U+FFFD.
        int k = 1;
        bool bad = false;
        for (; k < len; ++k) {
            if (i + k >= n || (byte(i + k) & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        if (bad || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            i += bad ? static_cast<std::size_t>(k) : static_cast<std::size_t>(len);
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(len);
    }
    return out;
}

} // namespace platform::text

namespace
{

bool IsGbkPage(UINT cp)
{
    return cp == CP_ACP || cp == CP_OEMCP || cp == CP_GBK;
}

} // namespace

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR, LPBOOL usedDefault)
{
    if (!src || cb < 0 || (cb > 0 && !dst) || (!IsGbkPage(codePage) && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = cch < 0 ? std::char_traits<char16_t>::length(src) + 1 : static_cast<std::size_t>(cch);
    std::u16string_view text(src, n);
    bool used = false;
    std::string out = codePage == CP_UTF8 ? platform::text::WideToUtf8(text) : platform::text::WideToGbk(text, &used);
    if (usedDefault) *usedDefault = used ? TRUE : FALSE;
    if (cb == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(cb)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int cb, LPWSTR dst, int cch)
{
    if (!src || cch < 0 || (cch > 0 && !dst) || (!IsGbkPage(codePage) && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = cb < 0 ? std::strlen(src) + 1 : static_cast<std::size_t>(cb);
    std::string_view bytes(src, n);
    std::u16string out = codePage == CP_UTF8 ? platform::text::Utf8ToWide(bytes) : platform::text::GbkToWide(bytes);
    if (cch == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(cch)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * 2);
    return static_cast<int>(out.size());
}
