// The symmetric eigen solver: EISPACK's rs, tred2, tql2 and pythag
// (B. T. Smith et al., Matrix Eigensystem Routines - EISPACK Guide, 2nd ed.,
// Lecture Notes in Computer Science 6, Springer 1976; tred2 and tql2 after
// the Algol procedures of Martin, Reinsch and Wilkinson and of Bowdler,
// Martin, Reinsch and Wilkinson, Numerische Mathematik 11, 1968), in the
// versions that use pythag and the tst1/tst2 convergence test.
//
// The arithmetic is that of the published routines. Two things are arranged
// for speed:
//   - the long sums of tred2 run down contiguous columns in interleaved
//     partial sums (column_ops.hpp);
//   - tql2 does not apply each plane rotation to two whole columns of z as it
//     is found. The rotations depend on the tridiagonal matrix only, so they
//     are recorded and applied later, a block of rows at a time, every
//     recorded sweep in the order it was made. Each element of z sees the
//     same operations in the same order as in the published loop, so z comes
//     out bit for bit the same, with far less memory traffic.
// Two things depart from the published routines, so that a matrix of any
// finite scale gives finite eigenvalues (when they are representable) and
// orthonormal vectors; neither changes a bit for a matrix of ordinary scale:
//   - range scaling, as LAPACK's symmetric tridiagonal solvers scale by the
//     matrix norm: rs reduces a matrix whose largest element lies outside
//     [2^-200, 2^200) scaled by a power of two that brings it to [1, 2), and
//     scales the eigenvalues back; tql2 does the same with its tridiagonal
//     matrix. In the published loop the product e(l+1) e(l) of the last
//     step of a sweep, formed before its division, overflows for elements
//     above about 1e154 and underflows for elements below about 1e-154. A
//     power of two changes no digit, and the whole computation commutes with
//     it, so a scaled matrix gives exactly the scaled results;
//   - the convergence test of tql2 compares with the largest row met so far
//     (tst1), which lets a tiny off-diagonal element at the start count as
//     significant next to much larger later rows, and the shift built from it
//     then overflows. tst1 starts from a floor of 2^-250 times the largest
//     element of the matrix instead of 0 (see kFloorExp).
#include "engine/pca/eigen_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/pca/range_scaling.hpp"

namespace sarstat::engine {

namespace test_hooks {
std::int32_t tql2IterationLimit = kTql2IterationLimit;
}  // namespace test_hooks

namespace {

using column_ops::AbsSum;
using column_ops::Dot;
using column_ops::SubtractScaled;

// Rows of z that one pass of ApplySweeps keeps in registers.
constexpr std::int32_t kRowBlock = 32;

// The safe range of the solver: a matrix whose largest element has a binary
// exponent in [kSafeLowExp, kSafeHighExp) is used as it is, any other finite
// one is first scaled by a power of two to a largest element in [1, 2). In
// that range no product of two elements overflows, and a product of two
// elements that are not negligible next to the norm (see kFloorExp) stays
// normal, so rounding is all the error there is.
constexpr std::int32_t kSafeLowExp = -200;
constexpr std::int32_t kSafeHighExp = 200;

// The convergence test of tql2 compares an off-diagonal element with tst1,
// the largest |d(i)| + |e(i)| of the rows met so far. tst1 starts from
// 2^kFloorExp times the largest element of the whole matrix instead of 0, so
// an element below about 2^(kFloorExp - 53) of the norm counts as negligible
// even while the rows met so far are smaller still: iterating on it could
// overflow the shift, (d(l+1) - d(l)) / (2 e(l)). Setting such an element to
// 0 perturbs the matrix far below its rounding error. The floor only matters
// when leading rows are smaller than the norm by more than 2^-kFloorExp.
constexpr std::int32_t kFloorExp = -250;

// The largest |a(i, j)| of the lower triangle (rows j..n of column j);
// infinity when any element there is not finite.
double MaxAbsLower(const std::int32_t& nm, const std::int32_t& n, const double* a) {
  MatrixView<const double> A(a, nm);
  double largest = 0.0;
  for (std::int32_t j = 1; j <= n; ++j)
    largest = std::max(largest, column_ops::MaxAbs(&A(j, j), n - j + 1));
  return largest;
}

// Applies the recorded sweeps to rows 1..count of the block z (count <=
// kRowBlock). Sweep t, column t of the sweep record (l, m, rotations before
// it), turns columns m-1, m-2, ..., l (pairs i, i+1) with the rotations
// (c, s) that follow in the columns of cs. The value of column i+1 carried
// from one rotation to the next stays in `carry` instead of going back to
// memory.
template <std::int32_t kCount>
inline void ApplyToRows(MatrixView<double> z, std::int32_t count,
                        MatrixView<const std::int32_t> sweeps, std::int32_t nSweeps,
                        MatrixView<const double> cs) {
  const std::int32_t rows = kCount > 0 ? kCount : count;
  for (std::int32_t t = 1; t <= nSweeps; ++t) {
    const std::int32_t l = sweeps(1, t);
    const std::int32_t m = sweeps(2, t);
    std::int32_t rotation = sweeps(3, t);
    double carry[kRowBlock];
    const double* zm = z.column(m);
    for (std::int32_t r = 0; r < rows; ++r) carry[r] = zm[r];
    for (std::int32_t i = m - 1; i >= l; --i) {
      ++rotation;
      const double c = cs(1, rotation);
      const double s = cs(2, rotation);
      const double* zi = z.column(i);
      double* zi1 = z.column(i + 1);
      for (std::int32_t r = 0; r < rows; ++r) {
        const double x = zi[r];
        zi1[r] = s * x + c * carry[r];
        carry[r] = c * x - s * carry[r];
      }
    }
    double* zl = z.column(l);
    for (std::int32_t r = 0; r < rows; ++r) zl[r] = carry[r];
  }
}

SARSTAT_VECTOR_CLONES
void ApplySweeps(MatrixView<double> z, std::int32_t n, MatrixView<const std::int32_t> sweeps,
                 std::int32_t nSweeps, MatrixView<const double> cs) {
  std::int32_t row0 = 0;
  for (; row0 + kRowBlock <= n; row0 += kRowBlock) {
    ApplyToRows<kRowBlock>(z.block(row0 + 1, 1), kRowBlock, sweeps, nSweeps, cs);
  }
  if (row0 < n) ApplyToRows<0>(z.block(row0 + 1, 1), n - row0, sweeps, nSweeps, cs);
}

// tql2 on storage already obtained.
void Tql2WithWork(const std::int32_t& nm, const std::int32_t& n, double* d, double* e, double* z,
                  std::int32_t& ierr, Tql2Work& log) {
  VectorView<double> D(d), E(e);
  MatrixView<double> Z(z, nm);
  ierr = 0;
  if (n <= 1) return;

  for (std::int32_t i = 2; i <= n; ++i) E(i - 1) = E(i);
  E(n) = 0.0;

  // Bring the matrix into the solver's safe range (exact; nothing changes
  // for a matrix already there) and take the floor of the negligible-element
  // test from its whole norm.
  const double norm = std::max(column_ops::MaxAbs(d, n), column_ops::MaxAbs(e, n));
  const std::int32_t scaleExp = range_scaling::ExponentFor(norm, kSafeLowExp, kSafeHighExp);
  range_scaling::Scale(d, static_cast<std::size_t>(n), scaleExp);
  range_scaling::Scale(e, static_cast<std::size_t>(n), scaleExp);
  const double tst1Floor = std::isfinite(norm) ? std::ldexp(norm, scaleExp + kFloorExp) : 0.0;

  double f = 0.0;
  double tst1 = tst1Floor;
  const std::int32_t limit = test_hooks::tql2IterationLimit;

  for (std::int32_t l = 1; l <= n; ++l) {
    std::int32_t iterations = 0;
    const double h = std::fabs(D(l)) + std::fabs(E(l));
    if (tst1 < h) tst1 = h;
    // The first negligible sub-diagonal element at or after l. e(n) is 0,
    // so the search ends at n at the latest (also when tst1 is NaN).
    std::int32_t m = l;
    while (m < n && tst1 + std::fabs(E(m)) != tst1) ++m;

    if (m != l) {
      double tst2;
      do {
        if (iterations == limit) {
          ierr = l;
          log.Flush(z, nm, n);
          range_scaling::Scale(d, static_cast<std::size_t>(n), -scaleExp);
          return;
        }
        ++iterations;
        // Shift.
        const std::int32_t l1 = l + 1;
        double g = D(l);
        double p = (D(l1) - g) / (2.0 * E(l));
        double r = pythag(p, 1.0);
        D(l) = E(l) / (p + std::copysign(r, p));
        D(l1) = E(l) * (p + std::copysign(r, p));
        const double dl1 = D(l1);
        double hShift = g - D(l);
        for (std::int32_t i = l1 + 1; i <= n; ++i) D(i) -= hShift;
        f += hShift;
        // QL transformation.
        p = D(m);
        double c = 1.0;
        double c2 = c;
        double c3 = c;
        const double el1 = E(l1);
        double s = 0.0;
        double s2 = 0.0;
        log.Begin(l, m, z, nm, n);
        for (std::int32_t i = m - 1; i >= l; --i) {
          c3 = c2;
          c2 = c;
          s2 = s;
          g = c * E(i);
          hShift = c * p;
          r = pythag(p, E(i));
          E(i + 1) = s * r;
          s = E(i) / r;
          c = p / r;
          p = c * D(i) - s * g;
          D(i + 1) = hShift + s * (c * g + s * D(i));
          log.Add(c, s);
        }
        p = -s * s2 * c3 * el1 * E(l) / dl1;
        E(l) = s * p;
        D(l) = c * p;
        tst2 = tst1 + std::fabs(E(l));
      } while (tst2 > tst1);
    }
    D(l) = D(l) + f;
    E(l) = 0.0;
  }
  log.Flush(z, nm, n);
  range_scaling::Scale(d, static_cast<std::size_t>(n), -scaleExp);

  // Selection sort into ascending order, columns of z along.
  for (std::int32_t i = 1; i < n; ++i) {
    std::int32_t k = i;
    double p = D(i);
    for (std::int32_t j = i + 1; j <= n; ++j) {
      if (D(j) < p) {
        k = j;
        p = D(j);
      }
    }
    if (k != i) {
      D(k) = D(i);
      D(i) = p;
      std::swap_ranges(Z.column(i), Z.column(i) + n, Z.column(k));
    }
  }
}

}  // namespace

Tql2Work::Tql2Work(std::int32_t n)
    : capacity_(n > 1 ? static_cast<std::int32_t>(
                            std::min<std::int64_t>(16 * static_cast<std::int64_t>(n), kUnbounded))
                      : 1),
      cs_(Extent(2, capacity_)),
      sweeps_(Extent(3, capacity_)) {}

void Tql2Work::Begin(std::int32_t l, std::int32_t m, double* z, std::int32_t ld, std::int32_t n) {
  if (used_ + (m - l) > capacity_) Flush(z, ld, n);
  ++nSweeps_;
  const MatrixView<std::int32_t> sweeps = Sweeps();
  sweeps(1, nSweeps_) = l;
  sweeps(2, nSweeps_) = m;
  sweeps(3, nSweeps_) = used_;
}

void Tql2Work::Flush(double* z, std::int32_t ld, std::int32_t n) {
  if (nSweeps_ > 0)
    ApplySweeps(MatrixView<double>(z, ld, n, n), n, Sweeps(), nSweeps_, Rotations());
  nSweeps_ = 0;
  used_ = 0;
}

double pythag(const double& a, const double& b) {
  const double absA = std::fabs(a);
  const double absB = std::fabs(b);
  if (std::isinf(absA) || std::isinf(absB)) return std::numeric_limits<double>::infinity();
  if (std::isnan(absA) || std::isnan(absB)) return std::numeric_limits<double>::quiet_NaN();
  double p = std::max(absA, absB);
  if (p == 0.0) return 0.0;
  double r = std::min(absA, absB) / p;
  r *= r;
  for (;;) {
    const double t = 4.0 + r;
    if (t == 4.0) break;
    const double s = r / t;
    const double u = 1.0 + 2.0 * s;
    p *= u;
    const double su = s / u;
    r *= su * su;
  }
  return p;
}

namespace {

// tred2 on the matrix a times 2^scaleExp.
void ScaledTred2(const std::int32_t& nm, const std::int32_t& n, const double* a,
                 const std::int32_t& scaleExp, double* d, double* e, double* z) {
  if (n < 1) return;
  MatrixView<const double> A(a, nm);
  MatrixView<double> Z(z, nm);
  VectorView<double> D(d), E(e);

  for (std::int32_t i = 1; i <= n; ++i) {
    range_scaling::ScaledCopy(&A(i, i), static_cast<std::size_t>(n - i + 1), scaleExp, &Z(i, i));
    D(i) = Z(n, i);
  }

  // Householder reduction, last row first. Row i of the remaining matrix is
  // held in d(1..l); its Householder vector goes into column i of z.
  for (std::int32_t i = n; i >= 2; --i) {
    const std::int32_t l = i - 1;
    double h = 0.0;
    const double scale = l >= 2 ? AbsSum(d, l) : 0.0;
    if (scale == 0.0) {
      E(i) = D(l);
      for (std::int32_t j = 1; j <= l; ++j) {
        D(j) = Z(l, j);
        Z(i, j) = 0.0;
        Z(j, i) = 0.0;
      }
    } else {
      for (std::int32_t k = 1; k <= l; ++k) D(k) /= scale;
      h = Dot(d, d, l);
      double f = D(l);
      double g = -std::copysign(std::sqrt(h), f);
      E(i) = scale * g;
      h -= f * g;
      D(l) = f - g;
      // e = A u, from the lower triangle, column by column.
      std::fill(e, e + l, 0.0);
      for (std::int32_t j = 1; j <= l; ++j) {
        f = D(j);
        Z(j, i) = f;
        const double* zj = &Z(j + 1, j);
        const std::int32_t below = l - j;
        g = E(j) + Z(j, j) * f + Dot(zj, &D(j + 1), below);
        double* ej = &E(j + 1);
        for (std::int32_t k = 0; k < below; ++k) ej[k] += zj[k] * f;
        E(j) = g;
      }
      // p = A u / h and K = u'p / 2h; q = p - K u.
      for (std::int32_t j = 1; j <= l; ++j) E(j) /= h;
      f = Dot(e, d, l);
      const double hh = f / (h + h);
      for (std::int32_t j = 1; j <= l; ++j) E(j) -= hh * D(j);
      // A = A - q u' - u q' on the lower triangle.
      for (std::int32_t j = 1; j <= l; ++j) {
        f = D(j);
        g = E(j);
        double* zj = &Z(j, j);
        const double* ek = &E(j);
        const double* dk = &D(j);
        const std::int32_t len = l - j + 1;
        for (std::int32_t k = 0; k < len; ++k) zj[k] = zj[k] - f * ek[k] - g * dk[k];
        D(j) = Z(l, j);
        Z(i, j) = 0.0;
      }
    }
    D(i) = h;
  }

  // Accumulation of the transformations. The diagonal is parked in row n.
  for (std::int32_t i = 2; i <= n; ++i) {
    const std::int32_t l = i - 1;
    Z(n, l) = Z(l, l);
    Z(l, l) = 1.0;
    const double h = D(i);
    double* u = Z.column(i);
    if (h != 0.0) {
      for (std::int32_t k = 1; k <= l; ++k) D(k) = Z(k, i) / h;
      for (std::int32_t j = 1; j <= l; ++j) {
        double* zj = Z.column(j);
        const double g = Dot(u, zj, l);
        SubtractScaled(g, d, zj, l);
      }
    }
    std::fill(u, u + l, 0.0);
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    D(i) = Z(n, i);
    Z(n, i) = 0.0;
  }
  Z(n, n) = 1.0;
  E(1) = 0.0;
}

}  // namespace

void tred2(const std::int32_t& nm, const std::int32_t& n, const double* a, double* d, double* e,
           double* z) {
  const std::int32_t unscaled = 0;
  ScaledTred2(nm, n, a, unscaled, d, e, z);
}

void tql2(const std::int32_t& nm, const std::int32_t& n, double* d, double* e, double* z,
          std::int32_t& ierr) {
  auto work = MakeWork<Tql2Work>(ierr, n);
  if (!work) return;
  Tql2WithWork(nm, n, d, e, z, ierr, *work);
}

void rs(const std::int32_t& nm, const std::int32_t& n, const double* a, double* w,
        const std::int32_t& matz, double* z, double* fv1, double* fv2, std::int32_t& ierr) {
  if (n > nm) {
    ierr = 10 * n;
    return;
  }
  auto work = MakeWork<Tql2Work>(ierr, n);
  if (!work) return;
  rs(nm, n, a, w, matz, z, fv1, fv2, ierr, *work);
}

void rs(const std::int32_t& nm, const std::int32_t& n, const double* a, double* w,
        const std::int32_t& matz, double* z, double* fv1, double* fv2, std::int32_t& ierr,
        Tql2Work& work) {
  static_cast<void>(matz);
  static_cast<void>(fv2);
  if (n > nm) {
    ierr = 10 * n;
    return;
  }
  // A matrix far from unit scale is reduced scaled by a power of two, and its
  // eigenvalues are scaled back at the end.
  const std::int32_t scaleExp =
      range_scaling::ExponentFor(MaxAbsLower(nm, n, a), kSafeLowExp, kSafeHighExp);
  ScaledTred2(nm, n, a, scaleExp, w, fv1, z);
  Tql2WithWork(nm, n, w, fv1, z, ierr, work);

  // Descending order: reverse the eigenvalues and the whole columns of z.
  MatrixView<double> Z(z, nm);
  VectorView<double> W(w);
  for (std::int32_t k = 1; k <= n / 2; ++k) {
    std::swap_ranges(Z.column(k), Z.column(k) + nm, Z.column(n + 1 - k));
    std::swap(W(k), W(n + 1 - k));
  }
  if (n > 0) range_scaling::Scale(w, static_cast<std::size_t>(n), -scaleExp);
}

}  // namespace sarstat::engine
