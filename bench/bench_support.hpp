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
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // "BM_x/2000/500/iterations:2/real_time": the name, then the arguments.
      const std::string full = run.benchmark_name();
      std::string size;
      std::size_t start = full.find('/');
      const std::string name = full.substr(0, start);
      while (start != std::string::npos) {
        const std::size_t end = full.find('/', start + 1);
        const std::string part = full.substr(start + 1, end - start - 1);
        if (part.find(':') == std::string::npos && part != "real_time") {
          size += (size.empty() ? "" : "/") + part;
        }
        start = end;
      }
      runs_[size][name] = run;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    summary_(runs_);
    std::printf("hardware threads: %u (all runs single-threaded)\n",
                std::thread::hardware_concurrency());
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
