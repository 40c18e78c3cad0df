// PlsPrd and PlsCoefficients: predictions and coefficients of a component
// chain.
//
// Method: the prediction step of NIPALS partial least squares regression
// (Geladi and Kowalski, Analytica Chimica Acta 185 (1986) 1-17): a new x is
// scored on each component in turn and deflated by that component's
// loadings, and the inner coefficients and response loadings turn the scores
// into predictions. The coefficients are the same chain applied to the unit
// vectors, arranged so that all of them pass at once (see the header).
#include "engine/pls/pls_prediction.hpp"

#include <cstdint>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"

namespace sarstat::engine {

void PlsPrd(double* XW, const std::int32_t& n, const std::int32_t& P, const std::int32_t& K,
            const double* qm, const double* bvec, const double* Wmat, const double* Pmat,
            double* part, double* cum) {
  const MatrixView<double> xw(XW, P, P, K);
  const MatrixView<const double> w(Wmat, P, P, K), p(Pmat, P, P, K);
  const VectorView<const double> q(qm, K), b(bvec, K);
  const VectorView<double> pt(part, n), cm(cum, n);
  for (std::int32_t l = 1; l <= n; ++l) {
    // The score of the deflated x on component l, and its prediction.
    const double s = P >= 1 ? column_ops::Dot(xw.column(l), w.column(l), P) : 0.0;
    pt(l) = b(l) * q(l) * s;
    cm(l) = l == 1 ? pt(l) : cm(l - 1) + pt(l);
    // Deflated by component l, for the next one.
    if (l < K && P >= 1) {
      const double* from = xw.column(l);
      const double* pl = p.column(l);
      double* to = xw.column(l + 1);
      for (std::int32_t j = 0; j < P; ++j) to[j] = from[j] - s * pl[j];
    }
  }
}

void PlsCoefficients(const double* Wmat, const double* Pmat, const double* bvec, const double* Qmat,
                     const std::int32_t& P, const std::int32_t& K, const std::int32_t& M,
                     double* coef, double* S) {
  const MatrixView<const double> w(Wmat, P, P, K), p(Pmat, P, P, K), q(Qmat, K, K, M);
  const VectorView<const double> b(bvec, K);
  const MatrixView<double> s(S, P, P, K);
  const CubeView<double> c(coef, P, K, M);
  if (P < 1) return;

  // S(:, l): the scores of every unit vector on component l.
  for (std::int32_t l = 1; l <= K; ++l) {
    Copy(w.col(l), s.col(l));
    for (std::int32_t r = 1; r < l; ++r) {
      const double pw = column_ops::Dot(p.column(r), w.column(l), P);
      Axpy(-pw, s.col(r), s.col(l));
    }
  }
  // Running sums of the parts b_l q_l(m) s_l.
  for (std::int32_t m = 1; m <= M; ++m) {
    for (std::int32_t k = 1; k <= K; ++k) {
      const double f = b(k) * q(k, m);
      const ColumnSpan<double> ck = c.col(k, m);
      if (k == 1) {
        for (std::int32_t j = 1; j <= P; ++j) ck(j) = f * s(j, k);
      } else {
        const ColumnSpan<double> before = c.col(k - 1, m);
        for (std::int32_t j = 1; j <= P; ++j) ck(j) = before(j) + f * s(j, k);
      }
    }
  }
}

}  // namespace sarstat::engine
