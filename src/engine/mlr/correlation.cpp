// CorrelationMatrix and CorrelationColumns.
#include "engine/mlr/correlation.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"

namespace sarstat::engine {

namespace {

// r(i) = w(i) / sqrt(d(i) wjj) for i = 1..count, along contiguous columns,
// for the vector units.
SARSTAT_VECTOR_CLONES void ScaleColumn(const double* w, const double* d, double wjj, double* r,
                                       std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) r[i] = w[i] / std::sqrt(d[i] * wjj);
}

// Rows 1..count of column j of the correlations, where some diagonal
// element may be 0 (or not a number): those rows and columns keep W.
void ScaleColumnWithoutSpread(MatrixView<const double> w, VectorView<const double> d,
                              std::int32_t j, MatrixView<double> r, std::int32_t count) {
  const double wjj = d(j);
  for (std::int32_t i = 1; i <= count; ++i) {
    r(i, j) = d(i) > 0.0 && wjj > 0.0 ? w(i, j) / std::sqrt(d(i) * wjj) : w(i, j);
  }
}

// d(i) = W(i, i); returns whether every one is positive.
bool Diagonal(MatrixView<const double> w, std::int32_t p, VectorView<double> d) {
  bool spread = true;
  for (std::int32_t i = 1; i <= p; ++i) {
    d(i) = w(i, i);
    spread = spread && d(i) > 0.0;
  }
  return spread;
}

}  // namespace

void CorrelationMatrix(const double* W, const std::int32_t& p, double* corr, double* diag) {
  MatrixView<const double> w(W, p);
  MatrixView<double> r(corr, p);
  VectorView<double> d(diag, p);
  const bool spread = Diagonal(w, p, d);
  for (std::int32_t j = 1; j <= p; ++j) {
    if (spread) {
      ScaleColumn(w.column(j), diag, d(j), r.column(j), j - 1);
    } else {
      ScaleColumnWithoutSpread(w, d, j, r, j - 1);
    }
    r(j, j) = 1.0;
    for (std::int32_t i = 1; i < j; ++i) r(j, i) = r(i, j);
  }
}

void CorrelationColumns::Reset(const double* W, std::int32_t p, double* corr, double* diag,
                               std::int32_t* filled) {
  W_ = W;
  p_ = p;
  corr_ = corr;
  diag_ = diag;
  filled_ = filled;
  spread_ = Diagonal(MatrixView<const double>(W, p), p, VectorView<double>(diag, p));
  VectorView<std::int32_t> f(filled, p);
  for (std::int32_t j = 1; j <= p; ++j) f(j) = 0;
}

void CorrelationColumns::Column(std::int32_t j) {
  VectorView<std::int32_t> f(filled_, p_);
  if (f(j) != 0) return;
  f(j) = 1;
  MatrixView<const double> w(W_, p_);
  MatrixView<double> r(corr_, p_);
  VectorView<const double> d(diag_, p_);
  if (spread_) {
    ScaleColumn(w.column(j), diag_, d(j), r.column(j), p_);
  } else {
    ScaleColumnWithoutSpread(w, d, j, r, p_);
  }
  r(j, j) = 1.0;
}

void CorrelationColumns::Columns(const std::int32_t* flags, std::int32_t m) {
  VectorView<const std::int32_t> f(flags);
  for (std::int32_t j = 1; j <= m; ++j) {
    if (f(j) == 1) Column(j);
  }
}

}  // namespace sarstat::engine
