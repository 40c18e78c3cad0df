// Process-wide fixed-size memory pools and the allocators built on them.
#ifndef SARSTAT_FOUNDATION_POOL_HPP
#define SARSTAT_FOUNDATION_POOL_HPP

#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <new>

#include "sarstat/export.h"

namespace okr {

/// A pool of equal-sized blocks. There is one pool per block size for the
/// whole process; pools are never destroyed, so blocks may be returned at
/// any time, also during static destruction. Every operation is safe under
/// concurrent use from several threads.
class SARSTAT_API MemoryPool {
 public:
  /// Blocks larger than this are not pooled by the allocators below; they
  /// come straight from the global operator new.
  static constexpr std::size_t kLargestPooledBlock = 64 * 1024;

  /// The process-wide pool whose blocks hold `size` bytes (at least 1). A
  /// size within two alignment units of SIZE_MAX, which no block can have,
  /// throws std::bad_alloc.
  static MemoryPool& GetPool(std::size_t size);

  /// One block of BlockSize() bytes, aligned for any standard type. Throws
  /// std::bad_alloc when no memory is left.
  void* allocate();
  /// Returns a block obtained from this pool; null is ignored. True when the
  /// block was accepted.
  bool deallocate(void* block) noexcept;

  std::size_t BlockSize() const noexcept { return blockSize_; }

  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;

 private:
  explicit MemoryPool(std::size_t blockSize) noexcept;
  ~MemoryPool() = default;
  friend class PoolRegistry;

  struct FreeBlock {
    FreeBlock* next;
  };
  struct Chunk;
  void Grow();

  std::size_t blockSize_;
  std::size_t blocksPerChunk_;
  FreeBlock* free_ = nullptr;
  Chunk* chunks_ = nullptr;
  std::mutex mutex_;
};

namespace detail {
SARSTAT_API void* PoolAllocate(std::size_t bytes);
SARSTAT_API void PoolDeallocate(void* block, std::size_t bytes) noexcept;
}  // namespace detail

/// Standard allocator that takes blocks for N elements (sets take nodes one
/// at a time with N = 1; deques blocks of 1024) from the pool of that size.
/// A request for another count is served from the pool of its own size.
template <class T, std::size_t N = 1>
class pool_allocator {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = pool_allocator<U, N>;
  };

  pool_allocator() noexcept = default;
  template <class U>
  pool_allocator(const pool_allocator<U, N>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(detail::PoolAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { detail::PoolDeallocate(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const pool_allocator<U, N>&) const noexcept {
    return true;
  }
};

/// Standard allocator that takes an array of n elements from the pool for
/// n x sizeof(T) bytes.
template <class T, std::size_t N = 1>
class pool_array_allocator {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = pool_array_allocator<U, N>;
  };

  pool_array_allocator() noexcept = default;
  template <class U>
  pool_array_allocator(const pool_array_allocator<U, N>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(detail::PoolAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { detail::PoolDeallocate(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const pool_array_allocator<U, N>&) const noexcept {
    return true;
  }
};

/// A standard deque whose element blocks come from the pools. BlockSize and
/// MapAlloc name the host's parameters; the standard deque chooses its own
/// block length and allocates its map through Alloc, rebound.
template <class T, std::size_t BlockSize = 1024, class Alloc = pool_allocator<T, BlockSize>,
          class MapAlloc = pool_array_allocator<T*, 1>>
using deque = std::deque<T, Alloc>;

}  // namespace okr

#endif  // SARSTAT_FOUNDATION_POOL_HPP
