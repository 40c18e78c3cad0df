// Flat clusters and their representatives from a merge sequence over a leaf order.
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

#include "foundation/invalid_argument.hpp"
#include "sarstat/cluster/stats_cluster_utils.hpp"

namespace StatsClusterUtils {

using sarstat::foundation::ThrowInvalidArgument;

namespace {

// pos[s] = the 0-based position of sample s (1..n) in the leaf order; throws
// the invalid-argument error of `function` unless the order is a permutation
// of 1..n.
std::vector<std::size_t> LeafPositions(const std::vector<std::int32_t>& leafOrder,
                                       const char* function) {
  const std::size_t n = leafOrder.size();
  constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);
  std::vector<std::size_t> pos(n + 1, kUnseen);
  for (std::size_t p = 0; p < n; ++p) {
    const std::int32_t s = leafOrder[p];
    if (s < 1 || static_cast<std::size_t>(s) > n || pos[static_cast<std::size_t>(s)] != kUnseen) {
      ThrowInvalidArgument(function);
    }
    pos[static_cast<std::size_t>(s)] = p;
  }
  return pos;
}

// True when step m joins two samples (both numbered from 1); throws when one
// of them is above n.
bool JoinsSamples(std::int32_t left, std::int32_t right, std::size_t n, const char* function) {
  if (left < 1 || right < 1) return false;
  if (static_cast<std::size_t>(left) > n || static_cast<std::size_t>(right) > n) {
    ThrowInvalidArgument(function);
  }
  return true;
}

// The number of steps a cut at `threshold` replays: the steps before the
// first one above the threshold, at most n. Throws when the sequence ends
// before that or names a sample above n.
std::size_t StepsBelow(std::size_t n, const std::vector<double>& heights,
                       const std::vector<std::int32_t>& left,
                       const std::vector<std::int32_t>& right, double threshold,
                       const char* function) {
  for (std::size_t m = 0; m < n; ++m) {
    if (m >= heights.size()) ThrowInvalidArgument(function);
    if (heights[m] > threshold) return m;
    if (m >= left.size() || m >= right.size()) ThrowInvalidArgument(function);
    JoinsSamples(left[m], right[m], n, function);
  }
  return n;
}

// The cut itself on checked input: labels[s - 1] = the label of sample s.
void Cut(const std::vector<std::int32_t>& leafOrder, const std::vector<std::size_t>& pos,
         const std::vector<std::int32_t>& left, const std::vector<std::int32_t>& right,
         std::size_t steps, std::vector<std::int32_t>& labels) {
  const std::size_t n = leafOrder.size();
  auto label = [&](std::size_t p) -> std::int32_t& {
    return labels[static_cast<std::size_t>(leafOrder[p]) - 1];
  };
  for (std::size_t s = 1; s <= n; ++s) labels[s - 1] = static_cast<std::int32_t>(s);
  for (std::size_t m = 0; m < steps; ++m) {
    if (left[m] < 1 || right[m] < 1) continue;
    const std::int32_t joined = labels[static_cast<std::size_t>(left[m]) - 1];
    const std::int32_t absorbed = labels[static_cast<std::size_t>(right[m]) - 1];
    if (joined == absorbed) continue;
    // The group of right is contiguous around its position in the leaf order.
    const std::size_t start = pos[static_cast<std::size_t>(right[m])];
    for (std::size_t p = start; p < n && label(p) == absorbed; ++p) label(p) = joined;
    for (std::size_t p = start; p > 0 && label(p - 1) == absorbed; --p) label(p - 1) = joined;
  }
}

}  // namespace

void MergeClusters(const std::vector<std::int32_t>& leafOrder, const std::vector<double>& heights,
                   const std::vector<std::int32_t>& left, const std::vector<std::int32_t>& right,
                   double threshold, std::vector<std::int32_t>& labels) {
  const char* const kName = "MergeClusters";
  const std::vector<std::size_t> pos = LeafPositions(leafOrder, kName);
  const std::size_t steps = StepsBelow(leafOrder.size(), heights, left, right, threshold, kName);
  if (labels.size() < leafOrder.size()) ThrowInvalidArgument(kName);
  Cut(leafOrder, pos, left, right, steps, labels);
}

std::int32_t CalculateClusters(const std::vector<std::int32_t>& leafOrder,
                               const std::vector<double>& heights,
                               const std::vector<std::int32_t>& left,
                               const std::vector<std::int32_t>& right, double threshold,
                               std::vector<std::int32_t>& labels) {
  const char* const kName = "CalculateClusters";
  const std::size_t n = leafOrder.size();
  const std::vector<std::size_t> pos = LeafPositions(leafOrder, kName);
  const std::size_t steps = StepsBelow(n, heights, left, right, threshold, kName);
  labels.resize(n, 0);
  Cut(leafOrder, pos, left, right, steps, labels);
  if (n < 1) return 0;

  // Number the runs of equal labels along the leaf order 1..k ...
  std::int32_t runs = 0;
  std::int32_t previous = 0;
  for (std::size_t p = 0; p < n; ++p) {
    std::int32_t& label = labels[static_cast<std::size_t>(leafOrder[p]) - 1];
    if (p == 0 || label != previous) ++runs;
    previous = label;
    label = runs;
  }
  // ... and turn the numbering round: the last run is cluster 1.
  for (std::size_t s = 0; s < n; ++s) labels[s] = runs - labels[s] + 1;
  return runs;
}

std::int32_t CalculateCentres(const std::vector<std::int32_t>& leafOrder,
                              const std::vector<double>& /*heights*/,
                              const std::vector<std::int32_t>& left,
                              const std::vector<std::int32_t>& right,
                              const std::vector<std::int32_t>& mergeCentres,
                              std::vector<std::int32_t>& labels,
                              std::vector<std::int32_t>& centres) {
  const char* const kName = "CalculateCentres";
  const std::size_t n = leafOrder.size();
  const std::vector<std::size_t> pos = LeafPositions(leafOrder, kName);
  if (labels.size() < n) ThrowInvalidArgument(kName);
  auto labelAt = [&](std::size_t p) { return labels[static_cast<std::size_t>(leafOrder[p]) - 1]; };

  // The runs of equal labels along the leaf order, as ranges of positions.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> runEnd;
  std::vector<std::size_t> runStartingAt(n, kNone);
  for (std::size_t p = 0; p < n; ++p) {
    if (p == 0 || labelAt(p) != labelAt(p - 1)) {
      runStartingAt[p] = runEnd.size();
      runEnd.push_back(p);
    } else {
      runEnd.back() = p;
    }
  }
  const std::size_t k = runEnd.size();
  if (k < 1) return 0;

  std::vector<std::int32_t> found(k, 0);
  std::vector<bool> has(k, false);
  std::size_t missing = 0;
  for (std::size_t p = 0; p < n; ++p) {
    const std::size_t r = runStartingAt[p];
    if (r == kNone) continue;
    if (runEnd[r] == p) {
      found[r] = leafOrder[p] - 1;
      has[r] = true;
    } else {
      ++missing;
    }
  }

  // Replay the merges. Groups are tracked as ranges of positions in a
  // disjoint-set forest: each root holds the first and last position of its
  // group; a join gives the right group the left group's root.
  std::vector<std::size_t> parent(n);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  std::vector<std::size_t> first(n);
  std::iota(first.begin(), first.end(), std::size_t{0});
  std::vector<std::size_t> last = first;
  auto root = [&](std::size_t p) {
    while (parent[p] != p) {
      parent[p] = parent[parent[p]];
      p = parent[p];
    }
    return p;
  };
  // The replay runs as long as the sequence does, not only over its first n
  // steps, and ends as soon as every run has its centre.
  const std::size_t steps = std::min({left.size(), right.size(), mergeCentres.size()});
  for (std::size_t m = 0; missing > 0; ++m) {
    // The sequence is used up with a cluster whose group was never formed.
    if (m >= steps) ThrowInvalidArgument(kName);
    if (!JoinsSamples(left[m], right[m], n, kName)) continue;
    const std::size_t a = root(pos[static_cast<std::size_t>(left[m])]);
    const std::size_t b = root(pos[static_cast<std::size_t>(right[m])]);
    if (a != b) {
      parent[b] = a;
      first[a] = std::min(first[a], first[b]);
      last[a] = std::max(last[a], last[b]);
    }
    const std::size_t r = runStartingAt[first[a]];
    if (r != kNone && runEnd[r] == last[a] && !has[r]) {
      const std::int32_t centre = mergeCentres[m];
      if (centre < 1 || static_cast<std::size_t>(centre) > n) ThrowInvalidArgument(kName);
      found[r] = centre - 1;
      has[r] = true;
      --missing;
    }
  }
  centres = std::move(found);
  return static_cast<std::int32_t>(k);
}

}  // namespace StatsClusterUtils
