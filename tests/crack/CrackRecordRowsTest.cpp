// Every number of the crack program's component file is held to its row: the
// sampling record and point of the .QCW layout, the result header, a crack
// record and point, each walked field by field (tests/support/RecordRows.h).
#include <gtest/gtest.h>

#include "crack/data/CrackRecords.h"
#include "tests/support/SamplingRecordRows.h"

using namespace r8test;
using recordfields::Outside;

TEST(CrackRecordRows, SamplingRecordAndPoint)
{
    // The shared helpers check the sampling record and point against g_CrackLayout; the boolean
    // arguments select which free and rowed field lists apply.
    ExpectSamplingRecordsHeldByTheirRows(g_CrackLayout, 55, SamplingFreeFields(false, true),
                                         SamplingRowedFields(false, false, false), PointFreeFields(false),
                                         PointRowedFields());
}

TEST(CrackRecordRows, ResultHeader)
{
    CCrackResultHeader written;
    written.Reset();
    recordfields::Lister lister;
    // Reset gives the header its default values before Fields lists each stored number with its
    // offset.
    written.Fields(lister, written.m_nCount);
    // The numbers at 2, 6 and 10 hold fit results and need no row, and a count at offset 0 outside
    // its range marks the record as damaged.
    ExpectEveryRecordNumberHasARow(lister, CCrackResultHeader::kRecordSize,
                                   {{2, "intercept, result"}, {6, "slope, result"}, {10, "correlation, result"}},
                                   {{0, Outside::Damaged}});
    TempImage image;
    // The header is written, read back and written again; the second set of bytes must match the
    // first, so every listed number survives a load.
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CCrackResultHeader loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar); }, [&](CArchive& ar) { loaded.Write(ar); });
}

TEST(CrackRecordRows, CrackRecord)
{
    CCrackRecord written;
    const char component[] = "GJ-1";
    // sizeof component counts the terminator, so five bytes are passed for "GJ-1"; the start and
    // step are 100 and 50.
    written.InitNonCrossRecord(component, sizeof component, 100.0f, 50.0f, 0);
    recordfields::Lister lister;
    written.Fields(lister);
    // Out-of-range values take one of two paths: a bad point count, start or step marks the record
    // as damaged, while the ordinary and manual words are kept as read.
    ExpectEveryRecordNumberHasARow(lister, CCrackRecord::kRecordSize,
                                   {{0, "the kind: nothing reads it"},
                                    {72, "the largest point count: nothing reads it"},
                                    {270, "the phase depth, result"},
                                    {274, "the crack depth, result"}},
                                   {
                                       {256, Outside::Damaged}, // the point count
                                       {258, Outside::Kept},    // the ordinary word
                                       {260, Outside::Damaged}, // the start
                                       {264, Outside::Damaged}, // the step
                                       {268, Outside::Kept},    // the manual word
                                   });
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CCrackRecord loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar); }, [&](CArchive& ar) { loaded.Write(ar); });
}

TEST(CrackRecordRows, CrackPoint)
{
    CCrackPoint written;
    recordfields::Lister lister;
    written.Fields(lister);
    // The phase, marker and valid words at 20, 22 and 24 are kept as read when out of range; time,
    // raw time, spacing and depth need no row.
    ExpectEveryRecordNumberHasARow(
        lister, CCrackPoint::kRecordSize,
        {{8, "time, measured"}, {12, "raw time, measured"}, {16, "the spacing"}, {26, "the depth, result"}},
        {{20, Outside::Kept}, {22, Outside::Kept}, {24, Outside::Kept}}); // phase, marker, valid
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CCrackPoint loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar); }, [&](CArchive& ar) { loaded.Write(ar); });
}
