// The least-squares line behind both CalculateBestFit forms.
#ifndef SARSTAT_UTILS_BEST_FIT_HPP
#define SARSTAT_UTILS_BEST_FIT_HPP

#include <vector>

namespace StatsCalcUtils {

/// The least-squares line through (x_i, y_i) and the range of x.
///   x, y       in   equally long, not empty.
///   slope      out  sum (x - mean x) y / sum (x - mean x)^2; 0 when x or y is constant.
///   intercept  out  mean y - slope * mean x (mean y when the slope is 0 that way).
///   xMin       out  the smallest x.
///   xMax       out  the largest x.
/// Throws TevResult(0x8000FFFF, "Data inconsistency in RawCalculateBestFit.")
/// for unequal lengths or empty input, before any output changes.
void RawCalculateBestFit(const std::vector<double>& x, const std::vector<double>& y, double& slope,
                         double& intercept, double& xMin, double& xMax);

}  // namespace StatsCalcUtils

#endif  // SARSTAT_UTILS_BEST_FIT_HPP
