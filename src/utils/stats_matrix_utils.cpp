#include "sarstat/utils/stats_matrix_utils.hpp"

#include <cstddef>

#include "foundation/invalid_argument.hpp"

namespace StatsMatrixUtils {

namespace {

template <class T>
std::int32_t Rows(const std::vector<std::vector<T>>& matrix) {
  return matrix.empty() ? 0 : static_cast<std::int32_t>(matrix.front().size());
}

template <class T>
void Resize(std::vector<std::vector<T>>& matrix, std::int32_t columns, std::int32_t rows, T fill) {
  // A negative count converts to a size no vector can have, which the
  // standard library refuses with std::length_error.
  matrix.resize(static_cast<std::size_t>(columns));
  for (auto& column : matrix) column.resize(static_cast<std::size_t>(rows), fill);
}

}  // namespace

std::int32_t RowCount(const std::vector<std::vector<double>>& matrix) {
  return Rows(matrix);
}
std::int32_t RowCount(const std::vector<std::vector<std::int32_t>>& matrix) {
  return Rows(matrix);
}

std::int32_t ColumnCount(const std::vector<std::vector<double>>& matrix) {
  return static_cast<std::int32_t>(matrix.size());
}
std::int32_t ColumnCount(const std::vector<std::vector<std::int32_t>>& matrix) {
  return static_cast<std::int32_t>(matrix.size());
}

double GetModulusSquared(const std::vector<std::vector<double>>& matrix) {
  const std::size_t rows = static_cast<std::size_t>(Rows(matrix));
  for (const auto& column : matrix) {
    if (column.size() < rows) sarstat::foundation::ThrowInvalidArgument("GetModulusSquared");
  }
  double sum = 0.0;
  for (const auto& column : matrix) {
    for (std::size_t i = 0; i < rows; ++i) sum += column[i] * column[i];
  }
  return sum;
}

void ResizeDataMatrix(std::vector<std::vector<double>>* matrix, std::int32_t columns,
                      std::int32_t rows, double fill) {
  Resize(*matrix, columns, rows, fill);
}

void ResizeIndexMatrix(std::vector<std::vector<std::int32_t>>* matrix, std::int32_t columns,
                       std::int32_t rows, std::int32_t fill) {
  Resize(*matrix, columns, rows, fill);
}

}  // namespace StatsMatrixUtils
