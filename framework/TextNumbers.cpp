#include "framework/TextNumbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/text/Field.h"
#include "platform/ui/WindowApi.h"

namespace
{

bool IsCSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A float or double from the start of `text` (after white space and a sign).
double ParseDouble(const std::u16string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Only ASCII can take part in a number; the first other unit ends it, as a
    // GBK byte would in the device's 8-bit conversion.
    std::string ascii;
    for (; i < text.size() && text[i] < 0x80; ++i)
        ascii += static_cast<char>(text[i]);
    if (ascii.empty() || ascii[0] == '+' || ascii[0] == '-') return 0.0;
    double value = 0.0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        std::string_view used(ascii.data(), static_cast<std::size_t>(end - ascii.data()));
        auto e = used.find_first_of("eE");
        bool negativeExponent = e != std::string_view::npos && e + 1 < used.size() && used[e + 1] == '-';
        bool wholePart = false;
        for (char c : used.substr(0, used.find_first_of(".eE")))
            wholePart = wholePart || (c >= '1' && c <= '9');
        value = (negativeExponent || !wholePart) ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

} // namespace

CString IntToText(int value)
{
    // The digits "%d" gives, without the formatter: the settings files write
    // every number through here.
    char digits[12];
    const char* const first = digits;
    const char* const last = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return CString(std::u16string(first, last));
}

int TextToInt(const CString& text)
{
    const std::u16string& s = text.Str();
    std::size_t i = 0;
    while (i < s.size() && IsCSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    long long value = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        value = value * 10 + (s[i] - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float TextToFloat(const CString& text)
{
    return static_cast<float>(ParseDouble(text.Str()));
}

double TextToDouble(const CString& text)
{
    return ParseDouble(text.Str());
}

CString FormatFloat(float value, int decimals)
{
    CString format;
    format.Format(_T("%%.%df"), decimals < 0 ? 0 : decimals);
    CString text;
    text.Format(format, static_cast<double>(value));
    return text;
}

int StringToGbk(const CString& text, char* buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0) return 0;
    return static_cast<int>(GbkToField(buffer, static_cast<std::size_t>(bufferSize), text, true));
}

BOOL IsNumberText(const CString& text)
{
    const std::u16string& s = text.Str();
    int dots = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i == 0 && (s[i] == u'+' || s[i] == u'-')) continue;
        if (s[i] == u'.') {
            if (++dots > 1) return FALSE;
        } else if (!IsDigit(s[i])) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL IsTextInRange(const CString& text, float maximum, float minimum, int kind)
{
    double number = 0;
    switch (kind) {
    case 0:
        number = text.GetLength();
        break;
    case 1:
        number = static_cast<float>(ParseDouble(text.Str()));
        break;
    case 2:
        number = TextToInt(text);
        break;
    default:
        return FALSE;
    }
    return (minimum <= number && number <= maximum) ? TRUE : FALSE;
}

CString FirstLastCharCode(const CString& text, int mode)
{
    if (text.IsEmpty()) return CString();
    char16_t pair[2] = {text.GetAt(0), text.GetAt(text.GetLength() - 1)};
    if (mode != 0) {
        for (char16_t& c : pair) {
            if (c >= u'1' && c <= u'8')
                c = static_cast<char16_t>(u'A' + (c - u'1'));
            else if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return CString(std::u16string(pair, 2));
}

CString ByteToHexText(BYTE value)
{
    CString text;
    text.Format(_T("%02X"), static_cast<unsigned>(value));
    return text;
}

void KeepHexDigits(CString& text)
{
    std::u16string kept;
    for (char16_t c : text.Str())
        if (HexValue(c) >= 0) kept += c;
    text = CString(kept);
}

BYTE HexPairToByte(TCHAR high, TCHAR low)
{
    int h = HexValue(high);
    int l = HexValue(low);
    int value = (h < 0 ? 0 : h) * 16 + (l < 0 ? 0 : l);
    return static_cast<BYTE>(value);
}

std::vector<BYTE> HexTextToBytes(const CString& text)
{
    CString digits = text;
    digits.MakeUpper();
    KeepHexDigits(digits);
    std::vector<BYTE> bytes;
    for (int i = 0; i + 1 < digits.GetLength(); i += 2)
        bytes.push_back(HexPairToByte(digits[i], digits[i + 1]));
    return bytes;
}

int HexTextToInt(const char* text)
{
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if ((*p >= 'G' && *p <= 'Z') || (*p >= 'g' && *p <= 'z')) {
            ::MessageBox(nullptr, u"请输入正确的16进制字符串!", u"输入错误", MB_OK | MB_ICONEXCLAMATION);
            return -1;
        }
    // 32-bit arithmetic as on the device: a longer text wraps instead of overflowing.
    std::uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        int digit = HexValue(static_cast<unsigned char>(*p));
        if (digit < 0) return 0;
        value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    return static_cast<int>(value);
}
