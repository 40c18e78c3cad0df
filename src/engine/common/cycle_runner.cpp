// CycleWorkers, CycleSlots, CycleDraws, CycleTrainingSet and RunCycles.
#include "engine/common/cycle_runner.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/common/matrix_view.hpp"
#include "engine/common/progress_step.hpp"
#include "engine/common/random.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/worker_pool.hpp"

namespace sarstat::engine {

std::int32_t CycleWorkers(std::int32_t cycles, std::int32_t threads) {
  return WorkersFor(cycles, threads);
}

std::int32_t CycleSlots(std::int32_t cycles, std::int32_t threads, std::size_t slotBytes) {
  const std::int32_t workers = WorkersFor(cycles, threads);
  if (workers <= 1) return 1;
  constexpr std::size_t kBudget = std::size_t{64} << 20;
  const std::size_t fit = kBudget / std::max<std::size_t>(slotBytes, 1);
  const auto perWorker = [&](std::size_t k) { return k * static_cast<std::size_t>(workers); };
  const std::size_t slots = std::clamp(fit, perWorker(4), perWorker(64));
  return static_cast<std::int32_t>(std::min(slots, static_cast<std::size_t>(cycles)));
}

CycleDraws::CycleDraws(std::int32_t n, std::int32_t kind, std::int32_t cycles)
    : capacity(kind == 1 ? 0 : cycles),
      rows(Extent(n, capacity)),
      counts(Extent(capacity)),
      flag(Extent(n)) {}

void CycleTrainingSet(const CycleDraws& draws, const double* A, const std::int32_t* labels,
                      double* W, std::int32_t* wlabels, const std::int32_t& n,
                      const std::int32_t& p, const std::int32_t* order, std::int32_t* flag,
                      const std::int32_t* include, std::int32_t& nOut, const std::int32_t& cycle) {
  if (validationPlan.kind == 1) {
    // The systematic subsets follow from the plan alone: TrnSet draws nothing.
    std::int32_t pOut = 0;
    TrnSet(A, labels, W, wlabels, n, p, order, flag, include, nOut, pOut, cycle);
    return;
  }
  const std::int32_t* rows = draws.rows.data() + static_cast<std::size_t>(cycle - 1) * n;
  nOut = draws.counts[static_cast<std::size_t>(cycle - 1)];
  TakeTrainingRows(A, labels, W, wlabels, n, p, rows, nOut, flag);
}

namespace {

// One run: the draws made ahead and taking them back, and the two calls the
// pool makes.
class CycleRun {
 public:
  CycleRun(const std::int32_t& n, const std::int32_t* include, CycleDraws& draws,
           const std::intptr_t& progress, std::int32_t& goOn, std::int32_t& status,
           CycleTasks& tasks, std::int32_t window)
      : n_(n),
        include_(include),
        draws_(draws),
        progress_(progress),
        goOn_(goOn),
        status_(status),
        tasks_(tasks),
        cycles_(validationPlan.cycles),
        window_(window),
        random_(validationPlan.kind != 1) {}

  // Every cycle's training draw, in cycle order, from the generator's state
  // now (kept, to take the draws back).
  void DrawAll() {
    if (!random_) return;
    before_ = SaveRandomState();
    Draw(cycles_);
  }

  // The generator as a plain loop leaves it after the draws of the first
  // `cycles` cycles.
  void KeepDraws(std::int32_t cycles) {
    if (!random_ || cycles == cycles_) return;
    RestoreRandomState(before_);
    Draw(cycles);
  }

  bool Report(std::int32_t g) {
    reporting_ = g;
    return ProgressStep(kMinorStep, progress_, g, cycles_, goOn_, status_);
  }

  void Fit(std::int32_t task, std::int32_t worker) { tasks_.Fit(task + 1, worker, task % window_); }

  // Cycle g = task + 1 accumulated, then the progress call of the next.
  bool Finish(std::int32_t task) {
    const std::int32_t g = task + 1;
    if (!tasks_.Accumulate(g, task % window_)) {
      end_ = CyclesEnd::kFailed;
      endCycle_ = g;
      return false;
    }
    if (g < cycles_ && !Report(g + 1)) {
      end_ = CyclesEnd::kStopped;
      endCycle_ = g + 1;
      return false;
    }
    return true;
  }

  std::int32_t cycles() const { return cycles_; }
  std::int32_t reporting() const { return reporting_; }
  CyclesEnd end() const { return end_; }
  std::int32_t endCycle() const { return endCycle_; }

 private:
  void Draw(std::int32_t cycles) {
    VectorView<std::int32_t> counts = draws_.counts.vec();
    for (std::int32_t g = 1; g <= cycles; ++g) {
      std::int32_t* rows = draws_.rows.data() + static_cast<std::size_t>(g - 1) * n_;
      DrawTrainingRows(n_, include_, draws_.flag.data(), rows, counts(g));
    }
  }

  const std::int32_t& n_;
  const std::int32_t* include_;
  CycleDraws& draws_;
  const std::intptr_t& progress_;
  std::int32_t& goOn_;
  std::int32_t& status_;
  CycleTasks& tasks_;
  const std::int32_t cycles_;
  const std::int32_t window_;
  const bool random_;
  RandomState before_{};
  std::int32_t reporting_ = 0;
  CyclesEnd end_ = CyclesEnd::kCompleted;
  std::int32_t endCycle_ = 0;
};

}  // namespace

CyclesEnd RunCycles(const std::int32_t& threads, const std::int32_t& slots, const std::int32_t& n,
                    const std::int32_t* include, CycleDraws& draws, const std::intptr_t& progress,
                    std::int32_t& goOn, std::int32_t& status, CycleTasks& tasks,
                    std::int32_t& endCycle) {
  const std::int32_t cycles = validationPlan.cycles;
  endCycle = cycles + 1;
  if (cycles < 1) return CyclesEnd::kCompleted;
  CycleRun run(n, include, draws, progress, goOn, status, tasks, std::max(slots, 1));
  run.DrawAll();
  try {
    if (!run.Report(1)) {
      run.KeepDraws(0);
      endCycle = 1;
      return CyclesEnd::kStopped;
    }
    // The lambdas hold one pointer each, so that making the pool's function
    // objects allocates nothing.
    CycleRun* r = &run;
    RunOrdered(
        cycles, threads, std::max(slots, 1),
        [r](std::int32_t task, std::int32_t worker) { r->Fit(task, worker); },
        [r](std::int32_t task) { return r->Finish(task); });
  } catch (...) {
    // The host's progress interface threw at cycle reporting(): the loop
    // would have drawn the cycles before it.
    run.KeepDraws(run.reporting() - 1);
    throw;
  }
  switch (run.end()) {
    case CyclesEnd::kFailed: run.KeepDraws(run.endCycle()); break;
    case CyclesEnd::kStopped: run.KeepDraws(run.endCycle() - 1); break;
    case CyclesEnd::kCompleted: break;
  }
  if (run.end() != CyclesEnd::kCompleted) endCycle = run.endCycle();
  return run.end();
}

}  // namespace sarstat::engine
