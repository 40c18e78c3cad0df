// DisAnl with leave-one-out validation: all variables at once, and forward
// selection (mode 0) repeated inside every cycle, at n x p x g = 178 x 13 x 3
// and 1000 x 30 x 4; and the pieces one cycle is made of, to show where the
// time goes (the class statistics, one forward selection, one all-at-once
// evaluation). The comparison with R's MASS::lda(CV = TRUE) on the same data
// runs in bench/disanl_vs_r.R, in one R process.
//
//   cmake --preset bench && cmake --build --preset bench --target disanl_bench
//   build/bench/bench/disanl_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "engine/da/class_stats.hpp"
#include "engine/da/selection.hpp"
#include "sarstat/engines.h"

namespace {

using namespace sarstat::engine;

// n samples of p descriptors in g classes of nearly equal size: the first
// quarter of the descriptors (at least two) shift with the class, the rest
// are noise, and neighbouring descriptors are correlated.
struct Problem {
  Problem(std::int32_t n, std::int32_t p, std::int32_t g)
      : n(n), p(p), g(g), data(static_cast<std::size_t>(n) * p), classInfo(2 * n, 0) {
    std::mt19937_64 gen(1789u + static_cast<unsigned>(n * 31 + p * 7 + g));
    std::normal_distribution<double> z;
    const std::int32_t informative = std::max(2, p / 4);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t k = i % g;
      classInfo[i] = k + 1;
      double previous = 0.0;
      for (std::int32_t j = 0; j < p; ++j) {
        const double noise = 0.6 * previous + z(gen);
        previous = noise;
        const double shift = j < informative ? 0.8 * ((k * (j + 1)) % g) : 0.0;
        data[static_cast<std::size_t>(j) * n + i] = 10.0 + shift + noise;
      }
    }
  }
  std::int32_t n, p, g;
  std::vector<double> data;
  std::vector<std::int32_t> classInfo;
};

// The outputs of one call.
struct Outputs {
  explicit Outputs(const Problem& q)
      : order(q.n),
        include(q.n, 1),
        coef(q.p * q.g),
        eigVal(q.g),
        stepRate(q.p),
        stepClassRate(q.p * q.g),
        valClassRate(q.g),
        distance(q.n * q.g),
        selected(q.p),
        valSelCount(q.p),
        stepVar(q.p),
        trainTable(q.g * q.g),
        valTable(q.g * q.g) {}
  std::vector<std::int32_t> order, include;
  std::vector<double> coef, eigVal;
  std::vector<float> stepRate, stepClassRate, valClassRate, distance;
  std::vector<std::int32_t> selected, valSelCount, stepVar, trainTable, valTable;
  float valRate = 0.0f;
  std::int32_t nSteps = 0, nFunc = 0, status = 0, goOn = 0;
};

std::int32_t Run(const Problem& q, Outputs& o, std::int32_t selMode) {
  for (std::int32_t i = 0; i < q.n; ++i) o.order[i] = i + 1;
  DisAnl(q.data.data(), q.classInfo.data(), o.order.data(), o.include.data(), q.n, q.p, q.g,
         selMode, 0, 1, 0, 1.0f, o.coef.data(), o.eigVal.data(), o.stepRate.data(),
         o.stepClassRate.data(), &o.valRate, o.valClassRate.data(), o.distance.data(),
         o.selected.data(), o.valSelCount.data(), o.stepVar.data(), o.trainTable.data(),
         o.valTable.data(), &o.nSteps, &o.nFunc, &o.status, 0, &o.goOn);
  return o.status;
}

const Problem& ProblemOf(const benchmark::State& state) {
  static std::map<std::int64_t, Problem> problems;
  const std::int64_t key = state.range(0) * 1000000 + state.range(1) * 100 + state.range(2);
  auto it = problems.find(key);
  if (it == problems.end()) {
    it = problems
             .emplace(key, Problem(static_cast<std::int32_t>(state.range(0)),
                                   static_cast<std::int32_t>(state.range(1)),
                                   static_cast<std::int32_t>(state.range(2))))
             .first;
  }
  return it->second;
}

void Cycles(benchmark::State& state, const Problem& q) {
  state.counters["cycles/s"] =
      benchmark::Counter(static_cast<double>(q.n), benchmark::Counter::kIsIterationInvariantRate);
}

// The whole call: leave-one-out, n cycles.
void BM_DisAnl(benchmark::State& state, std::int32_t selMode) {
  const Problem& q = ProblemOf(state);
  Outputs o(q);
  for (auto _ : state) {
    if (Run(q, o, selMode) != 0) state.SkipWithError("DisAnl failed");
    benchmark::DoNotOptimize(o.valTable.data());
  }
  Cycles(state, q);
  state.counters["steps"] = o.nSteps;
}
void BM_DisAnl_AllVariables(benchmark::State& state) { BM_DisAnl(state, 2); }
void BM_DisAnl_Forward(benchmark::State& state) { BM_DisAnl(state, 0); }

// One cycle's pieces on the full table: the class statistics, a forward
// selection, an all-at-once evaluation (with and without the training rates
// that a validation cycle does not need).
struct Pieces {
  explicit Pieces(const Problem& q)
      : sizes(q.g, 0),
        flags(q.p),
        mean(q.p * q.g),
        cov(q.p * q.p),
        inverse(q.p * q.p),
        stepVar(q.p),
        stepRate(q.p),
        stepClassRate(q.p * q.g),
        work(q.n, q.p, q.g) {
    for (std::int32_t i = 0; i < q.n; ++i) sizes[q.classInfo[i] - 1] += 1;
  }
  std::vector<std::int32_t> sizes, flags;
  std::vector<double> mean, cov, inverse;
  std::vector<std::int32_t> stepVar;
  std::vector<float> stepRate, stepClassRate;
  StpSelWork work;
  std::int32_t nSteps = 0, status = 0;
};

void BM_GrpCov(benchmark::State& state) {
  const Problem& q = ProblemOf(state);
  Pieces s(q);
  for (auto _ : state) {
    GrpCov(q.data.data(), q.classInfo.data(), q.n, q.p, q.n, q.p, q.g, s.sizes.data(),
           s.mean.data(), s.cov.data(), s.status, s.work.grpCov);
    benchmark::DoNotOptimize(s.cov.data());
  }
}

void BM_StpSel(benchmark::State& state, std::int32_t mode, std::int32_t rates) {
  const Problem& q = ProblemOf(state);
  Pieces s(q);
  for (auto _ : state) {
    StpSel(q.data.data(), q.classInfo.data(), q.n, q.p, q.n, q.p, q.g, q.p, mode, 0,
           s.sizes.data(), s.flags.data(), s.mean.data(), s.cov.data(), s.inverse.data(),
           s.nSteps, s.stepVar.data(), s.stepRate.data(), s.stepClassRate.data(), s.status,
           rates, s.work);
    benchmark::DoNotOptimize(s.inverse.data());
  }
  state.counters["steps"] = s.nSteps;
}
void BM_StpSel_Forward(benchmark::State& state) { BM_StpSel(state, 0, 1); }
void BM_StpSel_AllWithRates(benchmark::State& state) { BM_StpSel(state, 2, 1); }
void BM_StpSel_AllWithoutRates(benchmark::State& state) { BM_StpSel(state, 2, 0); }

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({178, 13, 3})->Args({1000, 30, 4})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DisAnl_AllVariables)->Apply(Sizes);
BENCHMARK(BM_DisAnl_Forward)->Apply(Sizes);
BENCHMARK(BM_GrpCov)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StpSel_Forward)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StpSel_AllWithRates)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StpSel_AllWithoutRates)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void Summary(const sarstat_bench::SummaryReporter::Runs& runs) {
  std::printf("\nforward selection in every cycle against all variables (same run):\n");
  for (const auto& [size, byName] : runs) {
    const auto all = byName.find("BM_DisAnl_AllVariables");
    const auto forward = byName.find("BM_DisAnl_Forward");
    if (all == byName.end() || forward == byName.end()) continue;
    std::printf("  %-12s forward / all = %.1f\n", size.c_str(),
                forward->second.GetAdjustedRealTime() / all->second.GetAdjustedRealTime());
  }
}

}  // namespace

int main(int argc, char** argv) {
  sarstat_bench::SummaryReporter reporter(Summary);
  return sarstat_bench::Main(argc, argv, reporter);
}
