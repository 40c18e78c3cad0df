// Distances between samples of a column-stored data matrix, and distance matrices.
#ifndef SARSTAT_UTILS_STATS_DISTANCE_UTILS_HPP
#define SARSTAT_UTILS_STATS_DISTANCE_UTILS_HPP

#include <cstdint>
#include <vector>

#include "sarstat/export.h"

/// Samples are compared in one of two metrics. For vectors x and y over the
/// variables j:
///   Euclidean  sqrt(sum (x_j - y_j)^2)
///   Tanimoto   1 - s / d with s = sum x_j y_j and d = sum x_j^2 + sum y_j^2 - s,
///              0 when d is 0 (two zero vectors); NaN when a value is NaN
/// Every sum is accumulated in double in variable order, so a distance does
/// not depend on which function computed it.
///
/// Data matrices are stored by column (see StatsMatrixUtils): element [j][i] is
/// variable j of sample i; samples are 0-based. A point is one value per
/// variable.
///
/// Bad indices are refused: a sample index outside an inner vector, a point
/// shorter than the variables it is compared over, or a partner index outside
/// 0..n-1 throws TevResult(0x80070057, "Invalid argument to <function>")
/// before any output changes.
namespace StatsDistanceUtils {

/// The metric. The underlying type is 32 bits; every value other than
/// STATS_DIST_TANIMOTO means the Euclidean distance.
enum STATS_DIST_TYPE : std::int32_t {
  STATS_DIST_EUCLIDEAN = 0,
  STATS_DIST_TANIMOTO = 1,
};

/// The distance between samples a and b over every variable of the matrix.
///   data    in  the data matrix; every inner vector longer than a and b.
///   a, b    in  the samples, 0-based.
///   metric  in  the metric.
SARSTAT_API double CalculateDistance(const std::vector<std::vector<double>>& data, std::int32_t a,
                                     std::int32_t b, STATS_DIST_TYPE metric);

/// The distance between sample a and a point over every variable of the matrix.
///   data    in  the data matrix; every inner vector longer than a.
///   a       in  the sample, 0-based.
///   point   in  at least one value per variable of the matrix.
///   metric  in  the metric.
SARSTAT_API double CalculateDistance(const std::vector<std::vector<double>>& data, std::int32_t a,
                                     const std::vector<double>& point, STATS_DIST_TYPE metric);

/// The distance between two points over the length of x.
///   x       in  the first point.
///   y       in  the second point, at least as long as x.
///   metric  in  the metric.
SARSTAT_API double CalculateDistance(const std::vector<double>& x, const std::vector<double>& y,
                                     STATS_DIST_TYPE metric);

/// sum over j < point.size() of (data[j][a] - point[j])^2, without the root.
///   data   in  at least point.size() inner vectors, each longer than a.
///   a      in  the sample, 0-based.
///   point  in  the point.
SARSTAT_API double EuclideanDistanceSquared(const std::vector<std::vector<double>>& data,
                                            std::int32_t a, const std::vector<double>& point);

/// All pairwise distances of the n = RowCount(data) samples.
///   data    in   the data matrix; every inner vector at least n long.
///   out     out  becomes n inner vectors of n elements: out[a][b] = out[b][a]
///                = the distance between samples a and b, out[a][a] = 0.
///   metric  in   the metric.
/// Each pair is computed once; the result equals CalculateDistance(data, a, b)
/// bit for bit.
SARSTAT_API void GenerateDistanceMatrix(const std::vector<std::vector<double>>& data,
                                        std::vector<std::vector<double>>& out,
                                        STATS_DIST_TYPE metric);

/// The distances from every sample to its partners.
///   data      in   the data matrix with n = RowCount(data) samples; every inner
///                  vector at least n long.
///   partners  in   K partner lists (an index matrix), each at least n long;
///                  partners[k][s] is the k-th partner (0..n-1) of sample s.
///   out       out  becomes K inner vectors of n elements: out[k][s] = the
///                  distance between s and partners[k][s].
///   metric    in   the metric.
SARSTAT_API void GenerateDistanceMatrix(const std::vector<std::vector<double>>& data,
                                        const std::vector<std::vector<std::int32_t>>& partners,
                                        std::vector<std::vector<double>>& out,
                                        STATS_DIST_TYPE metric);

}  // namespace StatsDistanceUtils

#endif  // SARSTAT_UTILS_STATS_DISTANCE_UTILS_HPP
