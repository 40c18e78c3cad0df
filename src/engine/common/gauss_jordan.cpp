// gaussj: Gauss-Jordan inversion with full pivoting.
#include "engine/common/gauss_jordan.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

namespace {

void SwapColumns(MatrixView<double> a, std::int32_t n, std::int32_t c1, std::int32_t c2) {
  double* x = a.column(c1);
  double* y = a.column(c2);
  for (std::int32_t i = 0; i < n; ++i) std::swap(x[i], y[i]);
}

}  // namespace

GaussjWork::GaussjWork(std::int32_t n) : use(Extent(n)), rowOf(Extent(n)), colOf(Extent(n)) {}

void gaussj(const std::int32_t& n, const std::int32_t& lda, double* A, std::int32_t& status) {
  auto work = MakeWork<GaussjWork>(status, n);
  if (!work) return;
  gaussj(n, lda, A, status, *work);
}

void gaussj(const std::int32_t& n, const std::int32_t& lda, double* A, std::int32_t& status,
            GaussjWork& work) {
  MatrixView<double> a(A, lda);
  VectorView<std::int32_t> use = work.use.vec(), rowOf = work.rowOf.vec(), colOf = work.colOf.vec();
  for (std::int32_t c = 1; c <= n; ++c) use(c) = 0;

  for (std::int32_t s = 1; s <= n; ++s) {
    // The pivot: largest magnitude among unused rows and columns. pr stays 0
    // when no comparison succeeds (every candidate is not a number).
    double big = 0.0;
    std::int32_t pr = 0, pc = 0;
    for (std::int32_t c = 1; c <= n; ++c) {
      if (use(c) == 1) continue;
      for (std::int32_t r = 1; r <= n; ++r) {
        if (use(r) != 0) continue;
        if (std::fabs(a(r, c)) >= big) {
          big = std::fabs(a(r, c));
          pr = r;
          pc = c;
        }
      }
    }
    if (pr == 0) {
      status = kStatusSingular;
      return;
    }
    use(pr) += 1;
    if (pc != pr) SwapColumns(a, n, pc, pr);
    rowOf(s) = pc;
    colOf(s) = pr;

    const double piv = a(pr, pr);
    if (piv == 0.0) {
      status = kStatusSingular;
      return;
    }
    a(pr, pr) = 1.0;
    double* p = a.column(pr);
    for (std::int32_t i = 0; i < n; ++i) p[i] /= piv;
    for (std::int32_t c = 1; c <= n; ++c) {
      if (c == pr) continue;
      const double d = a(pr, c);
      a(pr, c) = 0.0;
      double* x = a.column(c);
      for (std::int32_t i = 0; i < n; ++i) x[i] -= d * p[i];
    }
  }

  // Undo the exchanges, last first, on the rows.
  for (std::int32_t s = n; s >= 1; --s) {
    if (rowOf(s) == colOf(s)) continue;
    for (std::int32_t c = 1; c <= n; ++c) std::swap(a(rowOf(s), c), a(colOf(s), c));
  }
  status = kStatusOk;
}

}  // namespace sarstat::engine
