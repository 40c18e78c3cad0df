#include "sarstat/data/complete_string_array.hpp"

#include <algorithm>
#include <cstddef>

#include "data/table_support.hpp"

using sarstat::data::RequireCount;
using sarstat::data::RequireOutput;

CompleteStringArray::CompleteStringArray(std::int32_t rows, std::int32_t columns)
    : StatsDataArray(columns),
      columns_(static_cast<std::size_t>(columns),
               std::vector<std::string>(RequireCount(rows, "CompleteStringArray"))) {}

CompleteStringArray::CompleteStringArray(const CompleteStringArray& other) = default;
CompleteStringArray& CompleteStringArray::operator=(const CompleteStringArray& other) = default;
CompleteStringArray::~CompleteStringArray() = default;

std::int32_t CompleteStringArray::ColumnCount() const {
  return static_cast<std::int32_t>(columns_.size());
}

std::int32_t CompleteStringArray::RowCount() const {
  return columns_.empty() ? 0 : static_cast<std::int32_t>(columns_.front().size());
}

void CompleteStringArray::SetColumnData(std::int32_t column,
                                        const std::vector<std::string>* values) {
  std::vector<std::string>& stored = columns_[static_cast<std::size_t>(column)];
  const std::size_t n = std::min(values->size(), stored.size());
  std::copy_n(values->begin(), n, stored.begin());
}

void CompleteStringArray::GetDataColumnMajor(std::vector<std::string>* out) const {
  RequireOutput(out, "GetDataColumnMajor");
  const std::size_t rows = static_cast<std::size_t>(RowCount());
  out->clear();
  out->reserve(columns_.size() * rows);
  for (const std::vector<std::string>& column : columns_) {
    out->insert(out->end(), column.begin(), column.begin() + static_cast<std::ptrdiff_t>(rows));
  }
}

void CompleteStringArray::SetRowsUsed(const std::vector<std::string>* names) {
  rowsUsed_ = *names;
}

void CompleteStringArray::GetRowsUsed(std::vector<std::string>* out) const {
  sarstat::data::GetRowNames(rowsUsed_, out);
}

void CompleteStringArray::GetRowsUsed(PooledStringSet* out) const {
  sarstat::data::GetRowNames(rowsUsed_, out);
}

// The numeric read-outs and the numeric setter have nothing to do on a table
// of strings.
void CompleteStringArray::GetColumnData(std::int32_t, std::vector<double>*) const {}
void CompleteStringArray::SetColumnData(std::int32_t, const std::vector<double>*) {}
void CompleteStringArray::GetDataColumnMajor(std::vector<double>*) const {}
void CompleteStringArray::GetDataColumnMajor(const std::vector<std::int32_t>&,
                                             std::vector<double>*) const {}
