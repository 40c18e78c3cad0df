// Principal components of n <= p data without the p x p eigenproblem.
//
// With Xc the column-centred n x p data, the Householder QR factorisation
// Xc' = Q [R; 0] (Q = H1 H2 ... Hn, p x p orthogonal, R n x n upper
// triangular; Golub and Van Loan, Matrix Computations, 4th ed., 5.2) gives
//   Xc' Xc = Q [R R' 0; 0 0] Q',
// so the covariance matrix Xc'Xc / (n - 1) has the eigenvalues of the n x n
// matrix R R' / (n - 1), decomposed by the library's eigen solver rs as
// W L W', and p - n zeros; its eigenvectors are the columns of
// V = Q diag(W, I). The last p - n of them span the null space and complete
// the first n to an orthonormal basis. No small singular value is divided
// by, so the loadings are as accurate as the eigen solver's on the n x n
// matrix, and V is orthonormal to rounding.
//
// The factorisation is blocked: each panel of 32 columns is reduced column
// by column while it stays in cache, and the rest of the matrix is updated
// by the panel's block reflector I - Y T Y' (the compact WY form, Schreiber
// and Van Loan 1989) through matrix products. The triangular factor T of the
// whole of Q follows from Y'Y by the recursion
//   T(1:i-1, i) = -tau(i) T(1:i-1, 1:i-1) Y(:, 1:i-1)' y(i),  T(i, i) = tau(i),
// and the loadings from V = D - (Y T)(Y' D), D = diag(W, I).
#include "engine/pca/wide_components.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/sspmat_product.hpp"

namespace sarstat::engine {

namespace {

using Index = std::int32_t;
constexpr Index kPanel = 32;

// Binary exponents of the largest element between which the squares of a
// column's elements neither overflow nor lose digits to underflow wherever
// they matter for its norm.
constexpr std::int32_t kNormLowExp = -400;
constexpr std::int32_t kNormHighExp = 400;

// The sum of the squares of x(2..len) and the exponent e it is taken at:
// the sum is that of x * 2^-e, with e = 0 when the largest |x(1..len)| lies
// in the safe range above (then it is the plain sum of squares), the
// exponent of that largest element otherwise; 0 for a zero tail. A column
// that is not finite gives a sum that is not finite.
double TailSquaresAt(const double* x, Index len, std::int32_t& e) {
  e = 0;
  const double* tail = x + 1;
  const Index count = len - 1;
  const double big = std::max(std::fabs(x[0]), column_ops::MaxAbs(tail, count));
  if (big == 0.0 || !std::isfinite(big)) return column_ops::Dot(tail, tail, count);
  const std::int32_t exp = std::ilogb(big);
  if (exp >= kNormLowExp && exp < kNormHighExp) return column_ops::Dot(tail, tail, count);
  e = exp;
  double s = 0.0;
  for (Index i = 0; i < count; ++i) {
    const double t = std::scalbn(tail[i], -exp);
    s += t * t;
  }
  return s;
}

// Generates the reflector H = I - tau v v' (v(1) = 1) that takes the column
// x (length len) to (beta, 0, ..., 0); v(2..len) replaces x(2..len), beta
// x(1). tau = 0 (H = I) when x(2..len) is zero. A column far from unit
// scale has its norm taken scaled by a power of two, so that its squares
// neither overflow nor underflow (which made the reflector of a column of
// values near 1e-160 lose its orthogonality).
double MakeReflector(double* x, Index len) {
  std::int32_t e = 0;
  const double rest = len > 1 ? TailSquaresAt(x, len, e) : 0.0;
  if (rest == 0.0) return 0.0;
  if (e == 0) {
    const double alpha = x[0];
    const double beta = -std::copysign(std::sqrt(alpha * alpha + rest), alpha);
    const double divisor = alpha - beta;  // |divisor| >= |beta|, which is not 0
    for (Index i = 1; i < len; ++i) x[i] /= divisor;
    x[0] = beta;
    return (beta - alpha) / beta;
  }
  // The same at the scale 2^-e, where the column's largest element is in
  // [1, 2) (so that neither alpha nor the tail overflows there): tau and v do not depend on the
  // scale, and only beta goes back to it (the scaled-back beta may be subnormal; tau from it would
  // not be).
  const double alpha = std::scalbn(x[0], -e);
  const double beta = -std::copysign(std::hypot(alpha, std::sqrt(rest)), alpha);
  const double divisor = alpha - beta;
  for (Index i = 1; i < len; ++i) x[i] = std::scalbn(x[i], -e) / divisor;
  x[0] = std::scalbn(beta, e);
  return (beta - alpha) / beta;
}

// c = (I - tau v v') c for the column c of length len; v(1) = 1 is implied
// and v(2..len) is read from v + 1.
void ApplyReflector(const double* v, double tau, Index len, double* c) {
  if (tau == 0.0) return;
  const std::int32_t rest = len - 1;
  const double s = tau * (c[0] + column_ops::Dot(v + 1, c + 1, rest));
  c[0] -= s;
  column_ops::SubtractScaled(s, v + 1, c + 1, rest);
}

// Column i of the triangular factor T of I - Y T Y' from column i of Y'Y
// (in t(0..i-1, i) on entry) and the factor's first i columns:
// t(0..i-1, i) = -tau(i) T(0..i-1, 0..i-1) g, t(i, i) = tau(i).
void FactorColumn(MatrixView<double> t, Index i, double tau) {
  double* ti = t.column(i + 1);
  for (Index r = 0; r < i; ++r) {
    double s = 0.0;
    for (Index q = r; q < i; ++q) s += t(r + 1, q + 1) * ti[q];
    ti[r] = -tau * s;
  }
  ti[i] = tau;
}

}  // namespace

WideWork::WideWork(std::int32_t n, std::int32_t p)
    : eigen(n),
      a(Extent(p, n)),
      y(Extent(p, n)),
      z(Extent(n, p)),
      tau(Extent(n)),
      t(Extent(n, n)),
      gram(Extent(n, n)),
      w(Extent(n, n)),
      panel(Extent(kPanel, n)) {}

void WideComponents(const double* x, const std::int32_t& n, const std::int32_t& p,
                    const double* means, double* lambda, std::int32_t& ierr, WideWork& work) {
  const Index rows = p, cols = n;  // of the factorised matrix Xc'
  MatrixView<const double> X(x, n);
  MatrixView<double> A(work.a.data(), p), Y(work.y.data(), p), T(work.t.data(), n);
  VectorView<const double> mean(means);
  VectorView<double> tau(work.tau.data());

  // Xc' into a: row j of a is column j of the data, centred.
  for (std::int32_t j = 1; j <= p; ++j) {
    for (std::int32_t i = 1; i <= n; ++i) A(j, i) = X(i, j) - mean(j);
  }

  // Blocked Householder QR: R in the upper triangle of a, the reflectors'
  // vectors in y with their unit diagonal and zeros above it.
  std::fill(work.y.data(), work.y.data() + work.y.size(), 0.0);
  for (Index jb = 0; jb < cols; jb += kPanel) {
    const Index b = std::min(kPanel, cols - jb);
    for (Index c = jb; c < jb + b; ++c) {
      const std::int32_t col = c + 1;
      double* v = &A(col, col);
      const Index len = rows - c;
      tau(col) = MakeReflector(v, len);
      for (Index c2 = c + 1; c2 < jb + b; ++c2) {
        ApplyReflector(v, tau(col), len, &A(col, c2 + 1));
      }
      double* yc = &Y(col, col);
      yc[0] = 1.0;
      std::copy(v + 1, v + len, yc + 1);
    }
    const Index rest = cols - jb - b;
    if (rest == 0) continue;
    // The panel's own triangular factor, in the diagonal block of t.
    MatrixView<double> Tp = T.block(jb + 1, jb + 1);
    for (Index i = 0; i < b; ++i) {
      const double* yi = &Y(jb + 1, jb + i + 1);
      for (Index r = 0; r < i; ++r) {
        const double* yr = &Y(jb + 1, jb + r + 1);
        Tp(r + 1, i + 1) = column_ops::Dot(yr, yi, rows - jb);
      }
      FactorColumn(Tp, i, tau(jb + i + 1));
    }
    // C = (I - Y T Y')' C for the columns right of the panel:
    // P = Y' C, P = T' P, C = C - Y P.
    const ProductOperand yPanel{&Y(jb + 1, jb + 1), 1, rows};
    double* c = &A(jb + 1, jb + b + 1);
    double* pm = work.panel.data();
    MatrixProduct(b, rest, rows - jb, yPanel, {c, 1, rows}, pm, b, ProductUpdate::kStore);
    for (Index j = 0; j < rest; ++j) {
      double* pj = pm + j * b;
      for (Index i = b - 1; i >= 0; --i) {
        double s = 0.0;
        for (Index q = 0; q <= i; ++q) s += Tp(q + 1, i + 1) * pj[q];
        pj[i] = s;
      }
    }
    MatrixProduct(rows - jb, rest, b, {yPanel.data, rows, 1}, {pm, 1, b}, c, rows,
                  ProductUpdate::kSubtract);
  }

  // R R' / (n - 1) and its eigen-decomposition; R is copied with zeros
  // below its diagonal into w, which then receives the eigenvectors.
  MatrixView<double> Wm(work.w.data(), n);
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = 1; i <= n; ++i) Wm(i, j) = i <= j ? A(i, j) : 0.0;
  }
  MatrixProduct(n, n, n, {work.w.data(), n, 1}, {work.w.data(), n, 1}, work.gram.data(), n,
                ProductUpdate::kStore);
  const double divisor = static_cast<double>(n - 1);
  for (std::size_t k = 0; k < work.gram.size(); ++k) work.gram[k] /= divisor;
  const std::int32_t matz = 1;
  rs(n, n, work.gram.data(), lambda, matz, work.w.data(), ierr, work.eigen);

  // The triangular factor of the whole of Q from Y'Y.
  CrossProduct(work.y.data(), p, p, n, work.gram.data(), n);
  MatrixView<const double> G(work.gram.data(), n);
  for (Index i = 0; i < cols; ++i) {
    const std::int32_t col = i + 1;
    for (std::int32_t r = 1; r < col; ++r) T(r, col) = G(r, col);
    FactorColumn(T, i, tau(col));
    for (std::int32_t r = col + 1; r <= n; ++r) T(r, col) = 0.0;
  }
}

void WideLoadings(const std::int32_t& n, const std::int32_t& p, double* v, WideWork& work,
                  double* pack) {
  MatrixView<const double> Y(work.y.data(), p), W(work.w.data(), n);
  MatrixView<double> V(v, p), Z(work.z.data(), n);
  // Y T into a (R is no longer needed).
  MatrixProduct(p, n, n, {work.y.data(), p, 1}, {work.t.data(), 1, n}, work.a.data(), p,
                ProductUpdate::kStore);
  // Z = Y' D: Y(1:n, :)' W, then the rows of Y below n, transposed.
  MatrixProduct(n, n, n, {work.y.data(), 1, p}, {work.w.data(), 1, n}, work.z.data(), n,
                ProductUpdate::kStore);
  for (std::int32_t j = n + 1; j <= p; ++j) {
    for (std::int32_t i = 1; i <= n; ++i) Z(i, j) = Y(j, i);
  }
  // V = D - (Y T) Z.
  for (std::int32_t j = 1; j <= p; ++j) {
    double* vj = V.column(j);
    std::fill(vj, vj + p, 0.0);
    if (j <= n) {
      std::copy(W.column(j), W.column(j) + n, vj);
    } else {
      vj[j - 1] = 1.0;
    }
  }
  MatrixProduct(p, p, n, {work.a.data(), p, 1}, {work.z.data(), 1, n}, v, p,
                ProductUpdate::kSubtract, pack);
}

void WideLeadingLoadings(const std::int32_t& n, const std::int32_t& p, const std::int32_t& k,
                         double* v, WideWork& work, double* pack) {
  MatrixView<const double> W(work.w.data(), n);
  MatrixView<double> V(v, p);
  // Z = Y(1:n, :)' W(:, 1:k), M = T Z (in gram), V = [W(:, 1:k); 0] - Y M.
  MatrixProduct(n, k, n, {work.y.data(), 1, p}, {work.w.data(), 1, n}, work.z.data(), n,
                ProductUpdate::kStore);
  MatrixProduct(n, k, n, {work.t.data(), n, 1}, {work.z.data(), 1, n}, work.gram.data(), n,
                ProductUpdate::kStore);
  for (std::int32_t j = 1; j <= k; ++j) {
    double* vj = V.column(j);
    std::fill(vj, vj + p, 0.0);
    std::copy(W.column(j), W.column(j) + n, vj);
  }
  MatrixProduct(p, k, n, {work.y.data(), p, 1}, {work.gram.data(), 1, n}, v, p,
                ProductUpdate::kSubtract, pack);
}

}  // namespace sarstat::engine
