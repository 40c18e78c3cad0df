// Checks shared by the tests of eigen decompositions.
#ifndef SARSTAT_TEST_SUPPORT_EIGEN_CHECKS_HPP
#define SARSTAT_TEST_SUPPORT_EIGEN_CHECKS_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace sarstat_test {

/// Largest |Z'Z - I| over the first n rows of the n columns of z (leading
/// dimension ld).
inline double Orthogonality(const std::vector<double>& z, std::int32_t ld, std::int32_t n) {
  double worst = 0.0;
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t k = 0; k < n; ++k) {
      double s = j == k ? -1.0 : 0.0;
      for (std::int32_t i = 0; i < n; ++i) s += z[j * ld + i] * z[k * ld + i];
      worst = std::max(worst, std::fabs(s));
    }
  }
  return worst;
}

/// Expects got[k] to be base[k] * 2^exp: exactly where that is a normal
/// double, the same infinity where it overflows, and at most the smallest
/// normal double in magnitude where it underflows (digits are lost there).
inline void ExpectScaledByPowerOfTwo(const std::vector<double>& got,
                                     const std::vector<double>& base, int exp,
                                     const std::string& what) {
  ASSERT_EQ(got.size(), base.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k) {
    const double expected = std::ldexp(base[k], exp);
    if (std::fabs(expected) >= std::numeric_limits<double>::min()) {
      EXPECT_EQ(got[k], expected) << what << " " << k;
    } else {
      EXPECT_LE(std::fabs(got[k]), std::numeric_limits<double>::min()) << what << " " << k;
    }
  }
}

}  // namespace sarstat_test

#endif  // SARSTAT_TEST_SUPPORT_EIGEN_CHECKS_HPP
