// Whether a line break between two Chinese characters leaves each word whole:
// "…的测点位 / 置。" reads as two broken words. Words are those of the Chinese
// word dictionary of the system's Unicode library, with the instrument's terms
// that dictionary does not hold (换能器, 复测, 声时 ...).
#pragma once

#include <string>

namespace r8test
{

// FALSE when `before` ends and `after` starts with a Chinese character and the
// two belong to one word. A break beside anything else (a blank, a digit, a
// Latin letter, punctuation) is left alone: the lines of a text fall there.
bool BreaksBetweenWords(const std::u16string& before, const std::u16string& after);

} // namespace r8test
