// Checks and row-name read-outs shared by the data tables.
#ifndef SARSTAT_SRC_DATA_TABLE_SUPPORT_HPP
#define SARSTAT_SRC_DATA_TABLE_SUPPORT_HPP

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/invalid_argument.hpp"
#include "sarstat/data/pooled_string_set.hpp"

namespace sarstat::data {

/// Throws TevResult(0x80070057, "Invalid argument to <operation>", 0) when
/// `out` is null.
inline void RequireOutput(const void* out, const char* operation) {
  if (out == nullptr) foundation::ThrowInvalidArgument(operation);
}

/// A count as a size; a negative count throws std::length_error naming
/// `operation`.
inline std::size_t RequireCount(std::int32_t count, const char* operation) {
  if (count < 0) throw std::length_error(std::string(operation) + ": negative count");
  return static_cast<std::size_t>(count);
}

/// `*out` = a copy of the row names; null throws as GetRowsUsed.
inline void GetRowNames(const std::vector<std::string>& names, std::vector<std::string>* out) {
  RequireOutput(out, "GetRowsUsed");
  *out = names;
}

/// `*out` emptied, then every row name inserted; null throws as GetRowsUsed.
inline void GetRowNames(const std::vector<std::string>& names, PooledStringSet* out) {
  RequireOutput(out, "GetRowsUsed");
  out->clear();
  out->insert(names.begin(), names.end());
}

}  // namespace sarstat::data

#endif  // SARSTAT_SRC_DATA_TABLE_SUPPORT_HPP
