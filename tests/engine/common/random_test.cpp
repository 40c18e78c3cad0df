#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/common/random.hpp"
#include "sarstat/engines.h"

namespace {

// Figures below come from tests/engine/common/reference/ran3_figures.py, a
// separate Python implementation of the same published generator (Debian's
// /usr/bin/python3 with NumPy). Values are single precision, compared exactly.

TEST(Nmrand, FirstValuesOfTheSeedZeroSequenceAndItsContinuation) {
  const float want[10] = {0.533923805f, 0.323008806f, 0.401103944f, 0.45925951f,  0.390269578f,
                          0.919028044f, 0.609325707f, 0.79214263f,  0.923158646f, 0.593989432f};
  ASSERT_EQ(Nmrrst(), 0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Nmrand(0), want[k]) << "value " << k + 1;
  for (int k = 11; k < 1000; ++k) Nmrand(0);
  EXPECT_EQ(Nmrand(0), 0.593648374f);  // value 1000
  for (int k = 1001; k < 100000; ++k) Nmrand(0);
  EXPECT_EQ(Nmrand(0), 0.00454910379f);  // value 100000
}

TEST(Nmrand, NegativeSeedRestartsEveryTime) {
  const float want[10] = {0.29822734f,  0.715119123f, 0.0330211073f, 0.874393582f, 0.53419441f,
                          0.631586194f, 0.891029775f, 0.257547677f,  0.931635082f, 0.277246326f};
  Nmrrst();
  EXPECT_EQ(Nmrand(-1), want[0]);
  EXPECT_EQ(Nmrand(-1), want[0]);
  for (int k = 1; k < 10; ++k) EXPECT_EQ(Nmrand(0), want[k]) << "value " << k + 1;
  // A nonnegative seed does not restart an initialised generator.
  Nmrand(-1);
  EXPECT_EQ(Nmrand(5), want[1]);
}

TEST(Nmrand, PositiveSeedStartsOnlyAnUninitialisedGenerator) {
  Nmrrst();
  const float first = Nmrand(5);
  const float second = Nmrand(5);
  EXPECT_EQ(first, 0.355441332f);
  EXPECT_EQ(second, 0.283560634f);
  Nmrrst();
  EXPECT_EQ(Nmrand(5), first);
}

TEST(Ran3, WritesOneBackIntoTheSeedWhenItStarts) {
  Nmrrst();
  std::int32_t seed = -1;
  EXPECT_EQ(sarstat::engine::ran3(seed), 0.29822734f);
  EXPECT_EQ(seed, 1);
  seed = 0;
  sarstat::engine::ran3(seed);
  EXPECT_EQ(seed, 0);  // no restart, seed untouched
  // Nmrand works on its own copy.
  std::int32_t callerSeed = -1;
  Nmrand(callerSeed);
  EXPECT_EQ(callerSeed, -1);
}

TEST(Nmrand, ReachesExactlyOneForTheLargestStates) {
  Nmrrst();
  EXPECT_EQ(Nmrand(-175674), Nmrand(-175674));
  for (int k = 2; k <= 134; ++k) Nmrand(0);
  EXPECT_EQ(Nmrand(0), 0.808608115f);  // draw 135
  EXPECT_EQ(Nmrand(0), 0.0295809358f);
  EXPECT_EQ(Nmrand(0), 1.0f);  // draw 137: a state of at least 999999968
}

// Seeds of magnitude above 161803398 start from |161803398 - |seed|| mod 1e9,
// and every value stays within [0, 1].
TEST(Nmrand, LargeSeedsStartFromAValidState) {
  const struct {
    std::int32_t seed;
    float want[3];
  } cases[] = {
      {std::numeric_limits<std::int32_t>::min(), {0.629095554f, 0.170237824f, 0.435706079f}},
      {-999999999, {0.457599729f, 0.611159682f, 0.486229777f}},
      {-161803399, {0.849306524f, 0.378918707f, 0.495791197f}}};
  for (const auto& c : cases) {
    EXPECT_EQ(Nmrand(c.seed), c.want[0]) << c.seed;
    EXPECT_EQ(Nmrand(0), c.want[1]) << c.seed;
    EXPECT_EQ(Nmrand(0), c.want[2]) << c.seed;
    for (int k = 0; k < 20000; ++k) {
      const float u = Nmrand(0);
      ASSERT_TRUE(u >= 0.0f && u <= 1.0f) << c.seed << " draw " << k + 4 << ": " << u;
    }
  }
  Nmrrst();
  const float u = Nmrand(std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(u >= 0.0f && u <= 1.0f);
}

TEST(ID2MessageString, NoIdHasAMessage) {
  for (std::int32_t id : {0, 1, -1, 5, 999, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max()}) {
    EXPECT_EQ(ID2MessageString(id), nullptr) << id;
  }
}

}  // namespace
