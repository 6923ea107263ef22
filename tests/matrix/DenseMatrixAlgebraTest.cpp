// Inversions, determinant, rank, decompositions and eigenvalues: the stated cases,
// then random and ill-conditioned matrices against Eigen as the reference.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "matrix/DenseMatrix.h"

namespace
{

using Eigen::MatrixXd;

// Copies the reference matrix element by element into a CDenseMatrix of the same shape, so every
// case can be built and checked with the reference library and then handed to the class under
// test.
CDenseMatrix FromEigen(const MatrixXd& e)
{
    CDenseMatrix m(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
    for (int i = 0; i < e.rows(); ++i)
        for (int j = 0; j < e.cols(); ++j)
            m.SetElement(i, j, e(i, j));
    return m;
}

// The reverse copy. Results of the class under test become reference matrices, so they can be
// compared through norms and products in RelDiff and the residual checks.
MatrixXd ToEigen(const CDenseMatrix& m)
{
    MatrixXd e(m.GetRowCount(), m.GetColumnCount());
    for (int i = 0; i < m.GetRowCount(); ++i)
        for (int j = 0; j < m.GetColumnCount(); ++j)
            e(i, j) = m.GetElement(i, j);
    return e;
}

// The stated cases are written row after row. That is why the LU case expects the lower-triangular
// L {1, 0, 1.5, 1} from {4, 3, 6, 3}.
CDenseMatrix Of(int rows, int cols, std::vector<double> v)
{
    return CDenseMatrix(rows, cols, v.data());
}

// A fixed seed makes each matrix the same on every run, so a failure can be reproduced. Distinct
// seeds give each case its own matrix, with entries uniform in [-1, 1).
MatrixXd Random(int rows, int cols, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    MatrixXd e(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            e(i, j) = dist(gen);
    return e;
}

// Entry (i, j) is 1/(i+j+1). For n = 2 that is [[1, 1/2], [1/2, 1/3]]. The condition number grows
// very fast with n, which is why the Hilbert cases get the loosest tolerances.
MatrixXd Hilbert(int n)
{
    MatrixXd e(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            e(i, j) = 1.0 / (i + j + 1);
    return e;
}

MatrixXd SymmetricPositive(int n, unsigned seed)
{
    MatrixXd r = Random(n, n, seed);
    return r * r.transpose() + MatrixXd::Identity(n, n) * n;
}

// Frobenius norm of the difference, divided by the reference norm but never by less than 1. A
// reference near zero is therefore compared absolutely; for example, with a norm of 0.5 the
// divisor is still 1.
double RelDiff(const MatrixXd& a, const MatrixXd& b)
{
    return (a - b).norm() / std::max(1.0, b.norm());
}

// ---- inversion, determinant, rank, Cholesky ----

TEST(DenseMatrixInverse, StatedCases)
{
    CDenseMatrix a = Of(2, 2, {4, 7, 2, 6});
    ASSERT_TRUE(a.InvertGaussJordan());
    // [[4, 7], [2, 6]] has determinant 10, so its inverse is [[6, -7], [-2, 4]] / 10.
    EXPECT_LT(RelDiff(ToEigen(a), ToEigen(Of(2, 2, {0.6, -0.7, -0.2, 0.4}))), 1e-15);
    EXPECT_FALSE(Of(2, 2, {1, 2, 2, 4}).InvertGaussJordan());
    // The one-argument constructor is expected to give a singular matrix of order 1. At order 0
    // inversion is expected to succeed.
    EXPECT_FALSE(CDenseMatrix(1).InvertGaussJordan());
    EXPECT_TRUE(CDenseMatrix(0).InvertGaussJordan());

    // The complex scalar i has inverse -i: the real part becomes 0 and the imaginary part becomes
    // -1, both written back into the two arguments.
    CDenseMatrix re = Of(1, 1, {0}), im = Of(1, 1, {1});
    ASSERT_TRUE(re.InvertComplex(im));
    EXPECT_EQ(re.GetElement(0, 0), 0.0);
    EXPECT_EQ(im.GetElement(0, 0), -1.0);

    // [[2, 1], [1, 2]] is both symmetric positive definite and Toeplitz, and it has determinant 3.
    // Both routines must give [[2, -1], [-1, 2]] / 3.
    const MatrixXd expected = ToEigen(Of(2, 2, {2.0 / 3, -1.0 / 3, -1.0 / 3, 2.0 / 3}));
    CDenseMatrix spd = Of(2, 2, {2, 1, 1, 2});
    ASSERT_TRUE(spd.InvertSymmetricPositive());
    EXPECT_LT(RelDiff(ToEigen(spd), expected), 1e-15);
    CDenseMatrix toe = Of(2, 2, {2, 1, 1, 2});
    ASSERT_TRUE(toe.InvertToeplitz());
    EXPECT_LT(RelDiff(ToEigen(toe), expected), 1e-15);

    // A non-symmetric Toeplitz matrix: each diagonal is constant (4; 2; 1 above; 1; 3 below). The
    // Toeplitz result is checked against Gauss-Jordan run on a copy.
    CDenseMatrix t3 = Of(3, 3, {4, 2, 1, 1, 4, 2, 3, 1, 4});
    CDenseMatrix g3 = t3;
    ASSERT_TRUE(t3.InvertToeplitz());
    ASSERT_TRUE(g3.InvertGaussJordan());
    EXPECT_LT(RelDiff(ToEigen(t3), ToEigen(g3)), 1e-14);
    // This matrix is invertible and Toeplitz, yet it is expected to fail: its first diagonal
    // element is 0.
    EXPECT_FALSE(Of(2, 2, {0, 1, 1, 0}).InvertToeplitz());
    CDenseMatrix t1 = Of(1, 1, {4});
    ASSERT_TRUE(t1.InvertToeplitz());
    // 1/4 is exact in binary, so exact equality is used.
    EXPECT_EQ(t1.GetElement(0, 0), 0.25);
}

TEST(DenseMatrixInverse, MatchesTheReferenceOnRandomAndIllConditionedMatrices)
{
    struct Case {
        MatrixXd a;
        double tolerance;
    } const cases[] = {
        {Random(6, 6, 1), 1e-12}, {Random(20, 20, 2), 1e-11}, {Random(1, 1, 3), 1e-15},
        {Hilbert(6), 1e-6},       {Hilbert(9), 1e-2},
    };
    for (const auto& c : cases) {
        // A fully pivoted LU gives the reference inverse. The streamed row count names the failing
        // case.
        const MatrixXd reference = c.a.fullPivLu().inverse();
        CDenseMatrix m = FromEigen(c.a);
        ASSERT_TRUE(m.InvertGaussJordan());
        EXPECT_LT(RelDiff(ToEigen(m), reference), c.tolerance) << c.a.rows();
    }
    // Complex: (A + iB)^-1 against the reference's complex inverse.
    const MatrixXd ar = Random(5, 5, 4), ai = Random(5, 5, 5);
    // Builds A + iB from the two real random matrices. InvertComplex then receives the real part
    // as the object and the imaginary part as the argument, and overwrites both with the parts of
    // the inverse.
    const Eigen::MatrixXcd z =
        ar.cast<std::complex<double>>() + std::complex<double>(0, 1) * ai.cast<std::complex<double>>();
    const Eigen::MatrixXcd zi = z.inverse();
    CDenseMatrix re = FromEigen(ar), im = FromEigen(ai);
    ASSERT_TRUE(re.InvertComplex(im));
    EXPECT_LT(RelDiff(ToEigen(re), zi.real()), 1e-12);
    EXPECT_LT(RelDiff(ToEigen(im), zi.imag()), 1e-12);

    const MatrixXd spd = SymmetricPositive(7, 6);
    CDenseMatrix s = FromEigen(spd);
    ASSERT_TRUE(s.InvertSymmetricPositive());
    EXPECT_LT(RelDiff(ToEigen(s), spd.inverse()), 1e-13);

    // A diagonally dominant Toeplitz matrix of order 8.
    MatrixXd toe(8, 8);
    const MatrixXd r = Random(1, 15, 7);
    // Entry (i, j) depends only on j−i, so the matrix is Toeplitz. The index 7+j−i runs from 0 to
    // 14, which is why 15 random values are drawn. The diagonal is forced to 6 instead of r(0, 7).
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            toe(i, j) = i == j ? 6.0 : r(0, 7 + j - i);
    CDenseMatrix t = FromEigen(toe);
    ASSERT_TRUE(t.InvertToeplitz());
    EXPECT_LT(RelDiff(ToEigen(t), toe.inverse()), 1e-13);
}

TEST(DenseMatrixInverse, DeterminantRankAndCholesky)
{
    EXPECT_DOUBLE_EQ(Of(2, 2, {1, 2, 3, 4}).Determinant(), -2.0);
    // The zero middle row makes the determinant exactly 0, so no tolerance is needed.
    EXPECT_EQ(Of(3, 3, {1, 2, 3, 0, 0, 0, 4, 5, 6}).Determinant(), 0.0);
    EXPECT_EQ(Of(1, 1, {5}).Determinant(), 5.0);
    // The empty product: no element exists to read.
    EXPECT_EQ(CDenseMatrix(0, 0).Determinant(), 1.0);
    for (unsigned seed : {11u, 12u}) {
        const MatrixXd a = Random(7, 7, seed);
        CDenseMatrix m = FromEigen(a);
        // The tolerance is relative to |det|, plus an absolute floor of 1e-14 in case the
        // determinant is near 0.
        EXPECT_NEAR(m.Determinant(), a.determinant(), 1e-12 * std::fabs(a.determinant()) + 1e-14);
    }

    // The rank cases are two dependent rows, a wide matrix, a tall matrix, and the all-zero
    // matrix, which has rank 0.
    EXPECT_EQ(Of(2, 2, {1, 2, 2, 4}).Rank(), 1);
    EXPECT_EQ(Of(2, 3, {1, 0, 0, 0, 1, 0}).Rank(), 2);
    EXPECT_EQ(Of(3, 2, {1, 0, 0, 1, 1, 1}).Rank(), 2);
    EXPECT_EQ(CDenseMatrix(3, 3).Rank(), 0);

    // Cholesky of [[4, 2], [2, 3]]: l11 = 2, l21 = 2/2 = 1, l22 = √(3−1) = √2. The determinant
    // written out is 4·3 − 2·2 = 8. The entry above the diagonal is expected to be 0.
    CDenseMatrix c = Of(2, 2, {4, 2, 2, 3});
    double det = 0;
    ASSERT_TRUE(c.FactorCholesky(&det));
    EXPECT_DOUBLE_EQ(det, 8.0);
    EXPECT_LT(RelDiff(ToEigen(c), ToEigen(Of(2, 2, {2, 0, 1, std::sqrt(2.0)}))), 1e-15);
    // [[1, 2], [2, 1]] has eigenvalues 3 and −1, so it is not positive definite: l22 would be
    // √(1−4).
    EXPECT_FALSE(Of(2, 2, {1, 2, 2, 1}).FactorCholesky(&det));
    const MatrixXd spd = SymmetricPositive(6, 13);
    CDenseMatrix l = FromEigen(spd);
    ASSERT_TRUE(l.FactorCholesky(&det));
    // Converting to MatrixXd turns the reference's triangular view into a full matrix with zeros
    // above the diagonal.
    EXPECT_LT(RelDiff(ToEigen(l), MatrixXd(spd.llt().matrixL())), 1e-14);
    EXPECT_NEAR(det, spd.determinant(), 1e-10 * spd.determinant());
}

// ---- decompositions ----

TEST(DenseMatrixDecompose, LuAndQr)
{
    // Without row exchanges, l21 = 6/4 = 1.5 and u22 = 3 − 1.5·3 = −1.5.
    CDenseMatrix a = Of(2, 2, {4, 3, 6, 3}), l, u;
    ASSERT_TRUE(a.DecomposeLU(l, u));
    EXPECT_EQ(ToEigen(l), ToEigen(Of(2, 2, {1, 0, 1.5, 1})));
    EXPECT_EQ(ToEigen(u), ToEigen(Of(2, 2, {4, 3, 0, -1.5})));
    // Expected to fail because its first pivot is 0, although the matrix is invertible.
    EXPECT_FALSE(Of(2, 2, {0, 1, 1, 0}).DecomposeLU(l, u));
    const MatrixXd d = Random(6, 6, 21) + MatrixXd::Identity(6, 6) * 6;
    CDenseMatrix dm = FromEigen(d);
    ASSERT_TRUE(dm.DecomposeLU(l, u));
    EXPECT_LT(RelDiff(ToEigen(l) * ToEigen(u), d), 1e-15);

    // The cases are a 3×2 and a 7×4 tall matrix and a 5×5 square matrix. Q must be square of the
    // row count and orthogonal, Q·R must reproduce the input, and R must have exact zeros below
    // its diagonal.
    for (const MatrixXd& x : {ToEigen(Of(3, 2, {1, 2, 3, 4, 5, 7})), Random(7, 4, 22), Random(5, 5, 23)}) {
        CDenseMatrix r = FromEigen(x), q;
        ASSERT_TRUE(r.DecomposeQR(q));
        const MatrixXd Q = ToEigen(q), R = ToEigen(r);
        EXPECT_EQ(Q.rows(), x.rows());
        EXPECT_LT((Q.transpose() * Q - MatrixXd::Identity(Q.rows(), Q.rows())).norm(), 1e-14);
        EXPECT_LT(RelDiff(Q * R, x), 1e-14);
        for (int i = 0; i < R.rows(); ++i)
            for (int j = 0; j < std::min<int>(i, R.cols()); ++j)
                EXPECT_EQ(R(i, j), 0.0);
    }
    CDenseMatrix q;
    // A wide matrix and a matrix whose first column is zero are both expected to be rejected.
    EXPECT_FALSE(Of(2, 3, {1, 2, 3, 4, 5, 6}).DecomposeQR(q));
    EXPECT_FALSE(Of(3, 2, {0, 1, 0, 2, 0, 3}).DecomposeQR(q));
}

TEST(DenseMatrixDecompose, SvdReproducesTheInputWithOrderedValues)
{
    // [[1, 2], [2, 4], [0, 0]] has rank 1, with singular value √(1+4+4+16) = 5; the second
    // singular value is 0. The object is overwritten with the singular values on its diagonal.
    CDenseMatrix a = Of(3, 2, {1, 2, 2, 4, 0, 0}), u, v;
    ASSERT_TRUE(a.DecomposeSVD(u, v, 1e-15));
    EXPECT_NEAR(a.GetElement(0, 0), 5.0, 1e-14);
    EXPECT_EQ(a.GetElement(1, 1), 0.0);

    struct Case {
        MatrixXd x;
        double tolerance;
    } const cases[] = {
        {Random(5, 3, 31), 1e-13}, {Random(3, 5, 32), 1e-13}, {Random(6, 6, 33), 1e-13},
        {Random(1, 4, 34), 1e-14}, {Random(4, 1, 35), 1e-14}, {Hilbert(8), 1e-13},
    };
    for (const auto& c : cases) {
        CDenseMatrix s = FromEigen(c.x);
        ASSERT_TRUE(s.DecomposeSVD(u, v, 1e-15)) << c.x.rows() << "x" << c.x.cols();
        const MatrixXd U = ToEigen(u), S = ToEigen(s), V = ToEigen(v);
        // The input is reproduced as U·S·V, with no transpose, so v holds the right singular
        // vectors already transposed.
        EXPECT_LT(RelDiff(U * S * V, c.x), c.tolerance);
        const int r = static_cast<int>(std::min(c.x.rows(), c.x.cols()));
        const Eigen::VectorXd reference = Eigen::JacobiSVD<MatrixXd>(c.x).singularValues();
        for (int i = 0; i < r; ++i) {
            EXPECT_GE(S(i, i), 0.0);
            if (i > 0) {
                EXPECT_LE(S(i, i), S(i - 1, i - 1));
            }
            // The tolerance scales with the largest reference singular value.
            EXPECT_NEAR(S(i, i), reference(i), 1e-13 * reference(0));
        }
        for (int i = 0; i < S.rows(); ++i)
            for (int j = 0; j < S.cols(); ++j)
                if (i != j) {
                    EXPECT_EQ(S(i, j), 0.0);
                }
        // Only the first min(m, n) left singular vectors are produced.
        for (int j = r; j < U.cols(); ++j)
            EXPECT_EQ(U.col(j).norm(), 0.0);
    }
}

TEST(DenseMatrixDecompose, PseudoInverse)
{
    // This rank-1 matrix is x·xᵀ with x = (1, 2) and singular value 5. Its pseudo-inverse is A/25,
    // which gives {0.04, 0.08, 0.08, 0.16}.
    CDenseMatrix a = Of(2, 2, {1, 2, 2, 4}), ap, u, v;
    ASSERT_TRUE(a.PseudoInverse(ap, u, v, 1e-15));
    EXPECT_LT(RelDiff(ToEigen(ap), ToEigen(Of(2, 2, {0.04, 0.08, 0.08, 0.16}))), 1e-14);
    const MatrixXd x = Random(5, 5, 41);
    CDenseMatrix m = FromEigen(x);
    ASSERT_TRUE(m.PseudoInverse(ap, u, v, 1e-15));
    // For an invertible square matrix, the pseudo-inverse must equal the ordinary inverse.
    EXPECT_LT(RelDiff(ToEigen(ap), x.inverse()), 1e-12);
    const MatrixXd w = Random(3, 6, 42);
    CDenseMatrix wm = FromEigen(w);
    ASSERT_TRUE(wm.PseudoInverse(ap, u, v, 1e-15));
    EXPECT_LT(RelDiff(ToEigen(ap), w.completeOrthogonalDecomposition().pseudoInverse()), 1e-12);

    // For (3, 4) the rotation gives r = 5 in fg[0], and c = 3/5, s = 4/5. The zero pair must give
    // the identity rotation, c = 1 and s = 0.
    double fg[2] = {3, 4}, cs[2];
    CDenseMatrix::ComputeRotation(fg, cs);
    EXPECT_EQ(fg[0], 5.0);
    EXPECT_EQ(cs[0], 0.6);
    EXPECT_EQ(cs[1], 0.8);
    double zero[2] = {0, 0};
    CDenseMatrix::ComputeRotation(zero, cs);
    EXPECT_EQ(cs[0], 1.0);
    EXPECT_EQ(cs[1], 0.0);
}

// ---- eigenvalues ----

TEST(DenseMatrixEigen, JacobiMethods)
{
    // The same case is run through the classical method (0) and the threshold method (1).
    for (int threshold = 0; threshold < 2; ++threshold) {
        CDenseMatrix a = Of(2, 2, {2, 1, 1, 2}), vec;
        double values[2];
        // [[2, 1], [1, 2]] has eigenvalues 3 and 1, with vectors (1, 1)/√2 and (1, −1)/√2. The
        // vector checks compare components with each other, so either sign of a column passes.
        ASSERT_TRUE(threshold ? a.ThresholdJacobiEigen(values, vec, 1e-12) : a.JacobiEigen(values, vec, 50, 1e-12));
        EXPECT_NEAR(values[0], 3.0, 1e-12);
        EXPECT_NEAR(values[1], 1.0, 1e-12);
        EXPECT_NEAR(std::fabs(vec.GetElement(0, 0)), std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(vec.GetElement(0, 0), vec.GetElement(1, 0), 1e-12);
        EXPECT_NEAR(vec.GetElement(0, 1), -vec.GetElement(1, 1), 1e-12);
    }
    CDenseMatrix diag = Of(2, 2, {5, 0, 0, -1}), vec;
    double values[2];
    // A diagonal input succeeds even with a limit of 0.
    ASSERT_TRUE(diag.JacobiEigen(values, vec, 0, 1e-12));
    EXPECT_EQ(values[0], 5.0);
    // Nothing to rotate is converged even for a tolerance of 0.
    CDenseMatrix diag0 = Of(2, 2, {5, 0, 0, -1});
    ASSERT_TRUE(diag0.JacobiEigen(values, vec, 5, 0.0));
    EXPECT_EQ(values[1], -1.0);
    // With a limit of 1 this 3×3 matrix is expected to stay unconverged, and the method returns
    // false.
    EXPECT_FALSE(Of(3, 3, {1, 2, 3, 2, 5, 6, 3, 6, 9}).JacobiEigen(values, vec, 1, 1e-12));

    // The shift of −10 moves every eigenvalue from at least 8 to at least −2, so negative
    // eigenvalues can occur.
    const MatrixXd spd = SymmetricPositive(8, 51) - MatrixXd::Identity(8, 8) * 10;
    Eigen::VectorXd reference = Eigen::SelfAdjointEigenSolver<MatrixXd>(spd).eigenvalues();
    for (int threshold = 0; threshold < 2; ++threshold) {
        CDenseMatrix a = FromEigen(spd);
        std::vector<double> got(8);
        ASSERT_TRUE(threshold ? a.ThresholdJacobiEigen(got.data(), vec, 1e-13)
                              : a.JacobiEigen(got.data(), vec, 1000, 1e-13));
        const MatrixXd V = ToEigen(vec);
        for (int j = 0; j < 8; ++j)
            EXPECT_LT((spd * V.col(j) - got[j] * V.col(j)).norm(), 1e-11);
        // The reference solver returns eigenvalues in ascending order, so ours are sorted to
        // match.
        std::sort(got.begin(), got.end());
        for (int j = 0; j < 8; ++j)
            EXPECT_NEAR(got[j], reference(j), 1e-11);
    }
}

TEST(DenseMatrixEigen, TridiagonalReductionAndQl)
{
    const MatrixXd r = Random(5, 5, 61);
    const MatrixXd a = r + r.transpose();
    CDenseMatrix m = FromEigen(a), q, t;
    double b[5], c[5];
    // The b and c arrays filled here are the input TridiagonalEigen consumes, and q carries the
    // transform into it.
    ASSERT_TRUE(m.TridiagonalizeSymmetric(q, t, b, c));
    EXPECT_EQ(ToEigen(m), a) << "the matrix itself is left unchanged";
    const MatrixXd Q = ToEigen(q), T = ToEigen(t);
    // Qᵀ·A·Q must equal T, and T must have exact zeros outside the three central diagonals.
    EXPECT_LT((Q.transpose() * a * Q - T).norm(), 1e-13);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (std::abs(i - j) > 1) {
                EXPECT_EQ(T(i, j), 0.0);
            }
    // A null array is expected to be rejected.
    EXPECT_FALSE(m.TridiagonalizeSymmetric(q, t, nullptr, c));

    // Afterwards, b holds the eigenvalues in ascending order and q holds eigenvectors of the
    // original a. That is why the residual uses a and not T.
    ASSERT_TRUE(CDenseMatrix::TridiagonalEigen(b, c, q, 60, 1e-15));
    const Eigen::VectorXd reference = Eigen::SelfAdjointEigenSolver<MatrixXd>(a).eigenvalues();
    const MatrixXd V = ToEigen(q);
    for (int j = 0; j < 5; ++j) {
        if (j > 0) {
            EXPECT_LE(b[j - 1], b[j]);
        }
        EXPECT_NEAR(b[j], reference(j), 1e-13);
        EXPECT_LT((a * V.col(j) - b[j] * V.col(j)).norm(), 1e-13);
    }

    // A repeated eigenvalue keeps its vectors paired.
    const MatrixXd rep = ToEigen(Of(3, 3, {2, 0, 0, 0, 2, 0, 0, 0, 5}));
    CDenseMatrix mr = FromEigen(rep);
    double rb[3], rc[3];
    ASSERT_TRUE(mr.TridiagonalizeSymmetric(q, t, rb, rc));
    ASSERT_TRUE(CDenseMatrix::TridiagonalEigen(rb, rc, q, 60, 1e-15));
    const MatrixXd RV = ToEigen(q);
    for (int j = 0; j < 3; ++j)
        EXPECT_LT((rep * RV.col(j) - rb[j] * RV.col(j)).norm(), 1e-14);
}

// Hilbert 8: eigenvalues from about 1.7 down to 1e-10, each method against the
// reference within 1e-13 of the largest.
TEST(DenseMatrixEigen, IllConditionedSymmetricMatrix)
{
    const MatrixXd h = Hilbert(8);
    const Eigen::VectorXd reference = Eigen::SelfAdjointEigenSolver<MatrixXd>(h).eigenvalues();
    // reference(7) is the largest eigenvalue, since the reference is ascending.
    const double tolerance = 1e-13 * reference(7);
    std::vector<double> b(8), c(8);
    CDenseMatrix q, t;
    ASSERT_TRUE(FromEigen(h).TridiagonalizeSymmetric(q, t, b.data(), c.data()));
    ASSERT_TRUE(CDenseMatrix::TridiagonalEigen(b.data(), c.data(), q, 60, 1e-16));
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(b[j], reference(j), tolerance) << j;
    for (int threshold = 0; threshold < 2; ++threshold) {
        CDenseMatrix a = FromEigen(h), vec;
        std::vector<double> got(8);
        ASSERT_TRUE(threshold ? a.ThresholdJacobiEigen(got.data(), vec, 1e-17)
                              : a.JacobiEigen(got.data(), vec, 1000, 1e-17));
        std::sort(got.begin(), got.end());
        for (int j = 0; j < 8; ++j)
            EXPECT_NEAR(got[j], reference(j), tolerance) << j << (threshold ? " threshold" : " classical");
    }
    std::vector<double> re(8), im(8);
    CDenseMatrix hess = FromEigen(h);
    // The Hessenberg form is produced in place, then QR runs on it. A symmetric input must give
    // imaginary parts of exactly 0.
    hess.ReduceToHessenberg();
    ASSERT_TRUE(hess.HessenbergEigenvalues(re.data(), im.data(), 60, 1e-16));
    std::sort(re.begin(), re.end());
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(re[j], reference(j), 1e-12 * reference(7)) << j;
        EXPECT_EQ(im[j], 0.0);
    }
}

TEST(DenseMatrixEigen, HessenbergQr)
{
    // The rotation [[0, −1], [1, 0]] has eigenvalues ±i, expected in the order −i then +i. The
    // triangular case must give exactly 2 and 3. Both are compared exactly, order included.
    struct Case {
        CDenseMatrix a;
        std::vector<double> re, im;
    } cases[] = {
        {Of(2, 2, {0, -1, 1, 0}), {0, 0}, {-1, 1}},
        {Of(2, 2, {2, 1, 0, 3}), {2, 3}, {0, 0}},
    };
    for (auto& c : cases) {
        double re[2], im[2];
        ASSERT_TRUE(c.a.HessenbergEigenvalues(re, im, 60, 1e-15));
        EXPECT_EQ(std::vector<double>(re, re + 2), c.re);
        EXPECT_EQ(std::vector<double>(im, im + 2), c.im);
    }

    for (unsigned seed : {71u, 72u, 73u}) {
        const MatrixXd a = Random(7, 7, seed);
        CDenseMatrix h = FromEigen(a);
        h.ReduceToHessenberg();
        const MatrixXd H = ToEigen(h);
        // Hessenberg form allows only the first subdiagonal, so rows from 2 on must be zero left
        // of column i−1.
        for (int i = 2; i < 7; ++i)
            for (int j = 0; j < i - 1; ++j)
                EXPECT_EQ(H(i, j), 0.0);
        std::vector<double> re(7), im(7);
        ASSERT_TRUE(h.HessenbergEigenvalues(re.data(), im.data(), 60, 1e-15));
        auto ours = std::vector<std::complex<double>>();
        for (int i = 0; i < 7; ++i)
            ours.emplace_back(re[i], im[i]);
        const Eigen::VectorXcd ref = Eigen::EigenSolver<MatrixXd>(a).eigenvalues();
        for (int i = 0; i < 7; ++i) {
            // Matching each reference eigenvalue to the nearest of ours makes the check
            // independent of the order in which the eigenvalues come out.
            const auto closest = *std::min_element(
                ours.begin(), ours.end(), [&](auto x, auto y) { return std::abs(x - ref(i)) < std::abs(y - ref(i)); });
            EXPECT_LT(std::abs(closest - ref(i)), 1e-10) << seed;
        }
    }
}

} // namespace
