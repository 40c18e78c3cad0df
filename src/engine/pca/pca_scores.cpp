#include "engine/pca/pca_scores.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/common/column_mean.hpp"
#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/sspmat_product.hpp"
#include "engine/pca/range_scaling.hpp"

namespace sarstat::engine {

void PcaScr(const double* X, const std::int32_t& n, const std::int32_t& p, const double* V,
            double* T, double* mean, double* sd) {
  const std::int32_t unscaled = 0;
  PcaScr(X, n, p, p, V, unscaled, unscaled, T, mean, sd);
}

void ScoreMatrix(const double* X, const std::int32_t& n, const std::int32_t& p,
                 const std::int32_t& k, const double* V, double* T, double* pack) {
  // T(i, c) = sum over j of X(i, j) V(j, c): X is the left factor, V the right.
  MatrixProduct(n, k, p, {X, n, 1}, {V, 1, p}, T, n, ProductUpdate::kStore, pack);
}

void PcaScr(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& components, const double* V, const std::int32_t& scoreExp,
            const std::int32_t& sdExp, double* T, double* mean, double* sd, double* pack) {
  ScoreMatrix(X, n, p, components, V, T, pack);
  MatrixView<double> Tm(T, n, n, components);
  VectorView<double> M(mean, components), Sd(sd, components);
  for (std::int32_t k = 1; k <= components; ++k) {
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
