// MatrixProduct and CrossProduct against plain loops, on every variant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/common/sspmat_paths.hpp"
#include "engine/common/sspmat_product.hpp"

namespace {

using sarstat::engine::MatrixProductOnPath;
using sarstat::engine::ProductOperand;
using sarstat::engine::ProductPackSize;
using sarstat::engine::ProductUpdate;
using sarstat::engine::SspPath;
using sarstat::engine::SspPathAvailable;

constexpr double kEps = std::numeric_limits<double>::epsilon();

std::vector<double> Values(std::size_t count, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& e : v) e = u(gen) / 3.0;
  return v;
}

struct Shape {
  std::ptrdiff_t m, n, depth;
};

class ProductPaths : public ::testing::TestWithParam<SspPath> {};

// C = C (op) L' R for shapes that leave partial micro-tiles in both
// directions, more than one row block (m > 144) and more than one depth
// block (depth > 256); L read as a column-major matrix and as a transposed
// one, with and without the packing buffer, and each update kind. The
// reference sums in plain order; two orders of summation of d terms differ
// by at most about 2 d eps times the sum of the terms' magnitudes, while a
// term missed or taken twice moves the sum by about that sum over d.
TEST_P(ProductPaths, MatchesPlainLoops) {
  const SspPath path = GetParam();
  if (!SspPathAvailable(path)) GTEST_SKIP() << "processor lacks this variant";
  for (const Shape s :
       {Shape{1, 1, 1}, Shape{7, 5, 3}, Shape{25, 9, 300}, Shape{150, 17, 513}, Shape{31, 40, 0}}) {
    const std::ptrdiff_t ldc = s.m + 2;
    // Left factor A (m x depth, leading dimension m + 1) and its transpose
    // At (depth x m, leading dimension depth + 1); right factor B (depth x
    // n, leading dimension depth + 3).
    const std::vector<double> a = Values(std::size_t((s.m + 1) * s.depth + 1), 1);
    std::vector<double> at(std::size_t((s.depth + 1) * s.m + 1));
    for (std::ptrdiff_t i = 0; i < s.m; ++i) {
      for (std::ptrdiff_t k = 0; k < s.depth; ++k) at[i * (s.depth + 1) + k] = a[k * (s.m + 1) + i];
    }
    const std::vector<double> b = Values(std::size_t((s.depth + 3) * s.n + 1), 2);
    const std::vector<double> c0 = Values(std::size_t(ldc * s.n), 3);
    std::vector<double> pack(std::size_t(ProductPackSize(s.n)));
    for (const ProductUpdate update :
         {ProductUpdate::kStore, ProductUpdate::kAdd, ProductUpdate::kSubtract}) {
      for (const bool transposed : {false, true}) {
        for (const bool buffered : {false, true}) {
          const ProductOperand left = transposed ? ProductOperand{at.data(), 1, s.depth + 1}
                                                 : ProductOperand{a.data(), s.m + 1, 1};
          std::vector<double> c = c0;
          MatrixProductOnPath(path, s.m, s.n, s.depth, left, {b.data(), 1, s.depth + 3}, c.data(),
                              ldc, update, buffered ? pack.data() : nullptr);
          const std::string where = std::to_string(s.m) + "x" + std::to_string(s.n) + "x" +
                                    std::to_string(s.depth) + ", update " +
                                    std::to_string(int(update)) + (transposed ? ", L'" : "") +
                                    (buffered ? ", buffered" : "");
          for (std::ptrdiff_t j = 0; j < s.n; ++j) {
            for (std::ptrdiff_t i = 0; i < ldc; ++i) {
              const double before = c0[j * ldc + i];
              if (i >= s.m) {
                ASSERT_EQ(c[j * ldc + i], before) << where << ": row beyond m written";
                continue;
              }
              double sum = 0.0, magnitude = 0.0;
              for (std::ptrdiff_t k = 0; k < s.depth; ++k) {
                const double t = a[k * (s.m + 1) + i] * b[j * (s.depth + 3) + k];
                sum += t;
                magnitude += std::fabs(t);
              }
              const double want = update == ProductUpdate::kStore ? sum
                                  : update == ProductUpdate::kAdd ? before + sum
                                                                  : before - sum;
              ASSERT_NEAR(c[j * ldc + i], want,
                          2.0 * double(s.depth + 1) * kEps * (magnitude + std::fabs(before)))
                  << where << " at (" << i << ", " << j << ")";
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, ProductPaths,
                         ::testing::Values(SspPath::kGeneric, SspPath::kAvx2, SspPath::kAvx512));

// X'X uncentred, both triangles, on the best variant: the plain sums within
// the bound above, and no rows give zeros.
TEST(CrossProduct, MatchesPlainSumsAndIsSymmetric) {
  const std::ptrdiff_t rows = 300, cols = 29, ldX = 301, ldC = 31;
  const std::vector<double> x = Values(std::size_t(ldX * cols), 4);
  std::vector<double> c(std::size_t(ldC * cols), -7.0);
  sarstat::engine::CrossProduct(x.data(), ldX, rows, cols, c.data(), ldC);
  for (std::ptrdiff_t j = 0; j < cols; ++j) {
    for (std::ptrdiff_t i = 0; i < cols; ++i) {
      double sum = 0.0, magnitude = 0.0;
      for (std::ptrdiff_t k = 0; k < rows; ++k) {
        sum += x[i * ldX + k] * x[j * ldX + k];
        magnitude += std::fabs(x[i * ldX + k] * x[j * ldX + k]);
      }
      EXPECT_NEAR(c[j * ldC + i], sum, 2.0 * double(rows + 1) * kEps * magnitude) << i << ", " << j;
      EXPECT_EQ(c[j * ldC + i], c[i * ldC + j]) << i << ", " << j;
    }
    for (std::ptrdiff_t i = cols; i < ldC; ++i) EXPECT_EQ(c[j * ldC + i], -7.0);
  }
  std::vector<double> none(std::size_t(ldC * cols), -7.0);
  sarstat::engine::CrossProduct(x.data(), ldX, 0, cols, none.data(), ldC);
  for (std::ptrdiff_t j = 0; j < cols; ++j) {
    for (std::ptrdiff_t i = 0; i < cols; ++i) EXPECT_EQ(none[j * ldC + i], 0.0);
  }
}

}  // namespace
