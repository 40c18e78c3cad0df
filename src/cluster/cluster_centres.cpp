// Nearest centres, centroids and the samples nearest to them.
#include <cmath>
#include <cstddef>

#include "foundation/invalid_argument.hpp"
#include "sarstat/cluster/stats_cluster_utils.hpp"
#include "utils/distance_kernel.hpp"

namespace StatsClusterUtils {

using sarstat::foundation::ThrowInvalidArgument;
using sarstat::utils::ColumnsAtLeast;
using sarstat::utils::DataMatrix;
using sarstat::utils::SamplePointDistance;

namespace {

// A count as a size; a negative count is an empty range.
std::size_t Count(std::int32_t count) {
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// True when the first `variables` inner vectors exist and hold at least
// `length` elements each.
bool HasBlock(const DataMatrix& matrix, std::size_t variables, std::size_t length) {
  if (matrix.size() < variables) return false;
  for (std::size_t j = 0; j < variables; ++j) {
    if (matrix[j].size() < length) return false;
  }
  return true;
}

// True when labels[i] lies in 0..clusters-1 for every i < samples.
bool LabelsInRange(const std::vector<std::int32_t>& labels, std::size_t samples,
                   std::size_t clusters) {
  if (labels.size() < samples) return false;
  for (std::size_t i = 0; i < samples; ++i) {
    if (labels[i] < 0 || static_cast<std::size_t>(labels[i]) >= clusters) return false;
  }
  return true;
}

}  // namespace

std::int32_t NearestCluster(const DataMatrix& centres, std::int32_t count,
                            const std::vector<double>& point,
                            StatsDistanceUtils::STATS_DIST_TYPE metric) {
  if (count < 1) return -1;
  const std::size_t n = static_cast<std::size_t>(count);
  if (!ColumnsAtLeast(centres, n) || point.size() < centres.size()) {
    ThrowInvalidArgument("NearestCluster");
  }
  std::size_t nearest = 0;
  double best = SamplePointDistance(centres, 0, point, metric);
  for (std::size_t c = 1; c < n; ++c) {
    const double d = SamplePointDistance(centres, c, point, metric);
    if (d < best) {
      best = d;
      nearest = c;
    }
  }
  return static_cast<std::int32_t>(nearest);
}

void CalculateClusterPositions(const DataMatrix& data, DataMatrix& centres,
                               const std::vector<std::int32_t>& labels, std::int32_t samples,
                               std::int32_t variables, std::int32_t clusters) {
  const std::size_t n = Count(samples);
  const std::size_t p = Count(variables);
  const std::size_t k = Count(clusters);
  if (!HasBlock(data, p, n) || !HasBlock(centres, p, k) || !LabelsInRange(labels, n, k)) {
    ThrowInvalidArgument("CalculateClusterPositions");
  }
  std::vector<std::size_t> members(k, 0);
  for (std::size_t i = 0; i < n; ++i) ++members[static_cast<std::size_t>(labels[i])];
  for (std::size_t j = 0; j < p; ++j) {
    double* centre = centres[j].data();
    const double* values = data[j].data();
    for (std::size_t c = 0; c < k; ++c) centre[c] = 0.0;
    for (std::size_t i = 0; i < n; ++i) centre[labels[i]] += values[i];
    for (std::size_t c = 0; c < k; ++c) {
      if (members[c] > 0) centre[c] /= static_cast<double>(members[c]);
    }
  }
}

void CalculateClusterCenters(const DataMatrix& data, const DataMatrix& centres,
                             const std::vector<std::int32_t>& labels,
                             std::vector<std::int32_t>& centreSamples, std::int32_t samples,
                             std::int32_t variables, std::int32_t clusters,
                             StatsDistanceUtils::STATS_DIST_TYPE metric) {
  const std::size_t n = Count(samples);
  const std::size_t p = Count(variables);
  const std::size_t k = Count(clusters);
  // The distance runs over the variables of the centre matrix and reads the
  // sample's point (p values) at the same positions.
  if (!HasBlock(data, p, n) || centres.size() > p || !ColumnsAtLeast(centres, k) ||
      !LabelsInRange(labels, n, k) || centreSamples.size() < k) {
    ThrowInvalidArgument("CalculateClusterCenters");
  }
  // Whether a cluster has a sample yet is kept apart from its best distance:
  // a Tanimoto distance can be a few ulps below zero, and a NaN distance (a
  // missing value) gives way to the first number that follows it.
  std::vector<double> best(k, 0.0);
  std::vector<bool> found(k, false);
  std::vector<double> point(p);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t c = static_cast<std::size_t>(labels[i]);
    for (std::size_t j = 0; j < p; ++j) point[j] = data[j][i];
    const double d = SamplePointDistance(centres, c, point, metric);
    if (!found[c] || d < best[c] || (std::isnan(best[c]) && !std::isnan(d))) {
      best[c] = d;
      found[c] = true;
      centreSamples[c] = static_cast<std::int32_t>(i);
    }
  }
}

}  // namespace StatsClusterUtils
