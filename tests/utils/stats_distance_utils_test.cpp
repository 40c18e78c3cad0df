#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "expect_tev.hpp"
#include "linnerud.hpp"
#include "sarstat/utils/stats_distance_utils.hpp"
#include "sarstat/utils/stats_matrix_utils.hpp"
#include "utils/distance_kernel.hpp"

namespace {

using namespace StatsDistanceUtils;
using Matrix = std::vector<std::vector<double>>;
using IndexMatrix = std::vector<std::vector<std::int32_t>>;
using sarstat_test::ExpectInvalidArgument;
namespace lin = sarstat_test::linnerud;

constexpr STATS_DIST_TYPE kEuclid = STATS_DIST_EUCLIDEAN;
constexpr STATS_DIST_TYPE kTanimoto = STATS_DIST_TANIMOTO;

// A column-stored matrix of `samples` samples and `variables` variables with
// small integer values, so that distances tie, plus a few duplicated samples.
Matrix IntegerData(std::size_t samples, std::size_t variables, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> value(-3, 3);
  Matrix data(variables, std::vector<double>(samples));
  for (auto& column : data) {
    for (double& v : column) v = value(gen);
    for (std::size_t i = 5; i < samples; i += 97) column[i] = column[i - 5];
  }
  return data;
}

std::vector<double> Sample(const Matrix& data, std::size_t i) {
  std::vector<double> point;
  for (const auto& column : data) point.push_back(column[i]);
  return point;
}

TEST(CalculateDistance, TanimotoDenominatorAndExtremes) {
  const std::vector<double> zero{0, 0, 0};
  const std::vector<double> x{1, 2, 0};
  const std::vector<double> orthogonal{0, 0, 5};
  EXPECT_EQ(CalculateDistance(zero, zero, kTanimoto), 0.0);
  EXPECT_EQ(CalculateDistance(x, x, kTanimoto), 0.0);
  EXPECT_EQ(CalculateDistance(x, orthogonal, kTanimoto), 1.0);
  // s = 1, d = 5 + 1 - 1 = 5.
  EXPECT_EQ(CalculateDistance(x, {1, 0, 0}, kTanimoto), 0.8);
  // A missing value makes the distance NaN, as it does for Euclidean, not the
  // 0 of two zero vectors (which would make it everyone's nearest neighbour).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(CalculateDistance(x, {nan, 1, 1}, kTanimoto)));
  EXPECT_TRUE(std::isnan(CalculateDistance({nan, 0, 0}, zero, kTanimoto)));
  EXPECT_TRUE(std::isnan(CalculateDistance(x, {nan, 1, 1}, kEuclid)));
  // The distance runs over the length of the first point.
  EXPECT_EQ(CalculateDistance({3}, {0, 100}, kEuclid), 3.0);
}

TEST(CalculateDistance, EveryOtherMetricValueIsEuclidean) {
  const std::vector<double> x{1, 2};
  const std::vector<double> y{4, 6};
  for (std::int32_t metric : {0, 2, 3, -1, 1000}) {
    EXPECT_EQ(CalculateDistance(x, y, static_cast<STATS_DIST_TYPE>(metric)), 5.0) << metric;
  }
}

TEST(CalculateDistance, MatchesSciPyOnLinnerudExercises) {
  // scipy.spatial.distance.cdist(X, X) on the exercise table, and
  // 1 - x.y / (x.x + y.y - x.y) in NumPy, for the sample pairs (0, 1) and (9, 13).
  struct Case {
    std::int32_t a, b;
    double euclid, tanimoto;
  };
  const Case cases[] = {{0, 1, 52.08646657242167, 0.11237211614132459},
                        {9, 13, 284.0017605579233, 0.7629015171578828}};
  const Matrix& data = lin::kExercise;
  for (const Case& c : cases) {
    const std::vector<double> pa = Sample(data, c.a);
    const std::vector<double> pb = Sample(data, c.b);
    for (auto [metric, expected] : {std::pair{kEuclid, c.euclid}, {kTanimoto, c.tanimoto}}) {
      const double d = CalculateDistance(data, c.a, c.b, metric);
      EXPECT_NEAR(d, expected, 1e-12 * expected);
      // The three forms accumulate the same sums in the same order.
      EXPECT_EQ(CalculateDistance(data, c.a, pb, metric), d);
      EXPECT_EQ(CalculateDistance(pa, pb, metric), d);
    }
    EXPECT_NEAR(EuclideanDistanceSquared(data, c.a, pb), c.euclid * c.euclid,
                1e-12 * c.euclid * c.euclid);
  }
}

TEST(EuclideanDistanceSquared, RunsOverThePointOnly) {
  const Matrix data{{1, 2}, {3, 4}, {100, 100}};
  EXPECT_EQ(EuclideanDistanceSquared(data, 1, {0, 1}), 4.0 + 9.0);
  EXPECT_EQ(EuclideanDistanceSquared(data, 0, {}), 0.0);
}

TEST(CalculateDistance, RefusesIndicesOutsideTheData) {
  // The second variable is one sample short.
  const Matrix data{{1, 2, 3}, {4, 5}};
  EXPECT_EQ(CalculateDistance(data, 0, 1, kEuclid), std::sqrt(1.0 + 1.0));
  ExpectInvalidArgument([&] { CalculateDistance(data, 0, 2, kEuclid); }, "CalculateDistance");
  ExpectInvalidArgument([&] { CalculateDistance(data, -1, 0, kTanimoto); }, "CalculateDistance");
  ExpectInvalidArgument([&] { CalculateDistance(data, 2, {1, 1}, kEuclid); }, "CalculateDistance");
  ExpectInvalidArgument([&] { CalculateDistance(data, 0, std::vector<double>{1}, kEuclid); },
                        "CalculateDistance");
  ExpectInvalidArgument([&] { CalculateDistance({1, 2}, {1}, kEuclid); }, "CalculateDistance");
  ExpectInvalidArgument(
      [&] {
        EuclideanDistanceSquared(data, 2, {1, 1});
      },
      "EuclideanDistanceSquared");
  ExpectInvalidArgument(
      [&] {
        EuclideanDistanceSquared(data, 0, {1, 1, 1});
      },
      "EuclideanDistanceSquared");
  ExpectInvalidArgument([&] { EuclideanDistanceSquared(data, -3, {1}); },
                        "EuclideanDistanceSquared");
}

TEST(GenerateDistanceMatrix, AllPairsEqualsThePairLoopBitForBit) {
  // More samples than one tile of the kernel, and a count that is not a
  // multiple of the row block, with ties and duplicates.
  const std::size_t n = 1100;
  const Matrix data = IntegerData(n, 7, 11);
  for (STATS_DIST_TYPE metric : {kEuclid, kTanimoto}) {
    Matrix out(3, std::vector<double>(n + 5, -1.0));  // stale content of another shape
    GenerateDistanceMatrix(data, out, metric);
    ASSERT_EQ(out.size(), n);
    for (std::size_t a = 0; a < n; ++a) {
      ASSERT_EQ(out[a].size(), n);
      ASSERT_EQ(out[a][a], 0.0);
      for (std::size_t b = a + 1; b < n; ++b) {
        const double d = CalculateDistance(data, static_cast<std::int32_t>(a),
                                           static_cast<std::int32_t>(b), metric);
        ASSERT_EQ(out[a][b], d) << a << ", " << b;
        ASSERT_EQ(out[b][a], d) << b << ", " << a;
      }
    }
  }
}

TEST(GenerateDistanceMatrix, SmallMatrices) {
  Matrix out{{5, 5}, {5, 5}};
  GenerateDistanceMatrix(Matrix{{3.0}, {4.0}}, out, kEuclid);
  EXPECT_EQ(out, (Matrix{{0.0}}));
  GenerateDistanceMatrix(Matrix{}, out, kEuclid);
  EXPECT_TRUE(out.empty());
  // Overwrites a stale diagonal of the right shape.
  out = Matrix(2, std::vector<double>(2, 9.0));
  GenerateDistanceMatrix(Matrix{{0, 3}, {0, 4}}, out, kEuclid);
  EXPECT_EQ(out, (Matrix{{0, 5}, {5, 0}}));
}

TEST(GenerateDistanceMatrix, PartnerListsGiveDistancesToEachPartner) {
  const Matrix data{{0, 3, 0}, {0, 4, 1}};
  const IndexMatrix partners{{1, 0, 0}, {2, 2, 1}};
  Matrix out;
  GenerateDistanceMatrix(data, partners, out, kEuclid);
  EXPECT_EQ(out, (Matrix{{5, 5, 1}, {1, std::sqrt(18.0), std::sqrt(18.0)}}));
  // The kernel for a sample's partners is the pair distance itself.
  GenerateDistanceMatrix(data, partners, out, kTanimoto);
  EXPECT_EQ(out[1][0], CalculateDistance(data, 0, 2, kTanimoto));
  EXPECT_EQ(out[0][2], CalculateDistance(data, 2, 0, kTanimoto));
}

TEST(GenerateDistanceMatrix, RefusesShortVectorsAndBadPartnersLeavingOutput) {
  const Matrix ragged{{1, 2, 3}, {4, 5}};
  const Matrix data{{1, 2, 3}, {4, 5, 6}};
  const Matrix stale{{7}};
  Matrix out = stale;
  ExpectInvalidArgument([&] { GenerateDistanceMatrix(ragged, out, kEuclid); },
                        "GenerateDistanceMatrix");
  for (const IndexMatrix& partners :
       {IndexMatrix{{0, 1, 3}}, IndexMatrix{{0, 1, -1}}, IndexMatrix{{0, 1, 2}, {0, 1}}}) {
    ExpectInvalidArgument([&] { GenerateDistanceMatrix(data, partners, out, kEuclid); },
                          "GenerateDistanceMatrix");
  }
  ExpectInvalidArgument(
      [&] {
        GenerateDistanceMatrix(ragged, {{0, 0}}, out, kEuclid);
      },
      "GenerateDistanceMatrix");
  EXPECT_EQ(out, stale);
}

TEST(DistancesFromSample, EqualsThePairFunctionBitForBit) {
  const std::size_t n = 1300;
  const Matrix data = IntegerData(n, 5, 3);
  std::vector<double> d(n);
  for (STATS_DIST_TYPE metric : {kEuclid, kTanimoto}) {
    for (std::size_t i : {std::size_t{0}, std::size_t{5}, std::size_t{777}, n - 1}) {
      sarstat::utils::DistancesFromSample(data, i, n, metric, d.data());
      for (std::size_t j = 0; j < n; ++j) {
        ASSERT_EQ(d[j], CalculateDistance(data, static_cast<std::int32_t>(i),
                                          static_cast<std::int32_t>(j), metric))
            << i << ", " << j;
      }
    }
  }
}

TEST(StatsMatrixUtils, CountsAndModulus) {
  using namespace StatsMatrixUtils;
  EXPECT_EQ(RowCount(Matrix{}), 0);
  EXPECT_EQ(RowCount(IndexMatrix{}), 0);
  EXPECT_EQ(ColumnCount(Matrix{}), 0);
  const Matrix m{{1, 2}, {3, 4, 100}};
  EXPECT_EQ(RowCount(m), 2);
  EXPECT_EQ(ColumnCount(m), 2);
  EXPECT_EQ(RowCount(IndexMatrix{{1, 2, 3}}), 3);
  EXPECT_EQ(ColumnCount(IndexMatrix{{1}, {2}, {3}}), 3);
  // Only the first RowCount elements of each column count.
  EXPECT_EQ(GetModulusSquared(m), 1.0 + 4.0 + 9.0 + 16.0);
  EXPECT_EQ(GetModulusSquared(Matrix{}), 0.0);
  ExpectInvalidArgument([] { GetModulusSquared(Matrix{{1, 2}, {3}}); }, "GetModulusSquared");
}

TEST(StatsMatrixUtils, ResizeCutsExtendsAndKeepsValues) {
  using namespace StatsMatrixUtils;
  Matrix m{{1, 2, 3}, {4, 5, 6}};
  ResizeDataMatrix(&m, 3, 2, 9.5);
  EXPECT_EQ(m, (Matrix{{1, 2}, {4, 5}, {9.5, 9.5}}));
  ResizeDataMatrix(&m, 1, 3, 0.0);
  EXPECT_EQ(m, (Matrix{{1, 2, 0}}));
  IndexMatrix idx{{1}, {2}, {3}};
  ResizeIndexMatrix(&idx, 2, 2, -1);
  EXPECT_EQ(idx, (IndexMatrix{{1, -1}, {2, -1}}));
  ResizeIndexMatrix(&idx, 0, 4, 0);
  EXPECT_TRUE(idx.empty());
}

}  // namespace
