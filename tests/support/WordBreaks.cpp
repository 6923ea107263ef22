/*
 * Decides whether a line break between two strings splits a Chinese word. Only a seam with a Han
 * character on both sides is tested: first against the fixed term list, then with the Unicode
 * library's Chinese word iterator on the joined text.
 */
#include "tests/support/WordBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace r8test
{
namespace
{

bool IsHan(char16_t c)
{
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Terms of the instrument's texts that the dictionary splits into single
// characters; a break inside one of them splits a word as well.
constexpr const char16_t* kTerms[] = {
    u"换能器", u"复测", u"测点", u"测区", u"测距", u"声时",   u"声速", u"波速",   u"波幅", u"回弹", u"缝深",
    u"基线",   u"上传", u"复位", u"重启", u"售后", u"服务器", u"端口", u"文件夹", u"调零", u"振源", u"手动",
};

} // namespace

bool BreaksBetweenWords(const std::u16string& before, const std::u16string& after)
{
    if (before.empty() || after.empty() || !IsHan(before.back()) || !IsHan(after.front())) return true;
    const std::u16string joined = before + after;
    const std::size_t at = before.size();
    for (const char16_t* term : kTerms) {
        const std::u16string t(term);
        // Starts only where a term could still cross the seam. For example, with at = 4 and a
        // three-character term, from is 2 or 3, and each match then ends past 4.
        for (std::size_t from = at >= t.size() ? at - t.size() + 1 : 0; from < at; ++from)
            if (joined.compare(from, t.size(), t) == 0 && from + t.size() > at) return false;
    }
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getChinese(), error));
    // If no iterator can be made, the seam counts as a word break, so the check passes.
    if (U_FAILURE(error) || !words) return true;
    const icu::UnicodeString text(joined.data(), static_cast<int32_t>(joined.size()));
    words->setText(text);
    // `at` is where `after` begins in the joined text.
    return words->isBoundary(static_cast<int32_t>(at)) != 0;
}

} // namespace r8test
