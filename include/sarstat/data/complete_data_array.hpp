// The dense numeric table: a fixed number of rows, any number of columns,
// every cell a double, a name for each row.
#ifndef SARSTAT_DATA_COMPLETE_DATA_ARRAY_HPP
#define SARSTAT_DATA_COMPLETE_DATA_ARRAY_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "sarstat/data/pooled_string_set.hpp"
#include "sarstat/data/stats_data_array.hpp"
#include "sarstat/export.h"

/// A dense table of R = RowCount() rows and M = ColumnCount() columns, stored
/// column by column: the value of row r in column c is element r of column c.
/// Its flat column-major copy, with R as leading dimension, is the layout the
/// engines take for their data argument.
///
/// Row and column indices are not range-tested (see StatsDataArray); the
/// caller keeps rows within 0 ... R - 1 and columns within 0 ... M - 1.
///
/// Columns of another length. SetColumnData stores a column of whatever
/// length it is given, so a column may hold L != R values. Such a column reads
/// as if it held exactly R values: its first min(L, R) values, then zeros.
/// This applies to every reader that works in rows (GetDataItem, the flat
/// GetDataColumnMajor forms, GetDataRowMajor, GetRowData), so their outputs
/// always have the sizes stated below and nothing is read past a column's end.
/// GetColumnData and the vector-of-vectors GetDataColumnMajor forms copy a
/// column as stored, with its own length. SetDataItem on a row at or past the
/// end of a short column first extends that column with zeros.
class SARSTAT_API CompleteDataArray : public StatsDataArray {
 public:
  /// `columns` columns of `rows` zeros; the three metadata lists hold
  /// `columns` empty strings; no row names. A negative count throws
  /// std::length_error.
  CompleteDataArray(std::int32_t rows, std::int32_t columns);
  CompleteDataArray(const CompleteDataArray& other);
  CompleteDataArray& operator=(const CompleteDataArray& other);
  ~CompleteDataArray() override;

  /// The row count given to the constructor.
  std::int32_t RowCount() const;
  /// The number of columns.
  std::int32_t ColumnCount() const override;
  /// The column store itself, one inner vector per column.
  const std::vector<std::vector<double>>& GetData() const;

  /// The cell in row `row` of column `column`.
  double GetDataItem(std::int32_t row, std::int32_t column) const;
  /// Cell (`row`, `column`) = `value`.
  void SetDataItem(std::int32_t row, std::int32_t column, double value);

  /// `*out` = a copy of column `column`, with its stored length. Null:
  /// "Invalid argument to GetColumnData".
  void GetColumnData(std::int32_t column, std::vector<double>* out) const override;
  /// Column `column` = a copy of `*values`, whatever its length.
  void SetColumnData(std::int32_t column, const std::vector<double>* values) override;

  /// `*out` = M x R values, column after column: element c*R + r is cell
  /// (r, c). Null: "Invalid argument to GetDataColumnMajor" (all four forms).
  void GetDataColumnMajor(std::vector<double>* out) const override;
  /// `*out` = K x R values for the K listed columns, in list order: element
  /// k*R + r is cell (r, columns[k]). A column may be listed more than once;
  /// an empty list gives an empty output.
  void GetDataColumnMajor(const std::vector<std::int32_t>& columns,
                          std::vector<double>* out) const override;
  /// `*out` = M vectors, each a copy of one column.
  void GetDataColumnMajor(std::vector<std::vector<double>>* out) const;
  /// `*out` = one copy of each listed column, in list order.
  void GetDataColumnMajor(const std::vector<std::int32_t>& columns,
                          std::vector<std::vector<double>>* out) const;

  /// `*out` = R x M values, row after row: element r*M + c is cell (r, c).
  /// Null: "Invalid argument to GetDataRowMajor".
  void GetDataRowMajor(std::vector<double>* out) const;
  /// `*out` = the M values of row `row`, in column order. Null: "Invalid
  /// argument to GetRowData".
  void GetRowData(std::int32_t row, std::vector<double>* out) const;

  /// Inserts `count` columns of R zeros before column `position` (0 ... M;
  /// M appends) and `count` empty strings at `position` in each metadata
  /// list. A negative count throws std::length_error. Strong guarantee: when
  /// it throws (negative count, allocation failure) the table is unchanged.
  void InsertColumns(std::int32_t count, std::int32_t position);

  /// The number of columns-used entries that are not "Derived".
  std::int32_t NumRealColumns() const;

  /// Row names = a copy of `*names`; the row count does not change.
  void SetRowsUsed(const std::vector<std::string>* names);
  /// `*out` = a copy of the row names, in row order. Null: "Invalid argument
  /// to GetRowsUsed" (both forms).
  void GetRowsUsed(std::vector<std::string>* out) const;
  /// `*out` emptied, then every row name inserted (repeats collapse).
  void GetRowsUsed(PooledStringSet* out) const;

 private:
  std::vector<std::vector<double>> columns_;
  std::vector<std::string> rowsUsed_;
  std::int32_t rowCount_;
};

#endif  // SARSTAT_DATA_COMPLETE_DATA_ARRAY_HPP
