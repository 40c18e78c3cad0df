// gaussj: in-place matrix inversion by Gauss-Jordan elimination with full
// pivoting.
//
// Method and source: the routine gaussj of Numerical Recipes (W. H. Press,
// B. P. Flannery, S. A. Teukolsky, W. T. Vetterling, "Numerical Recipes: The
// Art of Scientific Computing", Cambridge University Press, 1986, section
// 2.1), written here from its description. Where the code departs from the
// published routine:
//   - there are no right-hand sides: only the inverse is formed;
//   - the elimination works on the stored column-major matrix with the roles
//     of rows and columns exchanged (a pivot is brought onto the diagonal by
//     exchanging columns, and the exchanges are undone on the rows at the
//     end); the stored result is the inverse either way, since
//     (A')^-1 = (A^-1)';
//   - the published check that stops when a pivot position is used twice is
//     not made; the only singularity test is an exact zero pivot, and a pivot
//     search that finds no candidate at all (every remaining element is not
//     a number) reports the matrix singular instead of using an unset index;
//   - the work arrays are obtained through MakeWork, so that a failure to get
//     them is status 5 instead of an abort.
//
// Every argument is passed by address, as everywhere inside the engine
// layer. No count is validated: n <= 0 inverts nothing.
#ifndef SARSTAT_ENGINE_COMMON_GAUSS_JORDAN_HPP
#define SARSTAT_ENGINE_COMMON_GAUSS_JORDAN_HPP

#include <cstdint>

#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

/// gaussj: in-place inverse of an n x n matrix.
///
///   n       in      order of the matrix.
///   lda     in      leading dimension of A (>= n).
///   A       in/out  double, lda x n: the matrix on entry; its inverse on
///                   return with status 0, partly transformed with status 1,
///                   untouched with status 5. Rows n+1..lda are not touched.
///   status  out     0 success; 1 singular: a pivot was exactly 0.0, or no
///                   element qualified as pivot (every remaining candidate
///                   is not a number, so every comparison failed); 5 the
///                   work storage (three int32 arrays of n) was not obtained.
///
/// Each step takes as pivot the element of largest magnitude among the rows
/// and columns not yet used (a later element of equal magnitude wins), swaps
/// it onto the diagonal by a column exchange and eliminates; the exchanges
/// are undone on the rows at the end. No tolerance is applied. Not-a-number
/// values are not detected otherwise.
void gaussj(const std::int32_t& n, const std::int32_t& lda, double* A, std::int32_t& status);

/// The work storage of gaussj for matrices of order up to n: the use counts
/// and the interchange record. A caller that must obtain all its storage
/// before writing anything makes one through MakeWork and passes it to the
/// overload below.
struct GaussjWork {
  explicit GaussjWork(std::int32_t n);
  WorkArray<std::int32_t> use, rowOf, colOf;
};

/// gaussj on work storage obtained by the caller for an order >= n: the same
/// result, and status never 5.
void gaussj(const std::int32_t& n, const std::int32_t& lda, double* A, std::int32_t& status,
            GaussjWork& work);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_GAUSS_JORDAN_HPP
