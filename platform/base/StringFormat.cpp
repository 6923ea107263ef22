// The printf engine behind CString::Format: the device's wide-printf rules, checked
// against the kinds of the arguments actually passed. Language texts are used as
// format strings, so a conversion may find no argument or one of another kind: it
// then writes nothing, and nothing beyond the argument list is ever read.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string>

#include "platform/base/CString.h"
#include "platform/text/Codepage.h"

namespace platform
{
namespace
{

// Bounds that no real format needs, so a hostile one cannot ask for gigabytes.
constexpr int kMaxWidth = 4096;
constexpr int kMaxPrecision = 512;

struct ConvSpec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1; // -1: not given
    enum Size { Default, Char, Short, Long, LongLong, PtrSize, Wide } size = Default;
    bool argsOk = true; // false when a '*' found no integer argument
};

class Args
{
public:
    Args(const FormatArg* args, std::size_t count) : m_args(args), m_count(count) {}
    // The next argument, or nullptr when the list is used up.
    const FormatArg* Next() { return m_next < m_count ? &m_args[m_next++] : nullptr; }

private:
    const FormatArg* m_args;
    std::size_t m_count;
    std::size_t m_next = 0;
};

bool IntegerValue(const FormatArg* a, std::uint64_t& bits)
{
    if (!a) return false;
    switch (a->kind) {
    case FormatArg::Int:
        bits = static_cast<std::uint64_t>(a->i);
        return true;
    case FormatArg::UInt:
        bits = a->u;
        return true;
    case FormatArg::WideChar:
        bits = a->wc;
        return true;
    default:
        return false;
    }
}

// The C locale for every number, whatever the process locale is.
locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

void Append(std::u16string& out, std::string_view ascii)
{
    for (char c : ascii)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// Pads `body` to the width. `zeroAt` is where zero padding goes (after a sign or
// 0x prefix); npos means the conversion pads with blanks only.
void Emit(std::u16string& out, const ConvSpec& s, std::u16string body, std::size_t zeroAt)
{
    auto len = static_cast<int>(body.size());
    if (len < s.width) {
        auto pad = static_cast<std::size_t>(s.width - len);
        if (s.left)
            body.append(pad, u' ');
        else if (s.zero && zeroAt != std::u16string::npos)
            body.insert(zeroAt, pad, u'0');
        else
            body.insert(0, pad, u' ');
    }
    out += body;
}

void FormatInteger(std::u16string& out, const ConvSpec& s, char16_t conv, std::uint64_t bits)
{
    int bitsWide = 32;
    switch (s.size) {
    case ConvSpec::Char:
        bitsWide = 8;
        break;
    case ConvSpec::Short:
        bitsWide = 16;
        break;
    case ConvSpec::LongLong:
        bitsWide = 64;
        break;
    case ConvSpec::PtrSize:
        // The device's pointers are 32 bits: a wider argument prints its low
        // half there, as %d prints a 64-bit argument's.
        bitsWide = static_cast<int>(sizeof(void*)) * 8;
        break;
    default:
        break;
    }
    std::uint64_t mask = bitsWide == 64 ? ~0ull : ((1ull << bitsWide) - 1);
    std::uint64_t magnitude = bits & mask;
    bool negative = false;
    bool isSigned = conv == u'd' || conv == u'i';
    if (isSigned && bitsWide < 64 && (magnitude >> (bitsWide - 1)) != 0) {
        negative = true;
        magnitude = (~magnitude + 1) & mask;
    } else if (isSigned && bitsWide == 64 && static_cast<std::int64_t>(magnitude) < 0) {
        negative = true;
        magnitude = ~magnitude + 1;
    }

    unsigned base = 10;
    const char* digitsOf = "0123456789abcdef";
    if (conv == u'x' || conv == u'p') base = 16;
    if (conv == u'X') {
        base = 16;
        digitsOf = "0123456789ABCDEF";
    }
    if (conv == u'o') base = 8;

    std::string digits;
    for (std::uint64_t v = magnitude; v != 0; v /= base)
        digits.insert(digits.begin(), digitsOf[v % base]);
    int precision = s.precision < 0 ? 1 : s.precision;
    if (static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
    if (base == 8 && s.alt && (digits.empty() || digits[0] != '0')) digits.insert(digits.begin(), '0');

    std::string prefix;
    if (negative)
        prefix = "-";
    else if (isSigned && s.plus)
        prefix = "+";
    else if (isSigned && s.space)
        prefix = " ";
    if (base == 16 && s.alt && magnitude != 0 && conv != u'p') prefix += conv == u'X' ? "0X" : "0x";

    std::u16string body;
    Append(body, prefix);
    Append(body, digits);
    // A precision turns the 0 flag off for integers.
    Emit(out, s, std::move(body), s.precision < 0 ? prefix.size() : std::u16string::npos);
}

// Rewrites "e+05" as "e+005": the device's CRT prints at least three exponent digits.
void WidenExponent(std::string& text)
{
    auto e = text.find_first_of("eE");
    if (e == std::string::npos || e + 2 > text.size()) return;
    std::size_t digits = text.size() - (e + 2);
    if (digits < 3) text.insert(e + 2, 3 - digits, '0');
}

void FormatFloat(std::u16string& out, const ConvSpec& s, char16_t conv, double value)
{
    bool upper = conv == u'E' || conv == u'G';
    std::string sign;
    if (std::signbit(value) && !std::isnan(value))
        sign = "-";
    else if (s.plus)
        sign = "+";
    else if (s.space)
        sign = " ";

    if (!std::isfinite(value)) {
        std::u16string body;
        Append(body, sign);
        Append(body, std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf"));
        Emit(out, s, std::move(body), std::u16string::npos);
        return;
    }

    // Digits come from the C library in the C locale: glibc converts the exact
    // binary value and rounds a tie (exactly representable half) to even.
    char fmt[8];
    std::size_t n = 0;
    fmt[n++] = '%';
    if (s.alt) fmt[n++] = '#';
    fmt[n++] = '.';
    fmt[n++] = '*';
    fmt[n++] = static_cast<char>(conv);
    fmt[n] = 0;
    int precision = s.precision < 0 ? 6 : s.precision;
    double magnitude = std::fabs(value);

    locale_t previous = uselocale(CLocale());
    std::string digits(64, '\0');
    int len = std::snprintf(digits.data(), digits.size(), fmt, precision, magnitude);
    if (len >= static_cast<int>(digits.size())) {
        digits.resize(static_cast<std::size_t>(len) + 1);
        len = std::snprintf(digits.data(), digits.size(), fmt, precision, magnitude);
    }
    uselocale(previous);
    digits.resize(len > 0 ? static_cast<std::size_t>(len) : 0);
    WidenExponent(digits);

    std::u16string body;
    Append(body, sign);
    Append(body, digits);
    Emit(out, s, std::move(body), sign.size());
}

void FormatText(std::u16string& out, const ConvSpec& s, std::u16string text)
{
    // The device's CRT pads text with zeros too when asked to.
    Emit(out, s, std::move(text), 0);
}

std::u16string NarrowText(const char* text, int precision)
{
    if (!text) return u"(null)";
    std::size_t n = 0;
    // The precision counts bytes of the 8-bit text; a double-byte character that
    // does not fit whole is left out.
    while (text[n] && (precision < 0 || n < static_cast<std::size_t>(precision))) {
        auto lead = static_cast<unsigned char>(text[n]);
        if (lead > 0x80 && lead < 0xFF && text[n + 1]) {
            if (precision >= 0 && n + 2 > static_cast<std::size_t>(precision)) break;
            n += 2;
        } else {
            n += 1;
        }
    }
    return text::GbkToWide(std::string_view(text, n));
}

std::u16string WideText(const char16_t* text, int precision)
{
    if (!text) return u"(null)";
    std::size_t n = 0;
    while (text[n] && (precision < 0 || n < static_cast<std::size_t>(precision)))
        ++n;
    return std::u16string(text, n);
}

// Parses one conversion starting after '%'. Returns the index after it, or 0 when
// the sequence is not a conversion (it is then copied as it stands).
std::size_t ParseSpec(const char16_t* f, std::size_t i, ConvSpec& s, Args& args, char16_t& conv)
{
    for (;; ++i) {
        char16_t c = f[i];
        if (c == u'-')
            s.left = true;
        else if (c == u'+')
            s.plus = true;
        else if (c == u' ')
            s.space = true;
        else if (c == u'#')
            s.alt = true;
        else if (c == u'0')
            s.zero = true;
        else
            break;
    }
    auto takeInt = [&](int& into) {
        std::uint64_t bits = 0;
        if (!IntegerValue(args.Next(), bits)) {
            s.argsOk = false;
            return false;
        }
        into = static_cast<int>(static_cast<std::int32_t>(bits));
        return true;
    };
    if (f[i] == u'*') {
        ++i;
        int w = 0;
        if (takeInt(w)) {
            if (w < 0) {
                s.left = true;
                w = w == INT32_MIN ? kMaxWidth : -w;
            }
            s.width = w;
        }
    } else {
        while (f[i] >= u'0' && f[i] <= u'9') {
            if (s.width <= kMaxWidth) s.width = s.width * 10 + (f[i] - u'0');
            ++i;
        }
    }
    if (f[i] == u'.') {
        ++i;
        s.precision = 0;
        if (f[i] == u'*') {
            ++i;
            int p = 0;
            if (takeInt(p)) s.precision = p < 0 ? -1 : p;
        } else {
            while (f[i] >= u'0' && f[i] <= u'9') {
                if (s.precision <= kMaxPrecision) s.precision = s.precision * 10 + (f[i] - u'0');
                ++i;
            }
        }
    }
    if (s.width > kMaxWidth) s.width = kMaxWidth;
    if (s.precision > kMaxPrecision) s.precision = kMaxPrecision;

    if (f[i] == u'I' && f[i + 1] == u'6' && f[i + 2] == u'4') {
        s.size = ConvSpec::LongLong;
        i += 3;
    } else if (f[i] == u'I' && f[i + 1] == u'3' && f[i + 2] == u'2') {
        s.size = ConvSpec::Long;
        i += 3;
    } else if (f[i] == u'I') {
        s.size = ConvSpec::PtrSize;
        ++i;
    } else if (f[i] == u'l' && f[i + 1] == u'l') {
        s.size = ConvSpec::LongLong;
        i += 2;
    } else if (f[i] == u'l') {
        s.size = ConvSpec::Long; // long is 32-bit on the device
        ++i;
    } else if (f[i] == u'h' && f[i + 1] == u'h') {
        s.size = ConvSpec::Char;
        i += 2;
    } else if (f[i] == u'h') {
        s.size = ConvSpec::Short;
        ++i;
    } else if (f[i] == u'w') {
        s.size = ConvSpec::Wide;
        ++i;
    } else if (f[i] == u'L') {
        ++i;
    }
    conv = f[i];
    switch (conv) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
    case u'f':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
    case u'c':
    case u'C':
    case u's':
    case u'S':
    case u'p':
    case u'n':
        return i + 1;
    default:
        return 0;
    }
}

void Convert(std::u16string& out, ConvSpec& s, char16_t conv, Args& args)
{
    if (conv == u'n') return; // refused: it would write through an argument
    const FormatArg* a = args.Next();
    if (!a || !s.argsOk) return;

    switch (conv) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o': {
        std::uint64_t bits = 0;
        if (IntegerValue(a, bits)) FormatInteger(out, s, conv, bits);
        return;
    }
    case u'p': {
        std::uint64_t bits = 0;
        if (a->kind == FormatArg::Pointer)
            bits = reinterpret_cast<std::uintptr_t>(a->p);
        else if (!IntegerValue(a, bits))
            return;
        ConvSpec ps = s;
        ps.size = ConvSpec::PtrSize;
        ps.precision = static_cast<int>(sizeof(void*) * 2);
        ps.alt = false;
        FormatInteger(out, ps, u'X', bits);
        return;
    }
    case u'f':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
        if (a->kind == FormatArg::Double) FormatFloat(out, s, conv, a->d);
        return;
    default:
        break;
    }

    // In the wide functions %c and %s are wide; h makes them 8-bit, l and w keep
    // them wide, and %C, %S are the 8-bit forms.
    bool narrow = (conv == u'C' || conv == u'S') ? s.size != ConvSpec::Long && s.size != ConvSpec::Wide
                                                 : s.size == ConvSpec::Short || s.size == ConvSpec::Char;
    if (conv == u'c' || conv == u'C') {
        std::uint64_t bits = 0;
        if (!IntegerValue(a, bits)) return;
        std::u16string text;
        if (narrow) {
            char byte = static_cast<char>(bits & 0xFF);
            text = byte == 0 ? std::u16string(1, u'\0') : text::GbkToWide(std::string_view(&byte, 1));
        } else {
            text.assign(1, static_cast<char16_t>(bits & 0xFFFF));
        }
        FormatText(out, s, std::move(text));
        return;
    }
    // %s / %S
    if (narrow && a->kind == FormatArg::NarrowString)
        FormatText(out, s, NarrowText(a->ns, s.precision));
    else if (!narrow && a->kind == FormatArg::WideString)
        FormatText(out, s, WideText(a->ws, s.precision));
}

} // namespace

std::u16string FormatWide(const char16_t* format, const FormatArg* args, std::size_t count)
{
    std::u16string out;
    if (!format) return out;
    Args list(args, count);
    for (std::size_t i = 0; format[i];) {
        if (format[i] != u'%') {
            out.push_back(format[i++]);
            continue;
        }
        if (format[i + 1] == u'%') {
            out.push_back(u'%');
            i += 2;
            continue;
        }
        ConvSpec parsed;
        char16_t conv = 0;
        Args before = list;
        std::size_t end = ParseSpec(format, i + 1, parsed, list, conv);
        if (end == 0) {
            // Not a conversion this engine knows: the text stays as written and
            // takes no argument.
            list = before;
            out.push_back(format[i++]);
            continue;
        }
        Convert(out, parsed, conv, list);
        i = end;
    }
    return out;
}

} // namespace platform
