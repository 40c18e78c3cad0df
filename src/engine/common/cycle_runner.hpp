// The validation cycles of an engine on several threads, with the results
// of one thread, bit for bit.
//
// The cycles of MulReg, PlsAnl and DisAnl are independent once the plan and
// the random draws are fixed. An engine runs them in three parts:
//   - before it writes anything, it obtains a CycleDraws for the plan, one set
//     of cycle storage per worker (CycleWorkers) and one set of per-cycle
//     results per slot (CycleSlots), all through its one MakeWork;
//   - RunCycles draws every cycle's training subset of the random kind in
//     cycle order on the calling thread (so the process-wide generator moves
//     exactly as in a run of one thread), then runs fit(g, worker, slot) for
//     the cycles on the workers, each cycle forming its subsets with
//     CycleTrainingSet and TstSet into its worker's storage and leaving its
//     results in its slot;
//   - accumulate(g, slot) adds cycle g's results to the engine's sums, in
//     cycle order, on the calling thread, which also reports the progress.
//
//   const std::int32_t threads = EngineThreads();
//   const std::int32_t slots = CycleSlots(cycles, threads, bytesPerSlot);
//   auto work = MakeWork<Work>(status, n, p, CycleWorkers(cycles, threads), slots);
//   ...
//   switch (RunCycles(threads, slots, n, include, work->draws, progress, goOn,
//                     status, tasks, endCycle)) { ... }
//
// What the caller sees is that of the plain loop
//   for g = 1..cycles: progress(g) or stop; training subset; fit; predict;
//                      accumulate or end
// in every respect: the progress call for cycle g is made once cycles
// 1..g-1 are accumulated, and only on the calling thread; a stop or a failed
// cycle ends the call with the sums of the cycles accumulated before; the
// generator is left where the loop would have left it (the draws made ahead
// are taken back); an exception from the host's progress interface passes
// through once every worker has ended. fit must not touch anything the
// caller sees, nor anything another cycle writes, nor allocate.
#ifndef SARSTAT_ENGINE_COMMON_CYCLE_RUNNER_HPP
#define SARSTAT_ENGINE_COMMON_CYCLE_RUNNER_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

/// How many sets of cycle storage an engine obtains for up to `cycles`
/// cycles on `threads` threads (at least 1).
std::int32_t CycleWorkers(std::int32_t cycles, std::int32_t threads);

/// How many sets of per-cycle results, of about slotBytes each, it obtains
/// for them (at least 1): the workers run ahead of the accumulation by that
/// many cycles, cycle g's results in slot (g - 1) mod slots. One for one
/// worker; else as many as 64 MiB hold, but at least 4 and at most 64 per
/// worker, and never more than there are cycles. The more, the less a slow
/// cycle (or a worker the system has descheduled) holds the others up.
std::int32_t CycleSlots(std::int32_t cycles, std::int32_t threads, std::size_t slotBytes);

/// `count` sets of one kind of work storage, each built from the same
/// arguments: a worker's cycle storage, or a slot's results. Built inside an
/// engine's MakeWork, so that a failure gives status 5 and frees the sets
/// already built.
template <class T>
class WorkSets {
 public:
  template <class... Args>
  explicit WorkSets(std::int32_t count, const Args&... args) {
    sets_.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (std::int32_t i = 0; i < count; ++i) sets_.emplace_back(args...);
  }
  /// Set i, 0-based.
  T& operator[](std::int32_t i) noexcept { return sets_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<T> sets_;
};

/// The training subsets of the random kind, drawn ahead for every cycle.
struct CycleDraws {
  /// For up to `cycles` cycles over n samples of a plan of the given kind;
  /// only the random kind (kind != 1) holds anything but a flag array.
  CycleDraws(std::int32_t n, std::int32_t kind, std::int32_t cycles);
  std::int32_t capacity;           ///< cycles the table holds
  WorkArray<std::int32_t> rows;    ///< n x capacity: column g, cycle g's draw
  WorkArray<std::int32_t> counts;  ///< capacity: the length of each draw
  WorkArray<std::int32_t> flag;    ///< n: the draw's flags, scratch
};

/// CycleTrainingSet: what SubSet kind 5 gives for cycle g in a run of one
/// thread, formed from the plan (systematic kind) or from the draw recorded
/// by RunCycles (random kind), without drawing: safe on any thread while the
/// plan stands. Arguments as for TrnSet, with the draws in addition.
void CycleTrainingSet(const CycleDraws& draws, const double* A, const std::int32_t* labels,
                      double* W, std::int32_t* wlabels, const std::int32_t& n,
                      const std::int32_t& p, const std::int32_t* order, std::int32_t* flag,
                      const std::int32_t* include, std::int32_t& nOut, const std::int32_t& cycle);

/// The engine's part of the cycles: fit on a worker, accumulate in order.
class CycleTasks {
 public:
  /// Fits and predicts cycle g (1-based) on the storage of `worker`, leaving
  /// what accumulate needs in result slot `slot`.
  virtual void Fit(std::int32_t g, std::int32_t worker, std::int32_t slot) = 0;
  /// Adds cycle g's results from slot `slot`; false when the cycle failed
  /// and the cycles end with it.
  virtual bool Accumulate(std::int32_t g, std::int32_t slot) = 0;

 protected:
  ~CycleTasks() = default;
};

/// How the cycles ended.
enum class CyclesEnd {
  kCompleted,  ///< every cycle was accumulated
  kFailed,     ///< Accumulate said a cycle failed; the later ones were not accumulated
  kStopped,    ///< the host stopped the run (status 999), or the progress
               ///< adapter ran out of storage (status 5)
};

/// RunCycles: the validationPlan.cycles planned cycles.
///
///   threads   in      the engine's thread setting, as it sized its storage
///                     (CycleWorkers for at least these cycles).
///   slots     in      the result slots it obtained (at least 1).
///   n         in      samples of the table TrnSet reads.
///   include   in      int32, n: as for TrnSet.
///   draws     work    made for n samples, the plan's kind and at least its
///                     cycles.
///   progress, goOn, status
///             in/out  as for ProgressStep; status is written only when the
///                     run is stopped.
///   tasks     in      the engine's fit and accumulation.
///   endCycle  out     the cycle at which the run ended: the failed cycle, the
///                     cycle whose progress call stopped it, or cycles + 1.
CyclesEnd RunCycles(const std::int32_t& threads, const std::int32_t& slots, const std::int32_t& n,
                    const std::int32_t* include, CycleDraws& draws, const std::intptr_t& progress,
                    std::int32_t& goOn, std::int32_t& status, CycleTasks& tasks,
                    std::int32_t& endCycle);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_CYCLE_RUNNER_HPP
