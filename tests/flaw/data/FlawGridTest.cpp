// The measuring grid: which point sits in which cell, for every measuring order;
// and the component's queries and renumbering over its points.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawComponent.h"
#include "flaw/data/FlawResultSet.h"

namespace
{

CFlawComponent MakeComponent(int points, int perLine, WORD order)
{
    CFlawComponent component;
    component.m_arrPoints.SetSize(points);
    component.m_nPointCount = static_cast<SHORT>(points);
    component.m_nPointsPerLine = static_cast<WORD>(perLine);
    component.m_nOrder = order;
    return component;
}

struct GridCase {
    int points;
    int perLine;
    WORD order;
    int rows;
    int columns;
    std::vector<int> cells; // row by row
};

} // namespace

TEST(FlawGrid, CellsFollowTheMeasuringOrder)
{
    const GridCase cases[] = {
        {7, 3, ORDER_ROWS, 2, 3, {0, 1, 2, 3, 4, 5}},
        {10, 4, ORDER_SERPENTINE_ROWS, 2, 4, {0, 1, 2, 3, 7, 6, 5, 4}},
        {9, 4, ORDER_COLUMNS, 4, 2, {0, 4, 1, 5, 2, 6, 3, 7}},
        {12, 4, ORDER_SERPENTINE_COLUMNS, 4, 3, {0, 7, 8, 1, 6, 9, 2, 5, 10, 3, 4, 11}},
        // An order no row has is built as the settings show it: rows.
        {4, 2, 9, 2, 2, {0, 1, 2, 3}},
        // Points per line 0 (a damaged file): no grid rather than a division by zero.
        {5, 0, ORDER_ROWS, 0, 0, {}},
        // Fewer points than one line.
        {2, 3, ORDER_ROWS, 0, 0, {}},
    };
    for (const GridCase& c : cases) {
        CFlawComponent component = MakeComponent(c.points, c.perLine, c.order);
        component.BuildGridIndex();
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.perLine << " per line, order " << c.order);
        EXPECT_EQ(component.m_nRows, c.rows);
        EXPECT_EQ(component.m_nColumns, c.columns);
        ASSERT_EQ(component.m_arrCells.GetSize(), static_cast<INT_PTR>(c.cells.size()));
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(component.m_arrCells[i], c.cells[i]) << i;
    }
}

TEST(FlawGrid, NeighboursAreFoundThroughTheCellOfEachOrder)
{
    struct Case {
        WORD order;
        int point;
        int expected[4]; // above, below, left, right
    };
    // 12 points, 4 per line.
    const Case cases[] = {
        {ORDER_ROWS, 5, {1, 9, 4, 6}},
        {ORDER_ROWS, 0, {-1, 4, -1, 1}},
        {ORDER_SERPENTINE_ROWS, 5, {2, 10, 6, 4}},    // row 1 runs right to left: 7 6 5 4
        {ORDER_COLUMNS, 5, {4, 6, 1, 9}},             // rows 4, columns 3; point 5 at row 1, column 1
        {ORDER_SERPENTINE_COLUMNS, 5, {6, 4, 2, 10}}, // column 1 runs bottom to top
    };
    for (const Case& c : cases) {
        CFlawComponent component = MakeComponent(12, 4, c.order);
        component.BuildGridIndex();
        int found[4];
        CFlawCalc().GetNeighbourPoints(component, c.point, found);
        SCOPED_TRACE(testing::Message() << "order " << c.order << " point " << c.point);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(found[j], c.expected[j]) << j;
    }
}

TEST(FlawGrid, CopiesLeaveTheGridToBeRebuilt)
{
    CFlawComponent component = MakeComponent(8, 4, ORDER_ROWS);
    component.BuildGridIndex();
    CFlawComponent copy(component);
    EXPECT_EQ(copy.m_nRows, 0);
    EXPECT_EQ(copy.m_arrCells.GetSize(), 0);
    EXPECT_EQ(copy.m_arrPoints.GetSize(), 8);
    copy.BuildGridIndex();
    EXPECT_EQ(copy.m_nRows, 2);
}

// The array can hold more points than the component counts: the queries and the
// renumbering take the counted points only. Three counted points, then two that
// are none of the component's, whose values would win every query.
TEST(FlawComponent, QueriesAndRenumberingTakeOnlyTheCountedPoints)
{
    struct Values {
        const char* number;
        float soundTime, amplitude, frequency, velocity;
        WORD work, velocityFlag, amplitudeFlag, frequencyFlag;
    };
    const Values values[] = {
        {"001-01", 40.0f, 80.0f, 50.0f, 4.0f, 0, 1, 0, 0},
        {"001-02", 45.0f, 70.0f, 55.0f, 3.5f, 0, 1, 1, 0},
        {"002-01", 50.0f, 75.0f, 45.0f, 3.0f, 1, 0, 0, 0},
        {"009-09", 900.0f, 1.0f, 900.0f, 0.5f, 1, 1, 1, 1}, // beyond the count
        {"009-08", 1.0f, 900.0f, 1.0f, 90.0f, 0, 1, 1, 1},  // beyond the count
    };
    CFlawComponent component = MakeComponent(5, 2, ORDER_ROWS);
    component.m_nPointCount = 3;
    for (int i = 0; i < 5; ++i) {
        CFlawPoint& p = component.m_arrPoints[i];
        std::strcpy(p.m_szNumber, values[i].number);
        p.m_fSoundTime = values[i].soundTime;
        p.m_fAmplitude = values[i].amplitude;
        p.m_fFrequency = values[i].frequency;
        p.m_fVelocity = values[i].velocity;
        p.m_nWorkFlag = values[i].work;
        p.m_nVelocityFlag = values[i].velocityFlag;
        p.m_nAmplitudeFlag = values[i].amplitudeFlag;
        p.m_nFrequencyFlag = values[i].frequencyFlag;
    }

    EXPECT_EQ(component.FindPointByName("001-02"), 1);
    EXPECT_EQ(component.FindPointByName("002-01"), 2);
    EXPECT_EQ(component.FindPointByName("009-09"), 0); // not among the counted: 0, as for none

    // which: 0 sound time, 1 amplitude, 2 frequency, 3 velocity; any other reads
    // as no value (the largest 0, the smallest one million).
    const struct {
        int which;
        float largest, smallest;
    } extremes[] = {{0, 50.0f, 40.0f}, {1, 80.0f, 70.0f}, {2, 55.0f, 45.0f}, {3, 4.0f, 3.0f}, {4, 0.0f, 1000000.0f}};
    for (const auto& e : extremes) {
        EXPECT_EQ(component.GetMaxValue(e.which), e.largest) << e.which;
        EXPECT_EQ(component.GetMinValue(e.which), e.smallest) << e.which;
    }

    // Mode 0: work flag below 2 and any flag set; 1..3: work flag 0 and exactly
    // that many parameter flags; 4: work flag 1; any other mode 0.
    const int flagged[] = {3, 1, 1, 0, 1, 0};
    for (int mode = 0; mode < 6; ++mode)
        EXPECT_EQ(component.CountFlaggedPoints(mode), flagged[mode]) << mode;

    component.m_nPointsPerLine = 0; // raised to 1
    component.RenumberPoints();
    EXPECT_EQ(component.m_nPointsPerLine, 1);
    EXPECT_STREQ(component.m_arrPoints[0].m_szNumber, "001-01");
    EXPECT_STREQ(component.m_arrPoints[1].m_szNumber, "002-01");
    EXPECT_STREQ(component.m_arrPoints[2].m_szNumber, "003-01");
    EXPECT_STREQ(component.m_arrPoints[3].m_szNumber, "009-09");
    EXPECT_STREQ(component.m_arrPoints[4].m_szNumber, "009-08");
}

// The batch count takes the components the set counts and holds.
TEST(FlawResultSet, BatchComponentsAreCountedAmongTheHeldOnes)
{
    CFlawResultSet set;
    set.m_arrComponents.SetSize(3);
    set.m_arrComponents[0].m_nBatchFlag = 1;
    set.m_arrComponents[1].m_nBatchFlag = 0;
    set.m_arrComponents[2].m_nBatchFlag = 5;
    const struct {
        SHORT count;
        int batch;
    } cases[] = {{3, 2}, {2, 1}, {7, 2}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        set.m_nComponentCount = c.count;
        EXPECT_EQ(set.CountBatchComponents(), c.batch) << c.count;
    }
}
