// The validation of the regression procedure: in each planned cycle the
// selection is repeated on a training subset and the samples left out are
// predicted into PRESS, the final model's descriptors are refitted on the
// same subset for the jackknife, and each descriptor the cycle's selection
// took is counted. JackknifeErrors turns the refits into standard errors.
//
// Method: cross-validation of the whole selection procedure, not of the
// final model alone (the selection is repeated inside every cycle, so that
// PRESS is not biased by a choice of descriptors made on the samples it
// predicts), and jackknife standard errors of the coefficients from the
// refits of the final model (B. Efron, "The Jackknife, the Bootstrap and
// Other Resampling Plans", SIAM, 1982), with the leave-out weight of the
// validation plan.
#ifndef SARSTAT_ENGINE_MLR_VALIDATION_CYCLES_HPP
#define SARSTAT_ENGINE_MLR_VALIDATION_CYCLES_HPP

#include <cstdint>

#include "engine/common/cycle_runner.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/mlr/correlation.hpp"
#include "engine/mlr/regression_fit.hpp"

namespace sarstat::engine {

/// The storage of one worker's cycles for n samples and p columns: the
/// training and test subsets (n x p, labels n x 2), a cycle's cross-products,
/// means, correlations (filled column by column as its selection reads them)
/// and inverse (the cycle's selection and then the refit of the final model
/// use the same inverse, one after the other), its flags, coefficients and
/// lists, its left-out flags and the fits' storage.
struct CycleScratch {
  CycleScratch(std::int32_t n, std::int32_t p);
  WorkArray<double> table;
  WorkArray<std::int32_t> tableLabels;
  WorkArray<double> W, means, corr, diag, S;
  WorkArray<std::int32_t> filled, flags, inList, outList;
  CorrelationColumns correlations;
  WorkArray<double> b, t, bRefit;
  WorkArray<std::int32_t> leftOut;
  RegFitWork fit;
};

/// How a cycle ended.
enum class CycleState : std::int32_t {
  kFitted,           ///< selection, refit and predictions made
  kSelectionFailed,  ///< the cycle's selection failed: nothing to add
  kRefitFailed,      ///< the refit failed: only the selection is counted
};

/// What a cycle leaves for the accumulation: its state, its selection's
/// flags (m) and the squared prediction errors of its test samples, each
/// times the plan's weight, in test order.
struct CycleResult {
  CycleResult(std::int32_t n, std::int32_t p);
  CycleState state = CycleState::kFitted;
  WorkArray<std::int32_t> flags;
  WorkArray<double> errors;
  std::int32_t nErrors = 0;
};

/// The work storage of the validation cycles for n samples, p columns,
/// per-cycle tables of `capacity` cycles, and cycles spread as
/// CycleWorkers(cycles, threads) and CycleSlots say: the
/// validation ordering, the per-cycle coefficient table (leading dimension
/// capacity, p columns) with the per-cycle intercepts, the random kind's
/// draws, each worker's storage, and the slots' results with their number.
struct CycleWork {
  CycleWork(std::int32_t n, std::int32_t p, std::int32_t capacity, std::int32_t kind,
            std::int32_t cycles, std::int32_t threads);
  std::int32_t capacity;
  WorkArray<std::int32_t> order;
  WorkArray<double> coefTable, intercepts;
  CycleDraws draws;
  WorkSets<CycleScratch> workers;
  std::int32_t slotCount;
  WorkSets<CycleResult> slots;
};

/// The outcome of the validation cycles.
enum class CyclesOutcome {
  kCompleted,  ///< every cycle ran
  kAbandoned,  ///< a cycle had no training sample, or its selection or refit failed;
               ///< the cycles stopped there
  kStopped,    ///< the host stopped the run (status 999), or the progress
               ///< adapter ran out of storage (status 5)
};

/// ValidationCycles: the planned validation cycles of the regression, spread
/// over `threads` threads with the results of one (cycle_runner.hpp).
///
///   data, labels  in      the caller's table (n x p, y in column p) and
///                         sample labels (n x 2).
///   include       in      int32, n: whether a sample may be trained on.
///   n, p          in      samples and columns (m = p - 1 descriptors).
///   scale, offset in      double, m: the descriptors' scaling, for the
///                         intercepts in original units.
///   fIn, fOut, maxSteps, maxCorr
///                 in      the selection's settings.
///   startFlags    in      int32, m: the starting model of every cycle.
///   selected      in      int32, m: the final model of all samples.
///   modelVars     in      int32, p: its list (VarLst).
///   nModelVars    in      its size.
///   press         in/out  PRESS: each cycle adds its squared prediction
///                         errors times the plan's weight.
///   valSelCount   in/out  int32, m: +1 for each descriptor a cycle's
///                         selection took.
///   progress, goOn, status
///                 in/out  the progress handle and continue flag; status is
///                         999 or 5 when the run was stopped, else unchanged.
///   threads       in      the thread setting work was made for.
///   work          -       storage obtained by the caller.
///
/// The plan (validationPlan) and the ordering (work.order, sample numbers
/// sorted by y) come from GrpSet. The cycles use rows 1..cycles of the
/// per-cycle tables, which hold work.capacity >= cycles rows. Returns how
/// the cycles ended; when they were abandoned, press and valSelCount hold
/// what the cycles before the failure added (and valSelCount the failed
/// cycle's selection when only its refit failed).
CyclesOutcome ValidationCycles(const double* data, const std::int32_t* labels,
                               const std::int32_t* include, const std::int32_t& n,
                               const std::int32_t& p, const double* scale, const double* offset,
                               const float& fIn, const float& fOut, const std::int32_t& maxSteps,
                               const float& maxCorr, const std::int32_t* startFlags,
                               const std::int32_t* selected, const std::int32_t* modelVars,
                               const std::int32_t& nModelVars, double& press,
                               std::int32_t* valSelCount, const std::intptr_t& progress,
                               std::int32_t& goOn, std::int32_t& status,
                               const std::int32_t& threads, CycleWork& work);

/// JackknifeErrors: jackknife standard errors of the final model's
/// coefficients and intercept from the refits of the G = cycles cycles, with
/// w = the plan's PRESS weight.
///
///   k, modelVars     in   the final model.
///   cycles           in   G.
///   pressWeight      in   w.
///   coefTable, ld    in   double, ld x k: row g holds cycle g's refit
///                         coefficients (model order).
///   intercepts       in   double, G: cycle g's intercept in original units.
///   coefJackSe       out  double by descriptor: for descriptor modelVars(i),
///                         sqrt(sum over g of (c - coefTable(g, i))^2
///                         (G - 1) / G w), c the mean over the cycles.
///   interceptJackSe  out  the same for the intercepts.
///
/// One cycle gives 0; no cycle gives not-a-number values.
void JackknifeErrors(const std::int32_t& k, const std::int32_t* modelVars,
                     const std::int32_t& cycles, const double& pressWeight, const double* coefTable,
                     const std::int32_t& ld, const double* intercepts, double* coefJackSe,
                     double& interceptJackSe);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_MLR_VALIDATION_CYCLES_HPP
