#include "sarstat/utils/stats_calc_utils.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>

#include "sarstat/foundation/tev_result.hpp"
#include "utils/best_fit.hpp"

namespace StatsCalcUtils {

void UnivariateStatistics(const std::vector<double>& values, std::int32_t n, double& range,
                          double& maximum, double& minimum, double& mean, double& stdDev,
                          double& variance, double& meanAbsDev, double& skewness,
                          double& kurtosis) {
  const std::size_t count = static_cast<std::size_t>(n);
  double lo = values[0];
  double hi = values[0];
  double sum = values[0];
  for (std::size_t i = 1; i < count; ++i) {
    const double v = values[i];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    sum += v;
  }
  const double m = sum / n;

  double s1 = 0.0;
  double s2 = 0.0;
  double s3 = 0.0;
  double s4 = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double d = values[i] - m;
    const double d2 = d * d;
    s1 += std::fabs(d);
    s2 += d2;
    s3 += d2 * d;
    s4 += d2 * d2;
  }

  const double s = n > 1 ? std::sqrt(s2 / (n - 1)) : 0.0;
  range = hi - lo;
  maximum = hi;
  minimum = lo;
  mean = m;
  stdDev = s;
  variance = s2 / n;
  meanAbsDev = s1 / n;
  // The third and fourth moments are divided by n but scaled by the n - 1
  // standard deviation.
  if (s > 0.0) {
    skewness = (s3 / n) / (s * s * s);
    kurtosis = (s4 / n) / (s * s * s * s) - 3.0;
  } else {
    skewness = 0.0;
    kurtosis = 0.0;
  }
}

void RawCalculateBestFit(const std::vector<double>& x, const std::vector<double>& y, double& slope,
                         double& intercept, double& xMin, double& xMax) {
  if (x.size() != y.size() || x.empty()) {
    throw TevResult(TevCode::kUnexpected, "Data inconsistency in RawCalculateBestFit.",
                    Tev::LastDescription::None);
  }
  const std::size_t n = x.size();
  double xLo = x[0], xHi = x[0], yLo = y[0], yHi = y[0];
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sumX += x[i];
    sumY += y[i];
    if (x[i] < xLo) xLo = x[i];
    if (x[i] > xHi) xHi = x[i];
    if (y[i] < yLo) yLo = y[i];
    if (y[i] > yHi) yHi = y[i];
  }
  const double meanX = sumX / static_cast<double>(n);
  const double meanY = sumY / static_cast<double>(n);

  double b = 0.0;
  double a = meanY;
  // A constant column has no line through it: the mean of y, without the
  // division by a zero Sxx.
  if (xHi - xLo != 0.0 && yHi - yLo != 0.0) {
    double sxx = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double dx = x[i] - meanX;
      sxx += dx * dx;
      sxy += dx * y[i];
    }
    b = sxy / sxx;
    a = meanY - b * meanX;
  }
  slope = b;
  intercept = a;
  xMin = xLo;
  xMax = xHi;
}

void CalculateBestFit(const std::vector<double>& x, const std::vector<double>& y, double& slope,
                      double& intercept) {
  double xMin = 0.0;
  double xMax = 0.0;
  RawCalculateBestFit(x, y, slope, intercept, xMin, xMax);
}

void CalculateBestFit(const std::vector<double>& x, const std::vector<double>& y, double& x1,
                      double& y1, double& x2, double& y2) {
  double slope = 0.0;
  double intercept = 0.0;
  double xMin = 0.0;
  double xMax = 0.0;
  RawCalculateBestFit(x, y, slope, intercept, xMin, xMax);
  x1 = xMin;
  y1 = xMin * slope + intercept;
  x2 = xMax;
  y2 = xMax * slope + intercept;
}

double Covariance(std::vector<double> x, std::vector<double> y) {
  const std::size_t n = x.size();
  if (n == 0) return 0.0;
  double sumX = 0.0;
  double sumY = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sumX += x[i];
    sumY += y[i];
  }
  const double meanX = sumX / static_cast<double>(n);
  const double meanY = sumY / static_cast<double>(n);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += (x[i] - meanX) * (y[i] - meanY);
  return sum;
}

void StandardizeData(std::vector<double>& table, std::int32_t rows, std::int32_t /*unused*/,
                     std::int32_t column, STATS_STANDARDIZATION_TYPE type, double& scale,
                     double& offset) {
  scale = 1.0;
  offset = 0.0;
  // The bounds in 64 bits: rows x (column + 1) can leave the 32-bit range.
  const std::int64_t begin = std::int64_t{rows} * column;
  const std::int64_t end = std::int64_t{rows} * (std::int64_t{column} + 1);
  if (type == STATS_STANDARDIZE_NONE || !(begin < end)) return;
  double* const first = table.data() + begin;
  double* const last = table.data() + end;

  std::int64_t count = 0;
  double sum = 0.0;
  double lo = 0.0;
  double hi = 0.0;
  for (const double* p = first; p != last; ++p) {
    const double v = *p;
    if (std::isnan(v)) continue;
    if (count == 0) {
      lo = v;
      hi = v;
    } else {
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    sum += v;
    ++count;
  }
  if (count == 0) return;
  const double mean = sum / static_cast<double>(count);

  double newOffset = 0.0;
  double newScale = 1.0;
  switch (type) {
    case STATS_STANDARDIZE_RANGE:
      newOffset = (hi + lo) / 2.0;
      newScale = (hi - lo) / 2.0;
      break;
    case STATS_STANDARDIZE_AUTOSCALE: {
      newOffset = mean;
      double ss = 0.0;
      for (const double* p = first; p != last; ++p) {
        if (!std::isnan(*p)) ss += (*p - mean) * (*p - mean);
      }
      newScale = count > 1 ? std::sqrt(ss / static_cast<double>(count - 1)) : 0.0;
      break;
    }
    case STATS_STANDARDIZE_CENTRE: newOffset = mean; break;
    default: break;
  }
  if (!(newScale > 0.0)) newScale = 1.0;  // also a NaN scale (a column holding an infinity)

  for (double* p = first; p != last; ++p) *p = (*p - newOffset) / newScale;
  scale = newScale;
  offset = newOffset;
}

double CorrelationBetweenClasses(std::vector<std::int32_t> a, std::vector<std::int32_t> b) {
  const std::size_t n = a.size();
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  std::size_t same = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) ++same;
  }
  return static_cast<double>(same) / static_cast<double>(n);
}

void ConvertToUniqueCategories(std::vector<std::string>& values, std::vector<std::int32_t>& codes,
                               std::vector<std::string>& categories) {
  // The values may be the categories list itself, which grows below.
  if (&values == &categories) {
    std::vector<std::string> copy = values;
    ConvertToUniqueCategories(copy, codes, categories);
    return;
  }
  codes.reserve(values.size());
  std::map<std::string, std::int32_t> number;
  std::int32_t count = 0;
  for (const auto& category : categories) number.emplace(category, ++count);
  for (const auto& value : values) {
    const auto [it, added] = number.emplace(value, count + 1);
    if (added) {
      ++count;
      categories.push_back(value);
    }
    codes.push_back(it->second);
  }
}

void RemoveSingleElementClasses(std::vector<std::int32_t>& classes,
                                std::vector<std::string>& classNames, KeepFlags& keep,
                                std::vector<std::int32_t>& newClasses,
                                std::vector<std::string>& newClassNames, std::int32_t& keptSamples,
                                std::int32_t& keptClasses) {
  // The outputs may be the inputs themselves; they are cleared below, so the
  // inputs are then read from copies.
  if (&classes == &newClasses || &classNames == &newClassNames) {
    std::vector<std::int32_t> classesCopy = classes;
    std::vector<std::string> namesCopy = classNames;
    RemoveSingleElementClasses(classesCopy, namesCopy, keep, newClasses, newClassNames, keptSamples,
                               keptClasses);
    return;
  }
  keptSamples = 0;
  keptClasses = 0;
  const std::size_t groups = classNames.size();
  const std::size_t samples = classes.size();
  keep.resize(samples, true);
  newClasses.clear();
  newClassNames.clear();

  std::vector<std::int32_t> size(groups, 0);
  for (const std::int32_t c : classes) ++size[static_cast<std::size_t>(c - 1)];

  std::vector<std::int32_t> renumbered(groups, 0);
  for (std::size_t k = 0; k < groups; ++k) {
    if (size[k] > 1) {
      newClassNames.push_back(classNames[k]);
      renumbered[k] = static_cast<std::int32_t>(newClassNames.size());
    }
  }
  for (std::size_t i = 0; i < samples; ++i) {
    const std::size_t k = static_cast<std::size_t>(classes[i] - 1);
    keep[i] = size[k] > 1;
    if (keep[i]) newClasses.push_back(renumbered[k]);
  }
  keptSamples = static_cast<std::int32_t>(newClasses.size());
  keptClasses = static_cast<std::int32_t>(newClassNames.size());
}

}  // namespace StatsCalcUtils
