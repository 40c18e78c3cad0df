// MulReg: multiple linear regression with stepwise descriptor selection,
// validated over the planned cycles, with its analysis of variance,
// coefficient statistics and jackknife errors.
//
// The driver follows the order of the computation: the model is selected on
// all samples first (stepwise.hpp), then the whole procedure is validated
// (validation_cycles.hpp), then the final model is described
// (final_statistics.hpp). All work storage is obtained before anything is
// computed, in one MulRegWork, so that nothing is allocated once the run has
// started: a status 5 always comes from that one place, and a validation
// cycle can fail only on a singular fit.
#include <algorithm>
#include <cstdint>

#include "engine/common/argument_checks.hpp"
#include "engine/common/engine_threads.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/sspmat.hpp"
#include "engine/common/status.hpp"
#include "engine/common/thresholds.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/var_list.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/mlr/correlation.hpp"
#include "engine/mlr/final_statistics.hpp"
#include "engine/mlr/regression_fit.hpp"
#include "engine/mlr/stepwise.hpp"
#include "engine/mlr/validation_cycles.hpp"
#include "sarstat/engines.h"

namespace sarstat::engine {
namespace {

// Everything a call needs beyond the caller's arrays: the working copies of
// the data and labels, the cross-products, means, inverse and correlation
// work of all samples, the starting flags, the lists and t values of the
// full-data selection, the fits' storage, GrpSet's, and the cycles' (with
// per-cycle tables of `capacity` cycles, for the plan's kind and cycles on
// `threads` threads).
struct MulRegWork {
  MulRegWork(std::int32_t n, std::int32_t p, std::int32_t capacity, std::int32_t kind,
             std::int32_t cycles, std::int32_t threads)
      : table(Extent(n, p)),
        tableLabels(Extent(n, 2)),
        W(Extent(p, p)),
        S(Extent(p, p)),
        means(Extent(p)),
        diag(Extent(p)),
        startFlags(Extent(p)),
        inList(Extent(p)),
        outList(Extent(p)),
        t(Extent(p)),
        fit(n, p),
        grouping(n),
        cycles(n, p, capacity, kind, cycles, threads) {}
  WorkArray<double> table;
  WorkArray<std::int32_t> tableLabels;
  WorkArray<double> W, S, means, diag;
  WorkArray<std::int32_t> startFlags, inList, outList;
  WorkArray<double> t;
  RegFitWork fit;
  GrpSetWork grouping;
  CycleWork cycles;
};

// The working copies of the data (n x p) and labels (n x 2).
void CopyTable(const double* data, const std::int32_t* labels, const std::int32_t& n,
               const std::int32_t& p, MulRegWork& work) {
  if (n < 1) return;
  MatrixView<const double> X(data, n, n, p);
  MatrixView<const std::int32_t> L(labels, n, n, 2);
  MatrixView<double> T = work.table.mat(n);
  MatrixView<std::int32_t> TL = work.tableLabels.mat(n);
  for (std::int32_t j = 1; j <= p; ++j) Copy(X.col(j), T.col(j));
  for (std::int32_t j = 1; j <= 2; ++j) Copy(L.col(j), TL.col(j));
}

void MulRegDriver(const double* data, const std::int32_t* sampleLabels, std::int32_t* sampleOrder,
                  const std::int32_t* include, const std::int32_t& n, const std::int32_t& p,
                  const double* scale, const double* offset, double* corr, const float& fIn,
                  const float& fOut, const std::int32_t& maxSteps, const float& maxCorr,
                  std::int32_t* selected, const std::int32_t& valKind,
                  const std::int32_t& valGroups, const float& valFactor, double* fitted,
                  double* residual, float& startF, float& startSe, double& interceptOrig,
                  double& intercept, double& multR, double& fValue, double& stdErr, double& fProb,
                  double& q2, double& press, double& interceptJackSe, std::int32_t* dof,
                  double* sumSq, double* regCoefOrig, double* regCoef, double* coefJackSe,
                  double* coefSe, double* tValue, double* pValue, std::int32_t* modelVars,
                  std::int32_t* valSelCount, float* stepPartialF, float* stepF, float* stepSe,
                  std::int32_t* stepAction, std::int32_t* stepVar, std::int32_t& nModelVars,
                  std::int32_t& nSteps, const std::int32_t& maxCycles, std::int32_t& status,
                  const std::intptr_t& progress, std::int32_t& goOn) {
  // A sample order that is not a permutation of 1..n is refused before
  // anything is written.
  if (!CheckRowList(sampleOrder, n, kRowPermutation, status)) return;
  const std::int32_t m = p - 1;

  // The validation settings; the starting model's figures until it is fitted.
  validationPlan.kind = valKind;
  validationPlan.groups = valGroups;
  validationPlan.factor = valFactor;
  goOn = 1;
  startF = 0.0f;
  startSe = 0.0f;

  // All work storage. The per-cycle tables hold every cycle the plan will
  // run, also when maxCycles is smaller than that.
  ValidationPlan plan = validationPlan;
  PlanCycles(plan, n);
  const std::int32_t capacity = std::max(maxCycles, plan.cycles);
  const std::int32_t threads = EngineThreads();
  auto work = MakeWork<MulRegWork>(status, n, p, capacity, plan.kind, plan.cycles, threads);
  if (!work) return;
  status = kStatusSingular;  // provisional, until the run completes
  if (p < 1) return;         // no column of y: nothing to fit
  CopyTable(data, sampleLabels, n, p, *work);

  // The starting model: all descriptors when there is no selection or the
  // F-to-enter lets any descriptor in; it is every cycle's start too.
  VectorView<std::int32_t> sel(selected), start = work->startFlags.vec();
  if (fIn <= kTiny || maxSteps <= 0) {
    for (std::int32_t j = 1; j <= p; ++j) sel(j) = 1;
  }
  for (std::int32_t j = 1; j <= m; ++j) start(j) = sel(j);

  // Cross-products, means and correlations of all samples.
  double* W = work->W.data();
  double* means = work->means.data();
  SSPMat(work->table.data(), n, p, n, p, W, means);
  CorrelationMatrix(W, p, corr, work->diag.data());

  // The selection on all samples, after the collinearity filter.
  ColFlt(maxCorr, corr, p, m, selected);
  StpWis(work->table.data(), n, p, n, maxSteps, m, W, means, fIn, fOut, selected, work->S.data(),
         corr, maxCorr, regCoef, intercept, work->t.data(), stepAction, stepVar, nSteps, startF,
         startSe, stepPartialF, stepF, stepSe, status, work->inList.data(), work->outList.data(),
         work->fit);
  if (status != kStatusOk) return;
  std::int32_t kOut = 0;
  VarLst(p, m, selected, nModelVars, modelVars, kOut, work->outList.data());
  const std::int32_t k = nModelVars;

  // What the validation adds to, and the degrees of freedom of the model.
  press = 0.0;
  VectorView<std::int32_t> degrees(dof), counts(valSelCount);
  degrees(1) = k;
  degrees(2) = n - k - 1;
  degrees(3) = n - 1;
  for (std::int32_t j = 1; j <= m; ++j) counts(j) = 0;

  // The validation plan, and the samples ordered by y (sampleOrder too).
  const std::int32_t orderKind = 1;
  GrpSet(work->table.data(), work->tableLabels.data(), sampleOrder, n, p, orderKind,
         work->cycles.order.data(), p, status, work->grouping);

  // The validation cycles. A stop by the host ends the run; a failed cycle
  // abandons the validation (PRESS 0, no jackknife) but not the run.
  const CyclesOutcome outcome =
      ValidationCycles(data, sampleLabels, include, n, p, scale, offset, fIn, fOut, maxSteps,
                       maxCorr, start.data(), selected, modelVars, nModelVars, press, valSelCount,
                       progress, goOn, status, threads, work->cycles);
  if (outcome == CyclesOutcome::kStopped) return;
  const bool validated = outcome == CyclesOutcome::kCompleted;
  VarLst(p, m, selected, nModelVars, modelVars, kOut, work->outList.data());
  if (validated) {
    JackknifeErrors(k, modelVars, validationPlan.cycles, validationPlan.pressWeight,
                    work->cycles.coefTable.data(), work->cycles.capacity,
                    work->cycles.intercepts.data(), coefJackSe, interceptJackSe);
  } else {
    press = 0.0;
  }

  // The final model described on all samples, in original units as well.
  CopyTable(data, sampleLabels, n, p, *work);
  const FinalOutputs out{fitted, residual, &interceptOrig, &multR,     &fValue, &stdErr, &fProb,
                         &q2,    sumSq,    regCoefOrig,    coefJackSe, coefSe,  tValue,  pValue};
  FinalStatistics(work->table.data(), n, p, k, modelVars, intercept, regCoef, W, work->S.data(),
                  press, validated, scale, offset, out);
  status = kStatusOk;
}

}  // namespace
}  // namespace sarstat::engine

extern "C" void MulReg(const double* data, const int32_t* sampleLabels, int32_t* sampleOrder,
                       const int32_t* include, int32_t nSamples, int32_t nCols, const double* scale,
                       const double* offset, double* corr, int32_t /*reserved*/, float fIn,
                       float fOut, int32_t maxSteps, float maxCorr, int32_t* selected,
                       int32_t valKind, int32_t valGroups, float valFactor, double* fitted,
                       double* residual, float* startF, float* startSe, double* interceptOrig,
                       double* intercept, double* multR, double* fValue, double* stdErr,
                       double* fProb, double* q2, double* press, double* interceptJackSe,
                       int32_t* dof, double* sumSq, double* regCoefOrig, double* regCoef,
                       double* coefJackSe, double* coefSe, double* tValue, double* pValue,
                       int32_t* modelVars, int32_t* valSelCount, float* stepPartialF, float* stepF,
                       float* stepSe, int32_t* stepAction, int32_t* stepVar, int32_t* nModelVars,
                       int32_t* nSteps, const int32_t* maxCycles, int32_t* status,
                       intptr_t progress, int32_t* goOn) {
  sarstat::engine::MulRegDriver(
      data, sampleLabels, sampleOrder, include, nSamples, nCols, scale, offset, corr, fIn, fOut,
      maxSteps, maxCorr, selected, valKind, valGroups, valFactor, fitted, residual, *startF,
      *startSe, *interceptOrig, *intercept, *multR, *fValue, *stdErr, *fProb, *q2, *press,
      *interceptJackSe, dof, sumSq, regCoefOrig, regCoef, coefJackSe, coefSe, tValue, pValue,
      modelVars, valSelCount, stepPartialF, stepF, stepSe, stepAction, stepVar, *nModelVars,
      *nSteps, *maxCycles, *status, progress, *goOn);
}
