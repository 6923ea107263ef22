// Typed text through the input pad's check, in every input kind and both
// languages, with the limits and ranges the programs ask for: nothing crashes,
// a text that passes keeps to its kind's rules (a number kind's is a number as
// its keypad types it, or a lone point or minus, which reads as 0), and every
// refusal of a known kind in a known language names its reason on the warning
// line.
//
// Input: kind, language, limit and range bytes, then the typed text as UTF-16LE.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keyboard/InputCheck.h"
#include "keyboard/KeyboardParam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    KeyboardParam param{};
    param.nInputKind = data[0] % 6;
    param.nLanguage = data[1] % 3;
    // The programs ask for at most 99 bytes of text and a few decimals.
    param.nLimit = param.nInputKind == INPUT_TEXT ? data[2] % 100 : data[2] % 7;
    const int span = data[3];
    if (param.nInputKind == INPUT_SIGNED_DECIMAL || param.nInputKind == INPUT_UNSIGNED_DECIMAL) {
        param.valueMin.fValue = -static_cast<float>(span % 16);
        param.valueMax.fValue = static_cast<float>(span) * 50.0f;
    } else {
        param.valueMin.nValue = -(span % 16);
        param.valueMax.nValue = span * 50;
    }
    std::u16string typed;
    for (std::size_t i = 4; i + 1 < size; i += 2)
        typed += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    const CString typedText(typed.c_str());
    CString text = typedText;
    CString warning;
    const BOOL passed = CheckPadInput(param, text, warning);
    if (passed && !warning.IsEmpty()) std::abort();
    if (passed && text.IsEmpty()) std::abort();
    if (!passed && param.nInputKind <= INPUT_UNSIGNED_INTEGER && param.nLanguage != 2 && warning.IsEmpty())
        std::abort();
    if (passed && param.nInputKind == INPUT_TEXT && text[0] == u' ') std::abort();
    // What a number kind accepted was a number as its keypad types it, whole.
    if (passed && param.nInputKind != INPUT_TEXT) {
        const bool decimal = param.nInputKind <= INPUT_UNSIGNED_DECIMAL;
        const bool sign = param.nInputKind == INPUT_SIGNED_DECIMAL || param.nInputKind == INPUT_SIGNED_INTEGER;
        const std::u16string& s = typedText.Str();
        std::size_t i = sign && !s.empty() && s[0] == u'-' ? 1 : 0;
        int digits = 0, points = 0;
        for (; i < s.size(); ++i) {
            if (s[i] >= u'0' && s[i] <= u'9')
                ++digits;
            else if (decimal && s[i] == u'.')
                ++points;
            else
                std::abort();
        }
        // A lone point or minus reads as 0, as the pad reads it; anything else needs a digit.
        const bool lone = s == u"." || s == u"-" || s == u"-.";
        if (points > 1 || (digits == 0 && !lone)) std::abort();
    }
    return 0;
}
