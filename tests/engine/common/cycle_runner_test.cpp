// RunCycles and CycleTrainingSet: the cycles on threads against the plain
// loop they stand for (progress, draw, fit, accumulate, cycle by cycle),
// rebuilt here from the frame's own TrnSet and DrawTrainingRows.
#include "engine/common/cycle_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/engine_threads.hpp"
#include "engine/common/random.hpp"
#include "engine/common/validation.hpp"
#include "engine/common/worker_pool.hpp"
#include "engine_harness.hpp"

namespace {

using sarstat::engine::CycleDraws;
using sarstat::engine::CyclesEnd;
using sarstat::engine::CycleSlots;
using sarstat::engine::CycleTasks;
using sarstat::engine::CycleTrainingSet;
using sarstat::engine::CycleWorkers;
using sarstat::engine::RunCycles;
using sarstat::engine::validationPlan;

constexpr std::int32_t kN = 11;

// A random plan of `cycles` cycles leaving `leaveOut` samples out.
void RandomPlan(std::int32_t cycles, std::int32_t leaveOut) {
  validationPlan.kind = 2;
  validationPlan.cycles = cycles;
  validationPlan.leaveOut = leaveOut;
  validationPlan.pressWeight = 1.0;
}

// The generator's next value once it has drawn the training subsets of the
// first `cycles` cycles from a fresh start, as the plain loop draws them.
float NextAfterDraws(std::int32_t cycles, const std::vector<std::int32_t>& include) {
  Nmrrst();
  std::vector<std::int32_t> flag(kN), rows(kN);
  for (std::int32_t g = 1; g <= cycles; ++g) {
    std::int32_t nOut = 0;
    sarstat::engine::DrawTrainingRows(kN, include.data(), flag.data(), rows.data(), nOut);
  }
  return Nmrand(0);
}

// Cycles that record where they ran and what was reported in between, fail
// at cycle failAt (0: none) and throw from the host at progress call throwAt.
class Recorder final : public CycleTasks {
 public:
  void Fit(std::int32_t g, std::int32_t /*worker*/, std::int32_t /*slot*/) override {
    const std::lock_guard<std::mutex> lock(mutex);
    if (std::this_thread::get_id() != caller) ++fitsOffCaller;
    fitted.push_back(g);
  }
  bool Accumulate(std::int32_t g, std::int32_t /*slot*/) override {
    if (std::this_thread::get_id() != caller) ++offCaller;
    log += "A" + std::to_string(g) + " ";
    return g != failAt;
  }
  std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<std::int32_t> fitted;
  long fitsOffCaller = 0, offCaller = 0;
  std::string log;
  std::int32_t failAt = 0;
};

// How a run ends, and how many cycles' draws the plain loop has made then.
struct Ending {
  const char* name;
  long stopAt, throwAt;
  std::int32_t failAt;
  CyclesEnd end;
  std::int32_t endCycle, drawn;
};
const Ending kEndings[] = {
    {"completed", 0, 0, 0, CyclesEnd::kCompleted, 8, 7},
    {"stop at the first call", 1, 0, 0, CyclesEnd::kStopped, 1, 0},
    {"stop at call 4", 4, 0, 0, CyclesEnd::kStopped, 4, 3},
    {"stop at the last call", 7, 0, 0, CyclesEnd::kStopped, 7, 6},
    {"cycle 1 fails", 0, 0, 1, CyclesEnd::kFailed, 1, 1},
    {"cycle 5 fails", 0, 0, 5, CyclesEnd::kFailed, 5, 5},
    {"host throws at call 1", 0, 1, 0, CyclesEnd::kCompleted, 0, 0},
    {"host throws at call 6", 0, 6, 0, CyclesEnd::kCompleted, 0, 5},
};

// Every ending on one and on several threads: the progress calls and the
// accumulation interleave as in the plain loop, on the calling thread; the
// fits run on workers; the generator is left where the loop leaves it.
TEST(RunCycles, EndsLikeThePlainLoopWithTheGeneratorWhereItLeavesIt) {
  const std::vector<std::int32_t> include = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
  for (const Ending& e : kEndings) {
    for (const std::int32_t threads : {1, 2, 3, 0}) {
      SCOPED_TRACE(std::string(e.name) + ", threads " + std::to_string(threads));
      const std::int32_t resolved = sarstat::engine::ResolveThreads(threads);
      RandomPlan(7, 3);
      CycleDraws draws(kN, 2, 7);
      Recorder tasks;
      tasks.failAt = e.failAt;
      sarstat_test::ProgressHost host;
      host.fake.stopAtCall = e.stopAt;
      sarstat_test::FakeProgress* fake = &host.fake;
      Recorder* rec = &tasks;
      const long throwAt = e.throwAt;
      host.fake.onReport = [fake, rec, throwAt](const sarstat_test::ProgressCall&) {
        const long call = static_cast<long>(fake->calls.size());
        if (std::this_thread::get_id() != rec->caller) ++rec->offCaller;
        rec->log += "P" + std::to_string(call) + " ";
        if (call == throwAt) throw sarstat_test::HostFailure{call};
      };
      Nmrrst();
      std::int32_t goOn = -1, status = -1, endCycle = -1;
      CyclesEnd end = CyclesEnd::kCompleted;
      bool thrown = false;
      try {
        end = RunCycles(resolved, CycleSlots(7, resolved, 8), kN, include.data(), draws,
                        host.handle(), goOn, status, tasks, endCycle);
      } catch (const sarstat_test::HostFailure& f) {
        thrown = f.atCall == e.throwAt;
      }
      const float next = Nmrand(0);
      const float expected = NextAfterDraws(e.drawn, include);
      EXPECT_EQ(std::memcmp(&next, &expected, sizeof next), 0) << "generator";
      EXPECT_EQ(thrown, e.throwAt != 0);
      if (e.throwAt == 0) {
        EXPECT_EQ(end, e.end);
        EXPECT_EQ(endCycle, e.endCycle);
        EXPECT_EQ(status, e.stopAt != 0 ? 999 : -1);
      }
      // The plain loop's log: P1 A1 P2 A2 ... up to where it ended.
      std::string want;
      for (std::int32_t g = 1; g <= 7; ++g) {
        want += "P" + std::to_string(g) + " ";
        if (g == e.stopAt || g == e.throwAt) break;
        want += "A" + std::to_string(g) + " ";
        if (g == e.failAt) break;
      }
      EXPECT_EQ(tasks.log, want);
      EXPECT_EQ(tasks.offCaller, 0) << "progress or accumulation off the calling thread";
      if (resolved > 1 && e.stopAt != 1 && e.throwAt != 1) {
        EXPECT_EQ(tasks.fitsOffCaller, static_cast<long>(tasks.fitted.size()));
      }
    }
  }
}

// The subsets formed from the recorded draws are TrnSet's, bit for bit, for
// every cycle, whatever cycles are formed first; the systematic kind is
// TrnSet's by construction and checked alike.
TEST(CycleTrainingSet, GivesTrnSetsSubsetsFromTheRecordedDraws) {
  const std::int32_t p = 2;
  std::vector<double> A(static_cast<std::size_t>(kN) * p);
  std::vector<std::int32_t> labels(static_cast<std::size_t>(kN) * 2), order(kN);
  for (std::int32_t i = 0; i < kN; ++i) {
    A[i] = 0.1 * (i + 1) / 3.0;
    A[kN + i] = 1.0 / (i + 2);
    labels[i] = 200 + i;
    order[i] = kN - i;
  }
  const struct {
    std::int32_t kind, cycles, leaveOut;
    std::vector<std::int32_t> include;
  } cases[] = {
      {2, 6, 3, std::vector<std::int32_t>(kN, 1)},
      {2, 9, 1, {1, 1, 0, 1, 1, 1, 1, 2, 1, 1, 1}},
      {2, 4, 9, std::vector<std::int32_t>(kN, 1)},  // fewer eligible than wanted: none left out
      {1, 4, 2, {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", leave out " + std::to_string(c.leaveOut));
    validationPlan.kind = c.kind;
    validationPlan.cycles = c.cycles;
    validationPlan.leaveOut = c.leaveOut;
    validationPlan.pressWeight = 1.0;
    const std::size_t table = static_cast<std::size_t>(kN) * p;
    std::vector<std::vector<double>> W(c.cycles, std::vector<double>(table, -1.0));
    std::vector<std::vector<std::int32_t>> WL(c.cycles, std::vector<std::int32_t>(2 * kN, -1)),
        F(c.cycles, std::vector<std::int32_t>(kN, -1));
    std::vector<std::int32_t> nOut(c.cycles);
    Nmrrst();
    for (std::int32_t g = 1; g <= c.cycles; ++g) {
      std::int32_t pOut = 0;
      sarstat::engine::TrnSet(A.data(), labels.data(), W[g - 1].data(), WL[g - 1].data(), kN, p,
                              order.data(), F[g - 1].data(), c.include.data(), nOut[g - 1], pOut,
                              g);
    }
    // The draws, recorded by a run whose cycles fit nothing.
    struct None final : CycleTasks {
      void Fit(std::int32_t, std::int32_t, std::int32_t) override {}
      bool Accumulate(std::int32_t, std::int32_t) override { return true; }
    } none;
    CycleDraws draws(kN, c.kind, c.cycles);
    std::int32_t goOn = -1, status = -1, endCycle = 0;
    Nmrrst();
    ASSERT_EQ(RunCycles(1, 1, kN, c.include.data(), draws, 0, goOn, status, none, endCycle),
              CyclesEnd::kCompleted);
    for (std::int32_t g = c.cycles; g >= 1; --g) {
      std::vector<double> w(table, -2.0);
      std::vector<std::int32_t> wl(2 * kN, -2), flag(kN, -2);
      std::int32_t n = -1;
      CycleTrainingSet(draws, A.data(), labels.data(), w.data(), wl.data(), kN, p, order.data(),
                       flag.data(), c.include.data(), n, g);
      EXPECT_EQ(n, nOut[g - 1]) << "cycle " << g;
      EXPECT_EQ(std::memcmp(w.data(), W[g - 1].data(), table * sizeof(double)), 0) << g;
      EXPECT_EQ(wl, WL[g - 1]) << "cycle " << g;
      EXPECT_EQ(flag, F[g - 1]) << "cycle " << g;
    }
  }
}

// The storage an engine obtains covers the workers of the run, and the
// slots as many cycles ahead as a memory budget allows, within bounds.
TEST(CycleWorkers, CoverTheWorkersAndTheSlotsTheBudgetAllows) {
  const std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    std::int32_t cycles, threads;
    std::size_t slotBytes;
    std::int32_t workers, slots;
  } cases[] = {
      {0, 4, 8, 1, 1},              // no cycle: one worker, one slot
      {1, 4, 8, 1, 1},              // one cycle
      {10, 1, 8, 1, 1},             // one thread
      {3, 8, 8, 3, 3},              // never more slots than cycles
      {500, 4, 8, 4, 256},          // small results: 64 a worker
      {5000, 4, kMiB, 4, 64},       // 64 MiB of 1 MiB slots
      {5000, 4, 64 * kMiB, 4, 16},  // large results: still 4 a worker
      {5000, 4, 0, 4, 256},         // a size of 0 counts as 1 byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cycles) + " cycles, " + std::to_string(c.threads) + " threads");
    EXPECT_EQ(CycleWorkers(c.cycles, c.threads), c.workers);
    EXPECT_EQ(CycleSlots(c.cycles, c.threads, c.slotBytes), c.slots);
  }
}

// The thread setting: SetEngineThreads wins over the environment; 0 or less
// means every hardware thread; requests are capped; SARSTAT_THREADS is a
// plain decimal count, anything else leaves the engines on one thread.
TEST(EngineThreads, FollowTheSettingAndTheEnvironmentsRules) {
  using sarstat::engine::EngineThreads;
  using sarstat::engine::kMaxEngineThreads;
  using sarstat::engine::ThreadsFromEnvironment;
  const std::int32_t all = std::min(sarstat::engine::HardwareThreads(), kMaxEngineThreads);
  const struct {
    std::int32_t set, want;
  } settings[] = {{1, 1}, {3, 3}, {0, all}, {-5, all}, {5000, kMaxEngineThreads}};
  for (const auto& c : settings) {
    SetEngineThreads(c.set);
    EXPECT_EQ(EngineThreads(), c.want) << c.set;
  }
  SetEngineThreads(1);
  const struct {
    const char* value;
    std::int32_t want;
  } values[] = {{nullptr, 1},
                {"", 1},
                {"4", 4},
                {"0", all},
                {"-2", 1},
                {"3x", 1},
                {"x3", 1},
                {"2.5", 1},
                {"99999999999", kMaxEngineThreads},
                {"99999999999999999999", 1},
                {"5000", kMaxEngineThreads}};
  for (const auto& c : values) {
    EXPECT_EQ(ThreadsFromEnvironment(c.value), c.want) << (c.value ? c.value : "null");
  }
}

}  // namespace
