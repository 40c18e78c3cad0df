// The regression's routines on their own: the tie rules and limits of the
// entry and removal tests, the intercept-only fit, a singular fit, the
// collinearity filter, and status 5 from the forms that obtain their own
// storage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/common/sspmat.hpp"
#include "engine/common/thresholds.hpp"
#include "engine/mlr/correlation.hpp"
#include "engine/mlr/regression_fit.hpp"
#include "engine/mlr/stepwise.hpp"
#include "engine_harness.hpp"

namespace {

using namespace sarstat::engine;
using ::testing::ElementsAre;

constexpr double kUnset = -777.0;
constexpr std::int32_t kUnsetI = -777;

// Six samples: descriptors 1..3 and y in column 4, with their cross-products.
struct Table {
  static constexpr std::int32_t n = 6, p = 4;
  std::vector<double> x = {0.3,  1.7,  2.2,  0.9,  1.1,     2.8,    // descriptor 1
                           0.52, 0.1,  0.91, 0.25, 0.7,     0.13,   // descriptor 2
                           0.11, 0.95, 0.42, 0.38, 1.0 / 3, 0.64,   // descriptor 3
                           1.21, 2.93, 3.07, 2.38, 2.61,    3.87};  // y
  std::vector<double> W = std::vector<double>(p * p), means = std::vector<double>(p),
                      corr = std::vector<double>(p * p);
  Table() { Refresh(); }
  void Refresh() {
    SSPMat(x.data(), n, p, n, p, W.data(), means.data());
    std::vector<double> diag(p);
    CorrelationMatrix(W.data(), p, corr.data(), diag.data());
  }
};

// The outputs of one RegFit call, unset beforehand.
struct FitOutputs {
  std::vector<double> S = std::vector<double>(16, kUnset), b = std::vector<double>(3, kUnset),
                      t = std::vector<double>(4, kUnset);
  std::vector<std::int32_t> inList = std::vector<std::int32_t>(4, kUnsetI),
                            outList = std::vector<std::int32_t>(4, kUnsetI);
  double b0 = kUnset;
  std::int32_t enter = kUnsetI, remove = kUnsetI, status = kUnsetI;
  float F = -777.0f, s = -777.0f;
};

std::int32_t Fit(const Table& d, const std::vector<std::int32_t>& flags, FitOutputs& o,
                 float maxCorr = 0.9f) {
  const std::int32_t yCol = 4;
  RegFit(d.x.data(), d.n, d.p, d.n, yCol, flags.data(), d.W.data(), d.means.data(), o.S.data(),
         d.corr.data(), maxCorr, o.b.data(), o.b0, o.enter, o.remove, o.t.data(), o.F, o.s,
         o.status, o.inList.data(), o.outList.data());
  return o.status;
}

// The intercept-only model: b0 is the mean of y, every residual y - mean,
// so SSE is SYY up to rounding and F (the k = 0 rule) is rounding of 0; s is
// the standard deviation of y; nothing to remove.
TEST(RegFit, EmptyModelIsTheMeanOfY) {
  const Table d;
  FitOutputs o;
  ASSERT_EQ(Fit(d, {0, 0, 0}, o), 0);
  EXPECT_EQ(o.b0, d.means[3]);
  EXPECT_EQ(o.remove, 0);
  EXPECT_GT(o.enter, 0);
  EXPECT_NEAR(o.F, 0.0f, 1e-12f);
  EXPECT_FLOAT_EQ(o.s, static_cast<float>(std::sqrt(d.W[15] / (d.n - 1))));
  EXPECT_THAT(o.inList, ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(o.outList, ElementsAre(1, 2, 3, 0));
}

// Two flagged descriptors with the same column: the block is singular, and
// nothing but the lists and S is written.
TEST(RegFit, SingularBlockGivesStatusOneAndWritesNoResult) {
  Table d;
  for (int i = 0; i < d.n; ++i) d.x[d.n + i] = d.x[i];
  d.Refresh();
  FitOutputs o;
  EXPECT_EQ(Fit(d, {1, 1, 0}, o, 1.5f), 1);
  EXPECT_EQ(o.b0, kUnset);
  EXPECT_THAT(o.b, ElementsAre(kUnset, kUnset, kUnset));
  EXPECT_THAT(o.t, ElementsAre(kUnset, kUnset, kUnset, kUnset));
  EXPECT_EQ(o.enter, kUnsetI);
  EXPECT_EQ(o.remove, kUnsetI);
  EXPECT_EQ(o.F, -777.0f);
  EXPECT_THAT(o.inList, ElementsAre(1, 2, 0, 0));
}

// The collinearity limit is maxCorr + 1e-5 in single precision: a candidate
// whose correlation with a model descriptor is exactly the limit is still
// considered, one just above it is skipped. Here candidate 3 would win, and
// a correlation just above the limit hands the entry to candidate 2.
TEST(EntCnd, CorrelationAtTheLimitIsConsideredAndAboveItSkipped) {
  const Table d;
  FitOutputs o;
  ASSERT_EQ(Fit(d, {1, 0, 0}, o), 0);
  ASSERT_EQ(o.enter, 3);
  const float maxCorr = 0.5f;
  const double limit = CollinearityLimit(maxCorr);
  std::vector<double> corr = d.corr, e(d.n);
  for (int i = 0; i < d.n; ++i) e[i] = d.x[3 * d.n + i] - (o.b0 + o.b[0] * d.x[i]);
  double sse = 0.0, sum = 0.0;
  for (double v : e) {
    sse += v * v;
    sum += v;
  }
  const double meanE = sum / d.n;
  const std::int32_t in[1] = {1}, out[2] = {2, 3};
  for (const auto& [c13, want] : {std::pair{limit, 3}, std::pair{std::nextafter(limit, 2.0), 2}}) {
    corr[0 * 4 + 2] = corr[2 * 4 + 0] = c13;   // corr(1, 3)
    corr[0 * 4 + 1] = corr[1 * 4 + 0] = 0.25;  // corr(1, 2)
    std::int32_t enter = kUnsetI, status = kUnsetI;
    EntCnd(d.x.data(), d.n, d.p, d.n, 2, out, e.data(), 1, in, d.W.data(), o.S.data(), corr.data(),
           maxCorr, d.means.data(), sse, meanE, enter, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(enter, want) << c13;
  }
}

// Two model descriptors with the same smallest t^2: the later in the list is
// the one to remove. With s^2 = 0.75 / 3 = 0.25, b = (1, 2) and the inverse's
// diagonal (1, 4) both t values are exactly 2.
TEST(RemCnd, EqualSmallestTLetsTheLaterOneGo) {
  const std::int32_t in[2] = {2, 3};
  const double b[2] = {1.0, 2.0};
  const double S[4] = {1.0, 0.3, 0.3, 4.0};
  double t[3] = {kUnset, kUnset, kUnset};
  std::int32_t remove = kUnsetI;
  RemCnd(0.75, 2, in, 6, b, 2, S, t, remove);
  EXPECT_EQ(remove, 3);
  EXPECT_THAT(t, ElementsAre(kUnset, 2.0, 2.0));
  RemCnd(0.75, 0, in, 6, b, 2, S, t, remove);
  EXPECT_EQ(remove, 0);
}

// corr(1, 2) = corr(2, 3) = 0.95 and corr(1, 3) = 0.5 with maxCorr 0.9:
// descriptor 1 drops 2, and 2, dropped, drops nothing, so 3 stays.
TEST(ColFlt, EachKeptDescriptorDropsTheLaterOnesCollinearWithIt) {
  const double corr[9] = {1, 0.95, 0.5, 0.95, 1, 0.95, 0.5, 0.95, 1};
  std::int32_t flags[3] = {1, 1, 1};
  ColFlt(0.9f, corr, 3, 3, flags);
  EXPECT_THAT(flags, ElementsAre(1, 0, 1));
  std::int32_t some[3] = {0, 1, 1};  // descriptor 1 is out: it drops nothing
  ColFlt(0.9f, corr, 3, 3, some);
  EXPECT_THAT(some, ElementsAre(0, 1, 0));
}

// The correlation matrix, whole or a column at a time, with and without a
// column that has no spread: the same values bit for bit, symmetric, with a
// diagonal of 1 and the raw cross-products (0) where a column is constant.
TEST(CorrelationColumns, GiveTheMatrixColumnsBitForBit) {
  for (const bool constant : {false, true}) {
    Table d;
    if (constant) {
      for (int i = 0; i < d.n; ++i) d.x[d.n + i] = 0.1;
      d.Refresh();
    }
    std::vector<double> lazy(16, kUnset), diag(4);
    std::vector<std::int32_t> filled(4);
    CorrelationColumns columns;
    columns.Reset(d.W.data(), 4, lazy.data(), diag.data(), filled.data());
    columns.Column(3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lazy[2 * 4 + i], d.corr[2 * 4 + i]) << i;
    EXPECT_EQ(lazy[0], kUnset);  // column 1 not asked for
    const std::int32_t flags[3] = {1, 1, 0};
    columns.Columns(flags, 3);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(lazy[k], d.corr[k]) << k;
    EXPECT_EQ(lazy[12], kUnset);  // column 4 (y) not asked for
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(d.corr[i * 4 + i], 1.0);
      for (int j = 0; j < 4; ++j) EXPECT_EQ(d.corr[j * 4 + i], d.corr[i * 4 + j]);
    }
    if (constant) {
      EXPECT_EQ(d.corr[1 * 4 + 0], 0.0);
      EXPECT_EQ(d.corr[1 * 4 + 3], 0.0);
    }
  }
}

// An empty start whose descriptors are all constant: no criterion
// qualifies, the selection takes no step and the model is the intercept.
TEST(StpWis, ConstantDescriptorsTakeNoStep) {
  Table d;
  for (int i = 0; i < 3 * d.n; ++i) d.x[i] = 1.0;
  d.Refresh();
  std::vector<std::int32_t> flags = {0, 0, 0}, action(4, kUnsetI), var(4, kUnsetI), in(4), out(4);
  std::vector<float> partialF(4, -777.0f), modelF(4, -777.0f), modelSe(4, -777.0f);
  std::vector<double> S(16), b(3), t(4);
  double b0 = kUnset;
  std::int32_t nSteps = kUnsetI, status = kUnsetI;
  float startF = -777.0f, startSe = -777.0f;
  StpWis(d.x.data(), d.n, d.p, d.n, 4, 3, d.W.data(), d.means.data(), 4.0f, 3.9f, flags.data(),
         S.data(), d.corr.data(), 0.9f, b.data(), b0, t.data(), action.data(), var.data(), nSteps,
         startF, startSe, partialF.data(), modelF.data(), modelSe.data(), status, in.data(),
         out.data());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(nSteps, 0);
  EXPECT_THAT(flags, ElementsAre(0, 0, 0));
  EXPECT_EQ(b0, d.means[3]);
  EXPECT_THAT(action, ElementsAre(kUnsetI, kUnsetI, kUnsetI, kUnsetI));
}

// The forms that obtain their own storage give status 5, leak nothing and
// write no result when an allocation is refused. (Every array of the calls
// is made outside them, so that only the routines' own allocations count.)
TEST(SelectionRoutines, StatusFiveAtEveryAllocation) {
  const Table d;
  const std::vector<std::int32_t> model = {1, 0, 1};
  sarstat_test::ExpectStatusFiveAtEveryAllocation([] { return FitOutputs{}; },
                                                  [&](FitOutputs& o) { return Fit(d, model, o); },
                                                  [](const FitOutputs& o, long k) {
                                                    EXPECT_EQ(o.b0, kUnset) << k;
                                                    EXPECT_EQ(o.enter, kUnsetI) << k;
                                                    EXPECT_THAT(o.S, ::testing::Each(kUnset)) << k;
                                                  });
  const std::int32_t in[1] = {1}, out[2] = {2, 3};
  const std::vector<double> e(d.n, 0.1), S(16, 1.0);
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [] { return kUnsetI; },
      [&](std::int32_t& enter) {
        std::int32_t status = kUnsetI;
        EntCnd(d.x.data(), d.n, d.p, d.n, 2, out, e.data(), 1, in, d.W.data(), S.data(),
               d.corr.data(), 0.9f, d.means.data(), 0.5, 0.0, enter, status);
        return status;
      },
      [](const std::int32_t& enter, long k) { EXPECT_EQ(enter, kUnsetI) << k; });
  std::vector<std::int32_t> action(3), var(3), inList(4), outList(4);
  std::vector<float> partialF(3), modelF(3), modelSe(3);
  std::vector<double> inverse(16), b(3), t(4);
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [] {
        return std::vector<std::int32_t>{1, 0, 0};
      },
      [&](std::vector<std::int32_t>& flags) {
        double b0 = 0.0;
        std::int32_t nSteps = 0, status = kUnsetI;
        float startF = 0.0f, startSe = 0.0f;
        StpWis(d.x.data(), d.n, d.p, d.n, 3, 3, d.W.data(), d.means.data(), 4.0f, 3.9f,
               flags.data(), inverse.data(), d.corr.data(), 0.9f, b.data(), b0, t.data(),
               action.data(), var.data(), nSteps, startF, startSe, partialF.data(), modelF.data(),
               modelSe.data(), status, inList.data(), outList.data());
        return status;
      },
      [](const std::vector<std::int32_t>& flags, long k) {
        EXPECT_THAT(flags, ElementsAre(1, 0, 0)) << k;
      });
}

}  // namespace
