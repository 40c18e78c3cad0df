// DisAnl end to end: against R's MASS::lda and explicit refits, the
// reconciliation of a partial training set, the retry rule, refused
// arguments, and what every engine owes its caller (storage, cancel, the
// host's exceptions) through the shared harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "da_reference.inc"
#include "engine/common/validation.hpp"
#include "engine/da/leave_one_out.hpp"
#include "engine_harness.hpp"
#include "sarstat/engines.h"

namespace {

namespace ref = da_reference;

constexpr double kUnset = -777.0;
constexpr float kUnsetF = -777.0f;
constexpr std::int32_t kUnsetI = -777;

// The inputs of one call.
struct Problem {
  Problem(const double* x, const std::int32_t* y, std::int32_t rows, std::int32_t vars,
          std::int32_t groups)
      : n(rows),
        p(vars),
        g(groups),
        data(x, x + rows * vars),
        classInfo(2 * rows, 0),
        include(rows, 1) {
    std::copy(y, y + rows, classInfo.begin());
  }
  std::int32_t n, p, g;
  std::vector<double> data;
  std::vector<std::int32_t> classInfo, include;
  std::int32_t selMode = 2, selSteps = 0, valKind = 1, valGroups = 0;
  float valFactor = 1.0f;
};

Problem Iris() {
  return Problem(ref::irisData, ref::irisClass, ref::irisN, ref::irisP, 3);
}
Problem Wine() {
  return Problem(ref::wineData, ref::wineClass, ref::wineN, ref::wineP, 3);
}

// The outputs of one call, filled with values the engine never writes.
struct Result {
  explicit Result(const Problem& q)
      : sampleOrder(q.n),
        coef(q.p * std::max(1, q.g - 1), kUnset),
        eigVal(std::max(1, q.g - 1), kUnset),
        stepRate(q.p, kUnsetF),
        stepClassRate(q.p * q.g, kUnsetF),
        valClassRate(q.g, kUnsetF),
        distance(q.n * q.g, kUnsetF),
        selected(q.p, kUnsetI),
        valSelCount(q.p, kUnsetI),
        stepVar(q.p, kUnsetI),
        trainTable(q.g * q.g, kUnsetI),
        valTable(q.g * q.g, kUnsetI) {
    std::iota(sampleOrder.begin(), sampleOrder.end(), 1);
  }
  std::vector<std::int32_t> sampleOrder;
  std::vector<double> coef, eigVal;
  std::vector<float> stepRate, stepClassRate, valClassRate, distance;
  float valRate = kUnsetF;
  std::vector<std::int32_t> selected, valSelCount, stepVar, trainTable, valTable;
  std::int32_t nSteps = kUnsetI, nFunc = kUnsetI, status = kUnsetI, goOn = kUnsetI;

  // Whether any output, sampleOrder included, has been written.
  bool Untouched(const Problem& q) const {
    const Result fresh(q);
    return sampleOrder == fresh.sampleOrder && coef == fresh.coef && eigVal == fresh.eigVal &&
           stepRate == fresh.stepRate && stepClassRate == fresh.stepClassRate &&
           valClassRate == fresh.valClassRate && distance == fresh.distance && valRate == kUnsetF &&
           selected == fresh.selected && valSelCount == fresh.valSelCount &&
           stepVar == fresh.stepVar && trainTable == fresh.trainTable &&
           valTable == fresh.valTable && nSteps == kUnsetI && nFunc == kUnsetI;
  }
};

std::int32_t Call(const Problem& q, Result& r, std::intptr_t progress = 0) {
  DisAnl(q.data.data(), q.classInfo.data(), r.sampleOrder.data(), q.include.data(), q.n, q.p, q.g,
         q.selMode, q.selSteps, q.valKind, q.valGroups, q.valFactor, r.coef.data(), r.eigVal.data(),
         r.stepRate.data(), r.stepClassRate.data(), &r.valRate, r.valClassRate.data(),
         r.distance.data(), r.selected.data(), r.valSelCount.data(), r.stepVar.data(),
         r.trainTable.data(), r.valTable.data(), &r.nSteps, &r.nFunc, &r.status, progress, &r.goOn);
  return r.status;
}

Result Solve(const Problem& q) {
  Result r(q);
  Call(q, r);
  return r;
}

std::vector<std::int32_t> Vec(const std::int32_t* v, std::size_t count) {
  return std::vector<std::int32_t>(v, v + count);
}

std::int32_t Sum(const std::vector<std::int32_t>& v) {
  return std::accumulate(v.begin(), v.end(), 0);
}

// The correct assignments of a g x g table: its diagonal.
std::int32_t Diagonal(const std::vector<std::int32_t>& table, std::int32_t g) {
  std::int32_t sum = 0;
  for (std::int32_t k = 0; k < g; ++k) sum += table[k * g + k];
  return sum;
}

// Runs q with a progress host and checks its validation against explicit
// refits: the number of cycles, the validation table and the selection
// counts.
Result ExpectValidation(const Problem& q, std::int32_t cycles, const std::int32_t* valTable,
                        const std::int32_t* valSelCount, const std::string& what) {
  sarstat_test::ProgressHost host;
  Result r(q);
  EXPECT_EQ(Call(q, r, host.handle()), 0) << what;
  EXPECT_EQ(host.calls(), cycles) << what;
  EXPECT_EQ(r.valTable, Vec(valTable, q.g * q.g)) << what;
  EXPECT_EQ(r.valSelCount, Vec(valSelCount, q.p)) << what;
  return r;
}

// The class-ordered permutation: the samples that are not trained on first,
// then the training samples by class, each in sample order.
std::vector<std::int32_t> ClassOrder(const Problem& q) {
  std::vector<std::int32_t> order;
  for (std::int32_t s = 1; s <= q.n; ++s) {
    if (q.include[s - 1] != 1) order.push_back(s);
  }
  for (std::int32_t k = 1; k <= q.g; ++k) {
    for (std::int32_t s = 1; s <= q.n; ++s) {
      if (q.include[s - 1] == 1 && q.classInfo[s - 1] == k) order.push_back(s);
    }
  }
  return order;
}

// Distances are single precision: within two units in the last place of the
// NumPy figure.
void ExpectDistances(const std::vector<float>& got, const double* expected, const char* what) {
  for (std::size_t k = 0; k < got.size(); ++k) {
    const float e = static_cast<float>(expected[k]);
    EXPECT_NEAR(got[k], e, 2.0f * std::nextafter(e, 2 * e + 1) - 2.0f * e) << what << " " << k;
  }
}

// ---- Against R and NumPy --------------------------------------------------

struct AllVariablesCase {
  const char* name;
  Problem (*problem)();
  const std::int32_t *trainTable, *looTable;
  const double *rScaling, *distance, *eigVal;
  const float *trainRate, *trainClassRate;
};

// All variables at once with leave-one-out: the classes R's lda assigns with
// equal priors, its leave-one-out classes (CV = TRUE), the canonical
// directions of its scaling (up to sign; the functions come out of two
// decompositions here, one in R: 1e-10), the generalized eigenvalues of SciPy
// (1e-10 relative, for the same reason) and NumPy's distances.
TEST(DisAnl, AllVariablesMatchesRsLdaAndItsLeaveOneOut) {
  const AllVariablesCase cases[] = {
      {"iris", Iris, ref::irisTrainTable, ref::irisLooTable, ref::irisRScalingUnit,
       ref::irisDistance, ref::irisEigVal, ref::irisTrainRate, ref::irisTrainClassRate},
      {"wine", Wine, ref::wineTrainTable, ref::wineLooTable, ref::wineRScalingUnit,
       ref::wineDistance, ref::wineEigVal, ref::wineTrainRate, ref::wineTrainClassRate},
  };
  for (const AllVariablesCase& c : cases) {
    const Problem q = c.problem();
    Result r(q);
    ASSERT_EQ(Call(q, r), 0) << c.name;
    EXPECT_EQ(r.goOn, 1);
    EXPECT_EQ(r.selected, std::vector<std::int32_t>(q.p, 1)) << c.name;
    EXPECT_EQ(r.nSteps, 1) << c.name;
    EXPECT_EQ(r.stepVar[0], 0) << c.name;
    EXPECT_EQ(r.stepRate[0], c.trainRate[0]) << c.name;
    for (std::int32_t k = 0; k < q.g; ++k) {
      EXPECT_EQ(r.stepClassRate[k * q.p], c.trainClassRate[k]) << c.name << " class " << k + 1;
    }
    EXPECT_EQ(r.trainTable, Vec(c.trainTable, 9)) << c.name;
    EXPECT_EQ(r.valTable, Vec(c.looTable, 9)) << c.name;
    EXPECT_EQ(r.valSelCount, std::vector<std::int32_t>(q.p, q.n)) << c.name;
    EXPECT_EQ(r.valRate, static_cast<float>(Diagonal(r.valTable, 3)) / static_cast<float>(q.n))
        << c.name;
    for (std::int32_t k = 0; k < q.g; ++k) {
      const std::int32_t seen = r.valTable[k] + r.valTable[3 + k] + r.valTable[6 + k];
      EXPECT_EQ(r.valClassRate[k],
                static_cast<float>(r.valTable[4 * k]) / static_cast<float>(seen));
    }
    EXPECT_EQ(r.sampleOrder, ClassOrder(q)) << c.name;
    ExpectDistances(r.distance, c.distance, c.name);
    EXPECT_EQ(r.nFunc, 2) << c.name;
    for (std::int32_t k = 0; k < 2; ++k) {
      EXPECT_NEAR(r.eigVal[k], c.eigVal[k], 1e-10 * c.eigVal[0]) << c.name << " " << k;
      double dot = 0.0;
      for (std::int32_t a = 0; a < q.p; ++a) dot += r.coef[k * q.p + a] * c.rScaling[k * q.p + a];
      EXPECT_NEAR(std::fabs(dot), 1.0, 1e-10) << c.name << " function " << k + 1;
    }
  }
}

struct RefitCase {
  const char* name;
  std::int32_t selMode, selSteps, valGroups, cycles;
  const std::int32_t *valTable, *valSelCount;
};

// Forward selection inside every cycle: the validation table and the
// selection counts of explicit refits, each running the selection rule on
// its own training subset (NumPy).
TEST(DisAnl, ForwardSelectionInEveryCycleMatchesExplicitRefits) {
  const RefitCase cases[] = {
      {"wine, leave one out, mode 0", 0, 0, 0, ref::wineLooMode0Cycles, ref::wineLooMode0ValTable,
       ref::wineLooMode0ValSelCount},
      {"wine, 5 groups, mode 1, 3 steps", 1, 3, 5, ref::wineGroups5Cycles, ref::wineGroups5ValTable,
       ref::wineGroups5ValSelCount},
  };
  for (const RefitCase& c : cases) {
    Problem q = Wine();
    q.selMode = c.selMode;
    q.selSteps = c.selSteps;
    q.valGroups = c.valGroups;
    const Result r = ExpectValidation(q, c.cycles, c.valTable, c.valSelCount, c.name);
    const std::int32_t* steps = c.selMode == 0 ? ref::wineMode0StepVar : ref::wineMode1StepVar;
    ASSERT_EQ(r.nSteps, c.selMode == 0 ? ref::wineMode0Steps : ref::wineMode1Steps) << c.name;
    for (std::int32_t s = 0; s < r.nSteps; ++s) EXPECT_EQ(r.stepVar[s], steps[s]) << c.name;
  }
}

// ---- Leave-one-out in closed form ------------------------------------------

// With every descriptor at once, leave-one-out takes its cycles in closed
// form: the same tables, rates and counts as the refits, on tables where it
// applies (iris, wine, iris with samples only classified) and where it does
// not (a petal width constant within each class but for one sample); and,
// stopped at cycle 40, the same distances of the cycle before (single
// precision: 1e-5 relative, the two computations round differently).
TEST(DisAnl, LeaveOneOutInClosedFormGivesTheRefitsFigures) {
  Problem partial = Iris();
  partial.include = Vec(ref::irisPartialInclude, partial.n);
  Problem nearlyConstant = Iris();
  for (std::int32_t i = 0; i < 150; ++i) {
    nearlyConstant.data[3 * 150 + i] = i == 7 ? 0.3 : 0.2 + 0.9 * (ref::irisClass[i] - 1);
  }
  const Problem problems[] = {Iris(), Wine(), partial, nearlyConstant};
  for (const Problem& q : problems) {
    Result fast(q), refit(q);
    sarstat::engine::test_hooks::daHoldoutInClosedForm = true;
    ASSERT_EQ(Call(q, fast), 0);
    sarstat::engine::test_hooks::daHoldoutInClosedForm = false;
    ASSERT_EQ(Call(q, refit), 0);
    EXPECT_EQ(fast.valTable, refit.valTable) << q.p;
    EXPECT_EQ(fast.valSelCount, refit.valSelCount) << q.p;
    EXPECT_EQ(fast.valRate, refit.valRate) << q.p;
    EXPECT_EQ(fast.valClassRate, refit.valClassRate) << q.p;
    EXPECT_EQ(fast.distance, refit.distance) << q.p;  // the final model's, the same in both

    std::vector<float> stopped[2];
    for (const bool closed : {true, false}) {
      sarstat::engine::test_hooks::daHoldoutInClosedForm = closed;
      sarstat_test::ProgressHost host;
      host.fake.stopAtCall = 40;
      Result r(q);
      EXPECT_EQ(Call(q, r, host.handle()), 999);
      stopped[closed ? 0 : 1] = r.distance;
    }
    for (std::size_t k = 0; k < stopped[0].size(); ++k) {
      EXPECT_NEAR(stopped[0][k], stopped[1][k], 1e-5f * std::fabs(stopped[1][k])) << k;
    }
  }
  sarstat::engine::test_hooks::daHoldoutInClosedForm = true;
}

// When the closed form applies: at least two descriptors, three samples a
// class, and no descriptor that leaving one sample out could make constant
// within every class.
TEST(DaHoldoutApplies, OnlyWhereNoCycleCanLoseASpread) {
  struct Case {
    const char* name;
    std::vector<double> x;  // variable 1 of 8 samples; variable 2 varies everywhere
    std::vector<std::int32_t> classes;
    bool applies;
  };
  const std::vector<std::int32_t> four = {1, 1, 1, 1, 2, 2, 2, 2}, small = {1, 1, 2, 2, 2, 2, 2, 2};
  const Case cases[] = {
      {"varying in both classes", {0.1, 0.5, 0.2, 0.3, 0.7, 0.9, 0.8, 0.6}, four, true},
      {"varying in one class, by two samples",
       {0.1, 0.1, 0.1, 0.1, 0.7, 0.7, 0.9, 0.9},
       four,
       true},
      {"varying in one class, by one sample",
       {0.1, 0.1, 0.1, 0.1, 0.7, 0.7, 0.7, 0.9},
       four,
       false},
      {"constant within both classes", {0.1, 0.1, 0.1, 0.1, 0.7, 0.7, 0.7, 0.7}, four, false},
      {"a class of two samples", {0.1, 0.5, 0.2, 0.3, 0.7, 0.9, 0.8, 0.6}, small, false},
  };
  for (const Case& c : cases) {
    std::vector<double> x = c.x;
    for (double v : {0.3, 1.9, 0.4, 2.2, 1.3, 0.8, 1.1, 0.5}) x.push_back(v);
    std::vector<std::int32_t> cls(16, 0), size(2, 0);
    for (std::int32_t i = 0; i < 8; ++i) {
      cls[i] = c.classes[i];
      size[c.classes[i] - 1] += 1;
    }
    sarstat::engine::DaHoldoutWork work(8, 2, 2);
    EXPECT_EQ(
        sarstat::engine::DaHoldoutApplies(x.data(), cls.data(), 8, 8, 2, 2, size.data(), work),
        c.applies)
        << c.name;
  }
}

// ---- A partial training set --------------------------------------------------

// Every seventh iris sample is only classified. The plan orders the training
// samples, each is left out once (leave-one-out: one cycle per training
// sample) or in its group, no cycle trains on the others, which are
// classified in every cycle; sampleOrder comes back a permutation; the final
// model, trained on the training samples, gives every sample its distances.
TEST(DisAnl, APartialTrainingSetIsPlannedOverItsSamples) {
  struct Case {
    std::int32_t groups, cycles;
    const std::int32_t *valTable, *valSelCount;
  };
  const Case cases[] = {
      {0, ref::irisPartialLooCycles, ref::irisPartialLooValTable, ref::irisPartialLooValSelCount},
      {4, ref::irisPartialGroups4Cycles, ref::irisPartialGroups4ValTable,
       ref::irisPartialGroups4ValSelCount},
  };
  for (const Case& c : cases) {
    Problem q = Iris();
    q.include = Vec(ref::irisPartialInclude, q.n);
    q.valGroups = c.groups;
    const std::string what = "groups " + std::to_string(c.groups);
    const Result r = ExpectValidation(q, c.cycles, c.valTable, c.valSelCount, what);
    EXPECT_EQ(r.sampleOrder, ClassOrder(q)) << what;
    ExpectDistances(r.distance, ref::irisPartialDistance, "partial");
    EXPECT_EQ(r.valRate,
              static_cast<float>(Diagonal(r.valTable, 3)) / static_cast<float>(Sum(r.valTable)));
  }
}

// Random subsets leave out the planned number of training samples in every
// cycle, with the whole table or a part of it trained on: the validation
// table counts R * leftOut assignments of training samples, plus every
// excluded sample in every cycle. With the whole table valRate is
// w * correct / n, w = n / (R * leftOut).
TEST(DisAnl, RandomSubsetsLeaveOutTheirShareOfTrainingSamples) {
  for (const bool partial : {false, true}) {
    Problem q = Iris();
    if (partial) q.include = Vec(ref::irisPartialInclude, q.n);
    const std::int32_t t = partial ? 129 : 150;
    q.valKind = 2;
    q.valGroups = 5;
    q.valFactor = 0.6f;  // trunc(5 * 0.6) = 3 cycles
    Nmrrst();
    Result r(q);
    ASSERT_EQ(Call(q, r), 0) << partial;
    const std::int32_t leftOut = (t + 4) / 5;
    EXPECT_EQ(Sum(r.valTable), 3 * (leftOut + (q.n - t))) << partial;
    if (!partial) {
      const double w = 150.0 / (3.0 * leftOut);
      EXPECT_EQ(r.valRate,
                static_cast<float>(w) * static_cast<float>(Diagonal(r.valTable, 3)) / 150.0f);
    }
  }
}

// ---- Refused arguments --------------------------------------------------------

// A class number outside the classes would index outside the class means and
// counters, a sampleOrder entry outside 1..n outside the samples: refused
// with -1 before anything is written. A sample that is only classified may
// have an unknown class (0 or less).
TEST(DisAnl, RefusesOutOfRangeClassesAndSampleNumbersBeforeWritingAnything) {
  struct Case {
    const char* name;
    std::int32_t sample, classNumber, include, order;
  };
  const Case cases[] = {
      {"training sample of class 0", 5, 0, 1, 5},
      {"training sample of class -2", 5, -2, 1, 5},
      {"class above g", 5, 4, 1, 5},
      {"excluded sample of class above g", 5, 4, 0, 5},
      {"sampleOrder entry 0", 5, 1, 1, 0},
      {"sampleOrder entry n + 1", 5, 1, 1, 151},
  };
  for (const Case& c : cases) {
    Problem q = Iris();
    q.classInfo[c.sample - 1] = c.classNumber;
    q.include[c.sample - 1] = c.include;
    Result r(q);
    r.sampleOrder[c.sample - 1] = c.order;
    const std::vector<std::int32_t> given = r.sampleOrder;
    EXPECT_EQ(Call(q, r), SARSTAT_STATUS_ARGUMENT_REFUSED) << c.name;
    r.sampleOrder = Result(q).sampleOrder;
    EXPECT_TRUE(r.Untouched(q)) << c.name;
  }
  Problem unknown = Iris();
  unknown.classInfo[4] = 0;
  unknown.include[4] = 0;
  const Result r = Solve(unknown);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Sum(r.valTable), 149);  // the unknown sample is not counted
}

// Counts whose work storage (n x p, p x p, p x g) leaves 32 bits or, in
// bytes, 64 bits: status 5 before anything but goOn is written, never a
// short buffer. The caller's arrays here are small; a call that went on
// would write beyond them, which the sanitizer reports. Blocks above 1 GiB
// are refused, as on a machine without the memory.
TEST(DisAnl, CountsBeyondTheAddressSpaceGiveStatusFive) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t n, p, g;
  } cases[] = {
      {65536, 65536, 2},  // n x p = 2^32
      {0, kMax, 2},       // p x p about 2^62 (2^65 bytes)
      {0, 2, kMax},       // p x g = 2^32
      {3, 65536, 3},      // p x p = 2^32
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> order(c.n), include(c.n, 0), classInfo(2 * std::size_t(c.n), 0);
    std::iota(order.begin(), order.end(), 1);
    const std::vector<std::int32_t> orderGiven = order;
    std::vector<double> data(1, 0.1), coef(64, kUnset), eigVal(64, kUnset);
    const std::vector<float> floats(64, kUnsetF);
    std::vector<std::vector<float>> f(4, floats);
    std::vector<std::vector<std::int32_t>> ints(5, std::vector<std::int32_t>(64, kUnsetI));
    float valRate = kUnsetF;
    std::int32_t nSteps = kUnsetI, nFunc = kUnsetI, status = kUnsetI, goOn = kUnsetI;
    {
      sarstat_test::AllocationSizeLimit limit(std::size_t{1} << 30);
      DisAnl(data.data(), classInfo.data(), order.data(), include.data(), c.n, c.p, c.g, 2, 0, 1, 0,
             1.0f, coef.data(), eigVal.data(), f[0].data(), f[1].data(), &valRate, f[2].data(),
             f[3].data(), ints[0].data(), ints[1].data(), ints[2].data(), ints[3].data(),
             ints[4].data(), &nSteps, &nFunc, &status, 0, &goOn);
    }
    const std::string at =
        std::to_string(c.n) + " x " + std::to_string(c.p) + ", g " + std::to_string(c.g);
    EXPECT_EQ(status, 5) << at;
    EXPECT_EQ(coef, std::vector<double>(64, kUnset)) << at;
    EXPECT_EQ(eigVal, std::vector<double>(64, kUnset)) << at;
    for (const auto& v : f) EXPECT_EQ(v, floats) << at;
    for (const auto& v : ints) EXPECT_EQ(v, std::vector<std::int32_t>(64, kUnsetI)) << at;
    EXPECT_EQ(valRate, kUnsetF) << at;
    EXPECT_EQ(nSteps, kUnsetI) << at;
    EXPECT_EQ(order, orderGiven) << at;
  }
}

// ---- Validation retry ---------------------------------------------------------

// Two variables: sepal length and a copy of it that differs at two samples
// of class 1, which sit in the same group of two (class-ordered positions 1
// and 3). The cycle that leaves both out has a singular covariance, and the
// analysis starts over with one sample per cycle, where no cycle fails. With
// a single such sample the restarted run fails too, and the group count is
// put back.
TEST(DisAnl, AFailingCycleStartsTheAnalysisOverOnceWithOneSamplePerCycle) {
  const Problem iris = Iris();
  std::vector<double> x(iris.data.begin(), iris.data.begin() + 150);
  x.insert(x.end(), iris.data.begin(), iris.data.begin() + 150);
  struct Case {
    std::vector<std::int32_t> differing;  // samples where the copy differs
    std::int32_t status, progressCalls, groupsAfter;
  };
  const Case cases[] = {{{1, 3}, 0, 1 + 150, 0}, {{1}, 1, 1 + 1, 2}};
  for (const Case& c : cases) {
    Problem q(x.data(), ref::irisClass, 150, 2, 3);
    for (std::int32_t s : c.differing) q.data[150 + s - 1] += 0.1;
    q.valGroups = 2;
    sarstat_test::ProgressHost host;
    Result r(q);
    EXPECT_EQ(Call(q, r, host.handle()), c.status);
    EXPECT_EQ(host.calls(), c.progressCalls);
    EXPECT_EQ(sarstat::engine::validationPlan.groups, c.groupsAfter);
    if (c.status == 0) {
      EXPECT_EQ(Sum(r.valTable), 150);  // the cycles of the restarted run only
      EXPECT_EQ(r.valSelCount, std::vector<std::int32_t>(2, 150));
    }
  }
}

// ---- Edge cases ---------------------------------------------------------------

// A fourth class without samples: its means are 0, its rates 0/0.
TEST(DisAnl, AClassWithoutSamplesHasNoRates) {
  Problem q = Iris();
  q.g = 4;
  const Result r = Solve(q);
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(std::isnan(r.valClassRate[3]));
  EXPECT_TRUE(std::isnan(r.stepClassRate[3 * 4]));
  EXPECT_EQ(r.nFunc, 3);
}

// Random subsets with every assignment correct: 22 samples of two classes
// far apart, 21 cycles leaving out 4 each. The rate is w * 84 / 22 with
// w = 22 / 84, exactly 1; taken in single precision step by step it rounds
// to 1.0000001, a fraction above 1.
TEST(DisAnl, AValidationRateNeverExceedsOne) {
  std::vector<double> x(22);
  std::vector<std::int32_t> classes(22);
  for (std::int32_t i = 0; i < 22; ++i) {
    classes[i] = i < 11 ? 1 : 2;
    x[i] = (i < 11 ? 0.1 : 10.3) + 0.37 * (i % 11) / 3.0;
  }
  Problem q(x.data(), classes.data(), 22, 1, 2);
  q.valKind = 2;
  q.valGroups = 7;
  q.valFactor = 3.0f;
  Nmrrst();
  const Result r = Solve(q);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(Diagonal(r.valTable, 2), 84);  // 21 cycles x 4 left out, all correct
  EXPECT_EQ(Sum(r.valTable), 84);
  EXPECT_EQ(r.valRate, 1.0f);
}

// A not-a-number in the data ends the call, whatever the mode, with some
// status and without reading or writing outside the arrays (the sanitizers
// watch that).
TEST(DisAnl, NotANumberInTheDataEndsTheCall) {
  for (const std::int32_t mode : {0, 1, 2}) {
    Problem q = Iris();
    q.data[2 * 150 + 20] = std::numeric_limits<double>::quiet_NaN();
    q.selMode = mode;
    q.selSteps = mode == 1 ? 2 : 0;
    const Result r = Solve(q);
    EXPECT_NE(r.status, kUnsetI) << mode;
  }
}

// ---- What every engine owes its caller ---------------------------------------

TEST(DisAnl, AllocationFailureGivesStatusFiveAndWritesNothing) {
  Problem q = Iris();
  q.selMode = 0;
  q.valGroups = 4;
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] { return Result(q); }, [&](Result& r) { return Call(q, r); },
      [&](const Result& r, long k) { EXPECT_TRUE(r.Untouched(q)) << k; });
}

// The other ways through the cycles obtain nothing of their own either:
// leave-one-out in closed form (every variable at once), random subsets
// with a forward selection of two steps, and a partial training set whose
// other samples are classified in every cycle.
TEST(DisAnl, AllocationFailureOnEveryValidationPathGivesStatusFive) {
  const struct {
    const char* name;
    std::int32_t selMode, selSteps, valKind, valGroups;
    bool partial;
  } cases[] = {
      {"closed-form leave-one-out", 2, 0, 1, 0, false},
      {"random subsets", 1, 2, 2, 5, false},
      {"partial training set", 2, 0, 1, 3, true},
  };
  for (const auto& c : cases) {
    Problem q = Iris();
    q.selMode = c.selMode;
    q.selSteps = c.selSteps;
    q.valKind = c.valKind;
    q.valGroups = c.valGroups;
    if (c.partial) {
      for (std::int32_t i = 0; i < q.n; i += 7) q.include[i] = 0;
    }
    sarstat_test::ExpectStatusFiveAtEveryAllocation(
        [&] { return Result(q); },
        [&](Result& r) {
          Nmrrst();
          return Call(q, r);
        },
        [&](const Result& r, long k) { EXPECT_TRUE(r.Untouched(q)) << c.name << " " << k; });
  }
}

TEST(DisAnl, AStopAtCycleCKeepsTheCountsOfTheCyclesBefore) {
  Problem q = Wine();
  q.selMode = 1;
  q.selSteps = 2;
  q.valGroups = 6;
  const long calls = sarstat_test::ExpectCancelAtEveryProgressCall(
      [&] { return Result(q); },
      [&](Result& r, std::intptr_t handle, std::int32_t& goOn) {
        const std::int32_t status = Call(q, r, handle);
        goOn = r.goOn;
        return status;
      },
      [&](const Result& r, long c) {
        // Cycle c' leaves out the class-ordered positions c', c' + 6, ...
        std::int32_t counted = 0;
        for (long d = 1; d < c; ++d) counted += (178 - d) / 6 + 1;
        EXPECT_EQ(Sum(r.valTable), counted) << c;
        EXPECT_EQ(r.valSelCount[6], c - 1) << c;  // variable 7 is chosen in every cycle
        EXPECT_EQ(r.nFunc, kUnsetI) << c;
        EXPECT_EQ(r.valRate, kUnsetF) << c;
        EXPECT_NE(r.trainTable[0], kUnsetI) << c;
      });
  EXPECT_EQ(calls, 6);
}

TEST(DisAnl, TheHostsProgressExceptionsPassThrough) {
  Problem q = Iris();
  q.valKind = 2;
  q.valGroups = 3;
  Nmrrst();
  const long calls = sarstat_test::ExpectHostExceptionsPassThrough(
      [&] { return Result(q); },
      [&](Result& r, std::intptr_t handle, std::int32_t& goOn) {
        const std::int32_t status = Call(q, r, handle);
        goOn = r.goOn;
        return status;
      });
  EXPECT_EQ(calls, 3);
}

// ---- Threads ---------------------------------------------------------------

// Every output of a call, byte by byte.
std::string Image(const Result& r) {
  sarstat_test::BitImage b;
  b << r.sampleOrder << r.coef << r.eigVal << r.stepRate << r.stepClassRate << r.valClassRate
    << r.distance << r.valRate << r.selected << r.valSelCount << r.stepVar << r.trainTable
    << r.valTable << r.nSteps << r.nFunc << r.status << r.goOn;
  return b.bytes();
}

// This suite's problems under each kind of validation, each stopped at every
// `stride`-th cycle: selection in every cycle, leave-one-out in closed form,
// a partial training set, random subsets, a single variable selected (whose
// classification writes the unit function), and the failing cycle that
// starts the analysis over, or ends it.
struct ThreadCase {
  const char* name;
  Problem q;
  long stride;
};
std::vector<ThreadCase> ThreadCases() {
  std::vector<ThreadCase> cases;
  Problem wine = Wine();
  wine.selMode = 1;
  wine.selSteps = 2;
  wine.valGroups = 6;
  cases.push_back({"wine, 6 groups, mode 1", wine, 1});
  cases.push_back({"iris, leave-one-out in closed form", Iris(), 37});
  Problem partial = Iris();
  partial.include = Vec(ref::irisPartialInclude, partial.n);
  partial.valGroups = 4;
  cases.push_back({"iris, partial training set, 4 groups", partial, 1});
  Problem random = partial;
  random.selMode = 0;
  random.valKind = 2;
  random.valGroups = 5;
  random.valFactor = 1.4f;
  cases.push_back({"iris, partial training set, random subsets", random, 1});
  Problem one = Iris();
  one.selMode = 1;
  one.selSteps = 1;
  one.valGroups = 5;
  cases.push_back({"iris, one variable", one, 1});
  const Problem iris = Iris();
  std::vector<double> x(iris.data.begin(), iris.data.begin() + 150);
  x.insert(x.end(), iris.data.begin(), iris.data.begin() + 150);
  for (const std::vector<std::int32_t>& differing : {std::vector<std::int32_t>{1, 3}, {1}}) {
    Problem q(x.data(), ref::irisClass, 150, 2, 3);
    for (std::int32_t s : differing) q.data[150 + s - 1] += 0.1;
    q.valGroups = 2;
    cases.push_back({differing.size() == 2 ? "restarted" : "failed", q, 50});
  }
  return cases;
}

// Outputs, progress and the generator are those of one thread on 2, 3 and
// every hardware thread, run to the end and stopped at cycles throughout.
TEST(DisAnlThreads, SameBitsOnEveryThreadCountAndAtStops) {
  for (const ThreadCase& c : ThreadCases()) {
    SCOPED_TRACE(c.name);
    sarstat_test::ExpectSameBitsOnEveryThreadCount(
        [&] { return Result(c.q); },
        [&](Result& r, std::intptr_t handle, std::int32_t& goOn) {
          const std::int32_t status = Call(c.q, r, handle);
          goOn = r.goOn;
          return status;
        },
        Image, c.stride);
  }
}

// On three threads every allocation refused in turn still gives status 5
// before anything is written, or, when it only kept a worker from
// starting, the outputs of an unhindered call.
TEST(DisAnlThreads, StatusFiveOrSameBitsAtEveryAllocation) {
  Problem q = Iris();
  q.selMode = 0;
  q.valGroups = 4;
  Problem random = q;
  random.valKind = 2;
  random.valFactor = 1.0f;
  for (const Problem& p : {q, random}) {
    sarstat_test::ExpectStatusFiveOrSameBitsAtEveryAllocation(
        3, [&] { return Result(p); }, [&](Result& r) { return Call(p, r); },
        [&](const Result& r, long k) { EXPECT_TRUE(r.Untouched(p)) << k; }, Image);
  }
}

// A stop and a host exception on every hardware thread end the call as on
// one: exactly c progress calls, nothing leaked.
TEST(DisAnlThreads, StopsAndHostExceptionsOnEveryHardwareThread) {
  const sarstat_test::EngineThreadsScope all(0);
  Problem q = Iris();
  q.valKind = 2;
  q.valGroups = 3;
  q.valFactor = 2.0f;
  const auto fresh = [&] { return Result(q); };
  const auto run = [&](Result& r, std::intptr_t handle, std::int32_t& goOn) {
    const std::int32_t status = Call(q, r, handle);
    goOn = r.goOn;
    return status;
  };
  EXPECT_EQ(sarstat_test::ExpectHostExceptionsPassThrough(fresh, run), 6);
  EXPECT_EQ(sarstat_test::ExpectCancelAtEveryProgressCall(
                fresh, run, [](const Result& r, long c) { EXPECT_EQ(r.nFunc, kUnsetI) << c; }),
            6);
}

}  // namespace
