// PCAnal and its eigen solver against LAPACK's dsyev (OpenBLAS, one thread,
// eigenvectors requested) on the same matrices in the same run.
//
//   cmake --preset bench && cmake --build --preset bench --target pca_bench
//   build/bench/bench/pca_bench
//
// Solver sizes p = 200, 500, 1000 (rs, and its two halves tred2 and tql2
// alone, to show where the time goes); PCAnal at n x p = 2000 x 500 and
// 500 x 2000, with dsyev on the covariance matrix of the same data. Before
// timing, the program checks that rs and dsyev agree (eigenvalues relative to
// the largest one) and at the end prints the time ratios of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/pca/eigen_solver.hpp"
#include "sarstat/engines.h"
#include "sarstat/utils/principal_components.hpp"

extern "C" void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
                       double* w, double* work, const int* lwork, int* info, std::size_t jobzLen,
                       std::size_t uploLen);

namespace {

using sarstat::engine::rs;
using sarstat::engine::SSPMat;
using sarstat::engine::tql2;
using sarstat::engine::tred2;

std::vector<double> RandomData(std::int32_t n, std::int32_t p) {
  std::vector<double> x(static_cast<std::size_t>(n) * p);
  std::mt19937_64 gen(20240611u + static_cast<unsigned>(n) * 7919u + static_cast<unsigned>(p));
  std::normal_distribution<double> g;
  for (double& v : x) v = 5.0 + g(gen);
  return x;
}

// The covariance matrix of n = 2p random rows: the solver's test matrix.
std::vector<double> CovarianceOf(const std::vector<double>& x, std::int32_t n, std::int32_t p) {
  std::vector<double> s(static_cast<std::size_t>(p) * p), means(p);
  SSPMat(x.data(), n, p, n, p, s.data(), means.data());
  for (double& v : s) v /= n - 1;
  return s;
}

std::vector<double> SolverMatrix(std::int32_t p) {
  return CovarianceOf(RandomData(2 * p, p), 2 * p, p);
}

// dsyev with its workspace obtained once, outside the timed loop.
struct Dsyev {
  explicit Dsyev(int n) : n(n), w(n) {
    int lwork = -1, info = 0;
    double query = 0.0;
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    dsyev_("V", "L", &n, a.data(), &n, w.data(), &query, &lwork, &info, 1, 1);
    work.resize(static_cast<std::size_t>(query));
  }
  int Run(std::vector<double>& a) {
    int info = 0;
    const int lwork = static_cast<int>(work.size());
    dsyev_("V", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
    return info;
  }
  int n;
  std::vector<double> w, work;
};

void SetEigenFlops(benchmark::State& state, std::int64_t p) {
  // Nominal 9 p^3 flops of a full symmetric eigen decomposition with vectors.
  state.counters["GFLOP/s"] =
      benchmark::Counter(9.0 * p * p * p * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_rs(benchmark::State& state) {
  const auto p = static_cast<std::int32_t>(state.range(0));
  const std::vector<double> a = SolverMatrix(p);
  std::vector<double> w(p), z(a.size()), fv1(p), fv2(p);
  const std::int32_t matz = 1;
  std::int32_t ierr = 0;
  for (auto _ : state) {
    rs(p, p, a.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
    benchmark::DoNotOptimize(z.data());
  }
  if (ierr != 0) state.SkipWithError("rs did not converge");
  SetEigenFlops(state, p);
}

// Times dsyev on copies of a (the copying untimed).
void TimeDsyev(benchmark::State& state, const std::vector<double>& a, int p) {
  std::vector<double> copy(a.size());
  Dsyev lapack(p);
  int info = 0;
  for (auto _ : state) {
    state.PauseTiming();
    copy = a;
    state.ResumeTiming();
    info = lapack.Run(copy);
    benchmark::DoNotOptimize(copy.data());
  }
  if (info != 0) state.SkipWithError("dsyev failed");
}

void BM_dsyev(benchmark::State& state) {
  const auto p = static_cast<std::int32_t>(state.range(0));
  TimeDsyev(state, SolverMatrix(p), p);
  SetEigenFlops(state, p);
}

void BM_tred2(benchmark::State& state) {
  const auto p = static_cast<std::int32_t>(state.range(0));
  const std::vector<double> a = SolverMatrix(p);
  std::vector<double> d(p), e(p), z(a.size());
  for (auto _ : state) {
    tred2(p, p, a.data(), d.data(), e.data(), z.data());
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_tql2(benchmark::State& state) {
  const auto p = static_cast<std::int32_t>(state.range(0));
  const std::vector<double> a = SolverMatrix(p);
  std::vector<double> d0(p), e0(p), z0(a.size());
  tred2(p, p, a.data(), d0.data(), e0.data(), z0.data());
  std::vector<double> d, e, z;
  std::int32_t ierr = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d = d0;
    e = e0;
    z = z0;
    state.ResumeTiming();
    tql2(p, p, d.data(), e.data(), z.data(), ierr);
    benchmark::DoNotOptimize(z.data());
  }
  if (ierr != 0) state.SkipWithError("tql2 did not converge");
}

void BM_PCAnal(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  const std::vector<double> x = RandomData(n, p);
  const std::size_t pp = static_cast<std::size_t>(p) * p;
  std::vector<double> eigVal(p), loadings(pp), cov(pp), cumShare(pp), scores(x.size());
  std::vector<double> scoreMean(p), scoreSd(p);
  std::int32_t nComp = 0, status = 0;
  for (auto _ : state) {
    PCAnal(x.data(), n, p, &nComp, eigVal.data(), loadings.data(), cov.data(), cumShare.data(),
           scores.data(), scoreMean.data(), scoreSd.data(), &status);
    benchmark::DoNotOptimize(scores.data());
  }
  if (status != 0) state.SkipWithError("PCAnal failed");
  state.counters["rows/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

// The class layer's meaningful components of a wide table (100 x 20000:
// 99 components), which forms none of PCAnal's p x p outputs.
void BM_ComputePrincipalComponents(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  const std::vector<double> x = RandomData(n, p);
  std::int32_t status = 0;
  for (auto _ : state) {
    const StatsPcaUtils::PrincipalComponents c =
        StatsPcaUtils::ComputePrincipalComponents(x.data(), n, p);
    status = c.status;
    benchmark::DoNotOptimize(c.scores.data());
  }
  if (status != 0) state.SkipWithError("ComputePrincipalComponents failed");
  state.counters["rows/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

// dsyev on the covariance matrix of the PCAnal data, the part of PCAnal that
// the solver does.
void BM_dsyevOfPcaCovariance(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  TimeDsyev(state, CovarianceOf(RandomData(n, p), n, p), p);
}

void SolverSizes(benchmark::internal::Benchmark* b) {
  b->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void PcaSizes(benchmark::internal::Benchmark* b) {
  b->Args({2000, 500})->Args({500, 2000})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_rs)->Apply(SolverSizes);
BENCHMARK(BM_dsyev)->Apply(SolverSizes);
BENCHMARK(BM_tred2)->Apply(SolverSizes);
BENCHMARK(BM_tql2)->Apply(SolverSizes);
BENCHMARK(BM_PCAnal)->Apply(PcaSizes)->Iterations(2);
BENCHMARK(BM_ComputePrincipalComponents)
    ->Args({100, 20000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_dsyevOfPcaCovariance)->Apply(PcaSizes)->Iterations(2);

// Largest |w_rs - w_dsyev| over the largest eigenvalue, for one matrix.
void CheckAgreement(std::int32_t p) {
  const std::vector<double> a = SolverMatrix(p);
  std::vector<double> w(p), z(a.size()), fv1(p), fv2(p), copy = a;
  const std::int32_t matz = 1;
  std::int32_t ierr = 0;
  rs(p, p, a.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
  Dsyev lapack(p);
  const int info = lapack.Run(copy);
  double worst = 0.0, worstVector = 0.0;
  for (std::int32_t k = 0; k < p; ++k) {
    // dsyev is ascending, rs descending.
    worst = std::max(worst, std::fabs(w[k] - lapack.w[p - 1 - k]));
    double dot = 0.0;
    for (std::int32_t i = 0; i < p; ++i) dot += z[k * p + i] * copy[(p - 1 - k) * p + i];
    worstVector = std::max(worstVector, 1.0 - std::fabs(dot));
  }
  std::printf(
      "p = %d: ierr %d, info %d, max |w - w_dsyev| / w_max = %.2e, "
      "max 1 - |<z, z_dsyev>| = %.2e\n",
      p, ierr, info, worst / w[0], worstVector);
}

// Milliseconds of one benchmark at one size, NaN when it did not run.
double Milliseconds(const sarstat_bench::SummaryReporter::Runs::mapped_type& byName,
                    const char* name) {
  const auto it = byName.find(name);
  return it == byName.end() ? NAN : it->second.GetAdjustedRealTime();
}

void PrintRatios(const sarstat_bench::SummaryReporter::Runs& runs) {
  for (const auto& [size, byName] : runs) {
    const auto ms = [&](const char* name) { return Milliseconds(byName, name); };
    if (byName.count("BM_rs")) {
      std::printf("p = %s: rs %.1f ms (tred2 %.1f + tql2 %.1f), dsyev %.1f ms, rs/dsyev %.2f\n",
                  size.c_str(), ms("BM_rs"), ms("BM_tred2"), ms("BM_tql2"), ms("BM_dsyev"),
                  ms("BM_rs") / ms("BM_dsyev"));
    } else if (byName.count("BM_PCAnal")) {
      std::printf("n/p = %s: PCAnal %.1f ms, dsyev of its covariance %.1f ms, ratio %.2f\n",
                  size.c_str(), ms("BM_PCAnal"), ms("BM_dsyevOfPcaCovariance"),
                  ms("BM_PCAnal") / ms("BM_dsyevOfPcaCovariance"));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  sarstat_bench::SummaryReporter reporter(PrintRatios);
  return sarstat_bench::Main(argc, argv, reporter, [] {
    for (std::int32_t p : {200, 500, 1000}) CheckAgreement(p);
  });
}
