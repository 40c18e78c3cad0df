#include "engine/pca/pca_scores.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/common/column_mean.hpp"
#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/pca/range_scaling.hpp"

namespace sarstat::engine {

namespace {

// Score columns computed together, and rows per pass: a block of T stays in
// the first-level cache while the columns of X stream past it.
constexpr std::int32_t kCompBlock = 4;
constexpr std::int32_t kRowChunk = 256;

// T(rows, k0..k0+nk-1) = X(rows, :) V(:, k0..k0+nk-1) for one chunk of rows;
// every element sums over j = 1..p in order.
SARSTAT_VECTOR_CLONES
void ScoreChunk(MatrixView<const double> X, std::int32_t rows, std::int32_t p,
                MatrixView<const double> V, std::int32_t k0, std::int32_t nk,
                MatrixView<double> T) {
  double acc[kCompBlock][kRowChunk];
  for (std::int32_t q = 0; q < nk; ++q) std::fill(acc[q], acc[q] + rows, 0.0);
  for (std::int32_t j = 1; j <= p; ++j) {
    const double* xj = X.column(j);
    if (nk == kCompBlock) {
      const double v0 = V(j, k0), v1 = V(j, k0 + 1), v2 = V(j, k0 + 2), v3 = V(j, k0 + 3);
      for (std::int32_t r = 0; r < rows; ++r) {
        acc[0][r] += v0 * xj[r];
        acc[1][r] += v1 * xj[r];
        acc[2][r] += v2 * xj[r];
        acc[3][r] += v3 * xj[r];
      }
    } else {
      for (std::int32_t q = 0; q < nk; ++q) {
        const double vq = V(j, k0 + q);
        for (std::int32_t r = 0; r < rows; ++r) acc[q][r] += vq * xj[r];
      }
    }
  }
  for (std::int32_t q = 0; q < nk; ++q) std::copy(acc[q], acc[q] + rows, T.column(k0 + q));
}

}  // namespace

void PcaScr(const double* X, const std::int32_t& n, const std::int32_t& p, const double* V,
            double* T, double* mean, double* sd) {
  const std::int32_t unscaled = 0;
  PcaScr(X, n, p, V, unscaled, unscaled, T, mean, sd);
}

void ScoreMatrix(const double* X, const std::int32_t& n, const std::int32_t& p, const double* V,
                 double* T) {
  MatrixView<const double> Xm(X, n, n, p), Vm(V, p, p, p);
  MatrixView<double> Tm(T, n, n, p);
  for (std::int32_t r0 = 0; r0 < n; r0 += kRowChunk) {
    const std::int32_t rows = std::min(kRowChunk, n - r0);
    for (std::int32_t k0 = 1; k0 <= p; k0 += kCompBlock) {
      ScoreChunk(Xm.block(r0 + 1, 1), rows, p, Vm, k0, std::min(kCompBlock, p - k0 + 1),
                 Tm.block(r0 + 1, 1));
    }
  }
}

void PcaScr(const double* X, const std::int32_t& n, const std::int32_t& p, const double* V,
            const std::int32_t& scoreExp, const std::int32_t& sdExp, double* T, double* mean,
            double* sd) {
  ScoreMatrix(X, n, p, V, T);
  MatrixView<double> Tm(T, n, n, p);
  VectorView<double> M(mean, p), Sd(sd, p);
  for (std::int32_t k = 1; k <= p; ++k) {
    const double* tk = Tm.column(k);
    M(k) = ColumnMean(tk, n);
    const double ss = column_ops::CentredSquares(tk, M(k), n);
    double sdk = std::sqrt(n > 1 ? ss / (n - 1) : ss);
    if (scoreExp != 0) {
      range_scaling::Scale(Tm.column(k), static_cast<std::size_t>(n), scoreExp);
      range_scaling::Scale(&M(k), 1, scoreExp);
    }
    range_scaling::Scale(&sdk, 1, sdExp);
    Sd(k) = sdk == 0.0 ? 1.0 : sdk;
  }
}

}  // namespace sarstat::engine
