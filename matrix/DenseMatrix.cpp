/*
 * Implements storage, element access, text output, comparison and arithmetic for CDenseMatrix,
 * together with its row, column and rotation helpers. Every constructor starts from null storage
 * and calls Init, which frees the old array and allocates a zeroed one. CopyFrom and assignment
 * reuse Init, so copies are deep. The element-wise operators build their result through
 * ElementWise. The matrix product computes tiles of six or four rows by four columns with paired
 * doubles, then sums the rest element by element in the same order.
 */
#include "matrix/DenseMatrix.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

CDenseMatrix::CDenseMatrix() : m_nCols(0), m_nRows(0), m_pData(nullptr)
{
    // A default matrix is 1 x 1 holding 0.0, not empty.
    Init(1, 1);
}

CDenseMatrix::CDenseMatrix(int rows, int cols) : m_nCols(0), m_nRows(0), m_pData(nullptr)
{
    Init(rows, cols);
}

CDenseMatrix::CDenseMatrix(int rows, int cols, const double* values) : m_nCols(0), m_nRows(0), m_pData(nullptr)
{
    Init(rows, cols);
    // SetValues reads rows times cols values, row-major, from the pointer; a null pointer leaves
    // the zeros.
    SetValues(values);
}

CDenseMatrix::CDenseMatrix(int n) : m_nCols(0), m_nRows(0), m_pData(nullptr)
{
    Init(n, n);
}

CDenseMatrix::CDenseMatrix(int n, const double* values) : m_nCols(0), m_nRows(0), m_pData(nullptr)
{
    Init(n, n);
    SetValues(values);
}

CDenseMatrix::CDenseMatrix(const CDenseMatrix& other) : m_nCols(0), m_nRows(0), m_pData(nullptr)
{
    CopyFrom(other);
}

CDenseMatrix::~CDenseMatrix()
{
    delete[] m_pData;
}

BOOL CDenseMatrix::Init(int rows, int cols)
{
    // The old array is freed before the new counts are checked, so a refused Init also loses the
    // old elements.
    delete[] m_pData;
    m_pData = nullptr;
    m_nRows = rows;
    m_nCols = cols;
    // The count in 64 bits: two int counts multiply past the int range long before
    // the product is refused. Beyond INT_MAX elements the int indices of the callers
    // could not reach the array anyway.
    const std::int64_t n = static_cast<std::int64_t>(rows) * cols;
    // For example, 70000 x 70000 is 4.9e9 elements, beyond INT_MAX, so it is refused.
    if (n < 0 || n > INT_MAX) return FALSE;
    m_pData = new (std::nothrow) double[static_cast<std::size_t>(n)];
    if (!m_pData) return FALSE;
    // Zeroing means a new matrix of any size starts as all 0.0.
    for (std::int64_t i = 0; i < n; ++i)
        m_pData[i] = 0.0;
    return TRUE;
}

void CDenseMatrix::CopyFrom(const CDenseMatrix& other)
{
    Init(other.m_nRows, other.m_nCols);
    // If other has no array, or this allocation fails, the copy keeps other's counts but has no
    // data.
    if (m_pData && other.m_pData)
        for (std::ptrdiff_t i = 0; i < Count(); ++i)
            m_pData[i] = other.m_pData[i];
}

BOOL CDenseMatrix::MakeIdentity(int n)
{
    return MakeIdentity(n, n);
}

BOOL CDenseMatrix::MakeIdentity(int rows, int cols)
{
    if (!Init(rows, cols)) return FALSE;
    // Ones go on the main diagonal up to the shorter side: a 2 x 3 identity has 1.0 at (0,0) and
    // (1,1).
    const int k = rows < cols ? rows : cols;
    for (int i = 0; i < k; ++i)
        At(i, i) = 1.0;
    return TRUE;
}

void CDenseMatrix::SetValues(const double* values)
{
    if (!m_pData || !values) return;
    for (std::ptrdiff_t i = 0; i < Count(); ++i)
        m_pData[i] = values[i];
}

BOOL CDenseMatrix::SetElement(int row, int col, double value)
{
    if (col < 0 || col >= m_nCols || row < 0 || row >= m_nRows || !m_pData) return FALSE;
    At(row, col) = value;
    return TRUE;
}

double CDenseMatrix::GetElement(int row, int col) const
{
    // Checked only in builds where assert is active.
    assert(row >= 0 && row < m_nRows && col >= 0 && col < m_nCols && m_pData);
    return At(row, col);
}

int CDenseMatrix::CopyRow(int row, double* out) const
{
    if (!out) return 0;
    for (int j = 0; j < m_nCols; ++j)
        out[j] = At(row, j);
    // Returns the number of values written: the column count for a row, the row count for a
    // column.
    return m_nCols;
}

int CDenseMatrix::CopyColumn(int col, double* out) const
{
    if (!out) return 0;
    for (int i = 0; i < m_nRows; ++i)
        out[i] = At(i, col);
    return m_nRows;
}

namespace
{

CString FixedText(double value)
{
    CString text;
    text.Format(u"%f", value);
    return text;
}

} // namespace

CString CDenseMatrix::ToText(const CString& delim, BOOL lineBreak) const
{
    CString text;
    for (int i = 0; i < m_nRows; ++i) {
        for (int j = 0; j < m_nCols; ++j) {
            text += FixedText(At(i, j));
            const bool lastInRow = j == m_nCols - 1;
            // With lineBreak, each row ends without a delimiter and rows are joined by CRLF.
            // Without it, all elements form one list with no delimiter after the last, so a 2 x 2
            // matrix with "," gives a,b,c,d.
            if (lineBreak) {
                if (!lastInRow) text += delim;
            } else if (!(lastInRow && i == m_nRows - 1)) {
                text += delim;
            }
        }
        if (lineBreak && i < m_nRows - 1) text += u"\r\n";
    }
    return text;
}

CString CDenseMatrix::RowToText(int row, const CString& delim) const
{
    CString text;
    // An out-of-range index gives empty text rather than a read outside the array.
    if (row < 0 || row >= m_nRows) return text;
    for (int j = 0; j < m_nCols; ++j) {
        if (j > 0) text += delim;
        text += FixedText(At(row, j));
    }
    return text;
}

CString CDenseMatrix::ColumnToText(int col, const CString& delim) const
{
    CString text;
    if (col < 0 || col >= m_nCols) return text;
    for (int i = 0; i < m_nRows; ++i) {
        if (i > 0) text += delim;
        text += FixedText(At(i, col));
    }
    return text;
}

CDenseMatrix& CDenseMatrix::operator=(const CDenseMatrix& other)
{
    // Self-assignment is skipped because CopyFrom's Init would free the source before copying it.
    if (&other != this) CopyFrom(other);
    return *this;
}

BOOL CDenseMatrix::operator==(const CDenseMatrix& other) const
{
    if (m_nCols != other.m_nCols || m_nRows != other.m_nRows) return FALSE;
    // Two matrices without data are equal when their counts agree; a matrix with data never equals
    // one without.
    if (!m_pData || !other.m_pData) return m_pData == other.m_pData;
    for (std::ptrdiff_t i = 0; i < Count(); ++i)
        if (m_pData[i] != other.m_pData[i]) return FALSE;
    return TRUE;
}

BOOL CDenseMatrix::operator!=(const CDenseMatrix& other) const
{
    return !(*this == other);
}

namespace
{

template <typename Op> CDenseMatrix ElementWise(const CDenseMatrix& a, Op op)
{
    CDenseMatrix r(a.GetRowCount(), a.GetColumnCount());
    for (int i = 0; i < a.GetRowCount(); ++i)
        for (int j = 0; j < a.GetColumnCount(); ++j)
            r.SetElement(i, j, op(a.GetElement(i, j), i, j));
    return r;
}

} // namespace

CDenseMatrix CDenseMatrix::operator+(const CDenseMatrix& m) const
{
    // Extra rows or columns of m are ignored, and the result has this matrix's size.
    assert(m.m_nRows >= m_nRows && m.m_nCols >= m_nCols);
    return ElementWise(*this, [&](double e, int i, int j) { return e + m.GetElement(i, j); });
}

CDenseMatrix CDenseMatrix::operator-(const CDenseMatrix& m) const
{
    assert(m.m_nRows >= m_nRows && m.m_nCols >= m_nCols);
    return ElementWise(*this, [&](double e, int i, int j) { return e - m.GetElement(i, j); });
}

CDenseMatrix CDenseMatrix::operator+(double v) const
{
    return ElementWise(*this, [v](double e, int, int) { return e + v; });
}

CDenseMatrix CDenseMatrix::operator*(double v) const
{
    return ElementWise(*this, [v](double e, int, int) { return e * v; });
}

CDenseMatrix CDenseMatrix::operator/(double v) const
{
    return ElementWise(*this, [v](double e, int, int) { return e / v; });
}

CDenseMatrix CDenseMatrix::operator%(int n) const
{
    // fmod of the truncated value is the integer remainder without converting a
    // large element to an integer type.
    return ElementWise(*this, [n](double e, int, int) { return std::fmod(std::trunc(e), static_cast<double>(n)); });
}

CDenseMatrix CDenseMatrix::ElementPower(double p) const
{
    // Zero elements stay 0.0, so 0 to the power -1 gives 0 instead of infinity, and 0 to the power
    // 0 gives 0, not 1.
    return ElementWise(*this, [p](double e, int, int) { return e != 0.0 ? std::pow(e, p) : e; });
}

namespace
{

// Two doubles side by side; each lane is computed exactly as a plain double.
typedef double Pair __attribute__((vector_size(16)));

inline Pair LoadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StorePair(double* p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

// c[i][j] = sum over k of a[i][k] b[k][j] for the R rows from i0 and columns
// j0 .. j0 + 3, the terms added one by one from 0 in the order of k: the same
// sums as one element at a time, 4 R kept in registers at once (six rows fill
// the sixteen registers of two doubles: twelve sums, two of b and one of a).
template <int R>
inline void ProductTile(const double* a, const double* b, double* c, int inner, int cols, int i0, int j0)
{
    // Each row keeps two pairs of sums: one for columns j0 and j0+1, one for j0+2 and j0+3.
    Pair acc[R][2] = {};
    const double* rows[R];
    for (int r = 0; r < R; ++r)
        rows[r] = a + static_cast<std::ptrdiff_t>(i0 + r) * inner;
    for (int k = 0; k < inner; ++k) {
        const double* bk = b + static_cast<std::ptrdiff_t>(k) * cols + j0;
        const Pair b0 = LoadPair(bk), b1 = LoadPair(bk + 2);
        // Unrolled, so that the sums stay in registers (-O2 leaves the loop and
        // keeps them in memory).
#pragma GCC unroll 6
        for (int r = 0; r < R; ++r) {
            // a[i][k] is copied into both lanes and multiplied by four consecutive values of row k
            // of b.
            const Pair aik = {rows[r][k], rows[r][k]};
            acc[r][0] += aik * b0;
            acc[r][1] += aik * b1;
        }
    }
    for (int r = 0; r < R; ++r) {
        double* out = c + static_cast<std::ptrdiff_t>(i0 + r) * cols + j0;
        StorePair(out, acc[r][0]);
        StorePair(out + 2, acc[r][1]);
    }
}

} // namespace

CDenseMatrix CDenseMatrix::operator*(const CDenseMatrix& m) const
{
    assert(m_nCols == m.m_nRows);
    CDenseMatrix r(m_nRows, m.m_nCols);
    const int rows = m_nRows, cols = m.m_nCols, inner = m_nCols;
    // Columns are tiled in groups of four. With 10 columns, tiledCols is 8, and columns 8 and 9 go
    // to the element loop.
    const int tiledCols = cols - cols % 4;
    // Tiles of six rows, then of four; what is left is summed element by element.
    int tiledRows = 0;
    // With 15 rows, two six-row tiles cover rows 0 to 11 and no four-row tile fits, so tiledRows
    // is 12 and rows 12 to 14 are summed element by element.
    for (; tiledRows + 6 <= rows; tiledRows += 6)
        for (int j = 0; j < tiledCols; j += 4)
            ProductTile<6>(m_pData, m.m_pData, r.m_pData, inner, cols, tiledRows, j);
    for (; tiledRows + 4 <= rows; tiledRows += 4)
        for (int j = 0; j < tiledCols; j += 4)
            ProductTile<4>(m_pData, m.m_pData, r.m_pData, inner, cols, tiledRows, j);
    // What the tiles leave: the last columns of the tiled rows, then the last rows.
    for (int i = 0; i < rows; ++i)
        for (int j = i < tiledRows ? tiledCols : 0; j < cols; ++j) {
            // Starting at 0.0 and adding in order of k, as the tiles do, makes tiled and untiled
            // elements round alike.
            double sum = 0.0;
            for (int k = 0; k < inner; ++k)
                sum += At(i, k) * m.At(k, j);
            r.At(i, j) = sum;
        }
    return r;
}

BOOL CDenseMatrix::MultiplyComplex(const CDenseMatrix& ar, const CDenseMatrix& ai, const CDenseMatrix& br,
                                   const CDenseMatrix& bi, CDenseMatrix& cr, CDenseMatrix& ci) const
{
    if (ar.m_nRows != ai.m_nRows || ar.m_nCols != ai.m_nCols || br.m_nRows != bi.m_nRows || br.m_nCols != bi.m_nCols ||
        ar.m_nCols != br.m_nRows)
        return FALSE;
    CDenseMatrix re(ar.m_nRows, br.m_nCols);
    CDenseMatrix im(ar.m_nRows, br.m_nCols);
    for (int i = 0; i < ar.m_nRows; ++i)
        for (int j = 0; j < br.m_nCols; ++j) {
            double sumRe = 0.0;
            double sumIm = 0.0;
            for (int k = 0; k < ar.m_nCols; ++k) {
                // Each term uses three real products instead of four: the real part is u - v and
                // the imaginary part is w - u - v. For (1+2i)(3+4i): u is 3, v is 8 and w is 21,
                // giving -5 and 10.
                const double u = ar.At(i, k) * br.At(k, j);
                const double v = ai.At(i, k) * bi.At(k, j);
                const double w = (ar.At(i, k) + ai.At(i, k)) * (br.At(k, j) + bi.At(k, j));
                sumRe += u - v;
                sumIm += w - u - v;
            }
            re.At(i, j) = sumRe;
            im.At(i, j) = sumIm;
        }
    // The results are assigned only at the end, so cr or ci may be the same object as an input.
    cr = re;
    ci = im;
    return TRUE;
}

CDenseMatrix CDenseMatrix::Transposed() const
{
    CDenseMatrix r(m_nCols, m_nRows);
    for (int i = 0; i < m_nRows; ++i)
        for (int j = 0; j < m_nCols; ++j)
            r.At(j, i) = At(i, j);
    return r;
}

void CDenseMatrix::SwapRows(int r1, int r2, int fromCol, int toCol)
{
    // The column range is half-open: fromCol up to toCol - 1.
    for (int j = fromCol; j < toCol; ++j) {
        const double t = At(r1, j);
        At(r1, j) = At(r2, j);
        At(r2, j) = t;
    }
}

void CDenseMatrix::SwapColumns(int c1, int c2, int fromRow, int toRow)
{
    for (int i = fromRow; i < toRow; ++i) {
        const double t = At(i, c1);
        At(i, c1) = At(i, c2);
        At(i, c2) = t;
    }
}

void CDenseMatrix::TransposeSquareInPlace()
{
    // Each pair above the diagonal is swapped once; the swap is a transpose only when the row and
    // column counts are equal.
    for (int i = 0; i < m_nRows; ++i)
        for (int j = i + 1; j < m_nCols; ++j) {
            const double t = At(i, j);
            At(i, j) = At(j, i);
            At(j, i) = t;
        }
}

void CDenseMatrix::RotateColumns(int c1, int c2, int rows, double c, double s)
{
    // The identity rotation (c = 1, s = 0) is skipped.
    if (c == 1.0 && s == 0.0) return;
    for (int i = 0; i < rows; ++i) {
        const double x = At(i, c1);
        const double y = At(i, c2);
        // With c = 0 and s = 1, column c1 takes c2's values and c2 takes the negated old c1.
        At(i, c1) = c * x + s * y;
        At(i, c2) = -s * x + c * y;
    }
}
