// Where the keys go in both layouts, what they read with and without shift, and
// when a new digit replaces the last character.
#include <gtest/gtest.h>

#include <algorithm>

#include "keyboard/KeyLayout.h"
#include "keyboard/KeyboardResource.h"

namespace
{

KeyPlace Find(const std::vector<KeyPlace>& keys, UINT id)
{
    auto it = std::find_if(keys.begin(), keys.end(), [id](const KeyPlace& k) { return k.nID == id; });
    return it == keys.end() ? KeyPlace{0, -1, -1, -1, -1} : *it;
}

void ExpectPlaces(const std::vector<KeyPlace>& keys, std::initializer_list<KeyPlace> expected)
{
    for (const KeyPlace& e : expected) {
        const KeyPlace k = Find(keys, e.nID);
        EXPECT_EQ(k.x, e.x) << e.nID;
        EXPECT_EQ(k.y, e.y) << e.nID;
        EXPECT_EQ(k.cx, e.cx) << e.nID;
        EXPECT_EQ(k.cy, e.cy) << e.nID;
    }
}

UINT Letter(char c)
{
    return IDC_KEY_A + static_cast<UINT>(c - 'a');
}

} // namespace

TEST(KeyLayout, FullKeyboardInWholePixels)
{
    // 645 x 243: columns of 64 and rows of 48 pixels, the rest unused.
    const auto keys = FullKeyboardLayout(645, 243);
    ExpectPlaces(keys, {
                           {IDC_KEY_1, 0, 0, 64, 48},         {IDC_KEY_9, 512, 0, 64, 48},
                           {IDC_KEY_0, 576, 0, 64, 48},       {Letter('q'), 0, 48, 64, 48},
                           {Letter('p'), 576, 48, 64, 48},    {Letter('a'), 32, 96, 64, 48}, // half a key in
                           {Letter('l'), 544, 96, 64, 48},                                   // 64 x 8.5
                           {IDC_KEY_SHIFT, 0, 144, 64, 48},   {Letter('z'), 64, 144, 64, 48},
                           {Letter('m'), 448, 144, 64, 48},   {IDC_KEY_POINT, 512, 144, 64, 48},
                           {IDC_KEY_BACK, 576, 144, 64, 48},  {IDC_KEY_PINYIN, 0, 192, 96, 48},
                           {IDC_KEY_SPACE, 96, 192, 320, 48}, {IDC_KEY_CANCEL, 416, 192, 96, 48},
                           {IDC_KEY_OK, 512, 192, 128, 48},   {IDC_COMPOSITION, 0, 0, 128, 48},
                           {IDC_PAGE_PREV, 128, 0, 64, 48},   {IDC_CANDIDATE_1, 192, 0, 64, 48},
                           {IDC_CANDIDATE_6, 512, 0, 64, 48}, {IDC_PAGE_NEXT, 576, 0, 64, 48},
                       });
    // An odd column width: the half-key offsets and the wide keys cut to whole pixels.
    ExpectPlaces(FullKeyboardLayout(330, 100), {{Letter('a'), 16, 40, 33, 20},
                                                {Letter('s'), 49, 40, 33, 20},
                                                {IDC_KEY_PINYIN, 0, 80, 49, 20},
                                                {IDC_KEY_SPACE, 49, 80, 165, 20},
                                                {IDC_KEY_CANCEL, 214, 80, 49, 20},
                                                {IDC_KEY_OK, 264, 80, 66, 20}});
    EXPECT_EQ(Find(keys, IDC_KEY_MINUS).nID, 0u);
}

TEST(KeyLayout, NumericKeypad)
{
    const auto keys = NumericKeypadLayout(322, 201);
    EXPECT_EQ(keys.size(), 15u);
    ExpectPlaces(keys, {{IDC_KEY_1 + 6, 0, 0, 80, 50},
                        {IDC_KEY_9, 160, 0, 80, 50},
                        {IDC_KEY_BACK, 240, 0, 80, 50},
                        {IDC_KEY_1 + 3, 0, 50, 80, 50},
                        {IDC_KEY_CANCEL, 240, 50, 80, 50},
                        {IDC_KEY_1, 0, 100, 80, 50},
                        {IDC_KEY_OK, 240, 100, 80, 100},
                        {IDC_KEY_POINT, 0, 150, 80, 50},
                        {IDC_KEY_0, 80, 150, 80, 50},
                        {IDC_KEY_MINUS, 160, 150, 80, 50}});
}

TEST(KeyLayout, WhichKeysEachLayoutShows)
{
    struct Case {
        UINT id;
        bool full, numeric, bar;
    } cases[] = {
        {Letter('a'), true, false, false},     {IDC_KEY_0, true, true, false},
        {IDC_KEY_POINT, true, true, false},    {IDC_KEY_SPACE, true, false, false},
        {IDC_KEY_SHIFT, true, false, false},   {IDC_KEY_PINYIN, true, false, false},
        {IDC_KEY_MINUS, false, true, false},   {IDC_KEY_BACK, true, true, false},
        {IDC_KEY_OK, true, true, false},       {IDC_COMPOSITION, false, false, true},
        {IDC_CANDIDATE_6, false, false, true}, {IDC_PAGE_NEXT, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFullKeyboardKey(c.id), c.full) << c.id;
        EXPECT_EQ(IsNumericKeypadKey(c.id), c.numeric) << c.id;
        EXPECT_EQ(IsCandidateBarKey(c.id), c.bar) << c.id;
    }
}

TEST(KeyLayout, CaptionsWithAndWithoutShift)
{
    struct Case {
        UINT id;
        const char16_t* off;
        const char16_t* on;
    } cases[] = {
        {Letter('a'), u"a", u"A"},   {Letter('z'), u"z", u"Z"},   {IDC_KEY_1, u"1", u"!"},
        {IDC_KEY_1 + 1, u"2", u"@"}, {IDC_KEY_1 + 5, u"6", u"^"}, {IDC_KEY_1 + 6, u"7", u"&&"},
        {IDC_KEY_1 + 7, u"8", u"_"}, {IDC_KEY_9, u"9", u"-"},     {IDC_KEY_0, u"0", u"+"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCaption(c.id, false), CString(c.off)) << c.id;
        EXPECT_EQ(KeyCaption(c.id, true), CString(c.on)) << c.id;
    }
}

TEST(KeyLayout, DigitRoomLimits)
{
    struct Case {
        int kind, limit;
        const char16_t* text;
        int room;
    } cases[] = {
        {1, 2, u"1234", 12},             // no point: 14 - 2
        {2, 0, u"", 14},                 //
        {1, 2, u"123.", 14},             // one place after the point: 1 - 2 + 15
        {1, 2, u"123.4", 15},            // 2 - 2 + 15
        {1, 2, u"123.45", 15},           // two decimals typed: 15
        {1, 4, u"1.2", 13},              // 2 - 4 + 15
        {3, 0, u"12", 18},               //
        {4, 9, u"12", 18},               //
        {0, 5, u"abc", -1},              // text: no limit
        {7, 2, u"12", -1},               // other kinds: no limit
        {1, 30, u"", 0},                 // a limit below zero acts as zero
        {1, -2147483647 - 1, u"1.", 15}, // no overflow on a damaged block
        {1, 2147483647, u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigitRoomLimit(c.kind, c.limit, c.text), c.room) << c.kind << " " << c.limit;
}
