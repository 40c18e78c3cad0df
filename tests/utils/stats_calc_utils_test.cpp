#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "expect_tev.hpp"
#include "linnerud.hpp"
#include "sarstat/utils/stats_calc_utils.hpp"
#include "utils/best_fit.hpp"

namespace {

using namespace StatsCalcUtils;
namespace lin = sarstat_test::linnerud;

constexpr double kRel = 1e-12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void ExpectRel(double actual, double expected) {
  EXPECT_NEAR(actual, expected, kRel * std::fabs(expected)) << "expected " << expected;
}

struct Univariate {
  double range, maximum, minimum, mean, stdDev, variance, meanAbsDev, skewness, kurtosis;
};

Univariate Describe(const std::vector<double>& values, std::int32_t n) {
  Univariate u{};
  UnivariateStatistics(values, n, u.range, u.maximum, u.minimum, u.mean, u.stdDev, u.variance,
                       u.meanAbsDev, u.skewness, u.kurtosis);
  return u;
}

void ExpectSame(const Univariate& a, const Univariate& e) {
  ExpectRel(a.range, e.range);
  ExpectRel(a.maximum, e.maximum);
  ExpectRel(a.minimum, e.minimum);
  ExpectRel(a.mean, e.mean);
  ExpectRel(a.stdDev, e.stdDev);
  ExpectRel(a.variance, e.variance);
  ExpectRel(a.meanAbsDev, e.meanAbsDev);
  EXPECT_NEAR(a.skewness, e.skewness, 1e-12 * std::max(1.0, std::fabs(e.skewness)));
  EXPECT_NEAR(a.kurtosis, e.kurtosis, 1e-12 * std::max(1.0, std::fabs(e.kurtosis)));
}

TEST(UnivariateStatistics, HandComputedCases) {
  // 1, 2, 3, 4: S2 = 5, S4 = 10.25, s^2 = 5/3; kurtosis (10.25/4)/(25/9) - 3.
  ExpectSame(Describe({1, 2, 3, 4}, 4),
             {3, 4, 1, 2.5, std::sqrt(5.0 / 3.0), 1.25, 1.0, 0.0, 2.5625 / (25.0 / 9.0) - 3.0});
  EXPECT_NEAR(Describe({1, 2, 3, 4}, 4).kurtosis, -2.0775, 1e-12);
  // One value: no spread, and no higher moments.
  ExpectSame(Describe({7.5}, 1), {0, 7.5, 7.5, 7.5, 0, 0, 0, 0, 0});
  // Only the first n values count.
  ExpectSame(Describe({1, 2, 3, 4, 1000}, 4), Describe({1, 2, 3, 4}, 4));
  // A constant column: standard deviation 0, so skewness and kurtosis 0.
  ExpectSame(Describe({2, 2, 2}, 3), {0, 2, 2, 2, 0, 0, 0, 0, 0});
}

TEST(UnivariateStatistics, MatchesNumPyOnLinnerudWeight) {
  // NumPy 1.24 / SciPy 1.10 on the Weight column: np.ptp, max, min, mean,
  // np.std(ddof=1), np.var(ddof=0), mean |x - mean|, and scipy.stats.skew /
  // kurtosis (biased) rescaled to the n-1 standard deviation by
  // ((n-1)/n)^1.5 and ((n-1)/n)^2.
  ExpectSame(Describe(lin::kWeight, 20), {109.0, 247.0, 138.0, 178.6, 24.69050531341104, 579.14,
                                          18.96, 0.8292422841633935, 0.6971239426585258});
}

TEST(CalculateBestFit, MatchesSciPyLinregressOnLinnerud) {
  // scipy.stats.linregress(Weight, Waist).
  const double slope = 0.11285699485443934;
  const double intercept = 15.243740718997135;
  double b = 0, a = 0;
  CalculateBestFit(lin::kWeight, lin::kWaist, b, a);
  ExpectRel(b, slope);
  ExpectRel(a, intercept);

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  CalculateBestFit(lin::kWeight, lin::kWaist, x1, y1, x2, y2);
  EXPECT_EQ(x1, 138.0);
  EXPECT_EQ(x2, 247.0);
  ExpectRel(y1, 138.0 * slope + intercept);
  ExpectRel(y2, 247.0 * slope + intercept);

  double lo = 0, hi = 0;
  RawCalculateBestFit(lin::kWeight, lin::kWaist, b, a, lo, hi);
  EXPECT_EQ(lo, 138.0);
  EXPECT_EQ(hi, 247.0);
}

TEST(CalculateBestFit, ConstantColumnGivesMeanOfY) {
  struct Case {
    std::vector<double> x, y;
    double intercept;
  };
  const Case cases[] = {
      {{1, 2, 3}, {5, 5, 5}, 5.0},  // constant y
      {{4, 4, 4}, {1, 2, 6}, 3.0},  // constant x: no division by Sxx = 0
      {{9}, {2}, 2.0},              // one point
  };
  for (const Case& c : cases) {
    double slope = -1, intercept = -1;
    CalculateBestFit(c.x, c.y, slope, intercept);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, c.intercept);
  }
}

TEST(CalculateBestFit, UnequalOrEmptyInputThrowsAndLeavesOutputs) {
  const std::vector<double> empty;
  const std::vector<double> two{1, 2};
  const std::vector<double> three{1, 2, 3};
  const std::pair<const std::vector<double>*, const std::vector<double>*> cases[] = {
      {&two, &three}, {&three, &two}, {&empty, &empty}};
  for (const auto& [x, y] : cases) {
    double s = 11, i = 12, x1 = 13, y1 = 14, x2 = 15, y2 = 16;
    const char* const kText = "Data inconsistency in RawCalculateBestFit.";
    sarstat_test::ExpectTevResult([&] { CalculateBestFit(*x, *y, s, i); }, 0x8000FFFFu, kText);
    sarstat_test::ExpectTevResult([&] { CalculateBestFit(*x, *y, x1, y1, x2, y2); }, 0x8000FFFFu,
                                  kText);
    EXPECT_EQ(s, 11);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(x1, 13);
    EXPECT_EQ(y1, 14);
    EXPECT_EQ(x2, 15);
    EXPECT_EQ(y2, 16);
  }
}

TEST(Covariance, SumOfCrossProductsNotDivided) {
  // np.cov(Weight, Waist)[0, 1] * (n - 1).
  ExpectRel(Covariance(lin::kWeight, lin::kWaist), 1307.2);
  EXPECT_EQ(Covariance({}, {}), 0.0);
  // Hand: means 2 and 5; (-1)(-2) + 0 + (1)(2) = 4; y is read for x's length.
  EXPECT_EQ(Covariance({1, 2, 3}, {3, 5, 7, 100}), 4.0);
}

struct Standardized {
  std::vector<double> column;
  double scale, offset;
};

// Standardizes column 1 of a three-column table and checks that the other
// columns are left as they were.
Standardized StandardizeMiddle(const std::vector<double>& column, std::int32_t type) {
  const std::int32_t rows = static_cast<std::int32_t>(column.size());
  std::vector<double> table(column.size(), -7.0);
  table.insert(table.end(), column.begin(), column.end());
  table.insert(table.end(), column.size(), 9.0);
  Standardized s{{}, -1, -1};
  StandardizeData(table, rows, 3, 1, static_cast<STATS_STANDARDIZATION_TYPE>(type), s.scale,
                  s.offset);
  for (std::size_t i = 0; i < column.size(); ++i) {
    EXPECT_EQ(table[i], -7.0);
    EXPECT_EQ(table[2 * column.size() + i], 9.0);
  }
  s.column.assign(table.begin() + rows, table.begin() + 2 * rows);
  return s;
}

void ExpectColumn(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << i;
    } else if (std::isinf(expected[i])) {
      EXPECT_EQ(actual[i], expected[i]) << i;
    } else {
      EXPECT_NEAR(actual[i], expected[i], kRel * std::max(1.0, std::fabs(expected[i]))) << i;
    }
  }
}

TEST(StandardizeData, EveryTypeOnSmallColumns) {
  struct Case {
    std::vector<double> column;
    std::int32_t type;
    double scale, offset;
    std::vector<double> result;
  };
  const Case cases[] = {
      // Range: offset 4, scale 2.
      {{2, 4, 6}, 1, 2, 4, {-1, 0, 1}},
      // Range of a constant column: scale 0 becomes 1.
      {{3, 3}, 1, 1, 3, {0, 0}},
      // Autoscale: mean 4, sd 2 (divisor count - 1); the NaN is left out.
      {{2, kNaN, 4, 6}, 2, 2, 4, {-1, kNaN, 0, 1}},
      // Autoscale with one non-NaN value: sd 0, so scale 1.
      {{kNaN, 5, kNaN}, 2, 1, 5, {kNaN, 0, kNaN}},
      // Mean-centring.
      {{1, 2, 6}, 3, 1, 3, {-2, -1, 3}},
      // An unknown type rewrites the column unchanged.
      {{1, kNaN, 6}, 9, 1, 0, {1, kNaN, 6}},
      {{1, 2, 6}, -4, 1, 0, {1, 2, 6}},
      // No standardisation, and a column without numbers: untouched.
      {{1, 2, 6}, 0, 1, 0, {1, 2, 6}},
      {{kNaN, kNaN}, 1, 1, 0, {kNaN, kNaN}},
      // An infinity makes the autoscale sd NaN, which is no scale above 0.
      {{1, kInf, 3}, 2, 1, kInf, {-kInf, kNaN, -kInf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    const Standardized s = StandardizeMiddle(c.column, c.type);
    EXPECT_EQ(s.scale, c.scale);
    EXPECT_EQ(s.offset, c.offset);
    ExpectColumn(s.column, c.result);
  }
}

TEST(StandardizeData, SignallingNaNIsLeftOutOfTheStatistics) {
  const double snan = std::numeric_limits<double>::signaling_NaN();
  const Standardized s = StandardizeMiddle({snan, 0, 10}, 1);
  EXPECT_EQ(s.offset, 5.0);
  EXPECT_EQ(s.scale, 5.0);
  ExpectColumn(s.column, {kNaN, -1, 1});
}

TEST(StandardizeData, AutoscaleMatchesSciPyZscoreOnLinnerudPulse) {
  // scipy.stats.zscore(Pulse, ddof=1) and its mean / np.std(ddof=1).
  const Standardized s = StandardizeMiddle(lin::kPulse, 2);
  ExpectRel(s.offset, 56.1);
  ExpectRel(s.scale, 7.210372645308322);
  ExpectColumn({s.column.begin(), s.column.begin() + 4},
               {-0.8460034314549855, -0.5686252572074494, 0.2635092655351592, 0.8182656140302315});
}

TEST(StandardizeData, NoRowsTouchesNothing) {
  std::vector<double> table{1, 2, 3};
  double scale = -1, offset = -1;
  StandardizeData(table, 0, 1, 0, STATS_STANDARDIZE_RANGE, scale, offset);
  EXPECT_EQ(table, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(offset, 0.0);
}

TEST(CorrelationBetweenClasses, ShareOfEqualPositions) {
  EXPECT_EQ(CorrelationBetweenClasses({1, 2, 2, 3}, {1, 2, 3, 3, 9}), 0.75);
  EXPECT_EQ(CorrelationBetweenClasses({1}, {2}), 0.0);
  EXPECT_TRUE(std::isnan(CorrelationBetweenClasses({}, {})));
}

TEST(ConvertToUniqueCategories, NumbersNewStringsAfterExistingOnes) {
  std::vector<std::string> values{"b", "a", "b"};
  std::vector<std::int32_t> codes;
  std::vector<std::string> categories;
  ConvertToUniqueCategories(values, codes, categories);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{1, 2, 1}));
  EXPECT_EQ(categories, (std::vector<std::string>{"b", "a"}));

  // Existing categories keep their numbers, the first of a repeat counts, and
  // codes are appended.
  std::vector<std::string> more{"y", "x", "z", "a"};
  codes = {7};
  categories = {"x", "y", "x"};
  ConvertToUniqueCategories(more, codes, categories);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{7, 2, 1, 4, 5}));
  EXPECT_EQ(categories, (std::vector<std::string>{"x", "y", "x", "z", "a"}));
}

TEST(RemoveSingleElementClasses, DropsSingletonAndEmptyClasses) {
  struct Case {
    std::vector<std::int32_t> classes;
    std::vector<std::string> names;
    std::vector<bool> keep;
    std::vector<std::int32_t> newClasses;
    std::vector<std::string> newNames;
  };
  const Case cases[] = {
      {{1, 2, 2, 3, 3, 3},
       {"A", "B", "C"},
       {false, true, true, true, true, true},
       {1, 1, 2, 2, 2},
       {"B", "C"}},
      // Class 2 has no sample, class 4 one; the kept ones keep their order.
      {{3, 1, 4, 3, 1},
       {"A", "B", "C", "D"},
       {true, true, false, true, true},
       {2, 1, 2, 1},
       {"A", "C"}},
      {{}, {"A"}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> classes = c.classes;
    std::vector<std::string> names = c.names;
    // Outputs start with stale content: the flags are resized, the lists cleared.
    KeepFlags keep(9, false);
    std::vector<std::int32_t> newClasses{42};
    std::vector<std::string> newNames{"old"};
    std::int32_t keptSamples = -1, keptClasses = -1;
    RemoveSingleElementClasses(classes, names, keep, newClasses, newNames, keptSamples,
                               keptClasses);
    EXPECT_EQ(std::vector<bool>(keep.begin(), keep.end()), c.keep);
    EXPECT_EQ(newClasses, c.newClasses);
    EXPECT_EQ(newNames, c.newNames);
    EXPECT_EQ(keptSamples, static_cast<std::int32_t>(c.newClasses.size()));
    EXPECT_EQ(keptClasses, static_cast<std::int32_t>(c.newNames.size()));
  }
}

// A caller may renumber in place: the outputs are then the inputs themselves.
TEST(RemoveSingleElementClasses, OutputsMayBeTheInputs) {
  std::vector<std::int32_t> classes{1, 2, 2, 3, 3, 3};
  std::vector<std::string> names{"A", "B", "C"};
  KeepFlags keep;
  std::int32_t keptSamples = -1, keptClasses = -1;
  RemoveSingleElementClasses(classes, names, keep, classes, names, keptSamples, keptClasses);
  EXPECT_EQ(classes, (std::vector<std::int32_t>{1, 1, 2, 2, 2}));
  EXPECT_EQ(names, (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(keptSamples, 5);
  EXPECT_EQ(keptClasses, 2);
}

TEST(ConvertToUniqueCategories, ValuesMayBeTheCategoriesList) {
  std::vector<std::string> list{"x", "y", "x"};
  std::vector<std::int32_t> codes;
  ConvertToUniqueCategories(list, codes, list);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{1, 2, 1}));
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y", "x"}));
}

}  // namespace
