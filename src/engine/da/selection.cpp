// SelEvl and StpSel.
#include "engine/da/selection.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"
#include "engine/common/thresholds.hpp"
#include "engine/common/var_list.hpp"
#include "engine/common/work_storage.hpp"
#include "engine/da/class_stats.hpp"

namespace sarstat::engine {

namespace {

// Adds a double term to a single-precision sum, as the separation is
// accumulated: the addition in double, the sum rounded to float.
void AddToFloat(float& sum, const double& term) {
  sum = static_cast<float>(static_cast<double>(sum) + term);
}

}  // namespace

SelEvlWork::SelEvlWork(std::int32_t L, std::int32_t p, std::int32_t g)
    : classify(L, p, g), diff(Extent(p)), subInv(p) {}

void SelEvl(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t* flags, const double* M, const double* W,
            double* work, const std::int32_t* classSize, double* Winv, float& rate,
            float& separation, float* T, std::int32_t& status, const std::int32_t& rates,
            SelEvlWork& sw) {
  if (p < 1) {
    status = kStatusNoSelection;
    return;
  }
  std::int32_t m = 0, mOut = 0;
  VarLst(p, p, flags, m, sw.classify.idx.data(), mOut, sw.classify.others.data());
  if (m == 0) {
    status = kStatusNoSelection;
    return;
  }
  MatrixView<const double> x(X, L), mean(M, P), w(W, P);
  MatrixView<const std::int32_t> cls(classes, L);
  MatrixView<double> winv(Winv, P);
  VectorView<const std::int32_t> idx = sw.classify.idx.vec(), size(classSize);
  VectorView<float> classRate(T);
  const bool formRates = rates == 1;
  std::int32_t correct = 0;
  if (formRates) {
    for (std::int32_t k = 1; k <= g; ++k) classRate(k) = 0.0f;
  }
  separation = 0.0f;

  if (m == 1) {
    // One variable: the nearest mean on the variable itself.
    const std::int32_t j = idx(1);
    if (formRates) {
      for (std::int32_t i = 1; i <= t; ++i) {
        const std::int32_t k = NearestOnOne(x(i, j), M, P, j, g);
        if (k == cls(i, 1)) {
          ++correct;
          classRate(k) += 1.0f;
        }
      }
    }
    float s = static_cast<float>(std::sqrt(w(j, j)));
    if (!(s > 0.0f)) s = 1.0f;
    for (std::int32_t k = 1; k <= g; ++k) {
      for (std::int32_t l = k + 1; l <= g; ++l) {
        AddToFloat(separation, std::fabs(mean(j, k) - mean(j, l)) / static_cast<double>(s));
      }
    }
    winv(j, j) = 1.0 / w(j, j);
  } else {
    // Two or more: the Mahalanobis distance under the inverse of their block.
    SubInv(p, P, flags, W, work, Winv, status, sw.subInv);
    if (status != kStatusOk) return;
    const std::int32_t noStore = 0;
    if (formRates) {
      VectorView<const std::int32_t> nearest = sw.classify.nearest.vec();
      MahCls(X, L, t, idx.data(), m, M, P, work, P, g, noStore, nullptr, sw.classify.nearest.data(),
             sw.classify.mahCls);
      for (std::int32_t i = 1; i <= t; ++i) {
        const std::int32_t k = nearest(i);
        if (k == cls(i, 1)) {
          ++correct;
          classRate(k) += 1.0f;
        }
      }
    }
    VectorView<double> delta = sw.diff.vec();
    for (std::int32_t k = 1; k <= g; ++k) {
      for (std::int32_t l = k + 1; l <= g; ++l) {
        for (std::int32_t r = 1; r <= m; ++r) delta(r) = mean(idx(r), k) - mean(idx(r), l);
        AddToFloat(separation, std::sqrt(QuadraticForm(delta.data(), work, P, m)));
      }
    }
  }

  if (formRates) {
    rate = static_cast<float>(correct) / static_cast<float>(t);
    for (std::int32_t k = 1; k <= g; ++k) classRate(k) /= static_cast<float>(size(k));
  }
  status = kStatusOk;
}

StpSelWork::StpSelWork(std::int32_t L, std::int32_t p, std::int32_t g)
    : grpCov(L, p, g), selEvl(L, p, g), inverse(Extent(p, p)), classRate(Extent(g)) {}

void StpSel(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t& maxSteps, const std::int32_t& mode,
            const std::int32_t& stepsRequested, const std::int32_t* classSize, std::int32_t* flags,
            double* M, double* W, double* Winv, std::int32_t& nSteps, std::int32_t* stepVar,
            float* stepRate, float* stepClassRate, std::int32_t& status, const std::int32_t& rates,
            StpSelWork& sw) {
  VectorView<std::int32_t> selected(flags), var(stepVar);
  VectorView<float> stepR(stepRate), T = sw.classRate.vec();
  MatrixView<float> stepT(stepClassRate, P);
  double* work = sw.inverse.data();
  nSteps = 0;
  const bool allAtOnce = mode == 2 && stepsRequested < 1;
  for (std::int32_t j = 1; j <= p; ++j) selected(j) = allAtOnce ? 1 : 0;

  GrpCov(X, classes, L, P, t, p, g, classSize, M, W, status, sw.grpCov);
  float rate = 0.0f, separation = 0.0f;
  const std::int32_t formRates = 1, noRates = 0;

  if (allAtOnce) {
    SelEvl(X, classes, L, P, t, p, g, flags, M, W, work, classSize, Winv, rate, separation,
           T.data(), status, rates, sw.selEvl);
    if (status != kStatusOk) return;
    nSteps = 1;
    var(1) = 0;
    if (rates == 1) {
      stepR(1) = rate;
      for (std::int32_t k = 1; k <= g; ++k) stepT(1, k) = T(k);
    }
    return;
  }

  // Forward selection, one variable per step.
  float previousRate = 0.0f, previousSeparation = 0.0f;
  for (;;) {
    float bestRate = 0.0f, bestSeparation = 0.0f;
    std::int32_t chosen = 0;
    for (std::int32_t j = 1; j <= p; ++j) {
      if (selected(j) == 1) continue;
      selected(j) = 1;
      SelEvl(X, classes, L, P, t, p, g, flags, M, W, work, classSize, Winv, rate, separation,
             T.data(), status, formRates, sw.selEvl);
      selected(j) = 0;
      // A candidate singular with the selected variables cannot be selected.
      if (status == kStatusSingular) continue;
      if (status != kStatusOk) return;
      const bool better =
          g == 2 ? rate > bestRate ||
                       (std::fabs(rate - bestRate) <= kSlack && separation > bestSeparation)
                 : separation > bestSeparation ||
                       (std::fabs(separation - bestSeparation) <= kSlack && rate > bestRate);
      if (!better) continue;
      bestRate = rate;
      bestSeparation = separation;
      chosen = j;
      for (std::int32_t k = 1; k <= g; ++k) stepT(nSteps + 1, k) = T(k);
    }

    // Whether the step is taken.
    if (mode == 0) {
      if (previousRate > bestRate) break;
      if (std::fabs(bestRate - previousRate) < kSlack &&
          kSeparationGain * previousSeparation > bestSeparation) {
        break;
      }
    }
    if (chosen == 0) break;
    ++nSteps;
    stepR(nSteps) = bestRate;
    selected(chosen) = 1;
    var(nSteps) = chosen;
    previousRate = bestRate;
    previousSeparation = bestSeparation;

    // Whether another step follows.
    if (mode == 1 && nSteps >= stepsRequested) break;
    if (nSteps >= maxSteps) break;
    if (mode == 0 && bestRate >= kRateCeiling) break;
  }

  // The inverse of the final selection.
  SelEvl(X, classes, L, P, t, p, g, flags, M, W, work, classSize, Winv, rate, separation, T.data(),
         status, noRates, sw.selEvl);
}

void StpSel(const double* X, const std::int32_t* classes, const std::int32_t& L,
            const std::int32_t& P, const std::int32_t& t, const std::int32_t& p,
            const std::int32_t& g, const std::int32_t& maxSteps, const std::int32_t& mode,
            const std::int32_t& stepsRequested, const std::int32_t* classSize, std::int32_t* flags,
            double* M, double* W, double* Winv, std::int32_t& nSteps, std::int32_t* stepVar,
            float* stepRate, float* stepClassRate, std::int32_t& status) {
  auto sw = MakeWork<StpSelWork>(status, L, p, g);
  if (!sw) return;
  const std::int32_t formRates = 1;
  StpSel(X, classes, L, P, t, p, g, maxSteps, mode, stepsRequested, classSize, flags, M, W, Winv,
         nSteps, stepVar, stepRate, stepClassRate, status, formRates, *sw);
}

}  // namespace sarstat::engine
