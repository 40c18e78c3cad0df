// MulReg's contract on small fixtures: the faults it mends, the edge cases
// of its outputs, and, through the shared harness, what it owes its caller
// when storage runs out, when the host stops it and when the host throws.
// Reference figures here are independent: straight-line fits in closed form
// (slope Sxy / Sxx) over the subsets each validation cycle uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "engine_harness.hpp"
#include "mulreg_call.hpp"

namespace {

using namespace mlr_test;
using ::testing::Each;
using ::testing::ElementsAre;

// Eight compounds, three descriptors with inexact values, and a response
// that follows descriptor 1 and, more weakly, descriptor 3.
const std::vector<double> kX1 = {0.3, 1.7, 2.2, 0.9, 1.1, 2.8, 0.4, 1.6};
const std::vector<double> kX2 = {1.0 / 3, 0.52, 0.1, 0.91, 2.0 / 3, 0.25, 0.7, 0.13};
const std::vector<double> kX3 = {0.11, 0.95, 0.42, 0.38, 0.77, 0.2, 0.64, 0.58};
const std::vector<double> kY = {1.21, 2.93, 3.07, 2.38, 2.61, 3.87, 1.52, 2.66};

std::vector<double> Columns(std::initializer_list<std::vector<double>> columns) {
  std::vector<double> t;
  for (const auto& c : columns) t.insert(t.end(), c.begin(), c.end());
  return t;
}

Input Fixture() {
  Input in(8, 4, Columns({kX1, kX2, kX3, kY}));
  in.fIn = 1.0f;
  in.fOut = 0.9f;
  return in;
}

// The sample numbers in ascending order of y, equal values in sample order.
std::vector<std::int32_t> SortedByY(const std::vector<double>& y) {
  std::vector<std::int32_t> order(y.size());
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int32_t a, std::int32_t b) { return y[a - 1] < y[b - 1]; });
  return order;
}

// The least-squares line through the points whose `use` is true.
struct Line {
  double b0, b1;
};
Line FitLine(const std::vector<double>& x, const std::vector<double>& y,
             const std::vector<bool>& use) {
  double sx = 0, sy = 0, count = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!use[i]) continue;
    sx += x[i];
    sy += y[i];
    count += 1;
  }
  const double mx = sx / count, my = sy / count;
  double sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!use[i]) continue;
    sxx += (x[i] - mx) * (x[i] - mx);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  const double b1 = sxy / sxx;
  return {my - b1 * mx, b1};
}

// Systematic leave-one-out over the samples sorted by y for a straight line
// (maxSteps 0): cycle g leaves out the sample at sorted position g; a sample
// whose include is not 1 is never trained on and predicted in every cycle.
// Returns PRESS after each cycle.
std::vector<double> LineLeaveOneOutPress(const std::vector<double>& x, const std::vector<double>& y,
                                         const std::vector<std::int32_t>& include) {
  const std::vector<std::int32_t> order = SortedByY(y);
  std::vector<double> running;
  double press = 0.0;
  for (std::int32_t out : order) {
    std::vector<bool> train(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      train[i] = include[i] == 1 && static_cast<std::int32_t>(i) + 1 != out;
    }
    const Line line = FitLine(x, y, train);
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (train[i]) continue;
      const double e = line.b0 + line.b1 * x[i] - y[i];
      press += e * e;
    }
    running.push_back(press);
  }
  return running;
}

Input LineInput(const std::vector<double>& x, const std::vector<double>& y) {
  Input in(static_cast<std::int32_t>(x.size()), 2, Columns({x, y}));
  in.maxSteps = 0;
  return in;
}

// ---- Faults mended -------------------------------------------------------------

// The per-cycle tables hold every planned cycle even when maxCycles is
// smaller: eight leave-one-out cycles with room for one (or none) give the
// results of room for eight. (Sized by maxCycles alone, cycle 2 would write
// past the tables.)
TEST(MulRegFaults, MaxCyclesBelowThePlanIsHarmless) {
  Input in = Fixture();
  const Outputs full = RunMulReg(in);
  ASSERT_EQ(full.status, 0);
  for (const std::int32_t maxCycles : {1, 0, -5}) {
    in.maxCycles = maxCycles;
    const Outputs o = RunMulReg(in);
    ASSERT_EQ(o.status, 0) << maxCycles;
    EXPECT_EQ(o.press, full.press) << maxCycles;
    EXPECT_EQ(o.coefJackSe, full.coefJackSe) << maxCycles;
    EXPECT_EQ(o.interceptJackSe, full.interceptJackSe) << maxCycles;
    EXPECT_EQ(o.valSelCount, full.valSelCount) << maxCycles;
  }
}

// A maxCycles too large to allocate still gives status 5, on a machine that
// cannot give 2^31 cycles' tables (here: any block above 1 GiB refused).
TEST(MulRegFaults, AbsurdMaxCyclesGivesStatusFive) {
  Input in = Fixture();
  in.maxCycles = std::numeric_limits<std::int32_t>::max();
  Outputs o(in);
  {
    sarstat_test::AllocationSizeLimit limit(std::size_t{1} << 30);
    Call(in, o);
  }
  EXPECT_EQ(o.status, 5);
  EXPECT_TRUE(AllEqualTo(o.corr, kUnset));
  EXPECT_EQ(o.nModelVars, kUnsetI);
}

// Counts whose work storage (n x p, p x p, cycles x p) leaves 32 bits or, in
// bytes, 64 bits: status 5 before anything but goOn, startF and startSe is
// written, never a short buffer. The caller's arrays here are small; a call
// that went on would write beyond them, which the sanitizer reports.
TEST(MulRegFaults, CountsBeyondTheAddressSpaceGiveStatusFive) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t n, p, maxCycles;
  } cases[] = {
      {65536, 65536, 0},  // n x p = 2^32
      {0, kMax, 0},       // p x p about 2^62 (2^65 bytes)
      {2, 65536, kMax},   // maxCycles x p about 2^47
  };
  for (const auto& c : cases) {
    Input in(0, 2, {});
    in.maxSteps = 2;
    in.maxCycles = c.maxCycles;
    Outputs o(in);
    o.sampleOrder.resize(c.n);
    std::iota(o.sampleOrder.begin(), o.sampleOrder.end(), 1);
    const std::vector<std::int32_t> orderGiven = o.sampleOrder;
    std::vector<std::int32_t> labels(2 * std::size_t(c.n), 0), include(c.n, 1);
    const std::vector<double> x(1, 0.1);
    {
      sarstat_test::AllocationSizeLimit limit(std::size_t{1} << 30);
      MulReg(x.data(), labels.data(), o.sampleOrder.data(), include.data(), c.n, c.p, x.data(),
             x.data(), o.corr.data(), 0, in.fIn, in.fOut, in.maxSteps, in.maxCorr,
             o.selected.data(), in.valKind, in.valGroups, in.valFactor, o.fitted.data(),
             o.residual.data(), &o.startF, &o.startSe, &o.interceptOrig, &o.intercept, &o.multR,
             &o.fValue, &o.stdErr, &o.fProb, &o.q2, &o.press, &o.interceptJackSe, o.dof.data(),
             o.sumSq.data(), o.regCoefOrig.data(), o.regCoef.data(), o.coefJackSe.data(),
             o.coefSe.data(), o.tValue.data(), o.pValue.data(), o.modelVars.data(),
             o.valSelCount.data(), o.stepPartialF.data(), o.stepF.data(), o.stepSe.data(),
             o.stepAction.data(), o.stepVar.data(), &o.nModelVars, &o.nSteps, &in.maxCycles,
             &o.status, 0, &o.goOn);
    }
    const std::string at = std::to_string(c.n) + " x " + std::to_string(c.p);
    EXPECT_EQ(o.status, 5) << at;
    EXPECT_TRUE(AllEqualTo(o.corr, kUnset)) << at;
    EXPECT_TRUE(AllEqualTo(o.dof, kUnsetI)) << at;
    EXPECT_TRUE(AllEqualTo(o.stepVar, kUnsetI)) << at;
    EXPECT_EQ(o.press, kUnset) << at;
    EXPECT_EQ(o.nModelVars, kUnsetI) << at;
    EXPECT_EQ(o.sampleOrder, orderGiven) << at;
  }
}

// A sampleOrder that is not a permutation of 1..n is refused with the
// frame's status before anything at all is written.
TEST(MulRegFaults, SampleOrderThatIsNotAPermutationIsRefused) {
  const Input in = Fixture();
  const std::vector<std::int32_t> lists[] = {
      {1, 2, 3, 4, 5, 6, 7, 7},  // a repeat
      {0, 2, 3, 4, 5, 6, 7, 8},  // not a sample number
      {1, 2, 3, 4, 5, 6, 7, 9},  // beyond n
  };
  for (const auto& list : lists) {
    Outputs o(in);
    o.sampleOrder = list;
    Call(in, o);
    EXPECT_EQ(o.status, SARSTAT_STATUS_ARGUMENT_REFUSED);
    EXPECT_EQ(o.sampleOrder, list);
    EXPECT_EQ(o.goOn, kUnsetI);
    EXPECT_EQ(o.startF, kUnsetF);
    EXPECT_TRUE(AllEqualTo(o.corr, kUnset));
    EXPECT_THAT(o.selected, Each(0));
    EXPECT_EQ(o.press, kUnset);
    EXPECT_TRUE(AllEqualTo(o.fitted, kUnset));
  }
}

// A candidate that is an exact linear combination of the model's descriptors
// has a residual of rounding noise; it never enters, even with maxCorr >= 1
// and an F-to-enter that lets anything in. Here descriptor 3 is the sum of
// 1 and 2 (or a copy of 1): after two entries the model explains it, and
// the selection ends with two descriptors instead of entering it.
TEST(MulRegFaults, CandidateTheModelExplainsNeverEnters) {
  std::vector<double> sum(8), y(8);
  for (int i = 0; i < 8; ++i) {
    sum[i] = kX1[i] + kX2[i];
    y[i] = 1.0 + 0.5 * kX1[i] - 0.8 * kX2[i] + 0.05 * kX3[i];
  }
  for (const auto& third : {sum, kX1}) {
    Input in(8, 4, Columns({kX1, kX2, third, y}));
    in.maxCorr = 1.5f;
    in.fIn = 0.01f;
    in.fOut = 0.0f;
    in.maxSteps = 3;
    const Outputs o = RunMulReg(in);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.nSteps, 2);
    EXPECT_EQ(o.nModelVars, 2);
    EXPECT_EQ(o.stepAction[2], kUnsetI);  // no third step
    EXPECT_TRUE(std::isfinite(o.regCoef[0]) && std::isfinite(o.regCoef[1]));
    EXPECT_TRUE(std::isfinite(o.press) && o.press > 0.0);
  }
}

// Descriptors 1 and 2 differ in sample 8 only: the full model is regular,
// but the cycle that leaves sample 8 out meets a singular block. The
// validation is abandoned (PRESS 0, no jackknife) and the run succeeds; q^2
// is not a number, not the 1 that PRESS 0 would make it.
TEST(MulRegFaults, AbandonedValidationHasNoQ2) {
  std::vector<double> x2 = kX1;
  x2[7] += 0.37;
  Input in(8, 4, Columns({kX1, x2, kX3, kY}));
  in.maxSteps = 0;
  in.maxCorr = 1.0f;
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.press, 0.0);
  EXPECT_TRUE(std::isnan(o.q2));
  EXPECT_EQ(o.interceptJackSe, kUnset);
  EXPECT_TRUE(AllEqualTo(o.coefJackSe, kUnset));  // scale 1
  // The cycles before the failing one (sample 8's sorted position) counted
  // their selections.
  const std::vector<std::int32_t> order = SortedByY(kY);
  const auto before =
      static_cast<std::int32_t>(std::find(order.begin(), order.end(), 8) - order.begin());
  EXPECT_THAT(o.valSelCount, Each(before));
  EXPECT_TRUE(std::isfinite(o.fValue));
  EXPECT_EQ(o.nModelVars, 3);
}

// A cycle with no sample to train on cannot fit: with only sample 3 (or no
// sample) included, the leave-one-out cycle that leaves it out (or every
// cycle) has an empty training set. The validation is abandoned as for a
// singular fit, rather than completed with the 0/0 of an empty fit as its
// PRESS and jackknife errors.
TEST(MulRegFaults, CycleWithoutTrainingSamplesAbandonsTheValidation) {
  for (const std::int32_t included : {3, 0}) {
    Input in = LineInput(kX1, kY);
    in.include.assign(8, 0);
    if (included > 0) in.include[included - 1] = 1;
    const Outputs o = RunMulReg(in);
    ASSERT_EQ(o.status, 0) << included;
    EXPECT_EQ(o.press, 0.0) << included;
    EXPECT_TRUE(std::isnan(o.q2)) << included;
    EXPECT_EQ(o.interceptJackSe, kUnset) << included;
    EXPECT_TRUE(std::isfinite(o.fValue)) << included;  // the model on all samples stands
  }
}

// ---- Edge cases ----------------------------------------------------------------

// Constant descriptors: every candidate's criterion is 0/0, nothing enters,
// and the model is the mean of y: F = 0, its probability 1, R = 0 (SSR is
// cut to 0), and no coefficient statistic is written, only the scales
// divide the caller's standard errors.
TEST(MulRegEdges, ConstantDescriptorsGiveTheInterceptOnlyModel) {
  Input in(8, 3, Columns({std::vector<double>(8, 1.0), std::vector<double>(8, 0.1), kY}));
  in.scale = {2.0, 4.0};
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.nSteps, 0);
  EXPECT_EQ(o.nModelVars, 0);
  EXPECT_THAT(o.modelVars, Each(0));
  EXPECT_EQ(o.fValue, 0.0);
  EXPECT_EQ(o.fProb, 1.0);
  EXPECT_EQ(o.multR, 0.0);
  EXPECT_EQ(o.sumSq[0], 0.0);
  const double meanY = std::accumulate(kY.begin(), kY.end(), 0.0) / 8;
  EXPECT_DOUBLE_EQ(o.intercept, meanY);
  EXPECT_EQ(o.interceptOrig, o.intercept);
  EXPECT_THAT(o.tValue, Each(kUnset));
  EXPECT_THAT(o.pValue, Each(kUnset));
  EXPECT_THAT(o.coefSe, ElementsAre(kUnset / 2.0, kUnset / 4.0));
  EXPECT_THAT(o.coefJackSe, ElementsAre(kUnset / 2.0, kUnset / 4.0));
  EXPECT_THAT(o.dof, ElementsAre(0, 7, 7));
  // A column without spread keeps its raw cross-products (0) in corr, with 1
  // on the diagonal.
  EXPECT_THAT(o.corr, ElementsAre(1, 0, 0, 0, 1, 0, 0, 0, 1));
}

// y exactly 2x: after x enters SSE is 0, and the statistics that divide by
// it are infinite: F, t, with probabilities 0.
TEST(MulRegEdges, PerfectFitGivesInfiniteFAndZeroProbabilities) {
  Input in(4, 2, Columns({{0, 1, 2, 3}, {0, 2, 4, 6}}));
  in.fOut = 0.0f;
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.nModelVars, 1);
  EXPECT_EQ(o.sumSq[1], 0.0);
  EXPECT_EQ(o.fValue, std::numeric_limits<double>::infinity());
  EXPECT_EQ(o.fProb, 0.0);
  EXPECT_EQ(o.tValue[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(o.pValue[0], 0.0);
  EXPECT_EQ(o.stdErr, 0.0);
  EXPECT_EQ(o.multR, 1.0);
}

// Fewer samples than the model needs (n - k - 1 <= 0), down to none, and a
// table of y alone: the call ends, never crashing or hanging, with the
// infinities or NaNs of the divisions. n = k + 1 fits exactly and divides
// by df = 0; with n = 1 or 0 the cross-products are all 0, each descriptor's
// zero diagonal is taken as 1 and every coefficient is 0. With n = 2 the two
// descriptors' block has rank 1: the inversion may meet its exact zero pivot
// (status 1) or, by rounding, not.
TEST(MulRegEdges, TooFewSamplesGiveInfinitiesNotCrashes) {
  const struct {
    std::int32_t n, p, k;
    bool singularAllowed;
  } cases[] = {
      {3, 3, 2, false}, {1, 3, 2, false}, {0, 3, 2, false}, {5, 1, 0, false}, {2, 3, 2, true}};
  for (const auto& c : cases) {
    std::vector<double> table;
    for (std::int32_t j = 0; j < c.p; ++j) {
      for (std::int32_t i = 0; i < c.n; ++i) table.push_back(kX1[i] * (j + 1) + kX3[i] * j * j);
    }
    Input in(c.n, c.p, table);
    in.maxSteps = 0;
    in.maxCorr = 2.0f;
    const Outputs o = RunMulReg(in);
    const std::string at = std::to_string(c.n) + " x " + std::to_string(c.p);
    if (c.singularAllowed && o.status == SARSTAT_STATUS_SINGULAR) continue;
    ASSERT_EQ(o.status, 0) << at;
    EXPECT_EQ(o.nModelVars, c.k) << at;
    EXPECT_THAT(o.dof, ElementsAre(c.k, c.n - c.k - 1, c.n - 1)) << at;
    if (c.n == c.k + 1) {
      EXPECT_FALSE(std::isfinite(o.stdErr)) << at;
      EXPECT_FALSE(std::isfinite(o.coefSe[0])) << at;
    }
    if (c.n <= 1 && c.k > 0) {
      EXPECT_THAT(o.regCoef, Each(0.0)) << at;
    }
  }
}

// Four descriptors on two samples (n - k - 1 = -3) that the inversion does
// not find singular: F and the t values are finite numbers of a model with
// negative degrees of freedom, and their probabilities cannot be computed
// (-1.0), rather than coming out outside [0, 1].
TEST(MulRegEdges, NegativeDegreesOfFreedomHaveNoProbabilities) {
  Input in(2, 5,
           {1.22, 4.9406564584124654e-324, -210.08333333333334, 0.0, 0.0, 0.0, 0.0, 0.0,
            -209.41666666666666, 0.0});
  in.maxSteps = 0;
  in.maxCorr = 2.0f;
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.nModelVars, 4);
  EXPECT_EQ(o.dof[1], -3);
  EXPECT_EQ(o.fProb, -1.0);
  for (std::int32_t i = 0; i < o.nModelVars; ++i) {
    const double p = o.pValue[o.modelVars[i] - 1];
    EXPECT_TRUE(p == -1.0 || std::isnan(p)) << i << ": " << p;
  }
}

// Two candidates with the same criterion (identical columns): the later one
// enters.
TEST(MulRegEdges, EqualCandidatesLetTheLaterOneEnter) {
  Input in(8, 4, Columns({kX3, kX1, kX1, kY}));
  in.maxCorr = 1.5f;
  in.maxSteps = 1;
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.stepVar[0], 3);
  EXPECT_THAT(o.selected, ElementsAre(0, 0, 1, 0));
}

// A sample that may not be trained on is predicted in every cycle: with
// sample 3 excluded, each leave-one-out cycle predicts its own sample and
// sample 3, from a line fitted without either.
TEST(MulRegEdges, ExcludedSampleIsPredictedInEveryCycle) {
  Input in = LineInput(kX1, kY);
  in.include[2] = 0;
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  const std::vector<double> press = LineLeaveOneOutPress(kX1, kY, in.include);
  EXPECT_PRED3(Near, o.press, press.back(), 1e-12);
  EXPECT_THAT(o.valSelCount, ElementsAre(8));
}

// A single validation cycle (random kind, few cycles per sample) gives
// jackknife errors of 0.
TEST(MulRegEdges, OneCycleGivesZeroJackknifeErrors) {
  Input in = Fixture();
  in.valKind = 2;
  in.valGroups = 0;
  in.valFactor = 0.01f;
  const Outputs o = RunMulReg(in);
  ASSERT_EQ(o.status, 0);
  ASSERT_GE(o.nModelVars, 1);
  EXPECT_EQ(o.interceptJackSe, 0.0);
  for (std::int32_t i = 0; i < o.nModelVars; ++i) {
    EXPECT_EQ(o.coefJackSe[o.modelVars[i] - 1], 0.0);
  }
}

// A regression sum of squares below 1e-10 of the total is rounding: cut to 0,
// and so is R, though SYY - SSE is not 0.
TEST(MulRegEdges, NegligibleRegressionSumIsCutToZero) {
  const std::vector<double> x = {1, -1, 1, -1, 1, -1, 1, -1};
  std::vector<double> y = {0.3, 0.3, -0.3, -0.3, 0.7, 0.7, -0.7, -0.7};
  for (int i = 0; i < 8; ++i) y[i] += 1e-7 * x[i];
  const Outputs o = RunMulReg(LineInput(x, y));
  ASSERT_EQ(o.status, 0);
  EXPECT_GT(o.sumSq[2] - o.sumSq[1], 0.0);
  EXPECT_EQ(o.sumSq[0], 0.0);
  EXPECT_EQ(o.multR, 0.0);
  EXPECT_EQ(o.fValue, 0.0);
}

// ---- The shared harness ----------------------------------------------------------

// Every allocation refused in turn gives status 5 with nothing leaked; all
// storage is obtained before anything but goOn, startF and startSe is
// written (the first allocation, the permutation check's, before even
// those).
TEST(MulRegHarness, StatusFiveAtEveryAllocation) {
  const Input in = Fixture();
  const long allocations = sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] { return Outputs(in); }, [&](Outputs& o) { return Call(in, o); },
      [](const Outputs& o, long k) {
        EXPECT_TRUE(AllEqualTo(o.corr, kUnset)) << k;
        EXPECT_THAT(o.selected, Each(0)) << k;
        EXPECT_EQ(o.intercept, kUnset) << k;
        EXPECT_EQ(o.press, kUnset) << k;
        EXPECT_THAT(o.sampleOrder, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8)) << k;
        EXPECT_EQ(o.nSteps, kUnsetI) << k;
        EXPECT_EQ(o.goOn, k == 1 ? kUnsetI : 1) << k;
      });
  EXPECT_GT(allocations, 1);
}

// Random training subsets, a starting model of every descriptor and a
// sample never trained on take other ways through the cycles; they obtain
// nothing of their own either.
TEST(MulRegHarness, StatusFiveAtEveryAllocationOfTheRandomValidation) {
  Input in = Fixture();
  in.valKind = 2;
  in.valGroups = 3;
  in.valFactor = 2.0f;
  in.fIn = 0.0f;
  in.include[4] = 0;
  sarstat_test::ExpectStatusFiveAtEveryAllocation([&] { return Outputs(in); },
                                                  [&](Outputs& o) {
                                                    Nmrrst();
                                                    return Call(in, o);
                                                  },
                                                  [](const Outputs& o, long k) {
                                                    EXPECT_TRUE(AllEqualTo(o.corr, kUnset)) << k;
                                                    EXPECT_EQ(o.press, kUnset) << k;
                                                    EXPECT_EQ(o.nSteps, kUnsetI) << k;
                                                    EXPECT_TRUE(AllEqualTo(o.valSelCount, kUnsetI))
                                                        << k;
                                                  });
}

// A stop at every progress call (one per cycle): status 999 with the
// selection on all samples in place, PRESS of the cycles completed and
// their selection counts, and none of the final statistics. The line's
// leave-one-out PRESS is known cycle by cycle.
TEST(MulRegHarness, StopAtEveryCycleLeavesTheSelectionAndThePartialPress) {
  const Input in = LineInput(kX1, kY);
  const Outputs full = RunMulReg(in);
  ASSERT_EQ(full.status, 0);
  const std::vector<double> press = LineLeaveOneOutPress(kX1, kY, in.include);
  const long calls = sarstat_test::ExpectCancelAtEveryProgressCall(
      [&] { return Outputs(in); },
      [&](Outputs& o, std::intptr_t handle, std::int32_t& goOn) {
        Call(in, o, handle);
        goOn = o.goOn;
        return o.status;
      },
      [&](const Outputs& o, long c) {
        EXPECT_EQ(o.corr, full.corr) << c;
        EXPECT_EQ(o.selected, full.selected) << c;
        EXPECT_EQ(o.regCoef, full.regCoef) << c;
        EXPECT_EQ(o.intercept, full.intercept) << c;
        EXPECT_EQ(o.startF, full.startF) << c;
        EXPECT_EQ(o.nSteps, full.nSteps) << c;
        EXPECT_EQ(o.modelVars, full.modelVars) << c;
        EXPECT_EQ(o.dof, full.dof) << c;
        EXPECT_EQ(o.sampleOrder, full.sampleOrder) << c;
        const double done = c == 1 ? 0.0 : press[c - 2];
        EXPECT_PRED3(Near, o.press, done, 1e-12) << c;
        EXPECT_THAT(o.valSelCount, ElementsAre(c - 1)) << c;
        EXPECT_TRUE(AllEqualTo(o.fitted, kUnset)) << c;
        EXPECT_EQ(o.fValue, kUnset) << c;
        EXPECT_EQ(o.q2, kUnset) << c;
        EXPECT_EQ(o.interceptJackSe, kUnset) << c;
        EXPECT_TRUE(AllEqualTo(o.tValue, kUnset)) << c;
        EXPECT_TRUE(AllEqualTo(o.coefSe, kUnset)) << c;
      });
  EXPECT_EQ(calls, 8);
}

TEST(MulRegHarness, HostExceptionsPassThrough) {
  const Input in = Fixture();
  const long calls = sarstat_test::ExpectHostExceptionsPassThrough(
      [&] { return Outputs(in); },
      [&](Outputs& o, std::intptr_t handle, std::int32_t& goOn) {
        Call(in, o, handle);
        goOn = o.goOn;
        return o.status;
      });
  EXPECT_EQ(calls, 8);
}

// ---- Threads ---------------------------------------------------------------------

namespace threads {

// Every output of a call, byte by byte.
std::string Image(const Outputs& o) {
  sarstat_test::BitImage b;
  b << o.sampleOrder << o.corr << o.selected << o.fitted << o.residual << o.startF << o.startSe
    << o.interceptOrig << o.intercept << o.multR << o.fValue << o.stdErr << o.fProb << o.q2
    << o.press << o.interceptJackSe << o.dof << o.sumSq << o.regCoefOrig << o.regCoef
    << o.coefJackSe << o.coefSe << o.tValue << o.pValue << o.modelVars << o.valSelCount
    << o.stepPartialF << o.stepF << o.stepSe << o.stepAction << o.stepVar << o.nModelVars
    << o.nSteps << o.status << o.goOn;
  return b.bytes();
}

// The fixtures of this suite under each kind of validation: the stepwise
// fixture, the line with a sample never trained on, and the fixture whose
// cycle leaving sample 8 out is singular (abandoned validation).
struct Case {
  const char* name;
  Input in;
};
std::vector<Case> Cases() {
  std::vector<Case> cases;
  const auto kinds = [&](const char* name, const Input& base) {
    Input loo = base, groups = base, random = base;
    groups.valGroups = 3;
    random.valKind = 2;
    random.valGroups = 3;
    random.valFactor = 2.5f;
    Input randomLoo = random;
    randomLoo.valGroups = 0;
    randomLoo.valFactor = 1.5f;
    randomLoo.maxCycles = 12;
    cases.push_back({name, loo});
    cases.push_back({name, groups});
    cases.push_back({name, random});
    cases.push_back({name, randomLoo});
  };
  kinds("stepwise", Fixture());
  Input excluded = LineInput(kX1, kY);
  excluded.include[2] = 0;
  kinds("excluded sample", excluded);
  std::vector<double> x2 = kX1;
  x2[7] += 0.37;
  Input singular(8, 4, Columns({kX1, x2, kX3, kY}));
  singular.maxSteps = 0;
  singular.maxCorr = 1.0f;
  kinds("singular cycle", singular);
  return cases;
}

// Outputs, progress and the generator are those of one thread on 2, 3 and
// every hardware thread, run to the end and stopped at every cycle.
TEST(MulRegThreads, SameBitsOnEveryThreadCountAndAtEveryStop) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(c.in.valKind) + ", groups " +
                 std::to_string(c.in.valGroups));
    sarstat_test::ExpectSameBitsOnEveryThreadCount(
        [&] { return Outputs(c.in); },
        [&](Outputs& o, std::intptr_t handle, std::int32_t& goOn) {
          Call(c.in, o, handle);
          goOn = o.goOn;
          return o.status;
        },
        Image);
  }
}

// On three threads every allocation refused in turn still gives status 5
// before anything is written, or, when it only kept a worker from
// starting, the outputs of an unhindered call.
TEST(MulRegThreads, StatusFiveOrSameBitsAtEveryAllocation) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(c.in.valKind));
    sarstat_test::ExpectStatusFiveOrSameBitsAtEveryAllocation(
        3, [&] { return Outputs(c.in); }, [&](Outputs& o) { return Call(c.in, o); },
        [](const Outputs& o, long k) {
          EXPECT_TRUE(AllEqualTo(o.corr, kUnset)) << k;
          EXPECT_EQ(o.press, kUnset) << k;
          EXPECT_THAT(o.valSelCount, Each(kUnsetI)) << k;
          EXPECT_EQ(o.nSteps, kUnsetI) << k;
        },
        Image);
  }
}

// A stop and a host exception on every hardware thread end the call as on
// one: exactly c progress calls, nothing leaked.
TEST(MulRegThreads, StopsAndHostExceptionsOnEveryHardwareThread) {
  const sarstat_test::EngineThreadsScope all(0);
  Input in = Fixture();
  in.valKind = 2;
  in.valGroups = 3;
  in.valFactor = 3.0f;
  const auto fresh = [&] { return Outputs(in); };
  const auto run = [&](Outputs& o, std::intptr_t handle, std::int32_t& goOn) {
    Call(in, o, handle);
    goOn = o.goOn;
    return o.status;
  };
  EXPECT_EQ(sarstat_test::ExpectHostExceptionsPassThrough(fresh, run), 9);
  EXPECT_EQ(sarstat_test::ExpectCancelAtEveryProgressCall(
                fresh, run, [](const Outputs& o, long c) { EXPECT_EQ(o.fValue, kUnset) << c; }),
            9);
}

}  // namespace threads

}  // namespace
