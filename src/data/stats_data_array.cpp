#include "sarstat/data/stats_data_array.hpp"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "data/table_support.hpp"

using sarstat::data::RequireCount;
using sarstat::data::RequireOutput;

StatsDataArray::StatsDataArray() = default;

StatsDataArray::StatsDataArray(std::int32_t columns)
    : columnsUsed_(RequireCount(columns, "StatsDataArray")),
      columnHeadings_(columnsUsed_.size()),
      columnFormulas_(columnsUsed_.size()) {}

StatsDataArray::StatsDataArray(const StatsDataArray& other) = default;
StatsDataArray& StatsDataArray::operator=(const StatsDataArray& other) = default;
StatsDataArray::~StatsDataArray() = default;

void StatsDataArray::SetColumnHeading(std::int32_t column, const std::string& heading) {
  columnHeadings_[static_cast<std::size_t>(column)] = heading;
}

std::string StatsDataArray::GetColumnHeading(std::int32_t column) const {
  return columnHeadings_[static_cast<std::size_t>(column)];
}

void StatsDataArray::SetColumnFormula(std::int32_t column, const std::string& formula) {
  columnFormulas_[static_cast<std::size_t>(column)] = formula;
}

std::string StatsDataArray::GetColumnFormula(std::int32_t column) const {
  return columnFormulas_[static_cast<std::size_t>(column)];
}

void StatsDataArray::SetColumnsUsed(const std::vector<std::string>* names) {
  columnsUsed_ = *names;
}

void StatsDataArray::GetColumnsUsed(std::vector<std::string>* out) const {
  RequireOutput(out, "GetColumnsUsed");
  *out = columnsUsed_;
}

std::int32_t StatsDataArray::CountRealColumns() const {
  return static_cast<std::int32_t>(
      std::count_if(columnsUsed_.begin(), columnsUsed_.end(),
                    [](const std::string& name) { return name != "Derived"; }));
}

void StatsDataArray::ReserveMetadataInsert(std::size_t count, std::size_t position) {
  for (std::vector<std::string>* list : {&columnsUsed_, &columnHeadings_, &columnFormulas_}) {
    list->reserve(std::max(list->size(), position) + count);
  }
}

void StatsDataArray::InsertMetadata(std::size_t count, std::size_t position) noexcept {
  // The capacity was reserved, and empty strings are made without allocating,
  // so neither the padding nor the insertion can throw.
  for (std::vector<std::string>* list : {&columnsUsed_, &columnHeadings_, &columnFormulas_}) {
    if (list->size() < position) list->resize(position);
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(position), count, std::string());
  }
}
