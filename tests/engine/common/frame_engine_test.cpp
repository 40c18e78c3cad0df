// The frame as an engine uses it. MeanPress is a small engine written the way
// the regression, PLS and discriminant engines are: it checks its row list,
// obtains all its storage first, plans its validation cycles over the
// included samples, reports every cycle and predicts the samples left out.
// Its model is the mean of the response, so its PRESS has a closed form to
// test against, and the shared harness checks what every engine owes its
// caller: status 5 and nothing leaked at every allocation, a stop at every
// progress call, the host's exceptions passed through.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/common/argument_checks.hpp"
#include "engine/common/column_mean.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/progress_step.hpp"
#include "engine/common/status.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/work_storage.hpp"
#include "engine_harness.hpp"

namespace {

using namespace sarstat::engine;

struct MeanPressWork {
  MeanPressWork(std::int32_t n, std::int32_t p)
      : table(Extent(n, p)),
        labels(Extent(n, 2)),
        subset(Extent(n, p)),
        subsetLabels(Extent(n, 2)),
        order(Extent(n)),
        flag(Extent(n)),
        rows(Extent(n)) {}
  WorkArray<double> table;
  WorkArray<std::int32_t> labels;
  WorkArray<double> subset;
  WorkArray<std::int32_t> subsetLabels;
  WorkArray<std::int32_t> order, flag, rows;
};

// PRESS of the mean of column p (the response) over the validation cycles:
// cyclePress(g) is cycle g's share, press their sum. Cancelling leaves the
// shares of the cycles completed.
void MeanPress(const double* data, const std::int32_t* sampleLabels, std::int32_t* sampleOrder,
               const std::int32_t* include, const std::int32_t& n, const std::int32_t& p,
               const std::int32_t& valKind, const std::int32_t& valGroups, const float& valFactor,
               double& press, double* cyclePress, std::int32_t& status,
               const std::intptr_t& progress, std::int32_t& goOn) {
  goOn = 1;
  if (!CheckRowList(sampleOrder, n, kRowNumbers, status)) return;
  validationPlan.kind = valKind;
  validationPlan.groups = valGroups;
  validationPlan.factor = valFactor;
  auto work = MakeWork<MeanPressWork>(status, n, p);
  if (!work) return;
  status = 1;

  // The included samples, compacted into the top rows of the working table.
  MatrixView<const double> X(data, n, n, p);
  MatrixView<const std::int32_t> L(sampleLabels, n, n, 2);
  MatrixView<double> T = work->table.mat(n);
  MatrixView<std::int32_t> TL = work->labels.mat(n);
  VectorView<std::int32_t> rows = work->rows.vec(), list(sampleOrder, n);
  std::int32_t nIncluded = 0;
  CompactedRows(include, n, rows.data(), nIncluded);
  for (std::int32_t c = 1; c <= nIncluded; ++c) {
    for (std::int32_t j = 1; j <= p; ++j) T(c, j) = X(rows(c), j);
    TL(c, 1) = L(rows(c), 1);
    list(c) = rows(c);
  }

  // The plan, ordered by the response, as sample numbers.
  const std::int32_t orderKind = 1;
  GrpSet(T.data(), TL.data(), sampleOrder, n, p, orderKind, work->order.data(), p, status);
  if (status != kStatusOk) return;
  PositionsToRows(work->order.data(), n, rows.data());

  press = 0.0;
  VectorView<double> share(cyclePress);
  MatrixView<double> W = work->subset.mat(n);
  const std::int32_t cycles = validationPlan.cycles;
  for (std::int32_t g = 1; g <= cycles; ++g) {
    if (!ProgressStep(kMinorStep, progress, g, cycles, goOn, status)) return;
    std::int32_t nOut = 0, pOut = 0;
    SubSet(data, sampleLabels, W.data(), work->subsetLabels.data(), work->order.data(),
           work->flag.data(), include, n, p, nOut, pOut, g, kTrainingSubset);
    const double mean = MeanOfMembers(W.column(p), n, [&](std::int32_t i) { return i <= nOut; });
    SubSet(data, sampleLabels, W.data(), work->subsetLabels.data(), work->order.data(),
           work->flag.data(), include, n, p, nOut, pOut, g, kTestSubset);
    share(g) = 0.0;
    for (std::int32_t r = 1; r <= nOut; ++r) {
      const double e = W(r, p) - mean;
      share(g) += validationPlan.pressWeight * e * e;
    }
    press += share(g);
  }
  status = kStatusOk;
}

constexpr double kUnset = -777.0;

// Eight compounds, a descriptor and a response with inexact values.
struct Fixture {
  static constexpr std::int32_t n = 8, p = 2;
  std::vector<double> data = {0.3,  1.7, 2.2,     0.9,  1.1, 2.8,  0.4,     1.6,  // descriptor
                              0.13, 0.7, 1.0 / 3, 0.52, 0.1, 0.91, 2.0 / 3, 0.25};
  std::vector<std::int32_t> labels = std::vector<std::int32_t>(2 * n, 0);
  std::vector<std::int32_t> include = std::vector<std::int32_t>(n, 1);
};

struct Outputs {
  explicit Outputs(std::int32_t n) : order(n), cyclePress(n, kUnset) {
    for (std::int32_t i = 0; i < n; ++i) order[i] = i + 1;
  }
  std::vector<std::int32_t> order;
  std::vector<double> cyclePress;
  double press = kUnset;
  std::int32_t status = -7;
};

std::int32_t CallMeanPress(const Fixture& f, Outputs& o, std::int32_t valKind,
                           std::int32_t valGroups, std::intptr_t progress, std::int32_t& goOn) {
  MeanPress(f.data.data(), f.labels.data(), o.order.data(), f.include.data(), f.n, f.p, valKind,
            valGroups, 1.0f, o.press, o.cyclePress.data(), o.status, progress, goOn);
  return o.status;
}

// Leave one out: the mean without sample i misses y(i) by
// (y(i) - mean) * n / (n - 1), so PRESS = (n / (n - 1))^2 * SS.
TEST(MeanPress, LeaveOneOutMatchesTheClosedForm) {
  const Fixture f;
  Outputs o(f.n);
  std::int32_t goOn = -1;
  ASSERT_EQ(CallMeanPress(f, o, 1, 0, 0, goOn), 0);
  double mean = 0.0, ss = 0.0;
  for (std::int32_t i = 0; i < f.n; ++i) mean += f.data[f.n + i] / f.n;
  for (std::int32_t i = 0; i < f.n; ++i) ss += (f.data[f.n + i] - mean) * (f.data[f.n + i] - mean);
  const double ratio = static_cast<double>(f.n) / (f.n - 1);
  EXPECT_NEAR(o.press, ratio * ratio * ss, 1e-12 * ss);
  EXPECT_EQ(goOn, 1);
  // The row list comes back ordered by the response.
  EXPECT_EQ(o.order, (std::vector<std::int32_t>{5, 1, 8, 3, 4, 7, 2, 6}));
}

// With sample 3 excluded, its row position holds no sample: the cycle whose
// left-out position is that empty slot trains on all seven others, and sample
// 3 is predicted in every cycle.
TEST(MeanPress, AnExcludedSampleIsPredictedInEveryCycleAndNeverTrainedOn) {
  Fixture f;
  f.include[2] = 0;
  Outputs o(f.n);
  std::int32_t goOn = -1;
  ASSERT_EQ(CallMeanPress(f, o, 1, 0, 0, goOn), 0);
  double press = 0.0;
  for (std::int32_t out = -1; out < f.n; ++out) {  // -1: the empty slot's cycle
    if (out == 2) continue;
    double sum = 0.0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < f.n; ++i) {
      if (i == 2 || i == out) continue;
      sum += f.data[f.n + i];
      ++count;
    }
    const double mean = sum / count;
    press += (f.data[f.n + 2] - mean) * (f.data[f.n + 2] - mean);
    if (out >= 0) press += (f.data[f.n + out] - mean) * (f.data[f.n + out] - mean);
  }
  EXPECT_NEAR(o.press, press, 1e-12 * press);
}

TEST(MeanPress, RefusesARowListWithAnEmptySlotBeforeWritingAnything) {
  const Fixture f;
  Outputs o(f.n);
  o.order[4] = 0;
  const std::vector<std::int32_t> given = o.order;
  std::int32_t goOn = -1;
  EXPECT_EQ(CallMeanPress(f, o, 1, 0, 0, goOn), kStatusArgumentRefused);
  EXPECT_EQ(o.order, given);
  EXPECT_EQ(o.press, kUnset);
}

TEST(MeanPress, AllocationFailureGivesStatusFiveAndWritesNothing) {
  const Fixture f;
  sarstat_test::ExpectStatusFiveAtEveryAllocation([&] { return Outputs(f.n); },
                                                  [&](Outputs& o) {
                                                    std::int32_t goOn = -1;
                                                    return CallMeanPress(f, o, 2, 4, 0, goOn);
                                                  },
                                                  [&](const Outputs& o, long k) {
                                                    EXPECT_EQ(o.press, kUnset) << k;
                                                    EXPECT_EQ(o.order, Outputs(f.n).order) << k;
                                                  });
}

TEST(MeanPress, AStopAtCycleCKeepsTheCyclesBefore) {
  const Fixture f;
  const long calls = sarstat_test::ExpectCancelAtEveryProgressCall(
      [&] { return Outputs(f.n); },
      [&](Outputs& o, std::intptr_t handle, std::int32_t& goOn) {
        return CallMeanPress(f, o, 1, 4, handle, goOn);
      },
      [&](const Outputs& o, long c) {
        double sum = 0.0;
        for (long g = 1; g < c; ++g) {
          EXPECT_NE(o.cyclePress[g - 1], kUnset) << "cycle " << g << " before a stop at " << c;
          sum += o.cyclePress[g - 1];
        }
        EXPECT_EQ(o.press, sum) << c;
        for (long g = c; g <= 4; ++g) EXPECT_EQ(o.cyclePress[g - 1], kUnset) << g;
      });
  EXPECT_EQ(calls, 4);
}

TEST(MeanPress, TheHostsProgressExceptionsPassThrough) {
  const Fixture f;
  Nmrrst();
  const long calls = sarstat_test::ExpectHostExceptionsPassThrough(
      [&] { return Outputs(f.n); },
      [&](Outputs& o, std::intptr_t handle, std::int32_t& goOn) {
        return CallMeanPress(f, o, 2, 3, handle, goOn);
      });
  EXPECT_EQ(calls, 3);
}

}  // namespace
