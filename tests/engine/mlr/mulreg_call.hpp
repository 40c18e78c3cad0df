// One MulReg call in the regression tests: its inputs with the settings most
// tests use, and its outputs filled beforehand with values the engine never
// writes, so that a test can see what a call wrote and what it left.
#ifndef SARSTAT_TESTS_MLR_MULREG_CALL_HPP
#define SARSTAT_TESTS_MLR_MULREG_CALL_HPP

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "sarstat/engines.h"

namespace mlr_test {

inline constexpr double kUnset = -777.0;
inline constexpr float kUnsetF = -777.0f;
inline constexpr std::int32_t kUnsetI = -777;

/// The inputs of one call: the table (descriptors then y, column-major) and
/// the settings.
struct Input {
  Input(std::int32_t n, std::int32_t p, std::vector<double> table)
      : n(n),
        p(p),
        data(std::move(table)),
        labels(2 * static_cast<std::size_t>(n), 0),
        include(n, 1),
        scale(p > 1 ? p - 1 : 0, 1.0),
        offset(p > 1 ? p - 1 : 0, 0.0),
        start(p, 0),
        maxCycles(n) {}

  std::int32_t n, p;
  std::vector<double> data;
  std::vector<std::int32_t> labels, include;
  std::vector<double> scale, offset;
  std::vector<std::int32_t> start;  // selected on entry
  float fIn = 4.0f, fOut = 3.9f, maxCorr = 0.9f;
  std::int32_t maxSteps = 20;
  std::int32_t valKind = 1, valGroups = 0;
  float valFactor = 1.0f;
  std::int32_t maxCycles;

  /// Scales the descriptors to mean 0 and the given spread, recording the
  /// offsets and scales as a host does.
  void Scale(const std::vector<double>& mean, const std::vector<double>& sd) {
    for (std::int32_t j = 0; j + 1 < p; ++j) {
      offset[j] = mean[j];
      scale[j] = sd[j];
      for (std::int32_t i = 0; i < n; ++i) {
        double& x = data[static_cast<std::size_t>(j) * n + i];
        x = (x - mean[j]) / sd[j];
      }
    }
  }
};

/// The outputs of one call, every entry unset beforehand.
struct Outputs {
  explicit Outputs(const Input& in)
      : m(in.p > 1 ? in.p - 1 : 0),
        steps(std::max(in.maxSteps, 0) + 2),  // two beyond: the engine must not write there
        sampleOrder(in.n),
        corr(static_cast<std::size_t>(in.p) * in.p, kUnset),
        selected(in.start),
        fitted(in.n, kUnset),
        residual(in.n, kUnset),
        dof(3, kUnsetI),
        sumSq(3, kUnset),
        regCoefOrig(m, kUnset),
        regCoef(m, kUnset),
        coefJackSe(m, kUnset),
        coefSe(m, kUnset),
        tValue(m, kUnset),
        pValue(m, kUnset),
        modelVars(in.p, kUnsetI),
        valSelCount(m, kUnsetI),
        stepPartialF(steps, kUnsetF),
        stepF(steps, kUnsetF),
        stepSe(steps, kUnsetF),
        stepAction(steps, kUnsetI),
        stepVar(steps, kUnsetI) {
    for (std::int32_t i = 0; i < in.n; ++i) sampleOrder[i] = i + 1;
  }

  std::int32_t m, steps;
  std::vector<std::int32_t> sampleOrder;
  std::vector<double> corr;
  std::vector<std::int32_t> selected;
  std::vector<double> fitted, residual;
  float startF = kUnsetF, startSe = kUnsetF;
  double interceptOrig = kUnset, intercept = kUnset, multR = kUnset, fValue = kUnset,
         stdErr = kUnset, fProb = kUnset, q2 = kUnset, press = kUnset, interceptJackSe = kUnset;
  std::vector<std::int32_t> dof;
  std::vector<double> sumSq, regCoefOrig, regCoef, coefJackSe, coefSe, tValue, pValue;
  std::vector<std::int32_t> modelVars, valSelCount;
  std::vector<float> stepPartialF, stepF, stepSe;
  std::vector<std::int32_t> stepAction, stepVar;
  std::int32_t nModelVars = kUnsetI, nSteps = kUnsetI, status = kUnsetI, goOn = kUnsetI;
};

/// Calls MulReg; returns its status.
inline std::int32_t Call(const Input& in, Outputs& o, std::intptr_t progress = 0) {
  MulReg(in.data.data(), in.labels.data(), o.sampleOrder.data(), in.include.data(), in.n, in.p,
         in.scale.data(), in.offset.data(), o.corr.data(), 0, in.fIn, in.fOut, in.maxSteps,
         in.maxCorr, o.selected.data(), in.valKind, in.valGroups, in.valFactor, o.fitted.data(),
         o.residual.data(), &o.startF, &o.startSe, &o.interceptOrig, &o.intercept, &o.multR,
         &o.fValue, &o.stdErr, &o.fProb, &o.q2, &o.press, &o.interceptJackSe, o.dof.data(),
         o.sumSq.data(), o.regCoefOrig.data(), o.regCoef.data(), o.coefJackSe.data(),
         o.coefSe.data(), o.tValue.data(), o.pValue.data(), o.modelVars.data(),
         o.valSelCount.data(), o.stepPartialF.data(), o.stepF.data(), o.stepSe.data(),
         o.stepAction.data(), o.stepVar.data(), &o.nModelVars, &o.nSteps, &in.maxCycles, &o.status,
         progress, &o.goOn);
  return o.status;
}

inline Outputs RunMulReg(const Input& in, std::intptr_t progress = 0) {
  Outputs o(in);
  Call(in, o, progress);
  return o;
}

template <class T>
bool AllEqualTo(const std::vector<T>& v, T value) {
  return std::all_of(v.begin(), v.end(), [&](T x) { return x == value; });
}

/// |got - want| <= tol * |want| (exact equality for want = 0), and the same
/// infinity or both not a number.
inline bool Near(double got, double want, double tol) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return got == want;
  return std::fabs(got - want) <= tol * std::fabs(want);
}

}  // namespace mlr_test

#endif  // SARSTAT_TESTS_MLR_MULREG_CALL_HPP
