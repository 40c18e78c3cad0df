// Status codes of the engine layer.
//
// The codes every engine shares are those of engines.h (SARSTAT_STATUS_*);
// the names below are the ones the library's code uses for them. Each engine
// adds codes of its own beside its driver; the kernels that report outcomes
// of their own (the incomplete beta function) name them here, so that a
// caller tests a name instead of a bare number.
#ifndef SARSTAT_ENGINE_COMMON_STATUS_HPP
#define SARSTAT_ENGINE_COMMON_STATUS_HPP

#include <cstdint>

#include "sarstat/engines.h"

namespace sarstat::engine {

/// Success: every output is defined.
inline constexpr std::int32_t kStatusOk = SARSTAT_STATUS_OK;
/// A matrix that had to be inverted is singular (gaussj met a zero pivot).
inline constexpr std::int32_t kStatusSingular = SARSTAT_STATUS_SINGULAR;
/// Work storage could not be obtained.
inline constexpr std::int32_t kStatusNoWorkStorage = SARSTAT_STATUS_NO_WORK_STORAGE;
/// The host asked to stop through the continue flag.
inline constexpr std::int32_t kStatusCancelled = SARSTAT_STATUS_CANCELLED;
/// An argument was refused on entry, before any output was written.
inline constexpr std::int32_t kStatusArgumentRefused = SARSTAT_STATUS_ARGUMENT_REFUSED;

/// betacf: 100 iterations did not reach the relative change 3e-7.
inline constexpr std::int32_t kBetacfNotConverged = 1;
/// betai: x lies outside [0, 1]; the result is not written.
inline constexpr std::int32_t kBetaiOutOfRange = 1;
/// betai: the continued fraction did not converge.
inline constexpr std::int32_t kBetaiFractionFailed = 2;

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_STATUS_HPP
