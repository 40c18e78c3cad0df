// The numeric table with missing values: every column holds only the values
// it has.
#ifndef SARSTAT_DATA_INCOMPLETE_DATA_ARRAY_HPP
#define SARSTAT_DATA_INCOMPLETE_DATA_ARRAY_HPP

#include <cstdint>
#include <vector>

#include "sarstat/data/stats_data_array.hpp"
#include "sarstat/export.h"

/// A numeric table whose columns may differ in length. There is no row count,
/// no row names and no marker for a missing cell: a missing value is absent
/// from its column. Column indices are not range-tested (see StatsDataArray).
class SARSTAT_API IncompleteDataArray : public StatsDataArray {
 public:
  /// `columns` empty columns; the three metadata lists hold `columns` empty
  /// strings. A negative count throws std::length_error.
  explicit IncompleteDataArray(std::int32_t columns);
  IncompleteDataArray(const IncompleteDataArray& other);
  IncompleteDataArray& operator=(const IncompleteDataArray& other);
  ~IncompleteDataArray() override;

  /// The number of columns.
  std::int32_t ColumnCount() const override;
  /// `*out` = a copy of column `column`. Null: "Invalid argument to
  /// GetDataColumnMajor" (this table reports its column getter under the
  /// column-major name).
  void GetColumnData(std::int32_t column, std::vector<double>* out) const override;
  /// Column `column` = a copy of `*values`; its length becomes the number of
  /// values.
  void SetColumnData(std::int32_t column, const std::vector<double>* values) override;
  /// `*out` = every column's values, column after column, each with its own
  /// length (the total is the sum of the lengths). Null: "Invalid argument to
  /// GetDataColumnMajor".
  void GetDataColumnMajor(std::vector<double>* out) const override;
  /// The same for the listed columns, in list order; a column listed twice is
  /// copied twice.
  void GetDataColumnMajor(const std::vector<std::int32_t>& columns,
                          std::vector<double>* out) const override;

 private:
  std::vector<std::vector<double>> columns_;
};

#endif  // SARSTAT_DATA_INCOMPLETE_DATA_ARRAY_HPP
