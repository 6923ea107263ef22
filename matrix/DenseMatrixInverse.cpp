// In-place inverses, determinant, rank and Cholesky factor. Pivots are chosen as
// the first maximum in row-major order and breakdown is an exact 0.0.
#include <cmath>
#include <vector>

#include "matrix/DenseMatrix.h"

namespace
{

// Row and column of the largest magnitude over rows and columns from..n-1; a later
// element replaces the choice only when strictly larger.
template <typename Magnitude>
double FindPivot(int fromRow, int rows, int fromCol, int cols, Magnitude magnitude, int& pivotRow, int& pivotCol)
{
    double best = 0.0;
    pivotRow = fromRow;
    pivotCol = fromCol;
    for (int i = fromRow; i < rows; ++i)
        for (int j = fromCol; j < cols; ++j) {
            const double p = magnitude(i, j);
            if (p > best) {
                best = p;
                pivotRow = i;
                pivotCol = j;
            }
        }
    return best;
}

} // namespace

BOOL CDenseMatrix::InvertGaussJordan()
{
    const int n = m_nCols;
    std::vector<int> pivotRows(static_cast<std::size_t>(n > 0 ? n : 0));
    std::vector<int> pivotCols(pivotRows.size());
    for (int k = 0; k < n; ++k) {
        int pr = 0;
        int pc = 0;
        if (FindPivot(
                k, n, k, n, [&](int i, int j) { return std::fabs(At(i, j)); }, pr, pc) == 0.0)
            return FALSE;
        pivotRows[k] = pr;
        pivotCols[k] = pc;
        if (pr != k) SwapRows(k, pr, 0, n);
        if (pc != k) SwapColumns(k, pc, 0, n);
        At(k, k) = 1.0 / At(k, k);
        for (int j = 0; j < n; ++j)
            if (j != k) At(k, j) = At(k, j) * At(k, k);
        for (int i = 0; i < n; ++i)
            if (i != k)
                for (int j = 0; j < n; ++j)
                    if (j != k) At(i, j) = At(i, j) - At(i, k) * At(k, j);
        for (int i = 0; i < n; ++i)
            if (i != k) At(i, k) = -At(i, k) * At(k, k);
    }
    for (int k = n - 1; k >= 0; --k) {
        if (pivotCols[k] != k) SwapRows(k, pivotCols[k], 0, n);
        if (pivotRows[k] != k) SwapColumns(k, pivotRows[k], 0, n);
    }
    return TRUE;
}

BOOL CDenseMatrix::InvertComplex(CDenseMatrix& imag)
{
    CDenseMatrix& ar = *this;
    CDenseMatrix& ai = imag;
    const int n = m_nCols;
    std::vector<int> pivotRows(static_cast<std::size_t>(n > 0 ? n : 0));
    std::vector<int> pivotCols(pivotRows.size());
    for (int k = 0; k < n; ++k) {
        int pr = 0;
        int pc = 0;
        const double p = FindPivot(
            k, n, k, n, [&](int i, int j) { return ar.At(i, j) * ar.At(i, j) + ai.At(i, j) * ai.At(i, j); }, pr, pc);
        if (p == 0.0) return FALSE;
        pivotRows[k] = pr;
        pivotCols[k] = pc;
        if (pr != k) {
            ar.SwapRows(k, pr, 0, n);
            ai.SwapRows(k, pr, 0, n);
        }
        if (pc != k) {
            ar.SwapColumns(k, pc, 0, n);
            ai.SwapColumns(k, pc, 0, n);
        }
        ar.At(k, k) = ar.At(k, k) / p;
        ai.At(k, k) = -ai.At(k, k) / p;
        for (int j = 0; j < n; ++j) {
            if (j == k) continue;
            const double pp = ar.At(k, j) * ar.At(k, k);
            const double q = ai.At(k, j) * ai.At(k, k);
            const double s = (ar.At(k, j) + ai.At(k, j)) * (ar.At(k, k) + ai.At(k, k));
            ar.At(k, j) = pp - q;
            ai.At(k, j) = s - pp - q;
        }
        for (int i = 0; i < n; ++i) {
            if (i == k) continue;
            for (int j = 0; j < n; ++j) {
                if (j == k) continue;
                const double pp = ar.At(k, j) * ar.At(i, k);
                const double q = ai.At(k, j) * ai.At(i, k);
                const double s = (ar.At(k, j) + ai.At(k, j)) * (ar.At(i, k) + ai.At(i, k));
                ar.At(i, j) = ar.At(i, j) - (pp - q);
                ai.At(i, j) = ai.At(i, j) - (s - pp - q);
            }
        }
        for (int i = 0; i < n; ++i) {
            if (i == k) continue;
            const double pp = ar.At(i, k) * ar.At(k, k);
            const double q = ai.At(i, k) * ai.At(k, k);
            const double s = (ar.At(i, k) + ai.At(i, k)) * (ar.At(k, k) + ai.At(k, k));
            ar.At(i, k) = q - pp;
            ai.At(i, k) = pp + q - s;
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        if (pivotCols[k] != k) {
            ar.SwapRows(k, pivotCols[k], 0, n);
            ai.SwapRows(k, pivotCols[k], 0, n);
        }
        if (pivotRows[k] != k) {
            ar.SwapColumns(k, pivotRows[k], 0, n);
            ai.SwapColumns(k, pivotRows[k], 0, n);
        }
    }
    return TRUE;
}

BOOL CDenseMatrix::InvertSymmetricPositive()
{
    const int n = m_nCols;
    std::vector<double> t(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int k = 0; k < n; ++k) {
        const double w = At(0, 0);
        if (w == 0.0) return FALSE;
        const int m = n - k - 1;
        for (int i = 1; i < n; ++i) {
            const double g = At(i, 0);
            t[i] = g / w;
            if (i <= m) t[i] = -t[i];
            for (int j = 1; j <= i; ++j)
                At(i - 1, j - 1) = At(i, j) + g * t[j];
        }
        At(n - 1, n - 1) = 1.0 / w;
        for (int i = 1; i < n; ++i)
            At(n - 1, i - 1) = t[i];
    }
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            At(i, j) = At(j, i);
    return TRUE;
}

BOOL CDenseMatrix::InvertToeplitz()
{
    const int n = m_nCols;
    if (n <= 0) return TRUE;
    if (n == 1) {
        if (At(0, 0) == 0.0) return FALSE;
        At(0, 0) = 1.0 / At(0, 0);
        return TRUE;
    }
    std::vector<double> t(static_cast<std::size_t>(n));
    std::vector<double> u(t.size());
    for (int j = 0; j < n; ++j) {
        t[j] = At(0, j);
        u[j] = At(j, 0);
    }
    std::vector<double> c(t.size());
    std::vector<double> r(t.size());
    std::vector<double> p(t.size());
    if (t[0] == 0.0) return FALSE;
    c[0] = u[1] / t[0];
    r[0] = t[1] / t[0];
    double gamma = t[0] - t[1] * c[0];
    if (gamma == 0.0) return FALSE;
    for (int k = 0; k <= n - 3; ++k) {
        double s = 0.0;
        for (int j = 1; j <= k + 1; ++j)
            s += c[k + 1 - j] * u[j];
        s = (s - u[k + 2]) / gamma;
        for (int i = 0; i <= k; ++i)
            p[i] = c[i] + s * r[k - i];
        c[k + 1] = -s;

        s = 0.0;
        for (int j = 1; j <= k + 1; ++j)
            s += r[k + 1 - j] * t[j];
        s = (s - t[k + 2]) / gamma;
        for (int i = 0; i <= k; ++i) {
            r[i] = r[i] + s * c[k - i];
            c[k - i] = p[k - i];
        }
        r[k + 1] = -s;

        double sum = 0.0;
        for (int j = 1; j <= k + 2; ++j)
            sum += t[j] * c[j - 1];
        gamma = t[0] - sum;
        if (gamma == 0.0) return FALSE;
    }
    At(0, 0) = 1.0 / gamma;
    for (int i = 0; i <= n - 2; ++i) {
        At(0, i + 1) = -r[i] / gamma;
        At(i + 1, 0) = -c[i] / gamma;
    }
    for (int i = 0; i <= n - 2; ++i)
        for (int j = 0; j <= n - 2; ++j)
            At(i + 1, j + 1) = At(i, j) - c[i] * At(0, j + 1) + c[n - j - 2] * At(0, n - i - 1);
    return TRUE;
}

double CDenseMatrix::Determinant()
{
    const int n = m_nCols;
    // The empty product: order 0 has determinant 1 and no element to read.
    if (n <= 0) return 1.0;
    double f = 1.0;
    double d = 1.0;
    for (int k = 0; k <= n - 2; ++k) {
        int pr = 0;
        int pc = 0;
        if (FindPivot(
                k, n, k, n, [&](int i, int j) { return std::fabs(At(i, j)); }, pr, pc) == 0.0)
            return 0.0;
        if (pr != k) {
            SwapRows(k, pr, k, n);
            f = -f;
        }
        if (pc != k) {
            SwapColumns(k, pc, k, n);
            f = -f;
        }
        d = d * At(k, k);
        for (int i = k + 1; i < n; ++i) {
            const double q = At(i, k) / At(k, k);
            for (int j = k + 1; j < n; ++j)
                At(i, j) = At(i, j) - q * At(k, j);
        }
    }
    return f * d * At(n - 1, n - 1);
}

int CDenseMatrix::Rank()
{
    const int limit = m_nRows < m_nCols ? m_nRows : m_nCols;
    int r = 0;
    for (int l = 0; l < limit; ++l) {
        int pr = 0;
        int pc = 0;
        if (FindPivot(
                l, m_nRows, l, m_nCols, [&](int i, int j) { return std::fabs(At(i, j)); }, pr, pc) == 0.0)
            return r;
        ++r;
        if (pr != l) SwapRows(l, pr, l, m_nCols);
        if (pc != l) SwapColumns(l, pc, l, m_nRows);
        for (int i = l + 1; i < m_nRows; ++i) {
            const double q = At(i, l) / At(l, l);
            for (int j = l + 1; j < m_nCols; ++j)
                At(i, j) = At(i, j) - q * At(l, j);
        }
    }
    return r;
}

BOOL CDenseMatrix::FactorCholesky(double* det)
{
    const int n = m_nCols;
    if (n <= 0) {
        if (det) *det = 1.0;
        return TRUE;
    }
    if (At(0, 0) <= 0.0) return FALSE;
    At(0, 0) = std::sqrt(At(0, 0));
    double d = At(0, 0);
    for (int i = 1; i < n; ++i)
        At(i, 0) = At(i, 0) / At(0, 0);
    for (int j = 1; j < n; ++j) {
        double diag = At(j, j);
        for (int k = 0; k < j; ++k)
            diag = diag - At(j, k) * At(j, k);
        At(j, j) = diag;
        if (diag <= 0.0) return FALSE;
        At(j, j) = std::sqrt(diag);
        d = d * At(j, j);
        for (int i = j + 1; i < n; ++i) {
            double v = At(i, j);
            for (int k = 0; k < j; ++k)
                v = v - At(i, k) * At(j, k);
            At(i, j) = v / At(j, j);
        }
    }
    if (det) *det = d * d;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            At(i, j) = 0.0;
    return TRUE;
}
