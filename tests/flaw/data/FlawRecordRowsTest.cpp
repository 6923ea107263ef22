// Every number of the flaw program's component file is held to its row: the
// sampling record and point of the .QFW layout, the flaw record and point,
// each walked field by field (tests/support/RecordRows.h).
#include <gtest/gtest.h>

#include <cmath>

#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawComponent.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPoint.h"
#include "flaw/data/FlawResultSet.h"
#include "platform/base/Exceptions.h"
#include "tests/support/SamplingRecordRows.h"

using namespace r8test;
using recordfields::Outside;

TEST(FlawRecordRows, SamplingRecordAndPoint)
{
    ExpectSamplingRecordsHeldByTheirRows(g_FlawLayout, 55, SamplingFreeFields(false, false),
                                         SamplingRowedFields(true, true, false), PointFreeFields(false),
                                         PointRowedFields());
}

TEST(FlawRecordRows, FlawRecord)
{
    CFlawComponent written;
    written.m_arrPoints.RemoveAll();
    recordfields::Lister lister;
    written.Fields(lister);
    std::vector<FreeField> free = {
        {0, "the number, printed"},
        {26, "the batch switch: every word has a meaning"},
        {32, "the grade, printed"},
        {274, "the start switch: every word has a meaning"},
        {288, "the specimen switch: every word has a meaning"},
    };
    for (std::size_t k = 0; k < 6; ++k)
        free.push_back({218 + 4 * k, "a critical value (a referenced one is read through its row where used)"});
    free.push_back({242, "lambda 1, result"});
    free.push_back({246, "lambda 2, result"});
    for (std::size_t k = 0; k < 6; ++k)
        free.push_back({250 + 4 * k, "mean or deviation, result"});
    for (std::size_t k = 0; k < 3; ++k)
        free.push_back({276 + 4 * k, "a start value, typed"});
    ExpectEveryRecordNumberHasARow(lister, CFlawComponent::kRecordSize, free,
                                   {
                                       {22, Outside::Shown},   // the test item
                                       {24, Outside::Damaged}, // the point count
                                       {28, Outside::Shown},   // the order
                                       {30, Outside::Damaged}, // points per line
                                       {216, Outside::Shown},  // the use-referenced word
                                   });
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
    ExpectEveryRecordNumberHasARow(
        lister, CFlawPoint::kRecordSize,
        {{8, "sound time, measured"},
         {12, "arrival time, measured"},
         {16, "velocity, from the measurement"},
         {22, "amplitude, measured"},
         {28, "frequency, measured"},
         {34, "the spacing"}},
        // The three flags, the valid and work words: a word no
        // row has reads as the record's default everywhere.
        {{20, Outside::Shown}, {26, Outside::Shown}, {32, Outside::Shown}, {38, Outside::Shown}, {40, Outside::Shown}});
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CFlawPoint loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, lister, [&](CArchive& ar) { loaded.Read(ar); }, [&](CArchive& ar) { loaded.Write(ar); });
}

// The result half's count before its component, and the set's batch switch
// and reserved block behind it.
TEST(FlawRecordRows, ResultSetAroundItsComponent)
{
    CFlawResultSet written;
    written.m_arrComponents[0].m_arrPoints.RemoveAll();
    recordfields::Lister count;
    written.Fields(count, written.m_nComponentCount);
    ExpectEveryRecordNumberHasARow(count, 2, {}, {{0, Outside::Damaged}});
    recordfields::Lister behind;
    written.FieldsBehind(behind);
    ExpectEveryRecordNumberHasARow(behind, 102, {{0, "the set's batch switch: the analysis clears it before it runs"}},
                                   {});
    TempImage image;
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar); });
    CFlawResultSet loaded;
    ExpectLoadHoldsEveryRecordRow(
        image, bytes, 0, count, [&](CArchive& ar) { loaded.Read(ar, 1); }, [&](CArchive& ar) { loaded.Write(ar); });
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
    for (int i = 0; i < 10; ++i)
        component.m_arrPoints[i].m_fVelocity = values[i];
    component.Critical(PARAM_VELOCITY, 1) = 1e30f;
    CFlawCalc().FindCriticalValues(component, PARAM_VELOCITY);
    EXPECT_LT(component.GetCritical(PARAM_VELOCITY, 1), 10.0f);
}

namespace
{

// Loads into a fresh document: the load's answer, or -1 when it threw (the
// damaged-file refusal).
int LoadFlaw(const TempImage& image, const std::string& bytes, CFlawDoc& doc)
{
    doc.NewDocument(CFlawPara());
    CReadState state;
    int result = -1;
    try {
        LoadBytes(image, bytes, [&](CArchive& ar) { result = doc.Load(ar, state); });
    } catch (CException* e) {
        e->Delete();
        return -1;
    }
    return result;
}

} // namespace

// A component opened, analysed as the program does after a load and saved,
// opens again: finite readings the file holds, however far from what an
// instrument measures, give results the reader takes back (the reader refuses
// a number that is not finite).
TEST(FlawRecordRows, ComponentOpenedAnalysedAndSavedOpensAgain)
{
    struct Case {
        const char* name;
        float soundTime, distance, amplitude, frequency; // points 2.. (0 and 1 ordinary)
        WORD valid;
    };
    const Case cases[] = {
        // A damaged card's points: valid words no row has, amplitudes whose
        // squares leave the float range (the deviation an infinity less another).
        {"amplitudes -6e35, valid word 17224", 0.0f, 0.0f, -6.0e35f, 0.0f, 17224},
        {"amplitudes at the float's end", 50.0f, 200.0f, -3.4e38f, 3.4e38f, 1},
        {"a spacing over a sound time near zero", 1.0e-38f, 3.0e38f, 80.0f, 40.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempImage image;
        CFlawDoc written;
        CFlawPara para;
        para.m_nSampleLength = 512;
        para.m_nPointsPerLine = 4;
        written.NewDocument(para);
        constexpr int kPoints = 10;
        written.GrowPointLists(kPoints, 4);
        written.CurrentSonic()->m_nPointCount = written.CurrentFlaw()->m_nPointCount = kPoints;
        for (int i = 0; i < kPoints; ++i) {
            CSonicPoint& s = written.CurrentSonic()->m_arrPoints[i];
            s.m_fSoundTime = 50.0f;
            s.m_fArrivalTime = 60.0f;
            s.m_nValid = 1;
            CFlawPoint& f = written.CurrentFlaw()->m_arrPoints[i];
            const bool ordinary = i < 2;
            f.m_fSoundTime = ordinary ? 50.0f : c.soundTime;
            f.m_fDistance = ordinary ? 200.0f : c.distance;
            f.m_fAmplitude = ordinary ? 82.5f : c.amplitude * (static_cast<float>(i % 3 + 1) / 3.0f);
            f.m_fFrequency = ordinary ? 36.0f : c.frequency;
            f.m_nValid = ordinary ? 1 : c.valid;
        }
        const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Save(ar); });
        CFlawDoc opened;
        ASSERT_EQ(LoadFlaw(image, bytes, opened), TRUE);
        opened.m_ResultSet.m_nBatchFlag = 0;
        opened.NoteUnreadPoints();
        CFlawCalc().AnalyzeComponentSet(opened.m_ResultSet);
        const CFlawComponent& analysed = *opened.CurrentFlaw();
        for (int p = 0; p < PARAM_COUNT; ++p) {
            EXPECT_TRUE(std::isfinite(analysed.GetCritical(p, 1)) && std::isfinite(analysed.GetCritical(p, 2)))
                << "parameter " << p;
            EXPECT_TRUE(std::isfinite(analysed.m_fMean[p]) && std::isfinite(analysed.m_fStdDev[p]))
                << "parameter " << p;
        }
        for (int i = 0; i < analysed.HeldPoints(); ++i)
            EXPECT_TRUE(std::isfinite(analysed.m_arrPoints[i].m_fVelocity)) << "point " << i;
        const std::string saved = StoreBytes(image, [&](CArchive& ar) { opened.Save(ar); });
        CFlawDoc again;
        EXPECT_EQ(LoadFlaw(image, saved, again), TRUE);
    }
}

// A flaw record that leaves the line length to its sampling record (0) takes
// that record's points per area; one the flaw record cannot hold refuses the
// file, since the next save would write it into a file that does not open.
TEST(FlawRecordRows, ALineLengthTakenFromTheSamplingRecordIsHeldToTheFlawRecordsRow)
{
    TempImage image;
    for (SHORT perArea : {SHORT{8}, SHORT{50}, SHORT{51}, SHORT{600}}) {
        CFlawDoc written;
        written.NewDocument(CFlawPara());
        written.CurrentFlaw()->m_nPointsPerLine = 0;
        written.CurrentSonic()->m_nPointsPerArea = perArea;
        const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Save(ar); });
        CFlawDoc opened;
        if (perArea > 50) {
            EXPECT_EQ(LoadFlaw(image, bytes, opened), -1) << perArea;
            continue;
        }
        ASSERT_EQ(LoadFlaw(image, bytes, opened), TRUE) << perArea;
        EXPECT_EQ(opened.CurrentFlaw()->m_nPointsPerLine, perArea);
        const std::string again = StoreBytes(image, [&](CArchive& ar) { opened.Save(ar); });
        CFlawDoc reopened;
        EXPECT_EQ(LoadFlaw(image, again, reopened), TRUE) << perArea << ": what was saved opens again";
    }
}
