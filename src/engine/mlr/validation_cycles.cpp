// ValidationCycles and JackknifeErrors.
#include "engine/mlr/validation_cycles.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/matrix_view.hpp"
#include "engine/common/progress_step.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/common/status.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/var_list.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/mlr/regression_fit.hpp"
#include "engine/mlr/stepwise.hpp"

namespace sarstat::engine {

CycleWork::CycleWork(std::int32_t n, std::int32_t p, std::int32_t capacity)
    : capacity(capacity),
      W(Extent(p, p)),
      means(Extent(p)),
      corr(Extent(p, p)),
      diag(Extent(p)),
      S(Extent(p, p)),
      filled(Extent(p)),
      flags(Extent(p)),
      inList(Extent(p)),
      outList(Extent(p)),
      b(Extent(p)),
      t(Extent(p)),
      bRefit(Extent(p)),
      order(Extent(n)),
      leftOut(Extent(n)),
      coefTable(Extent(capacity, p)),
      intercepts(Extent(capacity)) {}

CyclesOutcome ValidationCycles(const double* data, const std::int32_t* labels, double* table,
                               std::int32_t* tableLabels, const std::int32_t* include,
                               const std::int32_t& n, const std::int32_t& p, const double* scale,
                               const double* offset, const float& fIn, const float& fOut,
                               const std::int32_t& maxSteps, const float& maxCorr,
                               const std::int32_t* startFlags, const std::int32_t* selected,
                               std::int32_t* modelVars, std::int32_t& nModelVars, double& press,
                               std::int32_t* valSelCount, const std::intptr_t& progress,
                               std::int32_t& goOn, std::int32_t& status, RegFitWork& fit,
                               CycleWork& work) {
  const std::int32_t m = p - 1;
  const std::int32_t cycles = validationPlan.cycles;
  const double weight = validationPlan.pressWeight;
  MatrixView<const double> X(table, n);
  MatrixView<double> coefTable = work.coefTable.mat(work.capacity);
  VectorView<double> intercepts = work.intercepts.vec();
  VectorView<const double> sc(scale), off(offset), b = work.b.vec(), bRefit = work.bRefit.vec();
  VectorView<const std::int32_t> start(startFlags), model(modelVars), chosen(selected),
      list = work.inList.vec();
  VectorView<std::int32_t> flags = work.flags.vec(), counts(valSelCount);

  // The cycles' fits fill the correlation columns they read; the selection
  // on all samples, before and after, reads a whole matrix.
  struct LazyCorrelations {
    RegFitWork& fit;
    ~LazyCorrelations() { fit.correlations = nullptr; }
  } lazy{fit};
  fit.correlations = &work.correlations;

  for (std::int32_t g = 1; g <= cycles; ++g) {
    if (!ProgressStep(kMinorStep, progress, g, cycles, goOn, status)) {
      return CyclesOutcome::kStopped;
    }
    for (std::int32_t j = 1; j <= m; ++j) flags(j) = start(j);

    // The training subset at the top of the working copy, and its
    // cross-products, means and correlations.
    std::int32_t nT = 0, pOut = 0;
    SubSet(data, labels, table, tableLabels, work.order.data(), work.leftOut.data(), include, n, p,
           nT, pOut, g, kTrainingSubset);
    // A cycle without a sample to train on has no fit to validate.
    if (nT < 1) return CyclesOutcome::kAbandoned;
    SSPMat(table, n, p, nT, p, work.W.data(), work.means.data());
    work.correlations.Reset(work.W.data(), p, work.corr.data(), work.diag.data(),
                            work.filled.data());
    work.correlations.Columns(flags.data(), m);

    // The selection repeated on it, from the same starting model.
    std::int32_t fitStatus = kStatusOk, steps = 0;
    double b0 = 0.0;
    float startF = 0.0f, startSe = 0.0f;
    ColFlt(maxCorr, work.corr.data(), p, m, flags.data());
    StpWis(table, n, p, nT, maxSteps, m, work.W.data(), work.means.data(), fIn, fOut, flags.data(),
           work.S.data(), work.corr.data(), maxCorr, work.b.data(), b0, work.t.data(), nullptr,
           nullptr, steps, startF, startSe, nullptr, nullptr, nullptr, fitStatus,
           work.inList.data(), work.outList.data(), fit);
    if (fitStatus != kStatusOk) return CyclesOutcome::kAbandoned;
    for (std::int32_t j = 1; j <= m; ++j) counts(j) += flags(j) == 1 ? 1 : 0;

    // The final model's descriptors refitted on the same subset (their
    // coefficients: RegFit's first part), for the jackknife; its intercept
    // in original units. When the cycle's selection ended with the final
    // model, its last fit is that refit already.
    std::int32_t kOut = 0;
    VarLst(p, m, selected, nModelVars, modelVars, kOut, work.outList.data());
    bool same = true;
    for (std::int32_t j = 1; j <= m && same; ++j) same = (flags(j) == 1) == (chosen(j) == 1);
    double b0Refit = b0;
    VectorView<const double> refit = same ? b : bRefit;
    if (!same) {
      std::int32_t kRefit = 0;
      RegCoef(p, p, selected, work.W.data(), work.means.data(), work.S.data(), work.bRefit.data(),
              b0Refit, fitStatus, kRefit, work.inList.data(), kOut, work.outList.data(),
              fit.inversion);
      if (fitStatus != kStatusOk) return CyclesOutcome::kAbandoned;
    }
    double a = b0Refit;
    for (std::int32_t i = 1; i <= nModelVars; ++i) {
      const std::int32_t v = model(i);
      coefTable(g, i) = refit(i);
      a -= refit(i) * off(v) / sc(v);
    }
    intercepts(g) = a;

    // The samples left out, predicted by the cycle's own model.
    std::int32_t k = 0, nV = 0;
    VarLst(p, m, flags.data(), k, work.inList.data(), kOut, work.outList.data());
    SubSet(data, labels, table, tableLabels, work.order.data(), work.leftOut.data(), include, n, p,
           nV, pOut, g, kTestSubset);
    for (std::int32_t r = 1; r <= nV; ++r) {
      double yHat = b0;
      for (std::int32_t i = 1; i <= k; ++i) yHat += b(i) * X(r, list(i));
      const double e = yHat - X(r, p);
      press += weight * (e * e);
    }
  }
  return CyclesOutcome::kCompleted;
}

void JackknifeErrors(const std::int32_t& k, const std::int32_t* modelVars,
                     const std::int32_t& cycles, const double& pressWeight, const double* coefTable,
                     const std::int32_t& ld, const double* intercepts, double* coefJackSe,
                     double& interceptJackSe) {
  MatrixView<const double> table(coefTable, ld);
  VectorView<const double> a(intercepts);
  VectorView<const std::int32_t> model(modelVars);
  VectorView<double> se(coefJackSe);
  const double G = cycles;
  for (std::int32_t i = 1; i <= k; ++i) {
    double sum = 0.0;
    for (std::int32_t g = 1; g <= cycles; ++g) sum += table(g, i);
    const double mean = sum / G;
    double ss = 0.0;
    for (std::int32_t g = 1; g <= cycles; ++g) {
      const double d = mean - table(g, i);
      ss += d * d;
    }
    se(model(i)) = std::sqrt(ss * (G - 1.0) / G * pressWeight);
  }
  double sum = 0.0;
  for (std::int32_t g = 1; g <= cycles; ++g) sum += a(g);
  const double mean = sum / G;
  double ss = 0.0;
  for (std::int32_t g = 1; g <= cycles; ++g) {
    const double d = mean - a(g);
    ss += d * d;
  }
  interceptJackSe = std::sqrt((G - 1.0) * pressWeight * ss / G);
}

}  // namespace sarstat::engine
