// The invalid-argument error of the class-layer utilities.
#ifndef SARSTAT_UTILS_ARGUMENT_CHECK_HPP
#define SARSTAT_UTILS_ARGUMENT_CHECK_HPP

#include <string>

#include "sarstat/foundation/tev_result.hpp"

namespace sarstat::utils {

/// Throws TevResult(0x80070057, "Invalid argument to <function>", None).
[[noreturn]] inline void ThrowInvalidArgument(const char* function) {
  throw TevResult(TevCode::kInvalidArg, std::string("Invalid argument to ") + function,
                  Tev::LastDescription::None);
}

}  // namespace sarstat::utils

#endif  // SARSTAT_UTILS_ARGUMENT_CHECK_HPP
