// Test helpers: a parameter block's field list walked with the rows it names.
// Every number of the image names the row the test's own table gives its place
// (tests/support/BlockRowTables.h), or is one of the free numbers the program's
// test names with its reason; the defaults hold every row; a file holding a
// value outside a row, field by field, loads with that field back within its
// row; and so does every image of the pairs of rows' edges. A field added to a
// block without a row, named free without the test naming it, or given another
// field's row, fails here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/ParamImage.h"
#include "framework/SettingLimits.h"
#include "tests/support/BlockRowTables.h"

namespace r8test
{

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
    for (int i = 0; i < 4; ++i)
        image[f.offset + i] = static_cast<BYTE>(bits >> (8 * i));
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

// Every number of the block's list names the row the table gives its place,
// and the table names no place the list does not; the rest are the free
// numbers the test names. The defaults hold every row.
template <class Para>
void ExpectEveryNumberHeldByItsRow(const Para& defaults, const std::vector<BlockRow>& rows,
                                   const std::vector<FreeNumber>& named)
{
    const std::vector<paramimage::FieldRow> fields = defaults.FieldRows();
    ASSERT_FALSE(fields.empty());
    EXPECT_LE(fields.back().offset + fields.back().width, static_cast<std::size_t>(Para::kImageSize));
    BYTE image[Para::kImageSize];
    defaults.WriteImage(image);

    std::set<std::size_t> free, listed;
    for (const paramimage::FieldRow& f : fields) {
        if (!f.number) continue;
        EXPECT_TRUE(f.width == 2 || f.width == 4) << "offset " << f.offset;
        if (f.row == settinglimits::kFreeNumber) {
            free.insert(f.offset);
            continue;
        }
        listed.insert(f.offset);
        const BlockRow* expected = nullptr;
        for (const BlockRow& r : rows)
            if (r.offset == f.offset) expected = &r;
        if (!expected) {
            ADD_FAILURE() << "offset " << f.offset << " has row " << f.row << " in the list, none in the table";
            continue;
        }
        EXPECT_EQ(f.row, expected->row) << "offset " << f.offset << ": the list's row, the table's";
        EXPECT_EQ(f.width, expected->width) << "offset " << f.offset;
        EXPECT_TRUE(settinglimits::Holds(expected->row, BlockNumber(image, *expected)))
            << "the default at offset " << f.offset << " lies outside its row " << expected->row;
    }
    for (const BlockRow& r : rows)
        EXPECT_TRUE(listed.count(r.offset))
            << "the table's offset " << r.offset << " is no number with a row in the list";
    std::set<std::size_t> expected;
    for (const FreeNumber& n : named)
        expected.insert(n.offset);
    EXPECT_EQ(free, expected) << "a number without a row that the test does not name, or one named that has a row";
}

// The rows of the table that a loaded image's numbers lie outside ("" when none).
template <class Para> std::string RowsBroken(const Para& loaded, const std::vector<BlockRow>& rows)
{
    BYTE back[Para::kImageSize];
    loaded.WriteImage(back);
    std::string broken;
    for (const BlockRow& r : rows)
        if (!settinglimits::Holds(r.row, BlockNumber(back, r)))
            broken += " offset " + std::to_string(r.offset) + " holds " + std::to_string(BlockNumber(back, r)) +
                      " outside row " + std::to_string(r.row) + ";";
    return broken;
}

// Field by field, a file whose number lies outside its row: loaded, the field
// is back within it. Then every image of the pairs of rows' edges: loaded,
// every number lies within its row.
template <class Para, class LoadImage>
void ExpectLoadHoldsEveryRow(const Para& defaults, const std::vector<BlockRow>& rows, LoadImage load)
{
    BYTE image[Para::kImageSize];
    defaults.WriteImage(image);
    int tried = 0;
    for (const BlockRow& r : rows) {
        const paramimage::FieldRow f{r.offset, r.width, true, r.row};
        for (double value : OutsideRow(f)) {
            BYTE damaged[Para::kImageSize];
            std::memcpy(damaged, image, sizeof damaged);
            PutNumber(damaged, f, value);
            Para loaded(defaults);
            load(loaded, damaged);
            BYTE back[Para::kImageSize];
            loaded.WriteImage(back);
            EXPECT_TRUE(settinglimits::Holds(r.row, BlockNumber(back, r)))
                << "offset " << r.offset << " keeps " << value << " from the file, row " << r.row;
            ++tried;
        }
    }
    EXPECT_GT(tried, 0);
    for (const bool withinRows : {true, false}) {
        int failed = 0;
        for (const std::vector<BYTE>& pair : PairwiseImages(image, sizeof image, rows, withinRows)) {
            Para loaded(defaults);
            load(loaded, pair.data());
            const std::string broken = RowsBroken(loaded, rows);
            if (!broken.empty() && failed++ < 3) {
                std::string held;
                for (const BlockRow& r : rows)
                    held += " " + std::to_string(r.offset) + "=" + std::to_string(BlockNumber(pair.data(), r));
                ADD_FAILURE() << "a file holding" << held << " loads with" << broken;
            }
        }
        EXPECT_EQ(failed, 0) << (withinRows ? "images within the rows" : "images of every edge");
    }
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
        if (c.floatField) {
            EXPECT_EQ(loaded.*c.floatField, defaults.*c.floatField) << c.what;
        }
        if (c.wordField) {
            EXPECT_EQ(loaded.*c.wordField, defaults.*c.wordField) << c.what;
        }
    }
}

} // namespace r8test
