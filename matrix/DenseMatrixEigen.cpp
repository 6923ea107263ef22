// Eigenvalue methods: Householder tridiagonalisation with the implicit QL
// iteration, elimination to Hessenberg form with the double-shift QR iteration,
// and the classical and threshold Jacobi methods.
#include <cmath>
#include <utility>

#include "matrix/DenseMatrix.h"

// Householder reduction of a symmetric matrix, working from the last row up on a copy. Only the
// lower triangle is read. b receives the diagonal, c the subdiagonal, qOut the accumulated
// orthogonal transform and t the tridiagonal matrix. b and c need n entries.
BOOL CDenseMatrix::TridiagonalizeSymmetric(CDenseMatrix& qOut, CDenseMatrix& t, double* b, double* c) const
{
    const int n = m_nCols;
    if (!qOut.Init(n, n) || !t.Init(n, n) || !b || !c) return FALSE;
    qOut = *this;
    if (n == 0) return TRUE;
    auto Q = [&qOut](int i, int j) -> double& { return qOut.At(i, j); };
    for (int i = n - 1; i >= 1; --i) {
        double h = 0.0;
        // h is the squared norm of row i left of the diagonal. It stays zero for row 1, whose
        // single entry is already the subdiagonal.
        if (i >= 2)
            for (int k = 0; k < i; ++k)
                h += Q(i, k) * Q(i, k);
        // Nothing to reduce: c keeps the lone subdiagonal entry or zero, and b[i]=0 marks that no
        // transformation is stored.
        if (h == 0.0) {
            c[i] = i == 1 ? Q(1, 0) : 0.0;
            b[i] = 0.0;
            continue;
        }
        // c[i] takes the sign opposite to a(i,i-1). Then h becomes u·u/2 for u = row - c*e_{i-1}.
        c[i] = std::sqrt(h);
        if (Q(i, i - 1) > 0.0) c[i] = -c[i];
        h = h - Q(i, i - 1) * c[i];
        Q(i, i - 1) = Q(i, i - 1) - c[i];
        double f = 0.0;
        // u/h is stored in column i. p = Au/h is formed in c from the lower triangle only, and f
        // accumulates u·p.
        for (int j = 0; j <= i - 1; ++j) {
            Q(j, i) = Q(i, j) / h;
            double g = 0.0;
            for (int k = 0; k <= j; ++k)
                g += Q(j, k) * Q(i, k);
            for (int k = j + 1; k <= i - 1; ++k)
                g += Q(k, j) * Q(i, k);
            c[j] = g / h;
            f = f + g * Q(j, i);
        }
        // With K = u·p/(2h), q = p - Ku replaces c, and the lower triangle becomes A - uq^T -
        // qu^T.
        const double h2 = f / (h + h);
        for (int j = 0; j <= i - 1; ++j) {
            f = Q(i, j);
            const double g = c[j] - h2 * f;
            c[j] = g;
            for (int k = 0; k <= j; ++k)
                Q(j, k) = Q(j, k) - f * c[k] - g * Q(i, k);
        }
        // A nonzero b[i] tells the accumulation loop a transformation is stored for row i.
        b[i] = h;
    }
    // After the shift, c[i] is the entry between rows i and i+1.
    for (int i = 0; i <= n - 2; ++i)
        c[i] = c[i + 1];
    c[n - 1] = 0.0;
    b[0] = 0.0;
    // Each stored transformation is applied to the leading block. The diagonal entry is moved into
    // b, and row and column i become those of the identity.
    for (int i = 0; i < n; ++i) {
        if (b[i] != 0.0 && i >= 1)
            for (int j = 0; j <= i - 1; ++j) {
                double g = 0.0;
                for (int k = 0; k <= i - 1; ++k)
                    g += Q(i, k) * Q(k, j);
                for (int k = 0; k <= i - 1; ++k)
                    Q(k, j) = Q(k, j) - g * Q(k, i);
            }
        b[i] = Q(i, i);
        Q(i, i) = 1.0;
        for (int j = 0; j <= i - 1; ++j) {
            Q(i, j) = 0.0;
            Q(j, i) = 0.0;
        }
    }
    for (int i = 0; i < n; ++i) {
        t.At(i, i) = b[i];
        if (i + 1 < n) {
            t.At(i + 1, i) = c[i];
            t.At(i, i + 1) = c[i];
        }
    }
    return TRUE;
}

// Implicit QL with shifts on the diagonal b and subdiagonal c, rotating q's columns along. On
// return b is ascending and q's columns are sorted with it. The result is FALSE when one
// eigenvalue takes maxIt iterations.
BOOL CDenseMatrix::TridiagonalEigen(double* b, double* c, CDenseMatrix& q, int maxIt, double eps)
{
    const int n = q.m_nCols;
    if (n <= 0) return TRUE;
    c[n - 1] = 0.0;
    double d = 0.0;
    double f = 0.0;
    for (int j = 0; j < n; ++j) {
        int it = 0;
        // d is the running maximum of eps*(|b|+|c|) and is used as an absolute threshold for
        // negligible subdiagonals.
        double h = eps * (std::fabs(b[j]) + std::fabs(c[j]));
        if (h > d) d = h;
        int m = j;
        // m is the first index from j on with a negligible subdiagonal; c[n-1]=0 ends the search.
        while (m < n && std::fabs(c[m]) > d)
            ++m;
        if (m != j) {
            do {
                if (it == maxIt) return FALSE;
                ++it;
                // The shift comes from the leading 2x2. The whole block moves by h, and f totals
                // the shifts, which are added back once b[j] converges.
                double g = b[j];
                double p = (b[j + 1] - g) / (2.0 * c[j]);
                double r = std::sqrt(p * p + 1.0);
                b[j] = p >= 0.0 ? c[j] / (p + r) : c[j] / (p - r);
                h = g - b[j];
                for (int i = j + 1; i < n; ++i)
                    b[i] = b[i] - h;
                f = f + h;
                p = b[m];
                double e = 1.0;
                double s = 0.0;
                // A QL sweep runs from m-1 up to j. At each step, whichever of p and c[i] has the
                // larger magnitude is the divisor for the rotation's cosine e and sine s. The
                // rotation is applied to b, c and columns i and i+1 of q.
                for (int i = m - 1; i >= j; --i) {
                    g = e * c[i];
                    h = e * p;
                    if (std::fabs(p) >= std::fabs(c[i])) {
                        e = c[i] / p;
                        r = std::sqrt(e * e + 1.0);
                        c[i + 1] = s * p * r;
                        s = e / r;
                        e = 1.0 / r;
                    } else {
                        e = p / c[i];
                        r = std::sqrt(e * e + 1.0);
                        c[i + 1] = s * c[i] * r;
                        s = 1.0 / r;
                        e = e / r;
                    }
                    p = e * b[i] - s * g;
                    b[i + 1] = h + s * (e * g + s * b[i]);
                    for (int k = 0; k < n; ++k) {
                        const double x = q.At(k, i);
                        const double y = q.At(k, i + 1);
                        q.At(k, i + 1) = s * x + e * y;
                        q.At(k, i) = e * x - s * y;
                    }
                }
                c[j] = s * p;
                b[j] = e * p;
            } while (std::fabs(c[j]) > d);
        }
        b[j] = b[j] + f;
    }
    // A selection sort puts b in ascending order, swapping q's columns with the values.
    for (int i = 0; i <= n - 2; ++i) {
        int k = i;
        double p = b[i];
        for (int j = i + 1; j < n; ++j)
            if (b[j] <= p) {
                k = j;
                p = b[j];
            }
        if (k != i) {
            b[k] = b[i];
            b[i] = p;
            q.SwapColumns(i, k, 0, n);
        }
    }
    return TRUE;
}

// Gaussian elimination with partial pivoting, applied as a similarity transform. For each column
// k-1 the largest entry from row k down is swapped into row k, rows and columns together. The
// matrix becomes upper Hessenberg in place, and the transform is not kept.
void CDenseMatrix::ReduceToHessenberg()
{
    const int n = m_nCols;
    for (int k = 1; k <= n - 2; ++k) {
        double d = 0.0;
        int p = k;
        for (int j = k; j < n; ++j)
            if (std::fabs(At(j, k - 1)) > std::fabs(d)) {
                d = At(j, k - 1);
                p = j;
            }
        if (d == 0.0) continue;
        if (p != k) {
            // The row swap starts at column k-1 because rows k and below are already zero to its
            // left.
            SwapRows(p, k, k - 1, n);
            SwapColumns(p, k, 0, n);
        }
        // Row i loses t times row k, zeroing (i,k-1), and column k gains t times column i, which
        // keeps the eigenvalues.
        for (int i = k + 1; i < n; ++i) {
            const double t = At(i, k - 1) / d;
            At(i, k - 1) = 0.0;
            for (int j = k; j < n; ++j)
                At(i, j) = At(i, j) - t * At(k, j);
            for (int j = 0; j < n; ++j)
                At(j, k) = At(j, k) + t * At(j, i);
        }
    }
}

// Francis double-shift QR on an upper Hessenberg matrix, deflating from the bottom. Eigenvalues go
// to re and im at the positions of their block, with complex pairs as conjugates. The matrix is
// overwritten. The result is FALSE after maxIt sweeps without a deflation.
BOOL CDenseMatrix::HessenbergEigenvalues(double* re, double* im, int maxIt, double eps)
{
    const int n = m_nCols;
    int m = n;
    int count = 0;
    while (m != 0) {
        // l is the top of the active block: the lowest row whose subdiagonal is small beside its
        // diagonal neighbours.
        int l = m - 1;
        while (l > 0 && std::fabs(At(l, l - 1)) > eps * (std::fabs(At(l - 1, l - 1)) + std::fabs(At(l, l))))
            --l;
        if (l == m - 1) {
            re[m - 1] = At(m - 1, m - 1);
            im[m - 1] = 0.0;
            m = m - 1;
            count = 0;
            continue;
        }
        // A 2x2 block has eigenvalues that are roots of λ²+bλ+c. The larger real root is found
        // first and the other as c divided by it. For P=3, Q=2 with off-diagonals 1 and 0: b=-5,
        // c=6, giving 3 and 2. w of zero gives a repeated root with zero imaginary part.
        if (l == m - 2) {
            const double P = At(m - 1, m - 1);
            const double Q = At(m - 2, m - 2);
            const double b = -(P + Q);
            const double c = P * Q - At(m - 1, m - 2) * At(m - 2, m - 1);
            const double w = b * b - 4.0 * c;
            const double y = std::sqrt(std::fabs(w));
            if (w > 0.0) {
                const double sigma = b < 0.0 ? -1.0 : 1.0;
                re[m - 1] = (-b - sigma * y) / 2.0;
                re[m - 2] = c / re[m - 1];
                im[m - 1] = 0.0;
                im[m - 2] = 0.0;
            } else {
                re[m - 1] = -b / 2.0;
                re[m - 2] = re[m - 1];
                im[m - 1] = y / 2.0;
                im[m - 2] = -im[m - 1];
            }
            m = m - 2;
            count = 0;
            continue;
        }
        if (count >= maxIt) return FALSE;
        ++count;
        // Entries two and three below the diagonal in the block are reset to zero before the
        // sweep.
        for (int j = l + 2; j <= m - 1; ++j)
            At(j, j - 2) = 0.0;
        for (int j = l + 3; j <= m - 1; ++j)
            At(j, j - 3) = 0.0;
        for (int k = l; k <= m - 2; ++k) {
            double g = 0.0;
            double q = 0.0;
            double r = 0.0;
            // From the trailing 2x2, x is the sum and y the product of the two shifts. The sweep
            // starts from the first column of (H-σ1)(H-σ2), which has three nonzero entries; later
            // steps use the bulge entries below the subdiagonal.
            if (k == l) {
                const double x = At(m - 1, m - 1) + At(m - 2, m - 2);
                const double y = At(m - 2, m - 2) * At(m - 1, m - 1) - At(m - 2, m - 1) * At(m - 1, m - 2);
                g = At(l, l) * (At(l, l) - x) + At(l, l + 1) * At(l + 1, l) + y;
                q = At(l + 1, l) * (At(l, l) + At(l + 1, l + 1) - x);
                r = At(l + 1, l) * At(l + 2, l + 1);
            } else {
                g = At(k, k - 1);
                q = At(k + 1, k - 1);
                r = k != m - 2 ? At(k + 2, k - 1) : 0.0;
            }
            if (std::fabs(g) + std::fabs(q) + std::fabs(r) == 0.0) continue;
            // A reflection of size three, or two at the last step, is built with s signed like g.
            // x, e, f, y, g2 and z are its symmetric entries, applied to rows from the left and
            // columns from the right.
            const double s = (g < 0.0 ? -1.0 : 1.0) * std::sqrt(g * g + q * q + r * r);
            if (k != l) At(k, k - 1) = -s;
            const double e = -q / s;
            const double f = -r / s;
            const double x = -g / s;
            const double y = -x - f * r / (g + s);
            const double g2 = e * r / (g + s);
            const double z = -x - e * q / (g + s);
            for (int j = k; j <= m - 1; ++j) {
                const double u = At(k, j);
                const double v = At(k + 1, j);
                double P = x * u + e * v;
                double Q = e * u + y * v;
                double R = f * u + g2 * v;
                if (k != m - 2) {
                    const double w = At(k + 2, j);
                    P += f * w;
                    Q += g2 * w;
                    R += z * w;
                    At(k + 2, j) = R;
                }
                At(k + 1, j) = Q;
                At(k, j) = P;
            }
            // From the right only rows up to k+3 change, since lower rows are zero in those
            // columns.
            const int last = k + 3 < m - 1 ? k + 3 : m - 1;
            for (int i = l; i <= last; ++i) {
                const double u = At(i, k);
                const double v = At(i, k + 1);
                double P = x * u + e * v;
                double Q = e * u + y * v;
                double R = f * u + g2 * v;
                if (k != m - 2) {
                    const double w = At(i, k + 2);
                    P += f * w;
                    Q += g2 * w;
                    R += z * w;
                    At(i, k + 2) = R;
                }
                At(i, k + 1) = Q;
                At(i, k) = P;
            }
        }
    }
    return TRUE;
}

namespace
{

// One Jacobi rotation at (p, q) of the symmetric matrix a, accumulated into v.
void JacobiRotate(CDenseMatrix& a, CDenseMatrix& v, int p, int q)
{
    const int n = a.GetColumnCount();
    double* A = a.GetValues();
    double* V = v.GetValues();
    auto at = [n](double* m, int i, int j) -> double& { return m[static_cast<std::ptrdiff_t>(i) * n + j]; };
    // sn is found from omega by the half-angle formula, and omega equals 2·sn·cn. For
    // app=aqq=apq=1: omega=-1, sn=-1/√2, and the new diagonal is 0 and 2, the eigenvalues of
    // [[1,1],[1,1]].
    const double x = -at(A, p, q);
    const double y = (at(A, q, q) - at(A, p, p)) / 2.0;
    double omega = x / std::sqrt(x * x + y * y);
    if (y < 0.0) omega = -omega;
    const double sn = omega / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - omega * omega)));
    const double cn = std::sqrt(1.0 - sn * sn);
    const double app = at(A, p, p);
    const double aqq = at(A, q, q);
    const double apq = at(A, p, q);
    at(A, p, p) = app * cn * cn + aqq * sn * sn + apq * omega;
    at(A, q, q) = app * sn * sn + aqq * cn * cn - apq * omega;
    at(A, p, q) = 0.0;
    at(A, q, p) = 0.0;
    // Rows p and q, then columns p and q, are rotated, skipping the 2x2 already set, so the matrix
    // stays symmetric.
    for (int j = 0; j < n; ++j) {
        if (j == p || j == q) continue;
        const double u = at(A, p, j);
        const double w = at(A, q, j);
        at(A, p, j) = u * cn + w * sn;
        at(A, q, j) = -u * sn + w * cn;
    }
    for (int i = 0; i < n; ++i) {
        if (i == p || i == q) continue;
        const double u = at(A, i, p);
        const double w = at(A, i, q);
        at(A, i, p) = u * cn + w * sn;
        at(A, i, q) = -u * sn + w * cn;
    }
    // V becomes VR, so its columns approach the eigenvectors.
    for (int i = 0; i < n; ++i) {
        const double u = at(V, i, p);
        const double w = at(V, i, q);
        at(V, i, p) = u * cn + w * sn;
        at(V, i, q) = -u * sn + w * cn;
    }
}

} // namespace

// Classical Jacobi: each step rotates away the largest off-diagonal magnitude in the lower
// triangle, and JacobiRotate relies on symmetry. Once it falls below eps, the diagonal goes to
// values and vectors holds the eigenvectors as columns.
BOOL CDenseMatrix::JacobiEigen(double* values, CDenseMatrix& vectors, int maxIt, double eps)
{
    const int n = m_nCols;
    if (!vectors.MakeIdentity(n)) return FALSE;
    // Starting at 1 allows exactly maxIt rotations; with maxIt=0 it returns FALSE before any.
    int rotations = 1;
    while (true) {
        double largest = 0.0;
        int p = 1;
        int q = 0;
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j)
                if (std::fabs(At(i, j)) > largest) {
                    largest = std::fabs(At(i, j));
                    p = i;
                    q = j;
                }
        // A lower triangle of exact zeros has nothing to rotate whatever eps is.
        if (largest < eps || largest == 0.0) {
            for (int i = 0; i < n; ++i)
                values[i] = At(i, i);
            return TRUE;
        }
        if (rotations > maxIt) return FALSE;
        ++rotations;
        JacobiRotate(*this, vectors, p, q);
    }
}

BOOL CDenseMatrix::ThresholdJacobiEigen(double* values, CDenseMatrix& vectors, double eps)
{
    const int n = m_nCols;
    if (!vectors.MakeIdentity(n)) return FALSE;
    double sum = 0.0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            sum += At(i, j) * At(i, j);
    // tau starts at sqrt(2·sum) and shrinks n-fold each pass. For n=2 with off-diagonal 3:
    // tau≈4.24, and the first pass uses ≈2.12, so that entry is rotated.
    double tau = std::sqrt(2.0 * sum);
    // n of zero skips the passes, which would divide by zero.
    if (n > 0) {
        do {
            tau = tau / n;
            bool rotated = true;
            while (rotated) {
                rotated = false;
                // After each rotation the scan restarts from the top; a pass ends when no entry
                // exceeds tau. There is no iteration limit.
                for (int i = 1; i < n && !rotated; ++i)
                    for (int j = 0; j < i; ++j)
                        if (std::fabs(At(i, j)) > tau) {
                            JacobiRotate(*this, vectors, i, j);
                            rotated = true;
                            break;
                        }
            }
        } while (!(tau < eps));
    }
    // The eigenvalues are read from the diagonal.
    for (int i = 0; i < n; ++i)
        values[i] = At(i, i);
    return TRUE;
}
