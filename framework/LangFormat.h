// Language texts used as printf formats, checked before use.
//
// A language file can be edited on the device, so a message used as a format
// may carry other conversions than the caller passes. Before formatting, the
// text's conversions are parsed; the text is used only when they are exactly
// the ones the call site names, in the same order, all of them from the allowed
// set (%d %s %03d %02d %0.2f %.1f, and %% as a literal). Otherwise the text of
// the same key from the program's built-in table is formatted instead.
//
//   FormatLangMessage(49, langFile, u"%03d%02d", area, point);
#pragma once

#include <string>
#include <vector>

#include "framework/LangText.h"
#include "platform/base/CString.h"

namespace framework::lang
{

// The conversions of `text` in order ("%%" left out). False when the text holds
// a conversion outside the allowed set (or a lone "%").
bool ParseConversions(std::u16string_view text, std::vector<std::u16string>& conversions);
// True when `text` can be formatted with arguments matching `expected`.
bool MatchesConversions(const CString& text, LPCTSTR expected, std::size_t argumentCount);
// The format to use: `text` when it matches, else `builtIn` when that matches;
// nullptr when neither does.
const CString* ChooseFormat(const CString& text, const CString& builtIn, LPCTSTR expected, std::size_t argumentCount);

} // namespace framework::lang

// Formats `text` with the arguments when its conversions are `expected`, else
// `builtIn`; when neither matches (a fault of the call site), `builtIn` is
// returned unformatted.
template <class... Args>
CString FormatCheckedText(const CString& text, const CString& builtIn, LPCTSTR expected, const Args&... args)
{
    const CString* format = framework::lang::ChooseFormat(text, builtIn, expected, sizeof...(Args));
    if (!format) return builtIn;
    CString result;
    result.Format(*format, args...);
    return result;
}

// Message `number` of `langFile` formatted with the arguments, falling back on
// the same message of the built-in table (see above).
template <class... Args> CString FormatLangMessage(int number, LPCTSTR langFile, LPCTSTR expected, const Args&... args)
{
    CString text = LoadLangMessage(number, langFile);
    if (framework::lang::MatchesConversions(text, expected, sizeof...(Args))) {
        CString result;
        result.Format(text, args...);
        return result;
    }
    return FormatCheckedText(CString(), LoadBuiltInLangMessage(number, langFile), expected, args...);
}
