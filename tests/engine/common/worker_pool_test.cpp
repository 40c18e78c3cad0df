#include "engine/common/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using sarstat::engine::ResolveThreads;
using sarstat::engine::ResultWindow;
using sarstat::engine::RunOrdered;
using sarstat::engine::WorkersFor;

// Thread requests every test runs with: one thread, a few, and every
// hardware thread.
const std::int32_t kThreadRequests[] = {1, 2, 3, 0};

TEST(WorkerPool, FinishesEveryTaskOnceInOrderWithItsOwnResult) {
  for (std::int32_t threads : kThreadRequests) {
    SCOPED_TRACE(threads);
    const std::int32_t n = 200;
    std::vector<double> result(n, 0.0);
    std::vector<std::atomic<int>> worked(n);
    std::vector<std::int32_t> order;
    std::atomic<bool> workerInRange{true}, withinWindow{true};
    std::atomic<std::int32_t> finishedCount{0};
    const std::int32_t workers = WorkersFor(n, threads);
    const std::int32_t window = ResultWindow(workers);
    RunOrdered(
        n, threads,
        [&](std::int32_t task, std::int32_t worker) {
          if (worker < 0 || worker >= workers) workerInRange = false;
          // The slot task % window is free: the task a window back is done.
          if (task >= finishedCount.load() + window) withinWindow = false;
          ++worked[task];
          double s = 0.0;
          for (int i = 1; i <= 1000 + task; ++i) s += std::sqrt(0.1 * i);
          result[task] = s;
        },
        [&](std::int32_t task) {
          // The task's result is complete by the time it is finished.
          double s = 0.0;
          for (int i = 1; i <= 1000 + task; ++i) s += std::sqrt(0.1 * i);
          EXPECT_EQ(result[task], s);
          order.push_back(task);
          ++finishedCount;
          return true;
        });
    EXPECT_TRUE(workerInRange);
    EXPECT_TRUE(withinWindow);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(n));
    for (std::int32_t t = 0; t < n; ++t) {
      EXPECT_EQ(order[t], t);
      EXPECT_EQ(worked[t].load(), 1);
    }
  }
}

// A window chosen by the caller bounds how far the workers run ahead: task
// t starts only after task t - window is finished, also when every tenth
// task is slow and the others could run further.
TEST(WorkerPool, AWindowOfTheCallersChoosingBoundsTheTasksAhead) {
  for (const std::int32_t window : {1, 3, 40}) {
    SCOPED_TRACE(window);
    const std::int32_t n = 120, threads = 4;
    std::atomic<std::int32_t> finishedCount{0};
    std::atomic<bool> withinWindow{true};
    RunOrdered(
        n, threads, window,
        [&](std::int32_t task, std::int32_t) {
          if (task - finishedCount.load() >= window) withinWindow = false;
          if (task % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        [&](std::int32_t) {
          ++finishedCount;
          return true;
        });
    EXPECT_TRUE(withinWindow);
    EXPECT_EQ(finishedCount.load(), n);
  }
}

TEST(WorkerPool, FalseFromFinishStopsTheRun) {
  for (std::int32_t threads : kThreadRequests) {
    SCOPED_TRACE(threads);
    const std::int32_t n = 100, stopAt = 7;
    std::atomic<std::int32_t> started{0};
    std::vector<std::int32_t> finished;
    RunOrdered(
        n, threads, [&](std::int32_t, std::int32_t) { ++started; },
        [&](std::int32_t task) {
          finished.push_back(task);
          return task != stopAt;
        });
    ASSERT_EQ(finished.size(), static_cast<std::size_t>(stopAt + 1));
    EXPECT_EQ(finished.back(), stopAt);
    // The running tasks complete, nothing new starts: the workers are at
    // most a result window ahead of the tasks finished.
    EXPECT_LE(started.load(), stopAt + ResultWindow(WorkersFor(n, threads)));
  }
}

TEST(WorkerPool, ExceptionFromWorkReachesTheCallerAfterEarlierTasksFinish) {
  for (std::int32_t threads : kThreadRequests) {
    SCOPED_TRACE(threads);
    const std::int32_t n = 50, failAt = 20;
    std::vector<std::int32_t> finished;
    EXPECT_THROW(RunOrdered(
                     n, threads,
                     [&](std::int32_t task, std::int32_t) {
                       if (task == failAt) throw std::runtime_error("work failed");
                     },
                     [&](std::int32_t task) {
                       finished.push_back(task);
                       return true;
                     }),
                 std::runtime_error);
    // No task at or after the failing one is ever finished.
    for (std::int32_t t : finished) EXPECT_LT(t, failAt);
  }
}

TEST(WorkerPool, ExceptionFromFinishReachesTheCaller) {
  for (std::int32_t threads : kThreadRequests) {
    SCOPED_TRACE(threads);
    std::int32_t calls = 0;
    EXPECT_THROW(RunOrdered(
                     30, threads, [](std::int32_t, std::int32_t) {},
                     [&](std::int32_t task) -> bool {
                       ++calls;
                       if (task == 4) throw std::logic_error("host failed");
                       return true;
                     }),
                 std::logic_error);
    EXPECT_EQ(calls, 5);
  }
}

TEST(WorkerPool, ThreadCounts) {
  EXPECT_GE(ResolveThreads(0), 1);
  EXPECT_EQ(ResolveThreads(-3), ResolveThreads(0));
  EXPECT_EQ(ResolveThreads(5), 5);
  EXPECT_EQ(WorkersFor(0, 8), 1);
  EXPECT_EQ(WorkersFor(1, 8), 1);
  EXPECT_EQ(WorkersFor(3, 8), 3);
  EXPECT_EQ(WorkersFor(100, 2), 2);
  std::int32_t calls = 0;
  RunOrdered(
      0, 4, [&](std::int32_t, std::int32_t) { ++calls; },
      [&](std::int32_t) {
        ++calls;
        return true;
      });
  EXPECT_EQ(calls, 0);
}

}  // namespace
