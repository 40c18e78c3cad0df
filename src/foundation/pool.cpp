#include "sarstat/foundation/pool.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <new>

namespace okr {

// A chunk is one allocation carved into blocks; chunks are kept in a list so
// that the pool owns them for the life of the process.
struct MemoryPool::Chunk {
  Chunk* next;
};

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kChunkBytes = 64 * 1024;

std::size_t RoundUp(std::size_t n) noexcept {
  return (n + kAlign - 1) / kAlign * kAlign;
}
}  // namespace

// The registry of pools by block size. It is created on first use and never
// destroyed, so a pooled container in a static object can give its blocks
// back during static destruction in any order.
class PoolRegistry {
 public:
  static PoolRegistry& Instance() {
    static PoolRegistry* registry = new PoolRegistry();
    return *registry;
  }

  MemoryPool& Get(std::size_t size) {
    // Past this size rounding up to the alignment, or adding a chunk's
    // header, would wrap around: no block that big can ever be allocated.
    if (size > std::numeric_limits<std::size_t>::max() - 2 * kAlign) throw std::bad_alloc();
    const std::size_t blockSize = RoundUp(std::max<std::size_t>(size, sizeof(void*)));
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = pools_.find(blockSize);
    if (found != pools_.end()) return *found->second;
    MemoryPool* pool = new MemoryPool(blockSize);
    try {
      pools_.emplace(blockSize, pool);
    } catch (...) {
      delete pool;
      throw;
    }
    return *pool;
  }

 private:
  std::mutex mutex_;
  std::map<std::size_t, MemoryPool*> pools_;
};

MemoryPool& MemoryPool::GetPool(std::size_t size) {
  return PoolRegistry::Instance().Get(size);
}

MemoryPool::MemoryPool(std::size_t blockSize) noexcept
    : blockSize_(blockSize),
      blocksPerChunk_(
          std::max<std::size_t>(1, (kChunkBytes - RoundUp(sizeof(Chunk))) / blockSize)) {}

void MemoryPool::Grow() {
  const std::size_t header = RoundUp(sizeof(Chunk));
  auto* raw = static_cast<unsigned char*>(::operator new(header + blocksPerChunk_ * blockSize_));
  auto* chunk = reinterpret_cast<Chunk*>(raw);
  chunk->next = chunks_;
  chunks_ = chunk;
  for (std::size_t i = blocksPerChunk_; i-- > 0;) {
    auto* block = reinterpret_cast<FreeBlock*>(raw + header + i * blockSize_);
    block->next = free_;
    free_ = block;
  }
}

void* MemoryPool::allocate() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (free_ == nullptr) Grow();
  FreeBlock* block = free_;
  free_ = block->next;
  return block;
}

bool MemoryPool::deallocate(void* block) noexcept {
  if (block == nullptr) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = free_;
  free_ = freed;
  return true;
}

namespace detail {

void* PoolAllocate(std::size_t bytes) {
  if (bytes > MemoryPool::kLargestPooledBlock) return ::operator new(bytes);
  return MemoryPool::GetPool(bytes).allocate();
}

void PoolDeallocate(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes > MemoryPool::kLargestPooledBlock) {
    ::operator delete(block);
    return;
  }
  // The pool for this size exists: the block came from it.
  MemoryPool::GetPool(bytes).deallocate(block);
}

}  // namespace detail
}  // namespace okr
