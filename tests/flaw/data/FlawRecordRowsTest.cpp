// Every number of the flaw program's component file is held to its row: the
// sampling record and point of the .QFW layout, the flaw record and point,
// each walked field by field (tests/support/RecordRows.h).
#include <gtest/gtest.h>

#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawComponent.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPoint.h"
#include "tests/support/SamplingRecordRows.h"

using namespace r8test;

TEST(FlawRecordRows, SamplingRecordAndPoint)
{
    ExpectSamplingRecordsHeldByTheirRows(g_FlawLayout, 55, SamplingFreeFields(false, false), PointFreeFields(false));
}

TEST(FlawRecordRows, FlawRecord)
{
    CFlawComponent written;
    written.m_arrPoints.RemoveAll();
    recordfields::Lister lister;
    written.Fields(lister);
    std::vector<FreeField> free = {
        {0, "the number, printed"}, {26, "the batch switch: every word has a meaning"}, {32, "the grade, printed"},
        {274, "the start switch: every word has a meaning"}, {288, "the specimen switch: every word has a meaning"},
    };
    for (std::size_t k = 0; k < 6; ++k) free.push_back({218 + 4 * k, "a critical value (referenced ones: the fetch)"});
    free.push_back({242, "lambda 1, result"});
    free.push_back({246, "lambda 2, result"});
    for (std::size_t k = 0; k < 6; ++k) free.push_back({250 + 4 * k, "mean or deviation, result"});
    for (std::size_t k = 0; k < 3; ++k) free.push_back({276 + 4 * k, "a start value, typed"});
    ExpectEveryRecordNumberHasARow(lister, CFlawComponent::kRecordSize, free);
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CFlawComponent loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar); }, [&](CArchive& ar) { loaded.Write(ar); });
}

TEST(FlawRecordRows, FlawPoint)
{
    CFlawPoint written;
    recordfields::Lister lister;
    written.Fields(lister);
    ExpectEveryRecordNumberHasARow(lister, CFlawPoint::kRecordSize,
                                   {{8, "sound time, measured"},
                                    {12, "arrival time, measured"},
                                    {16, "velocity, from the measurement"},
                                    {22, "amplitude, measured"},
                                    {28, "frequency, measured"},
                                    {34, "the spacing"}});
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CFlawPoint loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar); }, [&](CArchive& ar) { loaded.Write(ar); });
}

// A use-referenced word, order or test item no row has: the component keeps
// it, the settings show the component's default (computed values, rows; an
// item above the steel tube as the report prints it) and the analysis takes
// the same.
TEST(FlawRecordRows, WordsNoRowHasAreShownAndEvaluatedAsTheDefault)
{
    CFlawDoc doc;
    doc.NewDocument(CFlawPara());
    CFlawComponent& flaw = *doc.CurrentFlaw();
    flaw.m_nUseReferenced = 7;
    flaw.m_nOrder = 9;
    flaw.m_nTestItem = 5;
    flaw.Critical(PARAM_VELOCITY, 1) = 1e30f;
    CFlawPara para;
    para.m_nUseReferenced = 1;
    para.m_nOrder = ORDER_COLUMNS;
    para.m_nTestItem = TEST_ITEM_JOINT_SURFACE;
    ASSERT_EQ(para.FetchFromDocument(&doc, u"x"), 1);
    EXPECT_EQ(para.m_nUseReferenced, 0) << "shown as computed";
    EXPECT_EQ(para.m_nOrder, ORDER_ROWS);
    EXPECT_EQ(para.m_nTestItem, TEST_ITEM_STEEL_TUBE) << "as the report prints it";
    EXPECT_EQ(flaw.m_nUseReferenced, 7) << "the component keeps its word";

    // Evaluated as shown: the critical values are computed, not the 1e30 held.
    CFlawComponent component;
    component.m_nUseReferenced = 7;
    component.m_nPointsPerLine = 5;
    const float values[] = {4.5f, 4.4f, 4.4f, 4.3f, 4.3f, 4.2f, 4.2f, 4.1f, 3.0f, 2.5f};
    component.m_arrPoints.SetSize(10);
    component.m_nPointCount = 10;
    for (int i = 0; i < 10; ++i) component.m_arrPoints[i].m_fVelocity = values[i];
    component.Critical(PARAM_VELOCITY, 1) = 1e30f;
    CFlawCalc().FindCriticalValues(component, PARAM_VELOCITY);
    EXPECT_LT(component.GetCritical(PARAM_VELOCITY, 1), 10.0f);
}
