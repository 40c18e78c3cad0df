// PlsKernelRoute, PlsKernelCycle and PlsGram: one-response PLS cycles from
// the cross-products of the rows.
//
// Method: the kernel form of PLS regression with one response (F. Lindgren,
// P. Geladi and S. Wold, "The kernel algorithm for PLS", Journal of
// Chemometrics 7 (1993) 45-59, in its row-space form for fewer rows than
// predictors; S. de Jong and C. J. F. ter Braak, "Comments on the PLS
// kernel algorithm", Journal of Chemometrics 8 (1994) 169-174): with u the
// deflated response, the scores are t = X_a X_a' u, and since u and every
// later score are orthogonal to the earlier scores, t = (I - T T') X X' u
// with the earlier scores T, so that the deflation of the rows' product
// matrix is replaced by the removal of the earlier scores from X X' u.
//
// Departures, and why: the earlier scores are removed twice (a second pass
// of Gram-Schmidt), so that the scores stay orthogonal to rounding where the
// cross-products span a wide range; and the guards below hand a cycle back
// to the table's fit wherever that fit's own guards (a divisor of exactly 0,
// the 1.0e-10 floor of the response loading) might decide differently, or
// where the squared cross-products cost more accuracy than the table route
// loses.
#include "engine/pls/pls_kernel_cycle.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/sspmat_product.hpp"
#include "engine/common/thresholds.hpp"

namespace sarstat::engine {

namespace test_hooks {
std::int32_t plsKernelRoute = 0;
std::atomic<std::int64_t> plsKernelCycles{0}, plsKernelHandedBack{0};
}  // namespace test_hooks

namespace {

// A response within 1e-6 of explained, |u|^2 <= kExplained |y|^2.
constexpr double kExplained = 1.0e-12;
// The rank of the training rows reached: u'Gu <= kRankFloor |u|^2 trace(G).
constexpr double kRankFloor = 1.0e-9;
// How far above its floor the response loading must stay.
constexpr double kLoadingMargin = 1.0e4;

double Dot(const double* x, const double* y, std::int32_t n) {
  return column_ops::Dot(x, y, n);
}

// v = G(:, rows) u(rows) over all N rows of G, four columns at a time, then
// set to 0 outside the training rows (flag not 0).
SARSTAT_VECTOR_CLONES
void GramTimes(const double* gram, std::int32_t N, const std::int32_t* rows, std::int32_t m,
               const double* u, const std::int32_t* flag, double* v) {
  const MatrixView<const double> G(gram, N, N, N);
  for (std::int32_t i = 0; i < N; ++i) v[i] = 0.0;
  std::int32_t b = 0;
  for (; b + 4 <= m; b += 4) {
    const double *g0 = G.column(rows[b]), *g1 = G.column(rows[b + 1]), *g2 = G.column(rows[b + 2]),
                 *g3 = G.column(rows[b + 3]);
    const double c0 = u[rows[b] - 1], c1 = u[rows[b + 1] - 1], c2 = u[rows[b + 2] - 1],
                 c3 = u[rows[b + 3] - 1];
    for (std::int32_t i = 0; i < N; ++i) {
      double a = v[i];
      a = a + g0[i] * c0;
      a = a + g1[i] * c1;
      a = a + g2[i] * c2;
      a = a + g3[i] * c3;
      v[i] = a;
    }
  }
  for (; b < m; ++b) {
    const double* g = G.column(rows[b]);
    const double c = u[rows[b] - 1];
    for (std::int32_t i = 0; i < N; ++i) v[i] += g[i] * c;
  }
  for (std::int32_t i = 0; i < N; ++i) {
    if (flag[i] != 0) v[i] = 0.0;
  }
}

bool Finite(double v) {
  return std::isfinite(v);
}

}  // namespace

bool PlsKernelRoute(std::int32_t N, std::int32_t nIncluded, std::int32_t P, std::int32_t M,
                    std::int32_t K, std::int32_t kind, std::int32_t cycles, std::int32_t leaveOut) {
  if (test_hooks::plsKernelRoute == 1) return false;
  if (M != 1 || K < 1 || P < 1 || N < 1 || cycles < 1) return false;
  // The largest training subset: the included rows less one cycle's share.
  static_cast<void>(kind);
  const double m = static_cast<double>(nIncluded > leaveOut ? nIncluded - leaveOut : 0);
  if (!(m < static_cast<double>(P))) return false;
  // G no larger than the predictors of the working copy, so that the route
  // never asks for much more storage than the table's.
  if (N > P) return false;
  if (test_hooks::plsKernelRoute == 2) return true;
  // Multiply-adds: G once; per cycle K products with an N x m block of G and
  // the P x K coefficients over N rows, against K sweeps of four
  // multiply-adds and the copy of an m x P training table.
  const double n = N, p = P, k = K, g = cycles;
  const double kernel = n * n * p + g * (k * n * m + n * p * k + 2.0 * n * k);
  const double table = g * (4.0 * k + 1.0) * m * p;
  return kernel < table;
}

bool PlsGram(const double* data, const std::int32_t& N, const std::int32_t& P, double* gram,
             double* pack) {
  const ProductOperand X{data, N, 1};
  MatrixProduct(N, N, P, X, X, gram, N, ProductUpdate::kStore, pack);
  const std::size_t count = static_cast<std::size_t>(N) * static_cast<std::size_t>(N);
  for (std::size_t i = 0; i < count; ++i) {
    if (!Finite(gram[i])) return false;
  }
  return true;
}

bool PlsKernelCycle(const double* data, const double* gram, const std::int32_t& N,
                    const std::int32_t& P, const std::int32_t& K, const std::int32_t* flag,
                    double* coef, double* pred, std::int32_t& nTest, PlsKernelScratch& work) {
  const MatrixView<const double> D(data, N, N, P + 1), G(gram, N, N, N);
  const MatrixView<double> U(work.U.data(), N, N, K), V(work.V.data(), N, N, K),
      T(work.T.data(), N, N, K), alpha(work.alpha.data(), N, N, K), PW(work.pw.data(), K, K, K),
      Pred(pred, K, K, N);
  const VectorView<double> tt(work.tt.data(), K), c(work.c.data(), K), z(work.z.data(), K);
  std::int32_t* rows = work.rows.data();
  nTest = 0;

  // The training rows, ascending.
  std::int32_t m = 0;
  for (std::int32_t i = 1; i <= N; ++i) {
    if (flag[i - 1] == 0) rows[m++] = i;
  }
  if (m < 1 || m >= P) return false;
  double trace = 0.0;
  for (std::int32_t a = 0; a < m; ++a) trace += G(rows[a], rows[a]);

  // The first response: y on the training rows, 0 elsewhere.
  {
    double* u = U.column(1);
    const double* y = D.column(P + 1);
    for (std::int32_t i = 0; i < N; ++i) u[i] = flag[i] == 0 ? y[i] : 0.0;
  }
  const double yy = Dot(U.column(1), U.column(1), N);
  if (!(yy > 0.0) || !Finite(yy) || !Finite(trace)) return false;

  // The components: scores from the response, the earlier scores removed
  // twice, then the response deflated by its regression on the scores.
  for (std::int32_t a = 1; a <= K; ++a) {
    double* u = U.column(a);
    double* v = V.column(a);
    double* t = T.column(a);
    const double uu = Dot(u, u, N);
    if (!(uu > kExplained * yy) || !Finite(uu)) return false;
    GramTimes(gram, N, rows, m, u, flag, v);
    const double s = Dot(u, v, N);
    if (!(s > kRankFloor * uu * trace) || !Finite(s)) return false;
    for (std::int32_t i = 0; i < N; ++i) t[i] = v[i];
    for (std::int32_t pass = 0; pass < 2; ++pass) {
      for (std::int32_t r = 1; r < a; ++r) {
        const double* tr = T.column(r);
        const double f = Dot(tr, t, N) / tt(r);
        for (std::int32_t i = 0; i < N; ++i) t[i] -= tr[i] * f;
      }
    }
    tt(a) = Dot(t, t, N);
    if (!(tt(a) > 0.0) || !Finite(tt(a))) return false;
    const double q = s * std::sqrt(s) / tt(a);
    if (!(q > kLoadingMargin * kTinyWidened) || !Finite(q)) return false;
    c(a) = Dot(t, u, N) / tt(a);
    if (a < K) {
      double* next = U.column(a + 1);
      for (std::int32_t i = 0; i < N; ++i) next[i] = u[i] - t[i] * c(a);
    }
  }

  // P'W = diag(1/t't) T' G U, upper triangular.
  for (std::int32_t s = 1; s <= K; ++s) {
    for (std::int32_t r = 1; r <= K; ++r) {
      PW(r, s) = r <= s ? Dot(T.column(r), V.column(s), N) / tt(r) : 0.0;
    }
  }
  // alpha_k = U_k (P_k'W_k)^-1 c_k, for k = 1..K.
  for (std::int32_t k = 1; k <= K; ++k) {
    for (std::int32_t r = k; r >= 1; --r) {
      double v = c(r);
      for (std::int32_t s = r + 1; s <= k; ++s) v -= PW(r, s) * z(s);
      z(r) = v / PW(r, r);
    }
    double* out = alpha.column(k);
    for (std::int32_t i = 0; i < N; ++i) out[i] = 0.0;
    for (std::int32_t s = 1; s <= k; ++s) {
      const double* us = U.column(s);
      const double zs = z(s);
      for (std::int32_t i = 0; i < N; ++i) out[i] += us[i] * zs;
    }
  }
  for (std::int32_t k = 1; k <= K; ++k) {
    if (!Finite(z(k))) return false;
  }

  // Coefficients X' alpha_k (alpha is 0 outside the training rows), and the
  // predictions of the other rows from their products with the training rows.
  MatrixProduct(P, K, N, ProductOperand{data, 1, N}, ProductOperand{alpha.data(), 1, N}, coef, P,
                ProductUpdate::kStore);
  for (std::int32_t i = 1; i <= N; ++i) {
    if (flag[i - 1] == 0) continue;
    ++nTest;
    const double* g = G.column(i);
    for (std::int32_t k = 1; k <= K; ++k) Pred(k, nTest) = Dot(g, alpha.column(k), N);
  }
  return true;
}

}  // namespace sarstat::engine
