#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/common/sspmat.hpp"
#include "engine/common/sspmat_paths.hpp"

namespace {

using sarstat::engine::SSPMat;
using sarstat::engine::SSPMatOnPath;
using sarstat::engine::SspPath;
using sarstat::engine::SspPathAvailable;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSentinel = -777.0;

TEST(SSPMat, HandComputedCaseHonoursBothLeadingDimensions) {
  // 3 samples, 2 variables, ldX = 4 (row 4 is padding and must not be read),
  // ldC = 3 (row 3 of S is padding and must not be written).
  const double X[8] = {1, 2, 3, kNaN, 2, 4, 9, kNaN};
  double S[6] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
  double means[2] = {};
  SSPMat(X, 4, 3, 3, 2, S, means);
  // Centred columns (-1, 0, 1) and (-3, -1, 4).
  EXPECT_EQ(means[0], 2.0);
  EXPECT_EQ(means[1], 5.0);
  EXPECT_EQ(S[0], 2.0);
  EXPECT_EQ(S[1], 7.0);
  EXPECT_EQ(S[3], 7.0);
  EXPECT_EQ(S[4], 26.0);
  EXPECT_EQ(S[2], kSentinel);
  EXPECT_EQ(S[5], kSentinel);
}

TEST(SSPMat, NoRowsGivesNaNMeansAndZeroMatrix) {
  const double X[2] = {kNaN, kNaN};
  double S[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  double means[2] = {};
  SSPMat(X, 1, 2, 0, 2, S, means);
  EXPECT_TRUE(std::isnan(means[0]));
  EXPECT_TRUE(std::isnan(means[1]));
  for (double s : S) EXPECT_EQ(s, 0.0);
}

TEST(SSPMat, OneRowGivesTheRowAsMeansAndZeroMatrix) {
  const double X[3] = {1.5, -2.0, 7.25};
  double S[9];
  double means[3];
  SSPMat(X, 1, 3, 1, 3, S, means);
  EXPECT_EQ(means[0], 1.5);
  EXPECT_EQ(means[1], -2.0);
  EXPECT_EQ(means[2], 7.25);
  for (double s : S) EXPECT_EQ(s, 0.0);
}

TEST(SSPMat, ConstantColumnHasZeroSumOfSquaresAndCrossProducts) {
  const double X[8] = {3.25, 3.25, 3.25, 3.25, 1, 2, 4, 8};
  double S[4];
  double means[2];
  SSPMat(X, 4, 2, 4, 2, S, means);
  EXPECT_EQ(means[0], 3.25);
  EXPECT_EQ(S[0], 0.0);
  EXPECT_EQ(S[1], 0.0);
  EXPECT_EQ(S[2], 0.0);
  EXPECT_EQ(S[3], 28.75);  // deviations -2.75, -1.75, 0.25, 4.25 from 3.75
}

class SSPMatConstantColumns : public ::testing::TestWithParam<SspPath> {};

// Columns of 0.1 over three rows and of 1/3 over eleven: summed and divided
// they give means one unit in the last place off (0.1 * 3 / 3 =
// 0.10000000000000002), whose centred sums of squares are then about 1e-33
// instead of 0. A constant column must get its value as mean and exact zeros
// in its row and column of S, whatever the other columns hold; the rows past
// nRows in the leading dimension of 12 must not be read.
TEST_P(SSPMatConstantColumns, GetTheirValueAsMeanAndExactZeros) {
  const SspPath path = GetParam();
  if (!SspPathAvailable(path)) GTEST_SKIP() << "processor lacks this variant";
  const double third = 1.0 / 3.0;
  const double descriptor[11] = {0.2, 0.7, 1.3, -0.4, 2.9, 0.05, 1.1, 0.6, 0.3, 1.9, 0.8};
  for (const std::int32_t nRows : {3, 11}) {
    const std::int32_t ldX = 12;
    std::vector<double> X(3 * ldX, kNaN);
    for (std::int32_t i = 0; i < nRows; ++i) {
      X[i] = nRows == 3 ? 0.1 : third;
      X[ldX + i] = descriptor[i];
      X[2 * ldX + i] = nRows == 3 ? third : 0.1;
    }
    double S[9];
    double means[3];
    SSPMatOnPath(path, X.data(), ldX, 3, nRows, 3, S, means);
    EXPECT_EQ(means[0], X[0]) << nRows;
    EXPECT_EQ(means[2], X[2 * ldX]) << nRows;
    for (int k : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_EQ(S[k], 0.0) << nRows << " S[" << k << "]";
    EXPECT_GT(S[4], 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, SSPMatConstantColumns,
                         ::testing::Values(SspPath::kGeneric, SspPath::kAvx2, SspPath::kAvx512));

TEST(SSPMat, NoColumnsTouchesNothing) {
  const double X[1] = {1};
  double S[1] = {kSentinel};
  double means[1] = {kSentinel};
  SSPMat(X, 1, 1, 1, 0, S, means);
  EXPECT_EQ(S[0], kSentinel);
  EXPECT_EQ(means[0], kSentinel);
}

// The definition summed directly, two passes, in long double.
void DirectSums(const std::vector<double>& X, int ldX, int n, int p, std::vector<long double>& S,
                std::vector<long double>& means) {
  S.assign(static_cast<std::size_t>(p) * p, 0.0L);
  means.assign(p, 0.0L);
  for (int j = 0; j < p; ++j) {
    for (int i = 0; i < n; ++i) means[j] += X[j * ldX + i];
    means[j] /= n;
  }
  for (int j1 = 0; j1 < p; ++j1) {
    for (int j2 = 0; j2 < p; ++j2) {
      long double s = 0.0L;
      for (int i = 0; i < n; ++i)
        s += (X[j1 * ldX + i] - means[j1]) * (X[j2 * ldX + i] - means[j2]);
      S[j2 * p + j1] = s;
    }
  }
}

struct Shape {
  int nRows, nCols;
};

class SSPMatPaths : public ::testing::TestWithParam<SspPath> {};

// Shapes chosen to cover partial micro-tiles, several column blocks and
// several row blocks of every variant.
TEST_P(SSPMatPaths, MatchesTheDirectSumsOnEveryShape) {
  const SspPath path = GetParam();
  if (!SspPathAvailable(path)) GTEST_SKIP() << "processor lacks this variant";
  const Shape shapes[] = {{1, 1}, {2, 3}, {5, 7}, {37, 29}, {300, 130}, {520, 250}};
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Shape& sh : shapes) {
    const int ldX = sh.nRows + 3, ldC = sh.nCols + 2;
    // Data far from zero, so that centring matters; padding rows are NaN.
    std::vector<double> X(static_cast<std::size_t>(ldX) * sh.nCols, kNaN);
    for (int j = 0; j < sh.nCols; ++j) {
      for (int i = 0; i < sh.nRows; ++i) X[j * ldX + i] = 100.0 + j + u(gen);
    }
    std::vector<double> S(static_cast<std::size_t>(ldC) * sh.nCols, kSentinel);
    std::vector<double> means(sh.nCols, kSentinel);
    SSPMatOnPath(path, X.data(), ldX, ldC, sh.nRows, sh.nCols, S.data(), means.data());

    std::vector<long double> refS, refMeans;
    DirectSums(X, ldX, sh.nRows, sh.nCols, refS, refMeans);
    for (int j = 0; j < sh.nCols; ++j) {
      EXPECT_NEAR(means[j], static_cast<double>(refMeans[j]), 1e-12 * std::fabs(means[j]));
    }
    int bad = 0;
    for (int j2 = 0; j2 < sh.nCols; ++j2) {
      for (int r = sh.nCols; r < ldC; ++r) EXPECT_EQ(S[j2 * ldC + r], kSentinel);
      for (int j1 = 0; j1 < sh.nCols; ++j1) {
        const double got = S[j2 * ldC + j1];
        EXPECT_EQ(got, S[j1 * ldC + j2]);  // mirrored exactly
        // Cross-products are compared relative to the product of the two
        // columns' norms, the scale of their rounding errors.
        const double scale =
            std::sqrt(static_cast<double>(refS[j1 * sh.nCols + j1] * refS[j2 * sh.nCols + j2]));
        const double want = static_cast<double>(refS[j2 * sh.nCols + j1]);
        if (!(std::fabs(got - want) <= 1e-12 * scale) && bad++ < 5) {
          ADD_FAILURE() << "n=" << sh.nRows << " p=" << sh.nCols << " S(" << j1 + 1 << "," << j2 + 1
                        << ") = " << got << ", want " << want;
        }
      }
    }
    EXPECT_EQ(bad, 0) << "n=" << sh.nRows << " p=" << sh.nCols;
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, SSPMatPaths,
                         ::testing::Values(SspPath::kGeneric, SspPath::kAvx2, SspPath::kAvx512),
                         [](const auto& info) {
                           switch (info.param) {
                             case SspPath::kGeneric: return "Generic";
                             case SspPath::kAvx2: return "Avx2";
                             case SspPath::kAvx512: return "Avx512";
                           }
                           return "Unknown";
                         });

}  // namespace
