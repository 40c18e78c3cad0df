#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "expect_tev.hpp"
#include "sarstat/cluster/stats_cluster_utils.hpp"

namespace {

using namespace StatsClusterUtils;
using sarstat_test::ExpectInvalidArgument;
using StatsDistanceUtils::STATS_DIST_EUCLIDEAN;
using StatsDistanceUtils::STATS_DIST_TANIMOTO;
using Matrix = std::vector<std::vector<double>>;
using Labels = std::vector<std::int32_t>;

TEST(NearestCluster, FirstOfTheClosestCentres) {
  // Three centres in two variables: (0, 0), (2, 0), (1, 5).
  const Matrix centres{{0, 2, 1}, {0, 0, 5}};
  EXPECT_EQ(NearestCluster(centres, 3, {1, 0}, STATS_DIST_EUCLIDEAN), 0);  // tie: the first
  EXPECT_EQ(NearestCluster(centres, 3, {1.5, 0}, STATS_DIST_EUCLIDEAN), 1);
  EXPECT_EQ(NearestCluster(centres, 3, {1, 4}, STATS_DIST_EUCLIDEAN), 2);
  // Only the first `count` centres take part.
  EXPECT_EQ(NearestCluster(centres, 2, {1, 4}, STATS_DIST_EUCLIDEAN), 0);
  // Tanimoto from (2, 10): 1 for (0, 0), 1 - 4/104 for (2, 0), 1 - 52/78 for (1, 5).
  EXPECT_EQ(NearestCluster(centres, 3, {2, 10}, STATS_DIST_TANIMOTO), 2);
  EXPECT_EQ(NearestCluster(centres, 0, {1, 0}, STATS_DIST_EUCLIDEAN), -1);
  EXPECT_EQ(NearestCluster(Matrix{}, -3, {}, STATS_DIST_EUCLIDEAN), -1);
}

TEST(NearestCluster, RefusesMoreCentresThanStoredOrAShortPoint) {
  const Matrix centres{{0, 2, 1}, {0, 0, 5}};
  ExpectInvalidArgument(
      [&] {
        NearestCluster(centres, 4, {1, 0}, STATS_DIST_EUCLIDEAN);
      },
      "NearestCluster");
  ExpectInvalidArgument([&] { NearestCluster(centres, 2, {1}, STATS_DIST_EUCLIDEAN); },
                        "NearestCluster");
}

// Five samples in two variables; clusters 0 = {0, 3}, 1 = {}, 2 = {1, 2, 4}.
struct Clustered {
  Matrix data{{0, 10, 12, 2, 14, 99}, {1, 5, 7, 3, 9, 99}};
  Labels labels{0, 2, 2, 0, 2, 7};  // the sixth sample is beyond `samples`
};

TEST(CalculateClusterPositions, CentroidsAndEmptyClusterAtZero) {
  const Clustered c;
  // Pre-sized with stale values; the element beyond `clusters` stays.
  Matrix centres{{-1, -1, -1, 8}, {-1, -1, -1, 8}};
  CalculateClusterPositions(c.data, centres, c.labels, 5, 2, 3);
  EXPECT_EQ(centres, (Matrix{{1, 0, 12, 8}, {2, 0, 7, 8}}));
}

TEST(CalculateClusterCenters, SampleNearestToEachCentre) {
  const Clustered c;
  // Centre 0 at (1, 2) is equally far from samples 0 and 3: the first wins.
  // Centre 2 at (12, 7) is sample 2 itself. Cluster 1 has no sample.
  const Matrix centres{{1, 0, 12}, {2, 0, 7}};
  Labels centreSamples{-5, -6, -7, -8};
  CalculateClusterCenters(c.data, centres, c.labels, centreSamples, 5, 2, 3, STATS_DIST_EUCLIDEAN);
  EXPECT_EQ(centreSamples, (Labels{0, -6, 2, -8}));
}

TEST(CalculateClusterCenters, NegativeOrNaNDistanceStillCompetes) {
  // Tanimoto distances of near-identical vectors fall a few ulps below zero:
  // sample 0 is such a one for centre 0 and must not lose to the farther
  // sample 1. Sample 2 misses a value; its NaN distance loses to sample 3's.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Matrix data{{4.7500000000000053, 1, nan, 3}};
  Matrix centres{{4.7500000000000266, 3.1}};
  for (int j = 0; j < 4; ++j) {
    data.push_back({-8, 1, 1, 5});
    centres.push_back({-8, 5});
  }
  Matrix pair;
  for (std::size_t j = 0; j < data.size(); ++j) pair.push_back({data[j][0], centres[j][0]});
  ASSERT_LT(StatsDistanceUtils::CalculateDistance(pair, 0, 1, STATS_DIST_TANIMOTO), 0.0);
  Labels centreSamples{-5, -6};
  CalculateClusterCenters(data, centres, {0, 0, 1, 1}, centreSamples, 4, 5, 2, STATS_DIST_TANIMOTO);
  EXPECT_EQ(centreSamples, (Labels{0, 3}));
}

TEST(ClusterPositionsAndCenters, RefuseLabelsAndSizesOutsideTheVectors) {
  const Clustered c;
  struct Case {
    const char* what;
    Matrix data;
    Labels labels;
    std::int32_t samples, variables, clusters;
  };
  const Case cases[] = {
      {"label above range", c.data, {0, 2, 3, 0, 2}, 5, 2, 3},
      {"negative label", c.data, {0, 2, -1, 0, 2}, 5, 2, 3},
      {"too few labels", c.data, {0, 2, 2}, 5, 2, 3},
      {"short data column", {{0, 10, 12, 2, 14}, {1, 5, 7}}, c.labels, 5, 2, 3},
      {"too few variables", {{0, 10, 12, 2, 14}}, c.labels, 5, 2, 3},
      {"too many clusters for the centres", c.data, c.labels, 5, 2, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Matrix centres{{-1, -1, -1}, {-1, -1, -1}};
    const Matrix before = centres;
    ExpectInvalidArgument(
        [&] {
          CalculateClusterPositions(k.data, centres, k.labels, k.samples, k.variables, k.clusters);
        },
        "CalculateClusterPositions");
    EXPECT_EQ(centres, before);
    Labels centreSamples{-1, -1, -1, -1};
    ExpectInvalidArgument(
        [&] {
          CalculateClusterCenters(k.data, centres, k.labels, centreSamples, k.samples, k.variables,
                                  k.clusters, STATS_DIST_EUCLIDEAN);
        },
        "CalculateClusterCenters");
    EXPECT_EQ(centreSamples, (Labels{-1, -1, -1, -1}));
  }
  // The centres are compared with points of `variables` values, and every
  // cluster needs an entry in centreSamples.
  Labels centreSamples{-1, -1};
  ExpectInvalidArgument(
      [&] {
        CalculateClusterCenters(c.data, Matrix{{1, 0, 12}, {2, 0, 7}, {0, 0, 0}}, c.labels,
                                centreSamples, 5, 2, 3, STATS_DIST_EUCLIDEAN);
      },
      "CalculateClusterCenters");
  ExpectInvalidArgument(
      [&] {
        CalculateClusterCenters(c.data, Matrix{{1, 0, 12}, {2, 0, 7}}, c.labels, centreSamples, 5,
                                2, 3, STATS_DIST_EUCLIDEAN);
      },
      "CalculateClusterCenters");
  EXPECT_EQ(centreSamples, (Labels{-1, -1}));
}

}  // namespace
