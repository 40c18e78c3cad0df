// Descriptive and bivariate statistics of descriptor columns, and class labels.
#ifndef SARSTAT_UTILS_STATS_CALC_UTILS_HPP
#define SARSTAT_UTILS_STATS_CALC_UTILS_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "sarstat/export.h"
#include "sarstat/foundation/pool.hpp"

/// Free functions on single columns of descriptor data. They keep no state.
/// Only the best-fit functions report an error; the others check nothing and
/// rely on the limits stated with each of them.
namespace StatsCalcUtils {

/// How StandardizeData scales a column: value -> (value - offset) / scale.
/// The underlying type is 32 bits; a value outside the list rewrites the
/// column unchanged (offset 0, scale 1).
enum STATS_STANDARDIZATION_TYPE : std::int32_t {
  /// The column is not touched; offset 0, scale 1.
  STATS_STANDARDIZE_NONE = 0,
  /// offset (maximum + minimum) / 2, scale (maximum - minimum) / 2: the
  /// column then spans -1..1.
  STATS_STANDARDIZE_RANGE = 1,
  /// offset the mean, scale the sample standard deviation (divisor count - 1).
  STATS_STANDARDIZE_AUTOSCALE = 2,
  /// offset the mean, scale 1.
  STATS_STANDARDIZE_CENTRE = 3,
};

/// The keep flags of RemoveSingleElementClasses, one per sample.
using KeepFlags =
    okr::deque<bool, 1024, okr::pool_allocator<bool, 1024>, okr::pool_array_allocator<bool*, 8>>;

/// Summary statistics of values[0..n-1].
///   values     in   at least n values.
///   n          in   the number of values, at least 1.
///   range      out  maximum - minimum.
///   maximum    out  the largest value.
///   minimum    out  the smallest value.
///   mean       out  sum / n.
///   stdDev     out  sqrt(S2 / (n - 1)), 0 when n is 1; S2 = sum of squared deviations.
///   variance   out  S2 / n (divisor n, unlike stdDev).
///   meanAbsDev out  sum |x - mean| / n.
///   skewness   out  (S3 / n) / stdDev^3, 0 when stdDev is 0.
///   kurtosis   out  (S4 / n) / stdDev^4 - 3, 0 when stdDev is 0.
SARSTAT_API void UnivariateStatistics(const std::vector<double>& values, std::int32_t n,
                                      double& range, double& maximum, double& minimum, double& mean,
                                      double& stdDev, double& variance, double& meanAbsDev,
                                      double& skewness, double& kurtosis);

/// The least-squares line y = slope * x + intercept. When x or y is constant
/// the slope is 0 and the intercept the mean of y.
///   x, y       in   equally long, not empty.
///   slope      out
///   intercept  out
/// Throws TevResult(0x8000FFFF, "Data inconsistency in RawCalculateBestFit.")
/// for unequal lengths or empty input, before any output changes.
SARSTAT_API void CalculateBestFit(const std::vector<double>& x, const std::vector<double>& y,
                                  double& slope, double& intercept);

/// The end points of the least-squares line over the range of x:
/// (x1, y1) at the minimum of x, (x2, y2) at its maximum.
///   x, y    in   equally long, not empty.
///   x1, y1  out  the first end point.
///   x2, y2  out  the second end point.
/// Throws as the four-argument form.
SARSTAT_API void CalculateBestFit(const std::vector<double>& x, const std::vector<double>& y,
                                  double& x1, double& y1, double& x2, double& y2);

/// sum (x_i - mean x)(y_i - mean y) over the length of x, not divided by any
/// count; 0 for an empty x.
///   x  in  the first column.
///   y  in  at least as long as x; its first x.size() values are used.
SARSTAT_API double Covariance(std::vector<double> x, std::vector<double> y);

/// Standardises column `column` of a column-major table in place. NaNs
/// (quiet or signalling) are left out of the statistics and stay NaN.
///   table   in/out  the columns one after the other, each `rows` long.
///   rows    in      the number of rows; 0 leaves everything untouched.
///   unused  in      not read.
///   column  in      the column, 0-based, inside the table.
///   type    in      the standardisation; NONE leaves the column untouched.
///   scale   out     the scale applied; 1 when the computed one is not above 0.
///   offset  out     the offset applied.
/// A column without any non-NaN value is left untouched with scale 1, offset 0.
SARSTAT_API void StandardizeData(std::vector<double>& table, std::int32_t rows, std::int32_t unused,
                                 std::int32_t column, STATS_STANDARDIZATION_TYPE type,
                                 double& scale, double& offset);

/// The share of positions i < a.size() with a[i] == b[i]; NaN for an empty a.
///   a  in  the first class assignment.
///   b  in  the second, at least as long as a.
SARSTAT_API double CorrelationBetweenClasses(std::vector<std::int32_t> a,
                                             std::vector<std::int32_t> b);

/// Numbers strings as classes. Existing categories keep their 1-based numbers
/// (the first of repeated strings counts); new strings are appended to the
/// categories and numbered in order of first appearance after them.
///   values      in      the strings to number.
///   codes       in/out  one number appended per value (not cleared first).
///   categories  in/out  the category strings; new ones are appended.
SARSTAT_API void ConvertToUniqueCategories(std::vector<std::string>& values,
                                           std::vector<std::int32_t>& codes,
                                           std::vector<std::string>& categories);

/// Drops the classes with fewer than two samples and renumbers the rest
/// 1, 2, ... in their order.
///   classes        in   one class number per sample, each within 1..classNames.size().
///   classNames     in   the name of each class.
///   keep           out  one flag per sample: false for a sample of a dropped class.
///   newClasses     out  the new class number of every kept sample, in order.
///   newClassNames  out  the names of the kept classes.
///   keptSamples    out  newClasses.size().
///   keptClasses    out  newClassNames.size().
SARSTAT_API void RemoveSingleElementClasses(std::vector<std::int32_t>& classes,
                                            std::vector<std::string>& classNames, KeepFlags& keep,
                                            std::vector<std::int32_t>& newClasses,
                                            std::vector<std::string>& newClassNames,
                                            std::int32_t& keptSamples, std::int32_t& keptClasses);

}  // namespace StatsCalcUtils

#endif  // SARSTAT_UTILS_STATS_CALC_UTILS_HPP
