// Every number of the strength program's component file is held to its row:
// the sampling record and point of the .QSW layout, the strength record and
// a test area, each walked field by field (tests/support/RecordRows.h).
#include <gtest/gtest.h>

#include <cstring>

#include "framework/SettingLimits.h"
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
    ExpectSamplingRecordsHeldByTheirRows(g_StrengthLayout, 0, SamplingFreeFields(true, false),
                                         SamplingRowedFields(true, true, true), PointFreeFields(true),
                                         PointRowedFields());
}

TEST(StrengthRecordRows, StrengthRecord)
{
    CStrengthComponent written;
    recordfields::Lister lister;
    written.Fields(lister);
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
                                       {24, Outside::Shown},     // grade
                                       {312, Outside::Shown},    // velocity correction
                                       {314, Outside::Shown},    // velocity factor
                                       {318, Outside::Damaged},  // the area count
                                       {320, Outside::Shown},    // angle
                                       {322, Outside::Shown},    // surface
                                       {324, Outside::Shown},    // second angle
                                       {326, Outside::Shown},    // second surface
                                       {334, Outside::Shown},    // L1
                                       {336, Outside::Shown},    // L2
                                   });
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CStrengthComponent loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar, 1, kMaxAreaSlots); },
        [&](CArchive& ar) { loaded.Write(ar); });
}

TEST(StrengthRecordRows, TestArea)
{
    for (int slots : {kMaxAreaSlots, 5}) {
        SCOPED_TRACE(slots);
        CTestArea written(slots);
        written.m_nAreaNo = 1;
        recordfields::Lister lister;
        written.Fields(lister);
        // Everything but the valid words is measured, typed or a result.
        std::vector<FreeField> free = {{0, "the area's number, a label"}};
        for (int k = 0; k < 2 * slots; ++k) free.push_back({2 + 4 * static_cast<std::size_t>(k), "a slot's time"});
        const std::size_t readings = 2 + 10 * static_cast<std::size_t>(slots);
        free.push_back({readings, "the distance"});
        for (std::size_t k = 0; k < 16; ++k) free.push_back({readings + 4 + 2 * k, "a rebound reading"});
        for (std::size_t k = 0; k < 15; ++k) free.push_back({readings + 36 + 4 * k, "a typed reading or a result"});
        // The slots' valid words: marks kept as read.
        std::vector<RowedField> valid;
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
    CProjectDoc doc;
    CTestPara block;
    doc.NewDocument(block);
    CStrengthComponent& strength = doc.m_StrengthData.m_Component;
    strength.m_nAngle = 20;
    strength.m_nGrade = 32;
    strength.m_fVelocityFactor = 1e30f;
    strength.m_bVelocityCorr = 1;
    CTestPara para;
    para.m_nAngleIndex = 0;
    para.m_nGradeIndex = 0;
    para.m_fVelocityFactor = 2.0f;
    ASSERT_EQ(para.FetchFromDocument(&doc, u"GJ-1"), 1);
    EXPECT_EQ(para.m_nAngleIndex, 4) << "shown as 0 degrees";
    EXPECT_EQ(para.m_nGradeIndex, 2) << "shown as C20";
    EXPECT_EQ(para.m_fVelocityFactor, 1.0f) << "shown as 1";
    EXPECT_EQ(strength.m_nAngle, 20) << "the component keeps its values";
    EXPECT_EQ(strength.m_nGrade, 32);
    EXPECT_EQ(strength.m_fVelocityFactor, 1e30f);
}
