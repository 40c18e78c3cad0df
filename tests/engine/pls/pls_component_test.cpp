// The NIPALS component step, the deflation and the prediction chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/common/thresholds.hpp"
#include "engine/pls/pls_component.hpp"
#include "engine/pls/pls_prediction.hpp"
#include "engine_harness.hpp"

namespace {

using sarstat::engine::kPlsPassLimit;
using sarstat::engine::kPlsStatusNoConvergence;
using sarstat::engine::MakeWork;
using sarstat::engine::PlsCmp;
using sarstat::engine::PlsCmpDeflate;
using sarstat::engine::PlsCmpWork;
using sarstat::engine::PlsCoefficients;
using sarstat::engine::PlsDeflate;
using sarstat::engine::PlsPrd;

constexpr double kUnset = -777.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Lowers the pass limit of PlsCmp for the life of the object.
class PassLimit {
 public:
  explicit PassLimit(std::int32_t limit) { sarstat::engine::test_hooks::plsPassLimit = limit; }
  ~PassLimit() { sarstat::engine::test_hooks::plsPassLimit = 0; }
  PassLimit(const PassLimit&) = delete;
  PassLimit& operator=(const PassLimit&) = delete;
};

// One component of an n x (p + m) table, the outputs filled with kUnset.
struct Component {
  Component(std::int32_t n, std::int32_t p, std::int32_t m)
      : n(n), p(p), m(m), t(n, kUnset), w(p, kUnset), loadings(p, kUnset), q(m, kUnset) {}
  std::int32_t Extract(const std::vector<double>& table) {
    const std::int32_t l = p + m;
    PlsCmp(table.data(), n, l, p, m, t.data(), w.data(), loadings.data(), q.data(), b, status);
    return status;
  }
  std::int32_t n, p, m;
  std::vector<double> t, w, loadings, q;
  double b = kUnset;
  std::int32_t status = -777;
};

double Dot(const std::vector<double>& x, const std::vector<double>& y) {
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) s += x[i] * y[i];
  return s;
}

// Five compounds, three descriptors and a response (inexact values).
const std::vector<double> kFive = {0.31,    -1.2, 0.77,  0.05, 0.07,    // x1
                                   1.0 / 3, 0.9,  -0.41, -0.6, -0.223,  // x2
                                   -0.5,    0.25, 0.1,   0.35, -0.2,    // x3
                                   0.83,    -1.1, 0.6,   0.21, -0.54};  // y

// What every component satisfies: unit loadings, t = X w, w of length g =
// the loadings' length before scaling, and b = t'u / t't.
TEST(PlsCmp, OneResponseGivesAUnitLoadingAndScoresThatAreXTimesTheWeights) {
  Component c(5, 3, 1);
  ASSERT_EQ(c.Extract(kFive), 0);
  EXPECT_NEAR(Dot(c.loadings, c.loadings), 1.0, 1e-15);
  for (std::int32_t i = 0; i < 5; ++i) {
    double xw = 0.0;
    for (std::int32_t j = 0; j < 3; ++j) xw += kFive[j * 5 + i] * c.w[j];
    EXPECT_NEAR(c.t[i], xw, 1e-15) << i;
  }
  // One response: q = +-1 and u = +-y, so b = q t'y / t't.
  ASSERT_NEAR(std::fabs(c.q[0]), 1.0, 1e-15);
  const std::vector<double> y(kFive.begin() + 15, kFive.end());
  EXPECT_NEAR(c.b, c.q[0] * Dot(c.t, y) / Dot(c.t, c.t), 1e-15);
  // The weights point along X'y.
  double xy[3];
  for (std::int32_t j = 0; j < 3; ++j) {
    xy[j] = 0.0;
    for (std::int32_t i = 0; i < 5; ++i) xy[j] += kFive[j * 5 + i] * kFive[15 + i];
  }
  const double ratio = c.w[0] / xy[0];
  for (std::int32_t j = 1; j < 3; ++j) EXPECT_NEAR(c.w[j], ratio * xy[j], 1e-15) << j;
}

// Rows that take no part in the fit are zero: they get scores of 0 and
// change nothing else (up to the order of the sums).
TEST(PlsCmp, ZeroRowsGetZeroScoresAndChangeNothingElse) {
  Component plain(5, 3, 1);
  ASSERT_EQ(plain.Extract(kFive), 0);
  // The same compounds with zero rows at positions 1 and 4 of 7.
  std::vector<double> padded;
  for (std::int32_t col = 0; col < 4; ++col) {
    const double* v = &kFive[col * 5];
    for (double x : {0.0, v[0], v[1], v[2], 0.0, v[3], v[4]}) padded.push_back(x);
  }
  Component c(7, 3, 1);
  ASSERT_EQ(c.Extract(padded), 0);
  EXPECT_EQ(c.t[0], 0.0);
  EXPECT_EQ(c.t[4], 0.0);
  const std::int32_t row[5] = {1, 2, 3, 5, 6};
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_NEAR(c.t[row[i]], plain.t[i], 1e-15) << i;
  for (std::int32_t j = 0; j < 3; ++j) {
    EXPECT_NEAR(c.w[j], plain.w[j], 1e-15) << j;
    EXPECT_NEAR(c.loadings[j], plain.loadings[j], 1e-15) << j;
  }
  EXPECT_NEAR(c.b, plain.b, 1e-15);
  EXPECT_EQ(c.q[0], plain.q[0]);
}

// A first response of zeros: every divisor is guarded, so the weights,
// scores, loadings and b are 0 rather than 0/0, and with two responses the
// second pass starts from u = 0 again and ends the iteration.
TEST(PlsCmp, AZeroFirstResponseGivesAZeroComponent) {
  for (const std::int32_t m : {1, 2}) {
    std::vector<double> table(kFive.begin(), kFive.begin() + 15);
    for (std::int32_t c = 0; c < m; ++c) {
      for (std::int32_t i = 0; i < 5; ++i) table.push_back(c == 0 ? 0.0 : kFive[15 + i]);
    }
    Component c(5, 3, m);
    ASSERT_EQ(c.Extract(table), 0) << m;
    for (double v : c.t) EXPECT_EQ(v, 0.0) << m;
    for (double v : c.w) EXPECT_EQ(v, 0.0) << m;
    for (double v : c.loadings) EXPECT_EQ(v, 0.0) << m;
    for (double v : c.q) EXPECT_EQ(v, 0.0) << m;
    EXPECT_EQ(c.b, 0.0) << m;
  }
}

TEST(PlsCmp, TwoIdenticalResponsesShareTheirLoadingEqually) {
  std::vector<double> table = kFive;
  table.insert(table.end(), kFive.begin() + 15, kFive.end());
  Component c(5, 3, 2);
  ASSERT_EQ(c.Extract(table), 0);
  EXPECT_NEAR(std::fabs(c.q[0]), std::sqrt(0.5), 1e-15);
  EXPECT_EQ(c.q[0], c.q[1]);
}

// The response loadings are normalised only when their length exceeds the
// single-precision 1.0e-10, widened: 1.000000013351432e-10, not 1e-10. With
// one predictor and y = c x, q = +-c before normalisation.
TEST(PlsCmp, ResponseLoadingsShorterThanTheWidenedFloatThresholdStayAsTheyAre) {
  const std::vector<double> x = {0.3, -0.7, 0.4};
  const struct {
    double c;
    bool normalised;
  } cases[] = {
      {1.000000005e-10, false},  // above 1e-10 in double, below the widened float
      {1.00000002e-10, true},
      {0.5e-10, false},
      {0.37, true},
  };
  for (const auto& k : cases) {
    std::vector<double> table = x;
    for (double v : x) table.push_back(k.c * v);
    Component c(3, 1, 1);
    ASSERT_EQ(c.Extract(table), 0) << k.c;
    if (k.normalised) {
      EXPECT_EQ(std::fabs(c.q[0]), 1.0) << k.c;
    } else {
      EXPECT_NEAR(std::fabs(c.q[0]), k.c, 1e-15 * k.c) << k.c;
    }
  }
}

// Two predictors and two responses arranged so that the iteration is the
// power method on Y Y' with the given ratio of its eigenvalues: u settles
// by a factor `ratio` a pass.
std::vector<double> SlowTable(double ratio) {
  const double r = std::sqrt(ratio), c = std::cos(0.52), s = std::sin(0.52);
  // X = I; Y = R diag(1, r) R' with R the rotation by 0.52 radians.
  return {1.0,
          0.0,
          0.0,
          1.0,
          c * c + r * s * s,
          c * s - r * c * s,
          c * s - r * c * s,
          s * s + r * c * c};
}

TEST(PlsCmp, StopsWithStatusTwoAtTheThousandthPass) {
  // 0.995^999 is about 7e-3: far from 1e-6 when the limit is reached.
  Component slow(2, 2, 2);
  EXPECT_EQ(slow.Extract(SlowTable(0.995)), kPlsStatusNoConvergence);
  // t, w, q hold the last pass; p and b are not written.
  for (double v : slow.t) EXPECT_NE(v, kUnset);
  for (double v : slow.w) EXPECT_NE(v, kUnset);
  for (double v : slow.q) EXPECT_NE(v, kUnset);
  for (double v : slow.loadings) EXPECT_EQ(v, kUnset);
  EXPECT_EQ(slow.b, kUnset);
  // 0.98^k falls below 1e-6 well within the limit.
  Component fast(2, 2, 2);
  EXPECT_EQ(fast.Extract(SlowTable(0.98)), 0);
  EXPECT_EQ(kPlsPassLimit, 1000);
}

// Identical responses converge at pass 2 (u does not move): with the limit at
// 2 the limit wins, since it is tested first; at 3 the iteration converges.
TEST(PlsCmp, ThePassLimitIsTestedBeforeConvergence) {
  std::vector<double> table = kFive;
  table.insert(table.end(), kFive.begin() + 15, kFive.end());
  {
    PassLimit limit(2);
    Component c(5, 3, 2);
    EXPECT_EQ(c.Extract(table), kPlsStatusNoConvergence);
  }
  {
    PassLimit limit(3);
    Component c(5, 3, 2);
    EXPECT_EQ(c.Extract(table), 0);
  }
}

// A NaN in the responses makes the scores NaN; a NaN difference does not
// count as a move, so the iteration still ends.
TEST(PlsCmp, ANaNResponseStillEndsTheIteration) {
  std::vector<double> table = kFive;
  table.insert(table.end(), kFive.begin() + 15, kFive.end());
  table[21] = kNaN;
  Component c(5, 3, 2);
  EXPECT_EQ(c.Extract(table), 0);
  EXPECT_TRUE(std::isnan(c.b));
}

TEST(PlsCmp, AllocationFailureGivesStatusFiveAndWritesNothing) {
  sarstat_test::ExpectStatusFiveAtEveryAllocation([] { return Component(5, 3, 1); },
                                                  [](Component& c) { return c.Extract(kFive); },
                                                  [](const Component& c, long k) {
                                                    for (double v : c.t) EXPECT_EQ(v, kUnset) << k;
                                                    for (double v : c.w) EXPECT_EQ(v, kUnset) << k;
                                                    EXPECT_EQ(c.b, kUnset) << k;
                                                  });
}

// The deflation hands the next component the cross-products it starts from;
// the component is then the same, to the bit, as one formed without them.
TEST(PlsDeflate, TheCarriedStartGivesTheSameNextComponent) {
  for (const std::int32_t m : {1, 2}) {
    std::vector<double> table = kFive;
    if (m == 2) table.insert(table.end(), {0.4, 0.1, -0.9, 0.22, 0.5});
    Component first(5, 3, m);
    ASSERT_EQ(first.Extract(table), 0);
    auto carried = MakeWork<PlsCmpWork>(first.status, 5, 3);
    ASSERT_TRUE(carried);
    PlsDeflate(table.data(), 5, 3, m, first.t.data(), first.loadings.data(), first.q.data(),
               first.b, &*carried);
    ASSERT_TRUE(carried->startReady);

    Component fresh(5, 3, m), reused(5, 3, m);
    ASSERT_EQ(fresh.Extract(table), 0);
    PlsCmp(table.data(), 5, 3 + m, 3, m, reused.t.data(), reused.w.data(), reused.loadings.data(),
           reused.q.data(), reused.b, reused.status, *carried);
    ASSERT_EQ(reused.status, 0);
    EXPECT_FALSE(carried->startReady);
    EXPECT_EQ(reused.t, fresh.t) << m;
    EXPECT_EQ(reused.w, fresh.w) << m;
    EXPECT_EQ(reused.loadings, fresh.loadings) << m;
    EXPECT_EQ(reused.q, fresh.q) << m;
    EXPECT_EQ(reused.b, fresh.b) << m;
  }
}

// The largest |a(i) - b(i)| against the largest |b(i)| (or 1 when b is 0).
double RelativeDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double diff = 0.0, scale = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    diff = std::max(diff, std::fabs(a[i] - b[i]));
    scale = std::max(scale, std::fabs(b[i]));
  }
  return diff / (scale == 0.0 ? 1.0 : scale);
}

// Extracting and removing the components in one go gives, component after
// component, what PlsCmp and PlsDeflate give, and the same deflated table;
// the last call (no component follows) leaves the table alone. The sizes
// put rows in whole blocks of partial sums and in a remainder, and
// predictors in blocks of four and a remainder; one response takes the
// one-sweep form, two the general one. The sums are formed in another
// order, so the figures agree to rounding (1e-13 relative, three
// components deep).
TEST(PlsCmpDeflate, GivesTheComponentsAndTablesOfPlsCmpAndPlsDeflate) {
  struct Case {
    std::int32_t n, p, m;
    bool zeroResponse;
  };
  const Case cases[] = {{13, 6, 1, false}, {8, 4, 1, false},  {3, 1, 1, false},
                        {21, 9, 1, false}, {13, 6, 2, false}, {7, 5, 1, true}};
  constexpr std::int32_t kComponents = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " x " << c.p << ", " << c.m << " responses");
    const std::int32_t l = c.p + c.m;
    std::vector<double> table(static_cast<std::size_t>(c.n) * l);
    for (std::int32_t i = 0; i < c.n; ++i) {
      double y = 0.0;
      for (std::int32_t j = 0; j < c.p; ++j) {
        const double x = std::sin(0.7 * i + 1.3 * j) + 0.1 * i / (j + 3.0);
        table[static_cast<std::size_t>(j) * c.n + i] = x;
        y += x / (j + 1.5);
      }
      for (std::int32_t r = 0; r < c.m; ++r) {
        const double v = c.zeroResponse ? 0.0 : y + 0.3 * std::cos(2.1 * i + r);
        table[static_cast<std::size_t>(c.p + r) * c.n + i] = v;
      }
    }
    std::vector<double> reference = table;
    Component fused(c.n, c.p, c.m), plain(c.n, c.p, c.m);
    std::int32_t status = 0;
    auto fusedWork = MakeWork<PlsCmpWork>(status, c.n, c.p);
    auto plainWork = MakeWork<PlsCmpWork>(status, c.n, c.p);
    ASSERT_TRUE(fusedWork && plainWork);
    for (std::int32_t k = 1; k <= kComponents; ++k) {
      SCOPED_TRACE(k);
      const bool more = k < kComponents;
      const std::vector<double> before = table;
      PlsCmpDeflate(table.data(), c.n, l, c.p, c.m, fused.t.data(), fused.w.data(),
                    fused.loadings.data(), fused.q.data(), fused.b, fused.status, *fusedWork, more);
      PlsCmp(reference.data(), c.n, l, c.p, c.m, plain.t.data(), plain.w.data(),
             plain.loadings.data(), plain.q.data(), plain.b, plain.status, *plainWork);
      ASSERT_EQ(fused.status, 0);
      ASSERT_EQ(plain.status, 0);
      EXPECT_LE(RelativeDifference(fused.t, plain.t), 1e-13);
      EXPECT_LE(RelativeDifference(fused.w, plain.w), 1e-13);
      EXPECT_LE(RelativeDifference(fused.loadings, plain.loadings), 1e-13);
      EXPECT_LE(RelativeDifference(fused.q, plain.q), 1e-13);
      EXPECT_NEAR(fused.b, plain.b, 1e-13 * std::max(1.0, std::fabs(plain.b)));
      if (!more) {
        EXPECT_EQ(table, before);
        break;
      }
      PlsDeflate(reference.data(), c.n, c.p, c.m, plain.t.data(), plain.loadings.data(),
                 plain.q.data(), plain.b, nullptr);
      EXPECT_LE(RelativeDifference(table, reference), 1e-13);
    }
  }
}

// A chain of three components over four predictors and two responses, with
// inexact values (any chain will do: the relations below are algebra).
struct Chain {
  static constexpr std::int32_t p = 4, k = 3, m = 2;
  std::vector<double> w = {0.5, -0.3, 0.7, 0.1, 0.2, 0.6, -0.1, 0.4, -0.35, 0.15, 0.45, 0.8};
  std::vector<double> loadings = {0.45, -0.25, 0.75, 0.2,  0.3,  0.55,
                                  0.05, 0.5,   -0.3, 0.25, 0.35, 0.7};
  std::vector<double> q = {0.9, 1.0 / 3, -0.2, 0.4, -0.7, 0.61};  // K x M
  std::vector<double> b = {1.7, 0.45, 0.123};
};

// The prediction chain for one x, its deflated copies in a P x K buffer with
// room for one column more, which must stay untouched.
struct Prediction {
  Prediction(const Chain& c, const std::vector<double>& x, std::int32_t n, std::int32_t k,
             std::int32_t m)
      : xw(static_cast<std::size_t>(c.p) * (k + 1), kUnset), part(n, kUnset), cum(n, kUnset) {
    std::copy(x.begin(), x.end(), xw.begin());
    PlsPrd(xw.data(), n, c.p, k, &c.q[static_cast<std::size_t>(m) * c.k], c.b.data(), c.w.data(),
           c.loadings.data(), part.data(), cum.data());
  }
  bool ColumnUntouched(std::int32_t col) const {
    for (std::int32_t j = 0; j < 4; ++j) {
      if (xw[col * 4 + j] != kUnset) return false;
    }
    return true;
  }
  std::vector<double> xw, part, cum;
};

TEST(PlsPrd, OneComponentScoresXOnTheFirstWeights) {
  const Chain c;
  const std::vector<double> x = {0.2, -1.1, 0.35, 0.8};
  const double s = Dot(x, {c.w.begin(), c.w.begin() + 4});
  // With K = 1 no deflated copy is written.
  const Prediction one(c, x, 1, 1, 0);
  EXPECT_NEAR(one.cum[0], c.b[0] * c.q[0] * s, 1e-15);
  EXPECT_EQ(one.part[0], one.cum[0]);
  EXPECT_TRUE(one.ColumnUntouched(1));
  EXPECT_EQ(std::vector<double>(one.xw.begin(), one.xw.begin() + 4), x);
  // With K = 3 and n = 1, column 2 holds x deflated by component 1, column 3
  // is not reached.
  const Prediction first(c, x, 1, 3, 1);
  for (std::int32_t j = 0; j < 4; ++j) {
    EXPECT_NEAR(first.xw[4 + j], x[j] - s * c.loadings[j], 1e-15) << j;
  }
  EXPECT_TRUE(first.ColumnUntouched(2));
}

TEST(PlsPrd, RunningSumsAddThePartsAndLeaveColumnOne) {
  const Chain c;
  const std::vector<double> x = {0.2, -1.1, 0.35, 0.8};
  const Prediction all(c, x, 3, 3, 1);
  EXPECT_EQ(std::vector<double>(all.xw.begin(), all.xw.begin() + 4), x);
  EXPECT_EQ(all.cum[0], all.part[0]);
  EXPECT_EQ(all.cum[1], all.part[0] + all.part[1]);
  EXPECT_EQ(all.cum[2], all.cum[1] + all.part[2]);
  EXPECT_TRUE(all.ColumnUntouched(3));  // K columns: no copy beyond the last
}

// The coefficients are the chain applied to each unit vector.
TEST(PlsCoefficients, AreTheChainsPredictionsOfTheUnitVectors) {
  const Chain c;
  std::vector<double> coef(static_cast<std::size_t>(c.p) * c.k * c.m, kUnset);
  std::vector<double> scores(static_cast<std::size_t>(c.p) * c.k, kUnset);
  PlsCoefficients(c.w.data(), c.loadings.data(), c.b.data(), c.q.data(), c.p, c.k, c.m, coef.data(),
                  scores.data());
  for (std::int32_t m = 0; m < c.m; ++m) {
    for (std::int32_t j = 0; j < c.p; ++j) {
      std::vector<double> e(4, 0.0);
      e[j] = 1.0;
      const Prediction unit(c, e, c.k, c.k, m);
      for (std::int32_t k = 0; k < c.k; ++k) {
        EXPECT_NEAR(coef[(m * c.k + k) * c.p + j], unit.cum[k], 1e-15)
            << "predictor " << j << ", component " << k << ", response " << m;
      }
    }
  }
}

}  // namespace
