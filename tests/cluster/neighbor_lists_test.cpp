#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "expect_tev.hpp"
#include "linnerud.hpp"
#include "sarstat/cluster/stats_cluster_utils.hpp"
#include "utils/distance_kernel.hpp"

namespace {

using namespace StatsClusterUtils;
using sarstat_test::ExpectInvalidArgument;
using StatsDistanceUtils::STATS_DIST_EUCLIDEAN;
using StatsDistanceUtils::STATS_DIST_TANIMOTO;
using StatsDistanceUtils::STATS_DIST_TYPE;
using Matrix = std::vector<std::vector<double>>;
using Lists = std::vector<std::vector<std::int32_t>>;

Lists Neighbours(const Matrix& data, std::int32_t samples, STATS_DIST_TYPE metric, std::int32_t k,
                 bool exact) {
  Lists lists(samples + 3, {99});  // stale lists, more of them than samples
  CreateNeighborLists(data, samples, metric, k, exact, lists);
  return lists;
}

TEST(CreateNeighborLists, ThreePointsOnALine) {
  const Matrix line{{0, 1, 2}};
  // Sample 1 has a neighbour at distance 1 on each side.
  EXPECT_EQ(Neighbours(line, 3, STATS_DIST_EUCLIDEAN, 1, false), (Lists{{1}, {0, 2}, {1}}));
  EXPECT_EQ(Neighbours(line, 3, STATS_DIST_EUCLIDEAN, 1, true), (Lists{{1}, {0}, {1}}));
  // k at or beyond the number of samples: everyone else.
  for (bool exact : {false, true}) {
    for (std::int32_t k : {2, 3, 50}) {
      EXPECT_EQ(Neighbours(line, 3, STATS_DIST_EUCLIDEAN, k, exact),
                (Lists{{1, 2}, {0, 2}, {0, 1}}));
    }
  }
}

TEST(CreateNeighborLists, ZeroNeighboursAndDuplicates) {
  // Samples 0 and 2 coincide, sample 3 coincides with nothing.
  const Matrix data{{1, 5, 1, 7}, {2, 2, 2, 2}};
  // k = 0: the threshold is a sample's own distance 0, so only duplicates.
  EXPECT_EQ(Neighbours(data, 4, STATS_DIST_EUCLIDEAN, 0, false), (Lists{{2}, {}, {0}, {}}));
  EXPECT_EQ(Neighbours(data, 4, STATS_DIST_EUCLIDEAN, 0, true), (Lists{{}, {}, {}, {}}));
  // k = 1 with exactCount: the duplicate, not the sample itself.
  EXPECT_EQ(Neighbours(data, 4, STATS_DIST_EUCLIDEAN, 1, true), (Lists{{2}, {3}, {0}, {1}}));
  // One sample: no neighbours whatever k is.
  EXPECT_EQ(Neighbours(data, 1, STATS_DIST_EUCLIDEAN, 5, false), (Lists{{}}));
  EXPECT_TRUE(Neighbours(data, 0, STATS_DIST_EUCLIDEAN, 5, false).empty());
}

TEST(CreateNeighborLists, TiesWithinTheRelativeTolerance) {
  // From sample 0: distances 0, 1, 1 + 5e-12 (inside 1e-11), 1 + 1e-9, 3.
  const Matrix data{{0, 1, 1 + 5e-12, -(1 + 1e-9), 3}};
  const Lists loose = Neighbours(data, 5, STATS_DIST_EUCLIDEAN, 1, false);
  EXPECT_EQ(loose[0], (std::vector<std::int32_t>{1, 2}));
  const Lists exact = Neighbours(data, 5, STATS_DIST_EUCLIDEAN, 2, true);
  EXPECT_EQ(exact[0], (std::vector<std::int32_t>{1, 2}));
  // Three samples exactly tied at the k-th distance: the lowest numbers fill.
  const Matrix star{{0, 1, -1, 0, 0}, {0, 0, 0, 1, -1}};
  EXPECT_EQ(Neighbours(star, 5, STATS_DIST_EUCLIDEAN, 2, true)[0],
            (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(Neighbours(star, 5, STATS_DIST_EUCLIDEAN, 2, false)[0],
            (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST(CreateNeighborLists, MatchesNumPyOnLinnerudExercises) {
  // NumPy 1.24: for each sample i, scipy.spatial.distance.cdist (Euclidean) or
  // 1 - x.y / (x.x + y.y - x.y) (Tanimoto) to every sample, t = np.sort(d)[k],
  // and every j != i with d[j] <= t * 1.00000000001. No ties occur, so the
  // exactCount lists are the same.
  const Lists euclid1{{4}, {19}, {1},  {6},  {0},  {6},  {5},  {10}, {18}, {15},
                      {7}, {15}, {11}, {16}, {16}, {11}, {14}, {18}, {17}, {5}};
  const Lists euclid3{{4, 7, 8},    {5, 6, 19},   {1, 5, 19},   {5, 6, 19},  {0, 7, 10},
                      {3, 6, 19},   {3, 5, 19},   {3, 10, 19},  {0, 4, 18},  {11, 12, 15},
                      {3, 7, 19},   {12, 15, 17}, {11, 15, 17}, {5, 14, 16}, {6, 13, 16},
                      {11, 12, 17}, {6, 13, 14},  {11, 12, 18}, {8, 12, 17}, {3, 5, 6}};
  const Lists tanimoto3{{4, 7, 8},    {5, 7, 19},   {1, 4, 19},   {5, 6, 19},  {0, 7, 8},
                        {3, 6, 19},   {3, 5, 19},   {3, 10, 19},  {0, 17, 18}, {11, 12, 15},
                        {3, 7, 19},   {12, 15, 17}, {11, 15, 17}, {5, 14, 16}, {5, 6, 16},
                        {11, 12, 17}, {6, 13, 14},  {11, 12, 18}, {8, 12, 17}, {3, 5, 6}};
  const Matrix& data = sarstat_test::linnerud::kExercise;
  for (bool exact : {false, true}) {
    EXPECT_EQ(Neighbours(data, 20, STATS_DIST_EUCLIDEAN, 1, exact), euclid1);
    EXPECT_EQ(Neighbours(data, 20, STATS_DIST_EUCLIDEAN, 3, exact), euclid3);
    EXPECT_EQ(Neighbours(data, 20, STATS_DIST_TANIMOTO, 3, exact), tanimoto3);
  }
  // Only the first `samples` samples take part: d(0, 1) = 52.1, d(1, 2) = 43.2,
  // d(0, 2) = 73.8.
  EXPECT_EQ(Neighbours(data, 3, STATS_DIST_EUCLIDEAN, 1, false), (Lists{{1}, {2}, {1}}));
}

// The lists built the plain way from a table of CalculateDistance values
// (d[i][j] for every pair): a selection over each whole row and the list rules
// applied directly.
Lists PlainNeighbours(const Matrix& d, std::int32_t k, bool exact) {
  const std::int32_t samples = static_cast<std::int32_t>(d.size());
  Lists lists(samples);
  const std::int32_t rank = std::min(k, samples - 1);
  for (std::int32_t i = 0; i < samples; ++i) {
    std::vector<double> sorted = d[i];
    std::nth_element(sorted.begin(), sorted.begin() + rank, sorted.end());
    const double t = sorted[rank];
    std::int32_t ties = rank;
    for (std::int32_t j = 0; j < samples; ++j) {
      if (j != i && d[i][j] < t) --ties;
    }
    for (std::int32_t j = 0; j < samples; ++j) {
      if (j == i) continue;
      const double dij = d[i][j];
      // The tie tolerance widens t by its magnitude, also below zero.
      const double limit = t < 0.0 ? t * 0.99999999999 : t * 1.00000000001;
      if (exact ? (dij < t || (dij == t && ties-- > 0)) : dij <= limit) {
        lists[i].push_back(j);
      }
    }
  }
  return lists;
}

TEST(CreateNeighborLists, EqualsThePlainConstructionWithManyTies) {
  // Small integer values in three variables: many exactly tied distances.
  // (The kernel's tiling over many samples is checked against the pair
  // function in the utilities' tests.)
  const std::int32_t n = 150;
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> value(0, 4);
  Matrix data(3, std::vector<double>(n));
  for (auto& column : data) {
    for (double& v : column) v = value(gen);
  }
  for (STATS_DIST_TYPE metric : {STATS_DIST_EUCLIDEAN, STATS_DIST_TANIMOTO}) {
    Matrix d(n, std::vector<double>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j < n; ++j) {
        d[i][j] = StatsDistanceUtils::CalculateDistance(data, i, j, metric);
      }
    }
    for (std::int32_t k : {0, 1, 7}) {
      for (bool exact : {false, true}) {
        SCOPED_TRACE(testing::Message() << "metric " << metric << " k " << k << " exact " << exact);
        const Lists lists = Neighbours(data, n, metric, k, exact);
        EXPECT_EQ(lists, PlainNeighbours(d, k, exact));
        if (exact) {
          for (const auto& list : lists) ASSERT_EQ(list.size(), static_cast<std::size_t>(k));
        }
      }
    }
  }
}

TEST(CreateNeighborLists, NegativeRoundingNoiseDistanceKeepsItsNeighbours) {
  // Tanimoto distances of near-identical vectors come out a few ulps below
  // zero; the tie tolerance must still widen the k-th distance, not narrow it.
  const Matrix data{{4.7500000000000266, 4.7500000000000053, 4.7500000000000053, 1},
                    {-8, -8, -8, 1},
                    {-8, -8, -8, 1},
                    {-8, -8, -8, 1},
                    {-8, -8, -8, 1}};
  const double d01 = StatsDistanceUtils::CalculateDistance(data, 0, 1, STATS_DIST_TANIMOTO);
  ASSERT_LT(d01, 0.0);  // the fixture shows the fault only while this holds
  const Lists lists = Neighbours(data, 4, STATS_DIST_TANIMOTO, 1, false);
  EXPECT_EQ(lists[0], (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(Neighbours(data, 4, STATS_DIST_TANIMOTO, 1, true)[0], (std::vector<std::int32_t>{1}));
}

TEST(CreateNeighborLists, NaNDistanceRanksLast) {
  // Sample 3 is missing a value: every distance to or from it is NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Matrix data{{0, 1, 3, nan}};
  EXPECT_EQ(Neighbours(data, 4, STATS_DIST_EUCLIDEAN, 2, true),
            (Lists{{1, 2}, {0, 2}, {0, 1}, {0, 1}}));
  EXPECT_EQ(Neighbours(data, 4, STATS_DIST_EUCLIDEAN, 2, false),
            (Lists{{1, 2}, {0, 2}, {0, 1}, {0, 1, 2}}));
}

TEST(CreateNeighborLists, RefusesNegativeCountAndSamplesBeyondTheData) {
  const Matrix data{{0, 1, 2}, {0, 1}};
  Lists lists{{7}};
  ExpectInvalidArgument(
      [&] { CreateNeighborLists(data, 2, STATS_DIST_EUCLIDEAN, -1, false, lists); },
      "CreateNeighborLists");
  ExpectInvalidArgument([&] { CreateNeighborLists(data, 3, STATS_DIST_EUCLIDEAN, 1, true, lists); },
                        "CreateNeighborLists");
  ExpectInvalidArgument([&] { CreateNeighborLists(data, -2, STATS_DIST_TANIMOTO, 1, true, lists); },
                        "CreateNeighborLists");
  EXPECT_EQ(lists, (Lists{{7}}));
  CreateNeighborLists(data, 2, STATS_DIST_EUCLIDEAN, 1, true, lists);
  EXPECT_EQ(lists, (Lists{{1}, {0}}));
}

// A table of compounds with duplicates: rows drawn from a few values in each
// variable (many exact ties), some rows copied exactly, some copied with one
// value moved by an ulp (distances of about 1e-16 either way, which the dot
// product route cannot tell from 0). Samples are in variable-major layout.
Matrix DuplicatedCompounds(std::int32_t n, std::int32_t p, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> level(0, 3);
  std::uniform_int_distribution<std::int32_t> earlier(0, n - 1);
  std::uniform_int_distribution<int> kind(0, 5);
  Matrix data(p, std::vector<double>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const int k = i < 8 ? 0 : kind(gen);
    const std::int32_t source = i == 0 ? 0 : earlier(gen) % i;
    for (std::int32_t v = 0; v < p; ++v) {
      // Inexact values: multiples of 0.1 and 1/3 around a descriptor-like level.
      data[v][i] = k <= 2 ? 0.1 * level(gen) + level(gen) / 3.0 - 0.35 : data[v][source];
    }
    if (k == 4) {
      const std::int32_t v = i % p;
      data[v][i] = std::nextafter(data[v][i], 2.0);
    } else if (k == 5) {
      const std::int32_t v = (i + 1) % p;
      data[v][i] = std::nextafter(data[v][i], -2.0);
    }
  }
  return data;
}

Matrix PairDistances(const Matrix& data, std::int32_t n, STATS_DIST_TYPE metric) {
  Matrix d(n, std::vector<double>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) {
      d[i][j] = StatsDistanceUtils::CalculateDistance(data, i, j, metric);
    }
  }
  return d;
}

TEST(CreateNeighborLists, DuplicatedCompoundsGiveThePlainListsOnAnyNumberOfThreads) {
  // 1100 samples: 18 blocks of 64 queries, two tiles of references; with 6
  // variables many distances are 0 or a few ulps either side of it.
  const std::int32_t n = 1100, p = 6;
  const Matrix data = DuplicatedCompounds(n, p, 11);
  for (STATS_DIST_TYPE metric : {STATS_DIST_EUCLIDEAN, STATS_DIST_TANIMOTO}) {
    const Matrix d = PairDistances(data, n, metric);
    bool tiny = false;  // the fixture shows the fault only with distances near 0
    for (std::int32_t i = 0; i < n && !tiny; ++i) {
      for (std::int32_t j = 0; j < n; ++j)
        tiny = tiny || (d[i][j] != 0.0 && std::fabs(d[i][j]) < 1e-15);
    }
    ASSERT_TRUE(tiny);
    for (std::int32_t k : {0, 1, 10, 40}) {
      for (bool exact : {false, true}) {
        const Lists plain = PlainNeighbours(d, k, exact);
        // Every thread count for one k: blocks are independent tasks.
        const std::vector<std::int32_t> counts =
            k == 10 ? std::vector<std::int32_t>{1, 2, 3, 0} : std::vector<std::int32_t>{1};
        for (std::int32_t threads : counts) {
          SCOPED_TRACE(testing::Message() << "metric " << metric << " k " << k << " exact " << exact
                                          << " threads " << threads);
          Lists lists(3, {99});
          CreateNeighborLists(data, n, metric, k, exact, lists, threads);
          EXPECT_EQ(lists, plain);
        }
      }
    }
  }
}

TEST(CreateNeighborLists, ValuesBeyondTheBoundsRangeGiveThePlainLists) {
  // Values whose squares overflow (infinite Euclidean distances) or
  // underflow (Tanimoto distances of 0 from zero denominators): the lists are
  // those of the pair distances all the same.
  const std::int32_t n = 70, p = 3;
  struct Case {
    double scale;
    STATS_DIST_TYPE metric;
  };
  for (const Case& c : {Case{1e200, STATS_DIST_EUCLIDEAN}, Case{1e-200, STATS_DIST_EUCLIDEAN},
                        Case{1e-200, STATS_DIST_TANIMOTO}, Case{0x1p-420, STATS_DIST_TANIMOTO}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " metric " << c.metric);
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix data(p, std::vector<double>(n));
    for (auto& column : data) {
      for (double& v : column) v = c.scale * u(gen);
    }
    const Matrix d = PairDistances(data, n, c.metric);
    for (bool exact : {false, true}) {
      EXPECT_EQ(Neighbours(data, n, c.metric, 4, exact), PlainNeighbours(d, 4, exact));
    }
  }
}

TEST(LowerBounds, EveryPathBracketsThePairDistances) {
  // Mixed signs and magnitudes, 61 references (a partial group on every
  // path) and 37 variables; a panel of 5 queries and 3 of padding.
  using namespace sarstat::utils;
  constexpr double kEps = std::numeric_limits<double>::epsilon();
  const std::size_t n = 61, p = 37, queries = 5, q0 = 50;
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix data(p, std::vector<double>(n));
  for (std::size_t v = 0; v < p; ++v) {
    for (std::size_t j = 0; j < n; ++j) data[v][j] = u(gen) * std::pow(10.0, double(j % 5) - 2);
  }
  data[0][3] = 0.0;  // sample 3 is a zero vector
  for (auto& column : data) column[3] = 0.0;
  data[4][52] = 0.0;
  std::vector<double> norms(n), values(p * kPanelQueries), queryNorms(kPanelQueries);
  SquaredNorms(data, n, norms.data());
  PackPanel(data, q0, queries, norms.data(), values.data(), queryNorms.data());
  std::vector<const double*> columns;
  for (const auto& column : data) columns.push_back(column.data());

  for (BoundPath path : {BoundPath::kGeneric, BoundPath::kAvx2, BoundPath::kAvx512}) {
    if (!BoundPathAvailable(path)) continue;
    for (STATS_DIST_TYPE metric : {STATS_DIST_EUCLIDEAN, STATS_DIST_TANIMOTO}) {
      const bool tanimoto = metric == STATS_DIST_TANIMOTO;
      const BoundPanel panel{values.data(), queryNorms.data(), columns.data(), norms.data(), p,
                             tanimoto,      BoundMargin(p)};
      const std::size_t ld = n + 3;
      std::vector<double> lower(kPanelQueries * ld, -7.0);
      // References 2..60: the run need not start at a group boundary.
      LowerBounds(path, panel, 2, n - 2, lower.data(), ld);
      for (std::size_t m = 0; m < queries; ++m) {
        for (std::size_t r = 0; r + 2 < n; ++r) {
          SCOPED_TRACE(testing::Message() << "path " << int(path) << " metric " << metric
                                          << " query " << m << " reference " << r + 2);
          const double exact = SamplePairDistance(data, q0 + m, r + 2, metric);
          const double value = tanimoto ? exact : exact * exact;
          const double lo = lower[m * ld + r];
          const double hi = UpperBound(lo, queryNorms[m], norms[r + 2], panel);
          EXPECT_LE(lo, value);
          EXPECT_GE(hi, value);
          // Not wider than the two margins and their rounding.
          const double scale = tanimoto ? 1.0 : queryNorms[m] + norms[r + 2];
          EXPECT_LE(hi - lo, 2.0 * panel.margin * scale +
                                 8.0 * kEps * std::max(std::fabs(lo), std::fabs(hi)));
        }
        EXPECT_EQ(lower[m * ld + n - 2], -7.0);  // nothing written past the run
      }
    }
  }
}

TEST(ScatteredPairDistances, EqualThePairFunctionBitForBit) {
  // Scattered pairs of near-duplicate compounds, where any change in the
  // order of the sums shows in the last bits.
  using namespace sarstat::utils;
  const std::int32_t n = 300, p = 23;
  const Matrix data = DuplicatedCompounds(n, p, 29);
  std::vector<double> norms(n);
  SquaredNorms(data, n, norms.data());
  std::mt19937 gen(31);
  std::uniform_int_distribution<std::int32_t> sample(0, n - 1);
  std::vector<std::int32_t> a(500), b(500);
  for (std::size_t c = 0; c < a.size(); ++c) {
    a[c] = sample(gen);
    b[c] = c % 7 == 0 ? a[c] : sample(gen);
  }
  for (STATS_DIST_TYPE metric : {STATS_DIST_EUCLIDEAN, STATS_DIST_TANIMOTO}) {
    std::vector<double> d(a.size(), -1.0);
    ScatteredPairDistances(data, a.data(), b.data(), a.size(), norms.data(), metric, d.data());
    for (std::size_t c = 0; c < a.size(); ++c) {
      const double expected = SamplePairDistance(data, static_cast<std::size_t>(a[c]),
                                                 static_cast<std::size_t>(b[c]), metric);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(d[c]), std::bit_cast<std::uint64_t>(expected))
          << "metric " << metric << " pair " << a[c] << ", " << b[c];
    }
  }
}

}  // namespace
