// ClsTab, ScatMt, DscFun.
#include "engine/da/discriminant.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/common/column_mean.hpp"
#include "engine/common/column_ops.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/selected_inverse.hpp"
#include "engine/common/status.hpp"
#include "engine/common/var_list.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/da/class_stats.hpp"
#include "engine/pca/eigen_solver.hpp"

namespace sarstat::engine {

namespace {

// Lists the selection into cw.idx and returns its size.
std::int32_t ListSelection(const std::int32_t& p, const std::int32_t* flags, ClassifyWork& cw) {
  std::int32_t m = 0, mOut = 0;
  VarLst(p, p, flags, m, cw.idx.data(), mOut, cw.others.data());
  return m;
}

}  // namespace

void ClsTab(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t* flags, const double* M, const double* Winv,
            std::int32_t* table, ClassifyWork& cw) {
  MatrixView<const double> x(X, L);
  MatrixView<const std::int32_t> cls(classes, L);
  MatrixView<std::int32_t> tab(table, g);
  for (std::int32_t b = 1; b <= g; ++b) Fill(tab.col(b), 0);
  const std::int32_t m = ListSelection(p, flags, cw);
  const std::int32_t* idx = cw.idx.data();
  SubMat(idx, Winv, P, P, m, cw.inverse.data());
  VectorView<const std::int32_t> nearest = cw.nearest.vec();
  if (m != 1) {
    const std::int32_t noStore = 0;
    MahCls(X, L, t, idx, m, M, P, cw.inverse.data(), P, g, noStore, nullptr, cw.nearest.data(),
           cw.mahCls);
  }
  for (std::int32_t i = 1; i <= t; ++i) {
    const std::int32_t b = m == 1 ? NearestOnOne(x(i, idx[0]), M, P, idx[0], g) : nearest(i);
    if (b >= 1) tab(cls(i, 1), b) += 1;
  }
}

void ScatMt(const double* X, const std::int32_t& r, const std::int32_t& L, const std::int32_t& p,
            const std::int32_t& P, const std::int32_t* flags, const double* W,
            const std::int32_t& g, double* E, double* B, std::int32_t& status, ScatMtWork& sw) {
  MatrixView<const double> x(X, L), w(W, P);
  MatrixView<double> e(E, P), b(B, P);
  VectorView<const std::int32_t> selected(flags);
  VectorView<double> mean = sw.mean.vec();
  for (std::int32_t j = 1; j <= p; ++j) {
    if (selected(j) == 1) mean(j) = ColumnMean(x.column(j), r);
  }

  // Total sums of squares and products about the overall means, in B.
  for (std::int32_t j = 1; j <= p; ++j) Fill(b.col(j, 1, p), 0.0);
  for (std::int32_t j = 1; j <= p; ++j) {
    if (selected(j) != 1) continue;
    for (std::int32_t l = 1; l <= j; ++l) {
      if (selected(l) != 1) continue;
      double s = 0.0;
      for (std::int32_t i = 1; i <= r; ++i) s += (x(i, l) - mean(l)) * (x(i, j) - mean(j));
      b(l, j) = s;
      b(j, l) = s;
    }
  }

  // Within-class scatter from the pooled covariance; between = total - within.
  const double dof = static_cast<double>(static_cast<std::int64_t>(r) - g);
  for (std::int32_t j = 1; j <= p; ++j) {
    for (std::int32_t l = 1; l <= p; ++l) {
      e(l, j) = w(l, j) * dof;
      b(l, j) = b(l, j) - e(l, j);
    }
  }
  status = kStatusOk;
}

void ScatMt(const double* X, const std::int32_t& r, const std::int32_t& L, const std::int32_t& p,
            const std::int32_t& P, const std::int32_t* flags, const double* W,
            const std::int32_t& g, double* E, double* B, std::int32_t& status) {
  auto sw = MakeWork<ScatMtWork>(status, p);
  if (!sw) return;
  ScatMt(X, r, L, p, P, flags, W, g, E, B, status, *sw);
}

DscFunWork::DscFunWork(std::int32_t L, std::int32_t p, std::int32_t g)
    : classify(L, p, g),
      lambda(Extent(p)),
      h(Extent(p)),
      product(Extent(p)),
      vectors(Extent(p, p)),
      eigen(p) {}

void DscFun(const double* X, std::int32_t* classes, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& r, const std::int32_t& p, const std::int32_t& g,
            const std::int32_t& functions, const std::int32_t* flags, const double* M,
            const double* Winv, const double* E, const double* B, double* work1, double* work2,
            float* D, std::int32_t& nFunc, double* eigVal, double* coef, std::int32_t& status,
            DscFunWork& dw) {
  ClassifyWork& cw = dw.classify;
  const std::int32_t m = ListSelection(p, flags, cw);
  if (m == 0) {
    status = kStatusNoFunctions;
    return;
  }
  MatrixView<const double> x(X, L), mean(M, P);
  MatrixView<std::int32_t> cls(classes, L);
  MatrixView<float> d(D, L);
  MatrixView<double> fn(coef, P);
  VectorView<double> ev(eigVal);
  VectorView<const std::int32_t> idx = cw.idx.vec();

  if (m == 1) {
    // One variable: distances are absolute differences to the class means.
    const std::int32_t j = idx(1);
    for (std::int32_t i = 1; i <= r; ++i) {
      for (std::int32_t k = 1; k <= g; ++k) {
        const double diff = x(i, j) - mean(j, k);
        d(i, k) = static_cast<float>(std::sqrt(diff * diff));
      }
      cls(i, 2) = NearestOnOne(x(i, j), M, P, j, g);
    }
    fn(1, 1) = 1.0;
    ev(1) = 1.0;
    nFunc = 1;
    status = kStatusOk;
    return;
  }

  // Every row to its nearest class mean, with its distances.
  SubMat(idx.data(), Winv, P, P, m, cw.inverse.data());
  const std::int32_t store = 1;
  MahCls(X, L, r, idx.data(), m, M, P, cw.inverse.data(), P, g, store, D, cls.column(2), cw.mahCls);
  status = kStatusOk;
  if (functions != 1) return;

  // Whitening of the within-class scatter: E_s = Z L Z', columns of Z over
  // sqrt(L) where L is positive.
  const std::int32_t matz = 1;
  std::int32_t ierr = 0;
  SubMat(idx.data(), E, P, P, m, work1);
  rs(P, m, work1, dw.lambda.data(), matz, work2, ierr, dw.eigen);
  if (ierr != 0) {
    status = kStatusNoFunctions;
    return;
  }
  MatrixView<double> z(work2, P), h(work1, P), u(dw.vectors.data(), P);
  MatrixView<const double> between(B, P);
  VectorView<const double> lambda = dw.lambda.vec();
  for (std::int32_t k = 1; k <= m; ++k) {
    if (lambda(k) > 0.0) Scale(1.0 / std::sqrt(lambda(k)), z.col(k, 1, m));
  }

  // H = Z' B_s Z, one column at a time through y = B_s z_v.
  VectorView<double> y = dw.product.vec();
  for (std::int32_t v = 1; v <= m; ++v) {
    for (std::int32_t a = 1; a <= m; ++a) {
      double s = 0.0;
      for (std::int32_t b = 1; b <= m; ++b) s += between(idx(a), idx(b)) * z(b, v);
      y(a) = s;
    }
    for (std::int32_t w = 1; w <= v; ++w) {
      const double s = column_ops::Dot(z.column(w), y.data(), m);
      h(w, v) = s;
      h(v, w) = s;
    }
  }
  rs(P, m, work1, dw.h.data(), matz, u.data(), ierr, dw.eigen);
  if (ierr != 0) {
    status = kStatusNoFunctions;
    return;
  }

  // The functions in the selected variables: v_k = Z u_k, at unit length.
  nFunc = std::min(g - 1, m);
  VectorView<const double> hv = dw.h.vec();
  for (std::int32_t k = 1; k <= nFunc; ++k) {
    ev(k) = hv(k);
    for (std::int32_t a = 1; a <= m; ++a) {
      double s = 0.0;
      for (std::int32_t c = 1; c <= m; ++c) s += z(a, c) * u(c, k);
      fn(a, k) = s;
    }
    const double squares = column_ops::Dot(fn.column(k), fn.column(k), m);
    const double length = std::sqrt(squares);
    if (squares > 0.0 && length > 0.0) {
      for (std::int32_t a = 1; a <= m; ++a) fn(a, k) /= length;
    }
  }
}

void DscFun(const double* X, std::int32_t* classes, const std::int32_t& L, const std::int32_t& P,
            const std::int32_t& r, const std::int32_t& p, const std::int32_t& g,
            const std::int32_t& functions, const std::int32_t* flags, const double* M,
            const double* Winv, const double* E, const double* B, double* work1, double* work2,
            float* D, std::int32_t& nFunc, double* eigVal, double* coef, std::int32_t& status) {
  auto dw = MakeWork<DscFunWork>(status, r, p, g);
  if (!dw) return;
  DscFun(X, classes, L, P, r, p, g, functions, flags, M, Winv, E, B, work1, work2, D, nFunc, eigVal,
         coef, status, *dw);
}

}  // namespace sarstat::engine
