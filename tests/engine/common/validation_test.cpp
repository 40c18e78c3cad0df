#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "engine/common/validation.hpp"
#include "engine_harness.hpp"
#include "sarstat/engines.h"

namespace {

using namespace sarstat::engine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ---- GrpSet: the plan -----------------------------------------------------

TEST(GrpSet, PlansTheCycles) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::int32_t kind, groups;
    float factor;
    std::int32_t n, cycles, leaveOut;
    double pressWeight;
  } cases[] = {
      {1, 0, 0.0f, 10, 10, 1, 1.0},  // systematic, leave one out
      {1, 4, 0.0f, 10, 4, 2, 1.0},         {1, 15, 0.0f, 10, 10, 1, 1.0},
      {1, 4, 0.0f, 0, 0, 0, 1.0},    // no samples: no cycle, nothing to divide by
      {2, 5, 1.0f, 10, 5, 2, 1.0},   // random, groups 5
      {2, 5, 0.2f, 10, 2, 2, 2.5},   // at least 2 cycles
      {0, 0, 0.5f, 10, 5, 1, 2.0},   // groups 0: cycles per sample
      {3, 10, 0.5f, 10, 5, 1, 2.0},  // groups not below n
      {2, 3, 2.5f, 10, 7, 4, 10.0 / 28.0}, {2, 0, 0.01f, 10, 1, 1, 10.0},  // at least 1 cycle
      {2, 0, nan, 10, 1, 1, 10.0},  // not a number counts as 0 cycles
  };
  for (const auto& c : cases) {
    validationPlan = {c.kind, c.groups, c.factor, -7, -7, -7.0};
    std::int32_t order[10] = {}, orderOut[10] = {};
    double a[10] = {};
    std::int32_t labels[20] = {};
    std::int32_t status = -1;
    GrpSet(a, labels, order, c.n, 1, 0, orderOut, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(validationPlan.cycles, c.cycles) << c.kind << "/" << c.groups << "/" << c.factor;
    EXPECT_EQ(validationPlan.leaveOut, c.leaveOut) << c.kind << "/" << c.groups << "/" << c.factor;
    EXPECT_DOUBLE_EQ(validationPlan.pressWeight, c.pressWeight)
        << c.kind << "/" << c.groups << "/" << c.factor;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(orderOut[i], 0);  // orderKind 0: no ordering
    // PlanCycles makes the same plan without storage or ordering, for an
    // engine that sizes its per-cycle storage first.
    ValidationPlan plan = {c.kind, c.groups, c.factor, -7, -7, -7.0};
    const long allocations = sarstat_test::CountAllocations([&] { PlanCycles(plan, c.n); });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(plan.cycles, validationPlan.cycles);
    EXPECT_EQ(plan.leaveOut, validationPlan.leaveOut);
    EXPECT_EQ(plan.pressWeight, validationPlan.pressWeight);
  }
}

// ---- GrpSet: the ordering -------------------------------------------------

struct OrderCase {
  std::int32_t orderKind;
  std::vector<std::int32_t> order, orderWant, orderOutWant;
  std::vector<double> columnWant;  // column 2 of A afterwards
};

TEST(GrpSet, OrdersTheSamplesStablyBySortColumnOrLabels) {
  const std::vector<double> a0 = {9, 8, 7, 6, 3, 1, 2, 1};  // 4 x 2, sort column 2
  const std::int32_t labels[8] = {3, 1, 2, 1, 0, 0, 0, 0};
  const OrderCase cases[] = {
      {1, {1, 2, 3, 4}, {2, 4, 3, 1}, {2, 4, 3, 1}, {1, 1, 2, 3}},
      {1, {4, 3, 2, 1}, {3, 1, 2, 4}, {2, 4, 3, 1}, {1, 1, 2, 3}},
      {2, {1, 2, 3, 4}, {2, 4, 3, 1}, {2, 4, 3, 1}, {1, 1, 2, 3}},
      // orderKind 3 sorts column col = 2 after writing the labels into it.
      {3, {4, 3, 2, 1}, {3, 1, 2, 4}, {2, 4, 3, 1}, {1, 1, 2, 3}},
      {0, {4, 3, 2, 1}, {4, 3, 2, 1}, {-1, -1, -1, -1}, {3, 1, 2, 1}},
      {4, {4, 3, 2, 1}, {4, 3, 2, 1}, {-1, -1, -1, -1}, {3, 1, 2, 1}},
  };
  for (const OrderCase& c : cases) {
    validationPlan = {1, 0, 0.0f, 0, 0, 0.0};
    std::vector<double> a = a0;
    if (c.orderKind == 3) {
      for (int i = 4; i < 8; ++i) a[i] = -50;  // overwritten by the labels
    }
    std::vector<std::int32_t> order = c.order, orderOut(4, -1);
    std::int32_t status = -1;
    const std::int32_t sortCol = c.orderKind == 3 ? 1 : 2;  // orderKind 3 ignores it
    GrpSet(a.data(), labels, order.data(), 4, 2, c.orderKind, orderOut.data(), sortCol, status);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(order, ElementsAreArray(c.orderWant)) << "orderKind " << c.orderKind;
    EXPECT_THAT(orderOut, ElementsAreArray(c.orderOutWant)) << "orderKind " << c.orderKind;
    EXPECT_THAT(std::vector<double>(a.begin() + 4, a.end()), ElementsAreArray(c.columnWant))
        << "orderKind " << c.orderKind;
    EXPECT_THAT(std::vector<double>(a.begin(), a.begin() + 4), ElementsAre(9, 8, 7, 6));
    EXPECT_EQ(validationPlan.cycles, 4);
  }
}

// A row list may name a row twice (the PLS engine's list keeps the caller's
// entries for the rows it leaves out). Each entry stays beside its own row,
// and orderOut names every row once: sort values 5, 2, 7, 0 with the list
// 1, 3, 4, 4 put rows 4, 2, 1, 3 in order, carrying 4, 3, 1, 4. (Mapping
// each entry back to the last row holding it would give 4, 2, 1, 4: row 3
// never, row 4 twice.)
TEST(GrpSet, RepeatedRowNumbersKeepTheirOwnRows) {
  validationPlan = {1, 0, 0.0f, 0, 0, 0.0};
  double a[4] = {5, 2, 7, 0};
  const std::int32_t labels[8] = {};
  std::int32_t order[4] = {1, 3, 4, 4}, orderOut[4] = {-1, -1, -1, -1};
  std::int32_t status = -1;
  GrpSet(a, labels, order, 4, 1, 1, orderOut, 1, status);
  ASSERT_EQ(status, 0);
  EXPECT_THAT(orderOut, ElementsAre(4, 2, 1, 3));
  EXPECT_THAT(order, ElementsAre(4, 3, 1, 4));
  EXPECT_THAT(a, ElementsAre(0, 2, 5, 7));
}

struct GrpSetOutputs {
  double a[4] = {3, 1, 2, 1};
  std::int32_t order[4] = {1, 2, 3, 4};
  std::int32_t orderOut[4] = {-1, -1, -1, -1};
};

TEST(GrpSet, AllocationFailureGivesStatusFiveAndPlansNothing) {
  const std::int32_t labels[8] = {};
  const long allocations = sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [] {
        validationPlan = {1, 0, 0.0f, -7, -7, -7.0};
        return GrpSetOutputs{};
      },
      [&](GrpSetOutputs& o) {
        std::int32_t status = -1;
        GrpSet(o.a, labels, o.order, 4, 1, 1, o.orderOut, 1, status);
        return status;
      },
      [](const GrpSetOutputs& o, long k) {
        EXPECT_EQ(validationPlan.cycles, -7) << k;
        EXPECT_THAT(o.order, ElementsAre(1, 2, 3, 4)) << k;
        EXPECT_THAT(o.orderOut, ElementsAre(-1, -1, -1, -1)) << k;
        EXPECT_THAT(o.a, ElementsAre(3, 1, 2, 1)) << k;
      });
  EXPECT_EQ(allocations, 1);
}

// On storage obtained first, GrpSet orders as it does on its own and
// allocates nothing.
TEST(GrpSet, CallerWorkOrdersAlikeWithoutAllocating) {
  const std::int32_t labels[8] = {};
  GrpSetOutputs own, caller;
  std::int32_t status = -1;
  validationPlan = {1, 0, 0.0f, -7, -7, -7.0};
  GrpSet(own.a, labels, own.order, 4, 1, 1, own.orderOut, 1, status);
  ASSERT_EQ(status, 0);
  auto work = MakeWork<GrpSetWork>(status, 4);
  ASSERT_TRUE(work);
  const long allocations = sarstat_test::CountAllocations(
      [&] { GrpSet(caller.a, labels, caller.order, 4, 1, 1, caller.orderOut, 1, status, *work); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(allocations, 0);
  EXPECT_THAT(caller.order, ElementsAreArray(own.order));
  EXPECT_THAT(caller.orderOut, ElementsAreArray(own.orderOut));
  EXPECT_THAT(caller.a, ElementsAreArray(own.a));
}

// ---- Planning over the included samples -------------------------------------

// Six samples, y = 0.4, 0.9, 0.1, 0.7, 0.3, 0.2; samples 2 and 5 are not
// included (include 0 and 2). The working table holds samples 1, 3, 4, 6 in
// rows 1..4 and zeros in rows 5 and 6, and GrpSet sorts its positions:
// 5, 6 (the zeros), 2 (0.1), 4 (0.2), 1 (0.4), 3 (0.7). As sample numbers
// that is 0, 0, 3, 6, 1, 4, and three systematic groups leave out positions
// {1, 4}, {2, 5}, {3, 6}: samples 6, 1 and {3, 4}; the samples that are not
// included are in every test subset. Read as sample numbers, the raw
// positions would have left out samples 5 and 4 in the first cycle.
TEST(CompactedRows, TurnThePlanOfTheIncludedSamplesIntoSampleNumbers) {
  constexpr std::int32_t n = 6, p = 1;
  const double y[n] = {0.4, 0.9, 0.1, 0.7, 0.3, 0.2};
  const std::int32_t include[n] = {1, 0, 1, 1, 2, 1};
  const std::int32_t labels[2 * n] = {11, 12, 13, 14, 15, 16};
  std::int32_t rows[n], nIncluded = -1;
  CompactedRows(include, n, rows, nIncluded);
  EXPECT_EQ(nIncluded, 4);
  EXPECT_THAT(rows, ElementsAre(1, 3, 4, 6, 0, 0));

  double working[n] = {};
  for (std::int32_t c = 1; c <= nIncluded; ++c) working[c - 1] = y[rows[c - 1] - 1];
  std::int32_t rowList[n] = {1, 3, 4, 6, 5, 6}, order[n], status = -1;
  validationPlan = {1, 3, 0.0f, 0, 0, 0.0};
  GrpSet(working, labels, rowList, n, 1, 2, order, 1, status);
  ASSERT_EQ(status, 0);
  EXPECT_THAT(order, ElementsAre(5, 6, 2, 4, 1, 3));
  PositionsToRows(order, n, rows);
  EXPECT_THAT(order, ElementsAre(0, 0, 3, 6, 1, 4));

  const std::vector<std::vector<std::int32_t>> training = {{1, 3, 4}, {3, 4, 6}, {1, 6}};
  const std::vector<std::vector<std::int32_t>> test = {{2, 5, 6}, {1, 2, 5}, {2, 3, 4, 5}};
  for (std::int32_t g = 1; g <= 3; ++g) {
    double w[n];
    std::int32_t wlabels[2 * n], flag[n], nOut = -1, pOut = -1;
    for (const std::int32_t kind : {kTrainingSubset, kTestSubset}) {
      SubSet(y, labels, w, wlabels, order, flag, include, n, p, nOut, pOut, g, kind);
      std::vector<std::int32_t> samples;
      for (std::int32_t r = 0; r < nOut; ++r) samples.push_back(wlabels[r] - 10);
      EXPECT_EQ(samples, (kind == kTrainingSubset ? training : test)[g - 1])
          << "cycle " << g << " subset kind " << kind;
    }
  }
}

TEST(PositionsToRows, GivesZeroForPositionsOutsideTheTable) {
  const std::int32_t rows[3] = {2, 3, 0};
  std::int32_t order[5] = {3, 1, 0, 4, -1};
  PositionsToRows(order, 3, rows);
  EXPECT_THAT(order, ElementsAre(0, 2, 0, 4, -1));  // entries 4, 5 lie beyond n = 3
}

// ---- Subsets ----------------------------------------------------------------

// Ten samples: A(s, 1) = s, A(s, 2) = 10 s, labels(s, 1) = 100 + s,
// labels(s, 2) = -s; W and wlabels start filled with junk.
class Subsets : public ::testing::Test {
 protected:
  static constexpr std::int32_t n = 10, p = 2;
  Subsets() {
    for (std::int32_t s = 1; s <= n; ++s) {
      a[s - 1] = s;
      a[n + s - 1] = 10 * s;
      labels[s - 1] = 100 + s;
      labels[n + s - 1] = -s;
      order[s - 1] = s;
      include[s - 1] = 1;
    }
    for (double& v : w) v = -9;
    for (std::int32_t& v : wlabels) v = -9;
  }
  void Plan(std::int32_t kind, std::int32_t groups, float factor) {
    validationPlan = {kind, groups, factor, 0, 0, 0.0};
    std::int32_t orderOut[n];
    std::int32_t status = -1;
    GrpSet(a, labels, order, n, 1, 0, orderOut, 1, status);
    ASSERT_EQ(status, 0);
  }
  std::vector<std::int32_t> Subset(std::int32_t kind, std::int32_t cycle) {
    nOut = -1;
    pOut = -1;
    SubSet(a, labels, w, wlabels, order, flag, include, n, p, nOut, pOut, cycle, kind);
    return Rows();
  }
  // The samples in rows 1..nOut of W, checked against their labels, with the
  // rows after them checked to be zero.
  std::vector<std::int32_t> Rows() {
    std::vector<std::int32_t> samples;
    for (std::int32_t r = 1; r <= n; ++r) {
      const double s = w[r - 1];
      if (r <= nOut) {
        samples.push_back(static_cast<std::int32_t>(s));
        EXPECT_EQ(w[n + r - 1], 10 * s);
        EXPECT_EQ(wlabels[r - 1], 100 + s);
      } else {
        EXPECT_EQ(s, 0.0);
        EXPECT_EQ(w[n + r - 1], 0.0);
        EXPECT_EQ(wlabels[r - 1], 0);
      }
      EXPECT_EQ(wlabels[n + r - 1], 0);
    }
    return samples;
  }
  std::vector<std::int32_t> Flags() const { return {flag, flag + n}; }

  double a[n * p];
  std::int32_t labels[n * 2];
  std::int32_t order[n];
  std::int32_t flag[n] = {};
  std::int32_t include[n];
  double w[n * p];
  std::int32_t wlabels[n * 2];
  std::int32_t nOut = -1, pOut = -1;
};

// Samples 3, 7 and 9 are not included: the order PositionsToRows gives has
// empty slots where their rows stood. Planned over the seven included
// samples, leave-one-out runs seven cycles, each leaving out one included
// sample (and the three others); random subsets leave out the planned
// number of included samples in every cycle.
TEST_F(Subsets, PlanIncludedPlansOverTheIncludedSamplesAlone) {
  const std::int32_t excluded[] = {3, 7, 9};
  for (std::int32_t s : excluded) include[s - 1] = 0;
  struct Case {
    std::int32_t kind, groups;
    std::int32_t cycles, leaveOut;  // leaveOut counts the three excluded
    double pressWeight;
  };
  const Case cases[] = {
      {1, 0, 7, 1, 1.0}, {1, 3, 3, 2, 1.0}, {2, 0, 7, 4, 1.0}, {2, 3, 3, 6, 7.0 / 9.0}};
  for (const Case& c : cases) {
    const std::int32_t sorted[n] = {0, 4, 0, 1, 2, 0, 5, 6, 8, 10};
    std::copy(sorted, sorted + n, order);
    validationPlan = {c.kind, c.groups, 1.0f, 0, 0, 0.0};
    PlanIncluded(order, n, 7);
    EXPECT_THAT(order, ElementsAre(4, 1, 2, 5, 6, 8, 10, 0, 0, 0));
    EXPECT_EQ(validationPlan.cycles, c.cycles) << c.kind << " " << c.groups;
    EXPECT_EQ(validationPlan.leaveOut, c.leaveOut) << c.kind << " " << c.groups;
    EXPECT_DOUBLE_EQ(validationPlan.pressWeight, c.pressWeight) << c.kind << " " << c.groups;
    std::multiset<std::int32_t> leftOut;
    for (std::int32_t g = 1; g <= validationPlan.cycles; ++g) {
      const std::vector<std::int32_t> training = Subset(kTrainingSubset, g);
      const std::vector<std::int32_t> test = Subset(kTestSubset, g);
      const std::int32_t out =
          c.kind == 1 ? 7 / c.cycles + (g <= 7 % c.cycles ? 1 : 0) : c.leaveOut - 3;
      EXPECT_EQ(static_cast<std::int32_t>(training.size()), 7 - out) << c.kind << " cycle " << g;
      EXPECT_EQ(test.size(), static_cast<std::size_t>(out + 3)) << c.kind << " cycle " << g;
      for (std::int32_t s : excluded) {
        EXPECT_EQ(std::count(training.begin(), training.end(), s), 0) << s;
        EXPECT_EQ(std::count(test.begin(), test.end(), s), 1) << s;
      }
      for (std::int32_t s : test) {
        if (include[s - 1] == 1) leftOut.insert(s);
      }
    }
    if (c.kind == 1) {  // each included sample left out exactly once
      EXPECT_THAT(leftOut, ElementsAre(1, 2, 4, 5, 6, 8, 10)) << c.groups;
    }
  }
}

// With every sample included the plan is GrpSet's and the order stays.
TEST_F(Subsets, PlanIncludedChangesNothingWhenAllAreIncluded) {
  Plan(2, 3, 1.5f);
  const ValidationPlan planned = validationPlan;
  PlanIncluded(order, n, n);
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
  EXPECT_EQ(validationPlan.cycles, planned.cycles);
  EXPECT_EQ(validationPlan.leaveOut, planned.leaveOut);
  EXPECT_EQ(validationPlan.pressWeight, planned.pressWeight);
}

TEST_F(Subsets, SystematicGroupsLeaveOutEveryGthPositionOfTheOrdering) {
  Plan(1, 4, 0.0f);
  ASSERT_EQ(validationPlan.cycles, 4);
  const std::vector<std::vector<std::int32_t>> leftOut = {{1, 5, 9}, {2, 6, 10}, {3, 7}, {4, 8}};
  for (std::int32_t g = 1; g <= 4; ++g) {
    std::vector<std::int32_t> training;
    for (std::int32_t s = 1; s <= n; ++s) {
      if (std::find(leftOut[g - 1].begin(), leftOut[g - 1].end(), s) == leftOut[g - 1].end())
        training.push_back(s);
    }
    EXPECT_EQ(Subset(kTrainingSubset, g), training) << "cycle " << g;
    EXPECT_EQ(nOut, static_cast<std::int32_t>(training.size()));
    EXPECT_EQ(pOut, -1);  // not written by the training subset
    EXPECT_EQ(Subset(kTestSubset, g), leftOut[g - 1]) << "cycle " << g;
    EXPECT_EQ(pOut, p);
  }
}

TEST_F(Subsets, SystematicPositionsGoThroughTheOrderAndIncludeMustBeOne) {
  Plan(1, 4, 0.0f);
  for (std::int32_t i = 1; i <= n; ++i) order[i - 1] = n + 1 - i;  // position i is sample 11 - i
  include[3 - 1] = 0;
  include[4 - 1] = 2;  // only 1 counts as included
  // Cycle 1 leaves out positions 1, 5, 9: samples 10, 6, 2; 3 and 4 are never
  // trained on.
  EXPECT_EQ(Subset(kTrainingSubset, 1), (std::vector<std::int32_t>{1, 5, 7, 8, 9}));
  EXPECT_EQ(Flags(), (std::vector<std::int32_t>{0, 1, 1, 1, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(Subset(kTestSubset, 1), (std::vector<std::int32_t>{2, 3, 4, 6, 10}));
}

// Empty slots (0) in the order are positions without a sample: they count
// for the grouping but are never used as a sample number.
TEST_F(Subsets, SystematicGroupsSkipEmptySlots) {
  Plan(1, 4, 0.0f);
  const std::int32_t withSlots[n] = {0, 2, 3, 4, 5, 0, 7, 8, 9, 10};
  std::copy(withSlots, withSlots + n, order);
  include[1 - 1] = 0;
  include[6 - 1] = 0;
  // Cycle 2 leaves out positions 2, 6, 10: samples 2 and 10 (6 is a slot).
  EXPECT_EQ(Subset(kTrainingSubset, 2), (std::vector<std::int32_t>{3, 4, 5, 7, 8, 9}));
  EXPECT_EQ(Subset(kTestSubset, 2), (std::vector<std::int32_t>{1, 2, 6, 10}));
}

TEST_F(Subsets, SystematicLeaveOneOut) {
  Plan(1, 0, 0.0f);
  ASSERT_EQ(validationPlan.cycles, n);
  for (std::int32_t g = 1; g <= n; ++g) {
    Subset(kTrainingSubset, g);
    EXPECT_EQ(nOut, n - 1);
    EXPECT_EQ(Subset(kTestSubset, g), std::vector<std::int32_t>{g});
  }
}

// Draw sequences from tests/engine/common/reference/ran3_figures.py (an
// independent Python implementation of the generator and the draw).
TEST_F(Subsets, RandomSubsetsFollowTheGeneratorFromItsStart) {
  Plan(2, 5, 1.0f);
  ASSERT_EQ(validationPlan.leaveOut, 2);
  Nmrrst();
  EXPECT_EQ(Subset(kTrainingSubset, 1), (std::vector<std::int32_t>{6, 4, 5, 10, 7, 8, 9, 3}));
  EXPECT_EQ(Flags(), (std::vector<std::int32_t>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Subset(kTestSubset, 1), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(Subset(kTrainingSubset, 2), (std::vector<std::int32_t>{2, 6, 4, 3, 10, 9, 8, 7}));
  EXPECT_EQ(Subset(kTestSubset, 2), (std::vector<std::int32_t>{1, 5}));
}

// The generator positioned so that the first draw is exactly 1.0, which
// names no sample (trunc(1.0 * 10) = 10): it is drawn again.
TEST_F(Subsets, RandomDrawOfOneIsDrawnAgain) {
  Plan(2, 5, 1.0f);
  include[3 - 1] = 0;
  include[7 - 1] = 0;
  Nmrand(-175674);
  for (int k = 2; k <= 136; ++k) Nmrand(0);
  EXPECT_EQ(Subset(kTrainingSubset, 1), (std::vector<std::int32_t>{9, 1, 8, 5, 6, 4, 10, 2}));
  EXPECT_EQ(Subset(kTestSubset, 1), (std::vector<std::int32_t>{3, 7}));
}

TEST_F(Subsets, RandomDrawWithTooFewEligibleSamplesTakesThemAllAndEnds) {
  Plan(2, 5, 1.0f);  // needs 8 training samples
  for (std::int32_t s : {1, 3, 5, 7, 10}) include[s - 1] = 0;
  Nmrrst();
  const std::vector<std::int32_t> drawn = Subset(kTrainingSubset, 1);
  EXPECT_EQ(nOut, 5);
  EXPECT_EQ(std::set<std::int32_t>(drawn.begin(), drawn.end()),
            (std::set<std::int32_t>{2, 4, 6, 8, 9}));
  EXPECT_EQ(Subset(kTestSubset, 1), (std::vector<std::int32_t>{1, 3, 5, 7, 10}));

  // With no eligible sample nothing is drawn, and the generator is not moved.
  for (std::int32_t& v : include) v = 0;
  Nmrrst();
  Subset(kTrainingSubset, 1);
  EXPECT_EQ(nOut, 0);
  EXPECT_EQ(Nmrand(0), 0.533923805f);  // still the first value of the seed-0 sequence
}

// Only samples 2 and 9 are eligible; the seed-0 draws begin 6, 4, 5, 10, 7,
// 8, 9, ... so the draw alone takes 9 first. With the run of rejections cut
// to 1, the first rejected draw (sample 6) ends the draw and the rest comes
// in sample order.
// Only an include of exactly 1 trains, in the random kind as in the
// systematic one: samples flagged 2 or -1 are never drawn, and are predicted
// in every cycle.
TEST_F(Subsets, RandomDrawsTrainOnlyOnIncludeOne) {
  Plan(2, 4, 1.0f);  // 4 cycles of 7 training samples, from the 8 eligible
  ASSERT_EQ(validationPlan.leaveOut, 3);
  include[4 - 1] = 2;
  include[6 - 1] = -1;
  Nmrrst();
  for (std::int32_t g = 1; g <= validationPlan.cycles; ++g) {
    const std::vector<std::int32_t> drawn = Subset(kTrainingSubset, g);
    EXPECT_EQ(nOut, 7) << g;
    for (std::int32_t s : drawn) EXPECT_EQ(include[s - 1], 1) << "cycle " << g << " sample " << s;
    const std::vector<std::int32_t> left = Subset(kTestSubset, g);
    EXPECT_NE(std::find(left.begin(), left.end(), 4), left.end()) << g;
    EXPECT_NE(std::find(left.begin(), left.end(), 6), left.end()) << g;
  }
}

TEST_F(Subsets, RandomDrawThatKeepsMissingTakesTheRestInOrder) {
  Plan(2, 5, 1.0f);
  for (std::int32_t& v : include) v = 0;
  include[2 - 1] = 1;
  include[9 - 1] = 1;
  Nmrrst();
  EXPECT_EQ(Subset(kTrainingSubset, 1), (std::vector<std::int32_t>{9, 2}));
  test_hooks::trnSetRejectedDrawLimit = 1;
  Nmrrst();
  const std::vector<std::int32_t> rows = Subset(kTrainingSubset, 1);
  test_hooks::trnSetRejectedDrawLimit = 0;
  EXPECT_EQ(rows, (std::vector<std::int32_t>{2, 9}));
  EXPECT_EQ(Subset(kTestSubset, 1), (std::vector<std::int32_t>{1, 3, 4, 5, 6, 7, 8, 10}));
}

TEST_F(Subsets, RandomDrawNeedingNoSampleTakesNone) {
  validationPlan = {2, 0, 1.0f, 1, n, 1.0};  // leaveOut = n
  Nmrrst();
  Subset(kTrainingSubset, 1);
  EXPECT_EQ(nOut, 0);
  EXPECT_EQ(Nmrand(0), 0.533923805f);
}

TEST_F(Subsets, OtherSubsetKindsDoNothing) {
  Plan(1, 4, 0.0f);
  for (std::int32_t kind : {0, 4, 7, -5}) {
    SubSet(a, labels, w, wlabels, order, flag, include, n, p, nOut, pOut, 1, kind);
    EXPECT_EQ(nOut, -1);
    EXPECT_EQ(pOut, -1);
    EXPECT_EQ(w[0], -9);
    EXPECT_EQ(wlabels[0], -9);
  }
}

}  // namespace
