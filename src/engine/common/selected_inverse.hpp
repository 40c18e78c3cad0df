// The submatrix of the selected variables, and its inverse: the regression
// fit inverts the cross-product block of the model's descriptors, the
// discriminant analysis the pooled covariance block of its selection.
//
// Method: the block is gathered by an index list, every diagonal element
// that is exactly 0 (a variable without spread in the rows used) is set to 1,
// and the block is inverted in place by Gauss-Jordan elimination with full
// pivoting (gaussj, gauss_jordan.hpp, after Numerical Recipes). Since such a
// variable's row and column hold only zeros, the 1 leaves it out of every
// product with the others: its coefficient becomes 0 instead of the whole
// inversion failing. The replacement needs the zeros to be exact, which the
// means of column_mean.hpp guarantee for constant columns.
#ifndef SARSTAT_ENGINE_COMMON_SELECTED_INVERSE_HPP
#define SARSTAT_ENGINE_COMMON_SELECTED_INVERSE_HPP

#include <cstdint>

#include "engine/common/gauss_jordan.hpp"

namespace sarstat::engine {

/// SubMat: the square submatrix of A over the listed variables.
///
///   idx  in   int32, m: variable numbers (rows and columns of A).
///   A    in   double, ldA x (largest idx): the matrix.
///   ldA  in   leading dimension of A.
///   ldB  in   leading dimension of B (>= m).
///   m    in   number of variables listed.
///   B    out  double, ldB x m: B(r, s) = A(idx(r), idx(s)), r, s = 1..m.
///             Rows m+1..ldB are not touched.
void SubMat(const std::int32_t* idx, const double* A, const std::int32_t& ldA,
            const std::int32_t& ldB, const std::int32_t& m, double* B);

/// InvertSelection: the inverse of the submatrix of W over the listed
/// variables, with exact-zero diagonal elements taken as 1.
///
///   idx     in   int32, m: variable numbers.
///   m       in   number of variables listed (0: nothing is done, status 0).
///   W       in   double, ldW x (largest idx): a symmetric matrix.
///   ldW     in   leading dimension of W.
///   S       out  double, ldS x m: with status 0 the inverse of the block
///                W(idx, idx) after the replacement; partly transformed with
///                status 1; untouched with status 5.
///   ldS     in   leading dimension of S (>= m).
///   status  out  as from gaussj: 0; 1 singular (a zero pivot, say two listed
///                variables with identical columns); 5 work storage not
///                obtained.
void InvertSelection(const std::int32_t* idx, const std::int32_t& m, const double* W,
                     const std::int32_t& ldW, double* S, const std::int32_t& ldS,
                     std::int32_t& status);

/// InvertSelection on the inversion's work storage obtained by the caller for
/// an order >= m (gauss_jordan.hpp): the same result, and status never 5.
void InvertSelection(const std::int32_t* idx, const std::int32_t& m, const double* W,
                     const std::int32_t& ldW, double* S, const std::int32_t& ldS,
                     std::int32_t& status, GaussjWork& work);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_SELECTED_INVERSE_HPP
