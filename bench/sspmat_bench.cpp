// SSPMat against OpenBLAS's single-threaded dsyrk on the same data.
//
// Both sides compute the column means, centre and form Xc' Xc; the OpenBLAS
// side centres into a copy (made once, outside the timed loop, only its
// storage) and calls dsyrk for the upper triangle, while SSPMat also fills the
// lower one. Both are credited with the n p (p + 1) flops of the rank-n update.
// At the end the program prints each size's SSPMat rate as a fraction of the
// dsyrk rate of the same run.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/common/sspmat_paths.hpp"
#include "engine/common/sspmat_product.hpp"

namespace {

using sarstat::engine::SspPath;

std::vector<double> MakeData(std::int64_t n, std::int64_t p) {
  std::vector<double> x(static_cast<std::size_t>(n * p));
  std::mt19937_64 gen(20240611);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double& v : x) v = 10.0 + u(gen);
  return x;
}

void SetFlops(benchmark::State& state, std::int64_t n, std::int64_t p) {
  state.counters["FLOPS"] = benchmark::Counter(static_cast<double>(n) * p * (p + 1),
                                               benchmark::Counter::kIsIterationInvariantRate,
                                               benchmark::Counter::OneK::kIs1000);
}

void BM_SSPMat(benchmark::State& state, SspPath path) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  if (!sarstat::engine::SspPathAvailable(path)) {
    state.SkipWithError("processor lacks this variant");
    return;
  }
  const std::vector<double> x = MakeData(n, p);
  std::vector<double> s(static_cast<std::size_t>(p) * p), means(p);
  for (auto _ : state) {
    sarstat::engine::SSPMatOnPath(path, x.data(), n, p, n, p, s.data(), means.data());
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
  }
  SetFlops(state, n, p);
}

void BM_SSPMatBest(benchmark::State& state) {
  BM_SSPMat(state, sarstat::engine::SspBestPath());
}
void BM_SSPMatAvx2(benchmark::State& state) {
  BM_SSPMat(state, SspPath::kAvx2);
}
void BM_SSPMatGeneric(benchmark::State& state) {
  BM_SSPMat(state, SspPath::kGeneric);
}

void BM_OpenBlasDsyrk(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  const std::vector<double> x = MakeData(n, p);
  std::vector<double> xc(x.size()), c(static_cast<std::size_t>(p) * p), means(p);
  for (auto _ : state) {
    for (std::int32_t j = 0; j < p; ++j) {
      const double* col = x.data() + static_cast<std::size_t>(j) * n;
      double sum = 0.0;
      for (std::int32_t i = 0; i < n; ++i) sum += col[i];
      means[j] = sum / n;
      double* out = xc.data() + static_cast<std::size_t>(j) * n;
      for (std::int32_t i = 0; i < n; ++i) out[i] = col[i] - means[j];
    }
    cblas_dsyrk(CblasColMajor, CblasUpper, CblasTrans, p, n, 1.0, xc.data(), n, 0.0, c.data(), p);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  SetFlops(state, n, p);
}

// The general product on the same kernels against dgemm: C = A B with A
// m x k and B k x n, the shapes PCAnal's wide route multiplies (the scores
// of 500 x 2000 data, its loadings V = D - (Y T) Z), with the packing
// buffer PCAnal gives it.
void SetProductFlops(benchmark::State& state) {
  state.counters["FLOPS"] = benchmark::Counter(
      2.0 * static_cast<double>(state.range(0)) * state.range(1) * state.range(2),
      benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::OneK::kIs1000);
}

void BM_MatrixProduct(benchmark::State& state) {
  const auto m = state.range(0), n = state.range(1), k = state.range(2);
  const std::vector<double> a = MakeData(m, k), b = MakeData(k, n);
  std::vector<double> c(static_cast<std::size_t>(m * n));
  std::vector<double> pack(static_cast<std::size_t>(sarstat::engine::ProductPackSize(n)));
  for (auto _ : state) {
    sarstat::engine::MatrixProduct(m, n, k, {a.data(), m, 1}, {b.data(), 1, k}, c.data(), m,
                                   sarstat::engine::ProductUpdate::kStore, pack.data());
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  SetProductFlops(state);
}

void BM_OpenBlasDgemm(benchmark::State& state) {
  const auto m = state.range(0), n = state.range(1), k = state.range(2);
  const std::vector<double> a = MakeData(m, k), b = MakeData(k, n);
  std::vector<double> c(static_cast<std::size_t>(m * n));
  for (auto _ : state) {
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(m), static_cast<int>(n),
                static_cast<int>(k), 1.0, a.data(), static_cast<int>(m), b.data(),
                static_cast<int>(k), 0.0, c.data(), static_cast<int>(m));
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  SetProductFlops(state);
}

void ProductSizes(benchmark::internal::Benchmark* b) {
  b->Args({500, 2000, 2000})->Args({2000, 2000, 500})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_MatrixProduct)->Apply(ProductSizes);
BENCHMARK(BM_OpenBlasDgemm)->Apply(ProductSizes);

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({5000, 500})->Args({200, 2000})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_SSPMatBest)->Apply(Sizes);
BENCHMARK(BM_OpenBlasDsyrk)->Apply(Sizes);
BENCHMARK(BM_SSPMatAvx2)->Apply(Sizes);
BENCHMARK(BM_SSPMatGeneric)->Apply(Sizes);

// SSPMat's rate relative to dsyrk, and the product's relative to dgemm, per
// size, from the same run.
void PrintRatios(const sarstat_bench::SummaryReporter::Runs& runs) {
  for (const auto& [size, byName] : runs) {
    const auto ours = byName.find("BM_SSPMatBest");
    const auto ref = byName.find("BM_OpenBlasDsyrk");
    if (ours == byName.end() || ref == byName.end()) continue;
    const double oursRate = ours->second.counters.at("FLOPS").value;
    const double refRate = ref->second.counters.at("FLOPS").value;
    std::printf("n/p = %s: SSPMat %.2f GFLOP/s, OpenBLAS dsyrk %.2f GFLOP/s, ratio %.2f\n",
                size.c_str(), oursRate * 1e-9, refRate * 1e-9, oursRate / refRate);
  }
  for (const auto& [size, byName] : runs) {
    const auto ours = byName.find("BM_MatrixProduct");
    const auto ref = byName.find("BM_OpenBlasDgemm");
    if (ours == byName.end() || ref == byName.end()) continue;
    const double oursRate = ours->second.counters.at("FLOPS").value;
    const double refRate = ref->second.counters.at("FLOPS").value;
    std::printf("m/n/k = %s: MatrixProduct %.2f GFLOP/s, OpenBLAS dgemm %.2f GFLOP/s, ratio %.2f\n",
                size.c_str(), oursRate * 1e-9, refRate * 1e-9, oursRate / refRate);
  }
}

}  // namespace

int main(int argc, char** argv) {
  sarstat_bench::SummaryReporter reporter(PrintRatios);
  return sarstat_bench::Main(argc, argv, reporter);
}
