#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "alloc_failure.hpp"
#include "engine/common/gauss_jordan.hpp"
#include "engine/common/incomplete_beta.hpp"
#include "engine/common/selected_inverse.hpp"
#include "engine/common/sort_column.hpp"
#include "engine/common/status.hpp"
#include "engine/common/thresholds.hpp"
#include "engine/common/var_list.hpp"
#include "engine_harness.hpp"

namespace {

using namespace sarstat::engine;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- gaussj ---------------------------------------------------------------

TEST(Gaussj, OrderZeroSucceedsAndTouchesNothing) {
  double a[1] = {-7.0};
  std::int32_t status = -1;
  gaussj(0, 1, a, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(a[0], -7.0);
}

TEST(Gaussj, OneByOneAndDiagonalGiveExactReciprocals) {
  double one[1] = {4.0};
  std::int32_t status = -1;
  gaussj(1, 1, one, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(one[0], 0.25);

  double d[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0.5};
  gaussj(4, 4, d, status);
  EXPECT_EQ(status, 0);
  const double want[16] = {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, 0, 0, 0, 2};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(d[k], want[k]) << k;
}

TEST(Gaussj, InvertsAGeneralMatrixWithinItsLeadingDimension) {
  // Rows of the 4 x 4 matrix: (4,-2,1,.5) (3,6,-1,2) (.5,1,5,-3) (2,-1,.25,7),
  // stored with lda = 5; row 5 is padding that must stay untouched.
  const double m[4][4] = {{4, -2, 1, 0.5}, {3, 6, -1, 2}, {0.5, 1, 5, -3}, {2, -1, 0.25, 7}};
  std::vector<double> a(20, -99.0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[j * 5 + i] = m[i][j];
  // numpy.linalg.inv of the same matrix (Debian python3-numpy), column-major.
  const double inv[16] = {
      0.22423500611995106,   -0.094981640146878835, -0.048959608323133418, -0.07588739290085679,
      0.071358629130966952,  0.12588739290085679,   -0.033047735618115054, -0.0012239902080783353,
      -0.028151774785801713, 0.044675642594859247,  0.19828641370869035,   0.0073439412484700116,
      -0.048470012239902077, -0.010036719706242349, 0.097919216646266835,  0.15177478580171358};
  std::int32_t status = -1;
  gaussj(4, 5, a.data(), status);
  ASSERT_EQ(status, 0);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const double want = inv[j * 4 + i];
      EXPECT_NEAR(a[j * 5 + i], want, 1e-12 * std::fabs(want)) << i << "," << j;
    }
    EXPECT_EQ(a[j * 5 + 4], -99.0);
  }
}

TEST(Gaussj, SingularMatricesGiveStatusOne) {
  struct Case {
    const char* what;
    std::vector<double> a;  // 3 x 3, column-major
  };
  const Case cases[] = {
      {"zero column", {1, 2, 3, 0, 0, 0, 4, 5, 7}},
      {"zero matrix", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"two equal rows", {1, 1, 2, 2, 2, 3, 3, 3, 5}},
      // Every comparison with NaN fails, so no element qualifies as pivot.
      {"all NaN", std::vector<double>(9, kNaN)},
      {"NaN block left after one step", {kNaN, kNaN, kNaN, kNaN, 1e9, kNaN, kNaN, kNaN, kNaN}},
  };
  for (const Case& c : cases) {
    std::vector<double> a = c.a;  // exactly 9 elements: ASan sees any stray access
    std::int32_t status = -1;
    gaussj(3, 3, a.data(), status);
    EXPECT_EQ(status, 1) << c.what;
  }
}

TEST(Gaussj, AllocationFailureGivesStatusFive) {
  const std::vector<double> m = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  const long allocations = sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] { return m; },
      [](std::vector<double>& a) {
        std::int32_t status = -1;
        gaussj(3, 3, a.data(), status);
        return status;
      },
      [&](const std::vector<double>& a, long k) {
        EXPECT_EQ(a, m) << "the matrix is untouched, k = " << k;
      });
  EXPECT_EQ(allocations, 3);
}

// Work made once for the largest order serves smaller matrices in turn, as
// it does in an engine that inverts several blocks; nothing is allocated.
TEST(Gaussj, CallerWorkServesSeveralInversionsWithoutAllocating) {
  std::int32_t status = -1;
  auto work = MakeWork<GaussjWork>(status, 4);
  ASSERT_TRUE(work);
  const std::vector<double> m3 = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  const std::vector<double> m2 = {0.1, 0.3, 0.3, 1.0 / 3.0};
  std::vector<double> a3 = m3, a2 = m2, b3 = m3, b2 = m2;
  gaussj(3, 3, b3.data(), status);
  ASSERT_EQ(status, 0);
  gaussj(2, 2, b2.data(), status);
  ASSERT_EQ(status, 0);
  const long allocations = sarstat_test::CountAllocations([&] {
    gaussj(3, 3, a3.data(), status, *work);
    EXPECT_EQ(status, 0);
    gaussj(2, 2, a2.data(), status, *work);
    EXPECT_EQ(status, 0);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(a3, b3);
  EXPECT_EQ(a2, b2);
}

// ---- SubMat, InvertSelection, VarLst ----------------------------------------

// A 4 x 4 symmetric matrix (leading dimension 5, row 5 padding) in which
// variable 3 has no spread: its row and column are exactly 0.
const std::vector<double> kCross = {2.5, 0.3,  0, 0.7,       kNaN,  //
                                    0.3, 1.1,  0, -0.2,      kNaN,  //
                                    0,   0,    0, 0,         kNaN,  //
                                    0.7, -0.2, 0, 1.0 / 3.0, kNaN};

TEST(SubMat, GathersTheListedRowsAndColumns) {
  const std::int32_t idx[2] = {4, 1};
  double b[6] = {-9, -9, -9, -9, -9, -9};  // leading dimension 3
  SubMat(idx, kCross.data(), 5, 3, 2, b);
  EXPECT_EQ(b[0], 1.0 / 3.0);
  EXPECT_EQ(b[1], 0.7);
  EXPECT_EQ(b[2], -9);  // row 3 of the leading dimension untouched
  EXPECT_EQ(b[3], 0.7);
  EXPECT_EQ(b[4], 2.5);
  EXPECT_EQ(b[5], -9);
}

TEST(InvertSelection, TakesAZeroDiagonalAsOneAndInvertsTheRest) {
  // Variables 1, 3, 4: the block of 1 and 4 is [[2.5, 0.7], [0.7, 1/3]];
  // variable 3's zero diagonal becomes 1, so its inverse row is (0, 1, 0).
  const std::int32_t idx[3] = {1, 3, 4};
  std::vector<double> s(12, -9.0);  // leading dimension 4
  std::int32_t status = -1;
  InvertSelection(idx, 3, kCross.data(), 5, s.data(), 4, status);
  ASSERT_EQ(status, 0);
  const double det = 2.5 / 3.0 - 0.49;  // of the 2 x 2 block
  const double want[3][3] = {
      {(1.0 / 3.0) / det, 0, -0.7 / det}, {0, 1, 0}, {-0.7 / det, 0, 2.5 / det}};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(s[j * 4 + i], want[i][j], 1e-12 * std::fabs(want[i][j])) << i << "," << j;
    }
    EXPECT_EQ(s[j * 4 + 3], -9.0);
  }
  // Two listed variables with the same column are singular.
  const std::int32_t twice[2] = {2, 2};
  InvertSelection(twice, 2, kCross.data(), 5, s.data(), 4, status);
  EXPECT_EQ(status, kStatusSingular);
  // Nothing listed: nothing to do.
  std::vector<double> untouched(4, -9.0);
  InvertSelection(idx, 0, kCross.data(), 5, untouched.data(), 2, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(untouched, std::vector<double>(4, -9.0));
}

TEST(InvertSelection, AllocationFailureGivesStatusFiveBeforeWritingAnything) {
  const std::int32_t idx[3] = {1, 2, 4};
  sarstat_test::ExpectStatusFiveAtEveryAllocation([] { return std::vector<double>(9, -9.0); },
                                                  [&](std::vector<double>& s) {
                                                    std::int32_t status = -1;
                                                    InvertSelection(idx, 3, kCross.data(), 5,
                                                                    s.data(), 3, status);
                                                    return status;
                                                  },
                                                  [](const std::vector<double>& s, long k) {
                                                    EXPECT_EQ(s, std::vector<double>(9, -9.0)) << k;
                                                  });
}

// On the inversion's storage obtained first, the same inverse and no
// allocation.
TEST(InvertSelection, CallerWorkGivesTheSameInverseWithoutAllocating) {
  const std::int32_t idx[3] = {1, 3, 4};
  std::vector<double> own(9, -9.0), caller(9, -9.0);
  std::int32_t status = -1;
  InvertSelection(idx, 3, kCross.data(), 5, own.data(), 3, status);
  ASSERT_EQ(status, 0);
  auto work = MakeWork<GaussjWork>(status, 4);
  ASSERT_TRUE(work);
  const long allocations = sarstat_test::CountAllocations(
      [&] { InvertSelection(idx, 3, kCross.data(), 5, caller.data(), 3, status, *work); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(caller, own);
}

TEST(VarLst, SplitsTheVariablesByTheirFlagsAndZeroFillsBothLists) {
  const std::int32_t flags[5] = {1, 0, 2, 1, -1};  // only 1 counts as in
  std::int32_t in[7], out[7], k = -1, kOut = -1;
  std::fill(in, in + 7, -9);
  std::fill(out, out + 7, -9);
  VarLst(7, 5, flags, k, in, kOut, out);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(kOut, 3);
  EXPECT_EQ(std::vector<std::int32_t>(in, in + 7),
            (std::vector<std::int32_t>{1, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::int32_t>(out, out + 7),
            (std::vector<std::int32_t>{2, 3, 5, 0, 0, 0, 0}));
}

// ---- gammln, betacf, betai, TProb ----------------------------------------

TEST(Gammln, MatchesLogGamma) {
  // scipy.special.gammaln (Debian python3-scipy). With its first coefficients
  // held at single precision the series is good to about 1.5e-7 absolute.
  const struct {
    double x, want;
  } cases[] = {{0.5, 0.57236494292469997},   {1, 0},
               {1.5, -0.12078223763524526},  {2, 0},
               {3.7, 1.4280723266653881},    {10, 12.801827480081469},
               {100.25, 360.28455963776423}, {1000, 5905.2204232091808}};
  for (const auto& c : cases) {
    EXPECT_NEAR(gammln(c.x), c.want, 2e-7) << c.x;
  }
}

// A probability within 3e-7 relative of the reference, or, above 1/2, its
// complement within 3e-7 relative of the reference's complement (plus the
// rounding of 1 - want): the continued fraction stops at a relative change
// below 3e-7, and it gives either I directly or 1 - I through the complement.
void ExpectProbability(double got, double want, const char* what) {
  if (want <= 0.5) {
    EXPECT_NEAR(got, want, 3e-7 * want) << what;
  } else {
    EXPECT_NEAR(1.0 - got, 1.0 - want, 3e-7 * (1.0 - want) + 0x1p-53) << what;
  }
}

TEST(Betai, MatchesScipyBetaincOverAGrid) {
  const double xs[6] = {0.001, 0.1, 0.35, 0.5, 0.75, 0.97};
  // scipy.special.betainc(a, b, x) (Debian python3-scipy) at xs.
  const struct {
    double a, b, want[6];
  } rows[] = {
      // clang-format off
      {0.5, 0.5, {0.020135041633377496, 0.2048327646991335, 0.40301331597932183, 0.50000000000000011, 0.66666666666666663, 0.88917531339554046}},
      {0.5, 2, {0.047418353514224847, 0.458530260724415, 0.7838805712606991, 0.88388347648318444, 0.9742785792574935, 0.99965906688230466}},
      {0.5, 7, {0.092552301129898373, 0.76722116750154501, 0.98422008418761009, 0.99781079128037609, 0.99998552869353197, 0.99999999999535749}},
      {0.5, 40, {0.22208013236431182, 0.99619956740622884, 0.9999999951672629, 0.99999999999988698, 0.99999999999999989, 0.99999999999999989}},
      {1, 0.5, {0.00050012506253908993, 0.051316701949486211, 0.19377422517014503, 0.29289321881345248, 0.5, 0.8267949192431121}},
      {1, 2, {0.0019990000000000003, 0.19, 0.5774999999999999, 0.75, 0.9375, 0.99909999999999999}},
      {1, 7, {0.0069790349650209931, 0.52170309999999998, 0.95097772109375001, 0.9921875, 0.99993896484375, 0.99999999997813005}},
      {1, 40, {0.0392297892641882, 0.98521911705856535, 0.99999996715008377, 0.99999999999909051, 0.99999999999999989, 0.99999999999999989}},
      {3, 0.5, {3.1261725786136485e-10, 0.00032497467927108383, 0.015648718043673952, 0.049825262780576772, 0.20703125, 0.68167720739446314}},
      {3, 2, {3.9970000000000002e-09, 0.0037000000000000002, 0.12648124999999996, 0.3125, 0.73828125, 0.99481357000000004}},
      {3, 7, {8.3622755160539814e-08, 0.052972138000000002, 0.66272672112500008, 0.91015625, 0.9986572265625, 0.99999999925346317}},
      {3, 40, {1.1149261952348723e-05, 0.80489234517306318, 0.99999620747717732, 0.9999999997944542, 0.99999999999999989, 0.99999999999999989}},
      {12.5, 0.5, {4.9983817757037511e-39, 5.2448898504506042e-14, 3.843501438419055e-07, 3.7271074814453951e-05, 0.0079127383580058185, 0.38760427329575309}},
      {12.5, 2, {4.2651219941521031e-37, 3.8737901337062673e-12, 1.8242461043943914e-05, 0.0012515928133795093, 0.11315916790229077, 0.93961377816715042}},
      {12.5, 7, {7.0791458456688441e-34, 3.9773047070627759e-09, 0.0043803280270773388, 0.09990497136974219, 0.84353754424872807, 0.99999935209958701}},
      {12.5, 40, {9.7542824879347123e-27, 0.0024031900047860595, 0.96414121455325186, 0.99995701607701604, 0.99999999999999667, 0.99999999999999989}},
      {60, 0.5, {7.2720752020320607e-182, 7.654710335596998e-62, 3.9552519983596268e-29, 8.8444132111416649e-20, 4.5294971849113125e-09, 0.056408770295683926}},
      {60, 2, {6.0940000000000079e-179, 5.5000000000000178e-59, 1.7625548962688832e-26, 2.6888213877640507e-17, 5.1026500687186024e-07, 0.45025867326041469}},
      {60, 7, {9.0323869508234111e-173, 4.8818553363460145e-53, 3.1865715966634395e-21, 1.3629015993034403e-12, 0.00097778522872836817, 0.996377237169767}},
      {60, 40, {5.291463351326683e-153, 9.718510108640996e-35, 1.8477575636642937e-07, 0.021937646793507612, 0.9994584585086953, 0.99999999999999989}},
      // clang-format on
  };
  for (const auto& row : rows) {
    for (int k = 0; k < 6; ++k) {
      double result = -1.0;
      std::int32_t status = -1;
      betai(row.a, row.b, xs[k], result, status);
      EXPECT_EQ(status, 0);
      ExpectProbability(result, row.want[k], "betai");
      if (testing::Test::HasFailure())
        ADD_FAILURE() << "a=" << row.a << " b=" << row.b << " x=" << xs[k];
    }
  }
}

TEST(Betai, EndsOfTheIntervalAndArgumentsOutsideIt) {
  double result = -1.0;
  std::int32_t status = -1;
  betai(2.5, 3.0, 0.0, result, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(result, 0.0);
  betai(2.5, 3.0, 1.0, result, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(result, 1.0);
  for (double x : {1.5, -0.25}) {
    result = -3.0;
    betai(2.5, 3.0, x, result, status);
    EXPECT_EQ(status, 1) << x;
    EXPECT_EQ(result, -3.0) << x;  // not written
  }
}

// A or b not positive (the degrees of freedom of a model with more terms
// than samples) has no incomplete beta function: refused like an x outside
// [0, 1], rather than evaluated through the gamma function of a negative
// number into a "probability" outside [0, 1].
TEST(Betai, NonPositiveParametersAreRefused) {
  const struct {
    double a, b;
  } cases[] = {{-1.5, 2.0}, {0.0, 2.0}, {2.5, -0.5}, {2.5, 0.0}, {-1.0, -1.0}};
  for (const auto& c : cases) {
    double result = -3.0;
    std::int32_t status = -1;
    betai(c.a, c.b, 0.5, result, status);
    EXPECT_EQ(status, 1) << c.a << ", " << c.b;
    EXPECT_EQ(result, -3.0) << c.a << ", " << c.b;
  }
  for (const std::int32_t nu : {0, -3}) {
    double result = -3.0;
    std::int32_t status = -1;
    TProbTwoSided(1.5, nu, result, status);
    EXPECT_EQ(status, 1) << nu;
  }
}

TEST(Betacf, ConvergesForModerateParametersAndGivesUpForHugeOnes) {
  std::int32_t status = -1;
  EXPECT_EQ(betacf(100000, 100000, 0.5, status), 0.0);
  EXPECT_EQ(status, 1);
  double result = -1.0;
  betai(100000, 100000, 0.5, result, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(result, 1.0);  // the complement taken with the fraction as 0

  EXPECT_GT(betacf(1000, 1000, 0.5, status), 0.0);
  EXPECT_EQ(status, 0);
  betai(1000, 1000, 0.5, result, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(result, 0.5, 3e-7 * 0.5);  // exactly 1/2 by symmetry
  betai(1000, 1000, 0.48, result, status);
  EXPECT_EQ(status, 0);
  ExpectProbability(result, 0.036779483278633521, "a=b=1000, x=.48");  // scipy betainc
}

TEST(TProb, MatchesStudentsTOverAGrid) {
  const double ts[7] = {0.05, 0.5, 1.0, 2.0, 3.5, 10.0, -2.0};
  // P(|T| < |t|) = cdf(|t|) - sf(|t|) from scipy.stats.t (Debian python3-scipy).
  const struct {
    std::int32_t nu;
    double want[7];
  } rows[] = {
      // clang-format off
      {1, {0.031804502512352784, 0.29516723530086647, 0.50000000000000044, 0.70483276469913347, 0.82282893443419058, 0.93654896513889285, 0.70483276469913347}},
      {2, {0.035333262666878695, 0.33333333333333337, 0.57735026918962573, 0.81649658092772603, 0.92717264994553061, 0.99014754297667429, 0.81649658092772603}},
      {5, {0.037941700029184233, 0.36170112835907098, 0.63678253235087734, 0.89806052117014179, 0.98271556821470663, 0.99982905242425701, 0.89806052117014179}},
      {10, {0.038893012952598782, 0.37210639425702707, 0.65910686769793991, 0.92661196522925959, 0.99427349457011482, 0.99999841044682447, 0.92661196522925959}},
      {30, {0.039546191350046944, 0.37927699511487267, 0.67469138457397015, 0.94537495503701696, 0.99852319256235567, 0.99999999995424749, 0.94537495503701696}},
      {120, {0.039794482733611081, 0.38200927566160281, 0.6806772761355786, 0.95224147265967174, 0.9993461922601381, 1, 0.95224147265967174}},
      // clang-format on
  };
  for (const auto& row : rows) {
    for (int k = 0; k < 7; ++k) {
      double result = -1.0;
      std::int32_t status = -1;
      TProb(ts[k], row.nu, result, status);
      EXPECT_EQ(status, 0);
      ExpectProbability(result, row.want[k], "TProb");
      if (testing::Test::HasFailure()) ADD_FAILURE() << "t=" << ts[k] << " nu=" << row.nu;
    }
  }
}

TEST(TProb, ZeroGivesZeroAndLargeValuesApproachOne) {
  for (std::int32_t nu : {1, 4, 250}) {
    double result = -1.0;
    std::int32_t status = -1;
    TProb(0.0, nu, result, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(result, 0.0) << nu;
    TProb(-1e6, nu, result, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(result, 0.999) << nu;
    EXPECT_LE(result, 1.0) << nu;
  }
}

TEST(TProbTwoSided, MatchesStudentsTTailsDownToTheSmallest) {
  const double ts[8] = {0.05, 1.0, 2.0, 3.5, 10.0, 40.0, 1e3, -6.0};
  // 2 * scipy.stats.t.sf(|t|, nu), from reference/t_tail_figures.py.
  const struct {
    std::int32_t nu;
    double want[8];
  } rows[] = {
      // clang-format off
      {1, {0.9681954974876472, 0.49999999999999956, 0.2951672353008664, 0.17717106556580947, 0.06345103486110712, 0.015912179824051624, 0.0006366195601611177, 0.10513691342250685}},
      {3, {0.9632651445913863, 0.39100221895577053, 0.1393259685588431, 0.039481037619282774, 0.0021283990584141494, 3.438068078915854e-05, 2.2053076425765997e-09, 0.00927271489228466}},
      {10, {0.9611069870474013, 0.3408931323020601, 0.07338803477074039, 0.0057265054298852106, 1.5895531755964102e-06, 2.2808577430857475e-12, 2.4608247101732647e-26, 0.00013210886035478557}},
      {30, {0.9604538086499531, 0.32530861542602985, 0.0546250449629831, 0.0014768074376442554, 4.5752514082296097e-11, 1.3726045194406362e-27, 2.0720034831117716e-69, 1.3942768767204717e-06}},
      {120, {0.960205517266389, 0.3193227238644213, 0.04775852734032834, 0.0006538077398618738, 1.7139441175360997e-17, 3.1336483986165214e-71, 4.0664770712407526e-237, 2.1483038193060325e-08}},
      // clang-format on
  };
  for (const auto& row : rows) {
    for (int k = 0; k < 8; ++k) {
      double result = -1.0;
      std::int32_t status = -1;
      TProbTwoSided(ts[k], row.nu, result, status);
      EXPECT_EQ(status, 0);
      // The continued fraction's 3e-7, plus the single-precision
      // coefficients of gammln (about 1.5e-7 absolute in each of the three
      // log-gamma terms of the prefactor).
      EXPECT_NEAR(result, row.want[k], 1e-6 * row.want[k]) << "t=" << ts[k] << " nu=" << row.nu;
    }
  }
}

TEST(TProbTwoSided, KeepsTailsThatOneMinusTProbLoses) {
  // t = 10 with 120 degrees of freedom: the tail is 1.7e-17, below the
  // rounding of 1, so 1 - TProb gives exactly 0.
  double within = -1.0, tail = -1.0;
  std::int32_t status = -1;
  TProb(10.0, 120, within, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(1.0 - within, 0.0);
  TProbTwoSided(10.0, 120, tail, status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(tail, 1.7139441175360997e-17, 1e-6 * 1.7139441175360997e-17);
  // t = 0 is no evidence at all; an infinite t leaves no tail.
  TProbTwoSided(0.0, 7, tail, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(tail, 1.0);
  TProbTwoSided(std::numeric_limits<double>::infinity(), 7, tail, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(tail, 0.0);
}

TEST(Thresholds, AreTheSinglePrecisionConstantsWidenedWhereTheyMeetDoubles) {
  EXPECT_EQ(kTinyWidened, 1.000000013351432e-10);
  EXPECT_NE(kTinyWidened, 1e-10);
  // maxCorr + 1e-5 added in single precision (numpy.float32(0.9) +
  // numpy.float32(1e-5)), not in double.
  EXPECT_EQ(static_cast<double>(CollinearityLimit(0.9f)), 0.9000099897384644);
  EXPECT_NE(static_cast<double>(CollinearityLimit(0.9f)), static_cast<double>(0.9f) + 1e-5);
}

// ---- SrtCol ---------------------------------------------------------------

TEST(SrtCol, SortsOneColumnStablyCarryingTheList) {
  // 5 x 2, column 2 is sorted; column 1 must stay where it is.
  const double a0[10] = {1, 2, 3, 4, 5, 2.0, 1.0, 2.0, 3.0, 1.0};
  const std::int32_t list0[5] = {10, 20, 30, 40, 50};
  struct Case {
    std::int32_t direction;
    double column[5];
    std::int32_t list[5];
  };
  const Case cases[] = {
      {0, {1, 1, 2, 2, 3}, {20, 50, 10, 30, 40}},   // ascending
      {-4, {1, 1, 2, 2, 3}, {20, 50, 10, 30, 40}},  // any direction < 1
      {1, {3, 2, 2, 1, 1}, {40, 10, 30, 20, 50}},   // descending
      {7, {3, 2, 2, 1, 1}, {40, 10, 30, 20, 50}},
  };
  for (const Case& c : cases) {
    double a[10];
    std::int32_t list[5];
    std::copy(a0, a0 + 10, a);
    std::copy(list0, list0 + 5, list);
    SrtCol(a, list, 5, -1, 2, c.direction);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(a[i], a0[i]);
      EXPECT_EQ(a[5 + i], c.column[i]) << c.direction << " row " << i + 1;
      EXPECT_EQ(list[i], c.list[i]) << c.direction << " row " << i + 1;
    }
  }
}

}  // namespace
