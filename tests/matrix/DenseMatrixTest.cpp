// CDenseMatrix as a value: storage, element access, text, comparison, element-wise
// arithmetic, products and the transpose.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "matrix/DenseMatrix.h"

namespace
{

// Copies rows × columns doubles from GetValues in storage order, so whole matrices compare as
// vectors; a matrix with zero rows or columns gives an empty vector.
std::vector<double> Values(const CDenseMatrix& m)
{
    return std::vector<double>(m.GetValues(), m.GetValues() + m.GetRowCount() * m.GetColumnCount());
}

TEST(DenseMatrix, ConstructorsGiveZeroMatricesOfTheirSize)
{
    CDenseMatrix one;
    EXPECT_EQ(one.GetRowCount(), 1);
    EXPECT_EQ(one.GetColumnCount(), 1);
    EXPECT_EQ(one.GetElement(0, 0), 0.0);
    CDenseMatrix rect(2, 3);
    EXPECT_EQ(Values(rect), std::vector<double>(6, 0.0));
    // A matrix with zero rows still has non-null storage and keeps its column count.
    CDenseMatrix empty(0, 4);
    EXPECT_NE(empty.GetValues(), nullptr);
    EXPECT_EQ(empty.GetColumnCount(), 4);
    const double v[] = {1, 2, 3, 4};
    // The pointer form with one count builds a square matrix filled row by row, so element (1,0)
    // is the third value, 3.
    CDenseMatrix sq(2, v);
    EXPECT_EQ(sq.GetElement(1, 0), 3.0);
    // The copy gets its own storage: writing to it must leave sq at 1.
    CDenseMatrix copy(sq);
    copy.SetElement(0, 0, 9.0);
    EXPECT_EQ(sq.GetElement(0, 0), 1.0) << "copies are deep";
}

// Counts whose product leaves the int range are refused before anything is
// allocated, and so is a negative count; the counts are kept.
TEST(DenseMatrix, Init_RefusesNegativeAndOverflowingCounts)
{
    // 65536 × 65536 is 2^32 and INT_MAX × 2 also passes INT_MAX, so both are refused like the
    // negative counts; 0 × 0 is accepted.
    struct Case {
        int rows, cols;
        BOOL ok;
    } const cases[] = {
        {3, 4, TRUE},
        {0, 0, TRUE},
        {-1, 5, FALSE},
        {5, -1, FALSE},
        {65536, 65536, FALSE},
        {INT_MAX, 2, FALSE},
        {INT_MAX, INT_MAX, FALSE},
        {INT_MIN, 1, FALSE},
    };
    for (const auto& c : cases) {
        // Each case starts from a valid 1×1 matrix, so a refused Init must also drop the storage
        // it had.
        CDenseMatrix m(1, 1);
        EXPECT_EQ(m.Init(c.rows, c.cols), c.ok) << c.rows << " x " << c.cols;
        // Counts are stored even when Init refuses them.
        EXPECT_EQ(m.GetRowCount(), c.rows);
        EXPECT_EQ(m.GetColumnCount(), c.cols);
        EXPECT_EQ(m.GetValues() != nullptr, c.ok != FALSE);
        // Writing (0,0) succeeds only when Init succeeded and both counts are positive, so a 0×0
        // matrix takes no element.
        EXPECT_EQ(m.SetElement(0, 0, 1.0), c.ok && c.rows > 0 && c.cols > 0);
    }
    // The constructor refuses the same counts and leaves null storage; a copy keeps the null
    // storage and still compares equal.
    CDenseMatrix huge(65536, 65536);
    EXPECT_EQ(huge.GetValues(), nullptr);
    CDenseMatrix copy(huge);
    EXPECT_EQ(copy.GetValues(), nullptr);
    EXPECT_TRUE(copy == huge);
}

// Any index outside 0..count-1 is refused and writes nothing; only (1,1), the last slot in
// row-major order, is written.
TEST(DenseMatrix, SetElementTestsItsIndices)
{
    CDenseMatrix m(2, 2);
    const struct {
        int row, col;
        BOOL ok;
    } cases[] = {{2, 0, FALSE}, {0, 2, FALSE}, {-1, 0, FALSE}, {0, -1, FALSE}, {1, 1, TRUE}};
    for (const auto& c : cases)
        EXPECT_EQ(m.SetElement(c.row, c.col, 7.0), c.ok) << c.row << "," << c.col;
    EXPECT_EQ(Values(m), (std::vector<double>{0, 0, 0, 7}));
}

TEST(DenseMatrix, TextJoinsElementsInFixedNotation)
{
    const double v[] = {1, 2, 3, 4, 5, 6};
    CDenseMatrix m(2, 3, v);
    // Elements are printed with six decimals; TRUE puts CRLF between rows, FALSE joins every
    // element with the separator.
    EXPECT_EQ(m.ToText(u",", TRUE), u"1.000000,2.000000,3.000000\r\n4.000000,5.000000,6.000000");
    EXPECT_EQ(m.ToText(u",", FALSE), u"1.000000,2.000000,3.000000,4.000000,5.000000,6.000000");
    EXPECT_EQ(m.RowToText(1, u";"), u"4.000000;5.000000;6.000000");
    // A row or column index past the end gives empty text rather than failing.
    EXPECT_EQ(m.RowToText(2, u";"), u"");
    EXPECT_EQ(m.ColumnToText(2, u" "), u"3.000000 6.000000");
    EXPECT_EQ(m.ColumnToText(3, u" "), u"");
    double out[3] = {};
    EXPECT_EQ(m.CopyRow(1, out), 3);
    EXPECT_EQ(out[2], 6.0);
    // A null destination copies nothing and returns 0; otherwise the count copied is returned, 3
    // for a row of three.
    EXPECT_EQ(m.CopyColumn(0, nullptr), 0);
}

TEST(DenseMatrix, AssignmentAndComparison)
{
    const double v[] = {1, 2, 3, 4};
    CDenseMatrix a(2, v);
    CDenseMatrix& self = a;
    // Assigning a matrix to itself must keep its values.
    a = self;
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3, 4}));
    CDenseMatrix b(3, 5);
    // Assignment takes the source's shape, so the 3×5 becomes 2×2.
    b = a;
    EXPECT_TRUE(b == a);
    b.SetElement(1, 1, 4.5);
    EXPECT_TRUE(b != a);
    // Equal values in different shapes are unequal, so comparison includes the counts.
    EXPECT_FALSE(CDenseMatrix(1, 4, v) == CDenseMatrix(2, 2, v));
}

TEST(DenseMatrix, ElementWiseFamily)
{
    const double v[] = {7.9, -7.9, 4.0, 0.0};
    CDenseMatrix m(2, v);
    // The expectations fit truncating toward zero before the remainder, with the element's sign:
    // 7.9 gives 7 % 3 = 1, -7.9 gives -1.
    EXPECT_EQ(Values(m % 3), (std::vector<double>{1.0, -1.0, 1.0, 0.0}));
    EXPECT_EQ(Values(m.ElementPower(0.5)).at(2), 2.0);
    EXPECT_EQ(Values(m.ElementPower(0.5)).at(3), 0.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Values(m + 1.0)[i], v[i] + 1.0);
        EXPECT_EQ(Values(m * 2.0)[i], v[i] * 2.0);
        EXPECT_EQ(Values(m / 2.0)[i], v[i] / 2.0);
    }
    // The operators return new matrices and leave m as it was.
    EXPECT_EQ(Values(m), (std::vector<double>(v, v + 4))) << "operands stay unchanged";
    EXPECT_EQ(Values(m - m), std::vector<double>(4, 0.0));
    EXPECT_EQ(Values(m + m), Values(m * 2.0));
    // A remainder by zero gives NaN instead of failing.
    EXPECT_TRUE(std::isnan(Values(m % 0)[0]));
    // 1e300 is far outside the int range, yet its remainder must equal fmod exactly.
    EXPECT_EQ(Values(CDenseMatrix(1, 1, std::vector<double>{1e300}.data()) % 7)[0], std::fmod(1e300, 7.0));
}

TEST(DenseMatrix, ProductsAndTranspose)
{
    const double a[] = {1, 2, 3, 4, 5, 6};
    const double b[] = {7, 8, 9, 10, 11, 12};
    CDenseMatrix p = CDenseMatrix(2, 3, a) * CDenseMatrix(3, 2, b);
    EXPECT_EQ(p.GetRowCount(), 2);
    // Element (0,0) is 1·7 + 2·9 + 3·11 = 58; element (1,1) is 4·8 + 5·10 + 6·12 = 154.
    EXPECT_EQ(Values(p), (std::vector<double>{58, 64, 139, 154}));
    CDenseMatrix t = CDenseMatrix(2, 3, a).Transposed();
    EXPECT_EQ(t.GetRowCount(), 3);
    // Transposed element (2,1) is the original (1,2), which is 6.
    EXPECT_EQ(t.GetElement(2, 1), 6.0);

    const double one[] = {1}, two[] = {2}, three[] = {3}, four[] = {4};
    CDenseMatrix cr, ci;
    CDenseMatrix host;
    // The operands are (1 + 2i) and (3 + 4i), and their product is -5 + 10i, split into cr and ci.
    ASSERT_TRUE(host.MultiplyComplex(CDenseMatrix(1, one), CDenseMatrix(1, two), CDenseMatrix(1, three),
                                     CDenseMatrix(1, four), cr, ci));
    EXPECT_EQ(cr.GetElement(0, 0), -5.0);
    EXPECT_EQ(ci.GetElement(0, 0), 10.0);
    CDenseMatrix keepR(1, one), keepI(1, two);
    // Operands of sizes 2 and 3 cannot be multiplied; the call returns FALSE and leaves both
    // outputs as they were.
    EXPECT_FALSE(
        host.MultiplyComplex(CDenseMatrix(2), CDenseMatrix(2), CDenseMatrix(3), CDenseMatrix(3), keepR, keepI));
    EXPECT_EQ(keepR.GetElement(0, 0), 1.0);
    EXPECT_EQ(keepI.GetElement(0, 0), 2.0);
}

TEST(DenseMatrix, ProductSumsEachElementInTheOrderOfItsTerms)
{
    // Shapes with and without whole tiles of four, values of very different
    // sizes (the order of the additions shows in the last bits), and the
    // special values.
    struct Shape {
        int rows, inner, cols;
    };
    const Shape shapes[] = {{1, 1, 1}, {4, 4, 4}, {5, 7, 6},   {8, 3, 9},  {13, 11, 10}, {64, 64, 64},
                            {3, 5, 2}, {6, 9, 8}, {10, 7, 12}, {12, 5, 4}, {17, 3, 9},   {23, 6, 5}};
    // The fixed seed makes every run use the same values, so a failure repeats.
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-30, 30);
    for (const Shape& s : shapes) {
        std::vector<double> a(s.rows * s.inner), b(s.inner * s.cols);
        for (double& v : a)
            v = std::ldexp(unit(gen), scale(gen));
        for (double& v : b)
            v = std::ldexp(unit(gen), scale(gen));
        // Only matrices with at least seven elements get an infinity, a NaN and a negative zero at
        // indices 2, 5 and 6.
        if (s.rows * s.inner > 6) {
            a[2] = std::numeric_limits<double>::infinity();
            a[5] = std::nan("");
            a[6] = -0.0;
        }
        const CDenseMatrix p = CDenseMatrix(s.rows, s.inner, a.data()) * CDenseMatrix(s.inner, s.cols, b.data());
        ASSERT_EQ(p.GetRowCount(), s.rows);
        ASSERT_EQ(p.GetColumnCount(), s.cols);
        int differing = 0;
        for (int i = 0; i < s.rows; ++i)
            for (int j = 0; j < s.cols; ++j) {
                // The reference adds the terms for k from 0 upward, starting at +0.0.
                double sum = 0.0;
                for (int k = 0; k < s.inner; ++k)
                    sum += a[i * s.inner + k] * b[k * s.cols + j];
                const double got = p.GetElement(i, j);
                // Comparing bytes catches any rounding difference and tells -0.0 from +0.0; two
                // NaNs count as equal whatever their bits.
                differing += std::memcmp(&got, &sum, sizeof sum) != 0 && !(std::isnan(got) && std::isnan(sum));
            }
        EXPECT_EQ(differing, 0) << s.rows << " x " << s.inner << " x " << s.cols;
    }
}

} // namespace
