// DisAnl: discriminant analysis with variable selection, nearest-class-mean
// classification by Mahalanobis distance, validation of the whole procedure
// and canonical discriminant functions.
//
// One call, in three phases: the full-training analysis (selection, scatter
// matrices, training table), the validation cycles (each repeats the
// selection on its own training subset and classifies the samples left out),
// and the final model (distances of every sample, discriminant functions).
// The cycles are planned over the training samples through the frame's
// mapping (validation.hpp): the training samples are compacted into the top
// rows of the working table, GrpSet orders those rows by class, and the
// sorted positions are turned back into sample numbers for TrnSet, with the
// plan itself made for the training samples alone.
#include <cstdint>

#include "engine/common/argument_checks.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/progress_step.hpp"
#include "engine/common/status.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/da/class_stats.hpp"
#include "engine/da/discriminant.hpp"
#include "engine/da/leave_one_out.hpp"
#include "engine/da/selection.hpp"
#include "sarstat/engines.h"

namespace sarstat::engine {
namespace {

// Everything a call needs beyond the caller's arrays, obtained before any
// output is written: the working table and class array, the model of the
// full training set and that of the current cycle, the validation counters,
// the cycle order, and the work storage of every routine called (the eigen
// solver's included, in DscFunWork).
struct DisAnlWork {
  DisAnlWork(std::int32_t n, std::int32_t p, std::int32_t g)
      : data(Extent(n, p)),
        classes(Extent(n, 2)),
        mean(Extent(p, g)),
        cov(Extent(p, p)),
        inverse(Extent(p, p)),
        within(Extent(p, p)),
        between(Extent(p, p)),
        work1(Extent(p, p)),
        work2(Extent(p, p)),
        cycleSelected(Extent(p)),
        cycleMean(Extent(p, g)),
        cycleCov(Extent(p, p)),
        cycleInverse(Extent(p, p)),
        cycleStepVar(Extent(p)),
        cycleStepRate(Extent(p)),
        cycleStepClassRate(Extent(p, g)),
        classSize(Extent(g)),
        trainingSize(Extent(g)),
        correct(Extent(g)),
        seen(Extent(g)),
        cycleOrder(Extent(n)),
        leftOut(Extent(n)),
        rows(Extent(n)),
        grpSet(n),
        stpSel(n, p, g),
        scatMt(p),
        classify(n, p, g),
        dscFun(n, p, g),
        holdout(n, p, g) {}
  WorkArray<double> data;
  WorkArray<std::int32_t> classes;
  WorkArray<double> mean, cov, inverse, within, between, work1, work2;
  WorkArray<std::int32_t> cycleSelected;
  WorkArray<double> cycleMean, cycleCov, cycleInverse;
  WorkArray<std::int32_t> cycleStepVar;
  WorkArray<float> cycleStepRate, cycleStepClassRate;
  WorkArray<std::int32_t> classSize, trainingSize, correct, seen;
  WorkArray<std::int32_t> cycleOrder, leftOut, rows;
  GrpSetWork grpSet;
  StpSelWork stpSel;
  ScatMtWork scatMt;
  ClassifyWork classify;
  DscFunWork dscFun;
  DaHoldoutWork holdout;
};

// The training samples (include = 1), in sample order, into the top rows of
// the working table and class array, the rest of both zeroed; sampleOrder
// lists them, followed by the other samples in sample order, so that it is a
// permutation of 1..n. Returns their number t.
std::int32_t TrainingSet(const double* data, const std::int32_t* classInfo,
                         std::int32_t* sampleOrder, const std::int32_t* include,
                         const std::int32_t& n, const std::int32_t& p, DisAnlWork& work) {
  MatrixView<const double> X(data, n, n, p);
  MatrixView<const std::int32_t> C(classInfo, n, n, 2);
  MatrixView<double> Xw = work.data.mat(n);
  MatrixView<std::int32_t> Cw = work.classes.mat(n);
  VectorView<std::int32_t> rows = work.rows.vec(), order(sampleOrder, n);
  VectorView<const std::int32_t> inc(include, n);
  std::int32_t t = 0;
  CompactedRows(include, n, rows.data(), t);
  for (std::int32_t j = 1; j <= p; ++j) Fill(Xw.col(j), 0.0);
  for (std::int32_t j = 1; j <= 2; ++j) Fill(Cw.col(j), 0);
  for (std::int32_t r = 1; r <= t; ++r) {
    for (std::int32_t j = 1; j <= p; ++j) Xw(r, j) = X(rows(r), j);
    Cw(r, 1) = C(rows(r), 1);
    Cw(r, 2) = C(rows(r), 2);
    order(r) = rows(r);
  }
  std::int32_t r = t;
  for (std::int32_t s = 1; s <= n; ++s) {
    if (inc(s) != 1) order(++r) = s;
  }
  return t;
}

// size(k) = the number of rows 1..t of class k.
void ClassSizes(const std::int32_t* classes, const std::int32_t& n, const std::int32_t& t,
                const std::int32_t& g, std::int32_t* size) {
  MatrixView<const std::int32_t> cls(classes, n);
  VectorView<std::int32_t> s(size);
  for (std::int32_t k = 1; k <= g; ++k) s(k) = 0;
  for (std::int32_t i = 1; i <= t; ++i) s(cls(i, 1)) += 1;
}

void DisAnlDriver(const double* data, const std::int32_t* classInfo, std::int32_t* sampleOrder,
                  const std::int32_t* include, const std::int32_t& n, const std::int32_t& p,
                  const std::int32_t& nClasses, const std::int32_t& selMode,
                  const std::int32_t& selSteps, const std::int32_t& valKind,
                  const std::int32_t& valGroups, const float& valFactor, double* coef,
                  double* eigVal, float* stepRate, float* stepClassRate, float& valRate,
                  float* valClassRate, float* distance, std::int32_t* selected,
                  std::int32_t* valSelCount, std::int32_t* stepVar, std::int32_t* trainTable,
                  std::int32_t* valTable, std::int32_t& nSteps, std::int32_t& nFunc,
                  std::int32_t& status, const std::intptr_t& progress, std::int32_t& goOn) {
  goOn = 1;
  // Sample numbers and class numbers that would index outside the tables are
  // refused before anything is written.
  if (!CheckRowList(sampleOrder, n, kRowNumbers, status)) return;
  if (!CheckClassNumbers(classInfo, include, n, nClasses, status)) return;
  daClassCount = nClasses;
  validationPlan.kind = valKind;
  validationPlan.groups = valGroups;
  validationPlan.factor = valFactor;
  auto work = MakeWork<DisAnlWork>(status, n, p, nClasses);
  if (!work) return;
  status = kStatusSingular;

  const std::int32_t& g = daClassCount;
  MatrixView<std::int32_t> Cw = work->classes.mat(n);
  MatrixView<std::int32_t> vTable(valTable, nClasses, nClasses, nClasses);
  VectorView<std::int32_t> selCount(valSelCount, p), cycleSel = work->cycleSelected.vec();
  VectorView<std::int32_t> correct = work->correct.vec(), seen = work->seen.vec();
  bool retried = false;
  std::int32_t savedGroups = 0;
  bool restart = true;
  while (restart) {
    restart = false;
    daClassCount = nClasses;

    // The full training set: its selection, scatter matrices and table.
    const std::int32_t t = TrainingSet(data, classInfo, sampleOrder, include, n, p, *work);
    ClassSizes(Cw.data(), n, t, g, work->classSize.data());
    const std::int32_t formRates = 1;
    StpSel(work->data.data(), Cw.data(), n, p, t, p, g, p, selMode, selSteps,
           work->classSize.data(), selected, work->mean.data(), work->cov.data(),
           work->inverse.data(), nSteps, stepVar, stepRate, stepClassRate, status, formRates,
           work->stpSel);
    if (status != kStatusOk) return;
    ScatMt(work->data.data(), t, n, p, p, selected, work->cov.data(), g, work->within.data(),
           work->between.data(), status, work->scatMt);
    if (status != kStatusOk) return;
    ClsTab(work->data.data(), Cw.data(), n, p, t, p, g, selected, work->mean.data(),
           work->inverse.data(), trainTable, work->classify);
    // Whether leave-one-out cycles may be taken in closed form, judged on
    // the training rows before GrpSet writes over the working table.
    const bool holdoutApplies = DaHoldoutApplies(work->data.data(), Cw.data(), n, t, p, g,
                                                 work->classSize.data(), work->holdout);
    for (std::int32_t k = 1; k <= g; ++k) work->trainingSize[k - 1] = work->classSize[k - 1];

    // Validation counters.
    for (std::int32_t j = 1; j <= p; ++j) selCount(j) = 0;
    for (std::int32_t b = 1; b <= nClasses; ++b) Fill(vTable.col(b), 0);
    for (std::int32_t k = 1; k <= nClasses; ++k) correct(k) = seen(k) = 0;
    std::int32_t totalCorrect = 0;

    // The plan: the training rows ordered by class (sampleOrder with them),
    // their positions as sample numbers, the cycles over the training
    // samples alone.
    const std::int32_t orderByClass = 3;
    GrpSet(work->data.data(), Cw.data(), sampleOrder, n, p, orderByClass, work->cycleOrder.data(),
           p, status, work->grpSet);
    PositionsToRows(work->cycleOrder.data(), n, work->rows.data());
    PlanIncluded(work->cycleOrder.data(), n, t);

    // The validation cycles: select on the cycle's training subset, classify
    // the samples it leaves out. Leave-one-out with every descriptor at once
    // takes a cycle in closed form where that gives the refit's figures.
    const std::int32_t cycles = validationPlan.cycles;
    const bool closedForm = test_hooks::daHoldoutInClosedForm && holdoutApplies && selMode == 2 &&
                            selSteps < 1 && validationPlan.kind == 1 && cycles == t;
    if (closedForm) {
      DaHoldoutPrepare(data, include, n, p, g, work->mean.data(), work->inverse.data(),
                       work->holdout);
    }
    for (std::int32_t c = 1; c <= cycles; ++c) {
      if (!ProgressStep(kMinorStep, progress, c, cycles, goOn, status)) return;
      std::int32_t vc = 0;
      if (closedForm &&
          DaHoldoutCycle(data, classInfo, n, p, g, t, work->cycleOrder.vec()(c), work->mean.data(),
                         work->trainingSize.data(), Cw.data(), vc, distance, work->holdout)) {
        for (std::int32_t j = 1; j <= p; ++j) selCount(j) += 1;
      } else {
        std::int32_t tc = 0, pOut = 0;
        SubSet(data, classInfo, work->data.data(), Cw.data(), work->cycleOrder.data(),
               work->leftOut.data(), include, n, p, tc, pOut, c, kTrainingSubset);
        daClassCount = nClasses;
        ClassSizes(Cw.data(), n, tc, g, work->classSize.data());
        std::int32_t cycleSteps = 0;
        const std::int32_t noRates = 0;  // a cycle's step history is not returned
        StpSel(work->data.data(), Cw.data(), n, p, tc, p, g, p, selMode, selSteps,
               work->classSize.data(), cycleSel.data(), work->cycleMean.data(),
               work->cycleCov.data(), work->cycleInverse.data(), cycleSteps,
               work->cycleStepVar.data(), work->cycleStepRate.data(),
               work->cycleStepClassRate.data(), status, noRates, work->stpSel);
        if (status != kStatusOk) {
          // Once per call, a failing cycle starts the analysis over with one
          // sample per cycle.
          if (!retried && validationPlan.groups != 0) {
            savedGroups = validationPlan.groups;
            validationPlan.groups = 0;
            retried = true;
            restart = true;
            break;
          }
          if (retried) validationPlan.groups = savedGroups;
          return;
        }
        for (std::int32_t j = 1; j <= p; ++j) selCount(j) += cycleSel(j) == 1 ? 1 : 0;

        SubSet(data, classInfo, work->data.data(), Cw.data(), work->cycleOrder.data(),
               work->leftOut.data(), include, n, p, vc, pOut, c, kTestSubset);
        const std::int32_t noFunctions = 0;
        std::int32_t classifyStatus = 0, unusedFunctions = 0;
        DscFun(work->data.data(), Cw.data(), n, p, vc, p, g, noFunctions, cycleSel.data(),
               work->cycleMean.data(), work->cycleInverse.data(), work->within.data(),
               work->between.data(), work->work1.data(), work->work2.data(), distance,
               unusedFunctions, eigVal, coef, classifyStatus, work->dscFun);
      }
      for (std::int32_t r = 1; r <= vc; ++r) {
        const std::int32_t a = Cw(r, 1), b = Cw(r, 2);
        if (a <= 0) continue;
        if (b >= 1 && b <= g) vTable(a, b) += 1;
        if (b == a) {
          correct(a) += 1;
          ++totalCorrect;
        }
        seen(a) += 1;
      }
    }
    if (restart) continue;

    // Validation rates: the fraction of correct assignments among those made.
    // With every sample a training sample each cycle leaves out its share
    // and the fraction is w * total / n (w the plan's weight); otherwise the
    // samples that are only predicted are assigned in every cycle, and it is
    // taken over the assignments counted.
    // In single precision w * total / n may round above 1 when every
    // assignment is correct (w = 22 / 84 with 84 correct gives 1.0000001):
    // the fraction is capped at 1.
    if (t == n) {
      valRate = static_cast<float>(validationPlan.pressWeight) * static_cast<float>(totalCorrect) /
                static_cast<float>(n);
      if (valRate > 1.0f) valRate = 1.0f;
    } else {
      std::int32_t assigned = 0;
      for (std::int32_t k = 1; k <= nClasses; ++k) assigned += seen(k);
      valRate = static_cast<float>(totalCorrect) / static_cast<float>(assigned);
    }
    VectorView<float> classRate(valClassRate, nClasses);
    for (std::int32_t k = 1; k <= nClasses; ++k) {
      classRate(k) = static_cast<float>(correct(k)) / static_cast<float>(seen(k));
    }

    // The final model on every sample: distances and discriminant functions.
    MatrixView<const double> X(data, n, n, p);
    MatrixView<const std::int32_t> C(classInfo, n, n, 2);
    MatrixView<double> Xw = work->data.mat(n);
    for (std::int32_t j = 1; j <= p; ++j) Copy(X.col(j), Xw.col(j));
    Copy(C.col(1), Cw.col(1));
    const std::int32_t withFunctions = 1;
    DscFun(Xw.data(), Cw.data(), n, p, n, p, g, withFunctions, selected, work->mean.data(),
           work->inverse.data(), work->within.data(), work->between.data(), work->work1.data(),
           work->work2.data(), distance, nFunc, eigVal, coef, status, work->dscFun);
  }
}

}  // namespace
}  // namespace sarstat::engine

extern "C" void DisAnl(const double* data, const int32_t* classInfo, int32_t* sampleOrder,
                       const int32_t* include, int32_t nSamples, int32_t nVars, int32_t nClasses,
                       int32_t selMode, int32_t selSteps, int32_t valKind, int32_t valGroups,
                       float valFactor, double* coef, double* eigVal, float* stepRate,
                       float* stepClassRate, float* valRate, float* valClassRate, float* distance,
                       int32_t* selected, int32_t* valSelCount, int32_t* stepVar,
                       int32_t* trainTable, int32_t* valTable, int32_t* nSteps, int32_t* nFunc,
                       int32_t* status, intptr_t progress, int32_t* goOn) {
  sarstat::engine::DisAnlDriver(data, classInfo, sampleOrder, include, nSamples, nVars, nClasses,
                                selMode, selSteps, valKind, valGroups, valFactor, coef, eigVal,
                                stepRate, stepClassRate, *valRate, valClassRate, distance, selected,
                                valSelCount, stepVar, trainTable, valTable, *nSteps, *nFunc,
                                *status, progress, *goOn);
}
