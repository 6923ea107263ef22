// Internal: DrawText's line building. Prefix characters, line breaks, word
// breaking and end ellipsis are decided here from advance widths alone, so the
// rules can be checked without a font.
//
// Rules (as the programs expect them):
// - without DT_NOPREFIX, "&&" shows "&", "&x" shows x underlined, a final lone "&" shows nothing;
// - DT_SINGLELINE: CR and LF neither break nor show; otherwise CR LF, CR and LF each end a line;
// - DT_WORDBREAK: a line breaks after blanks and before or after a CJK character (but not before
//   closing punctuation); blanks at the break are dropped; a word wider than the rectangle stays
//   whole and is clipped;
// - DT_END_ELLIPSIS: a line wider than the rectangle keeps as many characters as fit before "...".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace platform::gdi
{

struct FormattedLine {
    std::u16string text;
    int width = 0;
    int underline = -1; // index into text of the prefixed character, or -1
};

using AdvanceFunction = std::function<std::vector<int>(std::u16string_view)>;

std::vector<FormattedLine> FormatText(std::u16string_view text, UINT format, int maxWidth,
                                      const AdvanceFunction& advances);

} // namespace platform::gdi
