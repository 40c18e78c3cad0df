// PlsAnl end to end: against R's pls package on public data, the choice of
// the number of components, what each way out leaves in the outputs, and
// the shared harness (storage, stop, host exceptions).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "engine/pls/pls_component.hpp"
#include "engine/pls/pls_kernel_cycle.hpp"
#include "engine_harness.hpp"
#include "linnerud.hpp"
#include "pls_reference.inc"
#include "sarstat/engines.h"

namespace {

namespace ref = pls_reference;

constexpr double kUnset = -777.0;  // marks an output not written
constexpr std::int32_t kNoComponents = SARSTAT_PLS_STATUS_NO_COMPONENTS;
constexpr std::int32_t kNoConvergence = SARSTAT_PLS_STATUS_NO_CONVERGENCE;
constexpr std::int32_t kRefused = SARSTAT_STATUS_ARGUMENT_REFUSED;

// The inputs of one call.
struct Problem {
  std::int32_t n = 0, p = 0, m = 0, l = 0;
  std::vector<double> data;  // n x l
  std::vector<std::int32_t> labels, include;
  std::vector<double> scale, offset;
  std::int32_t keepAll = 1;
  float sigLimit = 0.0f;
  std::int32_t k = 1;
  std::int32_t scaled = 0;
  std::int32_t valKind = 1, valGroups = 0;
  float valFactor = 1.0f;

  // Column c (0-based) as it is centred, and its mean in offset.
  void SetColumn(std::int32_t c, const double* v) {
    double mean = 0.0;
    for (std::int32_t i = 0; i < n; ++i) mean += v[i];
    mean /= n;
    offset[c] = mean;
    for (std::int32_t i = 0; i < n; ++i) data[c * n + i] = v[i] - mean;
  }
  void Resize(std::int32_t rows, std::int32_t predictors, std::int32_t responses) {
    n = rows;
    p = predictors;
    m = responses;
    l = p + m;
    data.assign(static_cast<std::size_t>(n) * l, 0.0);
    labels.assign(static_cast<std::size_t>(n) * 2, 0);
    for (std::int32_t i = 0; i < n; ++i) labels[i] = 100 + i;
    include.assign(n, 1);
    scale.assign(l, 1.0);
    offset.assign(l, 0.0);
  }
};

// The outputs of one call, filled with kUnset; sampleOrder starts as 1..N.
struct Result {
  explicit Result(const Problem& pr)
      : order(pr.n),
        scale(pr.scale),
        coef(Cube(pr), kUnset),
        sd(Cube(pr), kUnset),
        ratio(Table(pr), kUnset),
        q2(Table(pr), kUnset),
        r2(Table(pr), kUnset),
        rss(Table(pr), kUnset),
        sst(pr.m, kUnset),
        intercept(Table(pr), kUnset),
        fitted(static_cast<std::size_t>(pr.n) * pr.m, kUnset),
        press(Table(pr), kUnset) {
    std::iota(order.begin(), order.end(), 1);
  }
  static std::size_t Cube(const Problem& pr) {
    return static_cast<std::size_t>(std::max(pr.p, 0)) * std::max(pr.k, 0) * std::max(pr.m, 0);
  }
  static std::size_t Table(const Problem& pr) {
    return static_cast<std::size_t>(std::max(pr.k, 0)) * std::max(pr.m, 0);
  }
  std::vector<std::int32_t> order;
  std::vector<double> scale;
  std::vector<double> coef, sd, ratio, q2, r2, rss, sst, intercept, fitted, press;
  std::int32_t status = -777, goOn = -777;
};

std::int32_t Call(const Problem& pr, Result& r, std::intptr_t progress = 0) {
  PlsAnl(pr.data.data(), pr.labels.data(), r.order.data(), pr.include.data(), pr.n, pr.l, 0,
         r.scale.data(), pr.offset.data(), nullptr, pr.m, pr.p, pr.keepAll, pr.sigLimit, pr.k,
         pr.scaled, pr.valKind, pr.valGroups, pr.valFactor, r.coef.data(), r.sd.data(),
         r.ratio.data(), r.q2.data(), r.r2.data(), r.rss.data(), r.sst.data(), r.intercept.data(),
         r.fitted.data(), r.press.data(), &r.status, progress, &r.goOn);
  return r.status;
}

Result Fit(const Problem& pr) {
  Result r(pr);
  Call(pr, r);
  return r;
}

bool AllUnset(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return x == kUnset; });
}
bool NoneUnset(const std::vector<double>& v) {
  return std::none_of(v.begin(), v.end(), [](double x) { return x == kUnset; });
}

// Rows first..last (1-based) of a K x M table, for every response.
std::vector<double> Rows(const std::vector<double>& t, std::int32_t k, std::int32_t first,
                         std::int32_t last) {
  std::vector<double> out;
  for (std::size_t m = 0; m < t.size() / static_cast<std::size_t>(k); ++m) {
    for (std::int32_t r = first; r <= last; ++r) out.push_back(t[m * k + r - 1]);
  }
  return out;
}

// |got - want| within tol times the largest |want| of each block of `block`
// values (a component's coefficients, say), element by element.
void ExpectClose(const std::vector<double>& got, const double* want, std::size_t count, double tol,
                 const std::string& what, std::size_t block = 0) {
  ASSERT_GE(got.size(), count) << what;
  if (block == 0) block = count;
  for (std::size_t b = 0; b < count; b += block) {
    double scale = 0.0;
    for (std::size_t i = b; i < b + block && i < count; ++i) {
      scale = std::max(scale, std::fabs(want[i]));
    }
    for (std::size_t i = b; i < b + block && i < count; ++i) {
      EXPECT_NEAR(got[i], want[i], tol * scale) << what << " element " << i;
    }
  }
}

// The gasoline spectra at every stride-th wavelength from the first, with
// the octane number as the response, centred (offset = the column means).
Problem Gasoline(std::int32_t stride, std::int32_t k) {
  Problem pr;
  const std::int32_t n = ref::gasolineN;
  const std::int32_t p = (ref::gasolineP + stride - 1) / stride;
  pr.Resize(n, p, 1);
  for (std::int32_t j = 0; j < p; ++j) pr.SetColumn(j, &ref::gasolineNir[j * stride * n]);
  pr.SetColumn(p, ref::gasolineOctane);
  pr.k = k;
  return pr;
}

// R's figures for one model: coefficients and jackknife deviations (P x K),
// PRESS (K), and where given RSS (K), SST and intercepts (K). NIPALS here
// and in R differ only by rounding; the deviations come from differences of
// nearly equal coefficients, so they lose a few more digits.
struct Figures {
  const double *coef, *sd, *press;
  const double *rss = nullptr, *sst = nullptr, *intercept = nullptr;
};

void ExpectFigures(const Result& r, const Figures& f, std::size_t P, std::size_t K) {
  ExpectClose(r.coef, f.coef, P * K, 1e-12, "coefficient", P);
  ExpectClose(r.sd, f.sd, P * K, 1e-10, "jackknife sd", P);
  ExpectClose(r.press, f.press, K, 1e-12, "press");
  if (f.rss != nullptr) ExpectClose(r.rss, f.rss, K, 1e-12, "rss");
  if (f.sst != nullptr) ExpectClose(r.sst, f.sst, 1, 1e-14, "sst");
  if (f.intercept != nullptr) ExpectClose(r.intercept, f.intercept, K, 1e-13, "intercept");
}

// The sample numbers R's plan put at each position, the positions after the
// included rows (0) given the rows not included in ascending order.
std::vector<std::int32_t> ExpectedRowList(const int* rowAt, const Problem& pr) {
  std::vector<std::int32_t> out(rowAt, rowAt + pr.n);
  std::int32_t next = 0;
  for (std::int32_t& r : out) {
    if (r != 0) continue;
    do {
      ++next;
    } while (pr.include[next - 1] == 1);
    r = next;
  }
  return out;
}

// ---- Against R's pls package (pls_reference.inc) ----------------------------

// Gasoline, 401 wavelengths, leave-one-out, 10 components.
TEST(PlsAnlReference, GasolineLeaveOneOutMatchesR) {
  const Problem pr = Gasoline(1, 10);
  const Result r = Fit(pr);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.goOn, 1);
  const std::size_t P = static_cast<std::size_t>(pr.p), K = 10;
  ExpectFigures(
      r, {ref::looCoef, ref::looJackSd, ref::looPress, ref::looRss, ref::looSst, ref::looIntercept},
      P, K);
  EXPECT_EQ(r.order, std::vector<std::int32_t>(ref::looRowAt, ref::looRowAt + pr.n));
  // keepAll: every row of the statistics, from the figures above.
  for (std::size_t k = 0; k < K; ++k) {
    const double before = k == 0 ? ref::looSst[0] : ref::looRss[k - 1];
    EXPECT_NEAR(r.ratio[k], std::sqrt(ref::looPress[k] / before), 1e-12) << k;
    EXPECT_NEAR(r.q2[k], 1.0 - ref::looPress[k] / ref::looSst[0], 1e-12) << k;
    EXPECT_NEAR(r.r2[k], 1.0 - ref::looRss[k] / ref::looSst[0], 1e-12) << k;
  }
  // Fitted values: the coefficients with 10 components applied to the data.
  for (std::int32_t i = 0; i < pr.n; ++i) {
    double y = ref::looIntercept[9];
    for (std::size_t j = 0; j < P; ++j)
      y += ref::looCoef[9 * P + j] * ref::gasolineNir[j * pr.n + i];
    EXPECT_NEAR(r.fitted[i], y, 1e-11) << i;
  }
}

// Every 10th wavelength, 5 systematic groups, data and response scaled by
// their standard deviations (scaled = 1): coefficients, deviations,
// intercepts and fitted values come back in the units of the spectra.
Problem ScaledGasoline() {
  Problem pr = Gasoline(10, 6);
  for (std::int32_t j = 0; j < pr.p; ++j) {
    pr.scale[j] = ref::scaledS[j];
    for (std::int32_t i = 0; i < pr.n; ++i) pr.data[j * pr.n + i] /= ref::scaledS[j];
  }
  pr.scale[pr.p] = ref::scaledSy[0];
  for (std::int32_t i = 0; i < pr.n; ++i) pr.data[pr.p * pr.n + i] /= ref::scaledSy[0];
  pr.scaled = 1;
  pr.valGroups = 5;
  return pr;
}

TEST(PlsAnlReference, ScaledGasolineInFiveGroupsMatchesRInUnscaledUnits) {
  const Problem pr = ScaledGasoline();
  const Result r = Fit(pr);
  ASSERT_EQ(r.status, 0);
  ExpectFigures(r,
                {ref::scaledCoef, ref::scaledJackSd, ref::scaledPress, ref::scaledRss,
                 ref::scaledSst, ref::scaledIntercept},
                static_cast<std::size_t>(pr.p), 6);
  ExpectClose(r.fitted, &ref::scaledFitted[5 * pr.n], static_cast<std::size_t>(pr.n), 1e-13,
              "fitted");
  EXPECT_EQ(r.scale, pr.scale);  // the factors are read, not reset
  EXPECT_EQ(r.order, std::vector<std::int32_t>(ref::scaledRowAt, ref::scaledRowAt + pr.n));
}

// Rows 1 and 7 (include 0 and 2) come before included rows: the plan orders
// the included rows, each cycle leaves out its own and predicts the two in
// every cycle, and neither is ever trained on.
Problem GasolineWithExcludedRows() {
  Problem pr = Gasoline(20, 4);
  pr.include[0] = 0;
  pr.include[6] = 2;
  return pr;
}

TEST(PlsAnlReference, RowsNotIncludedArePredictedInEveryCycleAndNeverTrainedOn) {
  const Problem pr = GasolineWithExcludedRows();
  const Result r = Fit(pr);
  ASSERT_EQ(r.status, 0);
  ExpectFigures(r, {ref::excludedCoef, ref::excludedJackSd, ref::excludedPress},
                static_cast<std::size_t>(pr.p), 4);
  // Every row gets its fitted value, the two left out of the fit too.
  ExpectClose(r.fitted, ref::excludedFitted, static_cast<std::size_t>(pr.n), 1e-13, "fitted");
  // Each row number once: the included rows in the plan's order, then rows 1
  // and 7.
  EXPECT_EQ(r.order, ExpectedRowList(ref::excludedRowAt, pr));
}

// The plan depends on the included rows only, not on where the others stand.
TEST(PlsAnl, WhereARowNotIncludedStandsChangesNoFigure) {
  const Problem first = GasolineWithExcludedRows();
  // Row 1 moved to the end: rows 2..60, then row 1.
  Problem last = first;
  for (std::int32_t c = 0; c < first.l; ++c) {
    for (std::int32_t i = 0; i < first.n; ++i) {
      last.data[c * first.n + i] = first.data[c * first.n + (i + 1) % first.n];
    }
  }
  for (std::int32_t i = 0; i < first.n; ++i) last.include[i] = first.include[(i + 1) % first.n];
  const Result a = Fit(first), b = Fit(last);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  ExpectClose(b.press, a.press.data(), a.press.size(), 1e-14, "press");
  ExpectClose(b.sd, a.sd.data(), a.sd.size(), 1e-12, "jackknife sd",
              static_cast<std::size_t>(first.p));
  ExpectClose(b.coef, a.coef.data(), a.coef.size(), 1e-14, "coefficient");
  // The same compounds at the same positions (the rows not included fill
  // the empty positions in their own ascending order).
  for (std::int32_t i = 0; i < first.n; ++i) {
    if (first.include[a.order[i] - 1] != 1) continue;
    EXPECT_EQ(b.order[i] % first.n + 1, a.order[i]) << i;
  }
}

// Linnerud: three responses, so each component iterates; NIPALS stops when no
// response score moves by more than 1e-6 between passes, and R was run to
// 1e-14. The bound checked is that tolerance, 1e-6 relative; the figures
// agree to 1e-11 (coefficients), 2e-10 (PRESS) and 6e-9 (jackknife
// deviations), measured.
Problem Linnerud() {
  using namespace sarstat_test::linnerud;
  Problem pr;
  pr.Resize(20, 3, 3);
  for (std::int32_t j = 0; j < 3; ++j) pr.SetColumn(j, kExercise[j].data());
  pr.SetColumn(3, kWeight.data());
  pr.SetColumn(4, kWaist.data());
  pr.SetColumn(5, kPulse.data());
  pr.k = 3;
  pr.valGroups = 4;
  return pr;
}

TEST(PlsAnlReference, LinnerudThreeResponsesMatchRToTheIterationTolerance) {
  const Problem pr = Linnerud();
  const Result r = Fit(pr);
  ASSERT_EQ(r.status, 0);
  ExpectClose(r.coef, ref::linnerudCoef, 27, 1e-6, "coefficient", 3);
  ExpectClose(r.rss, ref::linnerudRss, 9, 1e-6, "rss", 3);
  ExpectClose(r.press, ref::linnerudPress, 9, 1e-6, "press", 3);
  ExpectClose(r.sd, ref::linnerudJackSd, 27, 1e-6, "jackknife sd", 3);
}

// ---- The number of components ----------------------------------------------

// R's figures for the scaled case give the prediction ratios 0.8585, 0.5509,
// 0.4344, 1.0170, 1.0807, 1.1889 for components 1..6.
TEST(PlsAnl, KeepsTheComponentsBeforeTheFirstWhoseRatioExceedsTheLimit) {
  const struct {
    float h;
    std::int32_t a;
  } cases[] = {{0.9f, 3}, {1.02f, 4}, {1.5f, 6}, {0.5f, 1}, {0.0f, 1}};
  for (const auto& c : cases) {
    Problem pr = ScaledGasoline();
    pr.keepAll = 0;
    pr.sigLimit = c.h;
    const Result r = Fit(pr);
    ASSERT_EQ(r.status, 0) << c.h;
    // Fitted values with A components; rows 1..A of the statistics.
    ExpectClose(r.fitted, &ref::scaledFitted[(c.a - 1) * pr.n], static_cast<std::size_t>(pr.n),
                1e-13, "fitted");
    for (const auto* t : {&r.ratio, &r.q2, &r.r2}) {
      EXPECT_TRUE(NoneUnset(Rows(*t, pr.k, 1, c.a))) << c.h;
      EXPECT_TRUE(AllUnset(Rows(*t, pr.k, c.a + 1, pr.k))) << c.h;
    }
    // Coefficients, deviations and intercepts of every component still.
    EXPECT_TRUE(NoneUnset(r.coef) && NoneUnset(r.sd) && NoneUnset(r.intercept)) << c.h;
  }
}

// A response without spread has Q2 = R2 = 0 and ratios of 0, so it keeps
// every component significant when h >= 0.
TEST(PlsAnl, AResponseWithoutSpreadIsAlwaysSignificant) {
  Problem pr = Gasoline(20, 4);
  pr.Resize(pr.n, pr.p, 2);
  const Problem one = Gasoline(20, 4);
  std::copy(one.data.begin(), one.data.end(), pr.data.begin());  // response 2 stays 0
  pr.keepAll = 0;
  pr.sigLimit = 0.0f;
  const Result r = Fit(pr);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.sst[1], 0.0);
  for (std::int32_t k = 0; k < pr.k; ++k) {
    EXPECT_EQ(r.q2[pr.k + k], 0.0) << k;
    EXPECT_EQ(r.r2[pr.k + k], 0.0) << k;
    EXPECT_EQ(r.ratio[pr.k + k], 0.0) << k;
  }
  EXPECT_TRUE(NoneUnset(r.ratio));  // A = K
}

// ---- Counts whose products overflow ------------------------------------------

// Counts whose work storage (N x L, P x K, P x K x M) leaves 32 bits or, in
// bytes, 64 bits: status 5 before anything is written, never a short
// buffer. The caller's arrays here are small; a call that went on would
// write beyond them, which the sanitizer reports. Blocks above 1 GiB are
// refused, as on a machine without the memory.
TEST(PlsAnl, CountsBeyondTheAddressSpaceGiveStatusFive) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t n, l, p, m, k;
  } cases[] = {
      {65536, 65536, 65535, 1, 1},    // N x L = 2^32
      {0, kMax, kMax - 1, 1, kMax},   // P x K x M about 2^62 (2^65 bytes)
      {0, kMax, 2, kMax - 2, 65536},  // K x M about 2^47
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> order(c.n), include(c.n, 1), labels(2 * std::size_t(c.n), 0);
    std::iota(order.begin(), order.end(), 1);
    const std::vector<std::int32_t> orderGiven = order;
    std::vector<double> data(1, 0.1), scale(64, 0.5), offset(64, 0.0), out(64, kUnset);
    std::vector<std::vector<double>> outputs(10, out);
    std::int32_t status = -777, goOn = -777;
    {
      sarstat_test::AllocationSizeLimit limit(std::size_t{1} << 30);
      PlsAnl(data.data(), labels.data(), order.data(), include.data(), c.n, c.l, 0, scale.data(),
             offset.data(), nullptr, c.m, c.p, 1, 0.95f, c.k, 1, 1, 0, 1.0f, outputs[0].data(),
             outputs[1].data(), outputs[2].data(), outputs[3].data(), outputs[4].data(),
             outputs[5].data(), outputs[6].data(), outputs[7].data(), outputs[8].data(),
             outputs[9].data(), &status, 0, &goOn);
    }
    EXPECT_EQ(status, 5) << c.n << " x " << c.l << ", K " << c.k;
    for (const auto& o : outputs) EXPECT_EQ(o, out) << c.n << " x " << c.l << ", K " << c.k;
    EXPECT_EQ(scale, std::vector<double>(64, 0.5));
    EXPECT_EQ(order, orderGiven);
  }
}

// ---- Ways out ------------------------------------------------------------

TEST(PlsAnl, RefusesARowListEntryOutsideTheRowsBeforeWritingAnything) {
  for (const std::int32_t bad : {0, -3, 61}) {
    Problem pr = ScaledGasoline();
    pr.scaled = 0;  // would reset scale
    Result r(pr);
    r.order[17] = bad;
    const std::vector<std::int32_t> given = r.order;
    EXPECT_EQ(Call(pr, r), kRefused) << bad;
    EXPECT_EQ(r.order, given) << bad;
    EXPECT_EQ(r.scale, pr.scale) << bad;
    for (const auto* v : {&r.coef, &r.sd, &r.ratio, &r.q2, &r.r2, &r.rss, &r.sst, &r.intercept,
                          &r.fitted, &r.press}) {
      EXPECT_TRUE(AllUnset(*v)) << bad;
    }
  }
}

// The entries are only overwritten, never used: repeats change nothing.
TEST(PlsAnl, ARowListWithRepeatedEntriesGivesTheSameFigures) {
  const Problem pr = GasolineWithExcludedRows();
  const Result plain = Fit(pr);
  Result repeated(pr);
  std::fill(repeated.order.begin(), repeated.order.end(), 3);
  ASSERT_EQ(Call(pr, repeated), 0);
  EXPECT_EQ(repeated.order, plain.order);
  EXPECT_EQ(repeated.press, plain.press);
  EXPECT_EQ(repeated.sd, plain.sd);
}

TEST(PlsAnl, UnscaledDataResetTheScaleFactorsAndZeroOffsetsGiveZeroIntercepts) {
  Problem pr = Gasoline(20, 3);
  std::fill(pr.scale.begin(), pr.scale.end(), 2.5);
  std::fill(pr.offset.begin(), pr.offset.end(), 0.0);
  const Result r = Fit(pr);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.scale, std::vector<double>(pr.l, 1.0));
  for (double b : r.intercept) EXPECT_EQ(b, 0.0);
}

// No components: the cross-validation still runs its cycles, and the call
// ends with status 1 having written nothing.
TEST(PlsAnl, NoComponentsEndsWithStatusOne) {
  Problem pr = Gasoline(20, 0);
  Result r(pr);
  sarstat_test::ProgressHost host;
  EXPECT_EQ(Call(pr, r, host.handle()), kNoComponents);
  EXPECT_EQ(host.calls(), pr.n);
  EXPECT_TRUE(AllUnset(r.sst));
  EXPECT_TRUE(AllUnset(r.fitted));
}

// A component that does not converge, in the model or in a validation
// cycle. Rows 1 and 2 alone make the iteration the power method on a
// matrix whose two eigenvalues differ by 0.5 % (u settles by a factor 0.995
// a pass, far too slowly for 1000 passes); row 3 dominates the whole table,
// whose components converge at once. Leave-one-out therefore fails in the
// cycle that leaves out row 3.
Problem SlowWithoutRowThree() {
  const double r = std::sqrt(0.995), c = std::cos(0.52), s = std::sin(0.52);
  Problem pr;
  pr.Resize(3, 2, 2);
  pr.data = {1.0,
             0.0,
             10.0,
             0.0,
             1.0,
             0.0,  // x1, x2
             c * c + r * s * s,
             c * s - r * c * s,
             10.0,
             c * s - r * c * s,
             s * s + r * c * c,
             0.0};
  pr.k = 1;
  return pr;
}

TEST(PlsAnl, AComponentThatDoesNotConvergeInACycleEndsWithStatusTwo) {
  const Problem pr = SlowWithoutRowThree();
  const Result r = Fit(pr);
  EXPECT_EQ(r.status, kNoConvergence);
  // The model's figures are written, the cross-validation's partly.
  EXPECT_TRUE(NoneUnset(r.coef) && NoneUnset(r.rss) && NoneUnset(r.sst));
  EXPECT_TRUE(NoneUnset(r.press));  // set to 0 before the cycles
  for (const auto* v : {&r.sd, &r.ratio, &r.q2, &r.r2, &r.intercept, &r.fitted}) {
    EXPECT_TRUE(AllUnset(*v));
  }
}

// In the model, the call stops at the component: nothing but the row list
// is written, not even sst when it is the first.
TEST(PlsAnl, AComponentThatDoesNotConvergeInTheModelEndsWithStatusTwo) {
  Problem pr = SlowWithoutRowThree();
  pr.include[2] = 0;
  const Result r = Fit(pr);
  EXPECT_EQ(r.status, kNoConvergence);
  EXPECT_EQ(r.order, (std::vector<std::int32_t>{1, 2, 3}));
  for (const auto* v : {&r.coef, &r.sd, &r.ratio, &r.q2, &r.r2, &r.rss, &r.sst, &r.intercept,
                        &r.fitted, &r.press}) {
    EXPECT_TRUE(AllUnset(*v));
  }
}

// Outside the contract (M >= 1), but nothing beyond the table is read: with
// no response there is no column to order the rows by, and the plan keeps
// them as they stand.
TEST(PlsAnl, WithoutAResponseNothingBeyondThePredictorsIsRead) {
  Problem pr = Gasoline(20, 2);
  Problem none;
  none.Resize(pr.n, pr.p, 0);
  std::copy(pr.data.begin(), pr.data.begin() + pr.n * pr.p, none.data.begin());
  none.k = 2;
  const Result r = Fit(none);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.order, Result(none).order);
}

// ---- Jackknife and validation kinds ----------------------------------------

// Eight compounds, three descriptors, one response, two components: small
// enough to run every allocation and every progress call.
Problem Small() {
  Problem pr;
  pr.Resize(8, 3, 1);
  const double x[4][8] = {{0.31, -1.2, 0.77, 0.05, 0.07, 1.0 / 3, -0.66, 0.48},
                          {0.9, -0.41, -0.6, -0.223, -0.5, 0.25, 0.1, 0.35},
                          {-0.2, 0.83, -1.1, 0.6, 0.21, -0.54, 0.44, 0.12},
                          {0.52, -0.9, 0.61, -0.13, 0.28, 0.71, -0.37, 0.19}};
  for (std::int32_t c = 0; c < 4; ++c) pr.SetColumn(c, x[c]);
  pr.k = 2;
  return pr;
}

// error[i][k - 1]: the squared error of row i predicted by a model of the
// other rows with k components: the fitted value PlsAnl gives a row whose
// include flag is 0.
std::vector<std::vector<double>> LeaveOneOutErrors(const Problem& pr) {
  std::vector<std::vector<double>> error(pr.n, std::vector<double>(pr.k));
  for (std::int32_t i = 0; i < pr.n; ++i) {
    for (std::int32_t k = 1; k <= pr.k; ++k) {
      Problem without = pr;
      without.include[i] = 0;
      without.k = k;
      const Result r = Fit(without);
      EXPECT_EQ(r.status, 0);
      const double e = pr.data[pr.p * pr.n + i] - (r.fitted[i] - pr.offset[pr.p]);
      error[i][k - 1] = e * e;
    }
  }
  return error;
}

// Deviations that are 0 in truth come back as exactly 0. With identical
// compounds every leave-one-out model is the same; summed as they are, the
// coefficients and their squares leave SumSq - Sum^2 / G at -4.7e-15 there,
// whose square root is NaN, while the deviations from the first cycle's
// coefficient sum to exactly 0. A single validation cycle (one systematic
// group) has the factor (G - 1) / G = 0.
TEST(PlsAnl, DeviationsWithoutSpreadAreExactlyZero) {
  Problem identical;
  identical.Resize(3, 2, 1);
  for (std::int32_t i = 0; i < identical.n; ++i) {
    identical.data[i] = 0.1;
    identical.data[identical.n + i] = 0.1;
    identical.data[2 * identical.n + i] = 2.0 / 3;
  }
  identical.k = 1;
  Problem oneCycle = Gasoline(20, 3);
  oneCycle.valGroups = 1;
  for (const Problem* pr : {&identical, &oneCycle}) {
    const Result r = Fit(*pr);
    ASSERT_EQ(r.status, 0);
    for (double v : r.sd) EXPECT_EQ(v, 0.0) << pr->n << " rows";
  }
}

// Random subsets: a row whose include flag is 2 is never drawn for training
// either, so its values change no model, only its own predictions.
TEST(PlsAnl, RandomSubsetsNeverTrainOnARowNotIncluded) {
  Problem pr = Gasoline(20, 3);
  pr.valKind = 2;
  pr.valGroups = 6;
  pr.valFactor = 2.0f;
  pr.include[4] = 2;
  Problem changed = pr;
  for (std::int32_t c = 0; c < pr.l; ++c) changed.data[c * pr.n + 4] += 0.37;
  Nmrrst();
  const Result a = Fit(pr);
  Nmrrst();
  const Result b = Fit(changed);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(a.coef, b.coef);
  EXPECT_EQ(a.sd, b.sd);
  EXPECT_NE(a.press, b.press);
  EXPECT_NE(a.fitted[4], b.fitted[4]);
}

// 12 cycles (6 groups, factor 2); the generator's state carries over from
// one call to the next unless it is reset.
TEST(PlsAnl, RandomSubsetsFollowTheGenerator) {
  Problem pr = Gasoline(20, 2);
  pr.valKind = 2;
  pr.valGroups = 6;
  pr.valFactor = 2.0f;
  Nmrrst();
  sarstat_test::ProgressHost host;
  Result first(pr);
  ASSERT_EQ(Call(pr, first, host.handle()), 0);
  EXPECT_EQ(host.calls(), 12);
  const Result second = Fit(pr);
  EXPECT_NE(first.press, second.press);
  Nmrrst();
  const Result again = Fit(pr);
  EXPECT_EQ(again.press, first.press);
}

// Random subsets of one row each (8 rows, groups 0, factor 0.5: 4 cycles,
// each leaving out one drawn row): PRESS is the plan's weight 8 / 4 = 2
// times the leave-one-out errors of the four rows left out, whichever they
// were.
TEST(PlsAnl, RandomSubsetsWeightEachErrorByThePlan) {
  Problem pr = Small();
  pr.valKind = 2;
  pr.valFactor = 0.5f;
  Nmrrst();
  const Result r = Fit(pr);
  ASSERT_EQ(r.status, 0);
  const std::vector<std::vector<double>> error = LeaveOneOutErrors(pr);
  const double press = r.press[pr.k - 1];
  bool found = false;
  for (std::int32_t a = 0; a < pr.n && !found; ++a) {
    for (std::int32_t b = a; b < pr.n && !found; ++b) {
      for (std::int32_t c = b; c < pr.n && !found; ++c) {
        for (std::int32_t d = c; d < pr.n && !found; ++d) {
          const double sum = error[a][1] + error[b][1] + error[c][1] + error[d][1];
          found = std::fabs(press - 2.0 * sum) <= 1e-12 * press;
        }
      }
    }
  }
  EXPECT_TRUE(found) << "PRESS " << press << " is not twice the errors of four rows";
}

// ---- The shared harness ----------------------------------------------------

// All the storage, GrpSet's included, is obtained before anything is
// written.
TEST(PlsAnl, AllocationFailureGivesStatusFiveAndWritesNothing) {
  const Problem pr = Small();
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] { return Result(pr); }, [&](Result& r) { return Call(pr, r); },
      [&](const Result& r, long k) {
        for (const auto* v : {&r.coef, &r.sd, &r.ratio, &r.q2, &r.r2, &r.rss, &r.sst, &r.intercept,
                              &r.fitted, &r.press}) {
          EXPECT_TRUE(AllUnset(*v)) << k;
        }
        EXPECT_EQ(r.order, Result(pr).order) << k;
        EXPECT_EQ(r.scale, pr.scale) << k;
      });
}

// Every cycle fits its model on the storage obtained on entry: leave-one-out
// on 12 and on 36 of the gasoline samples (12 and 36 cycles of ten
// components) makes the same allocations, with one response and with two.
TEST(PlsAnl, ObtainsNoStorageInsideTheCycles) {
  for (const std::int32_t m : {1, 2}) {
    long allocations[2] = {};
    for (const std::int32_t n : {12, 36}) {
      Problem pr;
      const std::int32_t stride = 20, p = (ref::gasolineP + stride - 1) / stride;
      pr.Resize(n, p, m);
      for (std::int32_t j = 0; j < p; ++j)
        pr.SetColumn(j, &ref::gasolineNir[j * stride * ref::gasolineN]);
      pr.SetColumn(p, ref::gasolineOctane);
      if (m == 2) pr.SetColumn(p + 1, &ref::gasolineNir[7 * ref::gasolineN]);
      pr.k = 10;
      Result r(pr);
      allocations[n == 36] = sarstat_test::CountAllocations([&] { Call(pr, r); });
      EXPECT_EQ(r.status, 0) << n << " rows, " << m << " responses";
    }
    EXPECT_EQ(allocations[0], allocations[1]) << m << " responses";
    EXPECT_GT(allocations[0], 0) << m << " responses";
  }
}

// Random subsets over a partial set of rows, and several responses whose
// components iterate, obtain nothing of their own in the cycles either.
TEST(PlsAnl, AllocationFailureOnOtherValidationPathsGivesStatusFive) {
  Problem random = Small();
  random.valKind = 2;
  random.valGroups = 3;
  random.valFactor = 2.0f;
  random.include[2] = 0;
  Problem responses;
  responses.Resize(8, 2, 2);
  const Problem small = Small();
  for (std::int32_t c = 0; c < 4; ++c) {
    responses.SetColumn(c, small.data.data() + static_cast<std::size_t>(c) * 8);
  }
  responses.k = 2;
  for (const Problem* pr : {&random, &responses}) {
    sarstat_test::ExpectStatusFiveAtEveryAllocation(
        [&] { return Result(*pr); },
        [&](Result& r) {
          Nmrrst();
          return Call(*pr, r);
        },
        [&](const Result& r, long k) {
          for (const auto* v : {&r.coef, &r.sd, &r.rss, &r.sst, &r.fitted, &r.press}) {
            EXPECT_TRUE(AllUnset(*v)) << k;
          }
          EXPECT_EQ(r.scale, pr->scale) << k;
        });
  }
}

// A stop at cycle c leaves the model's coefficients (scaled units; with
// unscaled data the same), rss and sst, and in press the leave-one-out
// errors of the cycles before c.
TEST(PlsAnl, AStopAtCycleCKeepsTheModelAndThePressOfTheCyclesBefore) {
  const Problem pr = Small();
  const Result full = Fit(pr);
  ASSERT_EQ(full.status, 0);
  const std::vector<std::vector<double>> error = LeaveOneOutErrors(pr);
  const long calls = sarstat_test::ExpectCancelAtEveryProgressCall(
      [&] { return Result(pr); },
      [&](Result& r, std::intptr_t handle, std::int32_t& goOn) {
        const std::int32_t status = Call(pr, r, handle);
        goOn = r.goOn;
        return status;
      },
      [&](const Result& r, long c) {
        EXPECT_EQ(r.coef, full.coef) << c;
        EXPECT_EQ(r.rss, full.rss) << c;
        EXPECT_EQ(r.sst, full.sst) << c;
        // Cycle g leaves out the row at position g of the plan's order.
        for (std::int32_t k = 0; k < pr.k; ++k) {
          double sum = 0.0;
          for (long g = 1; g < c; ++g) sum += error[full.order[g - 1] - 1][k];
          EXPECT_NEAR(r.press[k], sum, 1e-13 * (1.0 + sum)) << "stop " << c << ", " << k;
        }
        for (const auto* v : {&r.sd, &r.ratio, &r.q2, &r.r2, &r.intercept, &r.fitted}) {
          EXPECT_TRUE(AllUnset(*v)) << c;
        }
      });
  EXPECT_EQ(calls, pr.n);
  // All cycles together: the full PRESS.
  for (std::int32_t k = 0; k < pr.k; ++k) {
    double sum = 0.0;
    for (std::int32_t i = 0; i < pr.n; ++i) sum += error[i][k];
    EXPECT_NEAR(full.press[k], sum, 1e-13 * sum) << k;
  }
}

TEST(PlsAnl, TheHostsProgressExceptionsPassThrough) {
  Problem pr = Small();
  pr.valGroups = 3;
  const long calls = sarstat_test::ExpectHostExceptionsPassThrough(
      [&] { return Result(pr); },
      [&](Result& r, std::intptr_t handle, std::int32_t& goOn) {
        const std::int32_t status = Call(pr, r, handle);
        goOn = r.goOn;
        return status;
      });
  EXPECT_EQ(calls, 3);
}

// ---- Threads ---------------------------------------------------------------

// Every output of a call, byte by byte.
std::string Image(const Result& r) {
  sarstat_test::BitImage b;
  b << r.order << r.scale << r.coef << r.sd << r.ratio << r.q2 << r.r2 << r.rss << r.sst
    << r.intercept << r.fitted << r.press << r.status << r.goOn;
  return b.bytes();
}

Problem RandomKind(Problem pr, std::int32_t groups, float factor) {
  pr.valKind = 2;
  pr.valGroups = groups;
  pr.valFactor = factor;
  return pr;
}

// ---- Cycles from the rows' cross-products against the table's fit ---------

// The first n gasoline samples at p wavelengths, every stride-th from the
// first, octane the response, centred over those n rows.
Problem GasolineRows(std::int32_t n, std::int32_t p, std::int32_t stride, std::int32_t k) {
  Problem pr;
  pr.Resize(n, p, 1);
  for (std::int32_t j = 0; j < p; ++j)
    pr.SetColumn(j, &ref::gasolineNir[j * stride * ref::gasolineN]);
  pr.SetColumn(p, ref::gasolineOctane);
  pr.k = k;
  return pr;
}

// Rows `to` become copies of rows `from` (before centring: the copies stay
// copies after it), their responses too unless `predictorsOnly`.
Problem WithCopiedRows(std::int32_t n, std::int32_t p, std::int32_t stride, std::int32_t k,
                       std::vector<std::pair<std::int32_t, std::int32_t>> copies,
                       bool predictorsOnly = false) {
  Problem pr;
  pr.Resize(n, p, 1);
  std::vector<double> col(static_cast<std::size_t>(n));
  for (std::int32_t j = 0; j <= p; ++j) {
    const double* src =
        j < p ? &ref::gasolineNir[j * stride * ref::gasolineN] : ref::gasolineOctane;
    std::copy(src, src + n, col.begin());
    if (j < p || !predictorsOnly) {
      for (const auto& [from, to] : copies) col[to] = col[from];
    }
    pr.SetColumn(j, col.data());
  }
  pr.k = k;
  return pr;
}

// The routes a run took: cycles fitted in the row space and cycles handed
// back to the table's fit.
struct Routes {
  std::int64_t rowSpace = 0, handedBack = 0;
};

// One call with the row-space cycles allowed (2: wherever they can run) or
// not (1), and the routes its cycles took.
Result FitOnRoute(const Problem& pr, std::int32_t route, Routes& routes) {
  namespace hooks = sarstat::engine::test_hooks;
  const std::int64_t kernel0 = hooks::plsKernelCycles.load(),
                     back0 = hooks::plsKernelHandedBack.load();
  hooks::plsKernelRoute = route;
  Nmrrst();
  Result r = Fit(pr);
  hooks::plsKernelRoute = 0;
  routes.rowSpace = hooks::plsKernelCycles.load() - kernel0;
  routes.handedBack = hooks::plsKernelHandedBack.load() - back0;
  return r;
}

// The largest |a - b| over blocks of `block` values, relative to the
// largest |b| of each block.
double MaxRelativeDifference(const std::vector<double>& a, const std::vector<double>& b,
                             std::size_t block) {
  double worst = 0.0;
  for (std::size_t s = 0; s < b.size(); s += block) {
    double scale = 0.0;
    for (std::size_t i = s; i < s + block && i < b.size(); ++i)
      scale = std::max(scale, std::fabs(b[i]));
    for (std::size_t i = s; i < s + block && i < b.size(); ++i) {
      const double d = std::fabs(a[i] - b[i]);
      worst = std::max(worst, scale > 0.0 ? d / scale : d);
    }
  }
  return worst;
}

struct RouteCase {
  const char* name;
  Problem pr;
  bool rowSpace;    // some cycle runs in the row space
  bool handedBack;  // some cycle is handed back to the table's fit
};

// Twelve samples, row 1 repeated as row 12, in three groups of four.
Problem RepeatedRow() {
  Problem pr = WithCopiedRows(12, 50, 8, 8, {{0, 11}});
  pr.valGroups = 3;
  return pr;
}

std::vector<RouteCase> RouteCases() {
  Problem excluded = Gasoline(1, 6);
  excluded.include[0] = 0;
  excluded.include[6] = 2;
  excluded.include[41] = 0;
  Problem groups = Gasoline(2, 8);
  groups.valGroups = 5;
  // A response a hundred million times smaller: the response loading of
  // every component comes near its single-precision floor.
  Problem tiny = Gasoline(2, 5);
  for (std::int32_t i = 0; i < tiny.n; ++i) tiny.data[tiny.p * tiny.n + i] *= 1e-8;
  Problem scaled = Gasoline(3, 7);
  scaled.scaled = 1;
  for (std::int32_t j = 0; j <= scaled.p; ++j) scaled.scale[j] = 0.5 + 0.01 * j;
  return {
      {"gasoline, 401 wavelengths, leave-one-out", Gasoline(1, 10), true, false},
      {"40 rows, 41 predictors: m = p - 2", GasolineRows(40, 41, 9, 8), true, false},
      {"41 rows, 41 predictors: m = p - 1", GasolineRows(41, 41, 9, 8), true, false},
      {"42 rows, 41 predictors: m = p, the table", GasolineRows(42, 41, 9, 8), false, false},
      {"rows not included", excluded, true, false},
      {"five groups", groups, true, false},
      {"scale factors", scaled, true, false},
      {"random subsets", RandomKind(Gasoline(2, 6), 6, 2.0f), true, false},
      // Row 1 repeated, three groups: the one training set that holds both
      // copies has rank 7 < K = 8, the others rank 8.
      {"a repeated row", RepeatedRow(), true, true},
      // Row 1's predictors repeated with another response: every training
      // set has rank 10 < K = 11, and what is left of the response at the
      // eleventh component lies outside the rows' span.
      {"repeated predictors", WithCopiedRows(12, 50, 8, 11, {{0, 11}}, true), false, true},
      {"a response near the loading floor", tiny, false, true},
      // Seven training rows for ten components: the rank is reached in every
      // cycle.
      {"more components than rows", GasolineRows(8, 40, 10, 10), false, true},
  };
}

// Where the cycles run from the rows' cross-products, PRESS, Q2, the
// prediction ratios and the jackknife deviations of the cycles'
// coefficients are those of the table's fit up to rounding; where a guard
// hands a cycle back, that cycle is the table's. The two routes are the same
// arithmetic on exact data; on rounded data the cross-products G = X X'
// square the spread of the scores, so late components keep fewer digits
// than the sweeps over the table: PRESS, Q2 and the ratios within 1e-12 of
// the largest figure of their response, the deviations (differences of
// nearly equal coefficients, a few digits fewer) within 1e-11 of the largest
// of their component; seen: at most 5e-15 and 2e-13. The model's own figures
// (coefficients, RSS, fitted values, intercepts) do not come from the
// cycles: the same bits.
TEST(PlsAnlRowSpace, AgreesWithTheTableWhereItRunsAndHandsBackNearTheGuards) {
  for (const RouteCase& c : RouteCases()) {
    SCOPED_TRACE(c.name);
    Routes table, kernel;
    const Result a = FitOnRoute(c.pr, 1, table), b = FitOnRoute(c.pr, 2, kernel);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(table.rowSpace + table.handedBack, 0);
    EXPECT_EQ(kernel.rowSpace > 0, c.rowSpace);
    EXPECT_EQ(kernel.handedBack > 0, c.handedBack);
    const std::size_t P = static_cast<std::size_t>(c.pr.p), K = static_cast<std::size_t>(c.pr.k);
    EXPECT_LE(MaxRelativeDifference(b.press, a.press, K), 1e-12);
    EXPECT_LE(MaxRelativeDifference(b.q2, a.q2, K), 1e-12);
    EXPECT_LE(MaxRelativeDifference(b.ratio, a.ratio, K), 1e-12);
    EXPECT_LE(MaxRelativeDifference(b.sd, a.sd, P), 1e-11);
    EXPECT_EQ(b.coef, a.coef);
    EXPECT_EQ(b.rss, a.rss);
    EXPECT_EQ(b.fitted, a.fitted);
    EXPECT_EQ(b.intercept, a.intercept);
    EXPECT_EQ(b.order, a.order);
    if (!c.rowSpace) {
      // Every cycle on the table: the same bits.
      EXPECT_EQ(b.press, a.press);
      EXPECT_EQ(b.sd, a.sd);
    }
  }
}

// The choice: leave-one-out on the 401 wavelengths runs in the row space;
// two halves of 40 rows on 40 wavelengths stay on the table by operation
// count (G would cost more than the two cycles save); more rows than
// predictors stay on the table whatever the count.
TEST(PlsAnlRowSpace, IsChosenWhereItSavesWork) {
  Routes loo, few;
  EXPECT_EQ(FitOnRoute(Gasoline(1, 10), 0, loo).status, 0);
  EXPECT_EQ(loo.rowSpace, ref::gasolineN);
  Problem halves = GasolineRows(40, 40, 10, 3);
  halves.valGroups = 2;
  EXPECT_EQ(FitOnRoute(halves, 0, few).status, 0);
  EXPECT_EQ(few.rowSpace + few.handedBack, 0);
  EXPECT_EQ(FitOnRoute(halves, 2, few).status, 0);  // where it could run
  EXPECT_EQ(few.rowSpace, 2);
  // Random subsets of 30 of 60 rows on 41 predictors: fewer training rows
  // than predictors, but G (60 x 60) would outgrow the predictors' table.
  Routes wide;
  EXPECT_EQ(FitOnRoute(RandomKind(GasolineRows(60, 41, 9, 4), 2, 1.0f), 2, wide).status, 0);
  EXPECT_EQ(wide.rowSpace + wide.handedBack, 0);
}

// The storage of the row-space cycles (G, its packing, each worker's
// vectors) is obtained with the rest: every allocation refused in turn gives
// status 5 before anything is written, on one thread and on three (where a
// refused worker may also leave the outputs of an unhindered call).
TEST(PlsAnlRowSpace, AllocationFailureGivesStatusFiveAndWritesNothing) {
  const Problem pr = GasolineRows(8, 20, 20, 2);
  Routes routes;
  ASSERT_EQ(FitOnRoute(pr, 0, routes).status, 0);
  ASSERT_EQ(routes.rowSpace, 8);
  const auto unwritten = [&](const Result& r, long k) {
    for (const auto* v : {&r.coef, &r.sd, &r.rss, &r.fitted, &r.press}) {
      EXPECT_TRUE(AllUnset(*v)) << k;
    }
  };
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] { return Result(pr); }, [&](Result& r) { return Call(pr, r); }, unwritten);
  sarstat_test::ExpectStatusFiveOrSameBitsAtEveryAllocation(
      3, [&] { return Result(pr); }, [&](Result& r) { return Call(pr, r); }, unwritten, Image);
}

// Data that are not finite in a row not included keep the cycles on the
// table (the row is predicted in every cycle, never trained on).
TEST(PlsAnlRowSpace, DataThatAreNotFiniteKeepTheTable) {
  Problem pr = Gasoline(4, 5);
  pr.include[3] = 0;
  pr.data[7 * pr.n + 3] = std::numeric_limits<double>::quiet_NaN();
  Routes routes;
  const Result r = FitOnRoute(pr, 2, routes);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(routes.rowSpace + routes.handedBack, 0);
  EXPECT_TRUE(std::isfinite(r.coef[0]));
}

// This suite's problems under each kind of validation: leave-one-out,
// groups and random subsets, rows not included, three responses, and a
// cycle whose component does not converge.
struct ThreadCase {
  const char* name;
  Problem pr;
};
std::vector<ThreadCase> ThreadCases() {
  Problem groups = Small();
  groups.valGroups = 3;
  return {
      {"small, leave-one-out", Small()},
      {"small, three groups", groups},
      {"small, random rows", RandomKind(Small(), 0, 1.5f)},
      {"gasoline, random groups", RandomKind(Gasoline(20, 3), 6, 2.0f)},
      {"gasoline, rows not included", GasolineWithExcludedRows()},
      {"gasoline, rows not included, random", RandomKind(GasolineWithExcludedRows(), 5, 1.0f)},
      {"linnerud, four groups", Linnerud()},
      {"a cycle that does not converge", SlowWithoutRowThree()},
      {"gasoline, 101 wavelengths, row space", Gasoline(4, 6)},
      {"a repeated row, row space and table", RepeatedRow()},
  };
}

// Outputs, progress and the generator are those of one thread on 2, 3 and
// every hardware thread, run to the end and stopped at every cycle.
TEST(PlsAnlThreads, SameBitsOnEveryThreadCountAndAtEveryStop) {
  for (const ThreadCase& c : ThreadCases()) {
    SCOPED_TRACE(c.name);
    sarstat_test::ExpectSameBitsOnEveryThreadCount(
        [&] { return Result(c.pr); },
        [&](Result& r, std::intptr_t handle, std::int32_t& goOn) {
          const std::int32_t status = Call(c.pr, r, handle);
          goOn = r.goOn;
          return status;
        },
        Image);
  }
}

// On three threads every allocation refused in turn still gives status 5
// before anything is written, or, when it only kept a worker from
// starting, the outputs of an unhindered call.
TEST(PlsAnlThreads, StatusFiveOrSameBitsAtEveryAllocation) {
  for (const Problem& pr : {Small(), RandomKind(Small(), 3, 2.0f)}) {
    sarstat_test::ExpectStatusFiveOrSameBitsAtEveryAllocation(
        3, [&] { return Result(pr); }, [&](Result& r) { return Call(pr, r); },
        [&](const Result& r, long k) {
          for (const auto* v : {&r.coef, &r.sd, &r.rss, &r.fitted, &r.press}) {
            EXPECT_TRUE(AllUnset(*v)) << k;
          }
        },
        Image);
  }
}

// A stop and a host exception on every hardware thread end the call as on
// one: exactly c progress calls, nothing leaked.
TEST(PlsAnlThreads, StopsAndHostExceptionsOnEveryHardwareThread) {
  const sarstat_test::EngineThreadsScope all(0);
  const Problem pr = RandomKind(Gasoline(20, 2), 6, 2.0f);
  const auto fresh = [&] { return Result(pr); };
  const auto run = [&](Result& r, std::intptr_t handle, std::int32_t& goOn) {
    const std::int32_t status = Call(pr, r, handle);
    goOn = r.goOn;
    return status;
  };
  EXPECT_EQ(sarstat_test::ExpectHostExceptionsPassThrough(fresh, run), 12);
  EXPECT_EQ(sarstat_test::ExpectCancelAtEveryProgressCall(
                fresh, run, [](const Result& r, long c) { EXPECT_TRUE(AllUnset(r.sd)) << c; }),
            12);
}

}  // namespace
