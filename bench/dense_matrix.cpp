// Our dense matrix against Eigen on the same inputs: product, Gauss-Jordan
// inverse, determinant, singular value decomposition and the symmetric
// eigenvalue problem; the ratios follow the table.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <random>

#include "bench/RatioReporter.h"
#include "matrix/DenseMatrix.h"

namespace
{

// The fixed seed makes each Our/Reference pair with the same seed work on identical values, each
// drawn uniformly from [-1, 1).
Eigen::MatrixXd Random(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    Eigen::MatrixXd e(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            e(i, j) = dist(gen);
    return e;
}

// Adding a matrix to its transpose makes it symmetric by construction, which the eigenvalue
// benchmarks need.
Eigen::MatrixXd Symmetric(int n, unsigned seed)
{
    const Eigen::MatrixXd r = Random(n, seed);
    return r + r.transpose();
}

CDenseMatrix Ours(const Eigen::MatrixXd& e)
{
    // Eigen stores column-major by default, and copying into a RowMajor matrix makes data() run
    // row by row. For a 2 x 2 [[a, b], [c, d]] that order is a, b, c, d.
    const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> rows = e;
    return CDenseMatrix(static_cast<int>(e.rows()), static_cast<int>(e.cols()), rows.data());
}

// Reads the size argument registered by R8_PAIR: 8, 64 or 256.
int N(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

void BM_OurProduct(benchmark::State& state)
{
    const CDenseMatrix a = Ours(Random(N(state), 1)), b = Ours(Random(N(state), 2));
    for (auto _ : state)
        benchmark::DoNotOptimize((a * b).GetValues());
}

void BM_ReferenceProduct(benchmark::State& state)
{
    const Eigen::MatrixXd a = Random(N(state), 1), b = Random(N(state), 2);
    for (auto _ : state) {
        Eigen::MatrixXd c = a * b;
        benchmark::DoNotOptimize(c.data());
    }
}

void BM_OurInverse(benchmark::State& state)
{
    const CDenseMatrix a = Ours(Random(N(state), 3));
    for (auto _ : state) {
        // The copy happens inside the loop, so every inversion starts from the same matrix, and
        // the copy is timed as part of the work.
        CDenseMatrix m = a;
        benchmark::DoNotOptimize(m.InvertGaussJordan());
    }
}

void BM_ReferenceInverse(benchmark::State& state)
{
    const Eigen::MatrixXd a = Random(N(state), 3);
    for (auto _ : state) {
        // The reference inverse goes through a fully pivoted LU decomposition.
        Eigen::MatrixXd m = a.fullPivLu().inverse();
        benchmark::DoNotOptimize(m.data());
    }
}

void BM_OurDeterminant(benchmark::State& state)
{
    const CDenseMatrix a = Ours(Random(N(state), 4));
    for (auto _ : state) {
        // Each determinant works on a fresh copy of a, the same way the inverse benchmark does.
        CDenseMatrix m = a;
        benchmark::DoNotOptimize(m.Determinant());
    }
}

void BM_ReferenceDeterminant(benchmark::State& state)
{
    const Eigen::MatrixXd a = Random(N(state), 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.fullPivLu().determinant());
}

void BM_OurSvd(benchmark::State& state)
{
    const CDenseMatrix a = Ours(Random(N(state), 5));
    for (auto _ : state) {
        // u and v are fresh each iteration, so every decomposition fills empty outputs.
        CDenseMatrix m = a, u, v;
        benchmark::DoNotOptimize(m.DecomposeSVD(u, v, 1e-15));
    }
}

void BM_ReferenceSvd(benchmark::State& state)
{
    const Eigen::MatrixXd a = Random(N(state), 5);
    for (auto _ : state) {
        // Both full U and V are requested, so the reference computes both factor matrices too.
        Eigen::BDCSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
        benchmark::DoNotOptimize(svd.singularValues().data());
    }
}

void BM_OurSymmetricEigen(benchmark::State& state)
{
    const int n = N(state);
    const CDenseMatrix a = Ours(Symmetric(n, 6));
    // b and c are allocated once, outside the loop. TridiagonalizeSymmetric fills them and
    // TridiagonalEigen reads them.
    std::vector<double> b(n), c(n);
    for (auto _ : state) {
        CDenseMatrix q, t;
        a.TridiagonalizeSymmetric(q, t, b.data(), c.data());
        benchmark::DoNotOptimize(CDenseMatrix::TridiagonalEigen(b.data(), c.data(), q, 60, 1e-15));
    }
}

void BM_ReferenceSymmetricEigen(benchmark::State& state)
{
    const Eigen::MatrixXd a = Symmetric(N(state), 6);
    for (auto _ : state) {
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a);
        benchmark::DoNotOptimize(solver.eigenvalues().data());
    }
}

// Registers both sides at sizes 8, 64 and 256, which gives names such as BM_OurProduct/64 and
// BM_ReferenceProduct/64.
#define R8_PAIR(name)                                                                                                  \
    BENCHMARK(BM_Our##name)->Arg(8)->Arg(64)->Arg(256);                                                                \
    BENCHMARK(BM_Reference##name)->Arg(8)->Arg(64)->Arg(256)

R8_PAIR(Product);
R8_PAIR(Inverse);
R8_PAIR(Determinant);
R8_PAIR(Svd);
R8_PAIR(SymmetricEigen);

} // namespace

int main(int argc, char** argv)
{
    return r8bench::RunWithRatios(argc, argv);
}
