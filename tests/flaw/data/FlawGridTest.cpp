// The measuring grid: which point sits in which cell, for every measuring order.
#include <gtest/gtest.h>

#include <vector>

#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawComponent.h"

namespace {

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
    std::vector<int> cells;  // row by row
};

}  // namespace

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
        for (std::size_t i = 0; i < c.cells.size(); ++i) EXPECT_EQ(component.m_arrCells[i], c.cells[i]) << i;
    }
}

TEST(FlawGrid, NeighboursAreFoundThroughTheCellOfEachOrder)
{
    struct Case {
        WORD order;
        int point;
        int expected[4];  // above, below, left, right
    };
    // 12 points, 4 per line.
    const Case cases[] = {
        {ORDER_ROWS, 5, {1, 9, 4, 6}},
        {ORDER_ROWS, 0, {-1, 4, -1, 1}},
        {ORDER_SERPENTINE_ROWS, 5, {2, 10, 6, 4}},   // row 1 runs right to left: 7 6 5 4
        {ORDER_COLUMNS, 5, {4, 6, 1, 9}},            // rows 4, columns 3; point 5 at row 1, column 1
        {ORDER_SERPENTINE_COLUMNS, 5, {6, 4, 2, 10}},  // column 1 runs bottom to top
    };
    for (const Case& c : cases) {
        CFlawComponent component = MakeComponent(12, 4, c.order);
        component.BuildGridIndex();
        int found[4];
        CFlawCalc().GetNeighbourPoints(component, c.point, found);
        SCOPED_TRACE(testing::Message() << "order " << c.order << " point " << c.point);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(found[j], c.expected[j]) << j;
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
