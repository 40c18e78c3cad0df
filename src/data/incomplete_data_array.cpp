#include "sarstat/data/incomplete_data_array.hpp"

#include <cstddef>

#include "data/table_support.hpp"

using sarstat::data::RequireOutput;

IncompleteDataArray::IncompleteDataArray(std::int32_t columns)
    : StatsDataArray(columns), columns_(static_cast<std::size_t>(columns)) {}

IncompleteDataArray::IncompleteDataArray(const IncompleteDataArray& other) = default;
IncompleteDataArray& IncompleteDataArray::operator=(const IncompleteDataArray& other) = default;
IncompleteDataArray::~IncompleteDataArray() = default;

std::int32_t IncompleteDataArray::ColumnCount() const {
  return static_cast<std::int32_t>(columns_.size());
}

void IncompleteDataArray::GetColumnData(std::int32_t column, std::vector<double>* out) const {
  RequireOutput(out, "GetDataColumnMajor");
  *out = columns_[static_cast<std::size_t>(column)];
}

void IncompleteDataArray::SetColumnData(std::int32_t column, const std::vector<double>* values) {
  columns_[static_cast<std::size_t>(column)] = *values;
}

void IncompleteDataArray::GetDataColumnMajor(std::vector<double>* out) const {
  RequireOutput(out, "GetDataColumnMajor");
  out->clear();
  for (const std::vector<double>& column : columns_) {
    out->insert(out->end(), column.begin(), column.end());
  }
}

void IncompleteDataArray::GetDataColumnMajor(const std::vector<std::int32_t>& columns,
                                             std::vector<double>* out) const {
  RequireOutput(out, "GetDataColumnMajor");
  out->clear();
  for (std::int32_t c : columns) {
    const std::vector<double>& column = columns_[static_cast<std::size_t>(c)];
    out->insert(out->end(), column.begin(), column.end());
  }
}
