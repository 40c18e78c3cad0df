#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "eigen_checks.hpp"
#include "engine/pca/eigen_solver.hpp"
#include "engine_harness.hpp"
#include "pca_reference.inc"
#include "sarstat/engines.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUnset = -777.0;  // marks output not written
constexpr double kEps = std::numeric_limits<double>::epsilon();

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

constexpr std::int32_t kOutOfRange = SARSTAT_STATUS_OUT_OF_RANGE;  // a figure beyond the range

// The range fixture of pca_reference.inc times factor, cell by cell.
std::vector<double> ScaledTable(double factor) {
  const std::int32_t count = pca_reference::tableN * pca_reference::tableP;
  std::vector<double> x(pca_reference::tableData, pca_reference::tableData + count);
  for (double& v : x) v *= factor;
  return x;
}

// Largest |V'V - I| of the p x p loadings.
double Orthogonality(const std::vector<double>& v, std::int32_t p) {
  return sarstat_test::Orthogonality(v, p, p);
}

// A value as text for failure messages (std::to_string shows 1e-300 as 0).
std::string Text(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

bool AllFinite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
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
  // Column 2 is constant: its covariance row and column are exactly 0, and
  // the component carried by it has constant scores, reported with sd 1.0.
  // With 0.1 or 1/3 the mean formed as sum / n is off in the last place
  // (0.1 over six rows gives 0.10000000000000002), which would leave rounding
  // noise in the covariances and a score sd near 1e-17 instead of 0; the
  // exact-zero tests must hold for them as for 7.
  for (const double value : {7.0, 0.1, 1.0 / 3.0}) {
    const std::int32_t n = 6, p = 3;
    const double x[18] = {1.3,   3.1,   2.2,   5.9,   4.4,   0.7,  //
                          value, value, value, value, value, value, 2.5, 1.1, 4.0, 3.3, 6.2, 0.9};
    const PcaResult r = RunPca(x, n, p);
    ASSERT_EQ(r.status, 0);
    for (std::int32_t j = 0; j < p; ++j) {
      EXPECT_EQ(r.cov[1 * p + j], 0.0) << value << " " << j;
      EXPECT_EQ(r.cov[j * p + 1], 0.0) << value << " " << j;
    }
    EXPECT_EQ(r.eigVal[2], 0.0) << value;
    EXPECT_EQ(std::fabs(r.loadings[2 * p + 1]), 1.0) << value;
    for (std::int32_t i = 1; i < n; ++i) EXPECT_EQ(r.scores[2 * n + i], r.scores[2 * n]) << i;
    EXPECT_EQ(std::fabs(r.scores[2 * n]), value);
    EXPECT_EQ(std::fabs(r.scoreMean[2]), value);
    EXPECT_EQ(r.scoreSd[2], 1.0) << value;
  }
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

// Every allocation of a call on x, refused in turn, gives status 5, leaks
// nothing and leaves every output as it was; okStatus is the status of the
// call without failure.
void ExpectAllocationFailuresGiveStatusFive(const double* x, std::int32_t n, std::int32_t p,
                                            std::int32_t okStatus) {
  PcaResult ok(n, p);
  Call(x, n, p, ok);
  ASSERT_EQ(ok.status, okStatus);
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] { return PcaResult(n, p); },
      [&](PcaResult& r) {
        Call(x, n, p, r);
        return r.status;
      },
      [](const PcaResult& r, long k) {
        EXPECT_EQ(r.nComp, -777) << k;
        for (const auto* v :
             {&r.eigVal, &r.loadings, &r.cov, &r.cumShare, &r.scores, &r.scoreMean, &r.scoreSd}) {
          EXPECT_TRUE(AllUnset(*v)) << k;
        }
      });
}

TEST(PCAnal, AllocationFailureGivesStatusFiveAndWritesNothing) {
  ExpectAllocationFailuresGiveStatusFive(pca_reference::irisData, pca_reference::irisN,
                                         pca_reference::irisP, 0);
  // Data far from unit scale need a scaled copy as well; these overflow.
  const std::vector<double> huge = ScaledTable(1e300);
  ExpectAllocationFailuresGiveStatusFive(huge.data(), pca_reference::tableN, pca_reference::tableP,
                                         kOutOfRange);
}

// Compares a figure with its reference times a power of ten, the product
// formed in double so that it overflows or underflows as the figure should:
// equal when infinite, otherwise within 1e-12 of the largest finite scaled
// figure of its kind, plus twice the spacing of subnormals.
void ExpectScaled(double got, double expected, double kindMax, const std::string& where) {
  if (std::isinf(expected)) {
    EXPECT_EQ(got, expected) << where;
  } else {
    EXPECT_NEAR(got, expected, 1e-12 * kindMax + 2 * std::numeric_limits<double>::denorm_min())
        << where;
  }
}

// The largest finite |ref[k] * factor * power| over k.
double ScaledMax(const double* ref, std::size_t count, double factor, int power) {
  double m = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const double v = std::fabs(power == 2 ? ref[k] * factor * factor : ref[k] * factor);
    if (std::isfinite(v)) m = std::max(m, v);
  }
  return m;
}

// The range fixture times powers of ten from 1e-300 to 1e300, against
// NumPy's figures for the unscaled table: eigenvalues and covariances times
// factor^2, scores with their means and standard deviations times factor,
// loadings the same up to sign (1e-12) and orthonormal (1e-14). Beyond the
// double range a figure is infinite and the status says so; below it the
// figure is 0 or subnormal. Without range scaling, 1e78 gave NaN, 1e-100 two
// eigenvalues wrong in the first digit and 1e-300 standard deviations of 1.0.
TEST(PCAnal, DataFarFromUnitScale) {
  namespace ref = pca_reference;
  const std::int32_t n = ref::tableN, p = ref::tableP;
  const std::size_t pp = static_cast<std::size_t>(p) * p, np = static_cast<std::size_t>(n) * p;
  struct Case {
    double factor;
    std::int32_t status;
  };
  const Case cases[] = {{1e-300, 0}, {1e-160, 0}, {1e-100, 0},         {1.0, 0},
                        {1e78, 0},   {1e150, 0},  {1e300, kOutOfRange}};
  for (const Case& c : cases) {
    const double f = c.factor;
    const std::vector<double> x = ScaledTable(f);
    const PcaResult r = RunPca(x.data(), n, p);
    const std::string at = "factor " + Text(f) + ", ";
    ASSERT_EQ(r.status, c.status) << at;
    EXPECT_EQ(r.nComp, p) << at;
    EXPECT_LE(Orthogonality(r.loadings, p), 1e-14) << at;

    const double eigMax = ScaledMax(ref::tableEigVal, p, f, 2);
    const double covMax = ScaledMax(ref::tableCov, pp, f, 2);
    const double scoreMax = ScaledMax(ref::tableScores, np, f, 1);
    const double sdMax = ScaledMax(ref::tableScoreSd, p, f, 1);
    for (std::size_t k = 0; k < pp; ++k) {
      ExpectScaled(r.cov[k], ref::tableCov[k] * f * f, covMax, at + "cov " + std::to_string(k));
    }
    for (std::int32_t k = 0; k < p; ++k) {
      const std::string comp = at + "component " + std::to_string(k);
      ExpectScaled(r.eigVal[k], ref::tableEigVal[k] * f * f, eigMax, comp);
      double dot = 0.0;
      for (std::int32_t j = 0; j < p; ++j)
        dot += r.loadings[k * p + j] * ref::tableLoadings[k * p + j];
      const double sign = dot < 0 ? -1.0 : 1.0;
      for (std::int32_t j = 0; j < p; ++j) {
        EXPECT_NEAR(sign * r.loadings[k * p + j], ref::tableLoadings[k * p + j], 1e-12) << comp;
      }
      for (std::int32_t i = 0; i < n; ++i) {
        ExpectScaled(sign * r.scores[k * n + i], ref::tableScores[k * n + i] * f, scoreMax, comp);
      }
      ExpectScaled(sign * r.scoreMean[k], ref::tableScoreMean[k] * f, scoreMax, comp);
      ExpectScaled(r.scoreSd[k], ref::tableScoreSd[k] * f, sdMax, comp);
    }
  }
}

// A power of two changes no digit: data times 2^j give exactly the figures of
// the data times 2^j0 scaled by 2^(j - j0) (scores, their means and standard
// deviations) or 2^(2(j - j0)) (eigenvalues, covariances), with the same
// loadings, wherever the figure is a normal double. In the first group the
// data are analysed as passed, the solver scaling the covariance matrix for
// j = -300, 300 and 440; in the second they are analysed shifted and scaled,
// the same way at every j.
TEST(PCAnal, PowerOfTwoScalingChangesNoDigit) {
  const std::int32_t n = pca_reference::tableN, p = pca_reference::tableP;
  struct Scale {
    int j;
    std::int32_t status;
  };
  const std::vector<std::vector<Scale>> groups = {
      {{0, 0}, {-300, 0}, {300, 0}, {440, 0}},
      {{460, 0}, {-1000, 0}, {-600, 0}, {900, kOutOfRange}}};
  for (const auto& group : groups) {
    const int j0 = group[0].j;
    const PcaResult base = RunPca(ScaledTable(std::ldexp(1.0, j0)).data(), n, p);
    ASSERT_EQ(base.status, 0) << j0;
    for (const Scale& s : group) {
      const PcaResult r = RunPca(ScaledTable(std::ldexp(1.0, s.j)).data(), n, p);
      ASSERT_EQ(r.status, s.status) << s.j;
      EXPECT_EQ(r.loadings, base.loadings) << s.j;
      const int d = s.j - j0;
      const std::string at = "j = " + std::to_string(s.j) + ": ";
      sarstat_test::ExpectScaledByPowerOfTwo(r.eigVal, base.eigVal, 2 * d, at + "eigVal");
      sarstat_test::ExpectScaledByPowerOfTwo(r.cov, base.cov, 2 * d, at + "cov");
      sarstat_test::ExpectScaledByPowerOfTwo(r.scores, base.scores, d, at + "scores");
      sarstat_test::ExpectScaledByPowerOfTwo(r.scoreMean, base.scoreMean, d, at + "scoreMean");
      sarstat_test::ExpectScaledByPowerOfTwo(r.scoreSd, base.scoreSd, d, at + "scoreSd");
    }
  }
}

TEST(PCAnal, SubnormalCovarianceBesideAZeroColumn) {
  // Two samples of three variables, column by column (0, 0 | 0, 1e-310 |
  // 0, 1): S = [[0, 0, 0], [0, 0, 5e-311], [0, 5e-311, 0.5]] (the variance
  // of column 2 underflows to 0), eigenvalues 0.5, 0, 0 to double precision,
  // the first loading e3. The published loop gave NaN eigenvalues.
  const double x[6] = {0, 0, 0, 1e-310, 0, 1};
  const PcaResult r = RunPca(x, 2, 3);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.nComp, 1);
  EXPECT_EQ(r.eigVal, (std::vector<double>{0.5, 0.0, 0.0}));
  EXPECT_NEAR(std::fabs(r.loadings[2]), 1.0, 1e-16);
  EXPECT_LE(Orthogonality(r.loadings, 3), 1e-15);
  for (const auto* v : {&r.cov, &r.cumShare, &r.scores, &r.scoreMean, &r.scoreSd}) {
    EXPECT_TRUE(AllFinite(*v));
  }
}

// Largest |S v_k - lambda_k v_k| over the components, in long double, whose
// range holds the products of figures near the ends of the double range.
long double EigenResidual(const PcaResult& r, std::int32_t p) {
  long double worst = 0.0L;
  for (std::int32_t k = 0; k < p; ++k) {
    for (std::int32_t i = 0; i < p; ++i) {
      long double sum = -static_cast<long double>(r.eigVal[k]) * r.loadings[k * p + i];
      for (std::int32_t j = 0; j < p; ++j) {
        sum += static_cast<long double>(r.cov[j * p + i]) * r.loadings[k * p + j];
      }
      worst = std::max(worst, std::fabs(sum));
    }
  }
  return worst;
}

// Finite tables at the ends of the double range. With status 0 every figure
// is finite, the loadings orthonormal, the eigenvalues descending and not
// negative, and S v = lambda v to rounding error of the largest eigenvalue;
// where a figure overflows the status is -2 and the loadings are still valid.
TEST(PCAnal, FiniteTablesAtTheEndsOfTheRange) {
  namespace ref = pca_reference;
  const double* t = ref::tableData;  // its columns of six values
  constexpr double kMax = std::numeric_limits<double>::max();
  std::vector<double> graded(t, t + 18);  // columns of 1e150, 1 and 1e-150
  for (std::int32_t i = 0; i < 6; ++i) {
    graded[i] *= 1e150;
    graded[12 + i] *= 1e-150;
  }
  std::vector<double> wild(6 * 5);  // each cell of its own magnitude
  std::mt19937_64 gen(20240611u);
  std::uniform_int_distribution<int> exponent(-150, 150);
  for (std::size_t k = 0; k < wild.size(); ++k) wild[k] = t[k % 24] * std::pow(10.0, exponent(gen));
  struct Case {
    const char* name;
    std::int32_t n, p;
    std::vector<double> x;
    std::int32_t status;
  };
  const Case cases[] = {
      {"columns of 1e150, 1 and 1e-150", 6, 3, graded, 0},
      {"cells of 1e-150 to 1e150", 6, 5, wild, 0},
      {"subnormal cells",
       4,
       2,
       {1e-320, 3e-320, 2e-321, 7e-321, 4e-321, 1e-320, 9e-321, 5e-322},
       0},
      {"a variance beyond DBL_MAX", 3, 2, {kMax, -kMax, 0.0, 0.1, 0.2, 0.4}, kOutOfRange},
  };
  for (const Case& c : cases) {
    const std::int32_t n = c.n, p = c.p;
    const PcaResult r = RunPca(c.x.data(), n, p);
    ASSERT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(AllFinite(r.loadings)) << c.name;
    EXPECT_LE(Orthogonality(r.loadings, p), 1e-14) << c.name;
    if (c.status != 0) continue;
    for (const auto* v : {&r.eigVal, &r.cov, &r.cumShare, &r.scores, &r.scoreMean, &r.scoreSd}) {
      EXPECT_TRUE(AllFinite(*v)) << c.name;
    }
    for (std::int32_t k = 0; k < p; ++k) {
      EXPECT_GE(r.eigVal[k], 0.0) << c.name;
      if (k > 0) {
        EXPECT_LE(r.eigVal[k], r.eigVal[k - 1]) << c.name;
      }
    }
    EXPECT_LE(EigenResidual(r, p), 1e-13L * r.eigVal[0]) << c.name;
  }
}

TEST(PCAnal, ScoresWithinTheRangeStayFiniteBesideOnesBeyondIt) {
  // Five columns (0, DBL_MAX): the first component is (1, ..., 1) / sqrt(5),
  // with scores 0 and sqrt(5) DBL_MAX, the latter beyond the range (status
  // -1); the other components are orthogonal to it, so their scores are 0 to
  // rounding of the data. The centred scores and the centres' share must not
  // each overflow where their sum does not (that made the zero row's NaN).
  constexpr double kMax = std::numeric_limits<double>::max();
  const std::int32_t n = 2, p = 5;
  std::vector<double> x(n * p, 0.0);
  for (std::int32_t j = 0; j < p; ++j) x[j * n + 1] = kMax;
  const PcaResult r = RunPca(x.data(), n, p);
  ASSERT_EQ(r.status, kOutOfRange);
  EXPECT_LE(Orthogonality(r.loadings, p), 1e-14);
  for (std::int32_t j = 0; j < p; ++j) EXPECT_NEAR(std::fabs(r.loadings[j]), std::sqrt(0.2), 1e-15);
  EXPECT_TRUE(std::isinf(r.scores[1]));
  EXPECT_TRUE(std::isinf(r.scoreMean[0]));
  for (std::int32_t k = 0; k < p; ++k) {
    EXPECT_LE(std::fabs(r.scores[k * n]), 1e-15 * kMax) << k;  // the zero row, 0
    if (k > 0) {
      EXPECT_LE(std::fabs(r.scores[k * n + 1]), 1e-14 * kMax) << k;
    }
  }
}

// Scores are the data as passed times the loadings, also where the data are
// analysed shifted and scaled: a small value beside a huge one in its column
// keeps its own score, not the rounding error of the shift added back.
TEST(PCAnal, ScoresOfDataFarFromUnitScaleAreTheDataTimesTheLoadings) {
  constexpr double kMax = std::numeric_limits<double>::max();
  struct Case {
    const char* name;
    std::int32_t n, p;
    std::vector<double> x;
    std::int32_t status;
  };
  const Case cases[] = {
      {"one column", 3, 1, {1e154, 2.5, 0.1}, 0},
      {"beside a unit column", 4, 2, {1e150, 2.5, -0.1, 1e-3, 0.3, 0.7, 1.1, 1.0 / 3}, 0},
      {"tiny spread", 3, 2, {1e-200, 3e-200, 2e-200, 0.1, 0.1 + 1e-300, 0.1}, 0},
      // Beside the largest double the sums of X V could overflow, and the
      // covariance does: the status says so, the scores are still X V.
      {"beside the largest double", 3, 2, {0.14, 132.07, -4e123, 36.47, kMax, kMax}, kOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PcaResult r = RunPca(c.x.data(), c.n, c.p);
    ASSERT_EQ(r.status, c.status);
    for (std::int32_t k = 0; k < c.p; ++k) {
      for (std::int32_t i = 0; i < c.n; ++i) {
        long double sum = 0.0L, size = 0.0L;
        for (std::int32_t j = 0; j < c.p; ++j) {
          const long double term =
              static_cast<long double>(c.x[j * c.n + i]) * r.loadings[k * c.p + j];
          sum += term;
          size += std::fabs(term);
        }
        if (std::fabs(sum) > kMax) continue;  // a score beyond the double range
        EXPECT_LE(std::fabs(r.scores[k * c.n + i] - sum), 4 * kEps * size)
            << "row " << i << " component " << k;
      }
    }
  }
}

TEST(PCAnal, ConstantColumnOfHugeValuesAddsNothing) {
  // A constant column of 1e300 beside columns 2 and 3 of the fixture: its
  // covariances are exactly 0, and the other two eigenvalues are those of
  // the 2 x 2 covariance block, (a + d) / 2 +- sqrt(((a - d) / 2)^2 + b^2).
  namespace ref = pca_reference;
  const std::int32_t n = ref::tableN, p = 3, rp = ref::tableP;
  std::vector<double> x(n * p, 1e300);
  std::copy(ref::tableData + n, ref::tableData + 3 * n, x.begin() + n);
  const PcaResult r = RunPca(x.data(), n, p);
  ASSERT_EQ(r.status, 0);
  for (std::int32_t i = 0; i < p; ++i) {
    EXPECT_EQ(r.cov[i], 0.0) << i;
    EXPECT_EQ(r.cov[i * p], 0.0) << i;
  }
  const double a = ref::tableCov[1 * rp + 1], b = ref::tableCov[2 * rp + 1],
               d = ref::tableCov[2 * rp + 2];
  const double mid = 0.5 * (a + d), half = std::sqrt(0.25 * (a - d) * (a - d) + b * b);
  EXPECT_NEAR(r.eigVal[0], mid + half, 1e-12 * (mid + half));
  EXPECT_NEAR(r.eigVal[1], mid - half, 1e-12 * (mid + half));
  EXPECT_EQ(r.eigVal[2], 0.0);
  EXPECT_EQ(std::fabs(r.loadings[2 * p]), 1.0);
  // Its scores: 1e300 from the constant column, plus the rest.
  for (std::int32_t i = 0; i < n; ++i) EXPECT_EQ(std::fabs(r.scores[2 * n + i]), 1e300) << i;
  EXPECT_EQ(r.scoreSd[2], 1.0);
}

TEST(PCAnal, NotANumberOrInfinityEnds) {
  // The call ends with a documented status, and the non-finite cell shows in
  // every covariance of its variable and in the eigenvalues (or the status).
  const std::int32_t n = pca_reference::tableN, p = pca_reference::tableP;
  for (double bad : {kNaN, kInf, -kInf}) {
    for (std::int32_t at : {0, 7, 23}) {
      std::vector<double> x = ScaledTable(1.0);
      x[at] = bad;
      const PcaResult r = RunPca(x.data(), n, p);
      const std::string where = Text(bad) + " at " + std::to_string(at);
      EXPECT_TRUE(r.status == 0 || (r.status >= 1 && r.status <= p)) << where << ": " << r.status;
      const std::int32_t j = at / n;
      for (std::int32_t i = 0; i < p; ++i) EXPECT_TRUE(std::isnan(r.cov[j * p + i])) << where;
      const bool anyNaN =
          std::any_of(r.eigVal.begin(), r.eigVal.end(), [](double v) { return std::isnan(v); });
      EXPECT_TRUE(r.status != 0 || anyNaN) << where;
    }
  }
}

TEST(PCAnal, OneSampleWithNotANumberOrInfinityGivesTheReversedData) {
  // n = 1: the loadings are the reversed unit vectors, so each score is one
  // cell of the data; a NaN or infinity stays in its own score and the
  // standard deviations are 1.0.
  const std::int32_t p = 3;
  auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
  for (double bad : {kNaN, kInf, -kInf}) {
    for (std::int32_t at = 0; at < p; ++at) {
      double x[3] = {1.5, -2.0, 4.0};
      x[at] = bad;
      const PcaResult r = RunPca(x, 1, p);
      const std::string where = Text(bad) + " at " + std::to_string(at);
      ASSERT_EQ(r.status, 0) << where;
      EXPECT_EQ(r.nComp, 0) << where;
      EXPECT_EQ(r.eigVal, std::vector<double>(p, 0.0)) << where;
      EXPECT_EQ(r.loadings, (std::vector<double>{0, 0, 1, 0, 1, 0, 1, 0, 0})) << where;
      EXPECT_EQ(r.cumShare, std::vector<double>(p * p, 0.0)) << where;
      for (std::int32_t k = 0; k < p; ++k) {
        EXPECT_TRUE(same(r.scores[k], x[p - 1 - k])) << where << " score " << k;
        EXPECT_TRUE(same(r.scoreMean[k], x[p - 1 - k])) << where << " mean " << k;
        EXPECT_EQ(r.scoreSd[k], 1.0) << where << " sd " << k;
      }
    }
  }
}

TEST(PCAnal, NonConvergenceOfScaledDataGivesTheCovarianceAtTheDataScale) {
  // Wine times 2^460 is analysed scaled down; what the failed call returns
  // is taken back up: S times 2^920.
  const std::int32_t n = pca_reference::wineN, p = pca_reference::wineP;
  std::vector<double> x(pca_reference::wineData, pca_reference::wineData + n * p);
  for (double& v : x) v = std::ldexp(v, 460);
  sarstat::engine::test_hooks::tql2IterationLimit = 0;
  const PcaResult r = RunPca(x.data(), n, p);
  sarstat::engine::test_hooks::tql2IterationLimit = sarstat::engine::kTql2IterationLimit;
  EXPECT_EQ(r.status, 1);
  for (std::int32_t k = 0; k < p * p; ++k) {
    EXPECT_NEAR(r.cov[k], std::ldexp(pca_reference::wineCov[k], 920), std::ldexp(1e-12, 920)) << k;
  }
  EXPECT_EQ(r.nComp, -777);
  EXPECT_TRUE(AllUnset(r.scores));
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
