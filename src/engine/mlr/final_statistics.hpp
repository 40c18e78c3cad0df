// The description of the final regression model on all samples: fitted
// values and residuals, the analysis of variance, the coefficients' standard
// errors, t values and probabilities, q^2 from the validation's PRESS, and
// BckTrn, the conversion of the coefficients and errors to the descriptors'
// original units.
//
// Method: the classical least-squares statistics from the inverse S of the
// model's corrected cross-product block (var(b_i) = S(i, i) s^2), the
// F probability from the regularised incomplete beta function,
// P(F > f) = I_x(df/2, k/2) with x = df / (df + k f), and the two-sided t
// probability taken directly as its tail, I_x(df/2, 1/2) with
// x = df / (df + t^2) (incomplete_beta.hpp), so that probabilities far below
// the rounding of 1 keep their value.
#ifndef SARSTAT_ENGINE_MLR_FINAL_STATISTICS_HPP
#define SARSTAT_ENGINE_MLR_FINAL_STATISTICS_HPP

#include <cstdint>

namespace sarstat::engine {

/// The outputs of the final statistics, as MulReg receives them.
struct FinalOutputs {
  double* fitted;         ///< n
  double* residual;       ///< n
  double* interceptOrig;  ///< 1
  double* multR;          ///< 1
  double* fValue;         ///< 1
  double* stdErr;         ///< 1
  double* fProb;          ///< 1
  double* q2;             ///< 1
  double* sumSq;          ///< 3
  double* regCoefOrig;    ///< m, model order
  double* coefJackSe;     ///< m, by descriptor, in/out
  double* coefSe;         ///< m, by descriptor, in/out
  double* tValue;         ///< m, by descriptor, in/out
  double* pValue;         ///< m, by descriptor, in/out
};

/// FinalStatistics: the statistics of the final model over all n samples.
///
///   table       in   double n x p: the data (a copy of the caller's).
///   n, p        in   samples and columns (y in column p, m = p - 1).
///   k, modelVars  in   the final model.
///   intercept, regCoef
///               in   its intercept and coefficients (model order) on the
///                    scaled descriptors.
///   W           in   double p x p: the cross-products of all samples.
///   S           in   double, leading dimension p: the inverse of the
///                    model's block of W.
///   press       in   PRESS of the validation.
///   validated   in   false when the validation was abandoned: q2 is then
///                    not a number (there is no cross-validated figure),
///                    whatever SYY is.
///   scale, offset  in  double, m: the descriptors' scaling.
///   out         out  see below.
///
/// Written: fitted, residual, sumSq = (SSR, SSE, SYY), fValue, multR, q2,
/// stdErr, fProb, and for the model's descriptors tValue, pValue, coefSe;
/// then BckTrn. SSR is SYY - SSE, cut to 0 when (SYY - SSE) / SYY lies below
/// 1e-10 (single precision, widened). A probability that betai cannot
/// compute is -1.0. Zero degrees of freedom (n = k + 1) or SSE = 0 are not
/// guarded: the figures that divide by them come out infinite or not a
/// number (a perfect fit gives an infinite fValue, fProb = 0, infinite t
/// values and pValue = 0).
void FinalStatistics(const double* table, const std::int32_t& n, const std::int32_t& p,
                     const std::int32_t& k, const std::int32_t* modelVars, const double& intercept,
                     const double* regCoef, const double* W, const double* S, const double& press,
                     const bool& validated, const double* scale, const double* offset,
                     const FinalOutputs& out);

/// BckTrn: coefficients and errors in the descriptors' original units, for
/// descriptors scaled as (raw value - offset) / scale.
///
///   regCoef, intercept  in   the model on the scaled descriptors.
///   p, k, modelVars     in   columns, and the model.
///   scale, offset       in   double, m = p - 1.
///   coefJackSe, coefSe  in/out  double, m: every entry divided by its
///                       descriptor's scale, in the model or not.
///   regCoefOrig         out  regCoef(i) / scale(modelVars(i)).
///   interceptOrig       out  intercept - sum of regCoefOrig(i)
///                       offset(modelVars(i)); the intercept itself when
///                       k < 1.
void BckTrn(const double* regCoef, const double& intercept, const std::int32_t& p,
            const std::int32_t& k, const std::int32_t* modelVars, const double* scale,
            const double* offset, double* coefJackSe, double* coefSe, double* regCoefOrig,
            double& interceptOrig);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_MLR_FINAL_STATISTICS_HPP
