// PlsAnl: partial least squares regression, cross-validated, with the
// number of components chosen from the cross-validation on request.
//
// The caller has centred and scaled the data; the model is fitted to the
// data as passed, and only its results are taken back to the units of the
// unscaled data at the end.
#include <cmath>
#include <cstdint>

#include "engine/common/argument_checks.hpp"
#include "engine/common/column_mean.hpp"
#include "engine/common/column_ops.hpp"
#include "engine/common/engine_threads.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/pls/pls_component.hpp"
#include "engine/pls/pls_cross_validation.hpp"
#include "engine/pls/pls_kernel_cycle.hpp"
#include "engine/pls/pls_prediction.hpp"
#include "sarstat/engines.h"

namespace sarstat::engine {
namespace {

// Status while the components are extracted, and the final status when no
// component is retained.
constexpr std::int32_t kPlsStatusNoComponents = SARSTAT_PLS_STATUS_NO_COMPONENTS;

// Everything a call needs beyond the caller's arrays, obtained before any
// output is written: the working copy of the data and of the labels, the
// model's component chain, the storage of the component extraction and of
// the prediction chain, and that of the cross-validation (for the plan's
// kind and cycles on `threads` threads).
struct PlsAnlWork {
  PlsAnlWork(std::int32_t n, std::int32_t l, std::int32_t p, std::int32_t m, std::int32_t k,
             std::int32_t kind, std::int32_t cycles, std::int32_t threads, bool kernel)
      : table(Extent(n, l)),
        labels(Extent(n, 2)),
        chain(p, k, m),
        fit(n, p, m, k),
        prd(p, k),
        cvl(n, l, p, m, k, kind, cycles, threads, kernel) {}
  WorkArray<double> table;
  WorkArray<std::int32_t> labels;
  PlsChain chain;
  PlsFitWork fit;
  PlsPrdWork prd;
  PlsCvlWork cvl;
};

// The prediction ratio of component k for response m: PRESS against the
// residual sum of squares before the component (SST for the first); 0 when
// that is not above 0.
double PredictionRatio(MatrixView<const double> press, MatrixView<const double> rss,
                       VectorView<const double> sst, std::int32_t k, std::int32_t m) {
  const double before = k == 1 ? sst(m) : rss(k - 1, m);
  return before > 0.0 ? std::sqrt(press(k, m) / before) : 0.0;
}

// The number of components retained: those before the first component for
// which no response has a prediction ratio of at most h, but at least one;
// all A when every one of them passes.
std::int32_t ChooseComponents(std::int32_t A, std::int32_t M, double h,
                              MatrixView<const double> press, MatrixView<const double> rss,
                              VectorView<const double> sst) {
  if (A < 1) return A;
  if (M < 1) return 1;
  for (std::int32_t k = 1; k <= A; ++k) {
    bool significant = false;
    for (std::int32_t m = 1; m <= M && !significant; ++m) {
      significant = PredictionRatio(press, rss, sst, k, m) <= h;
    }
    if (!significant) return k > 1 ? k - 1 : 1;
  }
  return A;
}

void PlsDriver(const double* data, const std::int32_t* sampleLabels, std::int32_t* sampleOrder,
               const std::int32_t* include, const std::int32_t& N, const std::int32_t& L,
               double* scale, const double* offset, const std::int32_t& M, const std::int32_t& P,
               const std::int32_t& keepAll, const float& sigLimit, const std::int32_t& K,
               const std::int32_t& scaled, const std::int32_t& valKind,
               const std::int32_t& valGroups, const float& valFactor, double* coef,
               double* coefJackSd, double* pressRatio, double* q2, double* r2, double* rss,
               double* sst, double* intercept, double* fitted, double* press, std::int32_t& status,
               const std::intptr_t& progress, std::int32_t& goOn) {
  goOn = 1;
  if (!CheckRowList(sampleOrder, N, kRowNumbers, status)) return;
  validationPlan.kind = valKind;
  validationPlan.groups = valGroups;
  validationPlan.factor = valFactor;
  // The cycles are planned over the included rows: their number sizes the
  // cross-validation's storage.
  ValidationPlan plan = validationPlan;
  std::int32_t nIncluded = 0;
  for (std::int32_t i = 0; i < N; ++i) nIncluded += include[i] == 1 ? 1 : 0;
  PlanCycles(plan, nIncluded);
  const std::int32_t threads = EngineThreads();
  const bool kernel = PlsKernelRoute(N, nIncluded, P, M, K, plan.kind, plan.cycles, plan.leaveOut);
  auto work = MakeWork<PlsAnlWork>(status, N, L, P, M, K, plan.kind, plan.cycles, threads, kernel);
  if (!work) return;

  const MatrixView<const double> X(data, N, N, L);
  const MatrixView<double> Wk(work->table.data(), N, N, L);
  const MatrixView<const std::int32_t> labels(sampleLabels, N, N, 2);
  const MatrixView<std::int32_t> labelCopy(work->labels.data(), N, N, 2);
  const VectorView<const std::int32_t> inc(include, N);
  const VectorView<std::int32_t> list(sampleOrder, N);
  const VectorView<double> s(scale, L);
  const VectorView<const double> mu(offset, L);
  const CubeView<double> B(coef, P, K, M), sd(coefJackSd, P, K, M);
  const MatrixView<double> RSS(rss, K, K, M), PRESS(press, K, K, M), b0(intercept, K, K, M),
      ratio(pressRatio, K, K, M), Q2(q2, K, K, M), R2(r2, K, K, M), yhat(fitted, N, N, M);
  const VectorView<double> SST(sst, M);

  // The working copy: the included rows as they are, every other row zero.
  for (std::int32_t j = 1; j <= 2; ++j) Copy(labels.col(j), labelCopy.col(j));
  for (std::int32_t c = 1; c <= L; ++c) {
    for (std::int32_t i = 1; i <= N; ++i) Wk(i, c) = inc(i) == 1 ? X(i, c) : 0.0;
  }
  for (std::int32_t i = 1; i <= N; ++i) {
    if (inc(i) == 1) list(i) = i;
  }
  status = kPlsStatusNoComponents;
  if (scaled == 0) {
    for (std::int32_t c = 1; c <= L; ++c) s(c) = 1.0;
  }

  // The K components, each removed from the working copy before the next;
  // the responses' sums of squares about their means before the first, and
  // the residual sums of squares after each.
  PlsChain& chain = work->chain;
  const MatrixView<double> Wmat(chain.weights.data(), P, P, K),
      Pmat(chain.loadings.data(), P, P, K), Qmat(chain.q.data(), K, K, M);
  const VectorView<double> bvec(chain.b.data(), K);
  double* t = work->fit.t.data();
  const VectorView<const double> q(work->fit.q.data(), M);
  for (std::int32_t k = 1; k <= K; ++k) {
    double b = 0.0;
    PlsCmp(Wk.data(), N, L, P, M, t, Wmat.column(k), Pmat.column(k), work->fit.q.data(), b, status,
           work->fit.cmp);
    if (status != kStatusOk) return;
    for (std::int32_t m = 1; m <= M; ++m) Qmat(k, m) = q(m);
    bvec(k) = b;
    if (k == 1) {
      for (std::int32_t m = 1; m <= M; ++m) {
        const double* y = Wk.column(P + m);
        SST(m) = N >= 1 ? column_ops::CentredSquares(y, ColumnMean(y, N), N) : 0.0;
      }
    }
    PlsDeflate(Wk.data(), N, P, M, t, Pmat.column(k), work->fit.q.data(), b,
               k < K ? &work->fit.cmp : nullptr);
    for (std::int32_t m = 1; m <= M; ++m) {
      const double* y = Wk.column(P + m);
      RSS(k, m) = column_ops::Dot(y, y, N);
    }
  }

  // Coefficients in scaled units: the chain applied to the unit vectors.
  PlsCoefficients(Wmat.data(), Pmat.data(), bvec.data(), Qmat.data(), P, K, M, coef,
                  work->fit.unitScores.data());

  // Cross-validation of 1..K components.
  PlsCvl(data, sampleLabels, Wk.data(), labelCopy.data(), sampleOrder, include, N, L, M, P, K, K,
         press, coefJackSd, status, progress, goOn, threads, work->cvl);
  if (status != kStatusOk) return;

  // The number of components retained.
  const std::int32_t A =
      keepAll == 0 ? ChooseComponents(K, M, static_cast<double>(sigLimit), PRESS, RSS, SST) : K;
  if (A < 1) {
    status = kPlsStatusNoComponents;
    return;
  }

  // Fitted values of every row, included or not, from the data as passed.
  const MatrixView<double> xw(work->prd.xw.data(), P, P, K);
  const VectorView<const double> cum(work->prd.cum.data(), K);
  for (std::int32_t m = 1; m <= M; ++m) {
    for (std::int32_t i = 1; i <= N; ++i) {
      for (std::int32_t j = 1; j <= P; ++j) xw(j, 1) = X(i, j);
      PlsPrd(xw.data(), A, P, K, Qmat.column(m), bvec.data(), Wmat.data(), Pmat.data(),
             work->prd.part.data(), work->prd.cum.data());
      yhat(i, m) = cum(A);
    }
  }

  // Back to the units of the unscaled data.
  for (std::int32_t m = 1; m <= M; ++m) {
    const double sy = s(P + m);
    for (std::int32_t k = 1; k <= K; ++k) {
      double b0k = mu(P + m);
      for (std::int32_t j = 1; j <= P; ++j) {
        B(j, k, m) = B(j, k, m) * sy / s(j);
        sd(j, k, m) = sd(j, k, m) * sy / s(j);
        b0k -= mu(j) * B(j, k, m);
      }
      b0(k, m) = b0k;
    }
    for (std::int32_t i = 1; i <= N; ++i) yhat(i, m) = yhat(i, m) * sy + mu(P + m);
  }

  // Fit and prediction statistics of the retained components.
  for (std::int32_t m = 1; m <= M; ++m) {
    for (std::int32_t k = 1; k <= A; ++k) {
      ratio(k, m) = PredictionRatio(PRESS, RSS, SST, k, m);
      Q2(k, m) = SST(m) > 0.0 ? 1.0 - PRESS(k, m) / SST(m) : 0.0;
      R2(k, m) = SST(m) > 0.0 ? 1.0 - RSS(k, m) / SST(m) : 0.0;
    }
  }
  status = kStatusOk;
}

}  // namespace
}  // namespace sarstat::engine

extern "C" void PlsAnl(const double* data, const int32_t* sampleLabels, int32_t* sampleOrder,
                       const int32_t* include, int32_t nSamples, int32_t nCols,
                       int32_t /*reserved*/, double* scale, const double* offset,
                       const void* /*reserved2*/, int32_t nResponses, int32_t nPredictors,
                       int32_t keepAll, float sigLimit, int32_t nComp, int32_t scaled,
                       int32_t valKind, int32_t valGroups, float valFactor, double* coef,
                       double* coefJackSd, double* pressRatio, double* q2, double* r2, double* rss,
                       double* sst, double* intercept, double* fitted, double* press,
                       int32_t* status, intptr_t progress, int32_t* goOn) {
  sarstat::engine::PlsDriver(data, sampleLabels, sampleOrder, include, nSamples, nCols, scale,
                             offset, nResponses, nPredictors, keepAll, sigLimit, nComp, scaled,
                             valKind, valGroups, valFactor, coef, coefJackSd, pressRatio, q2, r2,
                             rss, sst, intercept, fitted, press, *status, progress, *goOn);
}
