// Nearest-neighbour lists of every sample.
//
// The lists are decided on the variable-order distances of
// StatsDistanceUtils::CalculateDistance, but those are computed only for the
// samples that can matter. A block of query samples is compared with a tile
// of reference samples at a time through bounds from dot products (see
// LowerBounds in utils/distance_kernel.hpp); for each query a bounded heap
// keeps the rank + 1 smallest upper bounds, whose largest, U, is at least the
// distance at the rank. Every sample whose lower bound is within U widened by
// a relative 1e-10 (more than the tie tolerance of the lists and the rounding
// of a square root) is a candidate; the candidates hold every sample at or
// below the distance at the rank and every sample within the tolerance of
// it, so the list rules applied to their exact distances give the same lists
// as applied to all distances. Where the bounds do not hold (values not
// finite, or too large or small to square safely) every distance is
// computed, as the bounds would.
//
// Blocks of queries are independent tasks for the worker pool, each writing
// only its own lists, so any number of threads gives the same lists.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/common/worker_pool.hpp"
#include "foundation/invalid_argument.hpp"
#include "sarstat/cluster/stats_cluster_utils.hpp"
#include "utils/distance_kernel.hpp"

namespace StatsClusterUtils {

namespace {

using sarstat::utils::kPanelQueries;

// The ranking order of distances: ascending, with NaN after every number, so
// that the selection always sees a strict weak ordering.
bool RanksBefore(double a, double b) {
  return a < b || (!std::isnan(a) && std::isnan(b));
}

// Applies the list rules for sample i to the distances d[0..count-1] of the
// samples idx[0..count-1] (increasing; idx null means samples 0..count-1).
// The samples given must include every sample at or below the distance at
// `rank` (rank < count) and every one within the tie tolerance of it.
// `ranked` is scratch storage for the selection.
void ListFromDistances(std::size_t i, const std::int32_t* idx, const double* d, std::size_t count,
                       std::size_t rank, bool exactCount, std::vector<double>& ranked,
                       std::vector<std::int32_t>& list) {
  ranked.assign(d, d + count);
  std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(rank), ranked.end(),
                   RanksBefore);
  const double t = ranked[rank];
  const auto sample = [&](std::size_t c) {
    return idx == nullptr ? static_cast<std::int32_t>(c) : idx[c];
  };
  const auto self = static_cast<std::int32_t>(i);

  list.clear();
  if (!exactCount) {
    // Ties within a relative 1e-11 of the k-th distance join the list. The
    // widening goes by the magnitude of t: a Tanimoto distance of two
    // near-identical vectors can be a few ulps below zero.
    const double limit = t < 0.0 ? t * 0.99999999999 : t * 1.00000000001;
    for (std::size_t c = 0; c < count; ++c) {
      if (sample(c) != self && !RanksBefore(limit, d[c])) list.push_back(sample(c));
    }
    return;
  }
  std::size_t below = 0;
  for (std::size_t c = 0; c < count; ++c) {
    if (sample(c) != self && RanksBefore(d[c], t)) ++below;
  }
  // The rest of the k places go to the lowest-numbered samples at t.
  std::size_t ties = rank - below;
  list.reserve(rank);
  for (std::size_t c = 0; c < count; ++c) {
    if (sample(c) == self) continue;
    if (RanksBefore(d[c], t)) {
      list.push_back(sample(c));
    } else if (ties > 0 && !RanksBefore(t, d[c])) {
      list.push_back(sample(c));
      --ties;
    }
  }
}

// Queries per task: kPanels panels share each tile of references while it
// is cached.
constexpr std::size_t kPanels = 8;
constexpr std::size_t kBlock = kPanels * kPanelQueries;
// References per group: the widest kernel's register block.
constexpr std::size_t kGroup = 24;

// References per tile: about 512 KB of their values, a multiple of 24 (the
// widest kernel's group), from 24 to 1008.
std::size_t TileFor(std::size_t p) {
  const std::size_t fit = (std::size_t{65536} / std::max<std::size_t>(p, 1)) / 24 * 24;
  return std::clamp<std::size_t>(fit, 24, 1008);
}

// The widened threshold for lower bounds from the largest upper bound kept.
double Threshold(double upper) {
  return upper + std::fabs(upper) * 1e-10;
}

struct Candidate {
  std::int32_t sample;
  double lower;
};

// The search state of one query: the rank + 1 smallest upper bounds (a
// max-heap) and the samples whose lower bound was within the threshold when
// they were seen.
struct QueryState {
  std::vector<double> heap;
  std::vector<Candidate> candidates;
  double threshold = 0.0;
  std::size_t pruneAt = 0;  // candidates held before the stale ones are dropped
};

// One worker's storage for the bounded search; every vector keeps its
// capacity from block to block.
struct SearchWork {
  std::vector<double> values;      // kPanels panels of p x kPanelQueries values
  std::vector<double> queryNorms;  // kBlock squared norms
  std::vector<double> lower;       // kBlock x tile bounds of the block
  QueryState queries[kBlock];
  std::vector<std::int32_t> queryOf;  // the block's final candidates: query,
  std::vector<std::int32_t> idx;      // sample,
  std::vector<double> d;              // exact distance,
  std::vector<std::size_t> first;     // where each query's candidates start
  std::vector<double> ranked;         // the selection's copy
};

// What every block shares: the data, its squared norms, the list rules.
struct Search {
  const sarstat::utils::DataMatrix& data;
  StatsDistanceUtils::STATS_DIST_TYPE metric;
  std::size_t n;
  std::size_t rank;
  bool exactCount;
  sarstat::utils::BoundPath path;
  std::vector<double> norms;
  std::vector<const double*> columns;
  std::size_t tile;
};

// Records the bound of reference j for a query; the heap's largest upper
// bound lowers the threshold as nearer references are seen.
void Offer(QueryState& q, std::int32_t j, double lower, double upper, std::size_t keep) {
  q.candidates.push_back({j, lower});
  if (q.heap.size() < keep) {
    q.heap.push_back(upper);
    std::push_heap(q.heap.begin(), q.heap.end());
    if (q.heap.size() == keep) q.threshold = Threshold(q.heap.front());
  } else if (upper < q.heap.front()) {
    std::pop_heap(q.heap.begin(), q.heap.end());
    q.heap.back() = upper;
    std::push_heap(q.heap.begin(), q.heap.end());
    q.threshold = Threshold(q.heap.front());
  }
  if (q.candidates.size() >= q.pruneAt) {
    // Drop the candidates the threshold has passed since they came.
    const double thr = q.threshold;
    std::erase_if(q.candidates, [thr](const Candidate& c) { return !(c.lower <= thr); });
    q.pruneAt = std::max(q.pruneAt, 2 * q.candidates.size());
  }
}

// The lists of queries q0..q0+count-1 (count <= kBlock).
void SearchBlock(const Search& s, std::size_t q0, std::size_t count, SearchWork& w,
                 std::vector<std::vector<std::int32_t>>& lists) {
  const std::size_t p = s.data.size();
  const std::size_t keep = s.rank + 1;
  const std::size_t panels = (count + kPanelQueries - 1) / kPanelQueries;
  w.values.resize(kPanels * p * kPanelQueries);
  w.queryNorms.resize(kBlock);
  w.lower.resize(kBlock * s.tile);
  for (std::size_t b = 0; b < panels; ++b) {
    const std::size_t first = q0 + b * kPanelQueries;
    sarstat::utils::PackPanel(s.data, first, std::min(kPanelQueries, q0 + count - first),
                              s.norms.data(), w.values.data() + b * p * kPanelQueries,
                              w.queryNorms.data() + b * kPanelQueries);
  }
  for (std::size_t m = 0; m < count; ++m) {
    QueryState& q = w.queries[m];
    q.heap.clear();
    q.candidates.clear();
    q.threshold = std::numeric_limits<double>::infinity();
    q.pruneAt = std::max<std::size_t>(64, 4 * keep);
  }

  // Bounds for every reference, a tile at a time for all panels of the block.
  sarstat::utils::BoundPanel panel{nullptr,
                                   nullptr,
                                   s.columns.data(),
                                   s.norms.data(),
                                   p,
                                   sarstat::utils::IsTanimoto(s.metric),
                                   sarstat::utils::BoundMargin(p)};
  for (std::size_t r0 = 0; r0 < s.n; r0 += s.tile) {
    const std::size_t len = std::min(s.tile, s.n - r0);
    // A group of references at a time for every panel, so that the group's
    // values stay in the first-level cache while the panels stream past.
    for (std::size_t g = 0; g < len; g += kGroup) {
      for (std::size_t b = 0; b < panels; ++b) {
        panel.values = w.values.data() + b * p * kPanelQueries;
        panel.queryNorms = w.queryNorms.data() + b * kPanelQueries;
        sarstat::utils::LowerBounds(s.path, panel, r0 + g, std::min(kGroup, len - g),
                                    w.lower.data() + b * kPanelQueries * s.tile + g, s.tile);
      }
    }
    for (std::size_t b = 0; b < panels; ++b) {
      panel.queryNorms = w.queryNorms.data() + b * kPanelQueries;
      const std::size_t inPanel = std::min(kPanelQueries, count - b * kPanelQueries);
      for (std::size_t m = 0; m < inPanel; ++m) {
        QueryState& q = w.queries[b * kPanelQueries + m];
        const double* lower = w.lower.data() + (b * kPanelQueries + m) * s.tile;
        const double qn = panel.queryNorms[m];
        // Few bounds are within the threshold: a vector scan finds them.
        for (std::size_t t = sarstat::utils::NextAtMost(s.path, lower, 0, len, q.threshold);
             t < len; t = sarstat::utils::NextAtMost(s.path, lower, t + 1, len, q.threshold)) {
          const std::size_t j = r0 + t;
          Offer(q, static_cast<std::int32_t>(j), lower[t],
                sarstat::utils::UpperBound(lower[t], qn, s.norms[j], panel), keep);
        }
      }
    }
  }

  // The exact distances of the candidates still within the final threshold
  // decide each list; they are computed for the whole block at once.
  w.queryOf.clear();
  w.idx.clear();
  w.first.assign(count + 1, 0);
  for (std::size_t m = 0; m < count; ++m) {
    const QueryState& q = w.queries[m];
    for (const Candidate& c : q.candidates) {
      if (c.lower <= q.threshold) {
        w.queryOf.push_back(static_cast<std::int32_t>(q0 + m));
        w.idx.push_back(c.sample);
      }
    }
    w.first[m + 1] = w.idx.size();
  }
  w.d.resize(w.idx.size());
  sarstat::utils::ScatteredPairDistances(s.data, w.queryOf.data(), w.idx.data(), w.idx.size(),
                                         s.norms.data(), s.metric, w.d.data());
  for (std::size_t m = 0; m < count; ++m) {
    const std::size_t from = w.first[m];
    ListFromDistances(q0 + m, w.idx.data() + from, w.d.data() + from, w.first[m + 1] - from, s.rank,
                      s.exactCount, w.ranked, lists[q0 + m]);
  }
}

// One worker's storage where every distance is computed.
struct FullWork {
  std::vector<double> d;
  std::vector<double> ranked;
};

}  // namespace

void CreateNeighborLists(const std::vector<std::vector<double>>& data, std::int32_t samples,
                         StatsDistanceUtils::STATS_DIST_TYPE metric, std::int32_t k,
                         bool exactCount, std::vector<std::vector<std::int32_t>>& lists) {
  CreateNeighborLists(data, samples, metric, k, exactCount, lists, 1);
}

void CreateNeighborLists(const std::vector<std::vector<double>>& data, std::int32_t samples,
                         StatsDistanceUtils::STATS_DIST_TYPE metric, std::int32_t k,
                         bool exactCount, std::vector<std::vector<std::int32_t>>& lists,
                         std::int32_t threads) {
  if (k < 0 || samples < 0 ||
      !sarstat::utils::ColumnsAtLeast(data, static_cast<std::size_t>(samples))) {
    sarstat::foundation::ThrowInvalidArgument("CreateNeighborLists");
  }
  const std::size_t n = static_cast<std::size_t>(samples);
  lists.resize(n);
  if (n == 0) return;
  const std::size_t rank = std::min(static_cast<std::size_t>(k), n - 1);
  const auto tasks = static_cast<std::int32_t>((n + kBlock - 1) / kBlock);
  const std::int32_t workers = sarstat::engine::WorkersFor(tasks, threads);
  const auto blockOf = [&](std::int32_t task) {
    const std::size_t q0 = static_cast<std::size_t>(task) * kBlock;
    return std::pair{q0, std::min(kBlock, n - q0)};
  };
  const auto noFinish = [](std::int32_t) { return true; };

  if (!sarstat::utils::BoundsApply(data, n)) {
    // Every distance of every sample, two vectors of n per worker.
    std::vector<FullWork> work(static_cast<std::size_t>(workers));
    for (FullWork& w : work) w.d.resize(n);
    sarstat::engine::RunOrdered(
        tasks, threads,
        [&](std::int32_t task, std::int32_t worker) {
          FullWork& w = work[static_cast<std::size_t>(worker)];
          const auto [q0, count] = blockOf(task);
          for (std::size_t i = q0; i < q0 + count; ++i) {
            sarstat::utils::DistancesFromSample(data, i, n, metric, w.d.data());
            ListFromDistances(i, nullptr, w.d.data(), n, rank, exactCount, w.ranked, lists[i]);
          }
        },
        noFinish);
    return;
  }

  Search search{data, metric,     n,
                rank, exactCount, sarstat::utils::BestBoundPath(),
                {},   {},         TileFor(data.size())};
  search.norms.resize(n);
  sarstat::utils::SquaredNorms(data, n, search.norms.data());
  for (const auto& column : data) search.columns.push_back(column.data());
  std::vector<SearchWork> work(static_cast<std::size_t>(workers));
  sarstat::engine::RunOrdered(
      tasks, threads,
      [&](std::int32_t task, std::int32_t worker) {
        const auto [q0, count] = blockOf(task);
        SearchBlock(search, q0, count, work[static_cast<std::size_t>(worker)], lists);
      },
      noFinish);
}

}  // namespace StatsClusterUtils
