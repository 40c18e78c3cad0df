// gaussj, the incomplete beta and t probabilities, and SrtCol.
#include "engine/common/kernels.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/common/matrix_view.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

namespace {

struct GaussjWork {
  explicit GaussjWork(std::int32_t n) : use(Extent(n)), rowOf(Extent(n)), colOf(Extent(n)) {}
  WorkArray<std::int32_t> use, rowOf, colOf;
};

void SwapColumns(MatrixView<double> a, std::int32_t n, std::int32_t c1, std::int32_t c2) {
  double* x = a.column(c1);
  double* y = a.column(c2);
  for (std::int32_t i = 0; i < n; ++i) std::swap(x[i], y[i]);
}

}  // namespace

void gaussj(const std::int32_t& n, const std::int32_t& lda, double* A, std::int32_t& status) {
  auto work = MakeWork<GaussjWork>(status, n);
  if (!work) return;
  MatrixView<double> a(A, lda);
  VectorView<std::int32_t> use = work->use.vec(), rowOf = work->rowOf.vec(),
                           colOf = work->colOf.vec();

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

double gammln(const double& x) {
  static constexpr double kCoef[6] = {76.18009185791016,   -86.50531768798828, 24.01409912109375,
                                      -1.2317395210266113, 0.00120858003,      -5.36382e-6};
  const double y = x - 1.0;
  double tmp = y + 5.5;
  tmp = (y + 0.5) * std::log(tmp) - tmp;
  double ser = 1.0;
  for (int k = 0; k < 6; ++k) ser += kCoef[k] / (y + (k + 1));
  return tmp + std::log(2.5066282749176025 * ser);
}

double betacf(const double& a, const double& b, const double& x, std::int32_t& status) {
  constexpr int kMaxIterations = 100;
  constexpr double kEps = 3e-7;
  double am = 1.0, bm = 1.0, az = 1.0;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double bz = 1.0 - qab * x / qap;
  for (int m = 1; m <= kMaxIterations; ++m) {
    const double em = m, tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am;
    const double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
    const double app = ap + d * az;
    const double bpp = bp + d * bz;
    const double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < kEps * std::fabs(az)) {
      status = kStatusOk;
      return az;
    }
  }
  status = 1;
  return 0.0;
}

void betai(const double& a, const double& b, const double& x, double& result,
           std::int32_t& status) {
  if (x < 0.0 || x > 1.0) {
    status = 1;
    return;
  }
  status = kStatusOk;
  double bt = 0.0;
  if (x != 0.0 && x != 1.0) {
    bt = std::exp(gammln(a + b) - gammln(a) - gammln(b) + a * std::log(x) + b * std::log(1.0 - x));
  }
  std::int32_t cfStatus = kStatusOk;
  if (x < (a + 1.0) / (a + b + 2.0)) {
    result = bt * betacf(a, b, x, cfStatus) / a;
  } else {
    const double y = 1.0 - x;
    result = 1.0 - bt * betacf(b, a, y, cfStatus) / b;
  }
  if (cfStatus != kStatusOk) status = 2;
}

void TProb(const double& t, const std::int32_t& nu, double& result, std::int32_t& status) {
  const double df = nu;
  const double x = df / (df + t * t);
  const double a = df / 2.0;
  const double b = 0.5;
  betai(a, b, x, result, status);
  result = 1.0 - result;
}

void SrtCol(double* A, std::int32_t* list, const std::int32_t& n, const std::int32_t& /*m*/,
            const std::int32_t& col, const std::int32_t& direction) {
  MatrixView<double> a(A, n);
  VectorView<std::int32_t> l(list);
  const bool descending = direction >= 1;
  for (std::int32_t i = 2; i <= n; ++i) {
    const double key = a(i, col);
    const std::int32_t carried = l(i);
    std::int32_t j = i - 1;
    while (j >= 1 && (descending ? key > a(j, col) : a(j, col) > key)) {
      a(j + 1, col) = a(j, col);
      l(j + 1) = l(j);
      --j;
    }
    a(j + 1, col) = key;
    l(j + 1) = carried;
  }
}

}  // namespace sarstat::engine
