#include "framework/LangFormat.h"

#include <algorithm>
#include <array>

namespace framework::lang
{
namespace
{

constexpr std::array<std::u16string_view, 6> kAllowed = {u"%d", u"%s", u"%03d", u"%02d", u"%0.2f", u"%.1f"};

bool IsConversionEnd(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

bool ParseConversions(std::u16string_view text, std::vector<std::u16string>& conversions)
{
    conversions.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            ++i;
            continue;
        }
        // A conversion runs up to its conversion letter; flags, width, precision
        // and size prefixes ("l", "h", "I64") in between are part of it, so any of
        // them makes it a conversion outside the allowed set.
        std::size_t end = i + 1;
        while (end < text.size() && !IsConversionEnd(text[end]))
            ++end;
        while (end < text.size() &&
               (text[end] == u'l' || text[end] == u'h' || text[end] == u'I' || text[end] == u'L' || text[end] == u'w'))
            ++end;
        if (end >= text.size()) return false;
        std::u16string_view token = text.substr(i, end - i + 1);
        if (std::find(kAllowed.begin(), kAllowed.end(), token) == kAllowed.end()) return false;
        conversions.emplace_back(token);
        i = end;
    }
    return true;
}

bool MatchesConversions(const CString& text, LPCTSTR expected, std::size_t argumentCount)
{
    std::vector<std::u16string> want, have;
    if (!expected || !ParseConversions(expected, want) || want.size() != argumentCount) return false;
    return ParseConversions(text.Str(), have) && have == want;
}

const CString* ChooseFormat(const CString& text, const CString& builtIn, LPCTSTR expected, std::size_t argumentCount)
{
    if (MatchesConversions(text, expected, argumentCount)) return &text;
    if (MatchesConversions(builtIn, expected, argumentCount)) return &builtIn;
    return nullptr;
}

} // namespace framework::lang
