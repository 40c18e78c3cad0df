// SSPMat: column means and the centred sums-of-squares-and-cross-products
// matrix, the starting point of the regression and principal component
// engines. The computation (a blocked symmetric rank-k update with a
// micro-kernel chosen for the processor) is described in sspmat.cpp.
#ifndef SARSTAT_ENGINE_COMMON_SSPMAT_HPP
#define SARSTAT_ENGINE_COMMON_SSPMAT_HPP

#include <cstdint>

namespace sarstat::engine {

/// SSPMat: column means and the centred sums-of-squares-and-cross-products
/// matrix of a data table.
///
///   X      in   double, ldX x nCols: the data, rows are samples.
///   ldX    in   leading dimension of X (>= nRows).
///   ldC    in   leading dimension of S (>= nCols).
///   nRows  in   number of rows of X in use (rows 1..nRows).
///   nCols  in   number of columns.
///   S      out  double, ldC x nCols: S(j1, j2) = sum over i of
///               (X(i, j1) - means(j1)) * (X(i, j2) - means(j2)), both
///               triangles stored. Plain sums: divided neither by nRows nor by
///               nRows - 1. Rows nCols+1..ldC are not touched.
///   means  out  double, nCols: means(j) = sum of X(i, j) / nRows, except
///               that a column whose values in rows 1..nRows are all equal
///               gets exactly that value (ExactMean, column_mean.hpp), so
///               that its row and column of S are exactly 0; 0/0 (not a
///               number) when nRows = 0, and S is then zero.
///
/// Sums are accumulated in several interleaved partial sums, so results may
/// differ from a strictly sequential sum in the last bits. The routine
/// obtains no heap storage (its packing buffers are fixed blocks of at most
/// about 120 KB on the stack), so it cannot fail; the widest vector unit the
/// processor offers is chosen at run time.
void SSPMat(const double* X, const std::int32_t& ldX, const std::int32_t& ldC,
            const std::int32_t& nRows, const std::int32_t& nCols, double* S, double* means);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_SSPMAT_HPP
