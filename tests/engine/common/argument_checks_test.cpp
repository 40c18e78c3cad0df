#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/common/argument_checks.hpp"
#include "engine/common/status.hpp"
#include "engine_harness.hpp"
#include "sarstat/engines.h"

namespace {

using namespace sarstat::engine;

TEST(ArgumentRefused, HasOneCodeThatNoEngineUsesOtherwise) {
  EXPECT_EQ(kStatusArgumentRefused, SARSTAT_STATUS_ARGUMENT_REFUSED);
  // The engines' own codes are 0, 1, 2, 5, 999, the eigen solver's l and
  // 10 n: all of them 0 or above.
  EXPECT_LT(kStatusArgumentRefused, 0);
}

TEST(CheckRowList, RefusesEntriesOutsideTheRowsAndRepeatsWhereAPermutationIsNeeded) {
  const struct {
    std::vector<std::int32_t> list;
    std::int32_t kind;
    bool passes;
  } cases[] = {
      {{3, 1, 4, 2}, kRowPermutation, true},
      {{3, 1, 4, 2}, kRowNumbers, true},
      {{1, 3, 4, 4}, kRowNumbers, true},  // repeats are row numbers too
      {{1, 3, 4, 4}, kRowPermutation, false},
      {{1, 0, 2, 3}, kRowNumbers, false},  // an empty slot is no row
      {{1, 5, 2, 3}, kRowNumbers, false},
      {{1, -2, 2, 3}, kRowPermutation, false},
  };
  for (const auto& c : cases) {
    std::int32_t status = 77;
    EXPECT_EQ(CheckRowList(c.list.data(), 4, c.kind, status), c.passes)
        << ::testing::PrintToString(c.list) << " kind " << c.kind;
    EXPECT_EQ(status, c.passes ? 77 : kStatusArgumentRefused);  // not written when it passes
  }
  std::int32_t status = 77;
  EXPECT_TRUE(CheckRowList(nullptr, 0, kRowPermutation, status));  // an empty list passes
  EXPECT_EQ(status, 77);
}

TEST(CheckRowList, StorageFailureOfThePermutationCheckGivesStatusFive) {
  const std::vector<std::int32_t> list = {2, 3, 1};
  sarstat_test::ExpectStatusFiveAtEveryAllocation([] { return 0; },
                                                  [&](int&) {
                                                    std::int32_t status = 0;
                                                    const bool passes = CheckRowList(
                                                        list.data(), 3, kRowPermutation, status);
                                                    EXPECT_EQ(passes, status == 0);
                                                    return status;
                                                  },
                                                  [](const int&, long) {});
}

TEST(CheckClassNumbers, TrainingSamplesNeedAClassAndNoSampleMayExceedThem) {
  const struct {
    std::vector<std::int32_t> classes, include;
    bool passes;
  } cases[] = {
      {{1, 2, 3, 2}, {1, 1, 1, 1}, true},
      {{1, 0, 3, -1}, {1, 0, 1, 2}, true},  // unknown classes of samples only classified
      {{1, 0, 3, 2}, {1, 1, 1, 1}, false},  // a training sample without a class
      {{1, 2, 4, 2}, {1, 1, 0, 1}, false},  // class 4 of 3, even if not trained on
  };
  for (const auto& c : cases) {
    std::int32_t status = 77;
    EXPECT_EQ(CheckClassNumbers(c.classes.data(), c.include.data(), 4, 3, status), c.passes)
        << ::testing::PrintToString(c.classes) << " / " << ::testing::PrintToString(c.include);
    EXPECT_EQ(status, c.passes ? 77 : kStatusArgumentRefused);
  }
}

}  // namespace
