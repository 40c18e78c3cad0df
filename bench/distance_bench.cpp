// The all-pairs distance matrix and the neighbour lists against the plain
// loop over CalculateDistance pairs, at n = 5000 samples and p = 200
// variables, in both metrics.
//
// The plain loops read one sample across all p variable vectors per distance;
// the library's distance matrix runs along each variable's vector instead,
// and its neighbour lists bound the distances through dot products of blocks
// of samples and compute only the candidates' distances exactly. Each plain
// benchmark also compares its result with the library's (computed once per
// metric, outside the timed loop) and reports identical = 1 when every value
// (or every list) is the same. Rates count distance evaluations: n (n - 1) / 2
// for the matrix, n^2 for the neighbour lists. At the end the program prints
// each plain time as a multiple of the library's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sarstat/cluster/stats_cluster_utils.hpp"
#include "sarstat/utils/stats_distance_utils.hpp"
#include "sarstat/utils/stats_matrix_utils.hpp"

namespace {

using Matrix = std::vector<std::vector<double>>;
using Lists = std::vector<std::vector<std::int32_t>>;
using StatsDistanceUtils::STATS_DIST_TYPE;

constexpr std::int32_t kSamples = 5000;
constexpr std::int32_t kVariables = 200;
constexpr std::int32_t kNeighbours = 10;

const Matrix& Data() {
  static const Matrix data = [] {
    std::mt19937_64 gen(20240612);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Matrix m(kVariables, std::vector<double>(kSamples));
    for (auto& column : m) {
      for (double& v : column) v = u(gen);
    }
    return m;
  }();
  return data;
}

const char* Name(STATS_DIST_TYPE metric) {
  return metric == StatsDistanceUtils::STATS_DIST_TANIMOTO ? "Tanimoto" : "Euclidean";
}

// Seconds per iteration of each benchmark, for the ratios printed at the end.
std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void Record(benchmark::State& state, const std::string& key, double evaluations) {
  state.counters["distances/s"] =
      benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(key);
}

void PlainDistanceMatrix(const Matrix& data, Matrix& out, STATS_DIST_TYPE metric) {
  const std::int32_t n = StatsMatrixUtils::RowCount(data);
  StatsMatrixUtils::ResizeDataMatrix(&out, n, n, 0.0);
  for (std::int32_t a = 0; a < n; ++a) {
    out[a][a] = 0.0;
    for (std::int32_t b = a + 1; b < n; ++b) {
      out[a][b] = out[b][a] = StatsDistanceUtils::CalculateDistance(data, a, b, metric);
    }
  }
}

// The neighbour lists exactly as described, one CalculateDistance per pair.
void PlainNeighborLists(const Matrix& data, std::int32_t n, STATS_DIST_TYPE metric, std::int32_t k,
                        Lists& lists) {
  lists.assign(n, {});
  k = std::min(k, n - 1);
  std::vector<double> d(n), copy(n);
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) {
      d[j] = StatsDistanceUtils::CalculateDistance(data, i, j, metric);
    }
    copy = d;
    std::nth_element(copy.begin(), copy.begin() + k, copy.end());
    const double t = copy[k] * 1.00000000001;
    for (std::int32_t j = 0; j < n; ++j) {
      if (j != i && d[j] <= t) lists[i].push_back(j);
    }
  }
}

const Matrix& LibraryMatrix(STATS_DIST_TYPE metric) {
  static std::map<int, Matrix> cache;
  Matrix& out = cache[metric];
  if (out.empty()) StatsDistanceUtils::GenerateDistanceMatrix(Data(), out, metric);
  return out;
}

const Lists& LibraryLists(STATS_DIST_TYPE metric) {
  static std::map<int, Lists> cache;
  Lists& lists = cache[metric];
  if (lists.empty()) {
    StatsClusterUtils::CreateNeighborLists(Data(), kSamples, metric, kNeighbours, false, lists);
  }
  return lists;
}

void BM_DistanceMatrix(benchmark::State& state, STATS_DIST_TYPE metric) {
  const Matrix& data = Data();
  Matrix out;
  for (auto _ : state) {
    StatsDistanceUtils::GenerateDistanceMatrix(data, out, metric);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Record(state, std::string("matrix/") + Name(metric),
         0.5 * static_cast<double>(kSamples) * (kSamples - 1));
}

void BM_DistanceMatrixPairLoop(benchmark::State& state, STATS_DIST_TYPE metric) {
  const Matrix& data = Data();
  Matrix out;
  for (auto _ : state) {
    PlainDistanceMatrix(data, out, metric);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Record(state, std::string("matrix/") + Name(metric) + "/plain",
         0.5 * static_cast<double>(kSamples) * (kSamples - 1));
  state.counters["identical"] = out == LibraryMatrix(metric) ? 1 : 0;
}

void BM_NeighborLists(benchmark::State& state, STATS_DIST_TYPE metric) {
  const Matrix& data = Data();
  Lists lists;
  for (auto _ : state) {
    StatsClusterUtils::CreateNeighborLists(data, kSamples, metric, kNeighbours, false, lists);
    benchmark::DoNotOptimize(lists.data());
    benchmark::ClobberMemory();
  }
  Record(state, std::string("lists/") + Name(metric), static_cast<double>(kSamples) * kSamples);
}

void BM_NeighborListsPairLoop(benchmark::State& state, STATS_DIST_TYPE metric) {
  const Matrix& data = Data();
  Lists lists;
  for (auto _ : state) {
    PlainNeighborLists(data, kSamples, metric, kNeighbours, lists);
    benchmark::DoNotOptimize(lists.data());
    benchmark::ClobberMemory();
  }
  Record(state, std::string("lists/") + Name(metric) + "/plain",
         static_cast<double>(kSamples) * kSamples);
  state.counters["identical"] = lists == LibraryLists(metric) ? 1 : 0;
}

// Prints each plain loop's time as a multiple of the library's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        Seconds()[run.report_label] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nplain loop time / library time (n = %d, p = %d):\n", kSamples, kVariables);
    for (const auto& [key, seconds] : Seconds()) {
      const auto plain = Seconds().find(key + "/plain");
      if (plain == Seconds().end()) continue;
      std::printf("  %-20s %6.2f s / %6.2f s = %5.1fx\n", key.c_str(), plain->second, seconds,
                  plain->second / seconds);
    }
  }
};

constexpr auto kEuclid = StatsDistanceUtils::STATS_DIST_EUCLIDEAN;
constexpr auto kTanimoto = StatsDistanceUtils::STATS_DIST_TANIMOTO;

BENCHMARK_CAPTURE(BM_DistanceMatrix, Euclidean, kEuclid)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DistanceMatrixPairLoop, Euclidean, kEuclid)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DistanceMatrix, Tanimoto, kTanimoto)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DistanceMatrixPairLoop, Tanimoto, kTanimoto)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_NeighborLists, Euclidean, kEuclid)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_NeighborListsPairLoop, Euclidean, kEuclid)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_NeighborLists, Tanimoto, kTanimoto)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_NeighborListsPairLoop, Tanimoto, kTanimoto)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
