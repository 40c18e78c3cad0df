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
#include <algorithm>
#include <cstdint>

#include "engine/common/argument_checks.hpp"
#include "engine/common/cycle_runner.hpp"
#include "engine/common/engine_threads.hpp"
#include "engine/common/matrix_view.hpp"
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

// The storage of one worker's cycles for n samples, p variables and g
// classes: the cycle's subsets and class array, class sizes, selection,
// model and step history (not returned), its left-out flags, the work of the
// selection and the classification, and that of a closed-form cycle; the
// functions a classification by one variable writes go to coef and eigVal
// here, and the accumulation passes them on.
struct DaCycleScratch {
  DaCycleScratch(std::int32_t n, std::int32_t p, std::int32_t g)
      : data(Extent(n, p)),
        classes(Extent(n, 2)),
        classSize(Extent(g)),
        mean(Extent(p, g)),
        cov(Extent(p, p)),
        inverse(Extent(p, p)),
        work1(Extent(p, p)),
        work2(Extent(p, p)),
        coef(Extent(p, p)),
        eigVal(Extent(p)),
        stepVar(Extent(p)),
        stepRate(Extent(p)),
        stepClassRate(Extent(p, g)),
        leftOut(Extent(n)),
        stpSel(n, p, g),
        dscFun(n, p, g),
        holdout(p) {}
  WorkArray<double> data;
  WorkArray<std::int32_t> classes, classSize;
  WorkArray<double> mean, cov, inverse, work1, work2, coef, eigVal;
  WorkArray<std::int32_t> stepVar;
  WorkArray<float> stepRate, stepClassRate;
  WorkArray<std::int32_t> leftOut;
  StpSelWork stpSel;
  DscFunWork dscFun;
  DaHoldoutScratch holdout;
};

// What a cycle leaves for the accumulation: the selection's status, whether
// the cycle was taken in closed form, its selection, the class and assigned
// class of each sample it classified (n x 2, rows 1..classified) with their
// distances (n x g, rows 1..distances), and whether its classification by
// a single variable wrote the unit function.
struct DaCycleResult {
  DaCycleResult(std::int32_t n, std::int32_t p, std::int32_t g)
      : selected(Extent(p)), classes(Extent(n, 2)), distance(Extent(n, g)) {}
  std::int32_t status = 0;
  bool closedForm = false;
  bool unitFunction = false;
  std::int32_t classified = 0, distances = 0;
  WorkArray<std::int32_t> selected, classes;
  WorkArray<float> distance;
};

// Everything a call needs beyond the caller's arrays, obtained before any
// output is written: the working table and class array, the model of the
// full training set, the validation counters, the cycle order, the work
// storage of every routine called (the eigen solver's included, in
// DscFunWork), and the cycles' (the random kind's draws, each worker's
// storage, the slots' results with their number) for up to `cycles` cycles
// of the plan's kind on `threads` threads.
struct DisAnlWork {
  DisAnlWork(std::int32_t n, std::int32_t p, std::int32_t g, std::int32_t kind, std::int32_t cycles,
             std::int32_t threads)
      : data(Extent(n, p)),
        classes(Extent(n, 2)),
        mean(Extent(p, g)),
        cov(Extent(p, p)),
        inverse(Extent(p, p)),
        within(Extent(p, p)),
        between(Extent(p, p)),
        work1(Extent(p, p)),
        work2(Extent(p, p)),
        classSize(Extent(g)),
        trainingSize(Extent(g)),
        correct(Extent(g)),
        seen(Extent(g)),
        cycleOrder(Extent(n)),
        rows(Extent(n)),
        grpSet(n),
        stpSel(n, p, g),
        scatMt(p),
        classify(n, p, g),
        dscFun(n, p, g),
        holdout(n, p, g),
        draws(n, kind, cycles),
        workers(CycleWorkers(cycles, threads), n, p, g),
        slotCount(CycleSlots(
            cycles, threads,
            sizeof(std::int32_t) * (Extent(p) + Extent(n, 2)) + sizeof(float) * Extent(n, g))),
        slots(slotCount, n, p, g) {}
  WorkArray<double> data;
  WorkArray<std::int32_t> classes;
  WorkArray<double> mean, cov, inverse, within, between, work1, work2;
  WorkArray<std::int32_t> classSize, trainingSize, correct, seen;
  WorkArray<std::int32_t> cycleOrder, rows;
  GrpSetWork grpSet;
  StpSelWork stpSel;
  ScatMtWork scatMt;
  ClassifyWork classify;
  DscFunWork dscFun;
  DaHoldoutWork holdout;
  CycleDraws draws;
  WorkSets<DaCycleScratch> workers;
  std::int32_t slotCount;
  WorkSets<DaCycleResult> slots;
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

// The validation cycles of one analysis: select on the cycle's training
// subset and classify the samples it leaves out, or take a leave-one-out
// cycle in closed form where that gives the refit's figures; the counts,
// the validation table and the outputs a cycle writes follow in cycle order.
class DaCycles final : public CycleTasks {
 public:
  DaCycles(const double* data, const std::int32_t* classInfo, const std::int32_t* include,
           const std::int32_t& n, const std::int32_t& p, const std::int32_t& nClasses,
           const std::int32_t& t, const std::int32_t& selMode, const std::int32_t& selSteps,
           bool closedForm, double* coef, double* eigVal, float* distance,
           std::int32_t* valSelCount, std::int32_t* valTable, std::int32_t& totalCorrect,
           std::int32_t& status, DisAnlWork& work)
      : data_(data),
        classInfo_(classInfo),
        include_(include),
        n_(n),
        p_(p),
        g_(nClasses),
        t_(t),
        selMode_(selMode),
        selSteps_(selSteps),
        closedForm_(closedForm),
        coef_(coef),
        eigVal_(eigVal),
        distance_(distance),
        valSelCount_(valSelCount),
        valTable_(valTable),
        totalCorrect_(totalCorrect),
        status_(status),
        work_(work) {}

  void Fit(std::int32_t c, std::int32_t worker, std::int32_t slot) override {
    DaCycleScratch& w = work_.workers[worker];
    DaCycleResult& out = work_.slots[slot];
    const std::int32_t n = n_, p = p_, g = g_;
    out.status = kStatusOk;
    out.unitFunction = false;
    std::int32_t vc = 0;
    out.closedForm = closedForm_ &&
                     DaHoldoutCycle(data_, classInfo_, n, p, g, t_, work_.cycleOrder.vec()(c),
                                    work_.mean.data(), work_.trainingSize.data(), w.classes.data(),
                                    vc, out.distance.data(), work_.holdout, w.holdout);
    out.distances = vc;
    if (!out.closedForm) {
      std::int32_t tc = 0, pOut = 0;
      CycleTrainingSet(work_.draws, data_, classInfo_, w.data.data(), w.classes.data(), n, p,
                       work_.cycleOrder.data(), w.leftOut.data(), include_, tc, c);
      ClassSizes(w.classes.data(), n, tc, g, w.classSize.data());
      std::int32_t cycleSteps = 0;
      const std::int32_t noRates = 0;  // a cycle's step history is not returned
      StpSel(w.data.data(), w.classes.data(), n, p, tc, p, g, p, selMode_, selSteps_,
             w.classSize.data(), out.selected.data(), w.mean.data(), w.cov.data(), w.inverse.data(),
             cycleSteps, w.stepVar.data(), w.stepRate.data(), w.stepClassRate.data(), out.status,
             noRates, w.stpSel);
      if (out.status != kStatusOk) return;

      TstSet(data_, classInfo_, w.data.data(), w.classes.data(), n, p, work_.cycleOrder.data(),
             w.leftOut.data(), vc, pOut);
      const std::int32_t noFunctions = 0;
      std::int32_t classifyStatus = 0, unusedFunctions = 0;
      DscFun(w.data.data(), w.classes.data(), n, p, vc, p, g, noFunctions, out.selected.data(),
             w.mean.data(), w.inverse.data(), work_.within.data(), work_.between.data(),
             w.work1.data(), w.work2.data(), out.distance.data(), unusedFunctions, w.eigVal.data(),
             w.coef.data(), classifyStatus, w.dscFun);
      // No variable selected: nothing classified or written; one: the
      // distances and the unit function.
      std::int32_t m = 0;
      for (std::int32_t j = 0; j < p; ++j) m += out.selected[static_cast<std::size_t>(j)] == 1;
      out.distances = m == 0 ? 0 : vc;
      out.unitFunction = m == 1;
    }
    MatrixView<const std::int32_t> cls = w.classes.mat(n);
    MatrixView<std::int32_t> kept = out.classes.mat(n);
    for (std::int32_t r = 1; r <= vc; ++r) {
      kept(r, 1) = cls(r, 1);
      kept(r, 2) = cls(r, 2);
    }
    out.classified = vc;
  }

  bool Accumulate(std::int32_t /*c*/, std::int32_t slot) override {
    DaCycleResult& out = work_.slots[slot];
    if (out.status != kStatusOk) {
      status_ = out.status;
      return false;
    }
    const std::int32_t n = n_, p = p_, g = g_;
    VectorView<std::int32_t> selCount(valSelCount_, p), correct = work_.correct.vec(),
                                                        seen = work_.seen.vec();
    VectorView<const std::int32_t> chosen = out.selected.vec();
    for (std::int32_t j = 1; j <= p; ++j) {
      selCount(j) += out.closedForm || chosen(j) == 1 ? 1 : 0;
    }
    if (out.unitFunction) {
      coef_[0] = 1.0;
      eigVal_[0] = 1.0;
    }
    MatrixView<float> d(distance_, n, n, g);
    MatrixView<const float> cycleDistance = out.distance.mat(n);
    for (std::int32_t k = 1; k <= g; ++k) {
      for (std::int32_t r = 1; r <= out.distances; ++r) d(r, k) = cycleDistance(r, k);
    }
    MatrixView<std::int32_t> vTable(valTable_, g, g, g);
    MatrixView<const std::int32_t> cls = out.classes.mat(n);
    for (std::int32_t r = 1; r <= out.classified; ++r) {
      const std::int32_t a = cls(r, 1), b = cls(r, 2);
      if (a <= 0) continue;
      if (b >= 1 && b <= g) vTable(a, b) += 1;
      if (b == a) {
        correct(a) += 1;
        ++totalCorrect_;
      }
      seen(a) += 1;
    }
    return true;
  }

 private:
  const double* data_;
  const std::int32_t* classInfo_;
  const std::int32_t* include_;
  const std::int32_t n_, p_, g_, t_, selMode_, selSteps_;
  const bool closedForm_;
  double* coef_;
  double* eigVal_;
  float* distance_;
  std::int32_t* valSelCount_;
  std::int32_t* valTable_;
  std::int32_t& totalCorrect_;
  std::int32_t& status_;
  DisAnlWork& work_;
};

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
  // The cycles are planned over the training samples; a failing cycle may
  // start the analysis over with one sample per cycle, so the cycles'
  // storage is sized for the larger of the two plans.
  std::int32_t nTraining = 0;
  for (std::int32_t i = 0; i < n; ++i) nTraining += include[i] == 1 ? 1 : 0;
  ValidationPlan plan = validationPlan;
  PlanCycles(plan, nTraining);
  std::int32_t maxCycles = plan.cycles;
  // Leave-one-out with every descriptor at once is taken in closed form
  // (unless the data rule it out, which is rare): a cycle then costs a few
  // dot products, less than handing it to another thread, so such a call
  // obtains no storage for other threads and runs on the calling thread.
  const bool closedFormExpected = test_hooks::daHoldoutInClosedForm && selMode == 2 &&
                                  selSteps < 1 && valKind == 1 && plan.cycles == nTraining;
  if (valGroups != 0) {
    plan.groups = 0;
    PlanCycles(plan, nTraining);
    maxCycles = std::max(maxCycles, plan.cycles);
  }
  const std::int32_t threads = closedFormExpected ? 1 : EngineThreads();
  auto work = MakeWork<DisAnlWork>(status, n, p, nClasses, valKind, maxCycles, threads);
  if (!work) return;
  status = kStatusSingular;

  const std::int32_t& g = daClassCount;
  MatrixView<std::int32_t> Cw = work->classes.mat(n);
  MatrixView<std::int32_t> vTable(valTable, nClasses, nClasses, nClasses);
  VectorView<std::int32_t> selCount(valSelCount, p);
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
    DaCycles tasks(data, classInfo, include, n, p, nClasses, t, selMode, selSteps, closedForm, coef,
                   eigVal, distance, valSelCount, valTable, totalCorrect, status, *work);
    std::int32_t endCycle = 0;
    const CyclesEnd end = RunCycles(closedForm ? 1 : threads, work->slotCount, n, include,
                                    work->draws, progress, goOn, status, tasks, endCycle);
    if (end == CyclesEnd::kStopped) return;
    if (end == CyclesEnd::kFailed) {
      // Once per call, a failing cycle starts the analysis over with one
      // sample per cycle.
      if (!retried && validationPlan.groups != 0) {
        savedGroups = validationPlan.groups;
        validationPlan.groups = 0;
        retried = true;
        restart = true;
        continue;
      }
      if (retried) validationPlan.groups = savedGroups;
      return;
    }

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
