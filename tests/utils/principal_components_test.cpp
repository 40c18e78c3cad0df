// ComputePrincipalComponents against PCAnal on the same tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sarstat/engines.h"
#include "sarstat/utils/principal_components.hpp"

namespace {

// A table of inexact values with three latent factors and noise.
std::vector<double> Table(std::int32_t n, std::int32_t p) {
  std::mt19937_64 gen(4099u * n + p);
  std::normal_distribution<double> g;
  std::vector<double> f(3 * std::size_t(n)), x(std::size_t(n) * p);
  for (double& e : f) e = g(gen);
  for (std::int32_t j = 0; j < p; ++j) {
    const double a = g(gen), b = g(gen) / 3.0, c = 0.1 * j + 1.0 / 7.0;
    for (std::int32_t i = 0; i < n; ++i) {
      x[std::size_t(j) * n + i] = c + a * f[i] + b * f[n + i] + 0.2 * f[2 * n + i] + 0.1 * g(gen);
    }
  }
  return x;
}

struct Case {
  std::int32_t n, p;
};

class AgainstPCAnal : public ::testing::TestWithParam<Case> {};

// The meaningful components are PCAnal's: its first k eigenvalues, loadings,
// cumulative shares and score columns with their statistics, and the
// diagonal of its covariance matrix. Tall and square tables are PCAnal's
// call itself (bit for bit); wide ones form only the first k loadings, in
// another order of the arithmetic, and agree to 1e-13 (loadings, shares,
// variances relative to the largest) and 1e-12 of the scores' scale.
TEST_P(AgainstPCAnal, GivesPCAnalsLeadingFigures) {
  const auto [n, p] = GetParam();
  const std::vector<double> x = Table(n, p);
  const StatsPcaUtils::PrincipalComponents c =
      StatsPcaUtils::ComputePrincipalComponents(x.data(), n, p);
  std::vector<double> eig(p), v(std::size_t(p) * p), cov(std::size_t(p) * p),
      share(std::size_t(p) * p), scores(std::size_t(n) * p), mean(p), sd(p);
  std::int32_t k = 0, status = -1;
  PCAnal(x.data(), n, p, &k, eig.data(), v.data(), cov.data(), share.data(), scores.data(),
         mean.data(), sd.data(), &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(c.status, 0);
  ASSERT_EQ(c.components, k);
  EXPECT_EQ(c.rows, n);
  EXPECT_EQ(c.columns, p);
  ASSERT_EQ(c.eigenvalues.size(), std::size_t(k));
  ASSERT_EQ(c.loadings.size(), std::size_t(p) * k);
  ASSERT_EQ(c.cumulativeShare.size(), std::size_t(p) * k);
  ASSERT_EQ(c.scores.size(), std::size_t(n) * k);
  ASSERT_EQ(c.variances.size(), std::size_t(p));
  const bool exact = n >= p;
  const double tol = exact ? 0.0 : 1e-13;
  double scale = 0.0, varScale = 0.0;
  for (double t : scores) scale = std::max(scale, std::fabs(t));
  for (std::int32_t j = 0; j < p; ++j) varScale = std::max(varScale, cov[std::size_t(j) * p + j]);
  for (std::int32_t a = 0; a < k; ++a) {
    EXPECT_NEAR(c.eigenvalues[a], eig[a], tol * eig[0]) << a;
    EXPECT_NEAR(c.scoreMean[a], mean[a], 1e-12 * scale * !exact) << a;
    EXPECT_NEAR(c.scoreSd[a], sd[a], 1e-12 * scale * !exact) << a;
    for (std::int32_t j = 0; j < p; ++j) {
      const std::size_t e = std::size_t(a) * p + j;
      EXPECT_NEAR(c.loadings[e], v[e], tol) << a << ", " << j;
      EXPECT_NEAR(c.cumulativeShare[e], share[e], tol) << a << ", " << j;
    }
    for (std::int32_t i = 0; i < n; ++i) {
      const std::size_t e = std::size_t(a) * n + i;
      EXPECT_NEAR(c.scores[e], scores[e], 1e-12 * scale * !exact) << a << ", " << i;
    }
  }
  for (std::int32_t j = 0; j < p; ++j) {
    EXPECT_NEAR(c.variances[j], cov[std::size_t(j) * p + j], tol * varScale) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AgainstPCAnal,
                         ::testing::Values(Case{2, 5}, Case{7, 40}, Case{40, 75}, Case{12, 12},
                                           Case{30, 8}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::to_string(info.param.n) + "x" + std::to_string(info.param.p);
                         });

// Fewer than two rows, or no columns, give no components and no figures.
TEST(ComputePrincipalComponents, TablesWithoutComponents) {
  const std::vector<double> x{0.1, 0.2, 0.3};
  for (const Case& s : {Case{1, 3}, Case{0, 3}, Case{3, 0}}) {
    const StatsPcaUtils::PrincipalComponents c =
        StatsPcaUtils::ComputePrincipalComponents(x.data(), s.n, s.p);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.components, 0);
    EXPECT_TRUE(c.eigenvalues.empty() && c.loadings.empty() && c.scores.empty() &&
                c.variances.empty())
        << s.n << " x " << s.p;
  }
}

}  // namespace
