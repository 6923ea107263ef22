// Construction, means, slices, search, Kronecker product, key sort, summed-area
// tables and box counts.
#include <gtest/gtest.h>

#include <vector>

#include "matrix/DenseMatrix.h"

namespace
{

// Builds a rows × cols matrix from v in row-major order.
CDenseMatrix MatrixOf(int rows, int cols, std::vector<double> v)
{
    return CDenseMatrix(rows, cols, v.data());
}

// Holds the counts together with the values, so a result with the right values in the wrong shape
// still fails.
struct Shape {
    int rows, cols;
    std::vector<double> values;
    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const CDenseMatrix& m)
{
    const double* v = m.GetValues();
    return {m.GetRowCount(), m.GetColumnCount(), std::vector<double>(v, v + m.GetRowCount() * m.GetColumnCount())};
}

// Lets gtest print a Shape as "rows x cols {values}" in failure messages.
void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.rows << "x" << s.cols << " {";
    for (double v : s.values)
        *os << v << " ";
    *os << "}";
}

TEST(DenseMatrixToolbox, ConstructionMeansSlicesAndProducts)
{
    CDenseMatrix id;
    // A 2×3 identity has ones at (0,0) and (1,1) and zeros everywhere else.
    ASSERT_TRUE(id.MakeIdentity(2, 3));
    const double d[] = {4, 5};
    CDenseMatrix diag;
    ASSERT_TRUE(diag.MakeDiagonal(2, d));
    const CDenseMatrix m = MatrixOf(2, 2, {1, 2, 3, 4});
    const CDenseMatrix r4 = MatrixOf(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    CDenseMatrix target(4, 2);
    // Rows 1 and 2 of target take the source, and rows 0 and 3 stay zero, so the end index 3 is
    // not written.
    target.SetRows(MatrixOf(2, 2, {9, 9, 8, 8}), 1, 3);
    CDenseMatrix cols(2, 3);
    // Only column 2 takes the one-column source; columns 0 and 1 stay zero.
    cols.SetColumns(MatrixOf(2, 1, {6, 7}), 2, 3);
    CDenseMatrix rowSet(2, 2);
    const double row[] = {1, 2};
    // Row 5 does not exist in a 2-row matrix, so nothing is written.
    rowSet.SetRow(5, row);

    // Row means of {1,2,3,4} are 1.5 and 3.5, and column means are 2 and 3; FALSE repeats each
    // mean across the original shape. Find returns a row of column indices, scanning row 0 only.
    // Kronecker places 1·B and then 2·B side by side. ScaleColumns multiplies column j by factor
    // j, so 2·-1 = -2. Resized and RowFromText both give zeros.
    const struct {
        const char* name;
        CDenseMatrix got;
        Shape expected;
    } cases[] = {
        {"identity 2x3", id, {2, 3, {1, 0, 0, 0, 1, 0}}},
        {"diagonal", diag, {2, 2, {4, 0, 0, 5}}},
        {"ones column", CDenseMatrix::Ones(TRUE, 3, 0), {3, 1, {1, 1, 1}}},
        {"ones row", CDenseMatrix::Ones(FALSE, 3, 0), {1, 3, {1, 1, 1}}},
        {"ones 3x2", CDenseMatrix::Ones(FALSE, 3, 2), {3, 2, {1, 1, 1, 1, 1, 1}}},
        {"row means", m.Mean(1, TRUE), {2, 1, {1.5, 3.5}}},
        {"column means", m.Mean(0, TRUE), {1, 2, {2, 3}}},
        {"column means spread", m.Mean(0, FALSE), {2, 2, {2, 3, 2, 3}}},
        {"row means spread", m.Mean(1, FALSE), {2, 2, {1.5, 1.5, 3.5, 3.5}}},
        {"slice rows", r4.SliceRows(1, 3), {2, 2, {3, 4, 5, 6}}},
        {"slice columns", r4.SliceColumns(1, 2), {4, 1, {2, 4, 6, 8}}},
        {"set rows", target, {4, 2, {0, 0, 9, 9, 8, 8, 0, 0}}},
        {"set columns", cols, {2, 3, {0, 0, 6, 0, 0, 7}}},
        {"set row outside", rowSet, {2, 2, {0, 0, 0, 0}}},
        {"find at least", MatrixOf(1, 3, {1, 2, 3}).FindAtLeast(2.0), {1, 2, {1, 2}}},
        {"find below none", MatrixOf(1, 3, {1, 2, 3}).FindBelow(0.0), {1, 0, {}}},
        {"find first row only", MatrixOf(2, 2, {5, 0, 0, 5}).FindBelow(1.0), {1, 1, {1}}},
        {"kronecker", MatrixOf(1, 2, {1, 2}).Kronecker(MatrixOf(2, 2, {0, 1, 1, 0})), {2, 4, {0, 1, 0, 2, 1, 0, 2, 0}}},
        {"scale columns", m.ScaleColumns(MatrixOf(1, 2, {10, -1})), {2, 2, {10, -2, 30, -4}}},
        {"resized", m.Resized(1, 3), {1, 3, {0, 0, 0}}},
        {"row from text", m.RowFromText("abcd"), {1, 4, {0, 0, 0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShapeOf(c.got), c.expected) << c.name;
}

// The keys between the two indices, inclusive, are sorted in place, and each column of m moves
// with its key.
TEST(DenseMatrixToolbox, SortColumnsByKeysMovesColumnsAlong)
{
    const struct {
        std::vector<double> keys;
        BOOL ascending, magnitude;
        std::vector<double> sortedKeys, firstRow;
    } cases[] = {
        {{3, 1, 2}, TRUE, FALSE, {1, 2, 3}, {1, 2, 3}},
        {{3, 1, 2}, FALSE, FALSE, {3, 2, 1}, {3, 2, 1}},
        {{-3, 1, 2}, TRUE, TRUE, {1, 2, 3}, {1, 2, -3}},
        {{2, 2, 1, 2}, TRUE, FALSE, {1, 2, 2, 2}, {1, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        std::vector<double> keys = c.keys;
        const int n = static_cast<int>(keys.size());
        // Column j carries its key in row 0 and its original position in row 1.
        CDenseMatrix m(2, n);
        for (int j = 0; j < n; ++j) {
            m.SetElement(0, j, c.keys[j]);
            m.SetElement(1, j, j);
        }
        CDenseMatrix::SortColumnsByKeys(keys.data(), m, c.ascending, 0, n - 1, c.magnitude);
        EXPECT_EQ(keys, c.sortedKeys);
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(m.GetElement(0, j), c.firstRow[j]);
            // Row 1 gives each column's first position, and the key found there must be the value
            // the column now carries, which shows the columns moved with their keys.
            EXPECT_EQ(c.keys[static_cast<int>(m.GetElement(1, j))], m.GetElement(0, j));
        }
    }
    // A sub-range leaves the keys around it alone (except the magnitudes from 0).
    std::vector<double> keys = {-9, 3, 1, 2, -7};
    CDenseMatrix m(1, 5);
    // Within 1..3, {3,1,2} sorts to {1,2,3}; -9 at index 0 comes back as 9 while -7 at index 4 is
    // unchanged.
    CDenseMatrix::SortColumnsByKeys(keys.data(), m, TRUE, 1, 3, TRUE);
    EXPECT_EQ(keys, (std::vector<double>{9, 1, 2, 3, -7}));
}

TEST(DenseMatrixAreas, TablesBoxSumsAndCounts)
{
    const CDenseMatrix m = MatrixOf(2, 2, {1, 2, 3, 4});
    // Each entry is the sum of everything above and to the left, itself included: the last entry
    // is 1 + 2 + 3 + 4 = 10; the squared table ends at 1 + 4 + 9 + 16 = 30.
    EXPECT_EQ(ShapeOf(m.SummedAreaTable()), (Shape{2, 2, {1, 3, 4, 10}}));
    EXPECT_EQ(ShapeOf(m.SquaredSummedAreaTable()), (Shape{2, 2, {1, 5, 10, 30}}));
    // A negative column index gives 0.
    EXPECT_EQ(m.RowPrefixSum(1, -1), 0.0);
    EXPECT_EQ(m.BlockSum(-1, 1), 0.0);
    // Row 1's squares up to column 1 are 9 + 16 = 25.
    EXPECT_EQ(m.RowPrefixSumOfSquares(1, 1), 25.0);

    const CDenseMatrix ones = CDenseMatrix::Ones(TRUE, 3, 3);
    EXPECT_EQ(ones.BoxSum(0, 0, 2, 2), 4.0);
    EXPECT_EQ(ones.BoxSum(-1, 0, 2, 2), 0.0);
    EXPECT_EQ(ones.BoxSum(0, 0, 0, 2), 0.0);
    // The box covers rows and columns after the first corner up to the second, here 5 + 6 + 8 + 9;
    // a negative corner or a box of zero height gives 0.
    EXPECT_EQ(MatrixOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}).BoxSum(0, 0, 2, 2), 5.0 + 6 + 8 + 9);

    const struct {
        int w, h, two, three, square;
    } counts[] = {{4, 2, 2, 3, 3}, {4, 4, 6, 9, 13}, {3, 2, 1, 0, 2}, {1, 1, 0, 0, 0}};
    for (const auto& c : counts) {
        // The constructor takes rows first, so the grid is h × w; every grid is all zeros, so only
        // its shape affects the counts.
        const CDenseMatrix grid(c.h, c.w);
        EXPECT_EQ(grid.CountTwoWideBoxes(), c.two) << c.w << "x" << c.h;
        EXPECT_EQ(grid.CountThreeWideBoxes(), c.three) << c.w << "x" << c.h;
        EXPECT_EQ(grid.CountSquareBoxes(), c.square) << c.w << "x" << c.h;
    }
}

} // namespace
