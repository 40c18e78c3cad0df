#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sarstat/engines.h"
#include "sarstat/utils/stats_utils.hpp"

namespace {

using namespace StatsUtils;

TEST(TransformValue, EveryTypeAndDomain) {
  struct Case {
    double value;
    std::int32_t type;
    double offset;
    bool inDomain;
    double result;
  };
  const Case cases[] = {
      {3, 1, 1, true, 0.25},          {-1, 1, 1, false, 0.0},                            // 1 / 0
      {2, 2, 1, true, std::log(3.0)}, {0.5, 2, 0.5, true, 0.0}, {-2, 2, 2, false, 0.0},  // log 0
      {-3, 2, 1, false, 0.0},                                 // log of a negative
      {7, 3, 2, true, 3.0},           {-2, 3, 2, true, 0.0},  // sqrt 0 is in the domain
      {-2, 3, 1, false, 0.0},                                 // sqrt of a negative
      {-3, 4, 0.5, true, 6.25},       {-3, 5, 1, true, -8.0},   {1, 6, -1, true, 1.0},
      {2, 0, 0.5, true, 2.5},         {2, 9, -0.5, true, 1.5},  {2, -1, 0, true, 2.0},
  };
  for (const Case& c : cases) {
    double result = -99;
    EXPECT_EQ(TransformValue(c.value, static_cast<STATS_TRANSFORM_TYPE>(c.type), c.offset, result),
              c.inDomain)
        << "type " << c.type;
    EXPECT_EQ(result, c.result) << "type " << c.type;
  }
}

TEST(TransformHeading, PrefixSuffixAndSignedOffset) {
  struct Case {
    std::int32_t type;
    double offset;
    const char* heading;
  };
  const Case cases[] = {
      {1, 0, "1.0 / ( MW )"},
      {2, 0, "log ( MW )"},
      {3, 0, "sqrt ( MW )"},
      {4, 0, "( MW )^2"},
      {5, 0, "( MW )^3"},
      {6, 0, "exp ( MW )"},
      {0, 0, "( MW )"},
      {17, 0, "( MW )"},
      {2, 2, "log ( ( MW ) + 2 )"},
      {0, -1.5, "( ( MW ) - 1.5 )"},
      {4, 0.25, "( ( MW ) + 0.25 )^2"},
      // Default stream precision: six significant digits.
      {1, 1.0 / 3.0, "1.0 / ( ( MW ) + 0.333333 )"},
  };
  for (const Case& c : cases) {
    std::string result = "stale";
    TransformHeading("MW", static_cast<STATS_TRANSFORM_TYPE>(c.type), c.offset, result);
    EXPECT_EQ(result, c.heading);
  }
}

TEST(FormatTerm, SignNumberAndName) {
  EXPECT_EQ(FormatTerm(1.5, "logP", false, true), " + 1.500000000 * logP");
  EXPECT_EQ(FormatTerm(-2, "", false, false), " - 2.000000000");
  EXPECT_EQ(FormatTerm(0.25, "", false, false), " 0.250000000");
  EXPECT_EQ(FormatTerm(-0.5, "MR", false, true), " - 0.500000000 * MR");
  EXPECT_EQ(FormatTerm(1.5, "logP", true, false), " 1.5000000000000000e+00 * logP");
  EXPECT_EQ(FormatTerm(-12345.678, "", true, true), " - 1.2345678000000000e+04");
}

TEST(GenerateRandomDouble, ContinuesTheSharedSequenceScaledToTheInterval) {
  // The values the shared generator gives after a restart from seed -7.
  Nmrand(-7);
  float u[3];
  for (float& v : u) v = Nmrand(1);

  Nmrand(-7);
  // Either order of the bounds; a seed of 1 does not restart the sequence.
  EXPECT_EQ(GenerateRandomDouble(5, 2), static_cast<double>(u[0]) * 3.0 + 2.0);
  EXPECT_EQ(GenerateRandomDouble(2, 5), static_cast<double>(u[1]) * 3.0 + 2.0);
  EXPECT_EQ(GenerateRandomDouble(-1, -0.5), static_cast<double>(u[2]) * 0.5 - 1.0);
  EXPECT_EQ(GenerateRandomDouble(4, 4), 4.0);
}

TEST(GenerateRandomDouble, StaysInTheClosedInterval) {
  Nmrrst();
  for (int k = 0; k < 10000; ++k) {
    const double v = GenerateRandomDouble(5, 2);
    ASSERT_GE(v, 2.0);
    ASSERT_LE(v, 5.0);
  }
}

}  // namespace
