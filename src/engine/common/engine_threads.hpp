// The number of threads the engine layer may use, as the host set it.
//
// SetEngineThreads (engines.h) sets it for the process; until it is called
// the environment variable SARSTAT_THREADS gives it (read on first use), and
// without that it is 1: the engines start no thread unless asked to. An
// engine reads the setting once per call and sizes its per-thread storage
// from it, so that a change during a call (which the engines' contract
// forbids anyway) cannot leave it without storage.
#ifndef SARSTAT_ENGINE_COMMON_ENGINE_THREADS_HPP
#define SARSTAT_ENGINE_COMMON_ENGINE_THREADS_HPP

#include <cstdint>

namespace sarstat::engine {

/// The largest thread count a setting gives.
inline constexpr std::int32_t kMaxEngineThreads = 1024;

/// The current setting, resolved: at least 1 and at most kMaxEngineThreads,
/// a setting of 0 (or less) giving every hardware thread.
std::int32_t EngineThreads();

/// The value SARSTAT_THREADS gives: a decimal integer (0 for every hardware
/// thread, above kMaxEngineThreads the cap); null, empty, or anything else
/// (a negative number, one beyond the range of long, other characters)
/// gives 1. The result is resolved as for EngineThreads.
std::int32_t ThreadsFromEnvironment(const char* value);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_ENGINE_THREADS_HPP
