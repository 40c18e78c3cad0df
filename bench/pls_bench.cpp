// PlsAnl with leave-one-out validation on near-infrared-like spectra: every
// sample a few smooth absorption bands on a sloping baseline, the response a
// combination of the band strengths.
//
//   cmake --preset bench && cmake --build --preset bench --target pls_bench
//   build/bench/bench/pls_bench
//
// Sizes n x p = 60 x 401 (the gasoline spectra's shape) and 500 x 1000, ten
// components, one response; each leave-one-out call runs n validation
// cycles, each fitting ten components on n - 1 rows, each component
// extracted and removed in one sweep over the table (PlsCmpDeflate).
// BM_PlsCmp times PlsCmp alone on such a training table: one component
// without the carried start, three reads of the table. The
// comparison with scikit-learn's PLSRegression refitted in the same loop is
// bench/pls_peer.py, which calls the library through its C interface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.hpp"
#include "engine/pls/pls_component.hpp"
#include "engine/pls/pls_cross_validation.hpp"
#include "sarstat/engines.h"

namespace {

constexpr std::int32_t kComponents = 10;

// n spectra of p wavelengths and their responses, centred; column-major
// n x (p + 1) with the response last.
std::vector<double> Spectra(std::int32_t n, std::int32_t p) {
  std::mt19937_64 gen(20240612u + static_cast<unsigned>(n) * 31u + static_cast<unsigned>(p));
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> u(0.0, 1.0);
  constexpr int kBands = 6;
  double centre[kBands], width[kBands], weight[kBands];
  for (int b = 0; b < kBands; ++b) {
    centre[b] = u(gen);
    width[b] = 0.02 + 0.08 * u(gen);
    weight[b] = g(gen);
  }
  std::vector<double> x(static_cast<std::size_t>(n) * (p + 1), 0.0);
  for (std::int32_t i = 0; i < n; ++i) {
    const double offset = 0.1 * g(gen), slope = 0.05 * g(gen);
    double y = 0.01 * g(gen);
    double strength[kBands];
    for (int b = 0; b < kBands; ++b) {
      strength[b] = 1.0 + 0.3 * g(gen);
      y += weight[b] * strength[b];
    }
    for (std::int32_t j = 0; j < p; ++j) {
      const double lambda = static_cast<double>(j) / (p - 1);
      double v = offset + slope * lambda + 1e-3 * g(gen);
      for (int b = 0; b < kBands; ++b) {
        const double d = (lambda - centre[b]) / width[b];
        v += strength[b] * std::exp(-0.5 * d * d);
      }
      x[static_cast<std::size_t>(j) * n + i] = v;
    }
    x[static_cast<std::size_t>(p) * n + i] = y;
  }
  for (std::int32_t c = 0; c <= p; ++c) {
    double* col = &x[static_cast<std::size_t>(c) * n];
    double mean = 0.0;
    for (std::int32_t i = 0; i < n; ++i) mean += col[i];
    mean /= n;
    for (std::int32_t i = 0; i < n; ++i) col[i] -= mean;
  }
  return x;
}

// One leave-one-out PlsAnl call and its outputs.
struct LeaveOneOut {
  LeaveOneOut(std::int32_t n, std::int32_t p)
      : n(n),
        p(p),
        data(Spectra(n, p)),
        labels(static_cast<std::size_t>(n) * 2, 0),
        order(n),
        include(n, 1),
        scale(p + 1, 1.0),
        offset(p + 1, 0.0),
        coef(static_cast<std::size_t>(p) * kComponents),
        sd(coef.size()),
        ratio(kComponents),
        q2(kComponents),
        r2(kComponents),
        rss(kComponents),
        sst(1),
        intercept(kComponents),
        fitted(n),
        press(kComponents) {}
  std::int32_t Run() {
    for (std::int32_t i = 0; i < n; ++i) order[i] = i + 1;
    std::int32_t status = -1, goOn = 0;
    PlsAnl(data.data(), labels.data(), order.data(), include.data(), n, p + 1, 0, scale.data(),
           offset.data(), nullptr, 1, p, 1, 0.0f, kComponents, 0, 1, 0, 1.0f, coef.data(),
           sd.data(), ratio.data(), q2.data(), r2.data(), rss.data(), sst.data(), intercept.data(),
           fitted.data(), press.data(), &status, 0, &goOn);
    return status;
  }
  std::int32_t n, p;
  std::vector<double> data;
  std::vector<std::int32_t> labels, order, include;
  std::vector<double> scale, offset, coef, sd, ratio, q2, r2, rss, sst, intercept, fitted, press;
};

void BM_PlsAnlLeaveOneOut(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  LeaveOneOut call(n, p);
  std::int32_t status = 0;
  for (auto _ : state) {
    status = call.Run();
    benchmark::DoNotOptimize(call.press.data());
  }
  if (status != 0) state.SkipWithError("PlsAnl failed");
  state.counters["cycles/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
  // Per cycle: ten components of about 4 (n - 1) p operations each (X'u,
  // X w, X't and the deflation, 2 flops an element), the nominal count
  // whichever order the sweeps take.
  state.counters["GFLOP/s"] =
      benchmark::Counter(static_cast<double>(n) * kComponents * 8.0 * (n - 1) * p * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate);
}

// The first component of a leave-one-out training table (n - 1 rows of
// n, the last row zero), as every cycle's first PlsCmp call sees it.
void BM_PlsCmp(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  std::vector<double> table = Spectra(n, p);
  for (std::int32_t c = 0; c <= p; ++c) table[static_cast<std::size_t>(c) * n + n - 1] = 0.0;
  std::vector<double> t(n), w(p), loadings(p), q(1);
  double b = 0.0;
  std::int32_t status = 0;
  auto work = sarstat::engine::MakeWork<sarstat::engine::PlsCmpWork>(status, n, p);
  for (auto _ : state) {
    sarstat::engine::PlsCmp(table.data(), n, p + 1, p, 1, t.data(), w.data(), loadings.data(),
                            q.data(), b, status, *work);
    benchmark::DoNotOptimize(t.data());
  }
  if (status != 0) state.SkipWithError("PlsCmp failed");
}

// The model fit of one leave-one-out cycle (PlsFit: ten components, each
// extracted and removed, and the coefficients) on a fresh copy of its
// training table; BM_TrainingCopy times the copy alone, which the summary
// takes off.
void FitCycle(benchmark::State& state, bool fit) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  std::vector<double> table = Spectra(n, p);
  for (std::int32_t c = 0; c <= p; ++c) table[static_cast<std::size_t>(c) * n + n - 1] = 0.0;
  std::vector<double> w(table.size());
  std::int32_t status = 0;
  auto work = sarstat::engine::MakeWork<sarstat::engine::PlsFitWork>(status, n, p, 1, kComponents);
  auto chain = sarstat::engine::MakeWork<sarstat::engine::PlsChain>(status, p, kComponents, 1);
  std::vector<double> coef(static_cast<std::size_t>(p) * kComponents);
  const std::int32_t l = p + 1, m = 1;
  for (auto _ : state) {
    std::copy(table.begin(), table.end(), w.begin());
    if (fit) {
      sarstat::engine::PlsFit(w.data(), n, l, p, m, kComponents, *chain, coef.data(), status,
                              *work);
    }
    benchmark::DoNotOptimize(w.data());
    benchmark::DoNotOptimize(coef.data());
  }
  if (status != 0) state.SkipWithError("PlsFit failed");
}
void BM_PlsFit(benchmark::State& state) {
  FitCycle(state, true);
}
void BM_TrainingCopy(benchmark::State& state) {
  FitCycle(state, false);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({60, 401})->Args({500, 1000})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_PlsAnlLeaveOneOut)->Apply(Sizes);
BENCHMARK(BM_PlsCmp)->Apply(Sizes);
BENCHMARK(BM_PlsFit)->Apply(Sizes);
BENCHMARK(BM_TrainingCopy)->Apply(Sizes);

void Summary(const sarstat_bench::SummaryReporter::Runs& runs) {
  std::printf("\nPlsAnl, leave-one-out, %d components, one response:\n", kComponents);
  for (const auto& [size, byName] : runs) {
    const auto loo = byName.find("BM_PlsAnlLeaveOneOut");
    if (loo == byName.end()) continue;
    const double n = std::stod(size.substr(0, size.find('/')));
    const double perCall = loo->second.GetAdjustedRealTime();  // ms
    std::printf("  %-9s %8.3f ms per cycle", size.c_str(), perCall / n);
    const auto fit = byName.find("BM_PlsFit"), copy = byName.find("BM_TrainingCopy");
    if (fit != byName.end() && copy != byName.end()) {
      const double model = fit->second.GetAdjustedRealTime() - copy->second.GetAdjustedRealTime();
      std::printf(", its model fit %.3f ms (%.0f%%)", model, 100.0 * model / (perCall / n));
    }
    const auto cmp = byName.find("BM_PlsCmp");
    if (cmp != byName.end()) {
      std::printf(", one PlsCmp %.3f ms", cmp->second.GetAdjustedRealTime());
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  sarstat_bench::SummaryReporter reporter(Summary);
  return sarstat_bench::Main(argc, argv, reporter);
}
