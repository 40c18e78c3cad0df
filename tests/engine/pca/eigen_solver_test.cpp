#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "eigen_checks.hpp"
#include "engine/pca/eigen_solver.hpp"
#include "engine_harness.hpp"
#include "pca_reference.inc"

namespace {

using sarstat::engine::MakeWork;
using sarstat::engine::pythag;
using sarstat::engine::rs;
using sarstat::engine::RsWork;
using sarstat::engine::tql2;
using sarstat::engine::tred2;
using sarstat_test::ExpectScaledByPowerOfTwo;
using sarstat_test::Orthogonality;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

// Lowers the iteration limit of tql2 for the life of the object.
class IterationLimit {
 public:
  explicit IterationLimit(std::int32_t limit) {
    sarstat::engine::test_hooks::tql2IterationLimit = limit;
  }
  ~IterationLimit() {
    sarstat::engine::test_hooks::tql2IterationLimit = sarstat::engine::kTql2IterationLimit;
  }
};

// The matrix of the solver reference: a(i, j) = (i*i + j*j + 3*i*j) mod 23 - 11
// (1-based), stored with leading dimension ld; rows n+1..ld are set to fill.
std::vector<double> SolverMatrix(std::int32_t n, std::int32_t ld, double fill) {
  std::vector<double> a(static_cast<std::size_t>(ld) * n, fill);
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = 1; i <= n; ++i) {
      a[(j - 1) * ld + (i - 1)] = static_cast<double>((i * i + j * j + 3 * i * j) % 23 - 11);
    }
  }
  return a;
}

// Largest |A z_k - w_k z_k| over rows 1..n for column k of z.
double Residual(const std::vector<double>& a, std::int32_t ld, std::int32_t n, const double* z,
                double w) {
  double worst = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    double s = -w * z[i];
    for (std::int32_t j = 0; j < n; ++j) s += a[j * ld + i] * z[j];
    worst = std::max(worst, std::fabs(s));
  }
  return worst;
}

TEST(Pythag, MatchesTheHypotenuseWithoutOverflow) {
  struct Case {
    double a, b, expected;
  };
  const Case cases[] = {
      {3.0, 4.0, 5.0},
      {-3.0, 4.0, 5.0},
      {0.0, 0.0, 0.0},
      {0.0, -2.5, 2.5},
      {1.0, 1.0, std::sqrt(2.0)},
      {1e300, 1e300, std::sqrt(2.0) * 1e300},  // a*a would overflow
      {3e-300, 4e-300, 5e-300},                // a*a would underflow
      {1.0, 1e-9, 1.0000000000000000005},      // rounds to 1
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(pythag(c.a, c.b), c.expected, 4e-16 * c.expected) << c.a << ", " << c.b;
  }
}

TEST(Pythag, EndsOnInfinityAndNaN) {
  EXPECT_EQ(pythag(kInf, 1.0), kInf);
  EXPECT_EQ(pythag(2.0, -kInf), kInf);
  EXPECT_EQ(pythag(kInf, kInf), kInf);
  EXPECT_EQ(pythag(kNaN, kInf), kInf);
  EXPECT_TRUE(std::isnan(pythag(kNaN, 1.0)));
  EXPECT_TRUE(std::isnan(pythag(0.0, kNaN)));
}

TEST(Rs, OneByOne) {
  const std::int32_t one = 1;
  const double a = -2.5;
  double w = 0.0, z = 0.0, fv1 = 0.0, fv2 = 0.0;
  std::int32_t ierr = -1;
  rs(one, one, &a, &w, one, &z, &fv1, &fv2, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w, -2.5);
  EXPECT_EQ(z, 1.0);
}

TEST(Rs, DiagonalComesOutDescendingWithUnitVectors) {
  const std::int32_t n = 3, matz = 1;
  const double a[9] = {3, 0, 0, 0, 1, 0, 0, 0, 2};
  double w[3], z[9], fv1[3], fv2[3];
  std::int32_t ierr = -1;
  rs(n, n, a, w, matz, z, fv1, fv2, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(std::vector<double>(w, w + 3), (std::vector<double>{3, 2, 1}));
  // Columns e1, e3, e2 (up to sign).
  const double unit[9] = {1, 0, 0, 0, 0, 1, 0, 1, 0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(std::fabs(z[k]), unit[k]) << k;
}

TEST(Rs, OrderAboveLeadingDimensionIsRefusedUntouched) {
  const std::int32_t nm = 2, n = 3, matz = 1;
  std::vector<double> a(9, 1.0), w(3, 7.0), z(9, 7.0), fv1(3), fv2(3);
  std::int32_t ierr = 0;
  rs(nm, n, a.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
  EXPECT_EQ(ierr, 30);
  EXPECT_EQ(w, std::vector<double>(3, 7.0));
  EXPECT_EQ(z, std::vector<double>(9, 7.0));
}

TEST(Rs, MatchesTheReferenceEigenvaluesWithOrthonormalVectors) {
  const std::int32_t n = pca_reference::solverN, matz = 1;
  const std::vector<double> a = SolverMatrix(n, n, 0.0);
  std::vector<double> w(n), z(n * n), fv1(n), fv2(n);
  std::int32_t ierr = -1;
  rs(n, n, a.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
  ASSERT_EQ(ierr, 0);
  const double scale = std::fabs(pca_reference::solverEigVal[0]);
  for (std::int32_t k = 0; k < n; ++k) {
    EXPECT_NEAR(w[k], pca_reference::solverEigVal[k], 1e-12 * scale) << k;
    // Different algorithms: rounding of order n * eps * |A| in both.
    EXPECT_LE(Residual(a, n, n, &z[k * n], w[k]), 1e-12 * scale) << k;
  }
  EXPECT_LE(Orthogonality(z, n, n), 1e-13);
}

TEST(Rs, LeadingDimensionAboveOrderGivesTheSameResultAndSwapsTheExtraRows) {
  const std::int32_t n = pca_reference::solverN, nm = n + 4, matz = 1;
  const std::vector<double> a = SolverMatrix(n, n, 0.0);
  std::vector<double> w(n), z(n * n), fv1(n), fv2(n);
  std::int32_t ierr = -1;
  rs(n, n, a.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
  ASSERT_EQ(ierr, 0);

  // Rows n+1..nm of a are never read; those of z carry a mark of their column.
  const std::vector<double> aWide = SolverMatrix(n, nm, kNaN);
  std::vector<double> wWide(n), zWide(nm * n), fv1Wide(n), fv2Wide(n);
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t i = n; i < nm; ++i) zWide[j * nm + i] = 1000.0 * (j + 1) + i;
  }
  rs(nm, n, aWide.data(), wWide.data(), matz, zWide.data(), fv1Wide.data(), fv2Wide.data(), ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(wWide, w);
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t i = 0; i < n; ++i) ASSERT_EQ(zWide[j * nm + i], z[j * n + i]) << i << j;
    // The reversal moved column n - j (1-based) here, extra rows included.
    for (std::int32_t i = n; i < nm; ++i) EXPECT_EQ(zWide[j * nm + i], 1000.0 * (n - j) + i);
  }
}

TEST(Rs, NonConvergenceReportsTheEigenvalueAndKeepsTheConvergedOnes) {
  const std::int32_t n = pca_reference::solverN, matz = 1;
  const std::vector<double> a = SolverMatrix(n, n, 0.0);
  const double scale = std::fabs(pca_reference::solverEigVal[0]);
  for (std::int32_t limit : {0, 3, 4}) {
    IterationLimit forced(limit);
    std::vector<double> w(n), z(n * n), fv1(n), fv2(n);
    std::int32_t ierr = -1;
    rs(n, n, a.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
    ASSERT_GE(ierr, 1) << limit;
    ASSERT_LE(ierr, n) << limit;
    if (limit == 0) {
      EXPECT_EQ(ierr, 1);  // the first eigenvalue needs an iteration
    }
    if (limit == 4) {
      EXPECT_GT(ierr, 1);  // here seventeen converge within four iterations
    }
    // The l - 1 converged values, reversed to positions n-l+2..n, are
    // eigenvalues, with their eigenvectors.
    for (std::int32_t k = n - ierr + 1; k < n; ++k) {
      const double* ref = pca_reference::solverEigVal;
      const double nearest = *std::min_element(ref, ref + n, [&](double x, double y) {
        return std::fabs(x - w[k]) < std::fabs(y - w[k]);
      });
      EXPECT_NEAR(w[k], nearest, 1e-12 * scale) << limit << " " << k;
      EXPECT_LE(Residual(a, n, n, &z[k * n], w[k]), 1e-12 * scale) << limit << " " << k;
    }
  }
}

// Every operation of the solver commutes with a power of two, so a matrix
// scaled by 2^j has exactly the eigenvectors of the unscaled one and its
// eigenvalues times 2^j, at any scale: scaled beyond about 2^±500 the
// published loop overflows or underflows, near 2^±1000 its reduction does.
TEST(Rs, ScaledByAPowerOfTwoGivesTheSameVectorsAndScaledValues) {
  const std::int32_t n = pca_reference::solverN, matz = 1;
  const std::vector<double> a = SolverMatrix(n, n, 0.0);  // |a| <= 11
  std::vector<double> w0(n), z0(n * n), fv1(n), fv2(n);
  std::int32_t ierr = -1;
  rs(n, n, a.data(), w0.data(), matz, z0.data(), fv1.data(), fv2.data(), ierr);
  ASSERT_EQ(ierr, 0);
  for (int j : {-1020, -600, -201, -150, 150, 199, 600, 1016}) {
    std::vector<double> aj = a;
    for (double& v : aj) v = std::ldexp(v, j);
    std::vector<double> w(n), z(n * n);
    rs(n, n, aj.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
    ASSERT_EQ(ierr, 0) << j;
    EXPECT_EQ(z, z0) << j;
    ExpectScaledByPowerOfTwo(w, w0, j, "w at j = " + std::to_string(j));
  }
}

// Matrices at the ends of the double range, with eigenpairs by hand.
TEST(Rs, MatricesAtTheEndsOfTheRange) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  const double c8 = std::cos(kPi / 8), s8 = std::sin(kPi / 8), h = std::sqrt(0.5);
  struct Case {
    const char* name;
    double a[4];           // symmetric 2 x 2, column-major
    double w[2];           // eigenvalues, descending
    double z[4];           // eigenvectors up to sign, column by column
    double zeroTolerance;  // on a zero eigenvalue: rounding of the norm
  };
  const Case cases[] = {
      // [[m, m], [m, m]]: 2m (beyond the range) and 0.
      {"all DBL_MAX", {kMax, kMax, kMax, kMax}, {kInf, 0.0}, {h, h, h, -h}, 1e-15 * kMax},
      // [[m, m], [m, -m]]: +-sqrt(2) m, vectors at pi/8.
      {"DBL_MAX, one negative", {kMax, kMax, kMax, -kMax}, {kInf, -kInf}, {c8, s8, -s8, c8}, 0},
      // [[t, t], [t, t]], t the smallest subnormal: 2t exactly and 0.
      {"smallest subnormal", {kTiny, kTiny, kTiny, kTiny}, {2 * kTiny, 0.0}, {h, h, h, -h}, 0},
  };
  for (const Case& c : cases) {
    const std::int32_t n = 2, matz = 1;
    double w[2], z[4], fv1[2], fv2[2];
    std::int32_t ierr = -1;
    rs(n, n, c.a, w, matz, z, fv1, fv2, ierr);
    ASSERT_EQ(ierr, 0) << c.name;
    for (int k = 0; k < 2; ++k) {
      if (c.w[k] == 0.0) {
        EXPECT_LE(std::fabs(w[k]), c.zeroTolerance) << c.name;
      } else {
        EXPECT_EQ(w[k], c.w[k]) << c.name << " " << k;
      }
      const double sign = z[2 * k] * c.z[2 * k] + z[2 * k + 1] * c.z[2 * k + 1] < 0 ? -1.0 : 1.0;
      EXPECT_NEAR(sign * z[2 * k], c.z[2 * k], 1e-15) << c.name << " " << k;
      EXPECT_NEAR(sign * z[2 * k + 1], c.z[2 * k + 1], 1e-15) << c.name << " " << k;
    }
  }
}

TEST(Rs, SubnormalOffDiagonalBesideAZeroRow) {
  // The covariance of the data (0, 0 | 0, 1e-310 | 0, 1): a(3, 2) = 5e-311
  // next to a zero first row. The published test compares the first
  // sub-diagonal element with the zero row only, so it is iterated on and
  // the shift 0.5 / 1e-310 overflows. Eigenvalues 0.5 + 5e-621 and
  // -5e-621, 0 to double precision; e3 belongs to 0.5.
  const std::int32_t n = 3, matz = 1;
  const double a[9] = {0, 0, 0, 0, 0, 5e-311, 0, 5e-311, 0.5};
  double w[3], z[9], fv1[3], fv2[3];
  std::int32_t ierr = -1;
  rs(n, n, a, w, matz, z, fv1, fv2, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(w[0], 0.5);
  EXPECT_EQ(w[1], 0.0);
  EXPECT_EQ(w[2], 0.0);
  EXPECT_NEAR(std::fabs(z[2]), 1.0, 1e-16);
  EXPECT_LE(Orthogonality(std::vector<double>(z, z + 9), n, n), 1e-15);
}

TEST(Rs, NotANumberOrInfinityEnds) {
  const std::int32_t n = 5, matz = 1;
  for (double bad : {kNaN, kInf, -kInf}) {
    for (std::int32_t at : {0, 3, 24}) {
      std::vector<double> a = SolverMatrix(n, n, 0.0);
      a[at] = bad;
      std::vector<double> w(n), z(n * n), fv1(n), fv2(n);
      std::int32_t ierr = -1;
      rs(n, n, a.data(), w.data(), matz, z.data(), fv1.data(), fv2.data(), ierr);
      const bool anyNaN = std::any_of(w.begin(), w.end(), [](double v) { return std::isnan(v); });
      EXPECT_TRUE(ierr != 0 || anyNaN) << bad << " at " << at << " ierr " << ierr;
      EXPECT_GE(ierr, 0);
      EXPECT_LE(ierr, n);
    }
  }
}

TEST(Rs, AllocationFailureGivesStatusFiveAndLeavesOutputs) {
  const std::int32_t n = 8, matz = 1;
  const std::vector<double> a = SolverMatrix(n, n, 0.0);
  struct Outputs {
    std::vector<double> w, z, fv1, fv2;
  };
  sarstat_test::ExpectStatusFiveAtEveryAllocation(
      [&] {
        return Outputs{std::vector<double>(n, 7.0), std::vector<double>(n * n, 7.0),
                       std::vector<double>(n), std::vector<double>(n)};
      },
      [&](Outputs& o) {
        std::int32_t ierr = -1;
        rs(n, n, a.data(), o.w.data(), matz, o.z.data(), o.fv1.data(), o.fv2.data(), ierr);
        return ierr;
      },
      [&](const Outputs& o, long k) {
        EXPECT_EQ(o.w, std::vector<double>(n, 7.0)) << k;
        EXPECT_EQ(o.z, std::vector<double>(n * n, 7.0)) << k;
      });
}

// The engines' path: one RsWork made for the largest order serves several
// decompositions (orders 5 and 3 in a leading dimension of 6, as the
// discriminant functions use it), allocates nothing, so a status 5 cannot
// come from storage, and gives the allocating rs's results bit for bit.
TEST(Rs, CallerWorkServesSeveralOrdersWithoutAllocating) {
  const std::int32_t nm = 6, matz = 1;
  std::int32_t status = -1;
  auto work = MakeWork<RsWork>(status, nm);
  ASSERT_TRUE(work);
  for (const std::int32_t n : {5, 3, 5}) {
    const std::vector<double> a = SolverMatrix(n, nm, kNaN);
    std::vector<double> w(n), z(nm * n, 0.0), wWant(n), zWant(nm * n, 0.0), fv1(n), fv2(n);
    std::int32_t ierr = -1, ierrWant = -1;
    rs(nm, n, a.data(), wWant.data(), matz, zWant.data(), fv1.data(), fv2.data(), ierrWant);
    ASSERT_EQ(ierrWant, 0);
    const long allocations = sarstat_test::CountAllocations(
        [&] { rs(nm, n, a.data(), w.data(), matz, z.data(), ierr, *work); });
    EXPECT_EQ(allocations, 0) << n;
    EXPECT_EQ(ierr, 0) << n;
    EXPECT_EQ(w, wWant) << n;
    EXPECT_EQ(z, zWant) << n;
  }
}

TEST(Tred2, GivesAnOrthogonalReductionToTridiagonalForm) {
  const std::int32_t n = 40;
  const std::vector<double> a = SolverMatrix(n, n, 0.0);
  std::vector<double> aLower = a;
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t i = 0; i < j; ++i) aLower[j * n + i] = kNaN;  // upper triangle unread
  }
  const std::vector<double> aBefore = aLower;
  std::vector<double> d(n), e(n, kNaN), z(n * n);
  tred2(n, n, aLower.data(), d.data(), e.data(), z.data());
  for (std::int32_t k = 0; k < n * n; ++k) {
    ASSERT_TRUE(aLower[k] == aBefore[k] || std::isnan(aBefore[k]));  // a unchanged
  }
  EXPECT_EQ(e[0], 0.0);
  EXPECT_LE(Orthogonality(z, n, n), 1e-13);
  // Z' A Z is the tridiagonal matrix (d, e).
  const double scale = 23.0 * n;  // bound of |A|
  for (std::int32_t j = 0; j < n; ++j) {
    std::vector<double> az(n, 0.0);
    for (std::int32_t k = 0; k < n; ++k) {
      for (std::int32_t i = 0; i < n; ++i) az[i] += a[k * n + i] * z[j * n + k];
    }
    for (std::int32_t i = 0; i < n; ++i) {
      double t = 0.0;
      for (std::int32_t k = 0; k < n; ++k) t += z[i * n + k] * az[k];
      const double expected = i == j ? d[i] : i == j + 1 ? e[i] : j == i + 1 ? e[j] : 0.0;
      EXPECT_NEAR(t, expected, 1e-13 * scale) << i << " " << j;
    }
  }
}

TEST(Tql2, SecondDifferenceMatrixHasItsClosedFormEigenpairs) {
  // Diagonal 2, off-diagonal -1: eigenvalues 2 - 2 cos(k pi / (n + 1)),
  // eigenvectors sqrt(2 / (n + 1)) sin(j k pi / (n + 1)). n = 45 covers
  // a full block of rows, a partial one and several flushes of the
  // recorded rotations.
  const std::int32_t n = 45;
  std::vector<double> d(n, 2.0), e(n, -1.0), z(n * n, 0.0);
  for (std::int32_t k = 0; k < n; ++k) z[k * n + k] = 1.0;
  std::int32_t ierr = -1;
  tql2(n, n, d.data(), e.data(), z.data(), ierr);
  ASSERT_EQ(ierr, 0);
  const double h = kPi / (n + 1);
  for (std::int32_t k = 1; k <= n; ++k) {
    EXPECT_NEAR(d[k - 1], 2.0 - 2.0 * std::cos(k * h), 1e-14) << k;
    const double* v = &z[(k - 1) * n];
    const double sign = v[0] < 0 ? -1.0 : 1.0;
    for (std::int32_t j = 1; j <= n; ++j) {
      // Smallest gap about 3 pi^2 / n^2 = 0.014: vector error ~ eps * 4 / gap.
      EXPECT_NEAR(sign * v[j - 1], std::sqrt(2.0 / (n + 1)) * std::sin(j * k * h), 1e-13)
          << j << " " << k;
    }
  }
}

TEST(Tql2, ScaledByAPowerOfTwoGivesTheSameVectorsAndScaledValues) {
  // The second-difference matrix times 2^j: near 2^±520 the product
  // e(l+1) e(l) of the published loop overflows or underflows.
  const std::int32_t n = 45;
  auto solve = [&](int j, std::vector<double>& d, std::vector<double>& z) {
    d.assign(n, std::ldexp(2.0, j));
    std::vector<double> e(n, std::ldexp(-1.0, j));
    z.assign(n * n, 0.0);
    for (std::int32_t k = 0; k < n; ++k) z[k * n + k] = 1.0;
    std::int32_t ierr = -1;
    tql2(n, n, d.data(), e.data(), z.data(), ierr);
    return ierr;
  };
  std::vector<double> d0, z0;
  ASSERT_EQ(solve(0, d0, z0), 0);
  for (int j : {-1015, -520, 520, 1020}) {
    std::vector<double> d, z;
    ASSERT_EQ(solve(j, d, z), 0) << j;
    EXPECT_EQ(z, z0) << j;
    ExpectScaledByPowerOfTwo(d, d0, j, "d at j = " + std::to_string(j));
  }
}

TEST(Tql2, TinyElementAfterASmallerRowIsNegligible) {
  // d = (0, 0.5), sub-diagonal 5e-311: negligible next to the matrix (its
  // eigenvalues are 0 and 0.5 to double precision), though not next to the
  // zero first row; the published test iterates and ends in NaN.
  const std::int32_t n = 2;
  std::vector<double> d{0.0, 0.5}, e{0.0, 5e-311}, z{1, 0, 0, 1};
  std::int32_t ierr = -1;
  tql2(n, n, d.data(), e.data(), z.data(), ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(d, (std::vector<double>{0.0, 0.5}));
  EXPECT_EQ(z, (std::vector<double>{1, 0, 0, 1}));
}

TEST(Tql2, NonConvergenceStopsAtOnce) {
  // With no iterations allowed, the first eigenvalue that needs one fails:
  // l = 1 here, and nothing has been turned yet.
  IterationLimit forced(0);
  const std::int32_t n = 4;
  std::vector<double> d{2, 2, 2, 2}, e{0, -1, -1, -1}, z(16, 0.0);
  for (std::int32_t k = 0; k < n; ++k) z[k * n + k] = 1.0;
  const std::vector<double> zBefore = z;
  std::int32_t ierr = -1;
  tql2(n, n, d.data(), e.data(), z.data(), ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(z, zBefore);
  EXPECT_EQ(d, (std::vector<double>{2, 2, 2, 2}));
}

}  // namespace
