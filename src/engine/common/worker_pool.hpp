// Work spread over threads, finished in order on the calling thread.
//
// RunOrdered runs work(task, worker) for the tasks 0..n-1 on a set of worker
// threads started for the call, and calls finish(task) on the calling thread
// for every task in task order, each once its work has returned. That is the
// shape of a validation run: the cycles are independent once they are
// planned, but their sums, the progress report and the cancel answer must
// happen in cycle order on the host's thread, so that the results are the
// same bits whatever the number of threads.
//
//   RunOrdered(cycles, threads,
//              [&](std::int32_t c, std::int32_t w) { Fit(c, storage[w]); },
//              [&](std::int32_t c) { Accumulate(c); return Report(c); });
//
// - worker numbers run over 0..workers-1, so each worker can own its scratch
//   storage (obtained before the call);
// - the workers run ahead of finish by at most a window of tasks: task t
//   starts only once task t - window has been finished, so a task's results
//   can be kept in slot t % window of storage obtained for window tasks
//   (window = ResultWindow(workers)) until finish has consumed them;
// - with one thread (or one task) everything runs on the calling thread,
//   work(c, 0) then finish(c), c = 0, 1, ...; no thread is started;
// - finish returning false stops the run: no task starts after that, the
//   running ones complete, and RunOrdered returns once every worker has ended;
// - an exception from work or finish ends the run the same way and is
//   rethrown on the calling thread once every worker has ended;
// - a thread that cannot be started leaves the run to the threads that could
//   (the calling thread alone if none), so the results never depend on it.
//
// The pool holds no process-wide state: concurrent calls are independent.
#ifndef SARSTAT_ENGINE_COMMON_WORKER_POOL_HPP
#define SARSTAT_ENGINE_COMMON_WORKER_POOL_HPP

#include <cstdint>
#include <functional>

namespace sarstat::engine {

/// The threads the machine offers (at least 1).
std::int32_t HardwareThreads();

/// The number of worker threads a request gives: 0 or less means every
/// hardware thread; the result is at least 1.
std::int32_t ResolveThreads(std::int32_t requested);

/// Runs work for tasks 0..n-1 on up to `threads` threads (resolved with
/// ResolveThreads and capped at n) and finish for each in order on the calling
/// thread, as the file comment describes. n <= 0 does nothing.
void RunOrdered(std::int32_t n, std::int32_t threads,
                const std::function<void(std::int32_t task, std::int32_t worker)>& work,
                const std::function<bool(std::int32_t task)>& finish);

/// RunOrdered with a window of the caller's choosing: a task starts only once
/// the task `window` places before it has been finished (window < 1 counts
/// as 1), so that a caller holding results for more tasks than
/// ResultWindow(workers) lets the workers run further ahead (a task that is
/// slow, or a worker the system has descheduled, then holds the others up
/// less).
void RunOrdered(std::int32_t n, std::int32_t threads, std::int32_t window,
                const std::function<void(std::int32_t task, std::int32_t worker)>& work,
                const std::function<bool(std::int32_t task)>& finish);

/// The number of workers RunOrdered uses for n tasks and a thread request, so
/// that callers obtain one set of work storage per worker beforehand.
std::int32_t WorkersFor(std::int32_t n, std::int32_t threads);

/// How many tasks' results are held at once for a number of workers: the
/// slots a caller obtains for them (task t uses slot t % window).
std::int32_t ResultWindow(std::int32_t workers);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_WORKER_POOL_HPP
