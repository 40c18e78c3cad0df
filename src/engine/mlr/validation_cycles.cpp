// ValidationCycles and JackknifeErrors.
#include "engine/mlr/validation_cycles.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/cycle_runner.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/common/status.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/var_list.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/mlr/regression_fit.hpp"
#include "engine/mlr/stepwise.hpp"

namespace sarstat::engine {

CycleScratch::CycleScratch(std::int32_t n, std::int32_t p)
    : table(Extent(n, p)),
      tableLabels(Extent(n, 2)),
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
      leftOut(Extent(n)),
      fit(n, p) {}

CycleResult::CycleResult(std::int32_t n, std::int32_t p) : flags(Extent(p)), errors(Extent(n)) {}

CycleWork::CycleWork(std::int32_t n, std::int32_t p, std::int32_t capacity, std::int32_t kind,
                     std::int32_t cycles, std::int32_t threads)
    : capacity(capacity),
      order(Extent(n)),
      coefTable(Extent(capacity, p)),
      intercepts(Extent(capacity)),
      draws(n, kind, cycles),
      workers(CycleWorkers(cycles, threads), n, p),
      slotCount(CycleSlots(cycles, threads,
                           sizeof(double) * Extent(n) + sizeof(std::int32_t) * Extent(p))),
      slots(slotCount, n, p) {}

namespace {

// The cycles of one call: what they read, and where they leave their results.
class RegressionCycles final : public CycleTasks {
 public:
  RegressionCycles(const double* data, const std::int32_t* labels, const std::int32_t* include,
                   const std::int32_t& n, const std::int32_t& p, const double* scale,
                   const double* offset, const float& fIn, const float& fOut,
                   const std::int32_t& maxSteps, const float& maxCorr,
                   const std::int32_t* startFlags, const std::int32_t* selected,
                   const std::int32_t* modelVars, const std::int32_t& nModelVars, double& press,
                   std::int32_t* valSelCount, CycleWork& work)
      : data_(data),
        labels_(labels),
        include_(include),
        n_(n),
        p_(p),
        m_(p - 1),
        scale_(scale),
        offset_(offset),
        fIn_(fIn),
        fOut_(fOut),
        maxSteps_(maxSteps),
        maxCorr_(maxCorr),
        startFlags_(startFlags),
        selected_(selected),
        modelVars_(modelVars),
        nModelVars_(nModelVars),
        press_(press),
        valSelCount_(valSelCount),
        work_(work) {}

  // The selection repeated on cycle g's training subset, the final model's
  // refit on it for the jackknife (into row g of the per-cycle tables), and
  // the predictions of the samples it leaves out.
  void Fit(std::int32_t g, std::int32_t worker, std::int32_t slot) override {
    CycleScratch& w = work_.workers[worker];
    CycleResult& out = work_.slots[slot];
    const std::int32_t n = n_, p = p_, m = m_;
    double* table = w.table.data();
    std::int32_t* tableLabels = w.tableLabels.data();
    MatrixView<const double> X(table, n);
    MatrixView<double> coefTable = work_.coefTable.mat(work_.capacity);
    VectorView<double> intercepts = work_.intercepts.vec(), errors = out.errors.vec();
    VectorView<const double> sc(scale_), off(offset_), b = w.b.vec(), bRefit = w.bRefit.vec();
    VectorView<const std::int32_t> start(startFlags_), model(modelVars_), chosen(selected_),
        list = w.inList.vec();
    VectorView<std::int32_t> flags = w.flags.vec(), taken = out.flags.vec();

    // This worker's fits fill the correlation columns they read.
    w.fit.correlations = &w.correlations;
    for (std::int32_t j = 1; j <= m; ++j) flags(j) = start(j);

    // The training subset at the top of the worker's table, and its
    // cross-products, means and correlations.
    std::int32_t nT = 0, pOut = 0;
    CycleTrainingSet(work_.draws, data_, labels_, table, tableLabels, n, p, work_.order.data(),
                     w.leftOut.data(), include_, nT, g);
    // A cycle without a sample to train on has no fit to validate: it ends
    // the validation as a failed selection does.
    if (nT < 1) {
      out.state = CycleState::kSelectionFailed;
      return;
    }
    SSPMat(table, n, p, nT, p, w.W.data(), w.means.data());
    w.correlations.Reset(w.W.data(), p, w.corr.data(), w.diag.data(), w.filled.data());
    w.correlations.Columns(flags.data(), m);

    // The selection repeated on it, from the same starting model.
    std::int32_t fitStatus = kStatusOk, steps = 0;
    double b0 = 0.0;
    float startF = 0.0f, startSe = 0.0f;
    ColFlt(maxCorr_, w.corr.data(), p, m, flags.data());
    StpWis(table, n, p, nT, maxSteps_, m, w.W.data(), w.means.data(), fIn_, fOut_, flags.data(),
           w.S.data(), w.corr.data(), maxCorr_, w.b.data(), b0, w.t.data(), nullptr, nullptr, steps,
           startF, startSe, nullptr, nullptr, nullptr, fitStatus, w.inList.data(), w.outList.data(),
           w.fit);
    if (fitStatus != kStatusOk) {
      out.state = CycleState::kSelectionFailed;
      return;
    }
    for (std::int32_t j = 1; j <= m; ++j) taken(j) = flags(j);

    // The final model's descriptors refitted on the same subset (their
    // coefficients: RegFit's first part), for the jackknife; its intercept
    // in original units. When the cycle's selection ended with the final
    // model, its last fit is that refit already.
    std::int32_t kOut = 0;
    bool same = true;
    for (std::int32_t j = 1; j <= m && same; ++j) same = (flags(j) == 1) == (chosen(j) == 1);
    double b0Refit = b0;
    VectorView<const double> refit = same ? b : bRefit;
    if (!same) {
      std::int32_t kRefit = 0;
      RegCoef(p, p, selected_, w.W.data(), w.means.data(), w.S.data(), w.bRefit.data(), b0Refit,
              fitStatus, kRefit, w.inList.data(), kOut, w.outList.data(), w.fit.inversion);
      if (fitStatus != kStatusOk) {
        out.state = CycleState::kRefitFailed;
        return;
      }
    }
    double a = b0Refit;
    for (std::int32_t i = 1; i <= nModelVars_; ++i) {
      const std::int32_t v = model(i);
      coefTable(g, i) = refit(i);
      a -= refit(i) * off(v) / sc(v);
    }
    intercepts(g) = a;

    // The samples left out, predicted by the cycle's own model.
    const double weight = validationPlan.pressWeight;
    std::int32_t k = 0, nV = 0;
    VarLst(p, m, flags.data(), k, w.inList.data(), kOut, w.outList.data());
    TstSet(data_, labels_, table, tableLabels, n, p, work_.order.data(), w.leftOut.data(), nV,
           pOut);
    for (std::int32_t r = 1; r <= nV; ++r) {
      double yHat = b0;
      for (std::int32_t i = 1; i <= k; ++i) yHat += b(i) * X(r, list(i));
      const double e = yHat - X(r, p);
      errors(r) = weight * (e * e);
    }
    out.nErrors = nV;
    out.state = CycleState::kFitted;
  }

  // The cycle's selection counted and its errors added to PRESS, in order.
  bool Accumulate(std::int32_t /*g*/, std::int32_t slot) override {
    CycleResult& out = work_.slots[slot];
    if (out.state == CycleState::kSelectionFailed) return false;
    VectorView<std::int32_t> counts(valSelCount_);
    VectorView<const std::int32_t> taken = out.flags.vec();
    for (std::int32_t j = 1; j <= m_; ++j) counts(j) += taken(j) == 1 ? 1 : 0;
    if (out.state == CycleState::kRefitFailed) return false;
    VectorView<const double> errors = out.errors.vec();
    for (std::int32_t r = 1; r <= out.nErrors; ++r) press_ += errors(r);
    return true;
  }

 private:
  const double* data_;
  const std::int32_t* labels_;
  const std::int32_t* include_;
  const std::int32_t n_, p_, m_;
  const double* scale_;
  const double* offset_;
  const float fIn_, fOut_;
  const std::int32_t maxSteps_;
  const float maxCorr_;
  const std::int32_t* startFlags_;
  const std::int32_t* selected_;
  const std::int32_t* modelVars_;
  const std::int32_t nModelVars_;
  double& press_;
  std::int32_t* valSelCount_;
  CycleWork& work_;
};

}  // namespace

CyclesOutcome ValidationCycles(const double* data, const std::int32_t* labels,
                               const std::int32_t* include, const std::int32_t& n,
                               const std::int32_t& p, const double* scale, const double* offset,
                               const float& fIn, const float& fOut, const std::int32_t& maxSteps,
                               const float& maxCorr, const std::int32_t* startFlags,
                               const std::int32_t* selected, const std::int32_t* modelVars,
                               const std::int32_t& nModelVars, double& press,
                               std::int32_t* valSelCount, const std::intptr_t& progress,
                               std::int32_t& goOn, std::int32_t& status,
                               const std::int32_t& threads, CycleWork& work) {
  RegressionCycles cycles(data, labels, include, n, p, scale, offset, fIn, fOut, maxSteps, maxCorr,
                          startFlags, selected, modelVars, nModelVars, press, valSelCount, work);
  std::int32_t endCycle = 0;
  switch (RunCycles(threads, work.slotCount, n, include, work.draws, progress, goOn, status, cycles,
                    endCycle)) {
    case CyclesEnd::kCompleted: return CyclesOutcome::kCompleted;
    case CyclesEnd::kFailed: return CyclesOutcome::kAbandoned;
    case CyclesEnd::kStopped: break;
  }
  return CyclesOutcome::kStopped;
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
