// Numerical kernels shared by several engines.
//
// Every argument is passed by address, scalars included, as everywhere inside
// the engine layer. Matrices are column-major with the leading dimension
// named beside them; element (i, j) is counted from 1. No kernel validates
// its counts: a count of 0 or less makes its loops empty.
#ifndef SARSTAT_ENGINE_COMMON_KERNELS_HPP
#define SARSTAT_ENGINE_COMMON_KERNELS_HPP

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
///   means  out  double, nCols: means(j) = sum of X(i, j) / nRows; 0/0 (not a
///               number) when nRows = 0, and S is then zero.
///
/// Sums are accumulated in several interleaved partial sums, so results may
/// differ from a strictly sequential sum in the last bits. The routine
/// obtains no heap storage (its packing buffers are fixed blocks of at most
/// about 120 KB on the stack), so it cannot fail; the widest vector unit the processor offers is
/// chosen at run time.
void SSPMat(const double* X, const std::int32_t& ldX, const std::int32_t& ldC,
            const std::int32_t& nRows, const std::int32_t& nCols, double* S, double* means);

/// gaussj: in-place inverse of an n x n matrix by Gauss-Jordan elimination
/// with full pivoting.
///
///   n       in      order of the matrix.
///   lda     in      leading dimension of A (>= n).
///   A       in/out  double, lda x n: the matrix on entry; its inverse on
///                   return with status 0, partly transformed otherwise.
///   status  out     0 success; 1 singular: a pivot was exactly 0.0, or no
///                   element qualified as pivot (every remaining candidate
///                   is not a number, so every comparison failed); 5 the
///                   work storage (three int32 arrays of n) was not obtained.
///
/// Each step takes as pivot the element of largest magnitude among the rows
/// and columns not yet used (a later element of equal magnitude wins), swaps
/// it onto the diagonal by a column exchange and eliminates; the exchanges
/// are undone on the rows at the end. No tolerance is applied: only an exact
/// zero pivot counts as singular. Not-a-number values are not detected
/// otherwise.
void gaussj(const std::int32_t& n, const std::int32_t& lda, double* A, std::int32_t& status);

/// gammln: ln(Gamma(x)) for x > 0 by a six-term Lanczos series, with the
/// first four coefficients and the scale factor held at single precision.
double gammln(const double& x);

/// betacf: the continued fraction of the incomplete beta function,
/// evaluated by its two-term recurrence, renormalised at every iteration,
/// for at most 100 iterations.
///
///   a, b    in   the parameters (> 0).
///   x       in   the argument, 0 <= x <= 1.
///   status  out  0 when an iteration changed the value by less than 3e-7
///                relative;
///                1 after 100 iterations without that, and 0.0 is returned.
double betacf(const double& a, const double& b, const double& x, std::int32_t& status);

/// betai: the regularised incomplete beta function I_x(a, b).
///
///   a, b    in   the parameters (> 0).
///   x       in   the argument.
///   result  out  I_x(a, b); not written when x lies outside [0, 1].
///   status  out  0 success; 1 x outside [0, 1]; 2 the continued fraction
///                did not converge (result then holds the value computed
///                with the fraction taken as 0: 0 or 1).
void betai(const double& a, const double& b, const double& x, double& result, std::int32_t& status);

/// TProb: the probability that |T| < |t| for Student's t with nu degrees of
/// freedom, 1 - I_x(nu/2, 1/2) with x = nu / (nu + t^2). A two-sided tail
/// probability is 1 - result.
///
///   t       in   the t value.
///   nu      in   degrees of freedom (>= 1).
///   result  out  the probability; 1 minus its previous value when betai
///                rejected its argument (status 1).
///   status  out  as from betai.
void TProb(const double& t, const std::int32_t& nu, double& result, std::int32_t& status);

/// SrtCol: stable straight-insertion sort of column col of A, carrying an
/// integer list along.
///
///   A          in/out  double, leading dimension n: only column col moves.
///   list       in/out  int32, n: entry i travels with A(i, col).
///   n          in      number of rows.
///   m          in      number of columns of A; not read.
///   col        in      the column sorted (1-based).
///   direction  in      < 1 ascending, >= 1 descending.
///
/// Equal values keep their relative order, and so do their list entries.
void SrtCol(double* A, std::int32_t* list, const std::int32_t& n, const std::int32_t& m,
            const std::int32_t& col, const std::int32_t& direction);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_KERNELS_HPP
