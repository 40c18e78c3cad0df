// PlsAnl with leave-one-out validation on near-infrared-like spectra: every
// sample a few smooth absorption bands on a sloping baseline, the response a
// combination of the band strengths.
//
//   cmake --preset bench && cmake --build --preset bench --target pls_bench
//   build/bench/bench/pls_bench
//
// Sizes n x p = 60 x 401 (the gasoline spectra's shape) and 500 x 1000, ten
// components, one response; each leave-one-out call runs n validation
// cycles, each fitting ten components on n - 1 rows. With fewer training
// rows than predictors the cycles run from the rows' cross-products G
// (BM_PlsGram, once per call; BM_PlsKernelCycle, one cycle, of which
// BM_PlsKernelCoefficients is the coefficient product);
// BM_PlsAnlLeaveOneOutTable is the same call with every cycle fitted on its
// training table, each component extracted and removed in one sweep over it
// (PlsCmpDeflate; BM_PlsFit and BM_TrainingCopy time one such cycle).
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
#include "engine/common/sspmat_product.hpp"
#include "engine/pls/pls_component.hpp"
#include "engine/pls/pls_cross_validation.hpp"
#include "engine/pls/pls_kernel_cycle.hpp"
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

// The whole call; with `table` every cycle fits its copied training table,
// as without the row-space cycles.
void LeaveOneOutCall(benchmark::State& state, bool table) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  LeaveOneOut call(n, p);
  std::int32_t status = 0;
  sarstat::engine::test_hooks::plsKernelRoute = table ? 1 : 0;
  for (auto _ : state) {
    status = call.Run();
    benchmark::DoNotOptimize(call.press.data());
  }
  sarstat::engine::test_hooks::plsKernelRoute = 0;
  if (status != 0) state.SkipWithError("PlsAnl failed");
  state.counters["cycles/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
  // Per cycle: ten components of about 4 (n - 1) p operations each (X'u,
  // X w, X't and the deflation, 2 flops an element), the nominal count
  // whichever order the sweeps take.
  state.counters["GFLOP/s"] =
      benchmark::Counter(static_cast<double>(n) * kComponents * 8.0 * (n - 1) * p * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlsAnlLeaveOneOut(benchmark::State& state) {
  LeaveOneOutCall(state, false);
}
void BM_PlsAnlLeaveOneOutTable(benchmark::State& state) {
  LeaveOneOutCall(state, true);
}

// The rows' cross-products G = X X' that the row-space cycles start from,
// once per call.
void BM_PlsGram(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  const std::vector<double> data = Spectra(n, p);
  std::vector<double> gram(static_cast<std::size_t>(n) * n),
      pack(static_cast<std::size_t>(sarstat::engine::ProductPackSize(n)));
  bool finite = false;
  for (auto _ : state) {
    finite = sarstat::engine::PlsGram(data.data(), n, p, gram.data(), pack.data());
    benchmark::DoNotOptimize(gram.data());
  }
  if (!finite) state.SkipWithError("PlsGram failed");
  state.counters["GFLOP/s"] =
      benchmark::Counter(2.0 * n * n * p * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// One leave-one-out cycle in the row space (the last row left out): the
// training rows, ten components from G, the coefficients X' alpha and the
// prediction of the left-out row.
void BM_PlsKernelCycle(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  const std::vector<double> data = Spectra(n, p);
  std::vector<double> gram(static_cast<std::size_t>(n) * n),
      pack(static_cast<std::size_t>(sarstat::engine::ProductPackSize(n)));
  sarstat::engine::PlsGram(data.data(), n, p, gram.data(), pack.data());
  std::vector<std::int32_t> flag(n, 0);
  flag[n - 1] = 1;
  std::vector<double> coef(static_cast<std::size_t>(p) * kComponents),
      pred(static_cast<std::size_t>(kComponents) * n);
  std::int32_t status = 0, nTest = 0;
  auto work =
      sarstat::engine::MakeWork<sarstat::engine::PlsKernelScratch>(status, true, n, kComponents);
  bool done = false;
  for (auto _ : state) {
    done = sarstat::engine::PlsKernelCycle(data.data(), gram.data(), n, p, kComponents, flag.data(),
                                           coef.data(), pred.data(), nTest, *work);
    benchmark::DoNotOptimize(coef.data());
  }
  if (!done) state.SkipWithError("PlsKernelCycle handed the cycle back");
}

// The coefficients of one row-space cycle alone: the P x K product X' alpha
// over the n rows, as PlsKernelCycle forms it.
void BM_PlsKernelCoefficients(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  const std::vector<double> data = Spectra(n, p);
  std::vector<double> alpha(static_cast<std::size_t>(n) * kComponents, 0.001),
      coef(static_cast<std::size_t>(p) * kComponents);
  using sarstat::engine::ProductOperand;
  for (auto _ : state) {
    sarstat::engine::MatrixProduct(p, kComponents, n, ProductOperand{data.data(), 1, n},
                                   ProductOperand{alpha.data(), 1, n}, coef.data(), p,
                                   sarstat::engine::ProductUpdate::kStore);
    benchmark::DoNotOptimize(coef.data());
  }
  state.counters["GFLOP/s"] = benchmark::Counter(2.0 * n * p * kComponents * 1e-9,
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
BENCHMARK(BM_PlsAnlLeaveOneOutTable)->Apply(Sizes);
BENCHMARK(BM_PlsGram)->Apply(Sizes);
BENCHMARK(BM_PlsKernelCycle)->Apply(Sizes);
BENCHMARK(BM_PlsKernelCoefficients)->Apply(Sizes);
BENCHMARK(BM_PlsCmp)->Apply(Sizes);
BENCHMARK(BM_PlsFit)->Apply(Sizes);
BENCHMARK(BM_TrainingCopy)->Apply(Sizes);

// The largest |a - b| relative to the largest |b| of each block of `block`.
double MaxRelative(const std::vector<double>& a, const std::vector<double>& b, std::size_t block) {
  double worst = 0.0;
  for (std::size_t s = 0; s < b.size(); s += block) {
    double scale = 0.0;
    for (std::size_t i = s; i < s + block && i < b.size(); ++i) {
      scale = std::max(scale, std::fabs(b[i]));
    }
    for (std::size_t i = s; i < s + block && i < b.size(); ++i) {
      const double d = std::fabs(a[i] - b[i]);
      worst = std::max(worst, scale > 0.0 ? d / scale : d);
    }
  }
  return worst;
}

// Every output of the call with the row-space cycles against the call on
// the training tables, each relative to the largest figure of its component.
void RouteDifferences(std::int32_t n, std::int32_t p) {
  LeaveOneOut kernel(n, p), table(n, p);
  sarstat::engine::test_hooks::plsKernelRoute = 1;
  const std::int32_t s1 = table.Run();
  sarstat::engine::test_hooks::plsKernelRoute = 0;
  const std::int32_t s2 = kernel.Run();
  const std::size_t P = static_cast<std::size_t>(p), K = kComponents;
  std::printf(
      "\n            status %d/%d; largest relative difference from the tables: press %.2g,"
      " q2 %.2g, ratio %.2g, jackknife sd %.2g, coef %.2g, r2 %.2g, rss %.2g,"
      " intercept %.2g, fitted %.2g",
      s2, s1, MaxRelative(kernel.press, table.press, K), MaxRelative(kernel.q2, table.q2, K),
      MaxRelative(kernel.ratio, table.ratio, K), MaxRelative(kernel.sd, table.sd, P),
      MaxRelative(kernel.coef, table.coef, P), MaxRelative(kernel.r2, table.r2, K),
      MaxRelative(kernel.rss, table.rss, K), MaxRelative(kernel.intercept, table.intercept, K),
      MaxRelative(kernel.fitted, table.fitted, static_cast<std::size_t>(n)));
}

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
    const auto table = byName.find("BM_PlsAnlLeaveOneOutTable");
    if (table != byName.end()) {
      const double t = table->second.GetAdjustedRealTime();
      std::printf(", %.3f ms on the training tables (%.2fx)", t / n, t / perCall);
    }
    const auto gram = byName.find("BM_PlsGram"), kernel = byName.find("BM_PlsKernelCycle"),
               coefs = byName.find("BM_PlsKernelCoefficients");
    if (gram != byName.end() && kernel != byName.end() && coefs != byName.end()) {
      const double c = kernel->second.GetAdjustedRealTime(),
                   x = coefs->second.GetAdjustedRealTime();
      std::printf(
          "\n            G once %.3f ms (%.0f%% of the call); a row-space cycle %.3f ms,"
          " its coefficients X' alpha %.3f ms (%.0f%%)",
          gram->second.GetAdjustedRealTime(), 100.0 * gram->second.GetAdjustedRealTime() / perCall,
          c, x, 100.0 * x / c);
    }
    RouteDifferences(static_cast<std::int32_t>(n), std::stoi(size.substr(size.find('/') + 1)));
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
