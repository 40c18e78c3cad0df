#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sarstat/foundation/pool.hpp"

namespace {

TEST(MemoryPool, EqualSizesShareOnePool) {
  EXPECT_EQ(&okr::MemoryPool::GetPool(48), &okr::MemoryPool::GetPool(48));
  EXPECT_NE(&okr::MemoryPool::GetPool(48), &okr::MemoryPool::GetPool(4096));
  EXPECT_GE(okr::MemoryPool::GetPool(1).BlockSize(), 1u);
}

TEST(MemoryPool, BlocksAreDistinctAlignedAndReused) {
  okr::MemoryPool& pool = okr::MemoryPool::GetPool(24);
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i) blocks.push_back(pool.allocate());  // more than one chunk
  std::set<void*> distinct(blocks.begin(), blocks.end());
  EXPECT_EQ(distinct.size(), blocks.size());
  for (void* b : blocks) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
  }
  void* last = blocks.back();
  EXPECT_TRUE(pool.deallocate(last));
  EXPECT_EQ(pool.allocate(), last);
  for (void* b : blocks) pool.deallocate(b);
  EXPECT_FALSE(pool.deallocate(nullptr));
}

TEST(MemoryPool, SizesBeyondAnyBlockThrowBadAlloc) {
  // Rounding these up to the alignment, or adding a chunk's header, would
  // wrap around: no block of such a size can exist.
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  for (std::size_t size : {kMax, kMax - 15, kMax - 16}) {
    SCOPED_TRACE(size);
    EXPECT_THROW((void)okr::MemoryPool::GetPool(size).allocate(), std::bad_alloc);
  }
}

using PooledSet =
    std::set<std::string, std::less<std::string>, okr::pool_allocator<std::string, 1>>;

TEST(PoolAllocator, ContainersWork) {
  PooledSet names{"b", "a", "b", "c"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{"a", "b", "c"}));
  okr::deque<bool> flags;
  for (int i = 0; i < 5000; ++i) flags.push_back(i % 3 == 0);
  int set = 0;
  for (bool f : flags) set += f;
  EXPECT_EQ(set, 1667);
  std::vector<double, okr::pool_array_allocator<double, 1>> big(100000, 1.5);  // beyond pooling
  EXPECT_EQ(big.back(), 1.5);
}

TEST(PoolAllocator, SafeUnderConcurrentUse) {
  // Several threads fill and empty pooled containers of the same node size
  // at once. A race on a free list hands one block to two containers, which
  // corrupts their contents (or shows as a double free or a leak under the
  // address sanitizer), so the contents must stay exact.
  constexpr int kThreads = 4;
  constexpr int kItems = 20000;
  std::vector<std::size_t> sizes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &sizes] {
      PooledSet s;
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kItems; ++i) s.insert(std::to_string(t) + ":" + std::to_string(i));
        if (round < 2) s.clear();
      }
      okr::deque<bool> d(kItems, true);
      sizes[static_cast<std::size_t>(t)] = s.size() + d.size();
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t s : sizes) EXPECT_EQ(s, 2u * kItems);
}

}  // namespace
