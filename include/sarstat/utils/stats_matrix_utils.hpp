// Sizes, sum of squares and resizing of column-stored vector-of-vectors matrices.
#ifndef SARSTAT_UTILS_STATS_MATRIX_UTILS_HPP
#define SARSTAT_UTILS_STATS_MATRIX_UTILS_HPP

#include <cstdint>
#include <vector>

#include "sarstat/export.h"

/// A data matrix is a std::vector<std::vector<double>> stored by column: the
/// outer vector has one element per variable (column), each inner vector one
/// element per sample (row); element [j][i] is variable j of sample i. An
/// index matrix is a std::vector<std::vector<std::int32_t>> in the same layout.
namespace StatsMatrixUtils {

/// The number of rows: 0 for a matrix without columns, else the length of the
/// first inner vector.
SARSTAT_API std::int32_t RowCount(const std::vector<std::vector<double>>& matrix);
SARSTAT_API std::int32_t RowCount(const std::vector<std::vector<std::int32_t>>& matrix);

/// The number of columns: the length of the outer vector.
SARSTAT_API std::int32_t ColumnCount(const std::vector<std::vector<double>>& matrix);
SARSTAT_API std::int32_t ColumnCount(const std::vector<std::vector<std::int32_t>>& matrix);

/// The sum of the squares of the first RowCount(matrix) elements of every
/// inner vector; 0.0 for a matrix without columns.
///   matrix  in  every inner vector at least RowCount(matrix) long.
/// Throws TevResult(0x80070057, "Invalid argument to GetModulusSquared") when
/// an inner vector is shorter than the first.
SARSTAT_API double GetModulusSquared(const std::vector<std::vector<double>>& matrix);

/// Gives the matrix `columns` inner vectors of `rows` elements each: surplus
/// inner vectors are removed, new ones start empty; every inner vector is then
/// cut to `rows` or extended with `fill`. Existing elements keep their values.
///   matrix   in/out  the matrix to resize.
///   columns  in      the new number of inner vectors.
///   rows     in      the new length of every inner vector.
///   fill     in      the value of new elements.
/// A negative count makes the standard library throw std::length_error.
SARSTAT_API void ResizeDataMatrix(std::vector<std::vector<double>>* matrix, std::int32_t columns,
                                  std::int32_t rows, double fill);
SARSTAT_API void ResizeIndexMatrix(std::vector<std::vector<std::int32_t>>* matrix,
                                   std::int32_t columns, std::int32_t rows, std::int32_t fill);

}  // namespace StatsMatrixUtils

#endif  // SARSTAT_UTILS_STATS_MATRIX_UTILS_HPP
