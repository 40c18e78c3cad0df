// Checks shared by the data tables.
#ifndef SARSTAT_SRC_DATA_ARGUMENT_CHECK_HPP
#define SARSTAT_SRC_DATA_ARGUMENT_CHECK_HPP

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "sarstat/foundation/tev_result.hpp"

namespace sarstat::data {

/// Throws TevResult(0x80070057, "Invalid argument to <operation>", 0) when
/// `out` is null.
inline void RequireOutput(const void* out, const char* operation) {
  if (out == nullptr) {
    throw TevResult(TevCode::kInvalidArg, std::string("Invalid argument to ") + operation,
                    Tev::LastDescription::None);
  }
}

/// A count as a size; a negative count throws std::length_error naming
/// `operation`.
inline std::size_t RequireCount(std::int32_t count, const char* operation) {
  if (count < 0) throw std::length_error(std::string(operation) + ": negative count");
  return static_cast<std::size_t>(count);
}

}  // namespace sarstat::data

#endif  // SARSTAT_SRC_DATA_ARGUMENT_CHECK_HPP
