// Means of columns that are exact when the column is constant.
//
// A mean formed as sum / n is rounded twice, so a column whose values are all
// 0.1 gets the mean 0.10000000000000002 over three rows, and its centred sum
// of squares comes out near 6e-34 instead of 0. The engines rely on that 0
// being exact: a constant descriptor must give the criterion 0/0 that never
// qualifies for entry, a zero diagonal element is replaced by 1 before an
// inversion only when it is exactly 0, a response or a class whose values are
// all equal must have no spread at all. Every mean in the engines is
// therefore formed here: when all the values used are equal, their mean is
// that value exactly; otherwise it is the sum divided by the count, bit for
// bit as before.
#ifndef SARSTAT_ENGINE_COMMON_COLUMN_MEAN_HPP
#define SARSTAT_ENGINE_COMMON_COLUMN_MEAN_HPP

#include <cstdint>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"

namespace sarstat::engine {

/// True when n >= 1 and every x(1..n) compares equal to x(1) (so a column
/// holding a not-a-number value is never constant, and +0 equals -0).
inline bool AllEqual(const double* x, const std::int32_t& n) {
  if (n < 1) return false;
  for (std::int32_t i = 1; i < n; ++i) {
    if (!(x[i] == x[0])) return false;
  }
  return true;
}

/// ExactMean: the mean of x(1..n) from their sum, formed by the caller in
/// whatever order it sums.
///
///   x    in  double, n: the values.
///   n    in  their count.
///   sum  in  the sum of x(1..n).
///
/// Returns x(1) when the n values are all equal, otherwise sum / n (0/0, not
/// a number, when n = 0).
inline double ExactMean(const double* x, const std::int32_t& n, const double& sum) {
  return AllEqual(x, n) ? x[0] : sum / static_cast<double>(n);
}

/// ColumnMean: the mean of the contiguous values x(1..n), summed in the
/// interleaved partial sums of column_ops::Sum; exactly x(1) when all are
/// equal, 0/0 (not a number) when n = 0.
inline double ColumnMean(const double* x, const std::int32_t& n) {
  return ExactMean(x, n, column_ops::Sum(x, n));
}

/// MeanOfMembers: the mean of the x(i), i = 1..n, for which member(i) is
/// true (the values of one class, say), summed in row order.
///
///   x       in  double, n: one column.
///   n       in  number of rows.
///   member  in  callable taking the 1-based row number, true for the rows
///               whose values are averaged.
///
/// Returns the value itself when all member rows hold the same value,
/// otherwise their sum divided by their count; 0/0 (not a number) when no row
/// is a member.
template <class Member>
double MeanOfMembers(const double* x, const std::int32_t& n, Member member) {
  VectorView<const double> v(x);
  double sum = 0.0;
  double first = 0.0;
  std::int64_t count = 0;
  bool equal = true;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (!member(i)) continue;
    if (count == 0) {
      first = v(i);
    } else if (!(v(i) == first)) {
      equal = false;
    }
    sum += v(i);
    ++count;
  }
  return count > 0 && equal ? first : sum / static_cast<double>(count);
}

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_COLUMN_MEAN_HPP
