// Replacement global allocation functions with per-thread failure injection.
#include "alloc_failure.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

struct HookState {
  bool active = false;
  bool failed = false;
  long count = 0;
  long failAt = 0;
};
thread_local HookState state;
// Allocations above this many bytes are refused; 0: no limit.
thread_local std::size_t sizeLimit = 0;

// Blocks handed out and not yet returned, over all threads.
std::atomic<long> liveBlocks{0};

// True when this allocation is the one to refuse.
bool RefuseThisAllocation() noexcept {
  if (!state.active) return false;
  ++state.count;
  if (state.failAt != 0 && state.count == state.failAt) {
    state.failed = true;
    return true;
  }
  return false;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (RefuseThisAllocation()) throw std::bad_alloc();
  if (sizeLimit != 0 && size > sizeLimit) throw std::bad_alloc();
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else {
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    p = std::aligned_alloc(alignment, rounded);
  }
  if (p == nullptr) throw std::bad_alloc();
  liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void Free(void* p) noexcept {
  if (p == nullptr) return;
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

namespace sarstat_test {

AllocationScope::AllocationScope(long failAt)
    : savedFailAt_(state.failAt),
      savedCount_(state.count),
      savedActive_(state.active),
      savedFailed_(state.failed) {
  state.active = true;
  state.failed = false;
  state.count = 0;
  state.failAt = failAt;
}

AllocationScope::~AllocationScope() {
  state.active = savedActive_;
  state.failed = savedFailed_;
  state.count = savedCount_;
  state.failAt = savedFailAt_;
}

long AllocationScope::Count() const {
  return state.count;
}
bool AllocationScope::Failed() const {
  return state.failed;
}

AllocationSizeLimit::AllocationSizeLimit(std::size_t bytes) : savedLimit_(sizeLimit) {
  sizeLimit = bytes;
}

AllocationSizeLimit::~AllocationSizeLimit() {
  sizeLimit = savedLimit_;
}

long LiveBlocks() {
  return liveBlocks.load(std::memory_order_relaxed);
}

}  // namespace sarstat_test

void* operator new(std::size_t size) {
  return Allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size) {
  return Allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept {
  Free(p);
}
void operator delete[](void* p) noexcept {
  Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  Free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  Free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  Free(p);
}
