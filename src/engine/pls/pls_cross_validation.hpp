// Cross-validation of a partial least squares model: PRESS over the planned
// validation cycles and jackknife standard deviations of the coefficients.
//
// Everything here is in the units of the data as passed (already centred and
// scaled by the caller). The cycles are those of the shared validation plan
// (engine/common/validation.hpp), which the engine has set from its
// arguments: GrpSet plans them, SubSet builds each cycle's training and test
// subsets, and each cycle is reported through ProgressStep.
#ifndef SARSTAT_ENGINE_PLS_PLS_CROSS_VALIDATION_HPP
#define SARSTAT_ENGINE_PLS_PLS_CROSS_VALIDATION_HPP

#include <cstdint>

#include "engine/common/cycle_runner.hpp"
#include "engine/common/sspmat_product.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/pls/pls_component.hpp"
#include "engine/pls/pls_kernel_cycle.hpp"
#include "engine/pls/pls_prediction.hpp"

namespace sarstat::engine {

/// The work storage of PlsFit for N rows, P predictors, M responses and K
/// components: the scores and response loadings of the component being
/// extracted, PlsCmp's storage, and the scores of the unit vectors that
/// PlsCoefficients needs.
struct PlsFitWork {
  PlsFitWork(std::int32_t n, std::int32_t p, std::int32_t m, std::int32_t k)
      : t(Extent(n)), q(Extent(m)), cmp(n, p), unitScores(Extent(p, k)) {}
  WorkArray<double> t, q;
  PlsCmpWork cmp;
  WorkArray<double> unitScores;
};

/// PlsFit: a K-component model of the rows of W, and its coefficients.
///
///   W        in/out  double, N x L: the training rows (rows without one are
///                    zero and take no part in any sum); deflated component
///                    by component, up to component K - 1 (nothing reads
///                    the table after the last component, so it is not
///                    removed). Each component is extracted and removed by
///                    PlsCmpDeflate.
///   N, L     in      rows (the leading dimension of W) and columns.
///   P, M, K  in      predictors, responses, components.
///   chain    out     the K components (pls_prediction.hpp), made for at
///                    least P, K and M.
///   coef     out     double, P x K x M: the coefficients, as
///                    PlsCoefficients gives them.
///   status   out     0; 2 when a component did not converge (the components
///                    before it are stored, coef is not written).
///   work     work    made for at least N, P, M and K.
void PlsFit(double* W, const std::int32_t& N, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& M, const std::int32_t& K, PlsChain& chain, double* coef,
            std::int32_t& status, PlsFitWork& work);

/// The storage of one worker's cycles for N rows, L columns, P predictors,
/// M responses and K components: the cycle's subsets (N x L, labels N x 2)
/// and test marks, its model with its coefficients, the storage of PlsFit
/// and of the prediction chain, and, with `kernel`, that of the row-space
/// cycles (pls_kernel_cycle.hpp).
struct PlsCycleScratch {
  PlsCycleScratch(std::int32_t n, std::int32_t l, std::int32_t p, std::int32_t m, std::int32_t k,
                  bool kernel)
      : table(Extent(n, l)),
        labels(Extent(n, 2)),
        flag(Extent(n)),
        chain(p, k, m),
        fit(n, p, m, k),
        prd(p, k),
        rowSpace(kernel, n, k) {}
  WorkArray<double> table;
  WorkArray<std::int32_t> labels, flag;
  PlsChain chain;
  PlsFitWork fit;
  PlsPrdWork prd;
  PlsKernelScratch rowSpace;
};

/// What a cycle leaves for the accumulation: PlsFit's status, the
/// coefficients (P x K x M) and the weighted squared prediction errors of
/// its test rows, d (y - yhat_k)^2 at (k, i, m) of a K x N x M array.
struct PlsCycleResult {
  PlsCycleResult(std::int32_t n, std::int32_t p, std::int32_t m, std::int32_t k)
      : coef(Extent({p, k, m})), errors(Extent({k, n, m})) {}
  std::int32_t status = 0;
  std::int32_t nTest = 0;
  WorkArray<double> coef, errors;
};

/// The work storage of PlsCvl for N rows, L columns, P predictors, M
/// responses, K components, and cycles of the plan's kind spread as
/// CycleWorkers(cycles, threads) and CycleSlots say: the
/// plan's order of the rows, the rows of the compacted table, the first
/// cycle's coefficients and the sums and sums of squares of the others'
/// deviations from them, GrpSet's storage, the random kind's draws, each
/// worker's storage, and the slots' results with their number; with
/// `kernel` (PlsKernelRoute) also the rows' cross-products G (N x N) and the
/// packing storage of their product.
struct PlsCvlWork {
  PlsCvlWork(std::int32_t n, std::int32_t l, std::int32_t p, std::int32_t m, std::int32_t k,
             std::int32_t kind, std::int32_t cycles, std::int32_t threads, bool kernel)
      : kernel(kernel),
        gram(RouteExtent(kernel, n, n)),
        gramPack(RouteExtent(kernel, ProductPackSize(n), 1)),
        order(Extent(n)),
        rows(Extent(n)),
        shift(Extent({p, k, m})),
        sum(Extent({p, k, m})),
        sumSq(Extent({p, k, m})),
        grpSet(n),
        draws(n, kind, cycles),
        workers(CycleWorkers(cycles, threads), n, l, p, m, k, kernel),
        slotCount(
            CycleSlots(cycles, threads, sizeof(double) * (Extent({p, k, m}) + Extent({k, n, m})))),
        slots(slotCount, n, p, m, k) {}
  bool kernel;
  WorkArray<double> gram, gramPack;
  WorkArray<std::int32_t> order, rows;
  WorkArray<double> shift, sum, sumSq;
  GrpSetWork grpSet;
  CycleDraws draws;
  WorkSets<PlsCycleScratch> workers;
  std::int32_t slotCount;
  WorkSets<PlsCycleResult> slots;
};

/// PlsCvl: PRESS of models with 1..A components and the jackknife standard
/// deviations of their coefficients.
///
///   data      in      double, N x L: the data as the engine received it.
///   labels    in      int32, N x 2: row labels, carried by SubSet.
///   W         work    double, N x L: receives the compacted table (the
///                     cycles' subsets are formed in the workers' storage).
///   wlabels   work    int32, N x 2: its labels.
///   rowList   in/out  int32, N: on return the row at each position of the
///                     plan's order (below).
///   include   in      int32, N: 1 for a row the models are fitted on.
///   N, L      in      rows and columns of data.
///   M, P      in      responses and predictors.
///   A         in      components evaluated, A <= K.
///   K         in      components of each cycle's model; the row extent of
///                     press.
///   press     out     double, K x M: rows 1..A set to 0 and accumulated
///                     over the cycles, PRESS(k, m) = sum of d (y - yhat_k)^2
///                     over the rows each cycle predicts (d, the plan's
///                     pressWeight).
///   sd        out     double, P x K x M: for k = 1..A, the jackknife
///                     standard deviation sqrt((SumSq - Sum^2 / G) (G - 1) / G
///                     d) of each coefficient over the G cycles, the sums
///                     taken over the deviations of each cycle's coefficient
///                     from the first cycle's (the same figure, without the
///                     cancellation of large sums): exactly 0 when every
///                     cycle gives the same coefficient, and 0 where rounding
///                     leaves the difference below 0. Written only when
///                     every cycle succeeded.
///   status    out     0; 2 when a cycle's component did not converge; 999
///                     when the host stopped the run (press then holds the
///                     cycles before); 5 when the progress adapter's storage
///                     failed (as for 999).
///   progress  in      the engine's progress handle.
///   goOn      in/out  the continue flag, set to 1 on entry.
///   threads   in      the thread setting work was made for.
///   work      work    made for at least N, L, P, M and K, the plan's kind
///                     and its cycles over the included rows.
///
/// The included rows are compacted, in ascending row order, into the top of
/// W, and GrpSet orders the rows of W by the first response. The positions
/// are turned back into row numbers of data, and the cycles are planned over
/// the n' included rows alone (PlanIncluded): in the systematic kind, G
/// cycles (n' for leave-one-out), cycle g leaving out the included rows at
/// positions g, g + G, ... of that order. The row list comes back as the
/// order, the n' included rows followed by the rows not included in
/// ascending order, so that every row number appears once. Each cycle fits a
/// model on its training rows (SubSet kind 5), and predicts each row of its
/// test subset (SubSet kind 6: the rows it leaves out, and every row not
/// included) with 1..A components. The cycles run on `threads` threads with
/// the results of one (cycle_runner.hpp). Where work was made with `kernel`
/// and the data are finite, each cycle is first run from the rows'
/// cross-products G, formed here once (PlsKernelCycle); a cycle that it
/// hands back is fitted on its training table as above.
void PlsCvl(const double* data, const std::int32_t* labels, double* W, std::int32_t* wlabels,
            std::int32_t* rowList, const std::int32_t* include, const std::int32_t& N,
            const std::int32_t& L, const std::int32_t& M, const std::int32_t& P,
            const std::int32_t& A, const std::int32_t& K, double* press, double* sd,
            std::int32_t& status, const std::intptr_t& progress, std::int32_t& goOn,
            const std::int32_t& threads, PlsCvlWork& work);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_PLS_PLS_CROSS_VALIDATION_HPP
