// Block sums from the top-left corner, summed-area tables, box sums and the
// counts of box placements on a grid of the matrix's width and height. The sums
// recurse without a table on purpose: every element of a table is an independent
// evaluation.
#include <cmath>

#include "matrix/DenseMatrix.h"

double CDenseMatrix::RowPrefixSum(int i, int j) const
{
    double sum = 0.0;
    for (int c = 0; c <= j; ++c)
        sum = sum + At(i, c);
    return sum;
}

double CDenseMatrix::BlockSum(int i, int j) const
{
    if (i == -1 || j == -1) return 0.0;
    double sum = 0.0;
    for (int r = 0; r <= i; ++r)
        sum = RowPrefixSum(r, j) + sum;
    return sum;
}

double CDenseMatrix::RowPrefixSumOfSquares(int i, int j) const
{
    double sum = 0.0;
    for (int c = 0; c <= j; ++c)
        sum = sum + At(i, c) * At(i, c);
    return sum;
}

double CDenseMatrix::BlockSumOfSquares(int i, int j) const
{
    if (i == -1 || j == -1) return 0.0;
    double sum = 0.0;
    for (int r = 0; r <= i; ++r)
        sum = RowPrefixSumOfSquares(r, j) + sum;
    return sum;
}

CDenseMatrix CDenseMatrix::SummedAreaTable() const
{
    CDenseMatrix r(m_nRows, m_nCols);
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            r.At(i, j) = BlockSum(i, j);
    return r;
}

CDenseMatrix CDenseMatrix::SquaredSummedAreaTable() const
{
    CDenseMatrix r(m_nRows, m_nCols);
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            r.At(i, j) = BlockSumOfSquares(i, j);
    return r;
}

double CDenseMatrix::BoxSum(int row, int col, int height, int width) const
{
    if (row == -1 || col == -1 || height == 0 || width == 0) return 0.0;
    return BlockSum(row + height, col + width) - BlockSum(row, col + width) - BlockSum(row + height, col) +
           BlockSum(row, col);
}

namespace
{

int PowerOfTwo(int s)
{
    return static_cast<int>(std::pow(2.0, s));
}

} // namespace

int CDenseMatrix::CountTwoWideBoxes() const
{
    const int w = m_nCols;
    const int h = m_nRows;
    int count = 0;
    for (int x = 1; x <= w; ++x)
        for (int y = 1; y <= h; ++y)
            for (int k = 1; x + 2 * k <= w && y + k <= h; ++k)
                ++count;
    return count;
}

int CDenseMatrix::CountThreeWideBoxes() const
{
    const int w = m_nCols;
    const int h = m_nRows;
    int count = 0;
    for (int x = 1; x <= w; ++x)
        for (int y = 1; y <= h; ++y)
            for (int k = 1; x + 3 * k <= w; ++k)
                // Every s tried adds one, the first that no longer fits included.
                for (int s = 0;; ++s) {
                    ++count;
                    if (PowerOfTwo(s) + y > h) break;
                }
    return count;
}

int CDenseMatrix::CountSquareBoxes() const
{
    const int w = m_nCols;
    const int h = m_nRows;
    int count = 0;
    for (int x = 1; x <= w; ++x)
        for (int y = 1; y <= h; ++y)
            for (int s = 0; PowerOfTwo(s) + x <= w && PowerOfTwo(s) + y <= h; ++s)
                ++count;
    return count;
}
