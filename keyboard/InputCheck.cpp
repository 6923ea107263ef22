#include "keyboard/InputCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "keyboard/KeyboardResource.h"
#include "platform/resources/ModuleState.h"
#include "platform/resources/Resources.h"
#include "platform/text/Codepage.h"
#include "platform/ui/DataExchange.h"

namespace
{

CString PadText(const KeyboardParam& param, UINT id)
{
    if (param.nLanguage != 0 && param.nLanguage != 1) return CString();
    TCHAR buffer[256] = {};
    LoadString(AfxGetResourceHandle(), id + (param.nLanguage == 1 ? IDS_PAD_ENGLISH : 0), buffer, 256);
    return CString(buffer);
}

// The device's _wtoi64: blanks, one sign, digits up to the first other character
// (none: 0). FALSE when the digits do not fit 64 bits. (The check reads only
// texts that are wholly a number.)
BOOL ReadInteger(const CString& text, std::int64_t& value)
{
    const std::u16string& s = text.Str();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        const unsigned digit = static_cast<unsigned>(s[i] - u'0');
        if (magnitude > (limit - digit) / 10) return FALSE;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return TRUE;
}

// Whether the kind's keypad has the minus key (every number kind's reading
// takes a point where the kind is decimal). The pad's edit also takes a PC
// keyboard's typing, so blanks, letters, '+', commas, exponents and other
// scripts' digits reach the check: the one reading of every number field
// (platform::ui::ReadTypedNumber) takes none of them.
bool Signed(int kind)
{
    return kind == INPUT_SIGNED_DECIMAL || kind == INPUT_SIGNED_INTEGER;
}

// The out-of-range message and the range in the kind's form.
void RangeTexts(const KeyboardParam& param, CString& message, CString& detail)
{
    message = PadText(param, IDS_PAD_RANGE);
    if (param.nInputKind == INPUT_SIGNED_DECIMAL || param.nInputKind == INPUT_UNSIGNED_DECIMAL) {
        CString format;
        format.Format(u"%%.%df-%%.%df", param.nLimit, param.nLimit);
        detail.Format(format, param.valueMin.fValue, param.valueMax.fValue);
    } else {
        detail.Format(u"(%d-%d)", param.valueMin.nValue, param.valueMax.nValue);
    }
}

} // namespace

BOOL CheckPadInput(const KeyboardParam& param, CString& text, CString& warning)
{
    CString message;
    CString detail;
    BOOL passed = TRUE;
    switch (param.nInputKind) {
    case INPUT_TEXT: {
        // Bytes as the device's OEM code page stores them: two for a Chinese character.
        const int bytes = WideCharToMultiByte(CP_OEMCP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
        if (bytes > param.nLimit) {
            message = PadText(param, IDS_PAD_TOO_LONG);
            if (param.nLanguage == 0)
                detail.Format(PadText(param, IDS_PAD_TOO_LONG_DETAIL), param.nLimit, param.nLimit / 2);
            else
                detail.Format(PadText(param, IDS_PAD_TOO_LONG_DETAIL), param.nLimit);
            passed = FALSE;
        } else if (!text.IsEmpty() && text[0] == u' ') {
            message = PadText(param, IDS_PAD_BLANK);
            passed = FALSE;
        }
        break;
    }
    case INPUT_SIGNED_DECIMAL:
    case INPUT_UNSIGNED_DECIMAL: {
        if (text.IsEmpty()) break;
        double value = 0;
        if (!platform::ui::ReadTypedNumber(text, Signed(param.nInputKind), true, &value)) {
            // No value to hold against the range or to write back (no number,
            // or digits past the double range): the text stays as typed for
            // the user to correct.
            RangeTexts(param, message, detail);
            passed = FALSE;
            break;
        }
        const float single = static_cast<float>(value);
        if (!std::isfinite(single) || single > param.valueMax.fValue || single < param.valueMin.fValue) {
            RangeTexts(param, message, detail);
            passed = FALSE;
        }
        const int point = text.Find(u'.');
        if (point >= 0 && text.GetLength() - point - 1 > param.nLimit) {
            message = PadText(param, IDS_PAD_DECIMALS);
            detail.Format(PadText(param, IDS_PAD_DECIMALS_DETAIL), param.nLimit);
            passed = FALSE;
        }
        CString format;
        format.Format(u"%%.%df", param.nLimit);
        text.Format(format, value);
        break;
    }
    case INPUT_SIGNED_INTEGER:
    case INPUT_UNSIGNED_INTEGER: {
        if (text.IsEmpty()) break;
        std::int64_t value = 0;
        const bool number = platform::ui::IsTypedNumber(text, Signed(param.nInputKind), false);
        const BOOL fits = number && ReadInteger(text, value);
        if (!fits || value > param.valueMax.nValue || value < param.valueMin.nValue) {
            RangeTexts(param, message, detail);
            passed = FALSE;
        }
        if (fits) text.Format(u"%I64d", value);
        break;
    }
    default:
        passed = FALSE;
        break;
    }
    if (text.IsEmpty()) {
        message = PadText(param, IDS_PAD_EMPTY);
        detail.Empty();
        passed = FALSE;
    }
    warning = message + detail;
    return passed;
}
