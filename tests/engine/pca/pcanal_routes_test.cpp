// PCAnal's routes against the p x p covariance solver: for fewer rows than
// columns PCAnal decomposes an n x n matrix and completes the null space;
// these tests compare it, on the shapes where the route switches, with the
// eigen solver applied to the covariance matrix itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "eigen_checks.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/pca/eigen_solver.hpp"
#include "engine_harness.hpp"
#include "sarstat/engines.h"

namespace {

using sarstat::engine::rs;
using sarstat::engine::SSPMat;

struct Outputs {
  Outputs(std::int32_t n, std::int32_t p)
      : eig(p, -777.0),
        v(std::size_t(p) * p, -777.0),
        cov(std::size_t(p) * p, -777.0),
        share(std::size_t(p) * p, -777.0),
        scores(std::size_t(n) * p, -777.0),
        mean(p, -777.0),
        sd(p, -777.0) {}
  std::int32_t nComp = -777, status = -777;
  std::vector<double> eig, v, cov, share, scores, mean, sd;
};

void Call(const std::vector<double>& x, std::int32_t n, std::int32_t p, Outputs& r) {
  PCAnal(x.data(), n, p, &r.nComp, r.eig.data(), r.v.data(), r.cov.data(), r.share.data(),
         r.scores.data(), r.mean.data(), r.sd.data(), &r.status);
}

// The figures of the covariance route: the p x p covariance matrix
// decomposed by rs, negative eigenvalues as 0, scores X V.
struct Reference {
  std::vector<double> eig, v, scores;
};

Reference CovarianceRoute(const std::vector<double>& x, std::int32_t n, std::int32_t p) {
  std::vector<double> s(std::size_t(p) * p), means(p), fv1(p), fv2(p);
  SSPMat(x.data(), n, p, n, p, s.data(), means.data());
  for (double& e : s) e /= n - 1;
  Reference ref{std::vector<double>(p), std::vector<double>(std::size_t(p) * p), {}};
  std::int32_t ierr = 0;
  const std::int32_t matz = 1;
  rs(p, p, s.data(), ref.eig.data(), matz, ref.v.data(), fv1.data(), fv2.data(), ierr);
  EXPECT_EQ(ierr, 0);
  for (double& e : ref.eig) e = std::max(e, 0.0);
  ref.scores.assign(std::size_t(n) * p, 0.0);
  for (std::int32_t k = 0; k < p; ++k) {
    for (std::int32_t j = 0; j < p; ++j) {
      for (std::int32_t i = 0; i < n; ++i) {
        ref.scores[std::size_t(k) * n + i] +=
            x[std::size_t(j) * n + i] * ref.v[std::size_t(k) * p + j];
      }
    }
  }
  return ref;
}

// Descriptor-like data: `factors` latent factors (rank factors at most,
// with no noise), column offsets and scales; with duplicate, column
// dup.second is a copy of column dup.first.
struct Shape {
  const char* name;
  std::int32_t n, p, factors;
  double noise;
  bool duplicate;
};

std::vector<double> Table(const Shape& s) {
  std::mt19937_64 gen(977u * s.n + s.p);
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> u(0.3, 3.0);
  std::vector<double> f(std::size_t(s.n) * s.factors), w(std::size_t(s.factors) * s.p);
  for (double& e : f) e = g(gen);
  for (double& e : w) e = g(gen) / 3.0;
  std::vector<double> x(std::size_t(s.n) * s.p);
  for (std::int32_t j = 0; j < s.p; ++j) {
    const double scale = u(gen), offset = 0.1 * j + 1.0 / 3.0;
    for (std::int32_t i = 0; i < s.n; ++i) {
      double v = s.noise * g(gen);
      for (std::int32_t q = 0; q < s.factors; ++q)
        v += f[std::size_t(q) * s.n + i] * w[std::size_t(j) * s.factors + q];
      x[std::size_t(j) * s.n + i] = offset + scale * v;
    }
  }
  if (s.duplicate) {
    std::copy_n(&x[3 * std::size_t(s.n)], s.n, &x[7 * std::size_t(s.n)]);
    std::copy_n(&x[10 * std::size_t(s.n)], s.n, &x[11 * std::size_t(s.n)]);
  }
  return x;
}

class RouteSwitch : public ::testing::TestWithParam<Shape> {};

// Eigenvalues agree with the covariance route to 1e-13 of the largest; the
// loadings are orthonormal (1e-13) and span the same eigenspaces: for each
// group of eigenvalues closer than 1e-9 of the largest (repeated ones, the
// null space), the projector onto the group agrees within 1e-13 times the
// largest eigenvalue over the gap to the next group, the conditioning of an
// eigenspace. Scores agree to 1e-12 of their scale once projected the same
// way (T_g V_g'), and the figures that do not depend on the basis of a group
// to 1e-12: the cumulative shares at each group's end, and the score means
// (1e-12 times the conditioning above) and standard deviations of
// components alone in their group. The
// covariance matrix is the same, bit for bit.
TEST_P(RouteSwitch, AgreesWithTheCovarianceSolver) {
  const Shape& s = GetParam();
  const std::int32_t n = s.n, p = s.p;
  const std::vector<double> x = Table(s);
  Outputs r(n, p);
  Call(x, n, p, r);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.nComp, n > p ? p : n - 1);
  const Reference ref = CovarianceRoute(x, n, p);

  std::vector<double> s2(std::size_t(p) * p), means(p);
  SSPMat(x.data(), n, p, n, p, s2.data(), means.data());
  for (std::size_t k = 0; k < s2.size(); ++k) {
    ASSERT_EQ(r.cov[k], s2[k] / (n - 1)) << k;
  }

  const double top = ref.eig[0];
  for (std::int32_t k = 0; k < p; ++k) EXPECT_NEAR(r.eig[k], ref.eig[k], 1e-13 * top) << k;
  EXPECT_LT(sarstat_test::Orthogonality(r.v, p, p), 1e-13);

  double scoreScale = 0.0;
  for (double t : ref.scores) scoreScale = std::max(scoreScale, std::fabs(t));
  // Groups of eigenvalues by the reference.
  std::int32_t g0 = 0;
  while (g0 < p) {
    std::int32_t g1 = g0 + 1;
    while (g1 < p && ref.eig[g1 - 1] - ref.eig[g1] < 1e-9 * top) ++g1;
    const double above = g0 > 0 ? ref.eig[g0 - 1] - ref.eig[g0] : top;
    const double below = g1 < p ? ref.eig[g1 - 1] - ref.eig[g1] : top;
    const double gap = std::min(above, below);
    const std::string where =
        std::string(s.name) + ", components " + std::to_string(g0 + 1) + ".." + std::to_string(g1);
    double projector = 0.0, projected = 0.0;
    for (std::int32_t a = 0; a < p; ++a) {
      for (std::int32_t b = 0; b < p; ++b) {
        double got = 0.0, want = 0.0;
        for (std::int32_t k = g0; k < g1; ++k) {
          got += r.v[std::size_t(k) * p + a] * r.v[std::size_t(k) * p + b];
          want += ref.v[std::size_t(k) * p + a] * ref.v[std::size_t(k) * p + b];
        }
        projector = std::max(projector, std::fabs(got - want));
      }
      for (std::int32_t i = 0; i < n; ++i) {
        double got = 0.0, want = 0.0;
        for (std::int32_t k = g0; k < g1; ++k) {
          got += r.scores[std::size_t(k) * n + i] * r.v[std::size_t(k) * p + a];
          want += ref.scores[std::size_t(k) * n + i] * ref.v[std::size_t(k) * p + a];
        }
        projected = std::max(projected, std::fabs(got - want));
      }
    }
    EXPECT_LT(projector, 1e-13 * top / gap) << where;
    // A loading within its conditioning moves its scores' mean (the column
    // means times the loading) as much.
    const double conditioning = std::max(1.0, 1e-1 * top / gap);
    EXPECT_LT(projected, 1e-12 * scoreScale * conditioning) << where;
    for (std::int32_t a = 0; a < p; ++a) {
      double want = 0.0;
      for (std::int32_t k = 0; k < g1; ++k) {
        want = std::min(
            1.0, want + ref.v[std::size_t(k) * p + a] * ref.v[std::size_t(k) * p + a] * ref.eig[k]);
      }
      EXPECT_NEAR(r.share[std::size_t(g1 - 1) * p + a], want, 1e-12) << where << ", variable " << a;
    }
    if (g1 == g0 + 1 && ref.eig[g0] > 1e-9 * top) {
      const double sign = r.v[std::size_t(g0) * p] * ref.v[std::size_t(g0) * p] < 0 ? -1.0 : 1.0;
      double sd = 0.0;
      for (std::int32_t i = 0; i < n; ++i) {
        const double t = ref.scores[std::size_t(g0) * n + i];
        sd += t * t;
      }
      EXPECT_NEAR(
          sign * r.mean[g0],
          [&] {
            double m = 0.0;
            for (std::int32_t i = 0; i < n; ++i) m += ref.scores[std::size_t(g0) * n + i];
            return m / n;
          }(),
          1e-12 * scoreScale * conditioning)
          << where;
      EXPECT_NEAR(r.sd[g0] * r.sd[g0], ref.eig[g0], 1e-12 * top) << where;
    }
    g0 = g1;
  }
  // Components beyond the rank have scores that are constant up to rounding.
  for (std::int32_t k = 0; k < p; ++k) {
    if (ref.eig[k] > 1e-9 * top) continue;
    EXPECT_TRUE(r.sd[k] < 1e-12 * scoreScale || r.sd[k] == 1.0) << s.name << ", " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RouteSwitch,
                         ::testing::Values(Shape{"FewRows", 6, 20, 8, 0.3, false},
                                           Shape{"OneRowLessThanColumns", 19, 20, 8, 0.3, false},
                                           Shape{"SquareTable", 20, 20, 8, 0.3, false},
                                           Shape{"OneRowMore", 21, 20, 8, 0.3, false},
                                           Shape{"TwoRows", 2, 9, 3, 0.3, false},
                                           Shape{"WideAcrossPanels", 70, 90, 12, 0.1, false},
                                           Shape{"RankDeficientWide", 12, 30, 4, 0.0, false},
                                           Shape{"RankDeficientTall", 40, 15, 4, 0.0, false},
                                           Shape{"DuplicatedColumnsWide", 15, 25, 10, 0.2, true},
                                           Shape{"DuplicatedColumnsTall", 30, 14, 10, 0.2, true}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return std::string(info.param.name);
                         });

// The wide route obtains its storage before writing anything: a failure of
// any of its allocations gives status 5 and leaves every output as it was.
TEST(PCAnalWideRoute, AllocationFailureGivesStatusFiveAndWritesNothing) {
  const Shape s{"wide", 5, 11, 3, 0.3, false};
  const std::vector<double> x = Table(s);
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] { return Outputs(s.n, s.p); },
      [&](Outputs& r) {
        Call(x, s.n, s.p, r);
        return r.status;
      },
      [](const Outputs& r, long k) {
        EXPECT_EQ(r.nComp, -777) << k;
        for (const auto* v : {&r.eig, &r.v, &r.cov, &r.share, &r.scores, &r.mean, &r.sd}) {
          EXPECT_TRUE(std::all_of(v->begin(), v->end(), [](double e) { return e == -777.0; })) << k;
        }
      });
}

}  // namespace

namespace {

// A wide table with one variable of spread 1 (0.5, 1.5, 2.5: centred
// exactly) and five of values near `tiny`: the centred second sample is
// (0, tiny, ..., tiny), and once the first reflection has acted its column
// holds nothing but such values. Near 1e-160 their squares are subnormal;
// the reflector's norm is then taken at a scale of its own (from the plain
// sum of squares V'V - I came out at 9e-4). Near 1e-310 the values are
// subnormal themselves: the scale is taken from the whole column, so that
// the first sample's -1 does not overflow at it (a scale from the tail alone
// made every result NaN), and tau and v are formed at that scale, only beta
// going back to the column's own.
TEST(PCAnalWideRoute, ReflectorsOfColumnsNearTheUnderflowStayOrthogonal) {
  const std::int32_t n = 3, p = 6;
  for (const double tiny : {1e-160, 1e-310}) {
    std::vector<double> x(std::size_t(n) * p);
    for (std::int32_t i = 0; i < n; ++i) x[i] = 0.5 + i;
    for (std::int32_t j = 1; j < p; ++j) {
      for (std::int32_t i = 0; i < n; ++i) {
        x[std::size_t(j) * n + i] = tiny * std::sin(1.0 + i + 3.7 * j);
      }
    }
    Outputs r(n, p);
    Call(x, n, p, r);
    ASSERT_EQ(r.status, 0) << tiny;
    EXPECT_LT(sarstat_test::Orthogonality(r.v, p, p), 1e-13) << tiny;
    const Reference ref = CovarianceRoute(x, n, p);
    for (std::int32_t k = 0; k < p; ++k) {
      EXPECT_NEAR(r.eig[k], ref.eig[k], 1e-13 * ref.eig[0]) << tiny << ", " << k;
    }
    // The leading loading is the first variable's direction, up to sign.
    const double sign = r.v[0] * ref.v[0] < 0 ? -1.0 : 1.0;
    for (std::int32_t j = 0; j < p; ++j) {
      EXPECT_NEAR(sign * r.v[j], ref.v[j], 1e-13) << tiny << ", " << j;
    }
  }
}

}  // namespace

namespace {

// When the n x n eigenproblem of the wide route does not converge, the
// status names its eigenvalue (1..n), the covariance matrix is complete,
// the eigenvalues beyond n are 0 and the loadings orthonormal (the partial
// result of the n x n problem completed by the null space), and nComp,
// the shares and the score figures are not written.
TEST(PCAnalWideRoute, NonConvergenceNamesTheEigenvalueOfTheSmallProblem) {
  const Shape s{"wide", 6, 15, 4, 0.3, false};
  const std::vector<double> x = Table(s);
  sarstat::engine::test_hooks::tql2IterationLimit = 0;
  Outputs r(s.n, s.p);
  Call(x, s.n, s.p, r);
  sarstat::engine::test_hooks::tql2IterationLimit = sarstat::engine::kTql2IterationLimit;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.nComp, -777);
  std::vector<double> cov(std::size_t(s.p) * s.p), means(s.p);
  SSPMat(x.data(), s.n, s.p, s.n, s.p, cov.data(), means.data());
  for (std::size_t k = 0; k < cov.size(); ++k) EXPECT_EQ(r.cov[k], cov[k] / (s.n - 1)) << k;
  for (std::int32_t k = s.n; k < s.p; ++k) EXPECT_EQ(r.eig[k], 0.0) << k;
  EXPECT_LT(sarstat_test::Orthogonality(r.v, s.p, s.p), 1e-13);
  for (const auto* v : {&r.share, &r.scores, &r.mean, &r.sd}) {
    EXPECT_TRUE(std::all_of(v->begin(), v->end(), [](double e) { return e == -777.0; }));
  }
}

}  // namespace
