// The dense table of strings with row names.
#ifndef SARSTAT_DATA_COMPLETE_STRING_ARRAY_HPP
#define SARSTAT_DATA_COMPLETE_STRING_ARRAY_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "sarstat/data/pooled_string_set.hpp"
#include "sarstat/data/stats_data_array.hpp"
#include "sarstat/export.h"

/// A dense table of strings laid out like CompleteDataArray: element r of
/// column c is cell (r, c). Its row count is the length of its first column
/// (0 without columns); every column keeps that length for the table's life.
/// The numeric operations of StatsDataArray do nothing here. Indices are not
/// range-tested (see StatsDataArray).
class SARSTAT_API CompleteStringArray : public StatsDataArray {
 public:
  /// `columns` columns of `rows` empty strings; the three metadata lists hold
  /// `columns` empty strings; no row names. A negative count throws
  /// std::length_error.
  CompleteStringArray(std::int32_t rows, std::int32_t columns);
  CompleteStringArray(const CompleteStringArray& other);
  CompleteStringArray& operator=(const CompleteStringArray& other);
  ~CompleteStringArray() override;

  /// The number of columns.
  std::int32_t ColumnCount() const override;
  /// 0 when there is no column, else the length of the first column.
  std::int32_t RowCount() const;

  /// Copies the strings of `*values`, in order, into the first entries of
  /// column `column`; the column keeps its length. Strings beyond the
  /// column's length are ignored.
  void SetColumnData(std::int32_t column, const std::vector<std::string>* values);
  /// `*out` = M x R strings, column after column: element c*R + r is cell
  /// (r, c). Null: "Invalid argument to GetDataColumnMajor".
  void GetDataColumnMajor(std::vector<std::string>* out) const;

  /// Row names = a copy of `*names`.
  void SetRowsUsed(const std::vector<std::string>* names);
  /// `*out` = a copy of the row names. Null: "Invalid argument to
  /// GetRowsUsed" (both forms).
  void GetRowsUsed(std::vector<std::string>* out) const;
  /// `*out` emptied, then every row name inserted (repeats collapse).
  void GetRowsUsed(PooledStringSet* out) const;

  /// The numeric operations do nothing: the output keeps its contents, the
  /// table does not change, and a null pointer is not reported.
  void GetColumnData(std::int32_t column, std::vector<double>* out) const override;
  void SetColumnData(std::int32_t column, const std::vector<double>* values) override;
  void GetDataColumnMajor(std::vector<double>* out) const override;
  void GetDataColumnMajor(const std::vector<std::int32_t>& columns,
                          std::vector<double>* out) const override;

 private:
  std::vector<std::vector<std::string>> columns_;
  std::vector<std::string> rowsUsed_;
};

#endif  // SARSTAT_DATA_COMPLETE_STRING_ARRAY_HPP
