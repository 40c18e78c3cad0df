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
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/kernels.hpp"
#include "engine/common/sspmat_paths.hpp"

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

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({5000, 500})->Args({200, 2000})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_SSPMatBest)->Apply(Sizes);
BENCHMARK(BM_OpenBlasDsyrk)->Apply(Sizes);
BENCHMARK(BM_SSPMatAvx2)->Apply(Sizes);
BENCHMARK(BM_SSPMatGeneric)->Apply(Sizes);

// Console output plus, at the end, SSPMat's rate relative to dsyrk per size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With --benchmark_repetitions the median is used, else the single run.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
      const std::string name = run.run_name.function_name;
      const std::string size = run.run_name.args;  // "n/p"
      const auto it = run.counters.find("FLOPS");
      if (it == run.counters.end()) continue;
      auto& rate = rates_[size][name];
      if (median || !rate.fromMedian) rate = {it->second.value, median};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [size, byName] : rates_) {
      const auto ours = byName.find("BM_SSPMatBest");
      const auto ref = byName.find("BM_OpenBlasDsyrk");
      if (ours == byName.end() || ref == byName.end()) continue;
      std::printf("n/p = %s: SSPMat %.2f GFLOP/s, OpenBLAS dsyrk %.2f GFLOP/s, ratio %.2f\n",
                  size.c_str(), ours->second.value * 1e-9, ref->second.value * 1e-9,
                  ours->second.value / ref->second.value);
    }
    std::printf("hardware threads: %u (all runs single-threaded)\n",
                std::thread::hardware_concurrency());
  }

 private:
  struct Rate {
    double value = 0.0;
    bool fromMedian = false;
  };
  std::map<std::string, std::map<std::string, Rate>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  openblas_set_num_threads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
