// EngineThreads, ThreadsFromEnvironment and SetEngineThreads.
#include "engine/common/engine_threads.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "engine/common/worker_pool.hpp"
#include "sarstat/engines.h"

namespace sarstat::engine {
namespace {

// What SetEngineThreads stored; kUnset until it is called.
constexpr std::int32_t kUnset = -1;
std::atomic<std::int32_t> requestedThreads{kUnset};

std::int32_t Resolved(std::int32_t requested) {
  return std::clamp(ResolveThreads(requested), 1, kMaxEngineThreads);
}

}  // namespace

std::int32_t ThreadsFromEnvironment(const char* value) {
  if (value == nullptr || *value == '\0') return 1;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || v < 0) return 1;
  return Resolved(static_cast<std::int32_t>(std::min<long>(v, kMaxEngineThreads)));
}

std::int32_t EngineThreads() {
  const std::int32_t requested = requestedThreads.load(std::memory_order_relaxed);
  if (requested != kUnset) return Resolved(requested);
  // Read once: the environment of a running process is not expected to
  // change, and getenv is not safe beside a concurrent setenv.
  static const std::int32_t fromEnvironment =
      ThreadsFromEnvironment(std::getenv("SARSTAT_THREADS"));
  return fromEnvironment;
}

}  // namespace sarstat::engine

extern "C" void SetEngineThreads(int32_t nThreads) {
  sarstat::engine::requestedThreads.store(nThreads < 0 ? 0 : nThreads, std::memory_order_relaxed);
}
