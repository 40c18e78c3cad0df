#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "alloc_failure.hpp"
#include "engine/pca/eigen_solver.hpp"
#include "pca_reference.inc"
#include "sarstat/engines.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUnset = -777.0;  // marks output not written

// The outputs of one call, filled with kUnset beforehand.
struct PcaResult {
  PcaResult(std::int32_t n, std::int32_t p)
      : eigVal(p, kUnset),
        loadings(p * p, kUnset),
        cov(p * p, kUnset),
        cumShare(p * p, kUnset),
        scores(n * p, kUnset),
        scoreMean(p, kUnset),
        scoreSd(p, kUnset) {}
  std::int32_t nComp = -777;
  std::int32_t status = -777;
  std::vector<double> eigVal, loadings, cov, cumShare, scores, scoreMean, scoreSd;
};

void Call(const double* data, std::int32_t n, std::int32_t p, PcaResult& r) {
  PCAnal(data, n, p, &r.nComp, r.eigVal.data(), r.loadings.data(), r.cov.data(), r.cumShare.data(),
         r.scores.data(), r.scoreMean.data(), r.scoreSd.data(), &r.status);
}

PcaResult RunPca(const double* data, std::int32_t n, std::int32_t p) {
  PcaResult r(n, p);
  Call(data, n, p, r);
  return r;
}

bool AllUnset(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return x == kUnset; });
}

double MaxAbs(const double* v, std::size_t count) {
  double m = 0.0;
  for (std::size_t k = 0; k < count; ++k) m = std::max(m, std::fabs(v[k]));
  return m;
}

struct ReferenceCase {
  const char* name;
  std::int32_t n, p;
  const double *data, *cov, *eigVal, *loadings, *cumShare, *scores, *scoreMean, *scoreSd;
};

#define PCA_REFERENCE_CASE(name)                                                              \
  ReferenceCase {                                                                             \
#name, pca_reference::name##N, pca_reference::name##P, pca_reference::name##Data,         \
        pca_reference::name##Cov, pca_reference::name##EigVal, pca_reference::name##Loadings, \
        pca_reference::name##CumShare, pca_reference::name##Scores,                           \
        pca_reference::name##ScoreMean, pca_reference::name##ScoreSd                          \
  }

class PcaReference : public testing::TestWithParam<ReferenceCase> {};

// NumPy's figures (numpy.linalg.eigh on numpy.cov, scores X @ V) for real
// data sets; tolerance 1e-12 relative to the largest figure of each kind.
// The eigenvectors of a different algorithm agree only up to sign, so each
// column is turned to the reference's sign, and its scores with it.
TEST_P(PcaReference, MatchesNumPy) {
  const ReferenceCase& c = GetParam();
  const std::int32_t n = c.n, p = c.p;
  const PcaResult r = RunPca(c.data, n, p);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.nComp, p);

  const double lmax = c.eigVal[0];
  const double covMax = MaxAbs(c.cov, p * p);
  for (std::int32_t k = 0; k < p * p; ++k) EXPECT_NEAR(r.cov[k], c.cov[k], 1e-12 * covMax) << k;
  const double scoreMax = MaxAbs(c.scores, static_cast<std::size_t>(n) * p);
  const double sdMax = MaxAbs(c.scoreSd, p);
  for (std::int32_t k = 0; k < p; ++k) {
    EXPECT_NEAR(r.eigVal[k], c.eigVal[k], 1e-12 * lmax) << k;
    double dot = 0.0;
    for (std::int32_t j = 0; j < p; ++j) dot += r.loadings[k * p + j] * c.loadings[k * p + j];
    const double sign = dot < 0 ? -1.0 : 1.0;
    for (std::int32_t j = 0; j < p; ++j) {
      EXPECT_NEAR(sign * r.loadings[k * p + j], c.loadings[k * p + j], 1e-12) << j << ", " << k;
      EXPECT_NEAR(r.cumShare[k * p + j], c.cumShare[k * p + j], 1e-12) << j << ", " << k;
    }
    for (std::int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(sign * r.scores[k * n + i], c.scores[k * n + i], 1e-12 * scoreMax)
          << i << ", " << k;
    }
    // A mean of centred data is rounding noise on the scale of the scores.
    EXPECT_NEAR(sign * r.scoreMean[k], c.scoreMean[k], 1e-12 * scoreMax) << k;
    EXPECT_NEAR(r.scoreSd[k], c.scoreSd[k], 1e-12 * sdMax) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(DataSets, PcaReference,
                         testing::Values(PCA_REFERENCE_CASE(iris), PCA_REFERENCE_CASE(wine)),
                         [](const testing::TestParamInfo<ReferenceCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PCAnal, PerfectlyCorrelatedUnitVarianceVariables) {
  // Two copies of a column of unit variance: S is all ones, lambda = (2, 0),
  // and the first component reproduces both variables entirely.
  const double s = std::sqrt(2.5);
  const double x[10] = {-2 / s, -1 / s, 0, 1 / s, 2 / s, -2 / s, -1 / s, 0, 1 / s, 2 / s};
  const PcaResult r = RunPca(x, 5, 2);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.nComp, 2);
  EXPECT_NEAR(r.eigVal[0], 2.0, 1e-15);
  EXPECT_GE(r.eigVal[1], 0.0);
  EXPECT_LE(r.eigVal[1], 1e-15);
  for (double f : r.cumShare) EXPECT_LE(f, 1.0);
  EXPECT_NEAR(r.cumShare[0], 1.0, 1e-15);
  EXPECT_NEAR(r.cumShare[1], 1.0, 1e-15);
}

TEST(PCAnal, NegativeRoundingEigenvalueBecomesZeroAndAddsNothing) {
  // Three variables with x3 = x1 + x2: S is singular, and the solver's
  // smallest eigenvalue of this S comes out below zero by rounding.
  const std::int32_t n = 6, p = 3;
  std::vector<double> x(n * p);
  const double x1[6] = {0.1, 0.7, 0.2, 0.9, 0.3, 0.55};
  const double x2[6] = {0.3, 0.1, 0.8, 0.35, 0.6, 0.2};
  for (std::int32_t i = 0; i < n; ++i) {
    x[i] = x1[i];
    x[n + i] = x2[i];
    x[2 * n + i] = x1[i] + x2[i];
  }
  const PcaResult r = RunPca(x.data(), n, p);
  ASSERT_EQ(r.status, 0);

  // The same covariance through the solver directly: its raw value is < 0.
  std::vector<double> w(p), z(p * p), fv1(p), fv2(p), cov = r.cov;
  std::int32_t ierr = -1;
  const std::int32_t matz = 1;
  sarstat::engine::rs(p, p, cov.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
  ASSERT_EQ(ierr, 0);
  ASSERT_LT(w[2], 0.0) << "the data no longer give a negative eigenvalue";

  EXPECT_EQ(r.eigVal[2], 0.0);
  EXPECT_TRUE(std::signbit(r.eigVal[2]) == false);
  for (std::int32_t j = 0; j < p; ++j) EXPECT_EQ(r.cumShare[2 * p + j], r.cumShare[p + j]) << j;
}

TEST(PCAnal, ComponentCount) {
  struct Case {
    std::int32_t n, p, nComp;
  };
  const Case cases[] = {{5, 3, 3}, {3, 3, 2}, {3, 5, 2}, {2, 4, 1}};
  for (const Case& c : cases) {
    std::vector<double> x(c.n * c.p);
    for (std::int32_t k = 0; k < c.n * c.p; ++k) x[k] = std::fmod(k * 0.37, 1.3);
    const PcaResult r = RunPca(x.data(), c.n, c.p);
    EXPECT_EQ(r.status, 0) << c.n << " x " << c.p;
    EXPECT_EQ(r.nComp, c.nComp) << c.n << " x " << c.p;
  }
}

TEST(PCAnal, ConstantColumn) {
  // Column 2 is constant: its covariance row and column are 0, and the
  // component carried by it has constant scores, reported with sd 1.0.
  const std::int32_t n = 5, p = 3;
  const double x[15] = {1, 3, 2, 5, 4, 7, 7, 7, 7, 7, 2, 1, 4, 3, 6};
  const PcaResult r = RunPca(x, n, p);
  ASSERT_EQ(r.status, 0);
  for (std::int32_t j = 0; j < p; ++j) {
    EXPECT_EQ(r.cov[1 * p + j], 0.0) << j;
    EXPECT_EQ(r.cov[j * p + 1], 0.0) << j;
  }
  EXPECT_EQ(r.eigVal[2], 0.0);
  EXPECT_EQ(std::fabs(r.loadings[2 * p + 1]), 1.0);
  for (std::int32_t i = 1; i < n; ++i) EXPECT_EQ(r.scores[2 * n + i], r.scores[2 * n]) << i;
  EXPECT_EQ(std::fabs(r.scores[2 * n]), 7.0);
  EXPECT_EQ(r.scoreSd[2], 1.0);
}

TEST(PCAnal, FewerThanTwoSamplesTakeTheCovarianceAsZero) {
  // n = 1: S = 0, so every eigenvalue is 0 and the loadings are the unit
  // vectors in reverse order; cov is written, never read as passed.
  const std::int32_t p = 3;
  const double x[3] = {1.5, -2.0, 4.0};
  PcaResult r(1, p);
  std::fill(r.cov.begin(), r.cov.end(), kNaN);
  Call(x, 1, p, r);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.nComp, 0);
  EXPECT_EQ(r.cov, std::vector<double>(p * p, 0.0));
  EXPECT_EQ(r.eigVal, std::vector<double>(p, 0.0));
  EXPECT_EQ(r.loadings, (std::vector<double>{0, 0, 1, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(r.cumShare, std::vector<double>(p * p, 0.0));
  EXPECT_EQ(r.scores, (std::vector<double>{4.0, -2.0, 1.5}));
  EXPECT_EQ(r.scoreMean, (std::vector<double>{4.0, -2.0, 1.5}));
  EXPECT_EQ(r.scoreSd, std::vector<double>(p, 1.0));

  // n = 0: no rows at all.
  const PcaResult e = RunPca(x, 0, p);
  ASSERT_EQ(e.status, 0);
  EXPECT_EQ(e.nComp, 0);
  EXPECT_EQ(e.cov, std::vector<double>(p * p, 0.0));
  EXPECT_EQ(e.eigVal, std::vector<double>(p, 0.0));
  for (double m : e.scoreMean) EXPECT_TRUE(std::isnan(m));
  EXPECT_EQ(e.scoreSd, std::vector<double>(p, 1.0));
}

TEST(PCAnal, NonConvergenceReturnsThePartialEigenResultOnly) {
  const std::int32_t n = pca_reference::wineN, p = pca_reference::wineP;
  sarstat::engine::test_hooks::tql2IterationLimit = 0;
  const PcaResult r = RunPca(pca_reference::wineData, n, p);
  sarstat::engine::test_hooks::tql2IterationLimit = sarstat::engine::kTql2IterationLimit;
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(AllUnset(r.eigVal));
  EXPECT_FALSE(AllUnset(r.loadings));
  for (std::int32_t k = 0; k < p * p; ++k) {
    EXPECT_NEAR(r.cov[k], pca_reference::wineCov[k], 1e-12) << k;  // |S| <= 1
  }
  EXPECT_EQ(r.nComp, -777);
  EXPECT_TRUE(AllUnset(r.cumShare));
  EXPECT_TRUE(AllUnset(r.scores));
  EXPECT_TRUE(AllUnset(r.scoreMean));
  EXPECT_TRUE(AllUnset(r.scoreSd));
}

TEST(PCAnal, AllocationFailureGivesStatusFiveAndWritesNothing) {
  const std::int32_t n = pca_reference::irisN, p = pca_reference::irisP;
  const double* x = pca_reference::irisData;
  PcaResult ok(n, p);
  const long count = sarstat_test::CountAllocations([&] { Call(x, n, p, ok); });
  ASSERT_EQ(ok.status, 0);
  ASSERT_GT(count, 0);
  for (long k = 1; k <= count; ++k) {
    PcaResult r(n, p);
    {
      sarstat_test::AllocationScope fail(k);
      Call(x, n, p, r);
      EXPECT_TRUE(fail.Failed()) << k;
    }
    EXPECT_EQ(r.status, 5) << k;
    EXPECT_EQ(r.nComp, -777) << k;
    for (const auto* v :
         {&r.eigVal, &r.loadings, &r.cov, &r.cumShare, &r.scores, &r.scoreMean, &r.scoreSd}) {
      EXPECT_TRUE(AllUnset(*v)) << k;
    }
  }
}

bool SameResult(const PcaResult& a, const PcaResult& b) {
  return a.status == b.status && a.nComp == b.nComp && a.eigVal == b.eigVal &&
         a.loadings == b.loadings && a.cov == b.cov && a.cumShare == b.cumShare &&
         a.scores == b.scores && a.scoreMean == b.scoreMean && a.scoreSd == b.scoreSd;
}

TEST(PCAnal, ConcurrentCallsGiveTheSerialResults) {
  // The engine keeps no state between calls: threads analysing different
  // tables at once get exactly what one thread gets alone. (Under the thread
  // sanitizer any shared state touched by both is also reported as a race.)
  const ReferenceCase cases[] = {PCA_REFERENCE_CASE(iris), PCA_REFERENCE_CASE(wine)};
  std::vector<PcaResult> serial;
  for (const ReferenceCase& c : cases) serial.push_back(RunPca(c.data, c.n, c.p));
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t which = static_cast<std::size_t>(t + round) % 2;
        const ReferenceCase& c = cases[which];
        if (!SameResult(RunPca(c.data, c.n, c.p), serial[which])) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
