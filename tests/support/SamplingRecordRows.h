// Test helpers: the shared sampling record and point of a program's layout
// walked with their rows (RecordRows.h), as the program writes them.
#pragma once

#include <cstring>
#include <vector>

#include "records/SonicComponent.h"
#include "records/SonicLayout.h"
#include "tests/support/RecordRows.h"

namespace r8test
{

// A sampling record as a program starts it: offered sampling values, the
// program's distance and word, no points.
inline CSonicComponent ProgramSamplingRecord(WORD extraParam)
{
    CSonicComponent component;
    const char name[] = "GJ-1";
    component.ResetSampling({name, sizeof name, 3, 0.4f, 500, 10.0f, 1024, 1});
    component.m_fDistance = 200.0f;
    component.m_fDistance2 = 450.0f;
    component.m_nExtraParam = extraParam;
    return component;
}

inline void ExpectSamplingRecordsHeldByTheirRows(const CSonicLayout& layout, WORD extraParam,
                                                 const std::vector<FreeField>& componentFree,
                                                 const std::vector<RowedField>& componentClasses,
                                                 const std::vector<FreeField>& pointFree,
                                                 const std::vector<RowedField>& pointClasses)
{
    TempImage image;
    {
        SCOPED_TRACE("sampling record");
        CSonicComponent written = ProgramSamplingRecord(extraParam);
        recordfields::Lister lister;
        written.Fields(lister, layout);
        ExpectEveryRecordNumberHasARow(lister, CSonicComponent::kRecordSize, componentFree, componentClasses);
        const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar, layout); });
        CSonicComponent loaded;
        ExpectLoadHoldsEveryRecordRow(
            image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar, layout); },
            [&](CArchive& ar) { loaded.Write(ar, layout); });
    }
    {
        SCOPED_TRACE("point");
        CSonicPoint written;
        written.Reset(16);
        written.SetName(1, 1);
        written.m_nValid = 1;
        written.m_fSoundTime = 41.5f;
        recordfields::Lister lister;
        written.Fields(lister, layout);
        ExpectEveryRecordNumberHasARow(lister, CSonicPoint::kRecordSize, pointFree, pointClasses);
        const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar, layout, 16); });
        CSonicPoint loaded;
        ExpectLoadHoldsEveryRecordRow(
            image, bytes, 0, lister,
            [&](CArchive& ar) {
                loaded.m_nSampleCount = 16;
                loaded.Read(ar, layout);
            },
            [&](CArchive& ar) { loaded.Write(ar, layout, 16); });
    }
}

// The free numbers of the shared records, by offset.
inline std::vector<FreeField> SamplingFreeFields(bool secondDistance, bool distanceFree)
{
    std::vector<FreeField> free = {
        {0, "spare word"},
        {40, "spare double word"},
        {52, "the flaw graph's frequency switch: every word has a meaning"},
        {54, "the acquisition's onset threshold as it measured"},
        {56, "the crack grid's column switch: every word has a meaning"},
    };
    if (secondDistance) free.push_back({66, "spare word"});
    if (distanceFree) free.push_back({26, "the crack's points lie at its record's start and step"});
    return free;
}

// The classes of the sampling record's numbers with a row. The grid the points
// were measured on (points per area, distance) is the program's to refuse
// where it sizes the grid, else shown; a crack's distance is free.
inline std::vector<RowedField> SamplingRowedFields(bool gridFetched, bool distanceRowed, bool secondDistance)
{
    using recordfields::Outside;
    const Outside grid = gridFetched ? Outside::Fetched : Outside::Shown;
    std::vector<RowedField> rowed = {
        {22, Outside::Damaged}, // the point count
        {24, grid},             // points per area or line
        {30, Outside::Fetched}, // sample length
        {32, Outside::Damaged}, // buffer length
        {34, Outside::Fetched}, // interval
        {38, Outside::Shown},   // voltage
        {44, Outside::Fetched}, // zero time
        {48, Outside::Shown},   // trigger mode
        {50, Outside::Shown},   // channel
        {58, Outside::Shown},   // register 8
        {60, Outside::Shown},   // the program's word
    };
    if (distanceRowed) rowed.push_back({26, grid});
    if (secondDistance) rowed.push_back({62, Outside::Shown});
    return rowed;
}

// A point's valid word and its picked-by-hand word: marks kept as read.
inline std::vector<RowedField> PointRowedFields()
{
    return {{28, recordfields::Outside::Kept}, {78, recordfields::Outside::Kept}};
}

inline std::vector<FreeField> PointFreeFields(bool secondDistance)
{
    std::vector<FreeField> free = {
        {8, "sound time, measured"},      {12, "arrival time, measured"}, {16, "amplitude, measured"},
        {20, "frequency, measured"},      {24, "the point's spacing"},    {80, "gain code, measured"},
        {82, "onset, measured"},          {84, "peak, measured"},         {86, "pick, measured"},
        {88, "pick amplitude, measured"}, {90, "baseline, measured"},     {92, "delay, measured"},
    };
    if (secondDistance) free.push_back({38, "the point's second spacing"});
    return free;
}

} // namespace r8test
