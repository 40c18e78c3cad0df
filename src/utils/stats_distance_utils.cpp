#include "sarstat/utils/stats_distance_utils.hpp"

#include <cstddef>

#include "foundation/invalid_argument.hpp"
#include "sarstat/utils/stats_matrix_utils.hpp"
#include "utils/distance_kernel.hpp"

namespace StatsDistanceUtils {

using sarstat::foundation::ThrowInvalidArgument;
using sarstat::utils::ColumnsAtLeast;
using sarstat::utils::DataMatrix;
using sarstat::utils::PairDistance;
using sarstat::utils::SamplePairDistance;
using sarstat::utils::SamplePointDistance;

namespace {

// The sample index as a position when every inner vector holds it; throws
// the invalid-argument error of `function` otherwise.
std::size_t CheckedSample(const DataMatrix& data, std::int32_t sample, const char* function) {
  if (sample < 0 || !ColumnsAtLeast(data, static_cast<std::size_t>(sample) + 1)) {
    ThrowInvalidArgument(function);
  }
  return static_cast<std::size_t>(sample);
}

}  // namespace

double CalculateDistance(const DataMatrix& data, std::int32_t a, std::int32_t b,
                         STATS_DIST_TYPE metric) {
  const std::size_t ia = CheckedSample(data, a, "CalculateDistance");
  const std::size_t ib = CheckedSample(data, b, "CalculateDistance");
  return SamplePairDistance(data, ia, ib, metric);
}

double CalculateDistance(const DataMatrix& data, std::int32_t a, const std::vector<double>& point,
                         STATS_DIST_TYPE metric) {
  const std::size_t ia = CheckedSample(data, a, "CalculateDistance");
  if (point.size() < data.size()) ThrowInvalidArgument("CalculateDistance");
  return SamplePointDistance(data, ia, point, metric);
}

double CalculateDistance(const std::vector<double>& x, const std::vector<double>& y,
                         STATS_DIST_TYPE metric) {
  if (y.size() < x.size()) ThrowInvalidArgument("CalculateDistance");
  return PairDistance(
      x.size(), [&](std::size_t j) { return x[j]; }, [&](std::size_t j) { return y[j]; }, metric);
}

double EuclideanDistanceSquared(const DataMatrix& data, std::int32_t a,
                                const std::vector<double>& point) {
  if (a < 0 || data.size() < point.size()) ThrowInvalidArgument("EuclideanDistanceSquared");
  const std::size_t ia = static_cast<std::size_t>(a);
  for (std::size_t j = 0; j < point.size(); ++j) {
    if (data[j].size() <= ia) ThrowInvalidArgument("EuclideanDistanceSquared");
  }
  double sum = 0.0;
  for (std::size_t j = 0; j < point.size(); ++j) {
    const double diff = data[j][ia] - point[j];
    sum += diff * diff;
  }
  return sum;
}

void GenerateDistanceMatrix(const DataMatrix& data, DataMatrix& out, STATS_DIST_TYPE metric) {
  const std::int32_t n = StatsMatrixUtils::RowCount(data);
  const std::size_t count = static_cast<std::size_t>(n);
  if (!ColumnsAtLeast(data, count)) ThrowInvalidArgument("GenerateDistanceMatrix");
  StatsMatrixUtils::ResizeDataMatrix(&out, n, n, 0.0);
  sarstat::utils::AllPairsDistances(data, count, metric, out);
}

void GenerateDistanceMatrix(const DataMatrix& data,
                            const std::vector<std::vector<std::int32_t>>& partners, DataMatrix& out,
                            STATS_DIST_TYPE metric) {
  const std::int32_t n = StatsMatrixUtils::RowCount(data);
  const std::size_t count = static_cast<std::size_t>(n);
  if (!ColumnsAtLeast(data, count)) ThrowInvalidArgument("GenerateDistanceMatrix");
  for (const auto& list : partners) {
    if (list.size() < count) ThrowInvalidArgument("GenerateDistanceMatrix");
    for (std::size_t s = 0; s < count; ++s) {
      if (list[s] < 0 || list[s] >= n) ThrowInvalidArgument("GenerateDistanceMatrix");
    }
  }
  StatsMatrixUtils::ResizeDataMatrix(&out, StatsMatrixUtils::ColumnCount(partners), n, 0.0);
  for (std::size_t s = 0; s < count; ++s) {
    for (std::size_t k = 0; k < partners.size(); ++k) {
      const std::size_t partner = static_cast<std::size_t>(partners[k][s]);
      out[k][s] = SamplePairDistance(data, s, partner, metric);
    }
  }
}

}  // namespace StatsDistanceUtils
