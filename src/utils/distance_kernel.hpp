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
#include <cstdint>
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

/// d[c] = SamplePairDistance(data, a[c], b[c], metric) for c = 0..count-1,
/// bit for bit: each sum runs over the variables in order, but the loop over
/// the pairs runs inside the loop over the variables, so that each variable's
/// vector is read while it is cached however scattered the samples are.
///   norms  the squared norms of SquaredNorms (read for Tanimoto only): the
///          same sums the pair function forms.
void ScatteredPairDistances(const DataMatrix& data, const std::int32_t* a, const std::int32_t* b,
                            std::size_t count, const double* norms,
                            StatsDistanceUtils::STATS_DIST_TYPE metric, double* d);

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

/// Lower bounds on distances for a neighbour search.
///
/// A panel of kPanelQueries query samples is compared with a run of
/// reference samples through dot products, computed like a small matrix
/// product (any summation order, fused multiply-adds where the unit has
/// them): the Euclidean squared distance as |x|^2 + |y|^2 - 2 x.y, the
/// Tanimoto distance from x.y and the two squared norms. Such values differ
/// from the variable-order sums above by rounding, so each is widened into a
/// bound: with u = 2^-53, for data whose values are 0 or of magnitude within
/// [2^-400, 2^400] (BoundsApply) the variable-order value lies within
///   Euclidean (squared): BoundMargin(p) * (|x|^2 + |y|^2) of the estimate,
///   Tanimoto:            BoundMargin(p) of the estimate,
/// BoundMargin(p) = (8 p + 64) u, about twice the worst case of the two
/// routes' rounding together: (4 p + 12) u. The Euclidean squared distance
/// and the norms are sums of p terms each off by at most p u of their sum of
/// magnitudes, which |x|^2 + |y|^2 bounds; the Tanimoto distance 1 - s / (A - s)
/// with A = |x|^2 + |y|^2 >= 2 |s| moves by at most 4 / A per unit of s, and s
/// moves by at most p u A between the two routes. The value range keeps every
/// product and sum clear of overflow and underflow.
enum class BoundPath { kGeneric, kAvx2, kAvx512 };

/// True when the processor runs the path (kGeneric always).
bool BoundPathAvailable(BoundPath path);

/// The widest path the processor runs, chosen once.
BoundPath BestBoundPath();

/// Query samples per panel.
inline constexpr std::size_t kPanelQueries = 8;

/// True when samples 0..n-1 of data are finite and every value is 0 or of
/// magnitude within [2^-400, 2^400], so that the bounds hold.
bool BoundsApply(const DataMatrix& data, std::size_t n);

/// The widening of an estimate for p variables (see above).
double BoundMargin(std::size_t p);

/// norms[j] = sum of data[v][j]^2 over v = 0..p-1 in variable order (the
/// value the Tanimoto distance uses) for j = 0..n-1.
void SquaredNorms(const DataMatrix& data, std::size_t n, double* norms);

/// A panel of query samples and the references it is compared with.
struct BoundPanel {
  const double* values;          // p x kPanelQueries: values[v * kPanelQueries + m] is
                                 // variable v of query m (0 for a padding query)
  const double* queryNorms;      // kPanelQueries squared norms (0 for padding)
  const double* const* columns;  // p pointers: columns[v] = data[v].data()
  const double* refNorms;        // squared norms of the reference samples
  std::size_t p;                 // variables
  bool tanimoto;                 // the metric
  double margin;                 // BoundMargin(p)
};

/// Fills values[v * kPanelQueries + m] with data[v][q0 + m] for m < count
/// (count <= kPanelQueries) and 0 beyond, and queryNorms likewise from norms.
void PackPanel(const DataMatrix& data, std::size_t q0, std::size_t count, const double* norms,
               double* values, double* queryNorms);

/// lower[m * ld + r] = a lower bound on the distance between query m of the
/// panel and reference sample r0 + r, for m < kPanelQueries and r < len:
/// the estimate less its margin, the Euclidean one squared. UpperBound gives
/// the matching upper bound. The path must be available.
void LowerBounds(BoundPath path, const BoundPanel& panel, std::size_t r0, std::size_t len,
                 double* lower, std::size_t ld);

/// The first t in from..len-1 with lower[t] <= threshold (NaN never is), or
/// len when there is none. The path must be available.
std::size_t NextAtMost(BoundPath path, const double* lower, std::size_t from, std::size_t len,
                       double threshold);

/// The upper bound matching a lower bound of LowerBounds for a query and a
/// reference with these squared norms (a little wider than the estimate plus
/// its margin, for the rounding of this sum).
inline double UpperBound(double lower, double queryNorm, double refNorm, const BoundPanel& panel) {
  const double margin = panel.tanimoto ? panel.margin : panel.margin * (queryNorm + refNorm);
  return lower + 2.0 * margin;
}

}  // namespace sarstat::utils

#endif  // SARSTAT_UTILS_DISTANCE_KERNEL_HPP
