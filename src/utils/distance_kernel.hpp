// Distance kernels shared by the distance-matrix and neighbour-list functions.
//
// Every distance is accumulated over the variables in order 0, 1, ..., p-1
// with the same operations as the single-pair functions, so the kernels that
// compute one sample against many give bit-identical results to a loop over
// CalculateDistance pairs. The sources that include this header are compiled
// without floating-point contraction so that no fused multiply-add can make
// one path round differently from the other.
#ifndef SARSTAT_UTILS_DISTANCE_KERNEL_HPP
#define SARSTAT_UTILS_DISTANCE_KERNEL_HPP

#include <cmath>
#include <cstddef>
#include <vector>

#include "sarstat/utils/stats_distance_utils.hpp"

namespace sarstat::utils {

using DataMatrix = std::vector<std::vector<double>>;

inline bool IsTanimoto(StatsDistanceUtils::STATS_DIST_TYPE metric) {
  return metric == StatsDistanceUtils::STATS_DIST_TANIMOTO;
}

/// The Tanimoto distance from sum x^2, sum y^2 and sum x y; 0 when the
/// denominator is 0 (two zero vectors), NaN when it is NaN (a missing value).
inline double TanimotoFromSums(double sxx, double syy, double sxy) {
  const double d = sxx + syy - sxy;
  return d == 0.0 ? 0.0 : 1.0 - sxy / d;
}

/// The distance between x(0..count-1) and y(0..count-1), where x(j) and y(j)
/// are callables giving the values of variable j.
template <class X, class Y>
double PairDistance(std::size_t count, X x, Y y, StatsDistanceUtils::STATS_DIST_TYPE metric) {
  if (IsTanimoto(metric)) {
    double sxy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
      const double xj = x(j);
      const double yj = y(j);
      sxy += xj * yj;
      sxx += xj * xj;
      syy += yj * yj;
    }
    return TanimotoFromSums(sxx, syy, sxy);
  }
  double sum = 0.0;
  for (std::size_t j = 0; j < count; ++j) {
    const double diff = x(j) - y(j);
    sum += diff * diff;
  }
  return std::sqrt(sum);
}

/// The distance between samples a and b of data over all its variables
/// (indices not checked).
inline double SamplePairDistance(const DataMatrix& data, std::size_t a, std::size_t b,
                                 StatsDistanceUtils::STATS_DIST_TYPE metric) {
  return PairDistance(
      data.size(), [&](std::size_t j) { return data[j][a]; },
      [&](std::size_t j) { return data[j][b]; }, metric);
}

/// The distance between sample a of data and a point over all the variables
/// of data (index and length not checked).
inline double SamplePointDistance(const DataMatrix& data, std::size_t a,
                                  const std::vector<double>& point,
                                  StatsDistanceUtils::STATS_DIST_TYPE metric) {
  return PairDistance(
      data.size(), [&](std::size_t j) { return data[j][a]; },
      [&](std::size_t j) { return point[j]; }, metric);
}

/// True when every inner vector of the matrix holds at least `length` elements.
inline bool ColumnsAtLeast(const DataMatrix& data, std::size_t length) {
  for (const auto& column : data) {
    if (column.size() < length) return false;
  }
  return true;
}

/// d[j] = the distance between samples i and j of data for j = 0..n-1.
///   data  every inner vector at least n long (not checked).
///   i     a sample below n.
///   d     n doubles, overwritten.
/// The loop over samples runs along each variable's vector, a tile of samples
/// at a time; no storage beyond d and a fixed-size tile is used.
void DistancesFromSample(const DataMatrix& data, std::size_t i, std::size_t n,
                         StatsDistanceUtils::STATS_DIST_TYPE metric, double* d);

/// The all-pairs distance matrix: out is n x n (already sized), out[a][b] =
/// out[b][a] = distance(a, b), out[a][a] = 0. Each pair is computed once, a
/// block of samples a against a tile of samples b at a time, accumulating in
/// the output itself; Tanimoto uses one extra vector of n doubles for the
/// squared norms. The lower triangle is copied from the upper one.
void AllPairsDistances(const DataMatrix& data, std::size_t n,
                       StatsDistanceUtils::STATS_DIST_TYPE metric, DataMatrix& out);

}  // namespace sarstat::utils

#endif  // SARSTAT_UTILS_DISTANCE_KERNEL_HPP
