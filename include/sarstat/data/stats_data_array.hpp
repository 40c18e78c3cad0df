// The abstract base of the data tables: per-column metadata and the numeric
// read-out operations every table answers.
#ifndef SARSTAT_DATA_STATS_DATA_ARRAY_HPP
#define SARSTAT_DATA_STATS_DATA_ARRAY_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sarstat/export.h"

/// A table of columns with, for each column, the name of the source column it
/// was taken from ("Derived" for a derived column), a heading and a formula.
///
/// Indices are 0-based and are not range-tested: the caller keeps a column
/// index within 0 ... ColumnCount() - 1. Getters that take an output pointer
/// throw TevResult(0x80070057, "Invalid argument to <operation>", 0) for a
/// null pointer before changing anything, and empty the output before filling
/// it. Setters take a pointer the caller guarantees to be valid.
class SARSTAT_API StatsDataArray {
 public:
  virtual ~StatsDataArray();

  /// Number of columns.
  virtual std::int32_t ColumnCount() const = 0;
  /// `*out` = the listed columns' values, column after column, in list order
  /// (a column listed twice is copied twice).
  virtual void GetDataColumnMajor(const std::vector<std::int32_t>& columns,
                                  std::vector<double>* out) const = 0;
  /// `*out` = every column's values, column after column.
  virtual void GetDataColumnMajor(std::vector<double>* out) const = 0;
  /// `*out` = a copy of column `column`.
  virtual void GetColumnData(std::int32_t column, std::vector<double>* out) const = 0;
  /// Column `column` = the values `*values`.
  virtual void SetColumnData(std::int32_t column, const std::vector<double>* values) = 0;

  /// Heading of column `column` = `heading`.
  void SetColumnHeading(std::int32_t column, const std::string& heading);
  /// A copy of the heading of column `column`.
  std::string GetColumnHeading(std::int32_t column) const;
  /// Formula of column `column` = `formula`.
  void SetColumnFormula(std::int32_t column, const std::string& formula);
  /// A copy of the formula of column `column`.
  std::string GetColumnFormula(std::int32_t column) const;
  /// The columns-used list = a copy of `*names`, whatever its length.
  void SetColumnsUsed(const std::vector<std::string>* names);
  /// `*out` = a copy of the columns-used list. Null: "Invalid argument to
  /// GetColumnsUsed".
  void GetColumnsUsed(std::vector<std::string>* out) const;

 protected:
  /// The three lists empty.
  StatsDataArray();
  /// The three lists hold `columns` empty strings each; a negative count
  /// throws std::length_error.
  explicit StatsDataArray(std::int32_t columns);
  StatsDataArray(const StatsDataArray& other);
  StatsDataArray& operator=(const StatsDataArray& other);

  /// The number of columns-used entries that are not "Derived".
  std::int32_t CountRealColumns() const;

  /// Two-phase insertion of `count` (>= 0) empty strings at `position` into
  /// each metadata list, so that a subclass can insert columns with the
  /// strong guarantee: ReserveMetadataInsert may throw and changes nothing
  /// visible; InsertMetadata, called after it with the same arguments, does
  /// not allocate and does not throw. A list shorter than `position` (only the
  /// columns-used list can be, after SetColumnsUsed) is first padded with empty
  /// strings up to `position`, so the new entries land at `position` in every
  /// list.
  void ReserveMetadataInsert(std::size_t count, std::size_t position);
  void InsertMetadata(std::size_t count, std::size_t position) noexcept;

 private:
  std::vector<std::string> columnsUsed_;
  std::vector<std::string> columnHeadings_;
  std::vector<std::string> columnFormulas_;
};

#endif  // SARSTAT_DATA_STATS_DATA_ARRAY_HPP
