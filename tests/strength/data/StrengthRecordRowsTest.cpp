// Every number of the strength program's component file is held to its row:
// the file header, the sampling record and point of the .QSW layout, the curve
// record, the strength record and a test area, each walked field by field
// (tests/support/RecordRows.h).
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "framework/SettingLimits.h"
#include "records/SonicHeader.h"
#include "strength/data/CurveRecord.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/StrengthCalc.h"
#include "strength/data/StrengthComponent.h"
#include "strength/data/TestArea.h"
#include "strength/data/TestPara.h"
#include "tests/support/SamplingRecordRows.h"

using namespace r8test;
using recordfields::Outside;

TEST(StrengthRecordRows, SamplingRecordAndPoint)
{
    // One call walks the sampling record and its point in the strength layout from offset 0. The
    // flag arguments choose which of their fields the helpers list as free and which as rowed.
    ExpectSamplingRecordsHeldByTheirRows(g_StrengthLayout, 0, SamplingFreeFields(true, false),
                                         SamplingRowedFields(true, true, true), PointFreeFields(true),
                                         PointRowedFields());
}

// The header the three programs' files begin with, in each program's layout.
TEST(StrengthRecordRows, FileHeaderOfEachLayout)
{
    // The same header record is checked in all three layouts. SCOPED_TRACE tags each failure with
    // that layout's initial magic, so a failure names the layout it came from.
    for (const CSonicLayout* layout : {&g_StrengthLayout, &g_FlawLayout, &g_CrackLayout}) {
        SCOPED_TRACE(layout->szInitialMagic);
        CSonicHeader written(*layout);
        const char project[] = "SITE";
        const char date[] = "2012-01-01";
        // The lengths are sizeof values, so each one counts the terminating NUL: 5 bytes for the
        // project and 11 for the date.
        written.InitForNewFile(*layout, project, sizeof project, date, sizeof date);
        recordfields::Lister lister;
        // The header lists its own numbers here. The check below then holds each one against
        // kRecordSize. Offsets 20, 1066, 1068 and 1070 are free, each with its reason, and offset
        // 22 is rowed as Damaged.
        written.Fields(lister);
        ExpectEveryRecordNumberHasARow(
            lister, CSonicHeader::kRecordSize,
            {
                {20, "the file type: each program writes its own, and a read one selects nothing"},
                {1066, "the backup flag: no reader reads a backup array, no program writes one"},
                {1068, "the amplitudes' formula: every word names one (0 the older, any other the acquisition's)"},
                {1070, "the marker: written as 1 whatever was read"},
            },
            {{22, Outside::Damaged}}); // the component count
        // The header is written into a temporary image. It is then read back into a fresh header
        // and written again, so the load check can compare every listed row against the stored
        // bytes.
        TempImage image;
        const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar, *layout); });
        CSonicHeader loaded(*layout);
        // Each layout gets a fresh read state, so nothing read in one pass carries into the next.
        CReadState state;
        ExpectLoadHoldsEveryRecordRow(
            image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar, *layout, state); },
            [&](CArchive& ar) { loaded.Write(ar, *layout); });
    }
}

// The curve record: every number of the curve is kept as the file holds it
// and shown and evaluated as one curve (CurveNoRowHasIsShownAndEvaluated...).
TEST(StrengthRecordRows, CurveRecord)
{
    // A default CTestPara seeds the curve, so the listed numbers are those of a freshly reset
    // record.
    CTestPara block;
    CCurveRecord written;
    written.ResetFromParams(block);
    recordfields::Lister lister;
    written.Fields(lister);
    // The free offsets need only a reason. The rowed offsets (type, rule, coefficients A to D,
    // confidence, outlier level) are marked Shown, so a value outside their rows must still load
    // and be shown.
    ExpectEveryRecordNumberHasARow(lister, CCurveRecord::kRecordSize,
                                   {
                                       {0, "the document's components: it holds one, nothing reads the word"},
                                       {2, "spare word"},
                                       {6, "every word has a meaning: 2 raises the Shandong rule's upper limit"},
                                       {46, "the cores announced: every count has a meaning, below 1 none"},
                                       {48, "core factor, result"},
                                       {52, "core basis, result"},
                                       {54, "core amount, result"},
                                       {62, "spare float"},
                                       {68, "spare word"},
                                       {102, "cleared by every calculation"},
                                       {104, "outlier mean, result"},
                                       {108, "outlier deviation, result"},
                                       {112, "spare float"},
                                       {116, "spare float"},
                                       {120, "spare float"},
                                       {124, "spare word"},
                                   },
                                   {
                                       {4, Outside::Shown},  // the type
                                       {8, Outside::Shown},  // the rule
                                       {30, Outside::Shown}, // coefficient A
                                       {34, Outside::Shown}, // B
                                       {38, Outside::Shown}, // C
                                       {42, Outside::Shown}, // D
                                       {58, Outside::Shown}, // confidence
                                       {66, Outside::Shown}, // outlier level
                                   });
    // The round trip reads at kCoreSettingsVersion, the version under which the core and outlier
    // fields are taken from the file.
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CCurveRecord loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar, CCurveRecord::kCoreSettingsVersion); },
        [&](CArchive& ar) { loaded.Write(ar); });

    // A record of the old format carries other things where the core and
    // outlier settings lie: passed over whatever they are, no number too.
    std::string old = bytes;
    // Offsets 54, 58 and 66 (core amount, confidence, outlier level) are filled with NaN, infinity
    // and 9. This proves that a version-0 read never takes them.
    PutF32(old, 54, std::numeric_limits<float>::quiet_NaN());
    PutF32(old, 58, std::numeric_limits<float>::infinity());
    PutU16(old, 66, 9);
    // Reading as version 0 must yield the fixed settings instead: core amount 0, confidence 0.95
    // and outlier level 0.
    LoadBytes(image, old, [&](CArchive& ar) { loaded.Read(ar, 0); });
    EXPECT_EQ(loaded.m_fCoreAmount, 0.0f);
    EXPECT_EQ(loaded.m_fConfidence, 0.95f);
    EXPECT_EQ(loaded.m_nOutlierLevel, 0);
    recordfields::Lister oldLister;
    // Even when listed under version 0, the fields still cover the full kRecordSize bytes, so the
    // field walk matches the record length whatever the version.
    loaded.Fields(oldLister, 0);
    EXPECT_EQ(oldLister.Size(), static_cast<std::size_t>(CCurveRecord::kRecordSize));
}

TEST(StrengthRecordRows, StrengthRecord)
{
    // A default-constructed component is listed as it stands. Its area count is used below as a
    // rowed field (offset 318, Damaged).
    CStrengthComponent written;
    recordfields::Lister lister;
    written.Fields(lister);
    // Spare words, the selector at 58, the table column at 160 and the result fields from 384
    // onward need only a reason. Grade, angles, surfaces, velocity fields and L1/L2 must load as
    // shown.
    ExpectEveryRecordNumberHasARow(lister, CStrengthComponent::kRecordSize,
                                   {
                                       {0, "spare word"},
                                       {2, "spare word"},
                                       {58, "the velocity step's selector: the correction takes every value"},
                                       {160, "the distance table's column: the calculation holds it itself"},
                                       {328, "spare word"},
                                       {330, "spare word"},
                                       {332, "spare word"},
                                       {384, "mean carbonation, result"},
                                       {388, "mean strength, result"},
                                       {392, "deviation, result"},
                                       {396, "least strength, result"},
                                       {400, "estimate, result"},
                                       {404, "spare word"},
                                       {406, "estimate by statistics, result"},
                                       {410, "estimate by the least, result"},
                                   },
                                   {
                                       {24, Outside::Shown},    // grade
                                       {312, Outside::Shown},   // velocity correction
                                       {314, Outside::Shown},   // velocity factor
                                       {318, Outside::Damaged}, // the area count
                                       {320, Outside::Shown},   // angle
                                       {322, Outside::Shown},   // surface
                                       {324, Outside::Shown},   // second angle
                                       {326, Outside::Shown},   // second surface
                                       {334, Outside::Shown},   // L1
                                       {336, Outside::Shown},   // L2
                                   });
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CStrengthComponent loaded;
    // The component is read as version 1 with kMaxAreaSlots slots per area.
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar, 1, kMaxAreaSlots); },
        [&](CArchive& ar) { loaded.Write(ar); });
}

TEST(StrengthRecordRows, TestArea)
{
    // The slot count changes the area's layout, so the row check runs for both the widest area and
    // a five-slot one.
    for (int slots : {kMaxAreaSlots, 5}) {
        SCOPED_TRACE(slots);
        CTestArea written(slots);
        written.m_nAreaNo = 1;
        recordfields::Lister lister;
        written.Fields(lister);
        // Everything but the valid words is measured, typed or a result.
        std::vector<FreeField> free = {{0, "the area's number, a label"}};
        // The 2*slots time floats start at offset 2 in 4-byte steps. For 5 slots they occupy
        // offsets 2 to 38.
        for (int k = 0; k < 2 * slots; ++k)
            free.push_back({2 + 4 * static_cast<std::size_t>(k), "a slot's time"});
        // The readings start after the times (8 bytes per slot) and the valid words (2 bytes per
        // slot). For 5 slots this gives 2 + 50 = 52.
        const std::size_t readings = 2 + 10 * static_cast<std::size_t>(slots);
        free.push_back({readings, "the distance"});
        // The 16 rebound words follow the 4-byte distance, and the 15 floats follow those 32
        // bytes. For 5 slots the rebounds sit at 56 to 86 and the floats at 88 to 144.
        for (std::size_t k = 0; k < 16; ++k)
            free.push_back({readings + 4 + 2 * k, "a rebound reading"});
        for (std::size_t k = 0; k < 15; ++k)
            free.push_back({readings + 36 + 4 * k, "a typed reading or a result"});
        // The slots' valid words: marks kept as read.
        std::vector<RowedField> valid;
        // Each valid word sits after all the times, at 2 + 8*slots + 2k. For 5 slots that is 42,
        // 44, ..., 50, and each one is rowed as Kept.
        for (int k = 0; k < slots; ++k)
            valid.push_back({2 + 8 * static_cast<std::size_t>(slots) + 2 * static_cast<std::size_t>(k), Outside::Kept});
        ExpectEveryRecordNumberHasARow(lister, static_cast<std::size_t>(CTestArea::RecordSize(slots)), free, valid);
        TempImage image;
        const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
        CTestArea loaded(slots);
        ExpectLoadHoldsEveryRecordRow(
            image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar); }, [&](CArchive& ar) { loaded.Write(ar); });
    }
}

// An angle, grade or velocity factor no row has: the component keeps it and
// the settings show the component's default (0 degrees, C20, 1). The
// evaluation takes the same (StrengthRebound.MiddleTenTypedValueAndCorrections
// and StrengthVelocity.FactorAndSecondDistanceOfRuleEleven, where the angle
// table is loaded), so that Para. -> OK computes nothing new.
TEST(StrengthRecordRows, ValuesNoRowHasAreShownAndEvaluatedAsTheDefault)
{
    // A new document built from a default block supplies the component whose values are then set
    // outside their rows.
    CProjectDoc doc;
    CTestPara block;
    doc.NewDocument(block);
    CStrengthComponent& strength = doc.m_StrengthData.m_Component;
    // An angle of 20, a grade of 32 and a velocity factor of 1e30 match no row of the settings,
    // and the velocity correction is switched on.
    strength.m_nAngle = 20;
    strength.m_nGrade = 32;
    strength.m_fVelocityFactor = 1e30f;
    strength.m_bVelocityCorr = 1;
    // The settings start from other values (index 0 and factor 2), so the expectations below show
    // that the fetch overwrote them.
    CTestPara para;
    para.m_nAngleIndex = 0;
    para.m_nGradeIndex = 0;
    para.m_fVelocityFactor = 2.0f;
    // The fetch for component "GJ-1" returns 1. It maps the unrowed values to the defaults' rows:
    // angle index 4, grade index 2 and factor 1.
    ASSERT_EQ(para.FetchFromDocument(&doc, u"GJ-1"), 1);
    EXPECT_EQ(para.m_nAngleIndex, 4) << "shown as 0 degrees";
    EXPECT_EQ(para.m_nGradeIndex, 2) << "shown as C20";
    EXPECT_EQ(para.m_fVelocityFactor, 1.0f) << "shown as 1";
    // Fetching only reads the component; the out-of-row values stay in it unchanged.
    EXPECT_EQ(strength.m_nAngle, 20) << "the component keeps its values";
    EXPECT_EQ(strength.m_nGrade, 32);
    EXPECT_EQ(strength.m_fVelocityFactor, 1e30f);
}
