#include "sarstat/data/complete_data_array.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "data/table_support.hpp"

using sarstat::data::RequireCount;
using sarstat::data::RequireOutput;

namespace {

std::size_t Index(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

/// Cell `row` of a column read as if it held at least row + 1 values: past
/// the column's end it is 0.
double CellOrZero(const std::vector<double>& column, std::size_t row) {
  return row < column.size() ? column[row] : 0.0;
}

/// Appends the first `rows` values of `column` to `out`, then zeros when the
/// column is shorter.
void AppendRows(const std::vector<double>& column, std::size_t rows, std::vector<double>& out) {
  const std::size_t stored = std::min(rows, column.size());
  out.insert(out.end(), column.begin(), column.begin() + static_cast<std::ptrdiff_t>(stored));
  out.insert(out.end(), rows - stored, 0.0);
}

}  // namespace

CompleteDataArray::CompleteDataArray(std::int32_t rows, std::int32_t columns)
    : StatsDataArray(columns),
      columns_(Index(columns), std::vector<double>(RequireCount(rows, "CompleteDataArray"))),
      rowCount_(rows) {}

CompleteDataArray::CompleteDataArray(const CompleteDataArray& other) = default;
CompleteDataArray& CompleteDataArray::operator=(const CompleteDataArray& other) = default;
CompleteDataArray::~CompleteDataArray() = default;

std::int32_t CompleteDataArray::RowCount() const {
  return rowCount_;
}

std::int32_t CompleteDataArray::ColumnCount() const {
  return static_cast<std::int32_t>(columns_.size());
}

const std::vector<std::vector<double>>& CompleteDataArray::GetData() const {
  return columns_;
}

double CompleteDataArray::GetDataItem(std::int32_t row, std::int32_t column) const {
  return CellOrZero(columns_[Index(column)], Index(row));
}

void CompleteDataArray::SetDataItem(std::int32_t row, std::int32_t column, double value) {
  std::vector<double>& stored = columns_[Index(column)];
  if (Index(row) >= stored.size()) stored.resize(Index(row) + 1, 0.0);
  stored[Index(row)] = value;
}

void CompleteDataArray::GetColumnData(std::int32_t column, std::vector<double>* out) const {
  RequireOutput(out, "GetColumnData");
  const std::vector<double>& stored = columns_[Index(column)];
  out->clear();
  out->reserve(stored.size());
  out->insert(out->end(), stored.begin(), stored.end());
}

void CompleteDataArray::SetColumnData(std::int32_t column, const std::vector<double>* values) {
  columns_[Index(column)] = *values;
}

void CompleteDataArray::GetDataColumnMajor(std::vector<double>* out) const {
  RequireOutput(out, "GetDataColumnMajor");
  const std::size_t rows = Index(rowCount_);
  out->clear();
  out->reserve(columns_.size() * rows);
  for (const std::vector<double>& column : columns_) AppendRows(column, rows, *out);
}

void CompleteDataArray::GetDataColumnMajor(const std::vector<std::int32_t>& columns,
                                           std::vector<double>* out) const {
  RequireOutput(out, "GetDataColumnMajor");
  const std::size_t rows = Index(rowCount_);
  out->clear();
  out->reserve(columns.size() * rows);
  for (std::int32_t c : columns) AppendRows(columns_[Index(c)], rows, *out);
}

void CompleteDataArray::GetDataColumnMajor(std::vector<std::vector<double>>* out) const {
  RequireOutput(out, "GetDataColumnMajor");
  out->clear();
  out->resize(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) (*out)[c] = columns_[c];
}

void CompleteDataArray::GetDataColumnMajor(const std::vector<std::int32_t>& columns,
                                           std::vector<std::vector<double>>* out) const {
  RequireOutput(out, "GetDataColumnMajor");
  out->clear();
  out->resize(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) (*out)[k] = columns_[Index(columns[k])];
}

void CompleteDataArray::GetDataRowMajor(std::vector<double>* out) const {
  RequireOutput(out, "GetDataRowMajor");
  const std::size_t rows = Index(rowCount_);
  out->clear();
  out->reserve(rows * columns_.size());
  for (std::size_t r = 0; r < rows; ++r) {
    for (const std::vector<double>& column : columns_) out->push_back(CellOrZero(column, r));
  }
}

void CompleteDataArray::GetRowData(std::int32_t row, std::vector<double>* out) const {
  RequireOutput(out, "GetRowData");
  out->clear();
  out->reserve(columns_.size());
  for (const std::vector<double>& column : columns_) out->push_back(CellOrZero(column, Index(row)));
}

void CompleteDataArray::InsertColumns(std::int32_t count, std::int32_t position) {
  const std::size_t n = RequireCount(count, "InsertColumns");
  const std::size_t at = Index(position);
  // Everything that can throw happens before the table changes: the new
  // columns are made aside and every list gets the room it will need. The
  // insertions then only move vectors and copy empty strings.
  std::vector<std::vector<double>> fresh(n, std::vector<double>(Index(rowCount_)));
  columns_.reserve(columns_.size() + n);
  ReserveMetadataInsert(n, at);
  columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(at),
                  std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  InsertMetadata(n, at);
}

std::int32_t CompleteDataArray::NumRealColumns() const {
  return CountRealColumns();
}

void CompleteDataArray::SetRowsUsed(const std::vector<std::string>* names) {
  rowsUsed_ = *names;
}

void CompleteDataArray::GetRowsUsed(std::vector<std::string>* out) const {
  sarstat::data::GetRowNames(rowsUsed_, out);
}

void CompleteDataArray::GetRowsUsed(PooledStringSet* out) const {
  sarstat::data::GetRowNames(rowsUsed_, out);
}
