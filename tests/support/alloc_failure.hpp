// Allocation-failure injection for the tests.
//
// Test executables that link sarstat_alloc_hook get a replacement of the
// global allocation functions. While an AllocationScope is alive on a thread,
// allocations made by that thread are counted, and the one numbered failAt
// (counted from 1) throws std::bad_alloc (nothrow forms return null).
//
//   long n = sarstat_test::CountAllocations([&] { Call(); });
//   for (long k = 1; k <= n; ++k) {
//     sarstat_test::AllocationScope fail(k);
//     Call();           // must report status 5 and leak nothing
//   }
//
// AllocationSizeLimit refuses every allocation above a size, for tests of
// requests too large to be met. LiveBlocks() counts the blocks allocated and
// not yet freed, so a test can see directly that a call released everything
// it obtained; the sanitizer build's leak checker also reports anything left
// at exit. Engine tests use
// the harness of engine_harness.hpp, which runs these loops for them.
#ifndef SARSTAT_TESTS_ALLOC_FAILURE_HPP
#define SARSTAT_TESTS_ALLOC_FAILURE_HPP

#include <cstddef>
#include <utility>

namespace sarstat_test {

class AllocationScope {
 public:
  /// failAt = 0 only counts.
  explicit AllocationScope(long failAt = 0);
  ~AllocationScope();
  AllocationScope(const AllocationScope&) = delete;
  AllocationScope& operator=(const AllocationScope&) = delete;

  /// Allocations counted so far in this scope.
  long Count() const;
  /// True once the allocation numbered failAt has been refused.
  bool Failed() const;

 private:
  long savedFailAt_;
  long savedCount_;
  bool savedActive_;
  bool savedFailed_;
};

/// While alive, every allocation of more than `bytes` made by this thread is
/// refused with std::bad_alloc (nothrow forms return null), as on a machine
/// without that much memory, whether or not an AllocationScope is alive. A
/// test can then ask an engine for an absurd size and see it fail at once,
/// instead of the process trying to obtain and zero it.
class AllocationSizeLimit {
 public:
  explicit AllocationSizeLimit(std::size_t bytes);
  ~AllocationSizeLimit();
  AllocationSizeLimit(const AllocationSizeLimit&) = delete;
  AllocationSizeLimit& operator=(const AllocationSizeLimit&) = delete;

 private:
  std::size_t savedLimit_;
};

/// Blocks obtained through the global allocation functions and not yet
/// returned, over all threads (counted whether or not a scope is alive).
long LiveBlocks();

/// Runs `call` once and returns how many allocations it made.
template <class Call>
long CountAllocations(Call&& call) {
  AllocationScope scope;
  std::forward<Call>(call)();
  return scope.Count();
}

}  // namespace sarstat_test

#endif  // SARSTAT_TESTS_ALLOC_FAILURE_HPP
