// Shared pieces of the benchmark programs: a console reporter that also
// gathers each run by size and benchmark name for a summary printed at the
// end (ratios of the same run), and the common main.
#ifndef SARSTAT_BENCH_BENCH_SUPPORT_HPP
#define SARSTAT_BENCH_BENCH_SUPPORT_HPP

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/common/engine_threads.hpp"

namespace sarstat_bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  /// size ("2000/500") -> benchmark name ("BM_PCAnal") -> run
  using Runs = std::map<std::string, std::map<std::string, Run>>;

  explicit SummaryReporter(std::function<void(const Runs&)> summary)
      : summary_(std::move(summary)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With --benchmark_repetitions the median is kept, else the single run.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
      // run_name.args is the size ("2000/500"), function_name the benchmark.
      auto [it, fresh] = runs_[run.run_name.args].try_emplace(run.run_name.function_name, run);
      if (!fresh && (median || it->second.run_type != Run::RT_Aggregate)) it->second = run;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    summary_(runs_);
    std::printf(
        "hardware threads: %u; engines' validation cycles on %d (SARSTAT_THREADS), everything "
        "else single-threaded\n",
        std::thread::hardware_concurrency(), sarstat::engine::EngineThreads());
  }

 private:
  std::function<void(const Runs&)> summary_;
  Runs runs_;
};

/// Runs every benchmark with OpenBLAS on one thread; `before` runs first
/// (checks whose output should precede the timings).
inline int Main(int argc, char** argv, SummaryReporter& reporter,
                const std::function<void()>& before = {}) {
  openblas_set_num_threads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (before) before();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace sarstat_bench

#endif  // SARSTAT_BENCH_BENCH_SUPPORT_HPP
