// Construction, means, slicing, search, Kronecker product and the key sort of
// columns.
#include <cmath>
#include <cstring>
#include <vector>

#include "matrix/DenseMatrix.h"

BOOL CDenseMatrix::MakeDiagonal(int n, const double* values)
{
    if (!Init(n, n)) return FALSE;
    for (int i = 0; i < n; ++i)
        At(i, i) = values[i];
    return TRUE;
}

CDenseMatrix CDenseMatrix::Ones(BOOL column, int n, int m)
{
    CDenseMatrix r;
    if (m != 0)
        r.Init(n, m);
    else if (column)
        r.Init(n, 1);
    else
        r.Init(1, n);
    for (std::ptrdiff_t i = 0; i < r.Count(); ++i)
        r.m_pData[i] = 1.0;
    return r;
}

CDenseMatrix CDenseMatrix::Mean(int dim, BOOL reduce) const
{
    const bool rows = dim == 1;
    const int lines = rows ? m_nRows : m_nCols;
    const int length = rows ? m_nCols : m_nRows;
    std::vector<double> means(static_cast<std::size_t>(lines > 0 ? lines : 0));
    for (int a = 0; a < lines; ++a) {
        double sum = 0.0;
        for (int b = 0; b < length; ++b)
            sum += rows ? At(a, b) : At(b, a);
        means[a] = sum / length;
    }
    CDenseMatrix r;
    if (reduce) {
        r.Init(rows ? m_nRows : 1, rows ? 1 : m_nCols);
        for (int a = 0; a < lines; ++a)
            r.m_pData[a] = means[a];
    } else {
        r.Init(m_nRows, m_nCols);
        for (int i = 0; i < m_nRows; ++i)
            for (int j = 0; j < m_nCols; ++j)
                r.At(i, j) = means[rows ? i : j];
    }
    return r;
}

void CDenseMatrix::SetRow(int row, const double* values)
{
    for (int j = 0; j < m_nCols; ++j)
        SetElement(row, j, values[j]);
}

void CDenseMatrix::SetColumn(int col, const double* values)
{
    for (int i = 0; i < m_nRows; ++i)
        SetElement(i, col, values[i]);
}

CDenseMatrix CDenseMatrix::SliceRows(int first, int last) const
{
    CDenseMatrix r(last - first, m_nCols);
    std::vector<double> line(static_cast<std::size_t>(m_nCols));
    for (int i = first; i < last; ++i) {
        CopyRow(i, line.data());
        r.SetRow(i - first, line.data());
    }
    return r;
}

CDenseMatrix CDenseMatrix::SliceColumns(int first, int last) const
{
    CDenseMatrix r(m_nRows, last - first);
    std::vector<double> line(static_cast<std::size_t>(m_nRows));
    for (int j = first; j < last; ++j) {
        CopyColumn(j, line.data());
        r.SetColumn(j - first, line.data());
    }
    return r;
}

void CDenseMatrix::SetRows(CDenseMatrix src, int first, int last)
{
    std::vector<double> line(static_cast<std::size_t>(src.m_nCols));
    for (int i = first; i < last; ++i) {
        src.CopyRow(i - first, line.data());
        SetRow(i, line.data());
    }
}

void CDenseMatrix::SetColumns(CDenseMatrix src, int first, int last)
{
    std::vector<double> line(static_cast<std::size_t>(src.m_nRows));
    for (int j = first; j < last; ++j) {
        src.CopyColumn(j - first, line.data());
        SetColumn(j, line.data());
    }
}

namespace
{

template <typename Keep> CDenseMatrix FindInFirstRow(const CDenseMatrix& a, Keep keep)
{
    std::vector<double> found;
    for (int j = 0; j < a.GetColumnCount(); ++j)
        if (keep(a.GetElement(0, j))) found.push_back(j);
    return CDenseMatrix(1, static_cast<int>(found.size()), found.data());
}

} // namespace

CDenseMatrix CDenseMatrix::FindAtLeast(double threshold) const
{
    return FindInFirstRow(*this, [threshold](double v) { return v >= threshold; });
}

CDenseMatrix CDenseMatrix::FindBelow(double threshold) const
{
    return FindInFirstRow(*this, [threshold](double v) { return v < threshold; });
}

CDenseMatrix CDenseMatrix::ScaleColumns(const CDenseMatrix& v) const
{
    CDenseMatrix r(m_nRows, m_nCols);
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            r.At(i, j) = At(i, j) * v.At(0, j);
    return r;
}

CDenseMatrix CDenseMatrix::Kronecker(CDenseMatrix b) const
{
    CDenseMatrix r(m_nRows * b.m_nRows, m_nCols * b.m_nCols);
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j) {
            const CDenseMatrix block = b * At(i, j);
            for (int bi = 0; bi < b.m_nRows; ++bi)
                for (int bj = 0; bj < b.m_nCols; ++bj)
                    r.At(i * b.m_nRows + bi, j * b.m_nCols + bj) = block.At(bi, bj);
        }
    return r;
}

CDenseMatrix CDenseMatrix::Resized(int rows, int cols) const
{
    return CDenseMatrix(rows, cols);
}

CDenseMatrix CDenseMatrix::RowFromText(const char* text) const
{
    return CDenseMatrix(1, text ? static_cast<int>(std::strlen(text)) : 0);
}

void CDenseMatrix::SwapKeys(double* keys, int i, int j)
{
    const double t = keys[i];
    keys[i] = keys[j];
    keys[j] = t;
}

void CDenseMatrix::SwapColumnsWithKeys(double* keys, CDenseMatrix& m, int i, int j)
{
    std::vector<double> first(static_cast<std::size_t>(m.m_nRows));
    std::vector<double> second(first.size());
    m.CopyColumn(i, first.data());
    m.CopyColumn(j, second.data());
    m.SetColumn(i, second.data());
    m.SetColumn(j, first.data());
    SwapKeys(keys, i, j);
}

void CDenseMatrix::SortColumnsByKeys(double* keys, CDenseMatrix& m, BOOL ascending, int lo, int hi, BOOL byMagnitude)
{
    if (byMagnitude)
        for (int i = 0; i <= hi; ++i)
            keys[i] = std::fabs(keys[i]);
    SortColumnRange(keys, m, ascending, lo, hi);
}

void CDenseMatrix::SortColumnRange(double* keys, CDenseMatrix& m, BOOL ascending, int lo, int hi)
{
    if (lo >= hi) return;
    SwapColumnsWithKeys(keys, m, lo, (lo + hi) / 2);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i)
        if (ascending ? keys[i] < keys[lo] : keys[i] > keys[lo]) SwapColumnsWithKeys(keys, m, i, ++last);
    SwapColumnsWithKeys(keys, m, lo, last);
    SortColumnRange(keys, m, ascending, lo, last - 1);
    SortColumnRange(keys, m, ascending, last + 1, hi);
}
