// FinalStatistics and BckTrn.
#include "engine/mlr/final_statistics.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/common/incomplete_beta.hpp"
#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"
#include "engine/common/thresholds.hpp"
#include "engine/mlr/regression_fit.hpp"

namespace sarstat::engine {

namespace {

// A probability whose incomplete beta function failed is reported as -1.
constexpr double kProbabilityFailed = -1.0;

}  // namespace

void FinalStatistics(const double* table, const std::int32_t& n, const std::int32_t& p,
                     const std::int32_t& k, const std::int32_t* modelVars, const double& intercept,
                     const double* regCoef, const double* W, const double* S, const double& press,
                     const bool& validated, const double* scale, const double* offset,
                     const FinalOutputs& out) {
  MatrixView<const double> w(W, p), inv(S, p);
  VectorView<const std::int32_t> model(modelVars);
  VectorView<const double> coef(regCoef);
  VectorView<double> sumSq(out.sumSq), tValue(out.tValue), pValue(out.pValue), coefSe(out.coefSe);

  // Fitted values and residuals on all samples.
  double SSE = 0.0;
  PrdRes(table, n, p, k, modelVars, intercept, regCoef, out.fitted, out.residual, SSE);

  // Analysis of variance. A regression sum of squares within 1e-10 of the
  // total is rounding, and taken as 0.
  const double SYY = w(p, p);
  const double ratio = (SYY - SSE) / SYY;
  const double SSR = ratio >= kTinyWidened || std::isnan(ratio) ? SYY - SSE : 0.0;
  sumSq(1) = SSR;
  sumSq(2) = SSE;
  sumSq(3) = SYY;
  const std::int32_t dfInt = n - k - 1;
  const double df = dfInt;
  const double s2 = SSE / df;

  // t values, F, R, q^2 and the standard error of estimate.
  for (std::int32_t i = 1; i <= k; ++i) {
    tValue(model(i)) = coef(i) / std::sqrt(std::fabs(inv(i, i) * s2));
  }
  *out.fValue = k >= 1 ? (SSR / SSE) * (df / static_cast<double>(k)) : 0.0;
  if (SYY != 0.0) {
    *out.multR = std::sqrt(SSR / SYY);
    *out.q2 = (SYY - press) / SYY;
  } else {
    *out.multR = 0.0;
    *out.q2 = 0.0;
  }
  // An abandoned validation has no cross-validated figure to give: its PRESS
  // of 0 would read as a perfect prediction.
  if (!validated) *out.q2 = std::numeric_limits<double>::quiet_NaN();
  *out.stdErr = std::sqrt(s2);

  // The upper-tail probability of F with k and df degrees of freedom.
  if (k >= 1) {
    const double x = df / (df + static_cast<double>(k) * *out.fValue);
    const double a = df / 2.0, b = static_cast<double>(k) / 2.0;
    std::int32_t status = kStatusOk;
    double prob = kProbabilityFailed;
    betai(a, b, x, prob, status);
    *out.fProb = status == kStatusOk ? prob : kProbabilityFailed;
  } else {
    *out.fProb = 1.0;
  }

  // Two-sided probabilities and standard errors of the coefficients.
  for (std::int32_t i = 1; i <= k; ++i) {
    const std::int32_t v = model(i);
    std::int32_t status = kStatusOk;
    double prob = kProbabilityFailed;
    TProbTwoSided(tValue(v), dfInt, prob, status);
    pValue(v) = status == kStatusOk ? prob : kProbabilityFailed;
    coefSe(v) = std::sqrt(inv(i, i) * SSE / df);
  }

  BckTrn(regCoef, intercept, p, k, modelVars, scale, offset, out.coefJackSe, out.coefSe,
         out.regCoefOrig, *out.interceptOrig);
}

void BckTrn(const double* regCoef, const double& intercept, const std::int32_t& p,
            const std::int32_t& k, const std::int32_t* modelVars, const double* scale,
            const double* offset, double* coefJackSe, double* coefSe, double* regCoefOrig,
            double& interceptOrig) {
  VectorView<const double> coef(regCoef), sc(scale), off(offset);
  VectorView<const std::int32_t> model(modelVars);
  VectorView<double> orig(regCoefOrig), jack(coefJackSe), se(coefSe);
  if (k < 1) {
    interceptOrig = intercept;
  } else {
    double a = intercept;
    for (std::int32_t i = 1; i <= k; ++i) {
      const std::int32_t v = model(i);
      orig(i) = coef(i) / sc(v);
      a -= orig(i) * off(v);
    }
    interceptOrig = a;
  }
  const std::int32_t m = p - 1;
  for (std::int32_t j = 1; j <= m; ++j) {
    jack(j) = jack(j) / sc(j);
    se(j) = se(j) / sc(j);
  }
}

}  // namespace sarstat::engine
