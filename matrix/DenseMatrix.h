// CDenseMatrix: a rectangular matrix of doubles that owns its storage, row-major,
// rows and columns numbered from 0.
//
// Ownership: the element array belongs to the matrix; copies are deep. The array
// is absent only after a failed allocation (the counts are kept even then), and
// SetElement is then the only access that stays safe.
//
// Preconditions the operations do not test (the caller's duty, as for the numeric
// fits that use this class): indices inside the matrix for GetElement, CopyRow,
// CopyColumn and the slices; operands at least as large as this matrix for the
// element-wise operators; this.cols == m.rows for the product; square matrices
// for the square operations (their order is the column count).
//
// Numerical operations work in place and destroy or partly transform the matrix
// on failure; callers that need the input keep a copy. Pivot and breakdown tests
// compare with exactly 0.0 on purpose: results, signs and orders are those of the
// stated eliminations, not of a tolerance chosen here.
#pragma once

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CDenseMatrix
{
public:
    CDenseMatrix();
    CDenseMatrix(int rows, int cols);
    CDenseMatrix(int rows, int cols, const double* values);
    explicit CDenseMatrix(int n);
    CDenseMatrix(int n, const double* values);
    CDenseMatrix(const CDenseMatrix& other);
    virtual ~CDenseMatrix();

    // Storage. Init refuses (FALSE) a negative element count and one beyond what an
    // int index can reach; the counts are stored even then.
    BOOL Init(int rows, int cols);
    BOOL MakeIdentity(int n);
    BOOL MakeIdentity(int rows, int cols);
    BOOL MakeDiagonal(int n, const double* values);
    void SetValues(const double* values);
    int GetColumnCount() const { return m_nCols; }
    int GetRowCount() const { return m_nRows; }
    double* GetValues() const { return m_pData; }

    // Element access; only SetElement tests its indices.
    BOOL SetElement(int row, int col, double value);
    double GetElement(int row, int col) const;
    int CopyRow(int row, double* out) const;
    int CopyColumn(int col, double* out) const;

    // Every element as "%f".
    CString ToText(const CString& delim, BOOL lineBreak) const;
    CString RowToText(int row, const CString& delim) const;
    CString ColumnToText(int col, const CString& delim) const;

    CDenseMatrix& operator=(const CDenseMatrix& other);
    BOOL operator==(const CDenseMatrix& other) const;
    BOOL operator!=(const CDenseMatrix& other) const;

    CDenseMatrix operator+(const CDenseMatrix& m) const;
    CDenseMatrix operator-(const CDenseMatrix& m) const;
    CDenseMatrix operator+(double v) const;
    CDenseMatrix operator*(double v) const;
    CDenseMatrix operator/(double v) const;
    // Remainder of the truncated element by n, with the truncated element's sign;
    // a divisor of 0 gives NaN elements.
    CDenseMatrix operator%(int n) const;
    CDenseMatrix ElementPower(double p) const;
    CDenseMatrix operator*(const CDenseMatrix& m) const;
    BOOL MultiplyComplex(const CDenseMatrix& ar, const CDenseMatrix& ai, const CDenseMatrix& br, const CDenseMatrix& bi,
                         CDenseMatrix& cr, CDenseMatrix& ci) const;
    CDenseMatrix Transposed() const;

    // Inversion, determinant, rank, Cholesky (in place).
    BOOL InvertGaussJordan();
    BOOL InvertComplex(CDenseMatrix& imag);
    BOOL InvertSymmetricPositive();
    // Orders 0 and 1 are inverted directly (the recursion needs two entries).
    BOOL InvertToeplitz();
    // The determinant of order 0 is 1.0.
    double Determinant();
    int Rank();
    BOOL FactorCholesky(double* det);

    // Decompositions; the matrix is overwritten by the packed LU factors, R or S.
    BOOL DecomposeLU(CDenseMatrix& l, CDenseMatrix& u);
    BOOL DecomposeQR(CDenseMatrix& q);
    BOOL DecomposeSVD(CDenseMatrix& u, CDenseMatrix& v, double eps);
    BOOL PseudoInverse(CDenseMatrix& ap, CDenseMatrix& u, CDenseMatrix& v, double eps);
    static void ComputeRotation(double fg[2], double cs[2]);

    // Eigenvalues and eigenvectors.
    BOOL TridiagonalizeSymmetric(CDenseMatrix& q, CDenseMatrix& t, double* b, double* c) const;
    static BOOL TridiagonalEigen(double* b, double* c, CDenseMatrix& q, int maxIt, double eps);
    void ReduceToHessenberg();
    BOOL HessenbergEigenvalues(double* re, double* im, int maxIt, double eps);
    BOOL JacobiEigen(double* values, CDenseMatrix& vectors, int maxIt, double eps);
    BOOL ThresholdJacobiEigen(double* values, CDenseMatrix& vectors, double eps);

    // Toolbox: construction, means, slices, search, products, key sort. Ranges
    // given as first, last are half-open.
    static CDenseMatrix Ones(BOOL column, int n, int m);
    CDenseMatrix Mean(int dim, BOOL reduce) const;
    void SetRow(int row, const double* values);
    void SetColumn(int col, const double* values);
    CDenseMatrix SliceRows(int first, int last) const;
    CDenseMatrix SliceColumns(int first, int last) const;
    void SetRows(CDenseMatrix src, int first, int last);
    void SetColumns(CDenseMatrix src, int first, int last);
    CDenseMatrix FindAtLeast(double threshold) const;
    CDenseMatrix FindBelow(double threshold) const;
    CDenseMatrix ScaleColumns(const CDenseMatrix& v) const;
    CDenseMatrix Kronecker(CDenseMatrix b) const;
    CDenseMatrix Resized(int rows, int cols) const;
    CDenseMatrix RowFromText(const char* text) const;
    // keys lo .. hi inclusive; byMagnitude replaces keys 0 .. hi by their magnitudes.
    static void SortColumnsByKeys(double* keys, CDenseMatrix& m, BOOL ascending, int lo, int hi, BOOL byMagnitude);
    static void SwapKeys(double* keys, int i, int j);

    // Summed-area tables and box counts; -1 stands for the empty prefix.
    double RowPrefixSum(int i, int j) const;
    double BlockSum(int i, int j) const;
    double RowPrefixSumOfSquares(int i, int j) const;
    double BlockSumOfSquares(int i, int j) const;
    CDenseMatrix SummedAreaTable() const;
    CDenseMatrix SquaredSummedAreaTable() const;
    double BoxSum(int row, int col, int height, int width) const;
    int CountTwoWideBoxes() const;
    int CountThreeWideBoxes() const;
    int CountSquareBoxes() const;

private:
    double& At(int row, int col) { return m_pData[static_cast<std::ptrdiff_t>(row) * m_nCols + col]; }
    double At(int row, int col) const { return m_pData[static_cast<std::ptrdiff_t>(row) * m_nCols + col]; }
    std::ptrdiff_t Count() const { return static_cast<std::ptrdiff_t>(m_nRows) * m_nCols; }
    void CopyFrom(const CDenseMatrix& other);
    void SwapRows(int r1, int r2, int fromCol, int toCol);
    void SwapColumns(int c1, int c2, int fromRow, int toRow);
    void TransposeSquareInPlace();
    void RotateColumns(int c1, int c2, int rows, double c, double s);
    static void SortColumnRange(double* keys, CDenseMatrix& m, BOOL ascending, int lo, int hi);
    static void SwapColumnsWithKeys(double* keys, CDenseMatrix& m, int i, int j);

    int m_nCols;
    int m_nRows;
    double* m_pData;
};
