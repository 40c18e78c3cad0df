// GrpCov, SubInv, MahCls.
#include "engine/da/class_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/selected_inverse.hpp"
#include "engine/common/status.hpp"
#include "engine/common/var_list.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

std::int32_t daClassCount = 0;

GrpCovWork::GrpCovWork(std::int32_t L, std::int32_t p, std::int32_t g)
    : centred(Extent(L, p)), first(Extent(g)), equal(Extent(g)) {}

void GrpCov(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t* classSize, double* M, double* W,
            std::int32_t& status, GrpCovWork& work) {
  status = kStatusOk;
  MatrixView<const double> x(X, L);
  MatrixView<const std::int32_t> cls(classes, L);
  MatrixView<double> mean(M, P), w(W, P);
  MatrixView<double> dev(work.centred.data(), L);
  VectorView<const std::int32_t> size(classSize);
  VectorView<std::int32_t> first = work.first.vec();
  VectorView<std::uint8_t> equal = work.equal.vec();
  for (std::int32_t k = 1; k <= g; ++k) Fill(mean.col(k), 0.0);
  for (std::int32_t j = 1; j <= P; ++j) Fill(w.col(j), 0.0);

  // The first row of each class: its value is the mean when all are equal.
  for (std::int32_t k = 1; k <= g; ++k) first(k) = 0;
  for (std::int32_t i = 1; i <= t; ++i) {
    if (first(cls(i, 1)) == 0) first(cls(i, 1)) = i;
  }

  // Class means, summed in row order, and the rows centred on them.
  for (std::int32_t j = 1; j <= p; ++j) {
    for (std::int32_t k = 1; k <= g; ++k) equal(k) = 1;
    for (std::int32_t i = 1; i <= t; ++i) {
      const std::int32_t c = cls(i, 1);
      mean(j, c) += x(i, j);
      if (!(x(i, j) == x(first(c), j))) equal(c) = 0;
    }
    for (std::int32_t k = 1; k <= g; ++k) {
      if (size(k) <= 0) continue;
      mean(j, k) = equal(k) == 1 && first(k) > 0 ? x(first(k), j)
                                                 : mean(j, k) / static_cast<double>(size(k));
    }
    for (std::int32_t i = 1; i <= t; ++i) dev(i, j) = x(i, j) - mean(j, cls(i, 1));
  }

  // Pooled covariance: the within-class cross-products over t - g.
  const double divisor = static_cast<double>(static_cast<std::int64_t>(t) - g);
  for (std::int32_t j = 1; j <= p; ++j) {
    for (std::int32_t l = 1; l <= j; ++l) {
      const double s = column_ops::Dot(dev.column(l), dev.column(j), t) / divisor;
      w(l, j) = s;
      w(j, l) = s;
    }
  }
}

SubInvWork::SubInvWork(std::int32_t p) : idx(Extent(p)), others(Extent(p)), inversion(p) {}

void SubInv(const std::int32_t& p, const std::int32_t& P, const std::int32_t* flags,
            const double* W, double* work, double* Winv, std::int32_t& status, SubInvWork& sw) {
  std::int32_t m = 0, mOut = 0;
  VarLst(p, p, flags, m, sw.idx.data(), mOut, sw.others.data());
  InvertSelection(sw.idx.data(), m, W, P, work, P, status, sw.inversion);
  if (status != kStatusOk) return;
  VectorView<const std::int32_t> idx = sw.idx.vec();
  MatrixView<const double> inverse(work, P);
  MatrixView<double> winv(Winv, P);
  for (std::int32_t s = 1; s <= m; ++s) {
    for (std::int32_t r = 1; r <= m; ++r) winv(idx(r), idx(s)) = inverse(r, s);
  }
}

void SubInv(const std::int32_t& p, const std::int32_t& P, const std::int32_t* flags,
            const double* W, double* work, double* Winv, std::int32_t& status) {
  auto sw = MakeWork<SubInvWork>(status, p);
  if (!sw) return;
  SubInv(p, P, flags, W, work, Winv, status, *sw);
}

ClassifyWork::ClassifyWork(std::int32_t L, std::int32_t p, std::int32_t g)
    : idx(Extent(p)), others(Extent(p)), inverse(Extent(p, p)), nearest(Extent(L)), mahCls(p, g) {}

std::int32_t NearestOnOne(const double& value, const double* M, const std::int32_t& P,
                          const std::int32_t& j, const std::int32_t& g) {
  MatrixView<const double> mean(M, P);
  std::int32_t nearest = 0;
  double smallest = 0.0;
  for (std::int32_t k = 1; k <= g; ++k) {
    const double d = value - mean(j, k);
    if (nearest == 0 || d * d < smallest) {
      nearest = k;
      smallest = d * d;
    }
  }
  return nearest;
}

double QuadraticForm(const double* u, const double* C, const std::int32_t& ldC,
                     const std::int32_t& m) {
  MatrixView<const double> c(C, ldC);
  VectorView<const double> v(u);
  double q = 0.0;
  for (std::int32_t b = 1; b <= m; ++b) {
    double y = 0.0;
    for (std::int32_t a = 1; a <= m; ++a) y += c(a, b) * v(a);
    q += v(b) * y;
  }
  return q;
}

// Rows are classified in blocks of up to kBlock, whose differences to a
// class mean and partial sums stay in the first level of cache.
constexpr std::int32_t kBlock = 256;

MahClsWork::MahClsWork(std::int32_t p, std::int32_t g)
    : centres(Extent(p, g)), block(Extent({p + 3, kBlock})) {}

namespace {

// d2(l) = sum over b of u(l, b) (sum over a of C(a, b) u(l, a)) for the
// rows l = 1..count of a block of differences u (leading dimension kBlock),
// one column of C at a time, all rows together.
SARSTAT_VECTOR_CLONES
void BlockDistances(const double* __restrict u, const std::int32_t count,
                    const double* __restrict C, const std::int32_t ldC, const std::int32_t m,
                    double* __restrict y, double* __restrict d2) {
  for (std::int32_t l = 0; l < count; ++l) d2[l] = 0.0;
  for (std::int32_t b = 0; b < m; ++b) {
    for (std::int32_t l = 0; l < count; ++l) y[l] = 0.0;
    for (std::int32_t a = 0; a < m; ++a) {
      const double cab = C[static_cast<std::ptrdiff_t>(b) * ldC + a];
      const double* __restrict ua = u + static_cast<std::ptrdiff_t>(a) * kBlock;
      for (std::int32_t l = 0; l < count; ++l) y[l] += cab * ua[l];
    }
    const double* __restrict ub = u + static_cast<std::ptrdiff_t>(b) * kBlock;
    for (std::int32_t l = 0; l < count; ++l) d2[l] += ub[l] * y[l];
  }
}

// u(l) = column(l) - centre for l = 1..count.
SARSTAT_VECTOR_CLONES
void Differences(const double* __restrict column, const double centre, const std::int32_t count,
                 double* __restrict u) {
  for (std::int32_t l = 0; l < count; ++l) u[l] = column[l] - centre;
}

// Class k becomes the nearest of row l where its distance is the first
// (k = 1) or strictly below the smallest so far.
SARSTAT_VECTOR_CLONES
void TakeNearer(const double* __restrict d2, const std::int32_t k, const std::int32_t count,
                double* __restrict smallest, std::int32_t* __restrict best) {
  if (k == 1) {
    for (std::int32_t l = 0; l < count; ++l) {
      smallest[l] = d2[l];
      best[l] = 1;
    }
    return;
  }
  for (std::int32_t l = 0; l < count; ++l) {
    const bool nearer = d2[l] < smallest[l];
    smallest[l] = nearer ? d2[l] : smallest[l];
    best[l] = nearer ? k : best[l];
  }
}

}  // namespace

void MahCls(const double* X, const std::int32_t& L, const std::int32_t& r, const std::int32_t* idx,
            const std::int32_t& m, const double* M, const std::int32_t& P, const double* C,
            const std::int32_t& ldC, const std::int32_t& g, const std::int32_t& store, float* D,
            std::int32_t* nearest, MahClsWork& work) {
  MatrixView<const double> x(X, L), mean(M, P);
  MatrixView<double> centres = work.centres.mat(m), u = work.block.mat(kBlock);
  MatrixView<float> d(D, L);
  VectorView<const std::int32_t> var(idx);
  VectorView<std::int32_t> best(nearest);
  // Columns m+1, m+2, m+3 of the block: products, distances, smallest so far.
  double* y = u.column(m + 1);
  double* d2 = u.column(m + 2);
  double* smallest = u.column(m + 3);
  for (std::int32_t k = 1; k <= g; ++k) {
    for (std::int32_t a = 1; a <= m; ++a) centres(a, k) = mean(var(a), k);
  }
  for (std::int32_t i = 1; i <= r; ++i) best(i) = 0;
  for (std::int32_t i0 = 0; i0 < r; i0 += kBlock) {
    const std::int32_t count = std::min(kBlock, r - i0);
    for (std::int32_t k = 1; k <= g; ++k) {
      for (std::int32_t a = 1; a <= m; ++a) {
        Differences(x.column(var(a)) + i0, centres(a, k), count, u.column(a));
      }
      BlockDistances(u.data(), count, C, ldC, m, y, d2);
      if (store == 1) {
        float* dk = d.column(k) + i0;
        for (std::int32_t l = 0; l < count; ++l) dk[l] = static_cast<float>(std::sqrt(d2[l]));
      }
      TakeNearer(d2, k, count, smallest, best.data() + i0);
    }
  }
}

}  // namespace sarstat::engine
