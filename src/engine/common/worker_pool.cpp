#include "engine/common/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace sarstat::engine {

std::int32_t HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<std::int32_t>(std::min(n, 1024u));
}

std::int32_t ResolveThreads(std::int32_t requested) {
  return requested <= 0 ? HardwareThreads() : requested;
}

std::int32_t WorkersFor(std::int32_t n, std::int32_t threads) {
  if (n <= 1) return 1;
  return std::min(n, ResolveThreads(threads));
}

std::int32_t ResultWindow(std::int32_t workers) {
  // Room for each worker to run a few tasks ahead while the caller is not
  // scheduled (a loaded machine), without holding results for many more.
  return workers <= 1 ? 1 : 4 * workers;
}

namespace {

// What the workers and the calling thread share during one run.
class OrderedRun {
 public:
  OrderedRun(std::int32_t n, std::int32_t window,
             const std::function<void(std::int32_t, std::int32_t)>& work)
      : done_(static_cast<std::size_t>(n), 0), n_(n), window_(window), work_(work) {}

  // A worker's loop: take the next task until none is left or the run stops.
  // The threads wake each other only when one waits for what the other did:
  // the caller for the task it is to finish next, a worker for room in the
  // window; with tasks of a few microseconds a wake-up per task would cost
  // more than the tasks.
  void Work(std::int32_t worker) {
    while (!stop_.load(std::memory_order_acquire)) {
      const std::int32_t task = next_.fetch_add(1, std::memory_order_relaxed);
      if (task >= n_) return;
      {
        // Wait for room in the result window, or for the end of the run.
        std::unique_lock<std::mutex> lock(mutex_);
        if (!(task < finished_ + window_ || stop_.load(std::memory_order_acquire))) {
          ++roomWaiters_;
          room_.wait(lock, [&] {
            return task < finished_ + window_ || stop_.load(std::memory_order_acquire);
          });
          --roomWaiters_;
        }
      }
      if (stop_.load(std::memory_order_acquire)) return;
      try {
        work_(task, worker);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      bool awaited = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[static_cast<std::size_t>(task)] = 1;
        awaited = task == awaited_;
      }
      if (awaited) ready_.notify_one();
    }
  }

  // Waits until task's work has returned; false when the run failed first.
  bool Await(std::int32_t task) {
    std::unique_lock<std::mutex> lock(mutex_);
    awaited_ = task;
    ready_.wait(lock, [&] { return done_[static_cast<std::size_t>(task)] != 0 || error_; });
    awaited_ = -1;
    return done_[static_cast<std::size_t>(task)] != 0;
  }

  // Records that finish has consumed one more task, making room for another.
  void Finished() {
    bool waiting = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++finished_;
      waiting = roomWaiters_ > 0;
    }
    if (waiting) room_.notify_all();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true, std::memory_order_release);
    }
    room_.notify_all();
  }

  void Fail(std::exception_ptr e) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = e;
    }
    Stop();
    ready_.notify_all();
  }

  std::exception_ptr Error() {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;  // a task's work returned, or the run failed
  std::condition_variable room_;   // the window moved, or the run stopped
  std::vector<char> done_;
  std::exception_ptr error_;
  std::atomic<std::int32_t> next_{0};
  std::atomic<bool> stop_{false};
  std::int32_t finished_ = 0;     // tasks consumed by finish, under mutex_
  std::int32_t awaited_ = -1;     // the task the caller waits for, under mutex_
  std::int32_t roomWaiters_ = 0;  // workers waiting for room, under mutex_
  const std::int32_t n_;
  const std::int32_t window_;
  const std::function<void(std::int32_t, std::int32_t)>& work_;
};

}  // namespace

void RunOrdered(std::int32_t n, std::int32_t threads,
                const std::function<void(std::int32_t task, std::int32_t worker)>& work,
                const std::function<bool(std::int32_t task)>& finish) {
  RunOrdered(n, threads, ResultWindow(WorkersFor(n, threads)), work, finish);
}

void RunOrdered(std::int32_t n, std::int32_t threads, std::int32_t window,
                const std::function<void(std::int32_t task, std::int32_t worker)>& work,
                const std::function<bool(std::int32_t task)>& finish) {
  if (n <= 0) return;
  const std::int32_t workers = WorkersFor(n, threads);
  if (workers == 1) {
    for (std::int32_t task = 0; task < n; ++task) {
      work(task, 0);
      if (!finish(task)) return;
    }
    return;
  }

  // The run's shared state; without storage for it the calling thread does
  // the work alone, as below.
  std::optional<OrderedRun> shared;
  try {
    shared.emplace(n, std::max(window, 1), work);
  } catch (const std::bad_alloc&) {
  }
  std::vector<std::thread> pool;
  if (shared) {
    OrderedRun& run = *shared;
    try {
      pool.reserve(static_cast<std::size_t>(workers));
      for (std::int32_t w = 0; w < workers; ++w) pool.emplace_back([&run, w] { run.Work(w); });
    } catch (...) {
      // Fewer threads than asked: the ones started share the tasks.
    }
  }
  if (pool.empty()) {
    // Not one thread could start: the calling thread does the work itself,
    // with worker number 0 as in a one-thread run.
    for (std::int32_t task = 0; task < n; ++task) {
      work(task, 0);
      if (!finish(task)) return;
    }
    return;
  }

  OrderedRun& run = *shared;
  const auto join = [&] {
    run.Stop();
    for (std::thread& t : pool) t.join();
  };
  try {
    for (std::int32_t task = 0; task < n; ++task) {
      if (!run.Await(task)) break;
      if (!finish(task)) break;
      run.Finished();
    }
  } catch (...) {
    join();
    throw;
  }
  join();
  if (std::exception_ptr e = run.Error()) std::rethrow_exception(e);
}

}  // namespace sarstat::engine
