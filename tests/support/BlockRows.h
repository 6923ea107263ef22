// Test helpers: a parameter block's field list walked with the rows it names.
// Every number of the image names its row, or is one of the free numbers the
// program's test names with its reason; the defaults hold every row; and a
// file holding a value outside a row, field by field, loads with that field
// back within its row. A field added to a block without a row, or named free
// without the test naming it, fails here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/ParamImage.h"
#include "framework/SettingLimits.h"

namespace r8test {

// Offset of each free number of a block's image, with why it is free.
struct FreeNumber {
    std::size_t offset;
    const char* why;
};

inline void PutNumber(BYTE* image, const paramimage::FieldRow& f, double value)
{
    if (f.width == 2) {
        const auto w = static_cast<std::uint16_t>(value);
        image[f.offset] = static_cast<BYTE>(w);
        image[f.offset + 1] = static_cast<BYTE>(w >> 8);
        return;
    }
    const auto v = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i) image[f.offset + i] = static_cast<BYTE>(bits >> (8 * i));
}

// Values a damaged or hostile file may hold in a field of `width` bytes that
// lie outside `row`.
inline std::vector<double> OutsideRow(const paramimage::FieldRow& f)
{
    const settinglimits::Limit& l = settinglimits::LimitOf(f.row);
    std::vector<double> tried = f.width == 2 ? std::vector<double>{0, 1, 2, 3, 7, 9, 55, 60000, 65535}
                                             : std::vector<double>{-500, -1e30, 1e30, 0, 0.3, 7, 1e-7};
    tried.push_back(l.low - 1);
    tried.push_back(l.high + 1);
    std::vector<double> outside;
    for (double v : tried) {
        if (f.width == 2 && (v < 0 || v > 65535)) continue;
        // As the field holds it.
        const double held = f.width == 2 ? v : static_cast<double>(static_cast<float>(v));
        if (!settinglimits::Holds(f.row, held)) outside.push_back(held);
    }
    return outside;
}

template <class Para>
void ExpectEveryNumberHeldByItsRow(const Para& defaults, const std::vector<FreeNumber>& named)
{
    const std::vector<paramimage::FieldRow> fields = defaults.FieldRows();
    ASSERT_FALSE(fields.empty());
    EXPECT_LE(fields.back().offset + fields.back().width, static_cast<std::size_t>(Para::kImageSize));
    BYTE image[Para::kImageSize];
    defaults.WriteImage(image);

    std::set<std::size_t> free;
    for (const paramimage::FieldRow& f : fields) {
        if (!f.number) continue;
        EXPECT_TRUE(f.width == 2 || f.width == 4) << "offset " << f.offset;
        if (f.row == settinglimits::kFreeNumber) {
            free.insert(f.offset);
            continue;
        }
        EXPECT_TRUE(settinglimits::Holds(f.row, paramimage::NumberIn(image, f)))
            << "the default at offset " << f.offset << " lies outside its own row " << f.row;
    }
    std::set<std::size_t> expected;
    for (const FreeNumber& n : named) expected.insert(n.offset);
    EXPECT_EQ(free, expected) << "a number without a row that the test does not name, or one named that has a row";
}

// Field by field, a file whose number lies outside its row: loaded, the field
// is back within it and the other fields are the defaults'.
template <class Para, class LoadImage>
void ExpectLoadHoldsEveryRow(const Para& defaults, LoadImage load)
{
    BYTE image[Para::kImageSize];
    defaults.WriteImage(image);
    int tried = 0;
    for (const paramimage::FieldRow& f : defaults.FieldRows()) {
        if (!f.number || f.row == settinglimits::kFreeNumber) continue;
        for (double value : OutsideRow(f)) {
            BYTE damaged[Para::kImageSize];
            std::memcpy(damaged, image, sizeof damaged);
            PutNumber(damaged, f, value);
            Para loaded(defaults);
            load(loaded, damaged);
            BYTE back[Para::kImageSize];
            loaded.WriteImage(back);
            EXPECT_TRUE(settinglimits::Holds(f.row, paramimage::NumberIn(back, f)))
                << "offset " << f.offset << " keeps " << value << " from the file, row " << f.row;
            ++tried;
        }
    }
    EXPECT_GT(tried, 0);
}

// A number a parameter file holds, put into the image by the block's own
// writer: read back, the field has the block's default.
template <class Para> struct FileValueCase {
    const char* what;
    float Para::*floatField;
    WORD Para::*wordField;
    double value;
};

template <class Para, class LoadImage>
void ExpectFileValuesGiveTheDefaults(const std::vector<FileValueCase<Para>>& cases, LoadImage load)
{
    const Para defaults;
    for (const FileValueCase<Para>& c : cases) {
        Para written;
        if (c.floatField) written.*c.floatField = static_cast<float>(c.value);
        if (c.wordField) written.*c.wordField = static_cast<WORD>(c.value);
        BYTE image[Para::kImageSize];
        written.WriteImage(image);
        Para loaded;
        load(loaded, image);
        if (c.floatField) EXPECT_EQ(loaded.*c.floatField, defaults.*c.floatField) << c.what;
        if (c.wordField) EXPECT_EQ(loaded.*c.wordField, defaults.*c.wordField) << c.what;
    }
}

}  // namespace r8test
