// The invalid-argument error of the class layer.
#ifndef SARSTAT_FOUNDATION_INVALID_ARGUMENT_HPP
#define SARSTAT_FOUNDATION_INVALID_ARGUMENT_HPP

#include <string>

#include "sarstat/foundation/tev_result.hpp"

namespace sarstat::foundation {

/// Throws TevResult(0x80070057, "Invalid argument to <operation>", None).
[[noreturn]] inline void ThrowInvalidArgument(const char* operation) {
  throw TevResult(TevCode::kInvalidArg, std::string("Invalid argument to ") + operation,
                  Tev::LastDescription::None);
}

}  // namespace sarstat::foundation

#endif  // SARSTAT_FOUNDATION_INVALID_ARGUMENT_HPP
