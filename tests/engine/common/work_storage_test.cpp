#include <gtest/gtest.h>

#include <vector>

#include "engine/common/matrix_view.hpp"
#include "engine/common/work_storage.hpp"
#include "engine_harness.hpp"

namespace {

using namespace sarstat::engine;

TEST(MatrixView, IndexesColumnMajorFromOne) {
  double a[6] = {11, 21, 31, 12, 22, 32};  // 3 x 2, leading dimension 3
  MatrixView<double> m(a, 3);
  EXPECT_EQ(m(1, 1), 11);
  EXPECT_EQ(m(3, 1), 31);
  EXPECT_EQ(m(2, 2), 22);
  EXPECT_EQ(m.column(2), a + 3);
  MatrixView<const double> c = m;
  EXPECT_EQ(c(3, 2), 32);
  VectorView<double> v(a);
  EXPECT_EQ(v(4), 12);
}

TEST(Extent, NegativeCountsAreEmptyAndHugeProductsRefused) {
  EXPECT_EQ(Extent(-3), 0u);
  EXPECT_EQ(Extent(5, -1), 0u);
  EXPECT_EQ(Extent(0, 7), 0u);
  EXPECT_EQ(Extent(40000, 40000), 1600000000u);  // beyond 32 bits, still exact
  EXPECT_THROW(Extent({2147483647, 2147483647, 2147483647}), std::length_error);
}

struct TwoArrays {
  TwoArrays(std::int32_t n, std::int32_t p) : a(Extent(n, p)), b(Extent(p)) {}
  WorkArray<double> a;
  WorkArray<std::int32_t> b;
};

TEST(MakeWork, AllocationFailureGivesStatusFiveAndLeaksNothing) {
  std::int32_t status = 0;
  {
    auto w = MakeWork<TwoArrays>(status, 10, 4);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->a.size(), 40u);
    EXPECT_EQ(w->a[39], 0.0);  // zero-initialised
  }
  const long allocations = sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [] { return false; },
      [](bool& made) {
        std::int32_t status = 0;
        made = MakeWork<TwoArrays>(status, 10, 4).has_value();
        return status;
      },
      [](const bool& made, long k) { EXPECT_FALSE(made) << k; });
  EXPECT_EQ(allocations, 2);
  status = 0;
  EXPECT_FALSE(MakeWork<TwoArrays>(status, 2147483647, 2147483647));  // size out of range
  EXPECT_EQ(status, 5);
  // A size that fits the address space but not the machine: the test hook
  // refuses any block above its limit, as such a machine would.
  status = 0;
  {
    sarstat_test::AllocationSizeLimit limit(1000);
    EXPECT_FALSE(MakeWork<TwoArrays>(status, 1000, 4));  // 32000 bytes
    EXPECT_EQ(status, 5);
    status = 0;
    EXPECT_TRUE(MakeWork<TwoArrays>(status, 10, 4));  // 320 bytes
    EXPECT_EQ(status, 0);
  }
  EXPECT_TRUE(MakeWork<TwoArrays>(status, 1000, 4));  // the limit ends with its scope
}

}  // namespace
