// Validation planning shared by the engines that validate their models over
// repeated training/test splits.
//
// An engine copies its three validation arguments into validationPlan.kind,
// .groups and .factor, calls GrpSet once, and then for cycle g = 1..cycles
// reports progress (ProgressStep, progress_step.hpp), takes the training
// subset with SubSet kind 5, refits, takes the samples left out with SubSet
// kind 6, predicts them and adds each squared error times pressWeight to its
// PRESS.
//
// An engine that plans over its included samples only (compacted into the
// first rows of its working table) gets from GrpSet the compacted positions
// in sorted order, while TrnSet reads sample numbers. It records the row of
// each compacted position with CompactedRows before it sorts, and turns the
// sorted positions into sample numbers with PositionsToRows; the positions
// of the working table's empty rows become empty slots (0), which TrnSet
// skips. With every sample included both mappings are the identity.
//
// Arrays (n samples, p columns), all with leading dimension n:
//   A        double n x p, the engine's data table (rows are samples);
//   labels   int32 n x 2; only column 1 is used here;
//   order    int32 n, sample numbers in sorted order, as GrpSet returns them
//            in orderOut;
//   flag     int32 n by sample: 1 left out in this cycle, 0 trained on;
//   include  int32 n by sample: whether a sample may be trained on;
//   W        double n x p and wlabels int32 n x 2: receive a subset,
//            compacted into rows 1..nOut.
#ifndef SARSTAT_ENGINE_COMMON_VALIDATION_HPP
#define SARSTAT_ENGINE_COMMON_VALIDATION_HPP

#include <cstdint>

#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

/// The validation settings and the plan derived from them.
struct ValidationPlan {
  /// 1 = systematic groups over the ordered samples; any other value =
  /// random subsets. Set by the engine.
  std::int32_t kind;
  /// Requested number of groups. Set by the engine.
  std::int32_t groups;
  /// Random kind only: cycles per group, or per sample when groups is not
  /// between 1 and n - 1. Set by the engine.
  float factor;
  /// Number of validation cycles. Set by GrpSet.
  std::int32_t cycles;
  /// Samples left out per cycle in the random kind. Set by GrpSet.
  std::int32_t leaveOut;
  /// Weight of each squared prediction error in the PRESS. Set by GrpSet.
  double pressWeight;
};

/// The process-wide plan, valid from an engine's GrpSet call until the next
/// engine call overwrites it. Unguarded: engine calls must not overlap.
extern ValidationPlan validationPlan;

/// Subset kinds of SubSet.
inline constexpr std::int32_t kTrainingSubset = 5;
inline constexpr std::int32_t kTestSubset = 6;

/// GrpSet: plans the validation cycles and orders the samples.
///
///   A          in/out  double, leading dimension n: only the sort column
///                      moves (and, for orderKind 3, column col is first
///                      overwritten with labels(., 1)).
///   labels     in      int32 n x 2.
///   order      in/out  int32 n: the row list, entry i standing beside row
///                      i of A (a permutation of 1..n, or any list of row
///                      numbers: its entries are moved, never used as
///                      indices); on return rearranged with the rows into
///                      ascending (stable) order of the sort column.
///   n          in      number of samples.
///   col        in      orderKind 3: the column that receives the labels and
///                      is sorted.
///   orderKind  in      1 or 2: sort by column sortCol; 3: sort by the labels
///                      (through column col); anything else: A, order and
///                      orderOut are left alone.
///   orderOut   out     int32 n: the row of A at each sorted position (for a
///                      table of all samples, the sample number). A repeated
///                      entry of order does not disturb it: the rows are
///                      carried through the sort themselves.
///   sortCol    in      orderKind 1 or 2: the column sorted.
///   status     out     0; 5 when the work array (int32 n) was not obtained,
///                      and then nothing is planned or ordered.
///
/// Plan, with G = groups: systematic kind: cycles = n and leaveOut = 1 when
/// G < 1, else cycles = min(n, G) and leaveOut = n / cycles (0 when there
/// are no cycles); pressWeight = 1. Random kind: when 0 < G < n, cycles =
/// trunc(G * factor) but at least 2 and leaveOut = trunc((n + G - 1) / G);
/// otherwise cycles = trunc(n * factor) but at least 1 and leaveOut = 1;
/// products and quotients in single precision (values beyond the int32 range
/// saturate, not-a-number counts as 0); pressWeight = n / (cycles * leaveOut).
void GrpSet(double* A, const std::int32_t* labels, std::int32_t* order, const std::int32_t& n,
            const std::int32_t& col, const std::int32_t& orderKind, std::int32_t* orderOut,
            const std::int32_t& sortCol, std::int32_t& status);

/// The work storage of GrpSet for up to n samples (the caller's row list as
/// it was passed). An engine that obtains all its storage before writing
/// anything makes one through MakeWork and passes it to the overload below.
struct GrpSetWork {
  explicit GrpSetWork(std::int32_t n);
  WorkArray<std::int32_t> saved;
};

/// GrpSet on work storage obtained by the caller for at least n samples: the
/// same result, and status always 0.
void GrpSet(double* A, const std::int32_t* labels, std::int32_t* order, const std::int32_t& n,
            const std::int32_t& col, const std::int32_t& orderKind, std::int32_t* orderOut,
            const std::int32_t& sortCol, std::int32_t& status, GrpSetWork& work);

/// PlanCycles: the plan GrpSet makes (cycles, leaveOut, pressWeight, by the
/// rules above), without ordering anything and without storage, so that an
/// engine can size its per-cycle storage from its validation arguments
/// before it obtains any.
///
///   plan  in/out  kind, groups and factor are read; cycles, leaveOut and
///                 pressWeight are written.
///   n     in      number of samples.
void PlanCycles(ValidationPlan& plan, const std::int32_t& n);

/// SubSet: TrnSet for subsetKind 5, TstSet for subsetKind 6, nothing for any
/// other kind. Arguments as there.
void SubSet(const double* A, const std::int32_t* labels, double* W, std::int32_t* wlabels,
            const std::int32_t* order, std::int32_t* flag, const std::int32_t* include,
            const std::int32_t& n, const std::int32_t& p, std::int32_t& nOut, std::int32_t& pOut,
            const std::int32_t& cycle, const std::int32_t& subsetKind);

/// TrnSet: the training subset of cycle g.
///
///   A, labels      in   the data table and labels.
///   W, wlabels     out  W(1..n, 1..p) and wlabels(1..n, 1..2) are zeroed,
///                       then rows 1..nOut receive the training samples.
///   n, p           in   samples and columns.
///   order          in   sample numbers in sorted order; an entry outside
///                       1..n (0, an empty slot) is a position without a
///                       sample and is skipped.
///   flag           out  1 for every sample left out, 0 for every one taken.
///   include        in   only samples with include exactly 1 are trained on,
///                       in both kinds.
///   nOut           out  number of training samples.
///   pOut           -    not written.
///   cycle          in   g, 1..cycles.
///
/// Systematic kind: cycle g leaves out the samples at sorted positions g,
/// g + G, g + 2G, ... (G = cycles) and those not included; the others are
/// copied in ascending sample number.
///
/// Random kind: n - leaveOut samples are drawn one by one with ran3 (seed 0,
/// continuing the process-wide sequence): sample trunc(u * n) + 1, in single
/// precision, drawing again until it is one not yet taken whose include is 1;
/// rows are filled in the order drawn. Three limits are closed here:
///   - a draw of exactly 1.0 names no sample (trunc(u * n) = n); it is
///     rejected and drawn again like a sample already taken, so the index
///     always stays within 1..n;
///   - when fewer than n - leaveOut samples are eligible (include 1), the
///     draw takes all of them and ends: nOut is then the number of eligible
///     samples, less than n - leaveOut, and the caller can tell from nOut;
///   - after 64 n + 1000 rejected draws in a row (which happens by chance with
///     probability about e^-64, but for certain above 2^24 samples, where the
///     single-precision product cannot name odd sample numbers) the draw
///     stops and the rest of the subset is taken in ascending sample number.
void TrnSet(const double* A, const std::int32_t* labels, double* W, std::int32_t* wlabels,
            const std::int32_t& n, const std::int32_t& p, const std::int32_t* order,
            std::int32_t* flag, const std::int32_t* include, std::int32_t& nOut, std::int32_t& pOut,
            const std::int32_t& cycle);

/// DrawTrainingRows: the draw of a random-kind TrnSet alone, recorded
/// instead of copied, so that the draws of all cycles can be made in cycle
/// order on one thread and the subsets formed later, anywhere.
///
///   n        in   number of samples.
///   include  in   as for TrnSet.
///   flag     out  int32, n: as TrnSet leaves it.
///   rows     out  int32, n: rows(1..nOut) = the samples in the order drawn
///                 (the order TrnSet fills its rows in).
///   nOut     out  as for TrnSet.
/// The same ran3 values are consumed as by TrnSet for the same plan.
void DrawTrainingRows(const std::int32_t& n, const std::int32_t* include, std::int32_t* flag,
                      std::int32_t* rows, std::int32_t& nOut);

/// TakeTrainingRows: the training subset a random-kind TrnSet gives for the
/// draw DrawTrainingRows recorded: W, wlabels and flag exactly as TrnSet
/// leaves them, without drawing.
///
///   A, labels, W, wlabels, n, p  as for TrnSet.
///   rows, nRows  in   the recorded draw.
///   flag         out  int32, n: 1 for every sample left out, 0 for every
///                     one taken.
void TakeTrainingRows(const double* A, const std::int32_t* labels, double* W, std::int32_t* wlabels,
                      const std::int32_t& n, const std::int32_t& p, const std::int32_t* rows,
                      const std::int32_t& nRows, std::int32_t* flag);

/// TstSet: the samples left out in the current cycle (flag = 1), copied in
/// ascending sample number into rows 1..nOut of W and wlabels (zeroed over
/// n x p and n x 2 first); pOut = p. This includes every sample excluded from
/// training, which an engine thus predicts in every cycle.
void TstSet(const double* A, const std::int32_t* labels, double* W, std::int32_t* wlabels,
            const std::int32_t& n, const std::int32_t& p, const std::int32_t* order,
            const std::int32_t* flag, std::int32_t& nOut, std::int32_t& pOut);

/// CompactedRows: the sample number of each compacted position, for a table
/// whose first rows hold the included samples in ascending order.
///
///   include    in   int32, n: 1 for an included sample.
///   n          in   number of samples.
///   rows       out  int32, n: rows(c) = the c-th sample whose include is 1,
///                   for c = 1..nIncluded; 0 (no sample) for the rest.
///   nIncluded  out  number of included samples.
void CompactedRows(const std::int32_t* include, const std::int32_t& n, std::int32_t* rows,
                   std::int32_t& nIncluded);

/// PositionsToRows: turns compacted positions into sample numbers in place.
///
///   order  in/out  int32, n: compacted positions (GrpSet's orderOut over a
///                  compacted table); on return order(i) = rows(order(i)), 0
///                  where the position holds no sample (or lies outside
///                  1..n).
///   n      in      number of entries.
///   rows   in      int32, n: the mapping from CompactedRows.
void PositionsToRows(std::int32_t* order, const std::int32_t& n, const std::int32_t* rows);

/// PlanIncluded: the plan over the included samples alone, for an engine that
/// plans over its compacted table and never trains on the other samples.
/// Called after GrpSet and PositionsToRows.
///
///   order      in/out  int32, n: sample numbers in sorted order with empty
///                      slots (0), as PositionsToRows leaves them; on return
///                      the samples fill entries 1..nIncluded in the same
///                      order, and the rest are 0.
///   n          in      number of samples of the table TrnSet reads.
///   nIncluded  in      number of included samples (CompactedRows).
///
/// cycles, leaveOut and pressWeight become what GrpSet plans for nIncluded
/// samples: leave-one-out runs one cycle per included sample, the groups
/// divide the included samples, and no cycle is spent on an empty slot. In
/// the random kind leaveOut then also counts the n - nIncluded samples left
/// out of every cycle, because TrnSet draws n - leaveOut of the n samples:
/// each cycle leaves out the planned number of included samples, and
/// pressWeight stays the weight of their errors. With every sample included
/// nothing changes.
void PlanIncluded(std::int32_t* order, const std::int32_t& n, const std::int32_t& nIncluded);

namespace test_hooks {
/// The run of rejected draws after which random TrnSet takes the rest in
/// sample order; 0 (the default) means 64 n + 1000. Only tests change it.
extern std::int64_t trnSetRejectedDrawLimit;
}  // namespace test_hooks

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_VALIDATION_HPP
