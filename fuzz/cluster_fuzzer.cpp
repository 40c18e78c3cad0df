// The cluster and distance utilities (StatsClusterUtils, StatsDistanceUtils)
// on inputs of any size and content. The first byte picks a family:
//   even: a hierarchical clustering, built valid and then perhaps damaged, cut
//         by MergeClusters and CalculateClusters and given representatives by
//         CalculateCentres;
//   odd:  a data matrix (perhaps ragged) and a few calls of the distance
//         functions, neighbour lists, nearest centre, centroids and the
//         samples nearest to them.
// Checks the headers' promises: input that would reach outside a vector throws
// TevResult(0x80070057, "Invalid argument to <function>") before any output
// changes, and nothing else is thrown; valid input gives the documented
// result (partitions, numbering, representatives, distances equal across the
// functions, neighbour lists sorted, in range, of the promised length and
// made of the nearest samples).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "sarstat/cluster/stats_cluster_utils.hpp"
#include "sarstat/foundation/tev_result.hpp"
#include "sarstat/utils/stats_distance_utils.hpp"

namespace {

using sarstat_fuzz::ByteReader;
using Matrix = std::vector<std::vector<double>>;
using IndexList = std::vector<std::int32_t>;
using StatsDistanceUtils::STATS_DIST_TYPE;

// Runs `call`; returns true when it threw the invalid-argument error of
// `function`, false when it returned. Anything else thrown is a broken promise.
template <class Call>
bool Refused(const char* function, Call call) {
  try {
    call();
    return false;
  } catch (const TevResult& e) {
    FUZZ_CHECK(e.Code() == TevCode::kInvalidArg, "a refusal has the invalid-argument code");
    FUZZ_CHECK(e.Description() == std::string("Invalid argument to ") + function,
               "a refusal names its function");
    FUZZ_CHECK(e.Action() == Tev::LastDescription::None, "a refusal has no action");
    return true;
  } catch (...) {
    sarstat_fuzz::Fail(__FILE__, __LINE__, "nothing but the invalid-argument error is thrown");
  }
}

// Equal bits, or both NaN: a NaN's sign and payload carry no meaning, and the
// compiler may produce a different one for the same arithmetic.
bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// ---- The merge-sequence family --------------------------------------------

// A valid clustering of n samples, and for every cut the groups it forms.
struct Clustering {
  IndexList leafOrder, left, right, mergeCentres;
  std::vector<double> heights;
  // groupAfter[m][p] = the first position of the group holding position p
  // after steps 0..m-1; formedAt[m][p] = the step that formed that group (-1
  // for a single sample).
  std::vector<std::vector<std::size_t>> groupAfter;
  std::vector<std::vector<std::int32_t>> formedAt;
};

Clustering MakeClustering(ByteReader& in, std::size_t n) {
  Clustering c;
  for (std::size_t s = 1; s <= n; ++s) c.leafOrder.push_back(static_cast<std::int32_t>(s));
  for (std::size_t p = n; p > 1; --p) std::swap(c.leafOrder[p - 1], c.leafOrder[in.Byte() % p]);

  // Groups as intervals [start, end] of positions; n - 1 joins of neighbours.
  std::vector<std::size_t> start(n), end(n);
  std::vector<std::int32_t> formed(n, -1);
  for (std::size_t p = 0; p < n; ++p) start[p] = end[p] = p;
  auto snapshot = [&] {
    std::vector<std::size_t> g(n);
    std::vector<std::int32_t> f(n);
    for (std::size_t i = 0; i < start.size(); ++i) {
      for (std::size_t p = start[i]; p <= end[i]; ++p) {
        g[p] = start[i];
        f[p] = formed[i];
      }
    }
    c.groupAfter.push_back(g);
    c.formedAt.push_back(f);
  };
  snapshot();
  double height = 0.0;
  for (std::size_t m = 0; m + 1 < n; ++m) {
    const std::size_t i = in.Byte() % (start.size() - 1);  // joins group i and i + 1
    auto sampleIn = [&](std::size_t g) {
      return c.leafOrder[start[g] + in.Byte() % (end[g] - start[g] + 1)];
    };
    c.left.push_back(sampleIn(i));
    c.right.push_back(sampleIn(i + 1));
    height += in.Byte() % 4 == 0 ? 0.0 : (in.Byte() + 1) / 16.0;
    c.heights.push_back(height);
    end[i] = end[i + 1];
    formed[i] = static_cast<std::int32_t>(m);
    c.mergeCentres.push_back(sampleIn(i));
    start.erase(start.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    end.erase(end.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    formed.erase(formed.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    snapshot();
  }
  // The sequence is n steps long; the last one joins nothing.
  c.left.push_back(0);
  c.right.push_back(0);
  c.heights.push_back(height + 1.0);
  return c;
}

// Damages a clustering: entries out of range, repeated samples, short vectors.
bool Damage(ByteReader& in, Clustering& c) {
  bool damaged = false;
  const std::uint8_t what = in.Byte();
  auto hit = [&](IndexList& v) {
    if (!v.empty()) {
      v[in.Byte() % v.size()] = in.AnyInt32();
      damaged = true;
    }
  };
  if (what & 1) hit(c.leafOrder);
  if (what & 2) hit(c.left);
  if (what & 4) hit(c.right);
  if (what & 8) hit(c.mergeCentres);
  if ((what & 16) && !c.left.empty()) {
    c.left.resize(in.Byte() % c.left.size());
    damaged = true;
  }
  if ((what & 32) && !c.heights.empty()) {
    c.heights.resize(in.Byte() % c.heights.size());
    damaged = true;
  }
  if ((what & 64) && !c.mergeCentres.empty()) {
    c.mergeCentres.resize(in.Byte() % c.mergeCentres.size());
    damaged = true;
  }
  return damaged;
}

void FuzzMergeSequence(ByteReader& in) {
  const std::size_t n = static_cast<std::size_t>(in.Int(0, 24));
  Clustering c = MakeClustering(in, n);
  // The cut: at or between the heights, or any value.
  double threshold = in.Double();
  if (in.Bool() && !c.heights.empty()) threshold = c.heights[in.Byte() % c.heights.size()];
  const bool damaged = Damage(in, c);
  // Steps replayed by a cut of the undamaged sequence: those before the first
  // height above the threshold (NaN compares as not above).
  std::size_t steps = 0;
  while (steps < n && !(c.heights[std::min(steps, c.heights.size() - 1)] > threshold)) ++steps;
  steps = std::min(steps, n > 0 ? n - 1 : 0);

  // MergeClusters: labels are sample numbers, equal exactly within a group.
  IndexList labels(n + in.Byte() % 3, -99);
  const IndexList before = labels;
  if (Refused("MergeClusters", [&] {
        StatsClusterUtils::MergeClusters(c.leafOrder, c.heights, c.left, c.right, threshold,
                                         labels);
      })) {
    FUZZ_CHECK(damaged, "MergeClusters refuses only damaged input");
    FUZZ_CHECK(labels == before, "a refused MergeClusters leaves the labels");
  } else {
    for (std::size_t k = n; k < labels.size(); ++k) {
      FUZZ_CHECK(labels[k] == -99, "MergeClusters writes n labels only");
    }
    for (std::size_t s = 0; s < n; ++s) {
      FUZZ_CHECK(labels[s] >= 1 && static_cast<std::size_t>(labels[s]) <= n,
                 "a label is a sample number");
    }
    if (!damaged) {
      const auto& group = c.groupAfter[steps];
      for (std::size_t p = 0; p < n; ++p) {
        for (std::size_t q = 0; q < n; ++q) {
          const bool same = labels[static_cast<std::size_t>(c.leafOrder[p]) - 1] ==
                            labels[static_cast<std::size_t>(c.leafOrder[q]) - 1];
          FUZZ_CHECK(same == (group[p] == group[q]), "MergeClusters labels exactly the groups");
        }
      }
    }
  }

  // CalculateClusters: k runs numbered from the end of the leaf order.
  IndexList clusters(in.Byte() % 4, -99);
  std::int32_t k = -1;
  const IndexList clustersBefore = clusters;
  if (Refused("CalculateClusters", [&] {
        k = StatsClusterUtils::CalculateClusters(c.leafOrder, c.heights, c.left, c.right, threshold,
                                                 clusters);
      })) {
    FUZZ_CHECK(damaged, "CalculateClusters refuses only damaged input");
    FUZZ_CHECK(clusters == clustersBefore, "a refused CalculateClusters leaves the labels");
    clusters.assign(n, 1);
  } else {
    FUZZ_CHECK(clusters.size() == n, "CalculateClusters gives n labels");
    FUZZ_CHECK(n == 0 ? k == 0 : k >= 1, "CalculateClusters counts the clusters");
    std::int32_t expected = k;
    for (std::size_t p = 0; p < n; ++p) {
      const std::int32_t label = clusters[static_cast<std::size_t>(c.leafOrder[p]) - 1];
      if (p > 0 && label != expected) --expected;
      FUZZ_CHECK(label == expected, "clusters are numbered k..1 along the leaf order");
    }
    FUZZ_CHECK(n == 0 || expected == 1, "the last leaf is in cluster 1");
    if (!damaged && n > 0) {
      std::int32_t runs = 0;
      for (std::size_t p = 0; p < n; ++p) runs += c.groupAfter[steps][p] == p;
      FUZZ_CHECK(k == runs, "one cluster per group of the cut");
    }
  }
  // Sometimes other labels: any runs along the leaf order.
  const bool cutLabels = !damaged && in.Bool();
  if (!cutLabels) {
    for (auto& label : clusters) label = in.Int(0, 3);
  }

  // CalculateCentres: one representative per run, a sample of the table.
  IndexList centres(in.Byte() % 3, -99);
  const IndexList centresBefore = centres;
  std::int32_t runs = -1;
  if (Refused("CalculateCentres", [&] {
        runs = StatsClusterUtils::CalculateCentres(c.leafOrder, c.heights, c.left, c.right,
                                                   c.mergeCentres, clusters, centres);
      })) {
    FUZZ_CHECK(!cutLabels, "the clusters of a valid cut all get their centres");
    FUZZ_CHECK(centres == centresBefore, "a refused CalculateCentres leaves the centres");
    return;
  }
  if (runs == 0) {
    FUZZ_CHECK(n == 0 && centres == centresBefore, "no runs: the centres are left");
    return;
  }
  FUZZ_CHECK(centres.size() == static_cast<std::size_t>(runs), "one centre per run");
  const auto labelAt = [&](std::size_t q) {
    return clusters[static_cast<std::size_t>(c.leafOrder[q]) - 1];
  };
  std::vector<std::size_t> runStart;
  for (std::size_t p = 0; p < n; ++p) {
    if (p == 0 || labelAt(p) != labelAt(p - 1)) runStart.push_back(p);
  }
  FUZZ_CHECK(runStart.size() == centres.size(), "CalculateCentres counts the runs");
  for (std::size_t r = 0; r < centres.size(); ++r) {
    FUZZ_CHECK(centres[r] >= 0 && static_cast<std::size_t>(centres[r]) < n,
               "a centre is a sample of the table");
    const std::size_t last = r + 1 < runStart.size() ? runStart[r + 1] - 1 : n - 1;
    if (last == runStart[r]) {
      FUZZ_CHECK(centres[r] == c.leafOrder[runStart[r]] - 1, "a single sample is its own centre");
    } else if (cutLabels) {
      const std::int32_t m = c.formedAt[steps][runStart[r]];
      FUZZ_CHECK(m >= 0 && centres[r] == c.mergeCentres[static_cast<std::size_t>(m)] - 1,
                 "a cluster's centre is that of the step that formed it");
    }
  }
}

// ---- The data family -------------------------------------------------------

STATS_DIST_TYPE Metric(ByteReader& in) {
  const std::uint8_t b = in.Byte();
  if (b & 0x80) return static_cast<STATS_DIST_TYPE>(static_cast<std::int32_t>(in.U32()));
  return (b & 1) ? StatsDistanceUtils::STATS_DIST_TANIMOTO
                 : StatsDistanceUtils::STATS_DIST_EUCLIDEAN;
}

bool Tanimoto(STATS_DIST_TYPE metric) {
  return metric == StatsDistanceUtils::STATS_DIST_TANIMOTO;
}

// The distance of two points over the first `count` variables, as the header
// defines it, for finite values; NaN tells the caller not to compare.
double Reference(const std::vector<double>& x, const std::vector<double>& y, std::size_t count,
                 STATS_DIST_TYPE metric) {
  double sxy = 0.0, sxx = 0.0, syy = 0.0, sdd = 0.0;
  for (std::size_t j = 0; j < count; ++j) {
    if (!std::isfinite(x[j]) || !std::isfinite(y[j])) return std::nan("");
    sxy += x[j] * y[j];
    sxx += x[j] * x[j];
    syy += y[j] * y[j];
    sdd += (x[j] - y[j]) * (x[j] - y[j]);
  }
  if (!Tanimoto(metric)) return std::sqrt(sdd);
  const double d = sxx + syy - sxy;
  return d == 0.0 ? 0.0 : 1.0 - sxy / d;
}

// The library's distance agrees with the definition: to rounding for the
// Euclidean distance, and for the Tanimoto distance where no cancellation
// hides the result (its rounding error is of order eps |s / d|).
void CheckAgainstReference(double got, const std::vector<double>& x, const std::vector<double>& y,
                           std::size_t count, STATS_DIST_TYPE metric) {
  const double want = Reference(x, y, count, metric);
  if (!std::isfinite(want)) return;
  FUZZ_CHECK(!std::isnan(got), "finite values with a finite distance give a number");
  if (!Tanimoto(metric)) {
    FUZZ_CHECK(got >= 0.0, "a Euclidean distance is not negative");
    FUZZ_CHECK(std::fabs(got - want) <= 1e-12 * want + 1e-300, "the Euclidean distance");
  } else {
    FUZZ_CHECK(std::fabs(got - want) <= 1e-12 * (1.0 + std::fabs(1.0 - want)),
               "the Tanimoto distance");
  }
}

struct Table {
  Matrix data;       // column-stored, perhaps ragged
  std::size_t n;     // the length of the first inner vector
  std::size_t rows;  // the samples every inner vector holds
};

Table MakeTable(ByteReader& in) {
  Table t;
  const std::size_t p = static_cast<std::size_t>(in.Int(0, 5));
  const std::size_t n = static_cast<std::size_t>(in.Int(0, 24));
  const std::uint8_t shape = in.Byte();
  t.data.assign(p, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i) {
    // Some samples repeat an earlier one (ties), or nearly (the last bit).
    const int copy = i > 0 && (shape & 1) ? in.Byte() % 4 : 3;
    const std::size_t from = i > 0 ? in.Byte() % i : 0;
    for (std::size_t j = 0; j < p; ++j) {
      t.data[j][i] = copy == 0   ? t.data[j][from]
                     : copy == 1 ? std::nextafter(t.data[j][from], INFINITY)
                                 : in.Double();
    }
  }
  if ((shape & 2) && p > 0) t.data[in.Byte() % p].resize(in.Byte() % (n + 2));
  t.n = p > 0 ? t.data[0].size() : 0;
  t.rows = SIZE_MAX;  // no inner vector: no sample index is outside one
  for (const auto& column : t.data) t.rows = std::min(t.rows, column.size());
  return t;
}

std::vector<double> SamplePoint(const Matrix& data, std::size_t i) {
  std::vector<double> point;
  for (const auto& column : data) point.push_back(column[i]);
  return point;
}

std::vector<double> Point(ByteReader& in, std::size_t size) {
  std::vector<double> point(size);
  for (double& v : point) v = in.Double();
  return point;
}

bool AllFinite(const Matrix& m, std::size_t count) {
  for (const auto& column : m) {
    for (std::size_t i = 0; i < count && i < column.size(); ++i) {
      if (!std::isfinite(column[i])) return false;
    }
  }
  return true;
}

void FuzzPairDistances(ByteReader& in, const Table& t, STATS_DIST_TYPE metric) {
  const std::int32_t a = in.Int(-2, static_cast<std::int32_t>(t.n) + 1);
  const std::int32_t b = in.Int(-2, static_cast<std::int32_t>(t.n) + 1);
  double ab = 0.0, ba = 0.0;
  const bool valid = a >= 0 && b >= 0 && static_cast<std::size_t>(a) < t.rows &&
                     static_cast<std::size_t>(b) < t.rows;
  const bool refused = Refused("CalculateDistance", [&] {
    ab = StatsDistanceUtils::CalculateDistance(t.data, a, b, metric);
    ba = StatsDistanceUtils::CalculateDistance(t.data, b, a, metric);
  });
  FUZZ_CHECK(refused == !valid, "CalculateDistance refuses exactly a sample outside the matrix");
  if (!valid) return;
  const std::vector<double> x = SamplePoint(t.data, static_cast<std::size_t>(a));
  const std::vector<double> y = SamplePoint(t.data, static_cast<std::size_t>(b));
  FUZZ_CHECK(SameBits(ab, ba), "the distance is symmetric");
  FUZZ_CHECK(SameBits(ab, StatsDistanceUtils::CalculateDistance(
                              t.data, static_cast<std::int32_t>(a), y, metric)),
             "sample to sample equals sample to point");
  FUZZ_CHECK(SameBits(ab, StatsDistanceUtils::CalculateDistance(x, y, metric)),
             "sample to sample equals point to point");
  CheckAgainstReference(ab, x, y, x.size(), metric);
  if (a == b && !Tanimoto(metric) && AllFinite(Matrix{x}, x.size())) {
    FUZZ_CHECK(ab == 0.0, "a finite sample is at Euclidean distance 0 from itself");
  }
  const double squared = StatsDistanceUtils::EuclideanDistanceSquared(t.data, a, y);
  if (!Tanimoto(metric)) FUZZ_CHECK(SameBits(std::sqrt(squared), ab), "the squared distance");
}

void FuzzPointDistances(ByteReader& in, const Table& t, STATS_DIST_TYPE metric) {
  const std::int32_t a = in.Int(-1, static_cast<std::int32_t>(t.n));
  const std::vector<double> point = Point(in, in.Byte() % (t.data.size() + 2));
  const bool sampleOk = a >= 0 && static_cast<std::size_t>(a) < t.rows;
  double d = 0.0;
  const bool refused = Refused("CalculateDistance", [&] {
    d = StatsDistanceUtils::CalculateDistance(t.data, a, point, metric);
  });
  FUZZ_CHECK(refused == !(sampleOk && point.size() >= t.data.size()),
             "CalculateDistance refuses a sample outside the matrix or a short point");
  if (!refused)
    CheckAgainstReference(d, SamplePoint(t.data, static_cast<std::size_t>(a)), point, t.data.size(),
                          metric);

  // The squared distance runs over the point's length.
  bool squaredOk = a >= 0 && point.size() <= t.data.size();
  for (std::size_t j = 0; squaredOk && j < point.size(); ++j) {
    squaredOk = static_cast<std::size_t>(a) < t.data[j].size();
  }
  double squared = 0.0;
  const bool squaredRefused = Refused("EuclideanDistanceSquared", [&] {
    squared = StatsDistanceUtils::EuclideanDistanceSquared(t.data, a, point);
  });
  FUZZ_CHECK(squaredRefused == !squaredOk,
             "EuclideanDistanceSquared refuses exactly what it cannot read");
  if (!squaredRefused) {
    FUZZ_CHECK(std::isnan(squared) || squared >= 0.0, "a squared distance is not negative");
  }

  // Two points over the length of the first.
  const std::vector<double> other = Point(in, in.Byte() % (point.size() + 2));
  double xy = 0.0;
  const bool pairRefused = Refused("CalculateDistance", [&] {
    xy = StatsDistanceUtils::CalculateDistance(point, other, metric);
  });
  FUZZ_CHECK(pairRefused == (other.size() < point.size()),
             "a second point shorter than the first is refused");
  if (!pairRefused) CheckAgainstReference(xy, point, other, point.size(), metric);
}

void FuzzDistanceMatrices(ByteReader& in, const Table& t, STATS_DIST_TYPE metric) {
  Matrix out(in.Byte() % 3, std::vector<double>(2, -7.0));
  const Matrix outBefore = out;
  const bool valid = t.rows >= t.n;
  const bool refused = Refused("GenerateDistanceMatrix", [&] {
    StatsDistanceUtils::GenerateDistanceMatrix(t.data, out, metric);
  });
  FUZZ_CHECK(refused == !valid, "GenerateDistanceMatrix refuses a ragged matrix only");
  if (refused) {
    FUZZ_CHECK(out == outBefore, "a refused GenerateDistanceMatrix leaves its output");
    return;
  }
  FUZZ_CHECK(out.size() == t.n, "n x n distances");
  for (std::size_t a = 0; a < t.n; ++a) {
    FUZZ_CHECK(out[a].size() == t.n, "n x n distances");
    FUZZ_CHECK(out[a][a] == 0.0, "a sample's distance to itself is 0");
    for (std::size_t b = a + 1; b < t.n; ++b) {
      const double d = StatsDistanceUtils::CalculateDistance(t.data, static_cast<std::int32_t>(a),
                                                             static_cast<std::int32_t>(b), metric);
      FUZZ_CHECK(SameBits(out[a][b], d) && SameBits(out[b][a], d),
                 "the matrix holds CalculateDistance, both triangles");
    }
  }

  // Partner lists: K lists of n partners, perhaps out of range or short.
  std::vector<IndexList> partners(in.Byte() % 4);
  bool partnersOk = true;
  for (auto& list : partners) {
    list.resize(t.n + (in.Byte() % 8 == 0 ? 1 : 0));
    if (in.Byte() % 8 == 0 && !list.empty()) list.pop_back();
    for (auto& partner : list) {
      partner = in.Byte() % 16 == 0
                    ? in.AnyInt32()
                    : in.Int(0, std::max<std::int32_t>(0, static_cast<std::int32_t>(t.n) - 1));
    }
    if (list.size() < t.n) partnersOk = false;
    for (std::size_t s = 0; s < t.n && s < list.size(); ++s) {
      if (list[s] < 0 || static_cast<std::size_t>(list[s]) >= t.n) partnersOk = false;
    }
  }
  Matrix near = outBefore;
  const bool nearRefused = Refused("GenerateDistanceMatrix", [&] {
    StatsDistanceUtils::GenerateDistanceMatrix(t.data, partners, near, metric);
  });
  FUZZ_CHECK(nearRefused == !partnersOk,
             "GenerateDistanceMatrix refuses exactly the bad partner lists");
  if (nearRefused) {
    FUZZ_CHECK(near == outBefore, "a refused GenerateDistanceMatrix leaves its output");
    return;
  }
  FUZZ_CHECK(near.size() == partners.size(), "one row of distances per partner list");
  for (std::size_t k = 0; k < partners.size(); ++k) {
    FUZZ_CHECK(near[k].size() == t.n, "one distance per sample");
    for (std::size_t s = 0; s < t.n; ++s) {
      const double d = StatsDistanceUtils::CalculateDistance(t.data, static_cast<std::int32_t>(s),
                                                             partners[k][s], metric);
      FUZZ_CHECK(SameBits(near[k][s], d), "a partner's distance is the pair's distance");
    }
  }
}

// RanksBefore of the header: ascending, NaN after every number.
bool RanksBefore(double a, double b) {
  return a < b || (!std::isnan(a) && std::isnan(b));
}

void FuzzNeighborLists(ByteReader& in, const Table& t, STATS_DIST_TYPE metric) {
  const std::int32_t samples =
      in.Bool() ? static_cast<std::int32_t>(t.n) : in.Int(-1, static_cast<std::int32_t>(t.n) + 1);
  const std::int32_t k = in.Byte() % 8 == 0 ? in.AnyInt32() : in.Int(0, 6);
  const bool exact = in.Bool();
  std::vector<IndexList> lists(in.Byte() % 3, IndexList{7});
  const std::vector<IndexList> listsBefore = lists;
  const bool valid = samples >= 0 && k >= 0 && t.rows >= static_cast<std::size_t>(samples);
  const bool refused = Refused("CreateNeighborLists", [&] {
    StatsClusterUtils::CreateNeighborLists(t.data, samples, metric, k, exact, lists);
  });
  FUZZ_CHECK(refused == !valid,
             "CreateNeighborLists refuses exactly a negative count or short data");
  if (refused) {
    FUZZ_CHECK(lists == listsBefore, "a refused CreateNeighborLists leaves the lists");
    return;
  }
  const std::size_t n = static_cast<std::size_t>(samples);
  FUZZ_CHECK(lists.size() == n, "one list per sample");
  const std::size_t want = n == 0 ? 0 : std::min(static_cast<std::size_t>(k), n - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const IndexList& list = lists[i];
    std::vector<double> d(n);
    for (std::size_t j = 0; j < n; ++j) {
      d[j] = StatsDistanceUtils::CalculateDistance(t.data, static_cast<std::int32_t>(i),
                                                   static_cast<std::int32_t>(j), metric);
    }
    std::vector<bool> listed(n, false);
    for (std::size_t r = 0; r < list.size(); ++r) {
      FUZZ_CHECK(list[r] >= 0 && static_cast<std::size_t>(list[r]) < n, "a neighbour is a sample");
      FUZZ_CHECK(static_cast<std::size_t>(list[r]) != i, "a sample is not its own neighbour");
      FUZZ_CHECK(r == 0 || list[r - 1] < list[r], "a list is in increasing order");
      listed[static_cast<std::size_t>(list[r])] = true;
    }
    if (exact) {
      FUZZ_CHECK(list.size() == want, "exactCount: exactly k neighbours");
    } else {
      FUZZ_CHECK(list.size() >= want, "at least k neighbours (ties may add more)");
    }
    // The listed samples are the nearest: none left out ranks before one listed.
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || listed[j]) continue;
      for (std::int32_t l : list) {
        FUZZ_CHECK(!RanksBefore(d[j], d[static_cast<std::size_t>(l)]),
                   "no sample left out is nearer than a neighbour");
      }
    }
  }
}

void FuzzCentres(ByteReader& in, const Table& t, STATS_DIST_TYPE metric) {
  const std::int32_t samples = in.Int(-1, static_cast<std::int32_t>(t.n) + 1);
  const std::int32_t variables = in.Int(-1, static_cast<std::int32_t>(t.data.size()) + 1);
  const std::int32_t clusters = in.Int(-1, 5);
  IndexList labels(std::max(0, samples + in.Int(-1, 1)));
  for (auto& label : labels)
    label = in.Byte() % 16 == 0 ? in.AnyInt32() : in.Int(0, std::max(0, clusters - 1));
  const std::size_t n = static_cast<std::size_t>(std::max(0, samples));
  const std::size_t p = static_cast<std::size_t>(std::max(0, variables));
  const std::size_t kc = static_cast<std::size_t>(std::max(0, clusters));
  bool labelsOk = labels.size() >= n;
  for (std::size_t i = 0; labelsOk && i < n; ++i)
    labelsOk = labels[i] >= 0 && static_cast<std::size_t>(labels[i]) < kc;
  bool dataOk = t.data.size() >= p;
  for (std::size_t j = 0; dataOk && j < p; ++j) dataOk = t.data[j].size() >= n;

  // Centroids into a pre-sized centre matrix with a margin that must stay.
  Matrix centres(p + in.Byte() % 2, std::vector<double>(kc + in.Byte() % 2, -7.0));
  if (in.Byte() % 8 == 0 && !centres.empty()) centres.back().resize(kc > 0 ? kc - 1 : 0, -7.0);
  bool centresOk = centres.size() >= p;
  for (std::size_t j = 0; centresOk && j < p; ++j) centresOk = centres[j].size() >= kc;
  const Matrix centresBefore = centres;
  const bool refused = Refused("CalculateClusterPositions", [&] {
    StatsClusterUtils::CalculateClusterPositions(t.data, centres, labels, samples, variables,
                                                 clusters);
  });
  FUZZ_CHECK(refused == !(dataOk && centresOk && labelsOk),
             "CalculateClusterPositions refuses exactly what it cannot read or write");
  if (refused) {
    FUZZ_CHECK(centres == centresBefore, "a refused CalculateClusterPositions leaves the centres");
    return;
  }
  for (std::size_t j = 0; j < centres.size(); ++j) {
    for (std::size_t c = 0; c < centres[j].size(); ++c) {
      if (j >= p || c >= kc) {
        FUZZ_CHECK(SameBits(centres[j][c], centresBefore[j][c]), "other centre elements stay");
        continue;
      }
      double sum = 0.0;
      std::size_t members = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(labels[i]) == c) {
          sum += t.data[j][i];
          ++members;
        }
      }
      const double mean = members > 0 ? sum / static_cast<double>(members) : 0.0;
      FUZZ_CHECK(SameBits(centres[j][c], mean) || (std::isnan(mean) && std::isnan(centres[j][c])),
                 "a centre is the mean of its cluster's samples, 0 for none");
    }
  }

  // The centre nearest to a point.
  const std::int32_t count = in.Int(-1, static_cast<std::int32_t>(kc) + 1);
  const std::vector<double> point =
      Point(in, centres.size() + (in.Byte() % 4 == 0 ? -1 : 0) * (centres.empty() ? 0 : 1));
  std::int32_t nearest = -2;
  bool nearestOk = true;
  for (const auto& column : centres)
    nearestOk = nearestOk && column.size() >= static_cast<std::size_t>(std::max(0, count));
  nearestOk = nearestOk && point.size() >= centres.size();
  const bool nearestRefused = Refused("NearestCluster", [&] {
    nearest = StatsClusterUtils::NearestCluster(centres, count, point, metric);
  });
  if (count < 1) {
    FUZZ_CHECK(!nearestRefused && nearest == -1, "no centre: -1");
  } else {
    FUZZ_CHECK(nearestRefused == !nearestOk, "NearestCluster refuses exactly what it cannot read");
    if (!nearestRefused) {
      FUZZ_CHECK(nearest >= 0 && nearest < count, "the nearest centre is one of them");
      const double best = StatsDistanceUtils::CalculateDistance(centres, nearest, point, metric);
      for (std::int32_t c = 0; c < count; ++c) {
        const double d = StatsDistanceUtils::CalculateDistance(centres, c, point, metric);
        FUZZ_CHECK(!(d < best), "no centre is nearer");
        if (c < nearest) FUZZ_CHECK(!(d == best), "the first centre wins a tie");
      }
    }
  }

  // The sample of each cluster nearest to its centre.
  if (!dataOk || !labelsOk || !centresOk) return;
  IndexList nearestSamples(kc + in.Byte() % 2, -5);
  const IndexList nearestBefore = nearestSamples;
  const bool centersRefused = Refused("CalculateClusterCenters", [&] {
    StatsClusterUtils::CalculateClusterCenters(t.data, centres, labels, nearestSamples, samples,
                                               variables, clusters, metric);
  });
  FUZZ_CHECK(centersRefused == (centres.size() > p),
             "CalculateClusterCenters refuses more centre variables than data");
  if (centersRefused) {
    FUZZ_CHECK(nearestSamples == nearestBefore,
               "a refused CalculateClusterCenters leaves its output");
    return;
  }
  for (std::size_t c = 0; c < nearestSamples.size(); ++c) {
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < n; ++i) {
      if (static_cast<std::size_t>(labels[i]) == c) members.push_back(i);
    }
    if (c >= kc || members.empty()) {
      FUZZ_CHECK(nearestSamples[c] == -5, "a cluster without samples keeps its entry");
      continue;
    }
    const std::int32_t chosen = nearestSamples[c];
    FUZZ_CHECK(chosen >= 0 && static_cast<std::size_t>(chosen) < n &&
                   static_cast<std::size_t>(labels[static_cast<std::size_t>(chosen)]) == c,
               "a cluster's nearest sample is one of its own");
    auto distance = [&](std::size_t i) {
      std::vector<double> x(p);
      for (std::size_t j = 0; j < p; ++j) x[j] = t.data[j][i];
      return StatsDistanceUtils::CalculateDistance(centres, static_cast<std::int32_t>(c), x,
                                                   metric);
    };
    const double best = distance(static_cast<std::size_t>(chosen));
    for (std::size_t i : members) {
      const double d = distance(i);
      FUZZ_CHECK(std::isnan(d) || std::isnan(best) || !(d < best),
                 "no sample of the cluster is nearer");
      if (i < static_cast<std::size_t>(chosen)) {
        FUZZ_CHECK(!(d == best), "the first sample wins a tie");
      }
    }
  }
}

void FuzzData(ByteReader& in) {
  const Table t = MakeTable(in);
  const STATS_DIST_TYPE metric = Metric(in);
  for (int calls = 0; calls < 6 && !in.Empty(); ++calls) {
    switch (in.Byte() % 5) {
      case 0: FuzzPairDistances(in, t, metric); break;
      case 1: FuzzPointDistances(in, t, metric); break;
      case 2: FuzzDistanceMatrices(in, t, metric); break;
      case 3: FuzzNeighborLists(in, t, metric); break;
      default: FuzzCentres(in, t, metric); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  ByteReader in(bytes, size);
  if (in.Byte() % 2 == 0) {
    FuzzMergeSequence(in);
  } else {
    FuzzData(in);
  }
  return 0;
}
