// The shared harness of the engine tests: what every engine routine owes its
// caller when storage runs out, when the host stops it, and when the host's
// progress interface throws.
//
// Each check takes three callables, so that every run starts from fresh
// outputs:
//   fresh()                      makes the outputs of one call (any type),
//                                filled with values the engine never writes;
//   run(outputs)                 makes the call and returns its status (the
//                                progress checks pass a handle and a continue
//                                flag as well, see below);
//   unwritten(outputs, k) etc.   checks, with EXPECT_*, what the Part says a
//                                failure or a cancel leaves in the outputs.
//
//   ExpectStatusFiveAtEveryAllocation(
//       [&] { return PcaResult(n, p); },
//       [&](PcaResult& r) { Call(x, n, p, r); return r.status; },
//       [&](const PcaResult& r, long k) { EXPECT_TRUE(AllUnset(r.scores)) << k; });
//
// Nothing leaked is checked directly, by counting the blocks alive before and
// after each call (alloc_failure.hpp), besides the sanitizer's leak report at
// exit. Link sarstat_alloc_hook into a suite that uses the harness.
//
// The engines that spread their validation cycles over threads owe the same
// bits on any number of threads: ExpectSameBitsOnEveryThreadCount compares
// whole runs and stops at every cycle, and
// ExpectStatusFiveOrSameBitsAtEveryAllocation the allocation failures of a
// run on several threads. Both take image(outputs), which returns the bytes
// of every output (BitImage builds it), so that a difference in the last bit
// of any output fails.
#ifndef SARSTAT_TESTS_ENGINE_HARNESS_HPP
#define SARSTAT_TESTS_ENGINE_HARNESS_HPP

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "alloc_failure.hpp"
#include "fake_progress.hpp"
#include "sarstat/engines.h"
#include "sarstat/foundation/progress.hpp"
#include "sarstat/foundation/tev_result.hpp"

namespace sarstat_test {

/// A host with a progress monitor: a recording FakeProgress attached to a
/// ProgressMonitor, whose address is the engine's progress handle.
struct ProgressHost {
  ProgressHost() { Attach(monitor, fake); }
  ProgressHost(const ProgressHost&) = delete;
  ProgressHost& operator=(const ProgressHost&) = delete;

  std::intptr_t handle() const { return reinterpret_cast<std::intptr_t>(&monitor); }
  long calls() const { return static_cast<long>(fake.calls.size()); }

  FakeProgress fake;  // declared first: it outlives the monitor's reference
  ProgressMonitor monitor;
};

/// What a host's progress interface throws in these tests.
struct HostFailure {
  long atCall;
};

/// Runs the call once counting its allocations (it must succeed in the sense
/// that it does not report 5, and it must allocate), then once for every k
/// with the k-th allocation refused: each such call must report status 5,
/// must have met the refusal, must leave no block allocated, and its outputs
/// must pass unwritten(outputs, k). Returns the number of allocations.
template <class Fresh, class Run, class Unwritten>
long ExpectStatusFiveAtEveryAllocation(Fresh fresh, Run run, Unwritten unwritten) {
  long count = 0;
  {
    auto outputs = fresh();
    std::int32_t status = -1;
    count = CountAllocations([&] { status = run(outputs); });
    EXPECT_NE(status, 5) << "the call fails without any refusal";
  }
  EXPECT_GT(count, 0) << "the call allocates nothing: no failure to inject";
  for (long k = 1; k <= count; ++k) {
    auto outputs = fresh();
    const long before = LiveBlocks();
    std::int32_t status = -1;
    bool refused = false;
    {
      AllocationScope fail(k);
      status = run(outputs);
      refused = fail.Failed();
    }
    EXPECT_EQ(LiveBlocks(), before) << "blocks leaked when allocation " << k << " failed";
    EXPECT_TRUE(refused) << "allocation " << k << " was never made";
    EXPECT_EQ(status, 5) << "allocation " << k;
    unwritten(outputs, k);
  }
  return count;
}

/// The number of progress calls an uncancelled run makes.
template <class Fresh, class Run>
long CountProgressCalls(Fresh& fresh, Run& run) {
  auto outputs = fresh();
  ProgressHost host;
  std::int32_t goOn = -1;
  const std::int32_t status = run(outputs, host.handle(), goOn);
  EXPECT_NE(status, 999) << "the host never asked to stop";
  EXPECT_EQ(goOn, 1);
  return host.calls();
}

/// Runs the call once with a host that always goes on, to count its progress
/// calls C (at least 1), then once for every c = 1..C with a host that
/// answers "stop" at call c: each must return status 999 right after that
/// call (exactly c calls, the continue flag 0), leave no block allocated and
/// no reference to the host taken, and its outputs must pass
/// cancelled(outputs, c). run(outputs, handle, goOn) returns the status.
/// Returns C.
template <class Fresh, class Run, class Cancelled>
long ExpectCancelAtEveryProgressCall(Fresh fresh, Run run, Cancelled cancelled) {
  const long count = CountProgressCalls(fresh, run);
  EXPECT_GT(count, 0) << "the call reports no progress";
  for (long c = 1; c <= count; ++c) {
    auto outputs = fresh();
    ProgressHost host;
    host.fake.stopAtCall = c;
    host.fake.calls.reserve(static_cast<std::size_t>(count) + 1);  // the host allocates nothing
    const long references = host.fake.references;
    std::int32_t goOn = -1;
    const long before = LiveBlocks();
    const std::int32_t status = run(outputs, host.handle(), goOn);
    EXPECT_EQ(LiveBlocks(), before) << "blocks leaked by a stop at call " << c;
    EXPECT_EQ(status, 999) << "stop at call " << c;
    EXPECT_EQ(goOn, 0) << "stop at call " << c;
    EXPECT_EQ(host.calls(), c) << "progress calls after a stop at call " << c;
    EXPECT_EQ(host.fake.references, references);
    cancelled(outputs, c);
  }
  return count;
}

/// For every progress call c of an uncancelled run, runs the call with a host
/// whose progress interface throws at call c, once with an exception of its
/// own (HostFailure) and once by returning a failing HRESULT (which the
/// progress adapter throws as a TevResult): the exception must arrive at the
/// caller unchanged, after exactly c calls, with no block left allocated and
/// no reference to the host taken. Returns the number of calls.
template <class Fresh, class Run>
long ExpectHostExceptionsPassThrough(Fresh fresh, Run run) {
  const long count = CountProgressCalls(fresh, run);
  EXPECT_GT(count, 0) << "the call reports no progress";
  constexpr TevCom::HRESULT kFailure = static_cast<TevCom::HRESULT>(0x80004005u);  // E_FAIL
  for (long c = 1; c <= count; ++c) {
    for (const bool ownException : {true, false}) {
      auto outputs = fresh();
      ProgressHost host;
      host.fake.calls.reserve(static_cast<std::size_t>(count) + 1);
      FakeProgress* fake = &host.fake;
      host.fake.onReport = [fake, c, ownException](const ProgressCall&) {
        if (static_cast<long>(fake->calls.size()) != c) return;
        if (ownException) throw HostFailure{c};
        fake->result = kFailure;
      };
      const long references = host.fake.references;
      std::int32_t goOn = -1;
      bool arrived = false;
      const long before = LiveBlocks();
      try {
        run(outputs, host.handle(), goOn);
      } catch (const HostFailure& e) {
        arrived = ownException && e.atCall == c;
      } catch (const TevResult& e) {
        arrived = !ownException && e.Code() == static_cast<unsigned int>(kFailure);
      }
      EXPECT_EQ(LiveBlocks(), before) << "blocks leaked by an exception at call " << c;
      EXPECT_TRUE(arrived) << (ownException ? "host exception" : "failing HRESULT") << " at call "
                           << c << " did not reach the caller";
      EXPECT_EQ(host.calls(), c);
      EXPECT_EQ(host.fake.references, references);
    }
  }
  return count;
}

/// The bytes of a call's outputs, for a comparison bit for bit.
class BitImage {
 public:
  template <class T>
  BitImage& operator<<(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  template <class T>
  BitImage& operator<<(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    *this << values.size();
    if (!values.empty()) {
      bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

/// The engines' thread setting for a scope; 1 again afterwards.
class EngineThreadsScope {
 public:
  explicit EngineThreadsScope(std::int32_t threads) { SetEngineThreads(threads); }
  ~EngineThreadsScope() { SetEngineThreads(1); }
  EngineThreadsScope(const EngineThreadsScope&) = delete;
  EngineThreadsScope& operator=(const EngineThreadsScope&) = delete;
};

/// The thread settings compared with one thread: 2, 3, and 0 (every hardware
/// thread).
inline std::vector<std::int32_t> OtherThreadCounts() {
  return {2, 3, 0};
}

/// What one call showed: its status, the bytes of its outputs, the steps
/// its progress calls reported, and the generator's next value after it.
struct ThreadedRun {
  std::int32_t status = 0;
  std::string bits;
  std::vector<std::int32_t> percents;
  float next = 0.0f;
};

/// One call on `threads` threads with the host answering "stop" at call
/// stopAt (0: never), from a generator reset with Nmrrst; checks that it left
/// no block allocated.
template <class Fresh, class Run, class Image>
ThreadedRun RunOnThreads(Fresh& fresh, Run& run, Image& image, std::int32_t threads, long stopAt) {
  EngineThreadsScope scope(threads);
  auto outputs = fresh();
  ProgressHost host;
  host.fake.stopAtCall = stopAt;
  host.fake.calls.reserve(4096);  // the host's records, obtained before counting
  std::int32_t goOn = -1;
  Nmrrst();
  const long before = LiveBlocks();
  ThreadedRun seen;
  seen.status = run(outputs, host.handle(), goOn);
  EXPECT_EQ(LiveBlocks(), before) << "blocks leaked on " << threads << " threads, stop at "
                                  << stopAt;
  seen.bits = image(outputs);
  for (const ProgressCall& call : host.fake.calls) seen.percents.push_back(call.percent);
  seen.next = Nmrand(0);
  return seen;
}

/// Runs the call on one thread, uncancelled and with a stop at its progress
/// calls c = 1, 1 + stride, 1 + 2 stride, ... and C (every call with stride
/// 1), and the same on 2, 3 and every hardware thread: each must give the
/// status, the output bytes, the progress steps and the generator's next
/// value of one thread. run(outputs, handle, goOn) returns the status;
/// image(outputs) the output bytes (BitImage). Returns C.
template <class Fresh, class Run, class Image>
long ExpectSameBitsOnEveryThreadCount(Fresh fresh, Run run, Image image, long stride = 1) {
  const ThreadedRun whole = RunOnThreads(fresh, run, image, 1, 0);
  const long count = static_cast<long>(whole.percents.size());
  EXPECT_GT(count, 1) << "fewer than two cycles: nothing to spread over threads";
  std::vector<long> stops = {0};  // 0: run through
  for (long c = 1; c < count; c += stride) stops.push_back(c);
  if (count > 0) stops.push_back(count);
  for (const long stopAt : stops) {
    const ThreadedRun one = stopAt == 0 ? whole : RunOnThreads(fresh, run, image, 1, stopAt);
    if (stopAt > 0) {
      EXPECT_EQ(one.status, 999) << "stop at " << stopAt;
    }
    for (const std::int32_t threads : OtherThreadCounts()) {
      const ThreadedRun many = RunOnThreads(fresh, run, image, threads, stopAt);
      EXPECT_EQ(many.status, one.status) << threads << " threads, stop at " << stopAt;
      EXPECT_TRUE(many.bits == one.bits)
          << "outputs differ on " << threads << " threads, stop at " << stopAt;
      EXPECT_EQ(many.percents, one.percents) << threads << " threads, stop at " << stopAt;
      EXPECT_EQ(std::memcmp(&many.next, &one.next, sizeof(float)), 0)
          << "the generator moved differently on " << threads << " threads, stop at " << stopAt;
    }
  }
  return count;
}

/// The allocation failures of a call on `threads` threads (2 or more): for
/// every k, with the k-th allocation refused, the call must leave no block
/// allocated and either report status 5 with outputs that pass
/// unwritten(outputs, k), or, when the refusal only kept a worker thread
/// from starting, give the bytes of an unhindered call. Every status 5 must
/// come before the first thread starts (all storage is obtained first), and
/// at least one refusal must hit a thread's start (else the call did not run
/// on threads). run(outputs) returns the status.
template <class Fresh, class Run, class Unwritten, class Image>
void ExpectStatusFiveOrSameBitsAtEveryAllocation(std::int32_t threads, Fresh fresh, Run run,
                                                 Unwritten unwritten, Image image) {
  EngineThreadsScope scope(threads);
  long count = 0;
  std::string reference;
  {
    auto outputs = fresh();
    Nmrrst();
    std::int32_t status = -1;
    count = CountAllocations([&] { status = run(outputs); });
    EXPECT_NE(status, 5) << "the call fails without any refusal";
    reference = image(outputs);
  }
  long fives = 0, survived = 0;
  for (long k = 1; k <= count; ++k) {
    auto outputs = fresh();
    Nmrrst();
    const long before = LiveBlocks();
    std::int32_t status = -1;
    bool refused = false;
    {
      AllocationScope fail(k);
      status = run(outputs);
      refused = fail.Failed();
    }
    EXPECT_EQ(LiveBlocks(), before) << "blocks leaked when allocation " << k << " failed";
    EXPECT_TRUE(refused) << "allocation " << k << " was never made";
    if (status == 5) {
      EXPECT_EQ(survived, 0) << "allocation " << k << " gave status 5 after a thread had started";
      ++fives;
      unwritten(outputs, k);
    } else {
      ++survived;
      EXPECT_TRUE(image(outputs) == reference)
          << "outputs differ when allocation " << k << " kept a thread from starting";
    }
  }
  EXPECT_GT(fives, 0) << "no allocation gave status 5";
  EXPECT_GT(survived, 0) << "no refusal met a thread's start: the call ran on one thread";
}

}  // namespace sarstat_test

#endif  // SARSTAT_TESTS_ENGINE_HARNESS_HPP
