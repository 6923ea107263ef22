// LU (Doolittle, no pivoting), QR (Householder) and the singular value
// decomposition with its pseudo-inverse. The singular value decomposition keeps
// the classical 1-based arrangement: U holds the first min(m, n) left singular
// vectors (its other columns stay zero) and V is returned transposed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "matrix/DenseMatrix.h"

// Doolittle elimination runs in place. Afterwards the strict lower part holds the multipliers,
// which are L below its unit diagonal, and the upper part with the diagonal holds U. Both are then
// copied out, so the matrix itself ends up overwritten.
BOOL CDenseMatrix::DecomposeLU(CDenseMatrix& l, CDenseMatrix& u)
{
    const int n = m_nCols;
    if (!l.Init(n, n) || !u.Init(n, n)) return FALSE;
    for (int k = 0; k <= n - 2; ++k) {
        // A zero pivot ends the factorisation with FALSE and leaves the matrix as far as
        // elimination had got.
        if (At(k, k) == 0.0) return FALSE;
        for (int i = k + 1; i < n; ++i)
            At(i, k) = At(i, k) / At(k, k);
        // Subtract multiplier times pivot row from the trailing block. For [[2,1],[4,3]] the
        // multiplier is 4/2 = 2 at (1,0) and (1,1) becomes 3 - 2*1 = 1, giving L = [[1,0],[2,1]]
        // and U = [[2,1],[0,1]].
        for (int i = k + 1; i < n; ++i)
            for (int j = k + 1; j < n; ++j)
                At(i, j) = At(i, j) - At(i, k) * At(k, j);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Entries below the diagonal go to L, the diagonal of L is 1, and the diagonal and
            // everything above it go to U.
            if (j < i) {
                l.At(i, j) = At(i, j);
                u.At(i, j) = 0.0;
            } else {
                l.At(i, j) = i == j ? 1.0 : 0.0;
                u.At(i, j) = At(i, j);
            }
        }
    return TRUE;
}

// Householder QR needs rows >= columns. Each step reflects column k, from row k down, onto a
// multiple of the unit vector e_k and applies the same reflection to q (started as the identity)
// and to the columns to the right. The matrix ends as R in place.
BOOL CDenseMatrix::DecomposeQR(CDenseMatrix& q)
{
    const int m = m_nRows;
    const int n = m_nCols;
    if (m < n) return FALSE;
    if (!q.MakeIdentity(m)) return FALSE;
    // A square matrix needs only m-1 reflections because its last column has a single entry on or
    // below the diagonal; a tall matrix needs one per column.
    const int steps = m == n ? m - 1 : n;
    for (int k = 0; k < steps; ++k) {
        double u = 0.0;
        // Dividing by the largest magnitude keeps the sum of squares from overflowing.
        for (int i = k; i < m; ++i)
            u = std::max(u, std::fabs(At(i, k)));
        // A column that is all zero from row k down makes the decomposition return FALSE.
        if (u == 0.0) return FALSE;
        double sigma = 0.0;
        for (int i = k; i < m; ++i) {
            const double x = At(i, k) / u;
            sigma += x * x;
        }
        // alpha takes the sign opposite to the diagonal entry, so alpha - At(k,k) adds magnitudes
        // instead of cancelling.
        if (At(k, k) > 0.0) u = -u;
        const double alpha = u * std::sqrt(sigma);
        // For v = x - alpha*e_k, v·v = 2*alpha*(alpha - x_k), so dividing v by h gives a unit
        // vector u and the reflection is I - 2uu^T.
        const double h = std::sqrt(2.0 * alpha * (alpha - At(k, k)));
        // When h is so small that adding it to 1 changes nothing, this column gets no reflection.
        if (h + 1.0 == 1.0) continue;
        // Column k, from row k down, is reused as scratch to hold u.
        At(k, k) = (At(k, k) - alpha) / h;
        for (int i = k + 1; i < m; ++i)
            At(i, k) = At(i, k) / h;
        // Apply I - 2uu^T to every column of q; only rows k..m-1 change.
        for (int j = 0; j < m; ++j) {
            double t = 0.0;
            for (int i = k; i < m; ++i)
                t += At(i, k) * q.At(i, j);
            for (int i = k; i < m; ++i)
                q.At(i, j) = q.At(i, j) - 2.0 * t * At(i, k);
        }
        // Apply the same reflection to the remaining columns of the matrix.
        for (int j = k + 1; j < n; ++j) {
            double t = 0.0;
            for (int i = k; i < m; ++i)
                t += At(i, k) * At(i, j);
            for (int i = k; i < m; ++i)
                At(i, j) = At(i, j) - 2.0 * t * At(i, k);
        }
        // The reflected column k is alpha*e_k.
        At(k, k) = alpha;
        for (int i = k + 1; i < m; ++i)
            At(i, k) = 0.0;
    }
    // q held the product H_k...H_1; each reflection is symmetric, so its transpose is Q with A =
    // QR.
    q.TransposeSquareInPlace();
    return TRUE;
}

// Computes c, s and r with c*f + s*g = r and -s*f + c*g = 0, where r = ±sqrt(f²+g²) takes the sign
// of the input with the larger magnitude. For f=3, g=4: r=5, c=0.6, s=0.8.
void CDenseMatrix::ComputeRotation(double fg[2], double cs[2])
{
    const double f = fg[0];
    const double g = fg[1];
    double c = 1.0;
    double s = 0.0;
    double r = 0.0;
    double z = 0.0;
    // With f and g both zero the result is c=1, s=0, r=0.
    if (std::fabs(f) + std::fabs(g) != 0.0) {
        r = std::sqrt(f * f + g * g);
        const double signOf = std::fabs(f) > std::fabs(g) ? f : g;
        if (signOf < 0.0) r = -r;
        c = f / r;
        s = g / r;
    }
    // z is s when |f| > |g|, otherwise 1/c, or 1 when c is zero; for f=3, g=4 it is 1/0.6.
    if (std::fabs(f) > std::fabs(g))
        z = s;
    else if (c != 0.0)
        z = 1.0 / c;
    else
        z = 1.0;
    fg[0] = r;
    fg[1] = z;
    cs[0] = c;
    cs[1] = s;
}

namespace
{

// The rotation (f, g) -> r; c and s receive the cosine and sine.
double Rotate(double f, double g, double& c, double& s)
{
    double fg[2] = {f, g};
    double cs[2];
    CDenseMatrix::ComputeRotation(fg, cs);
    c = cs[0];
    s = cs[1];
    return fg[0];
}

double SignOf(double magnitude, double sign)
{
    // A sign argument of zero yields the positive magnitude.
    return sign < 0.0 ? -std::fabs(magnitude) : std::fabs(magnitude);
}

} // namespace

// Householder bidiagonalisation puts the diagonal in s and the superdiagonal in e. U and V are
// then accumulated, and implicit-shift QR sweeps run on the bidiagonal. The matrix is overwritten
// with the final s and e. The result is FALSE when one value uses up its sweep budget.
BOOL CDenseMatrix::DecomposeSVD(CDenseMatrix& uOut, CDenseMatrix& vOut, double eps)
{
    const int m = m_nRows;
    const int n = m_nCols;
    if (!uOut.Init(m, m) || !vOut.Init(n, n)) return FALSE;
    if (m == 0 || n == 0) {
        // Nothing to decompose: no left singular vector, V the identity.
        vOut.MakeIdentity(n);
        return TRUE;
    }
    // 1-based views of the matrix, U and V.
    auto a = [this](int i, int j) -> double& { return At(i - 1, j - 1); };
    auto U = [&uOut](int i, int j) -> double& { return uOut.At(i - 1, j - 1); };
    auto V = [&vOut](int i, int j) -> double& { return vOut.At(i - 1, j - 1); };
    // The arrays are indexed from 1 up to max(m, n)+1, hence the +2.
    const std::size_t work = static_cast<std::size_t>(std::max(m, n)) + 2;
    std::vector<double> s(work), e(work), w(work);

    // k counts column reflections and l counts row reflections. For m=4, n=3: k=3, l=1, steps=3;
    // for m=n=3: k=2, l=1.
    const int k = std::min(m - 1, n);
    const int l = std::max(0, std::min(m, n - 2));
    const int steps = std::max(k, l);
    for (int kk = 1; kk <= steps; ++kk) {
        if (kk <= k) {
            double sum = 0.0;
            for (int i = kk; i <= m; ++i)
                sum += a(i, kk) * a(i, kk);
            // s[kk] is the norm of column kk from row kk down, signed like the diagonal. The
            // column is divided by it and 1 is added to its leading entry, giving the reflection
            // vector; the diagonal entry is then -s.
            s[kk] = std::sqrt(sum);
            if (s[kk] != 0.0) {
                if (a(kk, kk) != 0.0) s[kk] = SignOf(s[kk], a(kk, kk));
                for (int i = kk; i <= m; ++i)
                    a(i, kk) = a(i, kk) / s[kk];
                a(kk, kk) = 1.0 + a(kk, kk);
            }
            s[kk] = -s[kk];
        }
        for (int j = kk + 1; j <= n; ++j) {
            // Apply the column reflection to each later column, dividing by the vector's leading
            // entry, then collect row kk into e for the row reflection.
            if (kk <= k && s[kk] != 0.0) {
                double t = 0.0;
                for (int i = kk; i <= m; ++i)
                    t += a(i, kk) * a(i, j);
                t = -t / a(kk, kk);
                for (int i = kk; i <= m; ++i)
                    a(i, j) = a(i, j) + t * a(i, kk);
            }
            e[j] = a(kk, j);
        }
        // The reflection vector is kept in U for back-accumulation.
        if (kk <= k)
            for (int i = kk; i <= m; ++i)
                U(i, kk) = a(i, kk);
        // The row reflection is built the same way on e[kk+1..n]; the negated norm e[kk] is the
        // superdiagonal entry.
        if (kk <= l) {
            double sum = 0.0;
            for (int i = kk + 1; i <= n; ++i)
                sum += e[i] * e[i];
            e[kk] = std::sqrt(sum);
            if (e[kk] != 0.0) {
                if (e[kk + 1] != 0.0) e[kk] = SignOf(e[kk], e[kk + 1]);
                for (int i = kk + 1; i <= n; ++i)
                    e[i] = e[i] / e[kk];
                e[kk + 1] = 1.0 + e[kk + 1];
            }
            e[kk] = -e[kk];
            // w holds the product of the lower rows with the row vector, so each row below kk is
            // reflected.
            if (kk + 1 <= m && e[kk] != 0.0) {
                for (int i = kk + 1; i <= m; ++i)
                    w[i] = 0.0;
                for (int j = kk + 1; j <= n; ++j)
                    for (int i = kk + 1; i <= m; ++i)
                        w[i] = w[i] + e[j] * a(i, j);
                for (int j = kk + 1; j <= n; ++j)
                    for (int i = kk + 1; i <= m; ++i)
                        a(i, j) = a(i, j) - w[i] * e[j] / e[kk + 1];
            }
            for (int i = kk + 1; i <= n; ++i)
                V(i, kk) = e[i];
        }
    }

    // q is the order of the bidiagonal, and the entries the loop did not produce are filled in
    // here. For m=2, n=3: q=3, k=1, l=1, s[2]=a(2,2), s[3]=0, e[2]=a(2,3), e[3]=0.
    int q = std::min(n, m + 1);
    if (k < n) s[k + 1] = a(k + 1, k + 1);
    if (m < q) s[q] = 0.0;
    if (l + 1 < q) e[l + 1] = a(l + 1, q);
    e[q] = 0.0;

    // Only the first min(m, n) columns of U are built; the columns after k start as unit vectors.
    const int uCols = std::min(m, n);
    for (int j = k + 1; j <= uCols; ++j) {
        for (int i = 1; i <= m; ++i)
            U(i, j) = 0.0;
        U(j, j) = 1.0;
    }
    // Back-accumulation runs from the last reflection to the first. Each is applied to the later
    // columns, then its own column is turned into the reflection's first column. Where s is zero
    // there is no reflection, so the column is a unit vector.
    for (int kk = k; kk >= 1; --kk) {
        if (s[kk] != 0.0) {
            for (int j = kk + 1; j <= uCols; ++j) {
                double d = 0.0;
                for (int i = kk; i <= m; ++i)
                    d += U(i, kk) * U(i, j) / U(kk, kk);
                d = -d;
                for (int i = kk; i <= m; ++i)
                    U(i, j) = U(i, j) + d * U(i, kk);
            }
            for (int i = kk; i <= m; ++i)
                U(i, kk) = -U(i, kk);
            U(kk, kk) = 1.0 + U(kk, kk);
            for (int i = 1; i <= kk - 1; ++i)
                U(i, kk) = 0.0;
        } else {
            for (int i = 1; i <= m; ++i)
                U(i, kk) = 0.0;
            U(kk, kk) = 1.0;
        }
    }
    // V is accumulated the same way with the row reflections, whose leading entry is V(kk+1,kk).
    // Column kk is then e_kk because those reflections act only on rows kk+1..n.
    for (int kk = n; kk >= 1; --kk) {
        if (kk <= l && e[kk] != 0.0) {
            for (int j = kk + 1; j <= n; ++j) {
                double d = 0.0;
                for (int i = kk + 1; i <= n; ++i)
                    d += V(i, kk) * V(i, j) / V(kk + 1, kk);
                d = -d;
                for (int i = kk + 1; i <= n; ++i)
                    V(i, j) = V(i, j) + d * V(i, kk);
            }
        }
        for (int i = 1; i <= n; ++i)
            V(i, kk) = 0.0;
        V(kk, kk) = 1.0;
    }
    // The matrix is cleared to receive the bidiagonal result.
    for (std::ptrdiff_t i = 0; i < Count(); ++i)
        m_pData[i] = 0.0;

    const int q0 = q;
    // Each singular value gets 60 shifted sweeps; the count restarts whenever one converges.
    int budget = 60;
    BOOL converged = TRUE;
    while (true) {
        if (q == 0) break;
        if (budget == 0) {
            converged = FALSE;
            break;
        }
        // Walk up from q-1 to the nearest superdiagonal that is zero or small beside its diagonal
        // neighbours; small ones are set to zero. i is the top boundary of the unreduced block
        // i+1..q.
        int i = q - 1;
        while (i != 0 && e[i] != 0.0) {
            if (std::fabs(e[i]) <= eps * (std::fabs(s[i]) + std::fabs(s[i + 1]))) {
                e[i] = 0.0;
                break;
            }
            --i;
        }
        // s[q] has converged. A negative value is flipped together with V's column, and the value
        // moves down past smaller ones, swapping columns of U and V, so the values end in
        // descending order.
        if (i == q - 1) {
            if (s[q] < 0.0) {
                s[q] = -s[q];
                for (int r = 1; r <= n; ++r)
                    V(r, q) = -V(r, q);
            }
            int j = q;
            while (j != q0 && s[j] < s[j + 1]) {
                std::swap(s[j], s[j + 1]);
                if (j < n) vOut.SwapColumns(j - 1, j, 0, n);
                if (j < m) uOut.SwapColumns(j - 1, j, 0, m);
                ++j;
            }
            budget = 60;
            --q;
            continue;
        }
        // Look for a negligible diagonal entry inside the block. If ks == i there is none, if ks
        // == q the last one is zero, and any other ks is an interior zero.
        int ks = q;
        while (ks > i && s[ks] != 0.0) {
            double t = 0.0;
            if (ks != q) t += std::fabs(e[ks]);
            if (ks != i + 1) t += std::fabs(e[ks - 1]);
            if (std::fabs(s[ks]) <= eps * t) {
                s[ks] = 0.0;
                break;
            }
            --ks;
        }
        double c = 1.0;
        double sn = 0.0;
        // No zero diagonal, so one shifted QR sweep runs. The shift comes from s[q-1], e[q-1] and
        // s[q], with all terms scaled by the largest magnitude.
        if (ks == i) {
            const double scale = std::max(
                {std::fabs(s[q]), std::fabs(s[q - 1]), std::fabs(e[q - 1]), std::fabs(s[i + 1]), std::fabs(e[i + 1])});
            const double sm = s[q] / scale;
            const double sm1 = s[q - 1] / scale;
            const double em1 = e[q - 1] / scale;
            const double sk = s[i + 1] / scale;
            const double ek = e[i + 1] / scale;
            const double b = ((sm1 + sm) * (sm1 - sm) + em1 * em1) / 2.0;
            const double cc = (sm * em1) * (sm * em1);
            double shift = 0.0;
            if (b != 0.0 || cc != 0.0) {
                shift = std::sqrt(b * b + cc);
                if (b < 0.0) shift = -shift;
                shift = cc / (b + shift);
            }
            double f = (sk + sm) * (sk - sm) - shift;
            double g = sk * ek;
            // Chase the bulge. A right rotation, kept in V, removes g; a left rotation, kept in U,
            // removes the fill below the diagonal and pushes the bulge down one place.
            for (int j = i + 1; j <= q - 1; ++j) {
                f = Rotate(f, g, c, sn);
                if (j != i + 1) e[j - 1] = f;
                f = c * s[j] + sn * e[j];
                e[j] = c * e[j] - sn * s[j];
                g = sn * s[j + 1];
                s[j + 1] = c * s[j + 1];
                vOut.RotateColumns(j - 1, j, n, c, sn);
                f = Rotate(f, g, c, sn);
                s[j] = f;
                f = c * e[j] + sn * s[j + 1];
                s[j + 1] = -sn * e[j] + c * s[j + 1];
                g = sn * e[j + 1];
                e[j + 1] = c * e[j + 1];
                if (j < m) uOut.RotateColumns(j - 1, j, m, c, sn);
            }
            e[q - 1] = f;
            // Only shifted sweeps use up the budget.
            --budget;
        } else if (ks == q) {
            // s[q] is zero, so rotations against column q of V carry e[q-1] upward out of the
            // block.
            double f = e[q - 1];
            e[q - 1] = 0.0;
            for (int j = q - 1; j >= i + 1; --j) {
                s[j] = Rotate(s[j], f, c, sn);
                if (j != i + 1) {
                    f = -sn * e[j - 1];
                    e[j - 1] = c * e[j - 1];
                }
                vOut.RotateColumns(j - 1, q - 1, n, c, sn);
            }
        } else {
            // s[ks] is zero, so e[ks] is chased to the right with rotations kept in U, splitting
            // the block at ks.
            double f = e[ks];
            e[ks] = 0.0;
            for (int j = ks + 1; j <= q; ++j) {
                s[j] = Rotate(s[j], f, c, sn);
                f = -sn * e[j];
                e[j] = c * e[j];
                if (j <= m && ks <= m) uOut.RotateColumns(j - 1, ks - 1, m, c, sn);
            }
        }
    }

    // Write s back as the diagonal and e as the superdiagonal.
    const int r = std::min(m, n);
    for (int j = 1; j <= r - 1; ++j) {
        a(j, j) = s[j];
        a(j, j + 1) = e[j];
    }
    if (r >= 1) {
        a(r, r) = s[r];
        if (m < n) a(r, r + 1) = e[r];
    }
    // vOut was built as V and is stored transposed.
    vOut.TransposeSquareInPlace();
    return converged;
}

// ap = V Σ⁺ U^T, summed over the leading nonzero diagonal entries. v holds V transposed, so V(i,t)
// is v.At(t,i). The result is FALSE when the decomposition does not converge.
BOOL CDenseMatrix::PseudoInverse(CDenseMatrix& ap, CDenseMatrix& u, CDenseMatrix& v, double eps)
{
    if (!DecomposeSVD(u, v, eps)) return FALSE;
    const int m = m_nRows;
    const int n = m_nCols;
    if (!ap.Init(n, m)) return FALSE;
    const int r = std::min(m, n);
    int p = 0;
    // p stops at the first zero on the diagonal.
    while (p < r && At(p, p) != 0.0)
        ++p;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            double sum = 0.0;
            for (int t = 0; t < p; ++t)
                sum += v.At(t, i) * u.At(j, t) / At(t, t);
            ap.At(i, j) = sum;
        }
    return TRUE;
}
