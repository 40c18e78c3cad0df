// The fixed thresholds of the engines, each named once.
//
// Several of them were chosen as single-precision constants, and the engines
// use them as such: where a comparison is made in single precision the float
// constant is compared with a float value; where it is made in double
// precision the float constant is widened to double first, so 1.0e-10 takes
// part as 1.000000013351432e-10, not as the double nearest to 1e-10. The
// widening happens here, once, in kTinyWidened, and in CollinearityLimit,
// whose float sum the callers compare with double correlations.
#ifndef SARSTAT_ENGINE_COMMON_THRESHOLDS_HPP
#define SARSTAT_ENGINE_COMMON_THRESHOLDS_HPP

#include <cstdint>

namespace sarstat::engine {

/// 1.0e-10 in single precision. The regression starts from the full model
/// when its F-to-enter is at or below it, compared as float.
inline constexpr float kTiny = 1.0e-10f;

/// kTiny widened to double (1.000000013351432e-10). The regression cuts the
/// regression sum of squares to 0 when (SYY - SSE) / SYY falls below it; the
/// PLS component step normalises the response loadings only when their length
/// exceeds it.
inline constexpr double kTinyWidened = static_cast<double>(kTiny);

/// 1.0e-5 in single precision: the slack added to the collinearity limit of
/// the regression (CollinearityLimit), and the tolerance within which two
/// training classification rates of the discriminant selection count as
/// equal (compared as float).
inline constexpr float kSlack = 1.0e-5f;

/// The discriminant selection (mode 0) accepts a step that leaves the rate
/// unchanged only when the class separation grows beyond this factor times
/// the previous one (single precision).
inline constexpr float kSeparationGain = 1.05f;

/// The discriminant selection (mode 0) stops once the training rate reaches
/// this value (single precision).
inline constexpr float kRateCeiling = 0.999999f;

/// The PLS component step has converged when no response score changes by
/// more than this between two passes (double precision) ...
inline constexpr double kPlsScoreTolerance = 1.0e-6;
/// ... and gives up (status 2) at this pass.
inline constexpr std::int32_t kPlsPassLimit = 1000;

/// The collinearity limit of the regression, maxCorr + 1.0e-5 added in single
/// precision. The callers compare absolute correlations (double) with the
/// float result, which is where it is widened.
inline float CollinearityLimit(const float& maxCorr) {
  return maxCorr + kSlack;
}

/// The regression's entry test takes a candidate whose residual sum of
/// squares on the model is at most this fraction of its own corrected sum of
/// squares as one the model already explains (its criterion is then the 0/0
/// it is mathematically, and it never enters). Double precision. At 1e-12
/// (about 4500 roundings of the sum) the test catches the rounding noise
/// left by a descriptor that is an exact linear combination of the model's,
/// while every candidate it turns away would have a variance inflation
/// factor above 1e12: the model with it would carry its coefficient to no
/// more than about four digits.
inline constexpr double kCandidateRoundingLevel = 1.0e-12;

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_THRESHOLDS_HPP
