// DaHoldoutApplies and DaHoldoutCycle.
#include "engine/da/leave_one_out.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/matrix_view.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

namespace test_hooks {
bool daHoldoutInClosedForm = true;
}  // namespace test_hooks

DaHoldoutWork::DaHoldoutWork(std::int32_t n, std::int32_t p, std::int32_t g)
    : centre(Extent(p)),
      sampleProducts(Extent(p, n)),
      meanProducts(Extent(p, g)),
      others(Extent(n)),
      y(Extent(p)),
      first(Extent(g)),
      second(Extent(g)),
      firstCount(Extent(g)),
      secondCount(Extent(g)) {}

DaHoldoutScratch::DaHoldoutScratch(std::int32_t p)
    : u(Extent(p)), w(Extent(p)), y(Extent(p)), r(Extent(p)) {}

bool DaHoldoutApplies(const double* X, const std::int32_t* classes, const std::int32_t& L,
                      const std::int32_t& t, const std::int32_t& p, const std::int32_t& g,
                      const std::int32_t* classSize, DaHoldoutWork& hw) {
  if (p < 2) return false;
  VectorView<const std::int32_t> size(classSize);
  for (std::int32_t k = 1; k <= g; ++k) {
    if (size(k) < 3) return false;
  }
  MatrixView<const double> x(X, L);
  MatrixView<const std::int32_t> cls(classes, L);
  VectorView<double> first = hw.first.vec(), second = hw.second.vec();
  VectorView<std::int32_t> nFirst = hw.firstCount.vec(), nSecond = hw.secondCount.vec();
  constexpr std::int32_t kMany = -1;  // nSecond of a class with three values or more
  for (std::int32_t j = 1; j <= p; ++j) {
    // The values of each class: one, two (with their counts), or more.
    for (std::int32_t k = 1; k <= g; ++k) nFirst(k) = nSecond(k) = 0;
    for (std::int32_t i = 1; i <= t; ++i) {
      const std::int32_t k = cls(i, 1);
      const double v = x(i, j);
      if (nSecond(k) == kMany) continue;
      if (nFirst(k) == 0) {
        first(k) = v;
        nFirst(k) = 1;
      } else if (v == first(k)) {
        ++nFirst(k);
      } else if (nSecond(k) == 0) {
        second(k) = v;
        nSecond(k) = 1;
      } else if (v == second(k)) {
        ++nSecond(k);
      } else {
        nSecond(k) = kMany;
      }
    }
    // Leaving one row out keeps a spread when two classes vary, or one
    // varies by more than a single row.
    std::int32_t varying = 0, firmly = 0;
    for (std::int32_t k = 1; k <= g; ++k) {
      if (nSecond(k) == 0) continue;
      ++varying;
      if (nSecond(k) == kMany || (nFirst(k) >= 2 && nSecond(k) >= 2)) ++firmly;
    }
    if (varying == 0 || (varying == 1 && firmly == 0)) return false;
  }
  return true;
}

namespace {

// out = B v for the p x p matrix B, one column at a time.
void Product(MatrixView<const double> B, const std::int32_t p, VectorView<const double> v,
             ColumnSpan<double> out) {
  Fill(out, 0.0);
  for (std::int32_t l = 1; l <= p; ++l) Axpy(v(l), B.col(l, 1, p), out);
}

}  // namespace

void DaHoldoutPrepare(const double* data, const std::int32_t* include, const std::int32_t& n,
                      const std::int32_t& p, const std::int32_t& g, const double* M,
                      const double* Winv, DaHoldoutWork& hw) {
  MatrixView<const double> x(data, n), mean(M, p), B(Winv, p);
  MatrixView<double> Z = hw.sampleProducts.mat(p), N = hw.meanProducts.mat(p);
  VectorView<const std::int32_t> inc(include);
  VectorView<double> m = hw.centre.vec(), y = hw.y.vec();
  VectorView<std::int32_t> others = hw.others.vec();
  std::int32_t t = 0;
  hw.nOthers = 0;
  for (std::int32_t j = 1; j <= p; ++j) m(j) = 0.0;
  for (std::int32_t s = 1; s <= n; ++s) {
    if (inc(s) != 1) {
      others(++hw.nOthers) = s;
      continue;
    }
    ++t;
    for (std::int32_t j = 1; j <= p; ++j) m(j) += x(s, j);
  }
  for (std::int32_t j = 1; j <= p; ++j) m(j) /= static_cast<double>(t);
  for (std::int32_t s = 1; s <= n; ++s) {
    for (std::int32_t j = 1; j <= p; ++j) y(j) = x(s, j) - m(j);
    Product(B, p, y, Z.col(s));
  }
  for (std::int32_t k = 1; k <= g; ++k) {
    for (std::int32_t j = 1; j <= p; ++j) y(j) = mean(j, k) - m(j);
    Product(B, p, y, N.col(k));
  }
}

bool DaHoldoutCycle(const double* data, const std::int32_t* classInfo, const std::int32_t& n,
                    const std::int32_t& p, const std::int32_t& g, const std::int32_t& t,
                    const std::int32_t& left, const double* M, const std::int32_t* classSize,
                    std::int32_t* classes, std::int32_t& nOut, float* D, const DaHoldoutWork& hw,
                    DaHoldoutScratch& scratch) {
  MatrixView<const double> x(data, n), mean(M, p);
  MatrixView<const double> Z = hw.sampleProducts.mat(p), N = hw.meanProducts.mat(p);
  MatrixView<const std::int32_t> info(classInfo, n);
  MatrixView<std::int32_t> cls(classes, n);
  MatrixView<float> d(D, n);
  VectorView<const std::int32_t> size(classSize), others = hw.others.vec();
  VectorView<double> u = scratch.u.vec(), w = scratch.w.vec(), y = scratch.y.vec(),
                     r = scratch.r.vec();

  // The rank-one change of the scatter: u, w = B u, h = u'Bu.
  const std::int32_t a = info(left, 1);
  const double shrink = 1.0 / static_cast<double>(size(a) - 1);
  const double c = static_cast<double>(size(a)) * shrink;
  const double dof = static_cast<double>(static_cast<std::int64_t>(t) - g);
  double h = 0.0;
  for (std::int32_t j = 1; j <= p; ++j) {
    u(j) = x(left, j) - mean(j, a);
    w(j) = Z(j, left) - N(j, a);
    h += u(j) * w(j);
  }
  const double denominator = dof - c * h;
  if (!(denominator > kHoldoutConditioning * dof)) return false;
  const double scale = (dof - 1.0) / dof;

  // The sample left out and every sample that is only classified, in
  // ascending sample number.
  nOut = 0;
  bool placed = false;
  for (std::int32_t next = 1; next <= hw.nOthers || !placed;) {
    std::int32_t s = 0;
    if (!placed && (next > hw.nOthers || left < others(next))) {
      s = left;
      placed = true;
    } else {
      s = others(next++);
    }
    ++nOut;
    std::int32_t nearest = 0;
    double smallest = 0.0;
    for (std::int32_t k = 1; k <= g; ++k) {
      const double moved = k == a ? shrink : 0.0;
      double q = 0.0, cross = 0.0;
      for (std::int32_t j = 1; j <= p; ++j) {
        y(j) = x(s, j) - mean(j, k) + moved * u(j);
        r(j) = Z(j, s) - N(j, k) + moved * w(j);
        q += y(j) * r(j);
        cross += u(j) * r(j);
      }
      const double d2 = scale * (q + c * cross * cross / denominator);
      d(nOut, k) = static_cast<float>(std::sqrt(d2));
      if (nearest == 0 || d2 < smallest) {
        nearest = k;
        smallest = d2;
      }
    }
    cls(nOut, 1) = info(s, 1);
    cls(nOut, 2) = nearest;
  }
  for (std::int32_t i = nOut + 1; i <= n; ++i) cls(i, 1) = cls(i, 2) = 0;
  return true;
}

}  // namespace sarstat::engine
