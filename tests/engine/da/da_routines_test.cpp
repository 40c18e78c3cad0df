// The routines of the discriminant analysis on their own: class statistics,
// Mahalanobis classification, selection, tables, scatter matrices and
// discriminant functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "da_reference.inc"
#include "engine/da/class_stats.hpp"
#include "engine/da/discriminant.hpp"
#include "engine/da/selection.hpp"
#include "engine_harness.hpp"

namespace {

using namespace sarstat::engine;
namespace ref = da_reference;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUnset = -777.0;
constexpr float kUnsetF = -777.0f;

// A data table with its class array (column 2 zero), column-major.
struct Table {
  Table(const double* x, const std::int32_t* y, std::int32_t rows, std::int32_t vars,
        std::int32_t groups)
      : n(rows), p(vars), g(groups), data(x, x + rows * vars), classes(2 * rows, 0) {
    for (std::int32_t i = 0; i < n; ++i) classes[i] = y[i];
  }
  std::vector<std::int32_t> Sizes() const {
    std::vector<std::int32_t> s(g, 0);
    for (std::int32_t i = 0; i < n; ++i) s[classes[i] - 1] += 1;
    return s;
  }
  // Appends a copy of variable j (1-based) as variable p + 1.
  void Duplicate(std::int32_t j) {
    data.insert(data.end(), data.begin() + (j - 1) * n, data.begin() + j * n);
    ++p;
  }
  std::int32_t n, p, g;
  std::vector<double> data;
  std::vector<std::int32_t> classes;
};

Table Iris() {
  return Table(ref::irisData, ref::irisClass, ref::irisN, ref::irisP, ref::irisG);
}
Table Wine() {
  return Table(ref::wineData, ref::wineClass, ref::wineN, ref::wineP, ref::wineG);
}
// Versicolor and virginica (iris rows 51..150) as classes 1 and 2.
Table TwoClasses() {
  Table iris = Iris();
  std::vector<double> x;
  std::vector<std::int32_t> y;
  for (std::int32_t j = 0; j < iris.p; ++j) {
    for (std::int32_t i = 50; i < iris.n; ++i) x.push_back(iris.data[j * iris.n + i]);
  }
  for (std::int32_t i = 50; i < iris.n; ++i) y.push_back(iris.classes[i] - 1);
  return Table(x.data(), y.data(), 100, iris.p, 2);
}

void ExpectNear(const std::vector<double>& got, const double* expected, double tolerance,
                const std::string& what) {
  double scale = 0.0;
  for (std::size_t k = 0; k < got.size(); ++k) scale = std::max(scale, std::fabs(expected[k]));
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k], expected[k], tolerance * scale) << what << " " << k;
  }
}

// The class model of a table (GrpCov over all of it).
struct Model {
  explicit Model(const Table& t) : mean(t.p * t.g, kUnset), cov(t.p * t.p, kUnset) {
    const std::vector<std::int32_t> sizes = t.Sizes();
    GrpCovWork work(t.n, t.p, t.g);
    GrpCov(t.data.data(), t.classes.data(), t.n, t.p, t.n, t.p, t.g, sizes.data(), mean.data(),
           cov.data(), status, work);
  }
  std::vector<double> mean, cov;
  std::int32_t status = -7;
};

// ---- GrpCov -----------------------------------------------------------------

// Same arithmetic as NumPy's mean and centred cross-products but for the order
// of summation: 1e-12 relative to the largest entry.
TEST(GrpCov, MatchesNumPyOnIris) {
  const Model model(Iris());
  EXPECT_EQ(model.status, 0);
  ExpectNear(model.mean, ref::irisMeans, 1e-12, "means");
  ExpectNear(model.cov, ref::irisPooledCov, 1e-12, "pooled covariance");
}

// Variable 1 holds 0.1 in every row of class 1 and 0.7 in every row of class
// 2; summed and divided, their means would be 0.10000000000000002 and
// 0.70000000000000007, and the variable would get a small spread instead of
// none. Class 3 has no rows: its means stay 0.
TEST(GrpCov, AClassConstantVariableHasNoSpreadAndAnEmptyClassMeansZero) {
  const std::vector<double> x = {0.1, 0.1, 0.1, 0.7, 0.7, 0.7,  // constant within classes
                                 0.3, 1.9, 0.4, 2.2, 1.3, 0.8};
  const std::vector<std::int32_t> y = {1, 1, 1, 2, 2, 2};
  const Table t(x.data(), y.data(), 6, 2, 3);
  const std::vector<std::int32_t> sizes = {3, 3, 0};
  std::vector<double> mean(6, kUnset), cov(4, kUnset);
  std::int32_t status = -7;
  GrpCovWork work(6, 2, 3);
  GrpCov(t.data.data(), t.classes.data(), 6, 2, 6, 2, 3, sizes.data(), mean.data(), cov.data(),
         status, work);
  EXPECT_EQ(mean[0], 0.1);
  EXPECT_EQ(mean[2], 0.7);
  EXPECT_EQ(cov[0], 0.0);
  EXPECT_EQ(cov[1], cov[2]);
  EXPECT_EQ(mean[4], 0.0);
  EXPECT_EQ(mean[5], 0.0);
  // (0.3 + 1.9 + 0.4) / 3 and (2.2 + 1.3 + 0.8) / 3, deviations over 6 - 3.
  const double m1 = (0.3 + 1.9 + 0.4) / 3, m2 = (2.2 + 1.3 + 0.8) / 3;
  double ss = 0.0;
  for (double v : {0.3, 1.9, 0.4}) ss += (v - m1) * (v - m1);
  for (double v : {2.2, 1.3, 0.8}) ss += (v - m2) * (v - m2);
  EXPECT_NEAR(cov[3], ss / 3, 1e-15);
}

// ---- SubInv -------------------------------------------------------------------

TEST(SubInv, InvertsTheSelectedBlockAndTouchesNothingElse) {
  const Table wine = Wine();
  const Model model(wine);
  const std::int32_t p = wine.p;
  std::vector<std::int32_t> flags(p, 0);
  const std::vector<std::int32_t> chosen = {1, 7, 10, 13};
  for (std::int32_t j : chosen) flags[j - 1] = 1;
  std::vector<double> work(p * p), winv(p * p, kUnset);
  std::int32_t status = -7;
  SubInv(p, p, flags.data(), model.cov.data(), work.data(), winv.data(), status);
  ASSERT_EQ(status, 0);
  for (std::int32_t a = 1; a <= p; ++a) {
    for (std::int32_t b = 1; b <= p; ++b) {
      const bool inBlock = flags[a - 1] == 1 && flags[b - 1] == 1;
      if (!inBlock) {
        EXPECT_EQ(winv[(b - 1) * p + a - 1], kUnset) << a << "," << b;
      }
    }
  }
  // Winv W = I over the block.
  for (std::int32_t a : chosen) {
    for (std::int32_t b : chosen) {
      double s = 0.0;
      for (std::int32_t c : chosen) s += winv[(c - 1) * p + a - 1] * model.cov[(b - 1) * p + c - 1];
      EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-12) << a << "," << b;
    }
  }
}

TEST(SubInv, ADuplicatedVariableIsSingular) {
  Table wine = Wine();
  wine.Duplicate(7);
  const Model model(wine);
  std::vector<std::int32_t> flags(wine.p, 0);
  flags[6] = flags[wine.p - 1] = 1;
  std::vector<double> work(wine.p * wine.p), winv(wine.p * wine.p, kUnset);
  std::int32_t status = -7;
  SubInv(wine.p, wine.p, flags.data(), model.cov.data(), work.data(), winv.data(), status);
  EXPECT_EQ(status, 1);
}

// ---- MahCls -------------------------------------------------------------------

// Row (0.25, 0.75) lies at the same distance from the means (0, 0.5) and
// (0.5, 1) under the identity (all exact in binary): the lower class wins,
// whichever order the means come in; a farther class 1 does not change that.
// Row (0.5, 1.25) is nearer the second mean (0.5, 1): taken with the first
// row, it keeps its own class.
TEST(MahCls, ATieGoesToTheLowerClass) {
  const std::vector<double> x = {0.25, 0.5, 0.75, 1.25};
  const std::vector<double> identity = {1.0, 0.0, 0.0, 1.0};
  const std::vector<std::int32_t> idx = {1, 2};
  MahClsWork work(2, 3);
  struct Case {
    std::vector<double> means;  // 2 x g
    std::int32_t g;
    std::vector<std::int32_t> expected;
  };
  const Case cases[] = {
      {{0.0, 0.5, 0.5, 1.0}, 2, {1, 2}},
      {{0.5, 1.0, 0.0, 0.5}, 2, {1, 1}},
      {{3.0, 3.0, 0.5, 1.0, 0.0, 0.5}, 3, {2, 2}},
  };
  for (const Case& c : cases) {
    std::vector<float> d(2 * c.g, kUnsetF);
    std::vector<std::int32_t> nearest(2, -7);
    MahCls(x.data(), 2, 2, idx.data(), 2, c.means.data(), 2, identity.data(), 2, c.g, 1, d.data(),
           nearest.data(), work);
    EXPECT_EQ(nearest, c.expected);
    EXPECT_EQ(d[2 * (c.g - 1)], d[2 * (c.g - 2)]);
    EXPECT_EQ(d[2 * (c.g - 1)], static_cast<float>(std::sqrt(0.125)));
  }
  std::vector<std::int32_t> nearest(2, -7);
  MahCls(x.data(), 2, 2, idx.data(), 2, identity.data(), 2, identity.data(), 2, 0, 0, nullptr,
         nearest.data(), work);
  EXPECT_EQ(nearest, (std::vector<std::int32_t>{0, 0}));
}

// ---- SelEvl -------------------------------------------------------------------

struct Evaluation {
  explicit Evaluation(const Table& t)
      : model(t),
        sizes(t.Sizes()),
        work(t.p * t.p),
        winv(t.p * t.p, kUnset),
        classRate(t.g, kUnsetF),
        sw(t.n, t.p, t.g) {}
  void Run(const Table& t, const std::vector<std::int32_t>& flags, std::int32_t p) {
    SelEvl(t.data.data(), t.classes.data(), t.n, t.p, t.n, p, t.g, flags.data(), model.mean.data(),
           model.cov.data(), work.data(), sizes.data(), winv.data(), rate, separation,
           classRate.data(), status, 1, sw);
  }
  Model model;
  std::vector<std::int32_t> sizes;
  std::vector<double> work, winv;
  std::vector<float> classRate;
  float rate = kUnsetF, separation = kUnsetF;
  std::int32_t status = -7;
  SelEvlWork sw;
};

TEST(SelEvl, ReportsStatusTwoWithNothingToEvaluate) {
  const Table iris = Iris();
  Evaluation e(iris);
  e.Run(iris, std::vector<std::int32_t>(4, 0), 4);
  EXPECT_EQ(e.status, 2);
  e.status = -7;
  e.Run(iris, std::vector<std::int32_t>(4, 1), 0);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.rate, kUnsetF);
}

// Variable 1 is constant within each class: its pooled variance is 0, so the
// separation divides by 1, Winv(1, 1) is +infinity, and the rows are still
// classified by their own value.
TEST(SelEvl, AVariableWithoutSpreadSeparatesByOneAndInvertsToInfinity) {
  const std::vector<double> x = {0.1, 0.1, 0.7, 0.7, 1.9, 1.9,  // constant within classes
                                 0.3, 1.9, 0.4, 2.2, 1.3, 0.8};
  const std::vector<std::int32_t> y = {1, 1, 2, 2, 3, 3};
  const Table t(x.data(), y.data(), 6, 2, 3);
  Evaluation e(t);
  e.Run(t, {1, 0}, 2);
  ASSERT_EQ(e.status, 0);
  EXPECT_EQ(e.winv[0], kInf);
  EXPECT_EQ(e.rate, 1.0f);
  // |0.1 - 0.7| + |0.1 - 1.9| + |0.7 - 1.9|, each added to a float sum.
  float sep = 0.0f;
  for (double d : {0.7 - 0.1, 1.9 - 0.1, 1.9 - 0.7}) sep = static_cast<float>(sep + d);
  EXPECT_EQ(e.separation, sep);
}

// ---- StpSel ------------------------------------------------------------------

struct Selection {
  Selection(const Table& t, std::int32_t mode, std::int32_t steps)
      : flags(t.p, -7),
        mean(t.p * t.g),
        cov(t.p * t.p),
        winv(t.p * t.p),
        stepVar(t.p, -7),
        stepRate(t.p, kUnsetF),
        stepClassRate(t.p * t.g, kUnsetF) {
    const std::vector<std::int32_t> sizes = t.Sizes();
    StpSel(t.data.data(), t.classes.data(), t.n, t.p, t.n, t.p, t.g, t.p, mode, steps, sizes.data(),
           flags.data(), mean.data(), cov.data(), winv.data(), nSteps, stepVar.data(),
           stepRate.data(), stepClassRate.data(), status);
  }
  std::vector<std::int32_t> flags;
  std::vector<double> mean, cov, winv;
  std::vector<std::int32_t> stepVar;
  std::vector<float> stepRate, stepClassRate;
  std::int32_t nSteps = -7, status = -7;
};

struct ForwardCase {
  const char* name;
  Table (*table)();
  std::int32_t mode, steps;
  std::int32_t nSteps;
  const std::int32_t* stepVar;
  const float* stepRate;
  const float* stepClassRate;  // nSteps x g, row = step
};

// The steps, rates and per-class rates of NumPy's run of the same rule. The
// rates are counts over counts in single precision, so they match exactly.
TEST(StpSel, ForwardSelectionFollowsTheReferenceRule) {
  const ForwardCase cases[] = {
      {"wine, mode 0", Wine, 0, 0, ref::wineMode0Steps, ref::wineMode0StepVar,
       ref::wineMode0StepRate, ref::wineMode0StepClassRate},
      {"wine, mode 1, 3 steps", Wine, 1, 3, ref::wineMode1Steps, ref::wineMode1StepVar,
       ref::wineMode1StepRate, ref::wineMode1StepClassRate},
      {"wine, all ranked", Wine, 2, 1, ref::wineRankedSteps, ref::wineRankedStepVar,
       ref::wineRankedStepRate, ref::wineRankedStepClassRate},
      {"two classes, mode 0", TwoClasses, 0, 0, ref::twoMode0Steps, ref::twoMode0StepVar,
       ref::twoMode0StepRate, ref::twoMode0StepClassRate},
      {"two classes, all ranked", TwoClasses, 2, 1, ref::twoRankedSteps, ref::twoRankedStepVar,
       ref::twoRankedStepRate, ref::twoRankedStepClassRate},
  };
  for (const ForwardCase& c : cases) {
    const Table t = c.table();
    const Selection s(t, c.mode, c.steps);
    ASSERT_EQ(s.status, 0) << c.name;
    ASSERT_EQ(s.nSteps, c.nSteps) << c.name;
    for (std::int32_t k = 0; k < c.nSteps; ++k) {
      EXPECT_EQ(s.stepVar[k], c.stepVar[k]) << c.name << " step " << k + 1;
      EXPECT_EQ(s.stepRate[k], c.stepRate[k]) << c.name << " step " << k + 1;
      for (std::int32_t cl = 0; cl < t.g; ++cl) {
        EXPECT_EQ(s.stepClassRate[cl * t.p + k], c.stepClassRate[cl * c.nSteps + k])
            << c.name << " step " << k + 1 << " class " << cl + 1;
      }
    }
    for (std::int32_t j = 1; j <= t.p; ++j) {
      bool chosen = false;
      for (std::int32_t k = 0; k < c.nSteps; ++k) chosen = chosen || c.stepVar[k] == j;
      EXPECT_EQ(s.flags[j - 1], chosen ? 1 : 0) << c.name << " variable " << j;
    }
  }
}

TEST(StpSel, ModeOneWithNoStepsRequestedStillTakesOne) {
  const Selection s(Wine(), 1, 0);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.nSteps, 1);
  EXPECT_EQ(s.stepVar[0], ref::wineMode1StepVar[0]);
}

// Setosa against versicolor (iris rows 1..100) is separated perfectly by one
// variable: mode 0 stops right after the step that reaches the rate 1.
TEST(StpSel, ModeZeroStopsAtAPerfectRate) {
  const Table iris = Iris();
  std::vector<double> x;
  for (std::int32_t j = 0; j < iris.p; ++j) {
    x.insert(x.end(), iris.data.begin() + j * iris.n, iris.data.begin() + j * iris.n + 100);
  }
  const Table setosaVersicolor(x.data(), iris.classes.data(), 100, iris.p, 2);
  const Selection s(setosaVersicolor, 0, 0);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.nSteps, 1);
  EXPECT_EQ(s.stepRate[0], 1.0f);
}

// A copy of the first variable chosen (7) is singular beside it, so it is
// passed over and the selection goes on as without it; before 7 is chosen
// the copy ties with it, and the lower variable wins. Taken all at once, the
// copy makes the covariance singular.
TEST(StpSel, PassesOverADuplicatedDescriptorButFailsOnASingularWhole) {
  Table wine = Wine();
  wine.Duplicate(7);
  const Selection forward(wine, 0, 0);
  ASSERT_EQ(forward.status, 0);
  ASSERT_EQ(forward.nSteps, ref::wineMode0Steps);
  for (std::int32_t k = 0; k < forward.nSteps; ++k) {
    EXPECT_EQ(forward.stepVar[k], ref::wineMode0StepVar[k]) << k;
    EXPECT_EQ(forward.stepRate[k], ref::wineMode0StepRate[k]) << k;
  }
  const Selection ranked(wine, 2, 1);
  EXPECT_EQ(ranked.status, 0);
  EXPECT_EQ(ranked.nSteps, wine.p - 1);  // every variable but the copy
  const Selection all(wine, 2, 0);
  EXPECT_EQ(all.status, 1);
}

// ---- ClsTab ---------------------------------------------------------------

// Variable 1 alone, constant within each class: its inverse variance is
// +infinity, and a Mahalanobis distance would be infinity or not a number for
// every class. The table counts the rows as the selection rated them, by
// their own value: all correct.
TEST(ClsTab, AOneVariableSelectionClassifiesAsItWasRated) {
  const std::vector<double> x = {0.1, 0.1, 0.7, 0.7, 1.9, 1.9, 0.3, 1.9, 0.4, 2.2, 1.3, 0.8};
  const std::vector<std::int32_t> y = {1, 1, 2, 2, 3, 3};
  const Table t(x.data(), y.data(), 6, 2, 3);
  const Selection s(t, 1, 1);
  ASSERT_EQ(s.status, 0);
  ASSERT_EQ(s.flags, (std::vector<std::int32_t>{1, 0}));
  ASSERT_EQ(s.stepRate[0], 1.0f);
  ASSERT_EQ(s.winv[0], kInf);
  std::vector<std::int32_t> table(9, -7);
  ClassifyWork cw(6, 2, 3);
  ClsTab(t.data.data(), t.classes.data(), 6, 2, 6, 2, 3, s.flags.data(), s.mean.data(),
         s.winv.data(), table.data(), cw);
  EXPECT_EQ(table, (std::vector<std::int32_t>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
}

// ---- ScatMt ----------------------------------------------------------------

// Within- and between-class scatter of NumPy, 1e-12 relative to the largest
// entry of each (B is a difference, T - E, so its error is relative to T,
// which is of the same size here).
TEST(ScatMt, MatchesNumPyOnIris) {
  const Table iris = Iris();
  const Model model(iris);
  const std::vector<std::int32_t> all(4, 1);
  std::vector<double> e(16, kUnset), b(16, kUnset);
  std::int32_t status = -7;
  ScatMt(iris.data.data(), iris.n, iris.n, 4, 4, all.data(), model.cov.data(), 3, e.data(),
         b.data(), status);
  EXPECT_EQ(status, 0);
  ExpectNear(e, ref::irisWithin, 1e-12, "within");
  ExpectNear(b, ref::irisBetween, 1e-12, "between");
}

// ---- DscFun --------------------------------------------------------------

struct Functions {
  Functions(const Table& t, const std::vector<std::int32_t>& flags, std::int32_t functions)
      : classes(t.classes),
        work1(t.p * t.p),
        work2(t.p * t.p),
        distance(t.n * t.g, kUnsetF),
        eigVal(std::max(1, t.g - 1), kUnset),
        coef(t.p * std::max(1, t.g - 1), kUnset) {
    const Model model(t);
    std::vector<double> inverse(t.p * t.p), e(t.p * t.p), b(t.p * t.p);
    std::vector<double> scratch(t.p * t.p);
    SubInv(t.p, t.p, flags.data(), model.cov.data(), scratch.data(), inverse.data(), status);
    ScatMt(t.data.data(), t.n, t.n, t.p, t.p, flags.data(), model.cov.data(), t.g, e.data(),
           b.data(), status);
    mean = model.mean;
    DscFun(t.data.data(), classes.data(), t.n, t.p, t.n, t.p, t.g, functions, flags.data(),
           model.mean.data(), inverse.data(), e.data(), b.data(), work1.data(), work2.data(),
           distance.data(), nFunc, eigVal.data(), coef.data(), status);
  }
  std::vector<std::int32_t> classes;
  std::vector<double> work1, work2, mean;
  std::vector<float> distance;
  std::vector<double> eigVal, coef;
  std::int32_t nFunc = -7, status = -7;
};

TEST(DscFun, OneVariableGivesAbsoluteDifferencesAndTheUnitFunction) {
  const Table iris = Iris();
  for (const std::int32_t functions : {0, 1}) {
    const Functions f(iris, {0, 0, 1, 0}, functions);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.nFunc, 1);
    EXPECT_EQ(f.eigVal[0], 1.0);
    EXPECT_EQ(f.coef[0], 1.0);
    EXPECT_EQ(f.coef[1], kUnset);
    for (std::int32_t i = 0; i < iris.n; ++i) {
      std::int32_t nearest = 0;
      for (std::int32_t k = 0; k < 3; ++k) {
        const double diff = iris.data[2 * iris.n + i] - f.mean[k * 4 + 2];
        EXPECT_EQ(f.distance[k * iris.n + i], static_cast<float>(std::fabs(diff))) << i;
        if (f.distance[k * iris.n + i] < f.distance[nearest * iris.n + i]) nearest = k;
      }
      EXPECT_EQ(f.classes[iris.n + i], nearest + 1) << i;
    }
  }
}

TEST(DscFun, AnEmptySelectionIsStatusOneAndWritesNothing) {
  const Table iris = Iris();
  const Functions f(iris, {0, 0, 0, 0}, 1);
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.nFunc, -7);
  EXPECT_EQ(f.distance[0], kUnsetF);
  EXPECT_EQ(f.classes[iris.n], 0);
}

// Two classes: one function, whose eigenvalue is the one nonzero generalized
// eigenvalue of B against E (SciPy), found here through two decompositions
// instead of one: 1e-10 relative.
TEST(DscFun, TwoClassesGiveOneFunction) {
  const Table two = TwoClasses();
  const Functions f(two, {1, 1, 1, 1}, 1);
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.nFunc, 1);
  EXPECT_NEAR(f.eigVal[0], ref::twoRankedEigVal[0], 1e-10 * ref::twoRankedEigVal[0]);
  double dot = 0.0;
  for (std::int32_t a = 0; a < 4; ++a) dot += f.coef[a] * ref::twoRankedFunctions[a];
  EXPECT_NEAR(std::fabs(dot), 1.0, 1e-10);
}

// A variable constant within every class has a within-class eigenvalue of 0:
// that axis is not rescaled, and the functions stay finite.
TEST(DscFun, AZeroWithinClassEigenvalueLeavesItsAxisUnscaled) {
  Table iris = Iris();
  for (std::int32_t i = 0; i < iris.n; ++i) iris.data[i] = 0.1 * iris.classes[i];
  const Functions f(iris, {1, 1, 1, 1}, 1);
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.nFunc, 2);
  for (double v : f.eigVal) EXPECT_TRUE(std::isfinite(v));
  for (std::int32_t k = 0; k < 2; ++k) {
    double squares = 0.0;
    for (std::int32_t a = 0; a < 4; ++a) squares += f.coef[k * 4 + a] * f.coef[k * 4 + a];
    EXPECT_NEAR(squares, 1.0, 1e-12) << k;
  }
}

TEST(DscFun, AllocationFailureGivesStatusFiveBeforeWritingAnything) {
  const Table wine = Wine();
  const Model model(wine);
  const std::vector<std::int32_t> all(wine.p, 1);
  std::vector<double> inverse(wine.p * wine.p), scratch(wine.p * wine.p), e(wine.p * wine.p),
      b(wine.p * wine.p);
  std::int32_t status = -7;
  SubInv(wine.p, wine.p, all.data(), model.cov.data(), scratch.data(), inverse.data(), status);
  ScatMt(wine.data.data(), wine.n, wine.n, wine.p, wine.p, all.data(), model.cov.data(), wine.g,
         e.data(), b.data(), status);
  struct Out {
    std::vector<std::int32_t> classes;
    std::vector<double> work1, work2, eigVal, coef;
    std::vector<float> distance;
    std::int32_t nFunc = -7, status = -7;
  };
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] {
        return Out{wine.classes,
                   std::vector<double>(wine.p * wine.p),
                   std::vector<double>(wine.p * wine.p),
                   std::vector<double>(2, kUnset),
                   std::vector<double>(wine.p * 2, kUnset),
                   std::vector<float>(wine.n * wine.g, kUnsetF)};
      },
      [&](Out& o) {
        DscFun(wine.data.data(), o.classes.data(), wine.n, wine.p, wine.n, wine.p, wine.g, 1,
               all.data(), model.mean.data(), inverse.data(), e.data(), b.data(), o.work1.data(),
               o.work2.data(), o.distance.data(), o.nFunc, o.eigVal.data(), o.coef.data(),
               o.status);
        return o.status;
      },
      [&](const Out& o, long k) {
        EXPECT_EQ(o.nFunc, -7) << k;
        EXPECT_EQ(o.distance[0], kUnsetF) << k;
        EXPECT_EQ(o.classes, wine.classes) << k;
        EXPECT_EQ(o.eigVal[0], kUnset) << k;
      });
}

}  // namespace
