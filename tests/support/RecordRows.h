// Test helpers: a data file's record walked with the rows its field list
// names. The list covers the record's fixed part exactly; every number names
// its row, or is one of the free numbers the test names with its reason; what
// a value outside a row does (its class) is the one the test's own table
// gives for that field; and a record as the program writes it, with one number
// at a time put outside its row in the written bytes, is refused as damaged (a
// row every read refuses) or read and written back byte for byte (a row the
// program's fetch refuses, one shown as the record's default, a point's mark). A field added to a record without a row,
// named free without the test naming it, or whose class differs from the test's table, fails here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/SettingRows.h"
#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "tests/strength/data/RecordBytes.h"

namespace r8test
{

// Offset of each free number of a record's fixed part, with why it is free.
struct FreeField {
    std::size_t offset;
    const char* why;
};

// Offset of each number of a record's fixed part that names a row, with what
// a value outside that row does. The test's own table: the class is not taken
// from the list it checks.
struct RowedField {
    std::size_t offset;
    recordfields::Outside outside;
};

inline const char* ClassName(recordfields::Outside outside)
{
    switch (outside) {
    case recordfields::Outside::Damaged:
        return "damaged";
    case recordfields::Outside::Fetched:
        return "fetched";
    case recordfields::Outside::Shown:
        return "shown";
    case recordfields::Outside::Kept:
        return "kept";
    }
    return "?";
}

inline double FieldValue(const std::string& bytes, std::size_t at, const recordfields::Field& f)
{
    const std::size_t o = at + f.offset;
    if (f.isFloat) return F32(bytes, o);
    if (f.width == 4) return U32(bytes, o);
    return f.isSigned ? S16(bytes, o) : U16(bytes, o);
}

inline void PutFieldValue(std::string& bytes, std::size_t at, const recordfields::Field& f, double value)
{
    const std::size_t o = at + f.offset;
    if (f.isFloat) return PutF32(bytes, o, static_cast<float>(value));
    if (f.width == 4) {
        const auto v = static_cast<std::uint32_t>(value);
        PutU16(bytes, o, v & 0xFFFF);
        PutU16(bytes, o + 2, v >> 16);
        return;
    }
    PutU16(bytes, o, static_cast<unsigned>(static_cast<int>(value)) & 0xFFFF);
}

// Values a damaged or edited file may hold in the field that lie outside its row.
inline std::vector<double> OutsideRecordRow(const recordfields::Field& f)
{
    const settinglimits::Limit& l = settinglimits::LimitOf(f.row);
    std::vector<double> tried = f.isFloat ? std::vector<double>{-500, -1e30, 1e30, 0, 0.3, 7, 1e-7}
                                          : std::vector<double>{-1, 0, 1, 2, 3, 5, 7, 9, 20, 32, 55, 60000};
    tried.push_back(l.low - 1);
    tried.push_back(l.high + 1);
    std::vector<double> outside;
    for (double v : tried) {
        double held = v;
        if (f.isFloat) {
            held = static_cast<double>(static_cast<float>(v));
        } else if (f.width == 2) {
            if (f.isSigned && (v < -32768 || v > 32767)) continue;
            if (!f.isSigned && (v < 0 || v > 65535)) continue;
        } else if (v < 0) {
            continue;
        }
        if (!settinglimits::Holds(f.row, held)) outside.push_back(held);
    }
    return outside;
}

// The fields of a record's fixed part: they cover `size` bytes, every number
// names its row or is named free by the test, and every number with a row has
// the class the test's table gives it.
inline void ExpectEveryRecordNumberHasARow(const recordfields::Lister& lister, std::size_t size,
                                           const std::vector<FreeField>& named, const std::vector<RowedField>& classes)
{
    EXPECT_EQ(lister.Size(), size) << "the list covers the record's fixed part";
    std::set<std::size_t> free;
    std::map<std::size_t, std::string> listed;
    for (const recordfields::Field& f : lister.m_fields) {
        if (!f.number) continue;
        EXPECT_TRUE(f.width == 2 || f.width == 4) << "offset " << f.offset;
        if (f.row == settinglimits::kFreeNumber)
            free.insert(f.offset);
        else
            listed[f.offset] = ClassName(f.outside);
    }
    std::set<std::size_t> expected;
    for (const FreeField& n : named)
        expected.insert(n.offset);
    EXPECT_EQ(free, expected) << "a number without a row that the test does not name, or one named that has a row";
    std::map<std::size_t, std::string> expectedClasses;
    for (const RowedField& r : classes)
        expectedClasses[r.offset] = ClassName(r.outside);
    EXPECT_EQ(listed, expectedClasses) << "offset -> class: what a value outside its row does, field by field";
}

// `written`: a file as the program writes it, the record's fixed part at
// offset `at`. Field by field, a value outside the row: a row that refuses
// the file makes `load` throw the damaged-file error; a shown one loads, and
// `store` of what was loaded gives the bytes back.
inline void ExpectLoadHoldsEveryRecordRow(const TempImage& image, const std::string& written, std::size_t at,
                                          const recordfields::Lister& lister,
                                          const std::function<void(CArchive&)>& load,
                                          const std::function<void(CArchive&)>& store)
{
    int tried = 0;
    for (const recordfields::Field& f : lister.m_fields) {
        if (!f.number || f.row == settinglimits::kFreeNumber) continue;
        for (double value : OutsideRecordRow(f)) {
            SCOPED_TRACE(testing::Message() << "offset " << f.offset << " value " << value << " row " << f.row);
            std::string bytes = written;
            PutFieldValue(bytes, at, f, value);
            int cause = -1;
            try {
                LoadBytes(image, bytes, load);
            } catch (CArchiveException* e) {
                cause = e->m_cause;
                e->Delete();
            }
            if (f.outside == recordfields::Outside::Damaged) {
                EXPECT_EQ(cause, CArchiveException::badIndex) << "refused as damaged";
            } else {
                ASSERT_EQ(cause, -1) << "the record is read";
                // Also a row the program's fetch refuses, and one the reader
                // takes as another value (a sample length above the buffer
                // as the buffer's): what the record read, it writes.
                EXPECT_EQ(StoreBytes(image, store), bytes) << "kept byte for byte";
            }
            ++tried;
        }
    }
    EXPECT_GT(tried, 0);
}

} // namespace r8test
