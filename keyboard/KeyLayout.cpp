#include "keyboard/KeyLayout.h"

#include <cstdint>

#include "keyboard/KeyboardResource.h"

namespace
{

UINT Letter(char c)
{
    return IDC_KEY_A + static_cast<UINT>(c - 'a');
}

UINT Digit(int d)
{
    return d == 0 ? IDC_KEY_0 : IDC_KEY_1 + static_cast<UINT>(d - 1);
}

// Rows of ten equal keys, left to right.
const char kQwertyRow[] = "qwertyuiop";
const char kHomeRow[] = "asdfghjkl";
const char kBottomLetters[] = "zxcvbnm";

// Shifted captions of the digit keys by digit: 0 types '+', 1 .. 7 the US
// keyboard's symbols over them, 8 '_' and 9 '-'.
const char16_t* const kShiftedDigits[10] = {u"+", u"!", u"@", u"#", u"$", u"%", u"^", u"&&", u"_", u"-"};

} // namespace

std::vector<KeyPlace> FullKeyboardLayout(int cxClient, int cyClient)
{
    const int c = cxClient / 10;
    const int r = cyClient / 5;
    std::vector<KeyPlace> keys;
    for (int col = 0; col < 10; ++col)
        keys.push_back({Digit((col + 1) % 10), col * c, 0, c, r});
    for (int col = 0; col < 10; ++col)
        keys.push_back({Letter(kQwertyRow[col]), col * c, r, c, r});
    for (int k = 0; k < 9; ++k)
        keys.push_back({Letter(kHomeRow[k]), static_cast<int>(c * (k + 0.5)), 2 * r, c, r});
    keys.push_back({IDC_KEY_SHIFT, 0, 3 * r, c, r});
    for (int k = 0; k < 7; ++k)
        keys.push_back({Letter(kBottomLetters[k]), (k + 1) * c, 3 * r, c, r});
    keys.push_back({IDC_KEY_POINT, 8 * c, 3 * r, c, r});
    keys.push_back({IDC_KEY_BACK, 9 * c, 3 * r, c, r});
    keys.push_back({IDC_KEY_PINYIN, 0, 4 * r, static_cast<int>(1.5 * c), r});
    keys.push_back({IDC_KEY_SPACE, static_cast<int>(1.5 * c), 4 * r, 5 * c, r});
    keys.push_back({IDC_KEY_CANCEL, static_cast<int>(6.5 * c), 4 * r, static_cast<int>(1.5 * c), r});
    keys.push_back({IDC_KEY_OK, 8 * c, 4 * r, 2 * c, r});
    // The candidate bar covers the digit row while pinyin is typed.
    keys.push_back({IDC_COMPOSITION, 0, 0, 2 * c, r});
    keys.push_back({IDC_PAGE_PREV, 2 * c, 0, c, r});
    for (int k = 0; k < CANDIDATES_PER_PAGE; ++k)
        keys.push_back({IDC_CANDIDATE_1 + static_cast<UINT>(k), (3 + k) * c, 0, c, r});
    keys.push_back({IDC_PAGE_NEXT, 9 * c, 0, c, r});
    return keys;
}

std::vector<KeyPlace> NumericKeypadLayout(int cxClient, int cyClient)
{
    const int c = cxClient / 4;
    const int r = cyClient / 4;
    return {
        {Digit(7), 0, 0, c, r},          {Digit(8), c, 0, c, r},           {Digit(9), 2 * c, 0, c, r},
        {IDC_KEY_BACK, 3 * c, 0, c, r},  {Digit(4), 0, r, c, r},           {Digit(5), c, r, c, r},
        {Digit(6), 2 * c, r, c, r},      {IDC_KEY_CANCEL, 3 * c, r, c, r}, {Digit(1), 0, 2 * r, c, r},
        {Digit(2), c, 2 * r, c, r},      {Digit(3), 2 * c, 2 * r, c, r},   {IDC_KEY_OK, 3 * c, 2 * r, c, 2 * r},
        {IDC_KEY_POINT, 0, 3 * r, c, r}, {Digit(0), c, 3 * r, c, r},       {IDC_KEY_MINUS, 2 * c, 3 * r, c, r},
    };
}

bool IsCandidateBarKey(UINT nID)
{
    return nID >= IDC_COMPOSITION && nID <= IDC_CANDIDATE_6;
}

bool IsFullKeyboardKey(UINT nID)
{
    return (nID >= IDC_KEY_A && nID <= IDC_KEY_PINYIN) || nID == IDC_KEY_BACK || nID == IDC_KEY_OK ||
           nID == IDC_KEY_CANCEL;
}

bool IsNumericKeypadKey(UINT nID)
{
    return (nID >= IDC_KEY_0 && nID <= IDC_KEY_POINT) || nID == IDC_KEY_MINUS || nID == IDC_KEY_BACK ||
           nID == IDC_KEY_OK || nID == IDC_KEY_CANCEL;
}

CString KeyCaption(UINT nID, bool bShift)
{
    if (nID >= IDC_KEY_A && nID <= IDC_KEY_Z)
        return CString(static_cast<char16_t>((bShift ? u'A' : u'a') + (nID - IDC_KEY_A)));
    if (nID == IDC_KEY_0 || (nID >= IDC_KEY_1 && nID <= IDC_KEY_9)) {
        const int digit = nID == IDC_KEY_0 ? 0 : static_cast<int>(nID - IDC_KEY_1) + 1;
        return bShift ? CString(kShiftedDigits[digit]) : CString(static_cast<char16_t>(u'0' + digit));
    }
    return CString();
}

int DigitRoomLimit(int nInputKind, int nLimit, const CString& text)
{
    std::int64_t limit = -1;
    switch (nInputKind) {
    case 1:
    case 2: {
        const int point = text.Find(u'.');
        if (point < 0) {
            limit = 14 - static_cast<std::int64_t>(nLimit);
        } else {
            const std::int64_t after = text.GetLength() - point; // the point and the decimals
            limit = after < static_cast<std::int64_t>(nLimit) + 1 ? after - nLimit + 15 : 15;
        }
        break;
    }
    case 3:
    case 4:
        limit = 18;
        break;
    default:
        return -1;
    }
    // A limit below zero would make every digit replace the last one; zero does that already.
    return limit < 0 ? 0 : static_cast<int>(limit > 0x7FFFFFFF ? 0x7FFFFFFF : limit);
}
