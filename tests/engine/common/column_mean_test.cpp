#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/common/column_mean.hpp"

namespace {

using sarstat::engine::AllEqual;
using sarstat::engine::ExactMean;
using sarstat::engine::MeanOfMembers;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ExactMean, IsTheValueOfAConstantColumnAndTheQuotientOtherwise) {
  const double third = 1.0 / 3.0;
  const std::vector<double> tenth(3, 0.1), thirds(11, third);
  EXPECT_EQ(0.1 * 3 / 3, 0.10000000000000002);  // what sum / n gives
  EXPECT_EQ(ExactMean(tenth.data(), 3, 0.1 + 0.1 + 0.1), 0.1);
  double sum = 0.0;
  for (double v : thirds) sum += v;
  EXPECT_NE(sum / 11, third);
  EXPECT_EQ(ExactMean(thirds.data(), 11, sum), third);

  // Not constant: the quotient, untouched.
  const double mixed[3] = {0.1, 0.1, 0.2};
  EXPECT_EQ(ExactMean(mixed, 3, 0.4), 0.4 / 3);
  // No values: 0/0. A column holding NaN is never constant.
  EXPECT_TRUE(std::isnan(ExactMean(mixed, 0, 0.0)));
  const double withNaN[2] = {kNaN, kNaN};
  EXPECT_FALSE(AllEqual(withNaN, 2));
  EXPECT_TRUE(std::isnan(ExactMean(withNaN, 2, kNaN)));
  // +0 and -0 are equal values.
  const double zeros[2] = {0.0, -0.0};
  EXPECT_TRUE(AllEqual(zeros, 2));
}

TEST(MeanOfMembers, GivesEachClassItsMeanAndAConstantClassItsValue) {
  const double third = 1.0 / 3.0;
  // Class 1 holds 0.1 three times, class 2 holds 0.7 and 1/3, class 3 nobody.
  const double x[6] = {0.1, 0.7, 0.1, 0.1, third, kNaN};
  const std::int32_t cls[6] = {1, 2, 1, 1, 2, 0};
  auto of = [&](std::int32_t k) {
    return MeanOfMembers(x, 6, [&](std::int32_t i) { return cls[i - 1] == k; });
  };
  EXPECT_EQ(of(1), 0.1);
  EXPECT_EQ(of(2), (0.7 + third) / 2);
  EXPECT_TRUE(std::isnan(of(3)));  // no member: 0/0
  EXPECT_TRUE(std::isnan(of(0)));  // its one member is NaN
}

}  // namespace
