// MulReg's leave-one-out run (stepwise, fIn 4, fOut 3.9, maxSteps 20,
// maxCorr 0.9) and where its time goes, at n x m = 163 x 160 and 1000 x 200.
//
//   cmake --preset bench && cmake --build --preset bench --target mulreg_bench
//   build/bench/bench/mulreg_bench
//
// In the same run: the n cross-product matrices the run must form (SSPMat
// of n - 1 rows, n times); the run and those matrices timed one after the
// other in every iteration, whose median ratio is robust to a load that
// changes between benchmarks (the goal is at most 2); one selection on
// n - 1 rows (StpWis: its fits and candidate tests) and the candidate tests
// of that selection alone (EntCnd on each model of its path). The summary
// splits a cycle into cross-products, selection (of which candidate tests)
// and the rest (subsets, correlations, refit, predictions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/common/var_list.hpp"
#include "engine/mlr/regression_fit.hpp"
#include "engine/mlr/stepwise.hpp"
#include "sarstat/engines.h"

namespace {

using namespace sarstat::engine;

constexpr float kFIn = 4.0f, kFOut = 3.9f, kMaxCorr = 0.9f;
constexpr std::int32_t kMaxSteps = 20;

// n compounds, m autoscaled descriptors sharing a common factor (pairwise
// correlations near 0.1), and y from five of them plus noise.
struct Problem {
  Problem(std::int32_t n, std::int32_t m)
      : n(n), m(m), p(m + 1), x(static_cast<std::size_t>(n) * p) {
    std::mt19937_64 gen(20240611u + static_cast<unsigned>(n) * 31u + static_cast<unsigned>(m));
    std::normal_distribution<double> g;
    std::vector<double> factor(n);
    for (double& f : factor) f = g(gen);
    for (std::int32_t j = 0; j < m; ++j) {
      double* col = x.data() + static_cast<std::size_t>(j) * n;
      double sum = 0.0, ss = 0.0;
      for (std::int32_t i = 0; i < n; ++i) sum += col[i] = g(gen) + 0.33 * factor[i];
      const double mean = sum / n;
      for (std::int32_t i = 0; i < n; ++i) ss += (col[i] - mean) * (col[i] - mean);
      const double sd = std::sqrt(ss / (n - 1));
      for (std::int32_t i = 0; i < n; ++i) col[i] = (col[i] - mean) / sd;
    }
    double* y = x.data() + static_cast<std::size_t>(m) * n;
    for (std::int32_t i = 0; i < n; ++i) {
      y[i] = 5.0 + 0.9 * g(gen);
      for (std::int32_t j = 0; j < 5; ++j)
        y[i] += (0.8 - 0.15 * j) * x[static_cast<std::size_t>(j * 7) * n + i];
    }
  }
  std::int32_t n, m, p;
  std::vector<double> x;
};

const Problem& ProblemOf(std::int32_t n, std::int32_t /*m*/) {
  static const Problem small(163, 160), large(1000, 200);
  return n == 163 ? small : large;
}

// ---- The whole run ----------------------------------------------------------------

// One leave-one-out MulReg call on a problem, its arrays made once.
struct Run {
  explicit Run(const Problem& d)
      : d(d),
        labels(2 * static_cast<std::size_t>(d.n)),
        include(d.n, 1),
        order(d.n),
        selected(d.p),
        dof(3),
        modelVars(d.p),
        valSelCount(d.m),
        stepAction(kMaxSteps),
        stepVar(kMaxSteps),
        scale(d.m, 1.0),
        offset(d.m, 0.0),
        corr(static_cast<std::size_t>(d.p) * d.p),
        fitted(d.n),
        residual(d.n),
        sumSq(3),
        regCoefOrig(d.m),
        regCoef(d.m),
        coefJackSe(d.m),
        coefSe(d.m),
        tValue(d.m),
        pValue(d.m),
        stepPartialF(kMaxSteps),
        stepF(kMaxSteps),
        stepSe(kMaxSteps) {}
  std::int32_t Call() {
    for (std::int32_t i = 0; i < d.n; ++i) order[i] = i + 1;
    std::fill(selected.begin(), selected.end(), 0);
    const std::int32_t maxCycles = d.n;
    MulReg(d.x.data(), labels.data(), order.data(), include.data(), d.n, d.p, scale.data(),
           offset.data(), corr.data(), 0, kFIn, kFOut, kMaxSteps, kMaxCorr, selected.data(), 1, 0,
           1.0f, fitted.data(), residual.data(), &startF, &startSe, &interceptOrig, &intercept,
           &multR, &fValue, &stdErr, &fProb, &q2, &press, &jack0, dof.data(), sumSq.data(),
           regCoefOrig.data(), regCoef.data(), coefJackSe.data(), coefSe.data(), tValue.data(),
           pValue.data(), modelVars.data(), valSelCount.data(), stepPartialF.data(), stepF.data(),
           stepSe.data(), stepAction.data(), stepVar.data(), &nModelVars, &nSteps, &maxCycles,
           &status, 0, &goOn);
    return status;
  }
  const Problem& d;
  std::vector<std::int32_t> labels, include, order, selected, dof, modelVars, valSelCount,
      stepAction, stepVar;
  std::vector<double> scale, offset, corr, fitted, residual, sumSq, regCoefOrig, regCoef,
      coefJackSe, coefSe, tValue, pValue;
  std::vector<float> stepPartialF, stepF, stepSe;
  float startF = 0, startSe = 0;
  double interceptOrig = 0, intercept = 0, multR = 0, fValue = 0, stdErr = 0, fProb = 0, q2 = 0,
         press = 0, jack0 = 0;
  std::int32_t nModelVars = 0, nSteps = 0, status = -1, goOn = 1;
};

// The n cross-product matrices of n - 1 rows that a leave-one-out run forms.
void CrossProducts(const Problem& d, std::vector<double>& W, std::vector<double>& means) {
  for (std::int32_t g = 0; g < d.n; ++g) {
    SSPMat(d.x.data(), d.n, d.p, d.n - 1, d.p, W.data(), means.data());
    benchmark::DoNotOptimize(W.data());
  }
  benchmark::ClobberMemory();
}

const Problem& ProblemFor(const benchmark::State& state) {
  return ProblemOf(static_cast<std::int32_t>(state.range(0)),
                   static_cast<std::int32_t>(state.range(1)));
}

void BM_MulRegLeaveOneOut(benchmark::State& state) {
  Run run(ProblemFor(state));
  for (auto _ : state) {
    run.Call();
    benchmark::DoNotOptimize(run.press);
  }
  if (run.status != 0) state.SkipWithError("MulReg failed");
  state.counters["steps"] = run.nSteps;
  state.counters["k"] = run.nModelVars;
  state.counters["q2"] = run.q2;
  state.counters["cycles/s"] =
      benchmark::Counter(run.d.n, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CrossProducts(benchmark::State& state) {
  const Problem& d = ProblemFor(state);
  std::vector<double> W(static_cast<std::size_t>(d.p) * d.p), means(d.p);
  for (auto _ : state) CrossProducts(d, W, means);
  state.counters["GFLOP/s"] =
      benchmark::Counter(static_cast<double>(d.n) * (d.n - 1) * d.p * (d.p + 1) * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate);
}

// The run and its n cross-product matrices timed one after the other in
// every iteration, so that both meet the same load; the counter is the
// median of the ratios.
void BM_RunOverCrossProducts(benchmark::State& state) {
  Run run(ProblemFor(state));
  const Problem& d = run.d;
  std::vector<double> W(static_cast<std::size_t>(d.p) * d.p), means(d.p), ratios;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    run.Call();
    const auto t1 = Clock::now();
    CrossProducts(d, W, means);
    const auto t2 = Clock::now();
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                     std::chrono::duration<double>(t2 - t1).count());
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

// ---- Its parts ----------------------------------------------------------------------

// One cycle's selection: StpWis on n - 1 rows from the empty model.
struct Selection {
  explicit Selection(const Problem& d)
      : d(d),
        rows(d.n - 1),
        W(static_cast<std::size_t>(d.p) * d.p),
        means(d.p),
        corr(W.size()),
        diag(d.p),
        S(W.size()),
        b(d.p),
        t(d.p),
        flags(d.p),
        inList(d.p),
        outList(d.p),
        action(kMaxSteps),
        var(kMaxSteps),
        partialF(kMaxSteps),
        modelF(kMaxSteps),
        modelSe(kMaxSteps),
        work(d.n, d.p) {
    SSPMat(d.x.data(), d.n, d.p, rows, d.p, W.data(), means.data());
    CorrelationMatrix(W.data(), d.p, corr.data(), diag.data());
  }
  std::int32_t Run() {
    std::fill(flags.begin(), flags.end(), 0);
    std::fill(action.begin(), action.end(), -1);
    double b0 = 0.0;
    float startF = 0, startSe = 0;
    std::int32_t status = -1;
    StpWis(d.x.data(), d.n, d.p, rows, kMaxSteps, d.m, W.data(), means.data(), kFIn, kFOut,
           flags.data(), S.data(), corr.data(), kMaxCorr, b.data(), b0, t.data(), action.data(),
           var.data(), nSteps, startF, startSe, partialF.data(), modelF.data(), modelSe.data(),
           status, inList.data(), outList.data(), work);
    return status;
  }
  const Problem& d;
  std::int32_t rows, nSteps = 0;
  std::vector<double> W, means, corr, diag, S, b, t;
  std::vector<std::int32_t> flags, inList, outList, action, var;
  std::vector<float> partialF, modelF, modelSe;
  RegFitWork work;
};

void BM_Selection(benchmark::State& state) {
  Selection sel(ProblemFor(state));
  std::int32_t status = 0;
  for (auto _ : state) {
    status = sel.Run();
    benchmark::DoNotOptimize(sel.b.data());
  }
  if (status != 0) state.SkipWithError("StpWis failed");
  state.counters["steps"] = sel.nSteps;
}

// The candidate tests of that selection alone: EntCnd on every model of its
// path (each model's inverse and residuals formed beforehand by RegFit).
void BM_CandidateTests(benchmark::State& state) {
  Selection sel(ProblemFor(state));
  if (sel.Run() != 0) {
    state.SkipWithError("StpWis failed");
    return;
  }
  const Problem& d = sel.d;
  // The models fitted along the path: the start, then each recorded step's
  // change (the refit that ends a selection repeats one of them).
  struct Model {
    std::vector<std::int32_t> inList, outList;
    std::int32_t k, kOut;
    std::vector<double> S, e;
    double sse, meanE;
  };
  std::vector<Model> models;
  std::vector<std::int32_t> flags(d.p, 0);
  std::int32_t fits = 1;
  while (fits <= kMaxSteps && sel.action[fits - 1] >= 0) ++fits;
  for (std::int32_t s = 0; s < fits; ++s) {
    if (s > 0) flags[sel.var[s - 1] - 1] = sel.action[s - 1];
    Model mdl{std::vector<std::int32_t>(d.p),    std::vector<std::int32_t>(d.p), 0,   0,
              std::vector<double>(sel.S.size()), std::vector<double>(d.n),       0.0, 0.0};
    std::vector<double> b(d.p), t(d.p);
    double b0 = 0.0;
    std::int32_t enter = 0, remove = 0, status = 0;
    float F = 0, sd = 0;
    RegFit(d.x.data(), d.n, d.p, sel.rows, d.p, flags.data(), sel.W.data(), sel.means.data(),
           mdl.S.data(), sel.corr.data(), kMaxCorr, b.data(), b0, enter, remove, t.data(), F, sd,
           status, mdl.inList.data(), mdl.outList.data(), sel.work);
    VarLst(d.p, d.m, flags.data(), mdl.k, mdl.inList.data(), mdl.kOut, mdl.outList.data());
    double sum = 0.0;
    for (std::int32_t i = 0; i < sel.rows; ++i) {
      mdl.e[i] = sel.work.residual[i];
      mdl.sse += mdl.e[i] * mdl.e[i];
      sum += mdl.e[i];
    }
    mdl.meanE = sum / sel.rows;
    models.push_back(std::move(mdl));
  }
  for (auto _ : state) {
    for (const Model& mdl : models) {
      std::int32_t enter = 0, status = 0;
      EntCnd(d.x.data(), d.n, d.p, sel.rows, mdl.kOut, mdl.outList.data(), mdl.e.data(), mdl.k,
             mdl.inList.data(), sel.W.data(), mdl.S.data(), sel.corr.data(), kMaxCorr,
             sel.means.data(), mdl.sse, mdl.meanE, enter, status, sel.work.entry);
      benchmark::DoNotOptimize(enter);
    }
  }
  state.counters["fits"] = static_cast<double>(models.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({163, 160})->Args({1000, 200})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_MulRegLeaveOneOut)->Apply(Sizes);
BENCHMARK(BM_CrossProducts)->Apply(Sizes);
BENCHMARK(BM_RunOverCrossProducts)->Apply(Sizes);
BENCHMARK(BM_Selection)->Apply(Sizes);
BENCHMARK(BM_CandidateTests)->Apply(Sizes);

// The run against its cross-products, and a cycle split into its parts.
void PrintSummary(const sarstat_bench::SummaryReporter::Runs& runs) {
  for (const auto& [size, byName] : runs) {
    const auto time = [&](const char* name) {
      const auto it = byName.find(name);
      return it == byName.end() ? 0.0 : it->second.GetAdjustedRealTime();  // ms
    };
    const double run = time("BM_MulRegLeaveOneOut"), cross = time("BM_CrossProducts");
    const double selection = time("BM_Selection"), candidates = time("BM_CandidateTests");
    const double n = std::stod(size.substr(0, size.find('/')));
    const auto alternated = byName.find("BM_RunOverCrossProducts");
    if (run == 0.0 || cross == 0.0 || alternated == byName.end()) continue;
    std::printf(
        "n/m = %s: leave-one-out run %.1f ms, its %d cross-product matrices %.1f ms; "
        "run / cross-products %.2f (median of the two timed in turn)\n",
        size.c_str(), run, static_cast<int>(n), cross,
        alternated->second.counters.at("ratio").value);
    std::printf(
        "  per cycle: cross-products %.1f us, selection %.1f us (candidate tests %.1f us, "
        "fits %.1f us), rest %.1f us\n",
        1e3 * cross / n, 1e3 * selection, 1e3 * candidates, 1e3 * (selection - candidates),
        1e3 * (run - cross) / n - 1e3 * selection);
  }
}

}  // namespace

int main(int argc, char** argv) {
  sarstat_bench::SummaryReporter reporter(PrintSummary);
  return sarstat_bench::Main(argc, argv, reporter);
}
