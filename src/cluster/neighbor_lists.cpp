// Nearest-neighbour lists of every sample.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/invalid_argument.hpp"
#include "sarstat/cluster/stats_cluster_utils.hpp"
#include "utils/distance_kernel.hpp"

namespace StatsClusterUtils {

namespace {

// The ranking order of distances: ascending, with NaN after every number, so
// that the selection always sees a strict weak ordering.
bool RanksBefore(double a, double b) {
  return a < b || (!std::isnan(a) && std::isnan(b));
}

}  // namespace

void CreateNeighborLists(const std::vector<std::vector<double>>& data, std::int32_t samples,
                         StatsDistanceUtils::STATS_DIST_TYPE metric, std::int32_t k,
                         bool exactCount, std::vector<std::vector<std::int32_t>>& lists) {
  if (k < 0 || samples < 0 ||
      !sarstat::utils::ColumnsAtLeast(data, static_cast<std::size_t>(samples))) {
    sarstat::foundation::ThrowInvalidArgument("CreateNeighborLists");
  }
  const std::size_t n = static_cast<std::size_t>(samples);
  lists.resize(n);
  if (n == 0) return;
  const std::size_t rank = std::min(static_cast<std::size_t>(k), n - 1);

  // The only storage beyond the lists: the distances from one sample and the
  // copy the selection reorders, both reused for every sample.
  std::vector<double> d(n);
  std::vector<double> ranked(n);
  for (std::size_t i = 0; i < n; ++i) {
    sarstat::utils::DistancesFromSample(data, i, n, metric, d.data());
    std::copy(d.begin(), d.end(), ranked.begin());
    std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(rank),
                     ranked.end(), RanksBefore);
    const double t = ranked[rank];

    std::vector<std::int32_t>& list = lists[i];
    list.clear();
    if (!exactCount) {
      // Ties within a relative 1e-11 of the k-th distance join the list. The
      // widening goes by the magnitude of t: a Tanimoto distance of two
      // near-identical vectors can be a few ulps below zero.
      const double limit = t < 0.0 ? t * 0.99999999999 : t * 1.00000000001;
      for (std::size_t j = 0; j < n; ++j) {
        if (j != i && !RanksBefore(limit, d[j])) list.push_back(static_cast<std::int32_t>(j));
      }
    } else {
      std::size_t below = 0;
      for (std::size_t j = 0; j < n; ++j) {
        if (j != i && RanksBefore(d[j], t)) ++below;
      }
      // The rest of the k places go to the lowest-numbered samples at t.
      std::size_t ties = rank - below;
      list.reserve(rank);
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        if (RanksBefore(d[j], t)) {
          list.push_back(static_cast<std::int32_t>(j));
        } else if (ties > 0 && !RanksBefore(t, d[j])) {
          list.push_back(static_cast<std::int32_t>(j));
          --ties;
        }
      }
    }
  }
}

}  // namespace StatsClusterUtils
